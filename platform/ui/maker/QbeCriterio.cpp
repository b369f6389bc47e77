/*
 * Turns search criteria into SQL conditions, and into a one-line text for saved queries that can
 * be read back. The field type selects a class of value, which decides how literal checks and
 * writes what was typed. QbeCondicion builds one condition and QbeCondiciones joins those in use.
 * QbeValorGuardado writes the saved text and QbeCriterioGuardado parses it, so a change to one's
 * syntax needs the matching change in the other. Unusable input ends in EConvertError.
 */
#include "platform/ui/maker/QbeCriterio.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

#include <QLocale>
#include <QRegularExpression>

namespace zelto {

namespace {

enum class Clase { Texto, Numero, Entero, Fecha, FechaHora, Logico };

// Whole-number types are tested first, so they get the stricter integer check even if the numeric
// test would accept them too.
Clase claseDe(TFieldType t)
{
    if (IsIntegerFieldType(t))
        return Clase::Entero;
    if (IsNumericFieldType(t))
        return Clase::Numero;
    switch (t) {
    case TFieldType::ftDate: return Clase::Fecha;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return Clase::FechaHora;
    case TFieldType::ftBoolean: return Clase::Logico;
    default: return Clase::Texto;   // times of day and texts are compared as quoted texts
    }
}

// Runs of any length are normalised: "d/m/yyy" becomes "dd/MM/yyyy". A two-letter year stays as it
// is, because the last pattern needs at least three.
QString formatoQt(const QString &formato)
{
    // The session's format is written the Delphi way ("dd/mm/yyyy" or "dd/MM/yyyy"): months in Qt are "MM".
    QString f = formato.trimmed().isEmpty() ? QStringLiteral("dd/MM/yyyy") : formato.trimmed();
    f.replace(QRegularExpression(QStringLiteral("m+"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("MM"));
    f.replace(QRegularExpression(QStringLiteral("d+"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("dd"));
    f.replace(QRegularExpression(QStringLiteral("y{3,}"), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("yyyy"));
    return f;
}

// Never returns, which lets callers go on after it as if the value were valid. The message names
// the field by its label, or by the field name when the label is empty.
[[noreturn]] void rechazar(const QbeCriterio &c, const QString &valor, const QString &que)
{
    throw EConvertError(QStringLiteral("El valor \"%1\" de \"%2\" no es %3.").arg(valor, c.etiqueta.isEmpty() ? c.campo : c.etiqueta, que));
}

//! A date typed in the user's format; the server's form is read too, as saved queries keep it.
QDate fecha(const QbeCriterio &c, const QString &valor, const QString &formatoFecha)
{
    TDateTime tecleada = 0;
    // The user's format is tried first, so a text that fits both formats is read the way the user
    // types dates.
    if (TryStrToDate(valor.trimmed(), tecleada))
        return ToQDate(tecleada);
    const QDate d = QDate::fromString(valor.trimmed(), formatoQt(formatoFecha));
    if (!d.isValid())
        rechazar(c, valor, QStringLiteral("una fecha válida (%1)").arg(FormatoFechaUsuarioTexto()));
    return d;
}

//! One value as SQL text, checked for its kind.
QString literal(const QbeCriterio &c, const QString &valorCrudo, const QString &formatoFecha)
{
    const QString valor = valorCrudo.trimmed();
    switch (claseDe(c.tipo)) {
    // Texts keep their outer blanks, since the raw value is quoted; the other classes work on the
    // trimmed one.
    case Clase::Texto: return QuotedStr(valorCrudo);
    case Clase::Entero: {
        bool ok = false;
        const qlonglong n = valor.toLongLong(&ok);
        // Fails for text that is not entirely a number and for values beyond 64 bits. Rewriting
        // the parsed number also normalises it: "007" becomes 7.
        if (!ok)
            rechazar(c, valor, QStringLiteral("un número entero válido"));
        return QString::number(n);
    }
    case Clase::Numero: {
        double v = 0;
        if (!TryLeerNumeroUsuario(valor, v))
            rechazar(c, valor, QStringLiteral("un número válido"));
        return QLocale::c().toString(v, 'g', 15);
    }
    case Clase::Fecha:
    case Clase::FechaHora:
        // The date is parsed and written again in formatoFecha, so the SQL has one form however
        // the user typed it.
        return QuotedStr(fecha(c, valor, formatoFecha).toString(formatoQt(formatoFecha)));
    case Clase::Logico: {
        const QString v = valor.toUpper();
        if (v == "S" || v == "SI" || v == QStringLiteral("SÍ") || v == "1" || v == "TRUE" || v == "VERDADERO")
            return QStringLiteral("1");
        if (v == "N" || v == "NO" || v == "0" || v == "FALSE" || v == "FALSO")
            return QStringLiteral("0");
        rechazar(c, valor, QStringLiteral("Sí o No"));
    }
    }
    return QString();
}

// Gives the exclusive upper bound for whole-day conditions. Adding the day to a real date carries
// over months and years: 2024/01/31 gives '2024/02/01'.
QString siguienteDia(const QbeCriterio &c, const QString &valor, const QString &formatoFecha)
{
    return QuotedStr(fecha(c, valor, formatoFecha).addDays(1).toString(formatoQt(formatoFecha)));
}

QString columna(const QbeCriterio &c, const QString &alias) { return QbeColumna(c, alias); }

QString likeValor(const QString &valor)
{
    // A pattern without wildcards finds the values that begin with it.
    return valor.contains('%') || valor.contains('_') ? valor : valor + "%";
}

QString listaIn(const QbeCriterio &c, const QString &formatoFecha)
{
    QStringList items;
    // Commas always separate and blank items are dropped, so "A, ,B" gives ('A', 'B'). Texts are
    // trimmed here because literal would keep the blank after each comma.
    for (const QString &item : c.valor.split(','))
        if (!item.trimmed().isEmpty())
            items << literal(c, claseDe(c.tipo) == Clase::Texto ? item.trimmed() : item, formatoFecha);
    return "(" + items.join(", ") + ")";
}

// EnUso counts a range with a single end as in use, so a half-filled one arrives here and is
// reported instead of being silently ignored.
void exigirRango(const QbeCriterio &c)
{
    if (c.valor.trimmed().isEmpty() || c.valor2.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("Indique los dos valores del rango de \"%1\".")
                                .arg(c.etiqueta.isEmpty() ? c.campo : c.etiqueta));
}

// The operator is copied into the SQL as it stands, so it must match an entry of QbeOperadores
// exactly, lower case included. Both writers call this before anything else.
void exigirOperador(const QbeCriterio &c)
{
    if (!QbeOperadores().contains(c.operador))
        throw EConvertError(QStringLiteral("Operador no permitido: \"%1\".").arg(c.operador));
}

} // namespace

// An explicit column wins and ignores the alias. The reader of saved expressions compares against
// this same text, so it needs the alias used when saving.
QString QbeColumna(const QbeCriterio &c, const QString &alias)
{
    if (!c.columna.trimmed().isEmpty())
        return c.columna.trimmed();
    return alias.trimmed().isEmpty() ? c.campo : alias.trimmed() + "." + c.campo;
}

QStringList QbeOperadores()
{
    return {"=", "<>", "<", "<=", ">", ">=", "like", "between", "in", "is null"};
}

bool QbeOperadorSinValor(const QString &op) { return op == QLatin1String("is null"); }

bool QbeCriterio::EnUso() const
{
    if (QbeOperadorSinValor(operador))
        return true;
    // The second value counts for "between" alone; one left over from an earlier range does not
    // activate another operator.
    return !valor.trimmed().isEmpty() || (operador == QLatin1String("between") && !valor2.trimmed().isEmpty());
}

QString QbeCondicion(const QbeCriterio &c, const QString &formatoFecha, const QString &alias)
{
    exigirOperador(c);
    const QString col = columna(c, alias);
    const Clase clase = claseDe(c.tipo);
    const QString &op = c.operador;
    if (op == "is null")
        return col + " IS NULL";
    if (op == "in")
        return col + " IN " + listaIn(c, formatoFecha);
    if (op == "between") {
        exigirRango(c);
        // For 2024/01/01 to 2024/01/31 this gives >= '2024/01/01' AND < '2024/02/01', which keeps
        // a record of the 31st at 18:30 that BETWEEN would lose.
        if (clase == Clase::FechaHora)   // the whole last day counts
            return "(" + col + " >= " + literal(c, c.valor, formatoFecha) + " AND " + col + " < " +
                   siguienteDia(c, c.valor2, formatoFecha) + ")";
        return col + " BETWEEN " + literal(c, c.valor, formatoFecha) + " AND " + literal(c, c.valor2, formatoFecha);
    }
    if (op == "like") {
        if (clase == Clase::Texto)
            return col + " LIKE " + QuotedStr(likeValor(c.valor));
        return col + " = " + literal(c, c.valor, formatoFecha);   // a pattern only means something on texts
    }
    if (clase == Clase::FechaHora && op == "=")
        return "(" + col + " >= " + literal(c, c.valor, formatoFecha) + " AND " + col + " < " +
               siguienteDia(c, c.valor, formatoFecha) + ")";
    // A date typed for a date-time column stands for the whole day.
    if (clase == Clase::FechaHora && op == "<=")
        return col + " < " + siguienteDia(c, c.valor, formatoFecha);
    // "After the 31st" starts at the next midnight. "<" and ">=" need no such shift, as the typed
    // date already stands for the start of its day.
    if (clase == Clase::FechaHora && op == ">")
        return col + " >= " + siguienteDia(c, c.valor, formatoFecha);
    return col + " " + op + " " + literal(c, c.valor, formatoFecha);
}

// The result is empty when no criterion is in use, so the caller must not put WHERE or AND before
// it unconditionally. One invalid criterion throws and no partial text is returned.
QString QbeCondiciones(const QList<QbeCriterio> &criterios, const QString &formatoFecha, const QString &alias)
{
    QStringList partes;
    for (const QbeCriterio &c : criterios)
        if (c.EnUso())
            partes << QbeCondicion(c, formatoFecha, alias);
    return partes.join(QStringLiteral(" AND "));
}

QString QbeValorGuardado(const QbeCriterio &c, const QString &formatoFecha, const QString &alias)
{
    exigirOperador(c);
    const Clase clase = claseDe(c.tipo);
    const QString &op = c.operador;
    const bool fechas = clase == Clase::Fecha || clase == Clase::FechaHora;
    const QString etiqueta = c.etiqueta.isEmpty() ? c.campo : c.etiqueta;
    auto noGuardable = [&] {
        throw EConvertError(QStringLiteral("La condición de \"%1\" no se puede guardar en una consulta.").arg(etiqueta));
    };
    // The reader of saved queries skips a line that looks like an unfilled date mask.
    auto comprobar = [&](const QString &valor) {
        if (valor == QLatin1String("yyyy/mm/dd") || valor.contains(QLatin1String("yyyy")) ||
            valor.contains(QLatin1String("/yy")) || valor.contains(QLatin1String("yy/")))
            noGuardable();
        return valor;
    };
    // A raw SQL expression: the reader drops the word "EXPR" and uses the rest as it stands.
    auto expresion = [&] { return comprobar("EXPR " + QbeCondicion(c, formatoFecha, alias)); };

    if (fechas) {
        // Date columns are read as "= 'value'", "BETWEEN ..." or a leading comparison only.
        const QString desde = literal(c, c.valor, formatoFecha);
        if (op == "is null" || op == "in")
            noGuardable();
        if (op == "between") {
            exigirRango(c);
            QString hasta = literal(c, c.valor2, formatoFecha);
            // Inserted before the closing quote: '2024/01/31' becomes '2024/01/31 23:59:59'. The
            // reader removes this exact suffix again through sinHora.
            if (clase == Clase::FechaHora)
                hasta.insert(hasta.size() - 1, QStringLiteral(" 23:59:59"));
            return comprobar("BETWEEN " + desde + " AND " + hasta);
        }
        // A single day is stored as a range from the date to its last second; dropping the closing
        // quote leaves room for the time. The reader recognises this shape and restores "=".
        if (clase == Clase::FechaHora && (op == "=" || op == "like"))
            return comprobar("BETWEEN " + desde + " AND " + desde.left(desde.size() - 1) + " 23:59:59'");
        // The bound moves to the next day, so "<=" 2024/01/31 is saved as <'2024/02/01'. It reads
        // back as "<" with that later date: the same records, but not what the user typed.
        if (clase == Clase::FechaHora && (op == "<=" || op == ">"))
            return comprobar((op == "<=" ? "<" : ">=") + siguienteDia(c, c.valor, formatoFecha));
        if (op == "=" || op == "like")
            return comprobar(desde.mid(1, desde.size() - 2));   // the reader quotes it again
        return comprobar(op + desde);
    }
    if (op == "is null" || op == "in")
        return expresion();
    if (op == "between") {
        exigirRango(c);
        return comprobar("BETWEEN " + literal(c, c.valor, formatoFecha) + " AND " + literal(c, c.valor2, formatoFecha));
    }
    if (clase != Clase::Texto) {
        // Numbers and logical values are stored bare, as in 15, and other comparisons carry the
        // operator in front, as in >15.
        if (op == "=" || op == "like")
            return comprobar(literal(c, c.valor, formatoFecha));
        return comprobar(op + literal(c, c.valor, formatoFecha));
    }
    // Texts: stored unquoted with inner quotes doubled; the reader puts the quotes around them and takes
    // a value with "%" for a pattern. A value it would read otherwise is stored as an expression.
    const QString patron = op == "like" ? likeValor(c.valor) : c.valor;
    // Removes the outer quotes and keeps the inner ones doubled: O'Neil is stored as O''Neil.
    const QString crudo = QuotedStr(patron).mid(1, QuotedStr(patron).size() - 2);
    // These texts would be taken for a comparison, an expression or a range, or would lose their
    // outer blanks when the reader trims the line.
    const bool seLeeDistinto = crudo.startsWith('<') || crudo.startsWith('>') ||
                               crudo.contains(QLatin1String("EXPR"), Qt::CaseInsensitive) ||
                               crudo.contains(QLatin1String("BETWEEN"), Qt::CaseInsensitive) ||
                               crudo.trimmed() != crudo || crudo.isEmpty();
    if (op == "=" || op == "like") {
        const bool esPatron = crudo.contains('%');
        // The reader decides between "=" and "like" by the presence of "%". So "=" with 50% must
        // go as an expression or it would become a pattern, and so must "like" with A_B, which has
        // no "%" and would become an equality.
        if (seLeeDistinto || esPatron != (op == "like"))
            return expresion();
        return comprobar(crudo);
    }
    return comprobar(op + literal(c, c.valor, formatoFecha));
}

namespace {

//! Reads one SQL literal at `pos` (a quoted text, inner quotes doubled, or a bare word) and moves past it.
QString leerLiteral(const QString &s, int &pos, const QString &error)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
    QString out;
    if (pos < s.size() && s.at(pos) == QLatin1Char('\'')) {
        for (++pos; pos < s.size(); ++pos) {
            if (s.at(pos) == QLatin1Char('\'')) {
                // Two quotes in a row are one quote of the text, so 'O''Neil' yields O'Neil; a
                // single one closes the literal.
                if (pos + 1 < s.size() && s.at(pos + 1) == QLatin1Char('\'')) {
                    out += QLatin1Char('\'');
                    ++pos;
                    continue;
                }
                ++pos;
                return out;
            }
            out += s.at(pos);
        }
        throw EConvertError(error);
    }
    while (pos < s.size() && s.at(pos) != QLatin1Char(' ') && s.at(pos) != QLatin1Char(',') && s.at(pos) != QLatin1Char(')'))
        out += s.at(pos++);
    if (out.isEmpty())
        throw EConvertError(error);
    return out;
}

// Advances past the expected word, ignoring case, only when it is there. On failure pos has still
// moved over leading blanks, so callers can try one alternative after another from the same place.
bool saltar(const QString &s, int &pos, const QString &palabra)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
    if (s.mid(pos, palabra.size()).compare(palabra, Qt::CaseInsensitive) != 0)
        return false;
    pos += int(palabra.size());
    return true;
}

QString sinHora(const QString &v)
{
    // 9 is the length of " 23:59:59", its leading blank included.
    return v.endsWith(QLatin1String(" 23:59:59")) ? v.left(v.size() - 9) : v;
}

} // namespace

namespace {

//! A saved date (the server's form) as the user reads and types it; other texts stay as they are.
QString fechaParaUsuario(const QString &valor, const QString &formatoFecha)
{
    const QDate d = QDate::fromString(sinHora(valor).trimmed(), formatoQt(formatoFecha));
    return d.isValid() ? DateToStr(FromQDate(d)) : valor;
}

QbeCriterio criterioGuardado(const QbeCriterio &campo, const QString &valorGuardado, const QString &alias);

} // namespace

// Restores a criterion from its saved text; the type, label and column come from campo. Dates are
// turned into the user's format last, after parsing has compared them in their saved form. With an
// empty formatoFecha they stay as saved.
QbeCriterio QbeCriterioGuardado(const QbeCriterio &campo, const QString &valorGuardado, const QString &alias,
                                const QString &formatoFecha)
{
    QbeCriterio c = criterioGuardado(campo, valorGuardado, alias);
    const Clase clase = claseDe(c.tipo);
    if (!formatoFecha.isEmpty() && (clase == Clase::Fecha || clase == Clase::FechaHora)) {
        c.valor = fechaParaUsuario(c.valor, formatoFecha);
        c.valor2 = fechaParaUsuario(c.valor2, formatoFecha);
    }
    return c;
}

namespace {

// Tries the forms in order: expression, range, leading comparison, plain value. The plain value
// accepts anything, so it must be last; the writer stores as expressions the texts that an earlier
// form would catch.
QbeCriterio criterioGuardado(const QbeCriterio &campo, const QString &valorGuardado, const QString &alias)
{
    QbeCriterio c = campo;
    c.valor2.clear();
    const QString error = QStringLiteral("La condición guardada de \"%1\" no se puede leer: %2")
                              .arg(campo.etiqueta.isEmpty() ? campo.campo : campo.etiqueta, valorGuardado);
    const QString v = valorGuardado.trimmed();
    int pos = 0;
    // Refuses trailing text, so a condition with more parts than were understood is reported
    // instead of being loaded incompletely.
    auto fin = [&] {
        if (v.mid(pos).trimmed().isEmpty())
            return c;
        throw EConvertError(error);
    };
    // Accepts the operators that QbeValorGuardado writes as expressions: "is null", "in", "like"
    // and "=". A different column or operator throws.
    if (saltar(v, pos, QStringLiteral("EXPR "))) {
        if (!saltar(v, pos, columna(campo, alias)))
            throw EConvertError(error);
        if (saltar(v, pos, QStringLiteral("IS NULL"))) {
            c.operador = QStringLiteral("is null");
            c.valor.clear();
            return fin();
        }
        if (saltar(v, pos, QStringLiteral("IN ("))) {
            QStringList items;
            do
                items << leerLiteral(v, pos, error);
            while (saltar(v, pos, QStringLiteral(",")));
            if (!saltar(v, pos, QStringLiteral(")")))
                throw EConvertError(error);
            c.operador = QStringLiteral("in");
            // The items are rejoined with commas, the form listaIn splits again: IN ('A', 'B')
            // becomes "A, B".
            c.valor = items.join(QStringLiteral(", "));
            return fin();
        }
        if (saltar(v, pos, QStringLiteral("LIKE")))
            c.operador = QStringLiteral("like");
        else if (saltar(v, pos, QStringLiteral("=")))
            c.operador = QStringLiteral("=");
        else
            throw EConvertError(error);
        c.valor = leerLiteral(v, pos, error);
        return fin();
    }
    if (saltar(v, pos, QStringLiteral("BETWEEN "))) {
        c.valor = leerLiteral(v, pos, error);
        if (!saltar(v, pos, QStringLiteral("AND ")))
            throw EConvertError(error);
        const QString hasta = leerLiteral(v, pos, error);
        // Called for its check of trailing text; the returned copy is not needed yet.
        fin();
        // The end without its time equals the start, so the range covers one day. A "between"
        // saved with the same day at both ends also returns as "=", which selects the same
        // records.
        if (claseDe(c.tipo) == Clase::FechaHora && sinHora(hasta) == c.valor) {
            c.operador = QStringLiteral("=");
            return c;
        }
        c.operador = QStringLiteral("between");
        c.valor2 = claseDe(c.tipo) == Clase::FechaHora ? sinHora(hasta) : hasta;
        return c;
    }
    // Two-character operators come first: with "<" ahead, "<=5" would be read as "<" and the value
    // "=5".
    for (const char *op : {"<=", ">=", "<>", "<", ">"}) {
        if (saltar(v, pos, QLatin1String(op))) {
            c.operador = QLatin1String(op);
            c.valor = leerLiteral(v, pos, error);
            return fin();
        }
    }
    // A plain value: the reader quotes it; texts come with their inner quotes doubled.
    const Clase clase = claseDe(c.tipo);
    // Undoes the doubling done on saving. An empty saved text ends as "=" with no value, which
    // EnUso treats as not in use.
    c.valor = clase == Clase::Texto ? QString(v).replace(QStringLiteral("''"), QStringLiteral("'")) : v;
    c.operador = clase == Clase::Texto && v.contains(QLatin1Char('%')) ? QStringLiteral("like") : QStringLiteral("=");
    return c;
}

} // namespace

// Accepts letters and digits of any alphabet, blanks, underscores and hyphens, with at most 100
// characters after trimming. "Ventas 2024" passes and "a/b" does not. The check trims its own
// copy, so the caller's name keeps its outer blanks.
bool QbeNombreValido(const QString &nombre)
{
    static const QRegularExpression permitido(QStringLiteral("^[\\p{L}\\p{N} _-]+$"));
    const QString n = nombre.trimmed();
    return !n.isEmpty() && n.size() <= 100 && permitido.match(n).hasMatch();
}

} // namespace zelto
