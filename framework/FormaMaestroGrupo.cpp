// Group delete and group update of the master form: the four commands of "Borrado en Grupo" and
// "Actualizacion en Grupo", the column structure of the update dialog, the statements built from the
// master command text and the GN_LOGBO row of each general operation.
#include "framework/FormaMaestro.h"

#include "framework/FormaMaestroGrupo.h"
#include "framework/FrmGnUpdate.h"

#include "dialogs/UINFOP50.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "platform/ui/maker/TZNotas.h"

#include <QLabel>
#include <QRegularExpression>

namespace zelto {

// ---- Text rules -------------------------------------------------------------------------------------

namespace {

// Turns the master query's command text into group statements and runs them. The parsing helpers
// first blank out literals so that searches for FROM, WHERE and ORDER BY give positions valid in
// the real text; PartesConsulta builds on them, and the DELETE and UPDATE builders on
// PartesConsulta. The general commands send one statement to the server through ejecutarSqlGrupo
// and then log it with GrabarLogGrupo, while the record commands walk the open master dataset and
// post or delete row by row under a progress window. Permission and confirmation come before any
// change.
const QString kMensajeUnaTabla = QStringLiteral("La consulta principal debe ser de una única tabla.");

//! The text with the inside of every quoted string ('...' with doubled quotes, "...") blanked out.
//! Positions stay those of the text, so a search on it can never match inside a literal.
QString sinLiterales(const QString &texto)
{
    // The mask is a copy of equal length and the delimiting quotes stay in it. For NOM = 'A WHERE
    // B' the nine characters between the quotes become blanks, so a search for WHERE finds nothing
    // there. A literal that is never closed is blanked to the end of the text.
    QString m = texto;
    // Null while outside a literal; inside one it holds the quote that opened it, so the other
    // kind of quote counts as ordinary content.
    QChar comilla;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (comilla.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                comilla = c;
            continue;
        }
        if (c == comilla) {
            // A doubled quote is content and not the end of the literal: both characters are
            // blanked and the second is skipped. Without the skip, the second quote of 'O''HARA'
            // would be taken for the closing one.
            if (i + 1 < texto.size() && texto.at(i + 1) == comilla) {
                m[i] = m[i + 1] = QLatin1Char(' ');
                ++i;
            } else {
                comilla = QChar();
            }
            continue;
        }
        m[i] = QLatin1Char(' ');
    }
    return m;
}

//! Position of the first whole word (regular expression, any case) at or after `desde`; -1 when none.
qsizetype posPalabra(const QString &enmascarado, const QString &palabra, qsizetype desde = 0)
{
    // The word goes into the pattern unescaped, which is what lets cortesDe pass ORDER\s+BY. Since
    // letters, digits and the underscore count as word characters, FROM does not match inside
    // DATE_FROM or FROM2.
    const QRegularExpression re(QStringLiteral("\\b") + palabra + QStringLiteral("\\b"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(enmascarado, qMax<qsizetype>(desde, 0));
    return m.hasMatch() ? m.capturedStart() : -1;
}

//! The lines of a command text, each trimmed and followed by one blank.
QString lineasUnidas(const QString &texto)
{
    // CRLF comes first in the pattern so that it counts as one break. The blank after each line
    // keeps words apart once the breaks are gone: "SELECT *", CRLF, "  FROM T" becomes "SELECT *
    // FROM T ".
    QString unido;
    for (const QString &linea : texto.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        unido += Trim(linea) + QLatin1Char(' ');
    return unido;
}

//! The FROM part (from after FROM up to WHERE, ORDER BY or the end) of an already masked text.
struct Cortes
{
    // Offsets into the masked text, equally valid in the text it was made from; -1 means the word
    // was not found.
    qsizetype from = -1, where = -1, orden = -1;
};

// Expects text that has passed through sinLiterales. Each search starts after the previous hit, so
// a word standing earlier in the text is not mistaken for the clause. Without a FROM the other two
// offsets stay -1.
Cortes cortesDe(const QString &enmascarado)
{
    Cortes c;
    c.from = posPalabra(enmascarado, QStringLiteral("FROM"));
    if (c.from < 0)
        return c;
    c.where = posPalabra(enmascarado, QStringLiteral("WHERE"), c.from + 4);
    c.orden = posPalabra(enmascarado, QStringLiteral("ORDER\\s+BY"), c.where >= 0 ? c.where : c.from + 4);
    return c;
}

// The 4 is the length of FROM. In "SELECT * FROM T A WHERE X = 1" FROM is at 9 and WHERE at 18, so
// five characters are taken from position 13 and trimmed to "T A". The offsets must come from a
// text of the same length as the one passed here.
QString parteFrom(const QString &texto, const Cortes &c)
{
    if (c.from < 0)
        return QString();
    const qsizetype fin = c.where >= 0 ? c.where : (c.orden >= 0 ? c.orden : texto.size());
    return texto.mid(c.from + 4, fin - c.from - 4).trimmed();
}

// Accepts a bare column name only: COD_EMPR passes, while an empty name, A.COD_EMPR, 1X or
// anything with a blank or a quote fails. SentenciaUpdate depends on this because names, unlike
// values, are written straight into the statement.
bool esIdentificador(const QString &nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return re.match(nombre).hasMatch();
}

// The real field type decides; the letter in lStTipoCampo is consulted only when that type is
// unknown.
bool esNumerico(const TArregloCampos &campo)
{
    if (campo.lFtTipoDato != TFieldType::ftUnknown)
        return IsNumericFieldType(campo.lFtTipoDato);
    return campo.lStTipoCampo == QLatin1String("N");
}

//! A number typed with the session's decimal separator, as SQL writes it.
QString numeroSql(QString valor)
{
    // With a comma as separator "12,5" becomes "12.5". Only the decimal separator is replaced; no
    // other character is touched.
    const QChar separador = FormatSettings().DecimalSeparator;
    if (separador != QLatin1Char('.'))
        valor.replace(separador, QLatin1Char('.'));
    return valor;
}

} // namespace

// Types outside the three groups give an empty string. The letter matters later for rows whose
// lFtTipoDato is ftUnknown, where esNumerico and ValorTipadoCampo fall back on it.
QString LetraTipoCampo(TFieldType tipo)
{
    switch (tipo) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
        return QStringLiteral("S");
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftFloat:
        return QStringLiteral("N");
    case TFieldType::ftDateTime:
        return QStringLiteral("D");
    default:
        return QString();
    }
}

// Converts what the user typed into the value bound to the column's marker. Failures surface as an
// EConvertError that names the column, so SentenciaUpdate stops before it returns a statement.
Variant ValorTipadoCampo(const TArregloCampos &campo, const QString &texto)
{
    TFieldType tipo = campo.lFtTipoDato;
    // With no field type, the letter N is treated as ftFloat and D as ftDateTime; any other
    // letter, or none, is treated as text.
    if (tipo == TFieldType::ftUnknown)
        tipo = campo.lStTipoCampo == QLatin1String("N")   ? TFieldType::ftFloat
               : campo.lStTipoCampo == QLatin1String("D") ? TFieldType::ftDateTime
                                                          : TFieldType::ftString;
    const QString columna = QStringLiteral("\"%1\" (%2)").arg(Trim(campo.lStNombCampo), Trim(campo.lStDescCampo));
    // Text is returned exactly as received, with no conversion and no length check here.
    if (IsStringFieldType(tipo))
        return Variant(texto);
    if (IsBlobFieldType(tipo) || tipo == TFieldType::ftVariant)
        throw EConvertError(QStringLiteral("La columna %1 no se puede actualizar en grupo.").arg(columna));
    try {
        // The conversion error is replaced by one that tells the user which kind of value was
        // expected; exceptions of other types pass through unchanged.
        return ConvertToFieldType(Variant(texto), tipo, 0, campo.lStNombCampo);
    } catch (const EConvertError &) {
        QString esperado = QStringLiteral("un valor válido");
        if (IsNumericFieldType(tipo))
            esperado = QStringLiteral("un número válido");
        else if (IsDateTimeFieldType(tipo))
            esperado = QStringLiteral("una fecha válida (%1)").arg(FormatSettings().ShortDateFormat);
        // The three-argument form of arg() substitutes in a single pass, so a typed value that
        // itself contains %2 appears literally in the message.
        throw EConvertError(QStringLiteral("El valor \"%1\" de la columna %2 no es %3.").arg(texto, columna, esperado));
    }
}

// Rows with a blank value are left out: A with 1, B blank and C with 3 give "A=1,C=3". Commas
// inside a value are not escaped, so the result cannot be split back reliably.
QString ListaDeCambios(const TListaCampos &filas)
{
    QStringList cambios;
    for (const TArregloCampos &f : filas)
        if (!Trim(f.lStValoCampo).isEmpty())
            cambios << Trim(f.lStNombCampo) + QLatin1Char('=') + Trim(f.lStValoCampo);
    return cambios.join(QLatin1Char(','));
}

// The prefix keeps the markers of the SET part apart from those of the master's WHERE: a query
// filtering on :NOMBRE can also update NOMBRE, whose new value travels as PGRP_NOMBRE. The text
// and the value list must both take the name from here, or they stop matching.
QString ParametroGrupo(const QString &campo) { return QStringLiteral("PGRP_") + Trim(campo).toUpper(); }

// Splits the query into table, alias and WHERE. The mask is made from the joined text, not from
// the original, because joining trims lines and so shifts positions.
TPartesConsulta PartesConsulta(const QString &commandText)
{
    const QString texto = lineasUnidas(commandText);
    const QString mascara = sinLiterales(texto);
    const Cortes c = cortesDe(mascara);
    TPartesConsulta p;
    const QString from = parteFrom(texto, c);
    const qsizetype blanco = from.indexOf(QRegularExpression(QStringLiteral("\\s")));
    // A FROM part without blanks is just the table. Otherwise the first word is the table and the
    // next one the alias, with an optional AS dropped: "T A" and "T AS A" both give table T and
    // alias A.
    if (blanco < 0) {
        p.Tabla = from;
    } else {
        p.Tabla = from.left(blanco).trimmed();
        QStringList alias = from.mid(blanco).trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (!alias.isEmpty() && alias.first().compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
            alias.removeFirst();
        p.Alias = alias.value(0);
    }
    // Without a WHERE the part stays empty, and a DELETE or UPDATE built from it covers the whole
    // table, just as the query does.
    if (c.where < 0)
        return p;
    const qsizetype fin = c.orden > c.where ? c.orden : texto.size();
    // The WHERE word itself is kept, so callers append this part as it is. ORDER BY is cut off
    // because it has no place in the statements built here.
    p.Where = texto.mid(c.where, fin - c.where).trimmed();
    const QString mascaraWhere = sinLiterales(p.Where);
    // The statements name the table without its alias, so the qualifiers must go too: with alias
    // A, "A.COD = 1 AND DATA.X = 2" becomes "COD = 1 AND DATA.X = 2". A WHERE that contains a
    // SELECT is left untouched.
    if (!p.Alias.isEmpty() && posPalabra(mascaraWhere, QStringLiteral("SELECT")) < 0) {
        // Only the alias as a qualifier of its own: never inside a literal or another name ("DATA.").
        const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_$#.])") + QRegularExpression::escape(p.Alias) + QStringLiteral("\\."),
                                    QRegularExpression::CaseInsensitiveOption);
        QList<QPair<qsizetype, qsizetype>> quitar;
        for (auto it = re.globalMatch(mascaraWhere); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Prepending puts the last match first. Removing from the end backwards keeps the
            // earlier positions valid; in forward order each removal would shift the ones still to
            // come.
            quitar.prepend({m.capturedStart(), m.capturedLength()});
        }
        for (const auto &[inicio, largo] : std::as_const(quitar))
            p.Where.remove(inicio, largo);
    }
    return p;
}

// A comma counts only within the FROM part, a JOIN anywhere outside literals, even in a subquery.
// "FROM T A" passes and "FROM T A, U B" does not; a text without FROM is refused as well.
bool ConsultaUnaTabla(const QString &commandText)
{
    const QString mascara = sinLiterales(commandText);
    const Cortes c = cortesDe(mascara);
    if (c.from < 0)
        return false;
    return !parteFrom(mascara, c).contains(QLatin1Char(',')) && posPalabra(mascara, QStringLiteral("JOIN")) < 0;
}

// Returns exactly two lines, and GenerarSqlBorrado picks the second by its index, so their order
// matters. A query of several tables throws instead of returning anything.
QStringList LineasSqlBorrado(const QString &commandText)
{
    if (!ConsultaUnaTabla(commandText))
        throw Exception(kMensajeUnaTabla);
    const TPartesConsulta p = PartesConsulta(commandText);
    // DELETE needs its FROM on every engine but one; the log's table rule removes it again.
    return {QStringLiteral(" DELETE "), QStringLiteral("FROM ") + p.Tabla + QLatin1Char(' ') + p.Where};
}

// Builds two parallel texts: Texto carries markers whose values go in Valores, and TextoLog has
// the values written out for the log. A row COD = 5 adds "COD = :PGRP_COD" to the first and "COD =
// 5" to the second.
TSentenciaGrupo SentenciaUpdate(const TListaCampos &filas, const QString &commandText)
{
    TSentenciaGrupo s;
    QString set, setLog;
    for (const TArregloCampos &f : filas) {
        const QString valor = Trim(f.lStValoCampo);
        // A blank value means the column is not to change, so this path cannot be used to empty a
        // column.
        if (valor.isEmpty())
            continue;
        const QString nombre = Trim(f.lStNombCampo);
        // Column names come from the master's own fields; anything else never reaches the text.
        if (!esIdentificador(nombre))
            throw EConvertError(QStringLiteral("La columna \"%1\" no se puede actualizar en grupo.").arg(nombre));
        const Variant tipado = ValorTipadoCampo(f, valor);
        // Computed once, before set grows, so that both texts get the same "set " on the first
        // column and ", " on the following ones.
        const QString inicio = set.isEmpty() ? QStringLiteral("set ") : QStringLiteral(", ");
        set += inicio + QLatin1Char(' ') + nombre + QStringLiteral(" = :") + ParametroGrupo(nombre);
        setLog += inicio + QLatin1Char(' ') + nombre + QStringLiteral(" = ") + (esNumerico(f) ? numeroSql(valor) : QuotedStr(valor));
        s.Valores.append({ParametroGrupo(nombre), tipado});
    }
    // With no column filled in, an empty sentence is returned rather than an UPDATE that would
    // touch only the audit columns.
    if (set.isEmpty())
        return TSentenciaGrupo();
    // These three markers are not in Valores: LogGeneral2Click supplies user, date and state by
    // position, in this same order. They remain as markers in TextoLog too.
    const QString auditoria = QStringLiteral(", ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA");
    const TPartesConsulta p = PartesConsulta(commandText);
    s.Tabla = p.Tabla;
    s.Where = p.Where;
    s.Texto = QStringLiteral("Update ") + p.Tabla + QLatin1Char(' ') + set + auditoria + QLatin1Char(' ') + p.Where;
    s.TextoLog = QStringLiteral("Update ") + p.Tabla + QLatin1Char(' ') + setLog + auditoria + QLatin1Char(' ') + p.Where;
    return s;
}

// Each name appears once, in its first spelling and in order of appearance. The colon in '10:30'
// is ignored because literals are masked, and a double colon is not read as a marker because the
// pattern refuses a colon before or after its own.
QStringList ParametrosDeTexto(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_:]):([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList nombres;
    for (auto it = re.globalMatch(sinLiterales(texto)); it.hasNext();) {
        const QString n = it.next().captured(1);
        if (!nombres.contains(n, Qt::CaseInsensitive))
            nombres << n;
    }
    return nombres;
}

// Looks up the markers of the text among the dataset's parameters. One without a parameter throws
// here, before the statement is sent.
QVector<QPair<QString, Variant>> ValoresParametros(const QString &where, const TParams &params)
{
    QVector<QPair<QString, Variant>> valores;
    for (const QString &nombre : ParametrosDeTexto(where)) {
        const TParam *p = params.FindParam(nombre);
        if (!p)
            throw EDatabaseError(QStringLiteral("El parámetro %1 de la consulta principal no tiene valor.").arg(nombre));
        valores.append({nombre, p->GetValue()});
    }
    return valores;
}

// Keeps the head of the statement and strips its verbs. For type D, " DELETE ", a line break and
// "FROM T WHERE X = 1" are cut before WHERE, then lose DELETE and FROM, leaving T. For type E the
// cut is at SET. The name comes out in upper case.
QString TablaDeSentencia(const QString &sentencia, const QString &tipo)
{
    QString t = sentencia.toUpper();
    const bool edicion = tipo == QLatin1String("E");
    const qsizetype corte = posPalabra(sinLiterales(t), edicion ? QStringLiteral("SET") : QStringLiteral("WHERE"));
    if (corte >= 0)
        t = t.left(corte);
    t.remove(edicion ? QStringLiteral("UPDATE") : QStringLiteral("DELETE"));
    t.remove(QStringLiteral("FROM"));
    return Trim(t);
}

} // namespace zelto

// ---- The master form's commands ----------------------------------------------------------------------

namespace zelto {

namespace {

// The condition is never true, so opening this brings the columns without rows, ready for a single
// Append.
const QString kSelect = QStringLiteral("SELECT LOG_TIPO,LOG_USUA,LOG_FECH,LOG_TABL,LOG_REGI FROM GN_LOGBO WHERE 1 = 0");

// Only the exact text "N" denies; any other value, an empty one included, lets the command go on.
bool negado(const QString &permiso) { return permiso == QLatin1String("N"); }

//! Ends a record-by-record run in its progress window, also when an error stops it.
class FinDeRecorrido
{
public:
    explicit FinDeRecorrido(TFrmInfoP50 *info) : m_info(info) {}
    ~FinDeRecorrido()
    {
        if (m_info)
            m_info->Finalizar();
    }
    FinDeRecorrido(const FinDeRecorrido &) = delete;
    FinDeRecorrido &operator=(const FinDeRecorrido &) = delete;

private:
    // A guarded pointer, because nuevaInfoProceso makes the window delete itself on close: if it
    // has gone by the time the run ends, the destructor does nothing.
    QPointer<TFrmInfoP50> m_info;
};

// If the key cannot be read, the record number stands in, as in "Registro 7", so that a label for
// the progress window does not stop the run.
QString nombreRegistro(TDataSet *ds)
{
    try {
        return TextoLlave(CamposLlave(*ds));
    } catch (const Exception &) {
        return QStringLiteral("Registro %1").arg(ds->RecNo());
    }
}

//! The record as a clerk names it: each key field's label and value ("Identificación 70000001, Nro Contrato C1").
QString registroParaUsuario(TDataSet *ds)
{
    QStringList partes;
    try {
        for (const TField *f : CamposLlave(*ds))
            partes << QStringLiteral("%1 %2").arg(f->DisplayLabel().isEmpty() ? f->FieldName() : f->DisplayLabel(),
                                                  f->GetAsString().trimmed());
    } catch (const Exception &) {
    }
    return partes.isEmpty() ? QStringLiteral("Registro %1").arg(ds->RecNo()) : partes.join(QStringLiteral(", "));
}

//! The database refused because other rows refer to the record (its history).
bool esFaltaDeLlaveForanea(const QString &mensaje)
{
    return mensaje.contains(QStringLiteral("foreign key"), Qt::CaseInsensitive)
        || mensaje.contains(QStringLiteral("llave foránea"), Qt::CaseInsensitive)
        || mensaje.contains(QStringLiteral("clave foránea"), Qt::CaseInsensitive);
}

//! A list of records for a message, cut after `maximo` with how many more there are.
QString listaRegistros(const QStringList &registros, int maximo = 15)
{
    QStringList lineas = registros.mid(0, maximo);
    if (registros.size() > maximo)
        lineas << QStringLiteral("... y %1 más").arg(registros.size() - maximo);
    return lineas.join(QLatin1Char('\n'));
}

} // namespace

QString TfrmFormaMaestro::ConfirmacionGrupo(const QString &pregunta, int registros, bool borrado)
{
    return pregunta + QStringLiteral("\n\n")
        + (registros == 1 ? (borrado ? QStringLiteral("Se borrará 1 registro.") : QStringLiteral("Se cambiará 1 registro."))
                          : (borrado ? QStringLiteral("Se borrarán %1 registros.") : QStringLiteral("Se cambiarán %1 registros."))
                                .arg(TextoNumero(registros, 0)));
}

QString TfrmFormaMaestro::MensajeRegistrosConHistoria(const QStringList &conHistoria, int seleccionados)
{
    if (conHistoria.isEmpty())
        return QStringLiteral("No se borró ningún registro: algunos de los registros seleccionados tienen historia "
                              "(otros registros dependen de ellos) y no se pueden borrar.");
    return QStringLiteral("No se borró ningún registro: %1 de los %2 registros seleccionados tienen historia "
                          "(otros registros dependen de ellos) y no se pueden borrar:\n%3")
        .arg(conHistoria.size())
        .arg(seleccionados)
        .arg(listaRegistros(conHistoria));
}

QStringList TfrmFormaMaestro::RegistrosConHistoria() { return {}; }

int TfrmFormaMaestro::registrosSeleccion() const
{
    const TDataSet *maestro = Maestro();
    return maestro && maestro->Active() ? maestro->RecordCount() : 0;
}

void TfrmFormaMaestro::LlenarListaActualizacion()
{
    TFrmGnUpdate::PLsGn_LiberarEstructura(Lista);
    TFrmGnUpdate::PLsGn_GenerarEstructura(Maestro(), Lista, false);
}

// Appends to the list it is given. A master that is not an SClientDataSet contributes only the
// DELETE line.
void TfrmFormaMaestro::GenerarSqlBorrado(QStringList &pStSql)
{
    pStSql << QStringLiteral(" DELETE ");
    auto *cds = dynamic_cast<SClientDataSet *>(Maestro());
    if (!cds)
        return;
    // Throws for a query of several tables, which ends LogGeneral1Click before its confirmation
    // question.
    pStSql << LineasSqlBorrado(cds->CommandText()).at(1);
}

// True also guarantees that the master is a TClientDataSet; LogGeneral2Click uses the cast pointer
// later without testing it again.
bool TfrmFormaMaestro::ConsultaDeUnaTabla() const
{
    auto *cds = dynamic_cast<TClientDataSet *>(Maestro());
    return cds && ConsultaUnaTabla(cds->CommandText());
}

// Lets no exception out: it runs after the statement has succeeded, and LogGeneral2Click calls it
// inside a try that would otherwise report the finished update as failed.
void TfrmFormaMaestro::GrabarLogGrupo(const QString &pStSentencia, const QString &pStTipo)
{
    try {
        CdsTemporal->Close();
        CdsTemporal->SetCommandText(kSelect);
        CdsTemporal->Open();
        CdsTemporal->Append();
        CdsTemporal->FieldByName(QStringLiteral("LOG_TIPO")).AsString = pStTipo;
        CdsTemporal->FieldByName(QStringLiteral("LOG_USUA")).AsString = gStCodiUsua;
        CdsTemporal->FieldByName(QStringLiteral("LOG_FECH")).Value = Variant::FromDate(FechaServidor(DCOMCnction));
        CdsTemporal->FieldByName(QStringLiteral("LOG_TABL")).AsString = TablaDeSentencia(pStSentencia, pStTipo);
        CdsTemporal->FieldByName(QStringLiteral("LOG_REGI")).AsString = pStSentencia;
        CdsTemporal->Post();
        CdsTemporal->ApplyUpdates(-1);
    } catch (...) {
        // The operation itself is done; a log that cannot be written does not undo it.
        try {
            // A failure between Append and Post leaves a half-filled row pending; it is discarded
            // before the dataset is closed.
            if (CdsTemporal->State() == dsInsert)
                CdsTemporal->Cancel();
        } catch (...) {
        }
    }
    // In a try of its own so that the close is attempted after success and failure alike, and an
    // error in it stays here too.
    try {
        CdsTemporal->Close();
    } catch (...) {
    }
}

// The first element of valores is the statement, followed by its positional values. Returns the
// affected rows reported by the server and throws when the server reports failure.
int TfrmFormaMaestro::ejecutarSqlGrupo(const QVector<Variant> &valores, const QVector<QPair<QString, Variant>> &nombrados,
                                       const QString &prefijoError, QString &errorServidor)
{
    // The values of the statement's own markers travel by name (the fourth argument), those of the
    // audit columns by position: the server binds every one, and runs the statement in one transaction.
    QVector<Variant> pares;
    // Each pair becomes a nested two-element array, name first and value second.
    for (const auto &[nombre, valor] : nombrados)
        pares << Variant(QVector<Variant>{nombre, valor});
    // Slots 1 and 2 go out empty and are read back after the call: slot 1 as the row count, slot 2
    // as the error text.
    QVector<Variant> args{Variant(valores), Variant(), QString(), Variant(pares)};
    const Variant resultado = DCOMCnction->AppServer().Call(QStringLiteral("EjecutarSQL"), args);
    // Stored before the result is tested, so the caller still has the server's text when the
    // exception below is thrown.
    errorServidor = args[2].DisplayText();
    // A result of 1 means failure; an empty result is taken as success.
    if (!resultado.IsClear() && resultado.ToInt() == 1)
        throw Exception(prefijoError + QLatin1Char('\r') + errorServidor);
    // A missing count, or one that comes back as an array, is reported as 0 rows.
    return args[1].IsClear() || args[1].IsArray() ? 0 : args[1].ToInt();
}

TFrmInfoP50 *TfrmFormaMaestro::nuevaInfoProceso(int registros)
{
    // Only one progress window exists at a time. The old one may already have deleted itself on
    // closing; the pointer is then null and the delete has no effect.
    delete m_infoProceso.data();
    m_infoProceso = new TFrmInfoP50(this);
    m_infoProceso->setAttribute(Qt::WA_DeleteOnClose);
    m_infoProceso->Inicializar(registros, true);
    return m_infoProceso;
}

void TfrmFormaMaestro::mostrarResultadoGrupo(const QString &texto) { PD->setText(texto); }

void TfrmFormaMaestro::LogRegistro1Click()
{
    const QString titulo = NotasZelto->TituloForma();
    if (negado(gStPermEliminar)) {
        MessageBox(QStringLiteral("Usuario No Tiene Permiso De Borrado"), titulo, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TDataSet *maestro = Maestro();
    if (MessageBox(ConfirmacionGrupo(QStringLiteral("Realmente Desea Borrar Toda La Selección ?"), registrosSeleccion(), true), titulo,
                   MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!maestro || !maestro->Active())
        return;
    const int total = maestro->RecordCount();
    TFrmInfoP50 *info = nuevaInfoProceso(total);
    int hechos = 0;
    QStringList noBorrados;   // what the clerk is told at the end
    QList<TBookmark> rechazados; // records tried and kept, passed over from then on
    const auto resultado = [&] {
        mostrarResultadoGrupo(QStringLiteral("Registros borrados: %1 de %2").arg(hechos).arg(total));
        dtsFrmDataChange(dtsFrm, nullptr);
    };
    {
        FinDeRecorrido fin(info);
        maestro->First();
        try {
            // A record the database keeps (its history refers to it) does not stop the others.
            for (int vueltas = 0; !maestro->IsEmpty() && !maestro->Eof() && vueltas <= 2 * total + 1; ++vueltas) {
                const TBookmark aqui = maestro->GetBookmark();
                if (rechazados.contains(aqui)) {
                    maestro->Next();
                    continue;
                }
                const QString nombre = nombreRegistro(maestro);
                info->NombreItemActual(nombre);
                const int antes = maestro->RecordCount();
                QString motivo;
                try {
                    maestro->Delete();
                } catch (const EAbort &) {
                    throw;
                } catch (const Exception &e) {
                    motivo = esFaltaDeLlaveForanea(e.Message()) ? QStringLiteral("tiene historia") : e.Message();
                }
                if (motivo.isEmpty() && maestro->RecordCount() >= antes)
                    motivo = QStringLiteral("no se borró");
                if (!motivo.isEmpty()) {
                    rechazados << aqui;
                    noBorrados << QStringLiteral("%1: %2").arg(registroParaUsuario(maestro), motivo);
                    info->UltimoError(motivo);
                    maestro->Next();
                } else {
                    ++hechos;
                }
                info->ItemActualTerminado();
                if (!info->ContinuarProceso())
                    break;
            }
        } catch (const EAbort &) {
            // The delete question answered Cancel, or a rule stopped the deletion: the loop ends here.
        }
        info->MensajeDelProceso(QStringLiteral("%1 de %2 registros borrados").arg(hechos).arg(total));
        resultado();
    }
    if (!noBorrados.isEmpty())
        MessageBox(QStringLiteral("%1 de %2 registros no se borraron:\n%3").arg(noBorrados.size()).arg(total).arg(listaRegistros(noBorrados)),
                   titulo, MB_OK | MB_ICONWARNING);
}

void TfrmFormaMaestro::LogGeneral1Click()
{
    const QString titulo = NotasZelto->TituloForma();
    if (negado(gStPermEliminar)) {
        MessageBox(QStringLiteral("Usuario No Tiene Permiso De Borrado"), titulo, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QStringList lineas;
    GenerarSqlBorrado(lineas);
    const int registros = registrosSeleccion();
    if (MessageBox(ConfirmacionGrupo(QStringLiteral("Realmente Desea Borrar Toda La Selección?"), registros, true), titulo,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString texto = lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
    auto *cds = dynamic_cast<TClientDataSet *>(Maestro());
    const QVector<QPair<QString, Variant>> nombrados = cds ? ValoresParametros(texto, cds->Params) : QVector<QPair<QString, Variant>>();
    TCursorGuard cursor(crHourGlass);
    QString errorServidor;
    const QString prefijo = QStringLiteral("Error al borrar los Registros seleccionados: ");
    int filas = 0;
    try {
        filas = ejecutarSqlGrupo({Trim(texto)}, nombrados, prefijo, errorServidor);
    } catch (const Exception &) {
        // Nothing was deleted; where the history of some records kept them, the clerk is told which.
        if (!esFaltaDeLlaveForanea(errorServidor))
            throw;
        throw Exception(prefijo + QLatin1Char('\r') + MensajeRegistrosConHistoria(RegistrosConHistoria(), registros));
    }
    GrabarLogGrupo(texto, QStringLiteral("D"));
    if (TDataSet *maestro = Maestro())
        maestro->Close();
    mostrarResultadoGrupo(QStringLiteral("Registros borrados: %1").arg(filas));
    dtsFrmDataChange(dtsFrm, nullptr);
}

void TfrmFormaMaestro::LogRegistro2Click()
{
    const QString titulo = NotasZelto->TituloForma();
    if (negado(gStPermModificar)) {
        MessageBox(QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"), titulo, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CursorNormalAlSalir cursor;
    TFrmGnUpdate dialogo(this);
    QString cambios;
    if (!dialogo.FboGn_EstructurarCambios(Lista, cambios, false))
        return;
    if (MessageBox(ConfirmacionGrupo(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), registrosSeleccion(), false),
                   titulo, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    TDataSet *maestro = Maestro();
    if (!maestro || !maestro->Active())
        return;
    // Each value is set whole from its own row: splitting the changes list at its commas would cut a
    // value and could name a column the dialog never offered.
    const TListaCampos entradas = dialogo.Cambios();
    Application().ProcessMessages();
    const int total = maestro->RecordCount();
    int hechos = 0;
    {
        ControlesDeshabilitados controles(maestro);
        TFrmInfoP50 *info = nuevaInfoProceso(total);
        FinDeRecorrido fin(info);
        const auto terminar = [&] {
            mostrarResultadoGrupo(QStringLiteral("Registros actualizados: %1 de %2").arg(hechos).arg(total));
            if (maestro->State() == dsEdit)
                maestro->Cancel();
            maestro->Close();
        };
        try {
            for (maestro->First(); !maestro->Eof(); maestro->Next()) {
                info->NombreItemActual(nombreRegistro(maestro));
                maestro->Edit();
                for (const TArregloCampos &e : entradas)
                    maestro->FieldByName(Trim(e.lStNombCampo)).AsString = Trim(e.lStValoCampo);
                maestro->Post();
                ++hechos;
                info->ItemActualTerminado();
                if (!info->ContinuarProceso())
                    break;
            }
        } catch (const EAbort &) {
            terminar();
            return;
        } catch (const Exception &e) {
            info->UltimoError(e.Message());
            terminar();
            throw;
        }
        info->MensajeDelProceso(QStringLiteral("%1 de %2 registros actualizados").arg(hechos).arg(total));
        terminar();
    }
}

void TfrmFormaMaestro::LogGeneral2Click()
{
    const QString titulo = NotasZelto->TituloForma();
    if (negado(gStPermModificar)) {
        MessageBox(QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"), titulo, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!ConsultaDeUnaTabla())
        throw Exception(kMensajeUnaTabla);
    CursorNormalAlSalir cursor;
    TFrmGnUpdate dialogo(this);
    QString sql;
    if (!dialogo.FboGn_EstructurarUpdate(Lista, nullptr, Maestro(), sql, gStCodiUsua, false))
        return;
    if (MessageBox(ConfirmacionGrupo(QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), registrosSeleccion(), false),
                   titulo, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const TSentenciaGrupo &sentencia = dialogo.Sentencia();
    auto *cds = dynamic_cast<TClientDataSet *>(Maestro());
    const QVector<QPair<QString, Variant>> nombrados = sentencia.Valores + ValoresParametros(sentencia.Where, cds->Params);
    QString errorServidor;
    int filas = 0;
    try {
        const Variant fecha = Variant::FromDate(FechaServidor(DCOMCnction));
        filas = ejecutarSqlGrupo({Trim(sentencia.Texto), gStCodiUsua, fecha, QStringLiteral("M")}, nombrados,
                                 QStringLiteral("Error al actualizar los Registros seleccionados: "), errorServidor);
        GrabarLogGrupo(sentencia.TextoLog, QStringLiteral("E"));
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("No fue posible actualizar la selección: ") + QLatin1Char('\r') + errorServidor
                        + QLatin1Char('\r') + e.Message());
    }
    cds->Close();
    mostrarResultadoGrupo(QStringLiteral("Registros actualizados: %1").arg(filas));
    dtsFrmDataChange(dtsFrm, nullptr);
}

} // namespace zelto
