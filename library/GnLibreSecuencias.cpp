// Sequence numbers per company from the counter table GN_CORMT, and names for output files that do not
// collide with existing ones.

#include "library/GnLibre.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/ZeltoPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelto {

namespace {

// Table and column names go into the statement text; they must be plain identifiers.
QString identificador(const Variant &valor, const char *que)
{
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString texto = valor.IsClear() ? QString() : valor.ToString().trimmed();
    if (!nombre.match(texto).hasMatch())
        throw EDatabaseError(
            QStringLiteral("El nombre de %1 '%2' no es válido para generar el consecutivo").arg(QLatin1String(que), texto));
    return texto;
}

// The file on this machine for a name of the system or of this machine.
QString rutaLocal(const QString &nombre) { return ZeltoPaths::Resolve(nombre); }

bool existe(const QString &nombre) { return QFileInfo::exists(rutaLocal(nombre)); }

} // namespace

int TDtmGnLibre::GenerarRMT(const Variant &pDataIn)
{
    if (!pDataIn.IsArray() || pDataIn.ArrayCount() < 3)
        throw EDatabaseError(QStringLiteral("La solicitud de consecutivo debe traer la empresa, la tabla y la columna"));
    int empresa = 0;
    try {
        empresa = static_cast<std::int16_t>(pDataIn[0].ToInt());
    } catch (const Exception &) {
        throw EDatabaseError(QStringLiteral("La empresa '%1' de la solicitud de consecutivo no es un número")
                                 .arg(pDataIn[0].DisplayText()));
    }
    const QString tabla = identificador(pDataIn[1], "tabla");
    const QString columna = identificador(pDataIn[2], "columna");

    DBGnLibre->EnsureConnected();
    auto qry = std::make_unique<SQuery>();
    qry->SetDatabase(DBGnLibre);

    const auto leerMaximo = [&]() -> int {
        qry->SetSQL(QStringLiteral(" SELECT MAX (") + columna + QStringLiteral(") AS SECUENCIAL ") +
                    QStringLiteral(" FROM ") + tabla + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) "));
        qry->ParamByName(QStringLiteral("P_COD_EMPR")).AsSmallInt = empresa;
        qry->Open();
        const Variant maximo = qry->FieldByName(QStringLiteral("SECUENCIAL")).GetValue();
        qry->Close();
        return maximo.IsClear() ? 0 : maximo.ToInt();
    };
    const auto guardar = [&](const QString &sentencia, int numero) {
        qry->SetSQL(sentencia);
        qry->ParamByName(QStringLiteral("P_RMT_MAXI")).AsInteger = numero;
        qry->ParamByName(QStringLiteral("P_COD_EMPR")).AsSmallInt = empresa;
        qry->ParamByName(QStringLiteral("P_NOM_TABL")).AsString = tabla;
        qry->ExecSQL();
    };
    const QString condicion =
        QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");

    // One transaction, opened by a write on the counter row, so that two clients never read the same
    // counter: the second waits for the first to commit.
    const bool propia = !DBGnLibre->InTransaction();
    if (propia)
        DBGnLibre->StartTransaction();
    try {
        qry->SetSQL(QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI ") + condicion);
        qry->ParamByName(QStringLiteral("P_COD_EMPR")).AsSmallInt = empresa;
        qry->ParamByName(QStringLiteral("P_NOM_TABL")).AsString = tabla;
        qry->ExecSQL();

        qry->SetSQL(QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT ") + condicion);
        qry->ParamByName(QStringLiteral("P_COD_EMPR")).AsSmallInt = empresa;
        qry->ParamByName(QStringLiteral("P_NOM_TABL")).AsString = tabla;
        qry->Open();
        const bool hayFila = !qry->IsEmpty();
        const Variant contador = hayFila ? qry->FieldByName(QStringLiteral("RMT_MAXI")).GetValue() : Variant::Null();
        qry->Close();

        int numero = 0;
        if (!contador.IsClear()) {
            numero = std::max(contador.ToInt(), leerMaximo()) + 1;
            guardar(QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI ") + condicion, numero);
        } else {
            numero = leerMaximo() + 1;
            // A counter row without a number is given one; a second row would break the table's key.
            if (hayFila)
                guardar(QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI ") + condicion, numero);
            else
                guardar(QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "),
                        numero);
        }
        if (propia)
            DBGnLibre->Commit();
        return numero;
    } catch (...) {
        if (propia && DBGnLibre->InTransaction())
            DBGnLibre->Rollback();
        throw;
    }
}

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist)
{
    const qsizetype barra = std::max(pStFileName.lastIndexOf(u'/'), pStFileName.lastIndexOf(u'\\'));
    const QString carpeta = pStFileName.left(barra + 1);
    const QString nombre = pStFileName.mid(barra + 1);
    const qsizetype punto = nombre.lastIndexOf(u'.');
    const QString extension = punto >= 0 ? nombre.mid(punto) : QString();
    // The name without its extension (a name without one keeps all of it).
    const QString base = punto >= 0 ? nombre.left(punto) : nombre;

    const auto candidato = [&](int contador) {
        return carpeta + base + u'_' + QString::asprintf("%.3d", contador) + extension;
    };
    QString archivo = candidato(1);
    if (!existe(archivo))
        return archivo;
    for (int contador = 1; contador < INT16_MAX;) {
        if (pBoUseExist && !ArchivoenUso(archivo))
            return archivo;
        archivo = candidato(++contador);
        if (!existe(archivo))
            return archivo;
    }
    throw EInOutError(QStringLiteral("No hay un nombre libre para numerar el archivo %1").arg(pStFileName));
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt,
                                          QString &pStArchivoError)
{
    // A hundred names: they are drawn at random until one is free, and each is tried once.
    QSet<int> probados;
    while (probados.size() < 100) {
        const int n = QRandomGenerator::global()->bounded(100);
        if (probados.contains(n))
            continue;
        probados.insert(n);
        const QString archivo = pStFileName + FormatFloat(QStringLiteral("00#"), n) + u'.' + pStFileExt;
        const QString ruta = rutaLocal(archivo);
        if (!QFileInfo::exists(ruta)) {
            pStArchivoError = archivo;
            return;
        }
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            f.close();
            pStArchivoError = archivo;
            return;
        }
    }
    throw EInOutError(QStringLiteral("Los cien nombres del archivo %1 existen y están en uso").arg(pStFileName));
}

bool TDtmGnLibre::ArchivoenUso(const QString &pStFileName) const
{
    const QString ruta = rutaLocal(pStFileName);
    const QFileInfo info(ruta);
    if (!info.exists())
        return false;
    // The office suites mark the documents they hold open with a lock file beside them.
    if (QFileInfo::exists(info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#')))
        return true;
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Exclusive use: neither a whole-file lock nor a record lock of another program may stand.
    bool enUso = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!enUso) {
        struct flock bloqueo {};
        bloqueo.l_type = F_WRLCK;
        bloqueo.l_whence = SEEK_SET;
        bloqueo.l_start = 0;
        bloqueo.l_len = 0;
        enUso = ::fcntl(fd, F_GETLK, &bloqueo) == 0 && bloqueo.l_type != F_UNLCK;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return enUso;
}

} // namespace zelto
