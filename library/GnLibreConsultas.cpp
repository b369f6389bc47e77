// Query helpers of the general library: re-querying by position, cutting and replacing clauses of a
// command text, finding datasets and grid columns, and the engine-dependent settings.

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/IniFile.h"
#include "platform/ui/TDBGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QWidget>

namespace zelto {

namespace gnlibre {

// Re-runs datasets with values given by position and reworks their SQL as plain text. The
// ReConsultar overloads all end in reConsultar, which compares the values with the current
// parameters and, when a new run is needed, closes the dataset, assigns, checks the inputs and
// opens it. Clauses are located by a case-insensitive search for the first occurrence of a
// keyword, without parsing the statement. Lookups differ on failure: BuscarDataset falls back to
// the dataset it was given, while NumeroColumna throws.
QString CortarWhere(const QString &sentencia)
{
    const qsizetype w = sentencia.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (w < 0)
        return QString();
    // Up to the keyword that follows the clause, without the character just before it (the blank or
    // line break that separates them); ORDER BY decides when both occur.
    qsizetype fin = -1;
    if (const qsizetype g = sentencia.indexOf(QLatin1String("GROUP BY"), 0, Qt::CaseInsensitive); g >= 0)
        fin = g;
    if (const qsizetype o = sentencia.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive); o >= 0)
        fin = o;
    // A clause that ends the text is kept whole: its last character belongs to the condition.
    if (fin < 0)
        return sentencia.mid(w);
    // For "SELECT * FROM T WHERE A=1 ORDER BY B", w is 16 and fin is 26, so 9 characters remain:
    // "WHERE A=1". The test for a positive count matters when the keyword comes before WHERE: a
    // negative length would make mid return the whole rest of the text.
    const qsizetype cuenta = fin - 1 - w;
    return cuenta > 0 ? sentencia.mid(w, cuenta) : QString();
}

bool OrdenValido(const QString &orden)
{
    // Column names (optionally qualified by an alias) or column positions, each optionally ASC or DESC.
    static const QRegularExpression columna(
        QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_$#]*(?:\\.[A-Za-z_][A-Za-z0-9_$#]*)?|[0-9]+)"
                       "(?:\\s+(?:ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Empty pieces are kept by split and fail the pattern, so "A,,B", a trailing comma and an
    // empty text are all refused. "T.A DESC, 2" passes as two pieces, while "UPPER(A)" does not,
    // since parentheses are not accepted.
    const QStringList partes = orden.split(u',');
    for (const QString &parte : partes) {
        if (!columna.match(parte).hasMatch())
            return false;
    }
    return true;
}

QString QuitarPrefijosMotor(const QString &mensaje)
{
    static const char *const kEtiquetas[] = {
        "[Phys]",
        "[ODBC]",
        "[Microsoft]",
        "[SQL Server Native Client 10.0]",
        "[SQL Server Native Client 11.0]",
        "[SQL Server Native Client 12.0]",
        "[SQL Server]",
        "dbo.",
        "[Firedac]",
    };
    QString s = mensaje;
    // Every occurrence goes, wherever it stands in the message: "[ODBC][SQL Server]Invalid object
    // dbo.T" becomes "Invalid object T".
    for (const char *etiqueta : kEtiquetas)
        s.remove(QString::fromLatin1(etiqueta), Qt::CaseInsensitive);
    return s;
}

} // namespace gnlibre

namespace {

// By the value's own type, for a parameter without a declared type the table above does not name.
void asignarPorTipoDelValor(TParam &p, const Variant &v)
{
    switch (v.VarType()) {
    case varSmallint:
        p.AsSmallInt = v.ToInt();
        break;
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64:
        p.AsInteger = v.ToInt();
        break;
    case varSingle:
    case varDouble:
    case varCurrency:
        p.AsFloat = v.ToDouble();
        break;
    case varDate:
        p.AsDateTime = v.ToDateTime();
        break;
    case varOleStr:
    case varString:
    case varUString:
        p.AsString = v.ToString();
        break;
    default:
        // Types not listed are handed over as they are, without conversion.
        p.Value = v;
        break;
    }
}

void asignarParametro(TParam &p, const Variant &v)
{
    // The declared type of the parameter decides before the type of the value, so a text value
    // given to an integer parameter goes through ToInt. Only types not listed here fall back to
    // the value's own type.
    switch (p.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
        p.AsString = v.ToString();
        break;
    case TFieldType::ftSmallint:
        p.AsSmallInt = v.ToInt();
        break;
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
        p.AsInteger = v.ToInt();
        break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftSingle:
        p.AsFloat = v.ToDouble();
        break;
    case TFieldType::ftDate:
        p.AsDate = v.ToDateTime();
        break;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        p.AsDateTime = v.ToDateTime();
        break;
    default:
        asignarPorTipoDelValor(p, v);
        break;
    }
}

} // namespace

// Makes the conversion used by reConsultar reachable from outside, since the function it calls has
// internal linkage.
void gnlibre::AsignarParametro(TParam &p, const Variant &v) { asignarParametro(p, v); }

namespace {

// The values are those of the parameters, position by position; an empty list never is.
bool mismosValores(const TParams &params, const TArrayValores &valores)
{
    // With no values there is nothing to compare, so a call with an empty list runs the query
    // again.
    if (valores.isEmpty())
        return false;
    for (int i = 0; i < valores.size(); ++i) {
        const Variant &v = valores[i];
        // A clear value counts as a difference, and so does a value beyond the last parameter; the
        // index is tested before params[i] is read. Parameters beyond the list are not compared:
        // values (1) match parameters (1, 5).
        if (v.IsClear() || i >= params.Count() || params[i].ValueRef() != v)
            return false;
    }
    return true;
}

QObject *buscarComponenteSuperior(const QObject *libreria, const QString &nombre)
{
    QList<QObject *> raices;
    if (libreria->parent())
        raices += libreria->parent()->children();
    if (QCoreApplication *app = QCoreApplication::instance())
        raices += app->children();
    // Top-level widgets exist only under a QApplication; a console process with a plain
    // QCoreApplication skips them.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::topLevelWidgets())
            raices += w;
    }
    // The first match wins, in the order the roots were gathered: siblings of the library,
    // children of the application, then windows. The comparison is case-sensitive.
    for (QObject *o : raices) {
        if (o && o->objectName() == nombre)
            return o;
    }
    return nullptr;
}

} // namespace

void TDtmGnLibre::reConsultar(TDataSet &dataset, TParams &params, const TArrayValores &valores, bool forzar)
{
    const bool correr = forzar || !dataset.Active() || !mismosValores(params, valores);
    if (correr) {
        dataset.Close();
        for (int i = 0; i < valores.size(); ++i) {
            if (valores[i].IsClear())
                continue;  // the parameter keeps the value it had
            asignarParametro(params[i], valores[i]);
        }
        // Checked after the assignment, so a parameter skipped above passes if it still holds an
        // earlier value. A throw here leaves the dataset closed, which makes the next call run the
        // query whatever its values.
        for (int i = 0; i < params.Count(); ++i) {
            if (params[i].ParamType() == ptInput && params[i].IsNull())
                throw Exception(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                    .arg(i + 1)
                                    .arg(dataset.Name()));
        }
        dataset.Open();
    }
    // Also done when the query was not run again, so the caller starts at the first row in both
    // cases.
    if (dataset.Active() && !dataset.IsEmpty())
        dataset.First();
}

// An open dataset that already holds these values is only moved to its first row. To see rows
// changed on the server since then, use the overload with pBoForzar.
void TDtmGnLibre::ReConsultar(SClientDataSet *pDataset, const TArrayValores &pVaParametros)
{
    ReConsultar(pDataset, pVaParametros, false);
}

void TDtmGnLibre::ReConsultar(SQuery *pDataset, const TArrayValores &pVaParametros)
{
    ReConsultar(pDataset, pVaParametros, false);
}

void TDtmGnLibre::ReConsultar(SClientDataSet *pDataset, const TArrayValores &pVaParametros, bool pBoForzar)
{
    if (!pDataset)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    reConsultar(*pDataset, pDataset->Params, pVaParametros, pBoForzar);
}

void TDtmGnLibre::ReConsultar(SQuery *pDataset, const TArrayValores &pVaParametros, bool pBoForzar)
{
    if (!pDataset)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    reConsultar(*pDataset, pDataset->Params, pVaParametros, pBoForzar);
}

QString TDtmGnLibre::SentenciaWhere(SClientDataSet *pQry) const
{
    // A missing dataset gives the same empty text as a statement with no WHERE.
    return pQry ? gnlibre::CortarWhere(pQry->CommandText()) : QString();
}

void TDtmGnLibre::VerOrden(SQuery *pQuery, const QString &pStFiltro)
{
    if (!pQuery)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    const bool conOrden = !pStFiltro.trimmed().isEmpty();
    // The order goes into the statement text: only column lists are taken, checked before anything changes.
    if (conOrden && !gnlibre::OrdenValido(pStFiltro))
        throw EDatabaseError(QStringLiteral("El orden '%1' no es una lista de columnas válida").arg(pStFiltro));
    pQuery->Close();
    const QString sql = pQuery->SQL();
    // Everything from the first ORDER BY to the end is dropped, so repeated calls replace the
    // order instead of piling up clauses. A blank pStFiltro just removes it.
    if (const qsizetype k = sql.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive); k >= 0)
        pQuery->SetSQL(sql.left(k));
    if (conOrden)
        pQuery->AddSQL(QStringLiteral(" ORDER BY ") + pStFiltro);
    // The query ends up open even if it was closed on entry.
    pQuery->Open();
}

TDataSet *TDtmGnLibre::BuscarDataset(TDataSet *pDataset) const
{
    if (!pDataset || !pDataset->parent())
        return pDataset;
    const QString dueno = pDataset->parent()->objectName();
    if (!dueno.contains(u'_'))
        return pDataset;
    // A second instance of a form carries its number after an underscore; its own components are found
    // through the top-level component of that name.
    if (QObject *componente = buscarComponenteSuperior(this, dueno)) {
        // findChild searches all levels below the component, so the dataset need not be its direct
        // child.
        if (auto *ds = componente->findChild<TDataSet *>(pDataset->Name()))
            return ds;
    }
    return pDataset;
}

// Returns the zero-based position of the first column bound to the field, matching case exactly.
int TDtmGnLibre::NumeroColumna(TDBGrid *Grilla, const QString &NomCampo) const
{
    if (!Grilla)
        throw Exception(QStringLiteral("Grilla No Asignada"));
    const TDBGridColumns &columnas = Grilla->Columns();
    for (int i = 0; i < columnas.Count(); ++i) {
        if (columnas[i].FieldName() == NomCampo)
            return i;
    }
    throw EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(columnas.Count()));
}

std::int16_t TDtmGnLibre::VersionMSSQL() const
{
    const TIniFile ini(QStringLiteral("C:\\Zelto\\Version\\Textos.ini"));
    bool ok = false;
    const int version = ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65"))
                            .trimmed()
                            .toInt(&ok);
    // The range is tested before narrowing: 70000 would otherwise turn into 4464. Text that is not
    // a number gives 65, the same as a missing entry.
    if (!ok || version < INT16_MIN || version > INT16_MAX)
        return 65;
    return static_cast<std::int16_t>(version);
}

QString TDtmGnLibre::FechaServidor(TDateTime pDTFecha) const
{
    const TIniFile ini(QStringLiteral("C:\\Zelto\\Version\\Textos.ini"));
    const QString formato = ini.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    // There is no default format, unlike the version above: a date written in an unexpected order
    // could be read as another day.
    if (formato.isEmpty())
        throw Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return FormatDateTime(formato, pDTFecha);
}

QString TDtmGnLibre::QuitarPrefijosMotor(const QString &pStMensaje) const
{
    return gnlibre::QuitarPrefijosMotor(pStMensaje);
}

} // namespace zelto
