// Numbers: FormatFloat's patterns, the session's separators, and the conversions from text.

#include "platform/core/Formatting.h"

#include <algorithm>
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include <QDate>
#include <cmath>
#include <limits>

namespace zelto {

// ---- Numbers --------------------------------------------------------------------------------------

namespace {

//! Decimal digits of |value| rounded half away from zero to `places` decimals, read from the value
//! as written with 15 significant digits so binary noise does not decide a tie.
struct DecimalDigits
{
    QString integer;    // at least one digit ("0")
    QString fraction;   // exactly `places` digits
    bool isZero = true;
};

DecimalDigits roundDecimal(double value, int places)
{
    DecimalDigits out;
    const double magnitude = std::fabs(value);
    if (places >= 0 && magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        // A whole number of at most 15 digits: its digits are exactly those the text below reads, with
        // nothing to round (a report's codes, counts and ages, every row).
        out.integer = QString::number(static_cast<qint64>(magnitude));
        out.fraction = QString(places, QLatin1Char('0'));
        out.isZero = magnitude == 0.0;
        return out;
    }
    QString s = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde±XX
    const int ePos = s.indexOf(QLatin1Char('e'));
    const int exponent = s.mid(ePos + 1).toInt();
    QString mantissa = s.left(ePos);
    mantissa.remove(QLatin1Char('.'));  // 15 digits, the point after the first
    // digits = mantissa, with the decimal point after (exponent + 1) digits
    int pointPos = exponent + 1;
    QString digits = mantissa;
    if (pointPos <= 0) {
        digits = QString(-pointPos, QLatin1Char('0')) + digits;
        pointPos = 0;
    } else if (pointPos > digits.size()) {
        digits += QString(pointPos - digits.size(), QLatin1Char('0'));
    }
    // Keep pointPos + places digits, round on the next one.
    const int keep = pointPos + places;
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    const bool roundUp = digits[keep].unicode() >= '5';
    QString kept = digits.left(keep);
    if (roundUp) {
        int i = kept.size() - 1;
        while (i >= 0) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    out.integer = kept.left(pointPos);
    out.fraction = kept.mid(pointPos);
    while (out.integer.size() > 1 && out.integer[0] == QLatin1Char('0'))
        out.integer.remove(0, 1);
    if (out.integer.isEmpty())
        out.integer = QStringLiteral("0");
    out.isZero = true;
    for (QChar c : out.integer + out.fraction)
        if (c != QLatin1Char('0'))
            out.isZero = false;
    return out;
}

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

struct NumberPattern
{
    QString prefix, suffix;        // literal text around the digits
    int intPlaceholders = 0;
    int minIntDigits = 0;          // placeholders from the first '0' to the point
    int minFrac = 0, maxFrac = 0;
    bool thousands = false;
    bool scientific = false;
    bool expSignAlways = false;    // E+ shows '+' for positive exponents
    int expDigits = 0;
    bool hasDigits = false;
};

NumberPattern parsePattern(const QString &section)
{
    NumberPattern p;
    bool inFraction = false, afterDigits = false, seenZeroInt = false;
    int placeholdersAfterFirstZero = 0, lastZeroFrac = 0, fracCount = 0;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (p.hasDigits ? p.suffix : p.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (p.scientific)
        {
            if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                ++p.expDigits;
                continue;
            }
        }
        if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !p.scientific) {
            if (afterDigits && !p.suffix.isEmpty()) {
                // digits resume after a literal: keep the literal where the digits end
            }
            p.hasDigits = true;
            if (inFraction) {
                ++fracCount;
                if (c == QLatin1Char('0'))
                    lastZeroFrac = fracCount;
            } else {
                ++p.intPlaceholders;
                if (c == QLatin1Char('0'))
                    seenZeroInt = true;
                if (seenZeroInt)
                    ++placeholdersAfterFirstZero;
            }
            continue;
        }
        if (c == QLatin1Char('.') && !inFraction && !p.scientific) {
            inFraction = true;
            p.hasDigits = true;
            continue;
        }
        if (c == QLatin1Char(',') && !p.scientific) {
            if (p.hasDigits && !inFraction)
                p.thousands = true;
            continue;
        }
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && p.hasDigits && i + 1 < section.size() &&
            (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            p.scientific = true;
            p.expSignAlways = section[i + 1] == QLatin1Char('+');
            ++i;
            continue;
        }
        (p.hasDigits ? p.suffix : p.prefix) += c;
        afterDigits = p.hasDigits;
    }
    p.minIntDigits = placeholdersAfterFirstZero;
    p.minFrac = lastZeroFrac;
    p.maxFrac = fracCount;
    return p;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const QChar sep = FormatSettings().ThousandSeparator;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QString formatWithPattern(const NumberPattern &p, double value, bool withSign)
{
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString body;
    bool negativeShown = false;
    if (p.scientific) {
        int exponent = 0;
        double mag = std::fabs(value);
        const int intDigits = std::max(1, p.intPlaceholders);
        if (mag != 0.0) {
            exponent = static_cast<int>(std::floor(std::log10(mag))) - (intDigits - 1);
            mag /= std::pow(10.0, exponent);
        }
        DecimalDigits d = roundDecimal(mag, p.maxFrac);
        if (d.integer.size() > intDigits) {  // rounding carried into a new digit
            ++exponent;
            d = roundDecimal(std::fabs(value) / std::pow(10.0, exponent), p.maxFrac);
        }
        QString frac = d.fraction;
        while (frac.size() > p.minFrac && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        body = d.integer;
        if (!frac.isEmpty())
            body += FormatSettings().DecimalSeparator + frac;
        QString exp = QString::number(std::abs(exponent)).rightJustified(std::max(1, p.expDigits), QLatin1Char('0'));
        body += QLatin1Char('E') + QString(exponent < 0 ? QStringLiteral("-") : (p.expSignAlways ? QStringLiteral("+") : QString())) + exp;
        negativeShown = value < 0 && !d.isZero;
    } else {
        const DecimalDigits d = roundDecimal(value, p.maxFrac);
        QString integer = d.integer;
        if (integer == QLatin1String("0") && p.minIntDigits == 0)
            integer.clear();
        if (integer.size() < p.minIntDigits)
            integer = integer.rightJustified(p.minIntDigits, QLatin1Char('0'));
        if (p.thousands)
            integer = groupThousands(integer);
        QString frac = d.fraction;
        while (frac.size() > p.minFrac && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        body = integer;
        if (!frac.isEmpty())
            body += FormatSettings().DecimalSeparator + frac;
        negativeShown = value < 0 && !d.isZero;
    }
    QString text = p.prefix + body + p.suffix;
    if (withSign && negativeShown)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

QString FormatFloat(const QString &format, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (format.isEmpty())
        return FloatToStr(value);
    const QStringList sections = splitSections(format);
    const NumberPattern first = parsePattern(sections[0]);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        const NumberPattern neg = parsePattern(sections[1]);
        if (!roundDecimal(value, neg.maxFrac).isZero || sections.size() < 3)
            return formatWithPattern(neg, -value, false);
    }
    if (sections.size() >= 3 && !sections[2].isEmpty() && roundDecimal(value, first.maxFrac).isZero)
        return formatWithPattern(parsePattern(sections[2]), 0.0, false);
    return formatWithPattern(first, value, true);
}

QString TextoNumero(double value, int decimales)
{
    decimales = std::clamp(decimales, 0, 15);
    QString patron = QStringLiteral("#,##0");
    if (decimales > 0)
        patron += QLatin1Char('.') + QString(decimales, QLatin1Char('0'));
    return FormatFloat(patron, value);
}

QLocale LocaleNumeros()
{
    const TFormatSettings &fs = FormatSettings();
    // Locales that group every number of four digits or more, as FormatFloat does.
    static const QLocale candidatos[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                         QLocale(QLocale::German, QLocale::Germany),
                                         QLocale(QLocale::German, QLocale::Switzerland)};
    for (const QLocale &l : candidatos)
        if (l.decimalPoint() == QString(fs.DecimalSeparator) && l.groupSeparator() == QString(fs.ThousandSeparator))
            return l;
    for (const QLocale &l : candidatos)
        if (l.decimalPoint() == QString(fs.DecimalSeparator)) {
            QLocale sinMiles = l;
            sinMiles.setNumberOptions(QLocale::OmitGroupSeparator);
            return sinMiles;
        }
    return QLocale::c();
}

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");
    const double mag = std::fabs(value);
    QString text;
    // As Delphi's general format: exponent form from 1E15 up and below 0.0001, deciding on the value
    // rounded to 15 digits.
    const QString rounded = QString::number(mag, 'e', 14);
    const int decimalExponent = rounded.mid(rounded.indexOf(QLatin1Char('e')) + 1).toInt();
    if (decimalExponent >= 15 || decimalExponent < -4) {
        text = QString::number(value, 'E', 14);  // d.ddddddddddddddE±XX
        const int e = text.indexOf(QLatin1Char('E'));
        QString mant = text.left(e);
        int exp = text.mid(e + 1).toInt();
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        text = mant + QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(exp));
    } else {
        text = QString::number(value, 'g', 15);
        if (text.contains(QLatin1Char('e')))  // 'g' chose exponent form for a value we show plainly
            text = QString::number(value, 'f', 15 - 1 - static_cast<int>(std::floor(std::log10(mag))));
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

QString IntToStr(std::int64_t value) { return QString::number(value); }

static bool parseInt64(const QString &text, std::int64_t &value)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else {
        // Only digits and one leading sign: QString::toLongLong would accept blanks inside.
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
                return false;
        }
        value = t.toLongLong(&ok, 10);
    }
    return ok;
}

bool TryStrToInt(const QString &text, int &value)
{
    std::int64_t v = 0;
    if (!parseInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return v;
}

std::int64_t StrToInt64(const QString &text)
{
    std::int64_t v = 0;
    if (!parseInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return v;
}

int StrToIntDef(const QString &text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return false;
    const QChar dec = FormatSettings().DecimalSeparator;
    QString normal;
    normal.reserve(t.size());
    int i = 0;
    bool digits = false, point = false;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        normal += t[i++];
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
            normal += c;
        } else if (c == dec && !point) {
            point = true;
            normal += QLatin1Char('.');
        } else
            break;
    }
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        normal += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            normal += t[i++];
        bool expDigits = false;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            normal += t[i];
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor de punto flotante válido").arg(text));
    return v;
}

double StrToFloatDef(const QString &text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}

QString Format(const QString &format, const QVector<Variant> &args)
{
    QString out;
    int argIndex = 0;
    auto fail = [&format]() -> EConvertError {
        return EConvertError(QStringLiteral("Formato '%1' inválido o incompatible con el argumento").arg(format));
    };
    auto nextArg = [&]() -> const Variant & {
        if (argIndex >= args.size())
            throw fail();
        return args[argIndex++];
    };
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format.size())
            throw fail();
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // %[index:][-][width][.prec]type
        const int start = i;
        const int argsBefore = argIndex;
        int number = -1;
        auto readNumber = [&]() -> int {
            if (i < format.size() && format[i] == QLatin1Char('*')) {
                ++i;
                // A width or precision taken from the arguments has the same bound as one written out
                // (a huge one would ask for gigabytes of blanks).
                const int n = nextArg().ToInt();
                if (n > 999999)
                    throw fail();
                return n;
            }
            int n = -1;
            while (i < format.size() && format[i].isDigit()) {
                n = (n < 0 ? 0 : n) * 10 + format[i].digitValue();
                // No width, precision or index is that large: the pattern is wrong (and the count would overflow).
                if (n > 999999)
                    throw fail();
                ++i;
            }
            return n;
        };
        number = readNumber();
        if (i < format.size() && format[i] == QLatin1Char(':')) {
            argIndex = number < 0 ? 0 : number;
            ++i;
            number = -1;
        } else {
            // Not an index: read again as the width, and give back an argument a "*" took.
            i = start;
            argIndex = argsBefore;
            number = -1;
        }
        bool left = false;
        if (i < format.size() && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        const int width = readNumber();
        int prec = -1;
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            ++i;
            prec = readNumber();
            if (prec < 0)
                prec = 0;
        }
        if (i >= format.size())
            throw fail();
        const QChar type = format[i].toLower();
        const Variant &arg = nextArg();
        QString piece;
        try {
            switch (type.unicode()) {
            case 'd':
            case 'u': {
                if (!arg.IsOrdinal() && !arg.IsBoolean())
                    throw fail();
                const std::int64_t v = arg.ToInt64();
                QString digits = QString::number(v < 0 ? -v : v);
                if (prec > 0 && digits.size() < prec)
                    digits = digits.rightJustified(prec, QLatin1Char('0'));
                piece = (v < 0 ? QStringLiteral("-") : QString()) + digits;
                break;
            }
            case 'x': {
                if (!arg.IsOrdinal())
                    throw fail();
                QString digits = QString::number(static_cast<qulonglong>(arg.ToInt64()), 16).toUpper();
                if (prec > 0 && digits.size() < prec)
                    digits = digits.rightJustified(prec, QLatin1Char('0'));
                piece = digits;
                break;
            }
            case 'f':
            case 'n':
            case 'm': {
                if (!arg.IsNumeric() && !arg.IsDate())
                    throw fail();
                const int places = prec < 0 ? 2 : prec;
                QString pattern = type == QLatin1Char('f') ? QStringLiteral("0") : QStringLiteral("#,##0");
                if (places > 0)
                    pattern += QLatin1Char('.') + QString(places, QLatin1Char('0'));
                piece = FormatFloat(pattern, arg.ToDouble());
                break;
            }
            case 'e': {
                if (!arg.IsNumeric())
                    throw fail();
                const int digits = prec < 0 ? 15 : std::max(1, prec);
                QString pattern = QStringLiteral("0");
                if (digits > 1)
                    pattern += QLatin1Char('.') + QString(digits - 1, QLatin1Char('0'));
                piece = FormatFloat(pattern + QStringLiteral("E+000"), arg.ToDouble());
                break;
            }
            case 'g': {
                if (!arg.IsNumeric())
                    throw fail();
                piece = FloatToStr(arg.ToDouble());
                break;
            }
            case 's': {
                if (!arg.IsString() && !arg.IsEmpty())
                    throw fail();
                piece = arg.ToString();
                if (prec >= 0)
                    piece = piece.left(prec);
                break;
            }
            default:
                throw fail();
            }
        } catch (const EVariantError &) {
            throw fail();
        }
        if (width > 0 && piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

} // namespace zelto
