// Dates: FormatDateTime's patterns, the session's date format, the conversions from text, and
// the dates written into SQL.

#include "platform/core/Formatting.h"

#include <algorithm>
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include <QDate>
#include <cmath>
#include <limits>

namespace zelto {

// ---- Dates ----------------------------------------------------------------------------------------

namespace {

int countRun(const QString &f, int i, QChar letter)
{
    int n = 0;
    while (i + n < f.size() && f[i + n].toLower() == letter)
        ++n;
    return n;
}

bool formatUsesAmPm(const QString &f)
{
    const QString lower = f.toLower();
    return lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p")) || lower.contains(QLatin1String("ampm"));
}

void appendDateTime(QString &out, const QString &format, TDateTime value, int depth);

void appendDateTime(QString &out, const QString &f, TDateTime value, int depth)
{
    if (depth > 2)
        return;
    const TFormatSettings &fs = FormatSettings();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    const bool twelve = formatUsesAmPm(f);
    const int shownHour = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    bool lastWasHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = f.indexOf(c, i + 1);
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            const QString rest = f.mid(i).toLower();
            // The marks come out in the case the format writes them ("AM/PM" gives "PM").
            if (rest.startsWith(QLatin1String("am/pm"))) {
                out += hour < 12 ? f.mid(i, 2) : f.mid(i + 3, 2);
                i += 5;
                continue;
            }
            if (rest.startsWith(QLatin1String("a/p"))) {
                out += hour < 12 ? f.mid(i, 1) : f.mid(i + 2, 1);
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("ampm"))) {
                out += hour < 12 ? QStringLiteral("a.m.") : QStringLiteral("p.m.");
                i += 4;
                continue;
            }
        }
        int n = 0;
        switch (lc.unicode()) {
        case 'c':
            appendDateTime(out, fs.ShortDateFormat, value, depth + 1);
            // Delphi adds the time when its hours, minutes or seconds are not all zero.
            if (hour != 0 || minute != 0 || second != 0) {
                out += QLatin1Char(' ');
                appendDateTime(out, fs.LongTimeFormat, value, depth + 1);
            }
            ++i;
            continue;
        case 'd':
            n = countRun(f, i, QLatin1Char('d'));
            if (n == 1) out += QString::number(day);
            else if (n == 2) out += QString::number(day).rightJustified(2, QLatin1Char('0'));
            else if (n == 3) out += fs.ShortDayNames.value(DayOfWeek(value) - 1);
            else if (n == 4) out += fs.LongDayNames.value(DayOfWeek(value) - 1);
            else appendDateTime(out, fs.ShortDateFormat, value, depth + 1);
            i += n;
            lastWasHour = false;
            continue;
        case 'm':
            n = countRun(f, i, QLatin1Char('m'));
            if (lastWasHour && n <= 2)
                out += n == 1 ? QString::number(minute) : QString::number(minute).rightJustified(2, QLatin1Char('0'));
            else if (n == 1) out += QString::number(month);
            else if (n == 2) out += QString::number(month).rightJustified(2, QLatin1Char('0'));
            else if (n == 3) out += fs.ShortMonthNames.value(month - 1);
            else out += fs.LongMonthNames.value(month - 1);
            i += n;
            lastWasHour = false;
            continue;
        case 'y':
            n = countRun(f, i, QLatin1Char('y'));
            if (n <= 2) out += QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
            else out += QString::number(year).rightJustified(4, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
            continue;
        case 'h':
            n = countRun(f, i, QLatin1Char('h'));
            out += n == 1 ? QString::number(shownHour) : QString::number(shownHour).rightJustified(2, QLatin1Char('0'));
            i += n;
            lastWasHour = true;
            continue;
        case 'n':
            n = countRun(f, i, QLatin1Char('n'));
            out += n == 1 ? QString::number(minute) : QString::number(minute).rightJustified(2, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
            continue;
        case 's':
            n = countRun(f, i, QLatin1Char('s'));
            out += n == 1 ? QString::number(second) : QString::number(second).rightJustified(2, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
            continue;
        case 'z':
            n = countRun(f, i, QLatin1Char('z'));
            out += n < 3 ? QString::number(msec) : QString::number(msec).rightJustified(3, QLatin1Char('0'));
            i += n;
            continue;
        case 't':
            n = countRun(f, i, QLatin1Char('t'));
            appendDateTime(out, n == 1 ? QStringLiteral("hh:nn") : fs.LongTimeFormat, value, depth + 1);
            i += n;
            continue;
        case '/':
            out += fs.DateSeparator;
            ++i;
            continue;
        case ':':
            out += fs.TimeSeparator;
            ++i;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
    }
}

//! Order of day, month and year in the short date format, e.g. "dmy" or "ymd".
QString dateOrder()
{
    QString order;
    for (QChar c : FormatSettings().ShortDateFormat.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    return order;
}

bool isDateSeparator(QChar c)
{
    if (c == FormatSettings().DateSeparator)
        return true;
    for (QChar f : FormatSettings().ShortDateFormat)
        if (!f.isLetterOrNumber() && !f.isSpace() && f != QLatin1Char('\'') && f != QLatin1Char('"') && f == c)
            return true;
    return false;
}

bool scanDate(const QString &text, TDateTime &value)
{
    const QString t = Trim(text);
    QVector<int> numbers;
    QVector<int> lengths;
    int i = 0;
    while (i < t.size()) {
        int start = i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
        if (i == start || i - start > 4)
            return false;
        numbers << t.mid(start, i - start).toInt();
        lengths << (i - start);
        if (i == t.size())
            break;
        if (!isDateSeparator(t[i]) || numbers.size() == 3)
            return false;
        ++i;
        if (i == t.size())
            return false;
    }
    if (numbers.size() < 2 || numbers.size() > 3)
        return false;
    const QString order = dateOrder();
    int year = QDate::currentDate().year(), month = 0, day = 0;
    int yearLen = 4;
    if (numbers.size() == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('d')) day = numbers[k];
            else if (order[k] == QLatin1Char('m')) month = numbers[k];
            else { year = numbers[k]; yearLen = lengths[k]; }
        }
    } else {
        // Day and month only, in the order they keep in the format; the current year.
        const QString dm = QString(order).remove(QLatin1Char('y'));
        day = dm[0] == QLatin1Char('d') ? numbers[0] : numbers[1];
        month = dm[0] == QLatin1Char('d') ? numbers[1] : numbers[0];
    }
    if (yearLen <= 2) {
        const int window = FormatSettings().TwoDigitYearCenturyWindow;
        const int current = QDate::currentDate().year();
        const int base = current - window;
        year += base / 100 * 100;
        if (window > 0 && year < base)
            year += 100;
    }
    if (!IsValidDate(year, month, day))
        return false;
    value = EncodeDate(year, month, day);
    return true;
}

bool scanTime(const QString &text, double &value)
{
    QString t = Trim(text).toLower();
    int addHours = -1;  // -1: 24-hour clock
    for (const auto &[mark, pm] : {std::pair{QStringLiteral("am"), false}, std::pair{QStringLiteral("pm"), true},
                                   std::pair{QStringLiteral("a.m."), false}, std::pair{QStringLiteral("p.m."), true}}) {
        if (t.endsWith(mark)) {
            t = Trim(t.left(t.size() - mark.size()));
            addHours = pm ? 12 : 0;
            break;
        }
    }
    const QStringList parts = t.split(FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int vals[3] = {0, 0, 0};
    int ms = 0;
    for (int k = 0; k < parts.size(); ++k) {
        QString p = parts[k];
        if (k == 2 && p.contains(QLatin1Char('.'))) {
            const QString frac = p.section(QLatin1Char('.'), 1);
            p = p.section(QLatin1Char('.'), 0, 0);
            bool okMs = false;
            ms = frac.left(3).leftJustified(3, QLatin1Char('0')).toInt(&okMs);
            if (!okMs)
                return false;
        }
        bool ok = false;
        if (p.isEmpty() || p.size() > 2)
            return false;
        vals[k] = p.toInt(&ok);
        if (!ok)
            return false;
    }
    int hour = vals[0];
    if (addHours >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + addHours;
    }
    if (hour > 23 || vals[1] > 59 || vals[2] > 59)
        return false;
    value = EncodeTime(hour, vals[1], vals[2], ms);
    return true;
}

} // namespace

QString FormatDateTime(const QString &format, TDateTime value)
{
    QString out;
    appendDateTime(out, format.isEmpty() ? QStringLiteral("c") : format, value, 0);
    return out;
}

QString DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }
QString TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }
QString DateTimeToStr(TDateTime value) { return FormatDateTime(QStringLiteral("c"), value); }

bool TryStrToDate(const QString &text, TDateTime &value) { return scanDate(text, value); }

TDateTime StrToDate(const QString &text)
{
    TDateTime v = 0;
    if (!scanDate(text, v))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida (%2)").arg(text, FormatoFechaUsuarioTexto()));
    return v;
}

bool TryStrToDateTime(const QString &text, TDateTime &value)
{
    const QString t = Trim(text);
    const int space = t.indexOf(QLatin1Char(' '));
    if (space < 0) {
        if (scanDate(t, value))
            return true;
        double time = 0;
        if (scanTime(t, time)) {
            value = time;
            return true;
        }
        return false;
    }
    TDateTime date = 0;
    double time = 0;
    if (!scanDate(t.left(space), date) || !scanTime(t.mid(space + 1), time))
        return false;
    value = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime StrToDateTime(const QString &text)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v))
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida (%2)").arg(text, FormatoFechaUsuarioTexto()));
    return v;
}

} // namespace zelto

namespace zelto {

namespace {

//! A date format written the Delphi way ("dd/mm/yyyy", "yyyy-MM-dd") in Qt's letters: months are "MM".
QString formatoFechaQt(const QString &formato)
{
    QString f;
    for (qsizetype i = 0; i < formato.size();) {
        const QChar c = formato.at(i).toLower();
        qsizetype n = 1;
        while (i + n < formato.size() && formato.at(i + n).toLower() == c)
            ++n;
        if (c == QLatin1Char('d'))
            f += QStringLiteral("dd");
        else if (c == QLatin1Char('m'))
            f += QStringLiteral("MM");
        else if (c == QLatin1Char('y'))
            f += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else
            f += QString(n, formato.at(i));
        i += n;
    }
    return f;
}

QString formatoSql()
{
    const QString f = FormatSettings().SqlDateFormat.trimmed();
    return formatoFechaQt(f.isEmpty() ? QStringLiteral("yyyy-MM-dd") : f);
}

} // namespace

QString FormatoFechaUsuario() { return FormatSettings().ShortDateFormat; }

QString FormatoFechaUsuarioTexto()
{
    QString t = FormatoFechaUsuario().toLower();
    t.replace(QLatin1Char('y'), QLatin1Char('a'));   // "año"
    return t;
}

QString TextoFechaSql(TDateTime value) { return ToQDate(value).toString(formatoSql()); }

QString LiteralFechaSql(TDateTime value, bool conHora)
{
    QString t = TextoFechaSql(value);
    if (conHora)
        t += QLatin1Char(' ') + ToQDateTime(value).time().toString(QStringLiteral("HH:mm:ss"));
    return QuotedStr(t);
}

bool TryLeerFechaSql(const QString &text, TDateTime &value)
{
    const QString t = Trim(text);
    const QString fecha = t.section(QLatin1Char(' '), 0, 0);
    const QString hora = t.section(QLatin1Char(' '), 1).trimmed();
    const QDate d = QDate::fromString(fecha, formatoSql());
    if (!d.isValid())
        return false;
    QTime h(0, 0);
    if (!hora.isEmpty()) {
        h = QTime::fromString(hora, hora.count(QLatin1Char(':')) == 2 ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm"));
        if (!h.isValid())
            return false;
    }
    value = FromQDateTime(QDateTime(d, h));
    return true;
}

bool TryLeerFechaUsuario(const QString &text, TDateTime &value)
{
    if (TryStrToDate(text, value))
        return true;
    TDateTime sql = 0;
    if (!TryLeerFechaSql(text, sql) || sql != std::floor(sql))
        return false;
    value = sql;
    return true;
}

bool TryLeerNumeroUsuario(const QString &text, double &value)
{
    if (TryStrToFloat(text, value))
        return true;
    const QChar dec = FormatSettings().DecimalSeparator;
    const QChar otro = dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QString t = Trim(text);
    const qsizetype p = t.indexOf(otro);
    if (p < 0 || t.indexOf(otro, p + 1) >= 0 || t.contains(dec))
        return false;
    // "1.234" may be a thousand written with its mark: that is no decimal to guess at.
    qsizetype digitos = 0;
    while (p + 1 + digitos < t.size() && t.at(p + 1 + digitos).isDigit())
        ++digitos;
    if (digitos == 3 && otro == FormatSettings().ThousandSeparator)
        return false;
    QString normal = t;
    normal[p] = dec;
    return TryStrToFloat(normal, value);
}

} // namespace zelto
