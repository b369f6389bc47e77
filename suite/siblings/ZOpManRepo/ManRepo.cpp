#include "suite/siblings/ZOpManRepo/ManRepo.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/remote/RemoteServer.h"
#include "platform/report/Report.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "tools/ReporteDinamico.h"
#include "tools/UDRepor.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace zelto {

namespace {

//! The program's rows, open on the scratch provider that stores GN_DREPO at once.
class ReportesDe
{
public:
    // The provider and the connection must be set before AbrirReportesPrograma, since callers walk
    // the rows right after construction with no further setup.
    ReportesDe(IRemoteServer *conexion, const QString &programa)
    {
        ds.setObjectName(QStringLiteral("QrDRepo"));
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        ds.SetRemoteServer(conexion);
        AbrirReportesPrograma(ds, programa);
    }
    SClientDataSet ds;
};

// Success leaves the cursor on the matching row, and the callers depend on that: they read, copy
// or delete the current row straight afterwards. On false the cursor stands at the end, so no
// field may be read.
bool Ubicar(SClientDataSet &ds, int numero)
{
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName(QStringLiteral("RMT_DREP")).AsInteger == numero)
            return true;
    return false;
}

} // namespace

TManejadorReportes::TManejadorReportes(IRemoteServer *conexion, QString usuario) : m_conexion(conexion), m_usuario(std::move(usuario))
{
    // Refused here because the later calls use the pointer without testing it.
    if (!m_conexion)
        throw Exception(QStringLiteral("El administrador de reportes necesita la conexión del programa."));
}

QVector<TProgramaPermitido> TManejadorReportes::Programas() const
{
    // The server is asked once per manager object, so a change of rights shows only in a new one.
    // The flag is set last: if the query or the remote call throws, the next call tries again.
    if (m_programasLeidos)
        return m_programas;
    SClientDataSet progr;
    progr.SetProviderName(QStringLiteral("DtsPTemporal"));
    progr.SetRemoteServer(m_conexion);
    progr.SetCommandText(QStringLiteral("SELECT COD_PROG, NOM_PROG FROM GN_PROGR ORDER BY COD_PROG"));
    progr.Open();
    QVector<TProgramaPermitido> todos;
    QStringList codigos;
    for (progr.First(); !progr.Eof(); progr.Next()) {
        const QString codigo = progr.FieldByName(QStringLiteral("COD_PROG")).GetAsString().trimmed();
        todos << TProgramaPermitido{codigo, progr.FieldByName(QStringLiteral("NOM_PROG")).GetAsString().trimmed()};
        codigos << codigo;
    }
    // The server answers which of them the session's user may open; the list is not ours to decide.
    QVector<Variant> args{Variant(QVector<Variant>{Variant(codigos.join(QLatin1Char(',')))}), Variant(m_usuario), Variant(QString()),
                          Variant(m_usuario), Variant()};
    // The codes travel as one comma-joined text inside a one-element array, followed by the user,
    // an empty text, the user again and a blank Variant. The answer is read back from that last
    // slot, index 4.
    m_conexion->AppServerInterface()->call(QStringLiteral("BuscarPathProgramaArreglo"), args);
    QSet<QString> permitidos;
    QString respuesta;
    if (args.size() > 4) {
        const Variant &r = args[4];
        // The answer may come as an array, whose first item counts, or as a plain value. An empty
        // array gives an empty text, and so no permitted program.
        respuesta = r.IsArray() ? (r.Items().isEmpty() ? QString() : r.Items().first().DisplayText()) : r.DisplayText();
    }
    // Only the text before the first "=" is the code: "ab1=x,CD2=y" yields AB1 and CD2. An entry
    // without "=" counts whole. Upper case here matches the toUpper in the filter below.
    for (const QString &entrada : respuesta.split(QLatin1Char(','), Qt::SkipEmptyParts))
        permitidos.insert(entrada.section(QLatin1Char('='), 0, 0).trimmed().toUpper());
    m_programas.clear();
    // Filtering the query's rows, instead of listing the answer, keeps the names and the order by
    // code, and drops any code that GN_PROGR does not have.
    for (const TProgramaPermitido &p : todos)
        if (permitidos.contains(p.codigo.toUpper()))
            m_programas << p;
    m_programasLeidos = true;
    return m_programas;
}

bool TManejadorReportes::Permitido(const QString &programa) const
{
    const QVector<TProgramaPermitido> lista = Programas();
    return std::any_of(lista.begin(), lista.end(),
                       [&](const TProgramaPermitido &p) { return p.codigo.compare(programa.trimmed(), Qt::CaseInsensitive) == 0; });
}

// The first call on a manager may cost the two server requests of Programas; later ones use the
// kept list.
void TManejadorReportes::exigirPermiso(const QString &programa) const
{
    if (!Permitido(programa))
        throw Exception(QStringLiteral("No tiene permiso sobre el programa %1.").arg(programa));
}

QVector<TReporteGuardado> TManejadorReportes::Reportes() const
{
    QVector<TReporteGuardado> lista;
    for (const TProgramaPermitido &p : Programas()) {
        ReportesDe r(m_conexion, p.codigo);
        QVector<TReporteGuardado> delPrograma;
        for (r.ds.First(); !r.ds.Eof(); r.ds.Next())
            delPrograma << TReporteGuardado{p.codigo, r.ds.FieldByName(QStringLiteral("RMT_DREP")).AsInteger,
                                            r.ds.FieldByName(QStringLiteral("NOM_DREP")).GetAsString().trimmed(),
                                            r.ds.FieldByName(QStringLiteral("ACT_USUA")).GetAsString().trimmed(),
                                            r.ds.FieldByName(QStringLiteral("ACT_HORA")).AsDateTime};
        // Sorting each program's batch is enough to order the whole list, because Programas
        // already comes by code.
        std::sort(delPrograma.begin(), delPrograma.end(), [](const auto &a, const auto &b) { return a.numero < b.numero; });
        lista += delPrograma;
    }
    return lista;
}

// Checks permission and existence but not content: a row without a design gives empty bytes, which
// Exportar tests for itself.
QByteArray TManejadorReportes::Definicion(const QString &programa, int numero) const
{
    exigirPermiso(programa);
    ReportesDe r(m_conexion, programa);
    if (!Ubicar(r.ds, numero))
        throw Exception(QStringLiteral("El reporte %1 del programa %2 ya no existe.").arg(numero).arg(programa));
    return r.ds.FieldByName(QStringLiteral("REP_PLAN")).AsBytes;
}

void TManejadorReportes::ComprobarDefinicion(const QByteArray &plano, const QString &origen)
{
    if (plano.isEmpty())
        throw EConvertError(QStringLiteral("%1 no es una definición de reporte válida: está vacío.").arg(origen));
    try {
        TReport prueba;
        prueba.LoadFromBytes(plano);
        // The same parse that Prepare makes: a definition that is read but cannot be laid out is refused here.
        prueba.Check();
    } catch (const Exception &e) {
        throw EConvertError(QStringLiteral("%1 no es una definición de reporte válida: %2").arg(origen, e.Message()));
    }
}

int TManejadorReportes::guardarNuevo(const QString &destino, const QString &nombre, const QString &ruta, const QByteArray &plano) const
{
    exigirPermiso(destino);
    // Trimmed before cutting, so leading blanks take no room: three blanks and 52 letters become
    // the first 50 letters. A name of blanks alone ends up empty and is refused.
    const QString nombreLimpio = nombre.trimmed().left(50);
    if (nombreLimpio.isEmpty())
        throw Exception(QStringLiteral("El reporte necesita un nombre."));
    ReportesDe r(m_conexion, destino);
    // Numbers run per program from 1. With 1, 2 and 5 stored the new one is 6, so gaps stay
    // unfilled; once 5 is deleted, the next is 3.
    int mayor = 0;
    for (r.ds.First(); !r.ds.Eof(); r.ds.Next())
        mayor = std::max(mayor, r.ds.FieldByName(QStringLiteral("RMT_DREP")).GetAsInteger());
    const int numero = mayor + 1;
    r.ds.Append();
    try {
        r.ds.FieldByName(QStringLiteral("ACT_USUA")).AsString = m_usuario;
        r.ds.FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(FechaServidor(m_conexion));
        r.ds.FieldByName(QStringLiteral("ACT_ESTA")).AsString = QStringLiteral("A");
        r.ds.FieldByName(QStringLiteral("FOR_DREP")).AsString = destino;
        r.ds.FieldByName(QStringLiteral("RMT_DREP")).AsInteger = numero;
        r.ds.FieldByName(QStringLiteral("NOM_DREP")).AsString = nombreLimpio;
        // Importar passes no path and gets the default one; a copy keeps its source's path when
        // that has one.
        r.ds.FieldByName(QStringLiteral("RUT_DREP")).AsString = ruta.isEmpty() ? kRutaPlantillaDinamica : ruta;
        r.ds.FieldByName(QStringLiteral("REP_PLAN")).AsBytes = plano;
        r.ds.Post();
    } catch (...) {
        // A failed assignment or Post leaves the row half inserted. It is dropped before the same
        // exception goes on to the caller.
        if (r.ds.State() == dsInsert)
            r.ds.Cancel();
        throw;
    }
    return numero;
}

int TManejadorReportes::Copiar(const QString &programa, int numero, const QString &destino) const
{
    // Both programs are checked before the source is opened. They may be the same one: copying
    // report 4 where the highest is 7 stores it as 8, under the same name.
    exigirPermiso(programa);
    exigirPermiso(destino);
    ReportesDe r(m_conexion, programa);
    if (!Ubicar(r.ds, numero))
        throw Exception(QStringLiteral("El reporte %1 del programa %2 ya no existe.").arg(numero).arg(programa));
    return guardarNuevo(destino, r.ds.FieldByName(QStringLiteral("NOM_DREP")).AsString,
                        r.ds.FieldByName(QStringLiteral("RUT_DREP")).GetAsString().trimmed(), r.ds.FieldByName(QStringLiteral("REP_PLAN")).AsBytes);
}

void TManejadorReportes::Eliminar(const QString &programa, int numero) const
{
    exigirPermiso(programa);
    ReportesDe r(m_conexion, programa);
    if (!Ubicar(r.ds, numero))
        throw Exception(QStringLiteral("El reporte %1 del programa %2 ya no existe.").arg(numero).arg(programa));
    // Deletes whatever row is current, so nothing may move the cursor after Ubicar.
    r.ds.Delete();
}

void TManejadorReportes::Exportar(const QString &programa, int numero, const QString &archivo) const
{
    const QByteArray plano = Definicion(programa, numero);
    if (plano.isEmpty())
        throw Exception(QStringLiteral("El reporte %1 del programa %2 no tiene diseño guardado.").arg(numero).arg(programa));
    EscribirArchivoCompleto(archivo, plano);
}

int TManejadorReportes::Importar(const QString &archivo, const QString &destino, const QString &nombre) const
{
    exigirPermiso(destino);
    QFile f(archivo);
    if (!QFileInfo(archivo).isFile() || !f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se puede leer el archivo %1").arg(archivo));
    const QByteArray plano = f.readAll();
    // Must come before guardarNuevo, which stores the bytes without looking at them.
    ComprobarDefinicion(plano, QStringLiteral("El archivo \"%1\"").arg(QFileInfo(archivo).fileName()));
    return guardarNuevo(destino, nombre, QString(), plano);
}

} // namespace zelto
