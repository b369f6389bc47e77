#include "suite/appserver/SqlValues.h"

#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>

namespace zelto {

namespace {

QVariant nullFor(TFieldType hint)
{
    if (IsIntegerFieldType(hint))
        return QVariant(QMetaType(QMetaType::LongLong));
    if (hint == TFieldType::ftFloat || hint == TFieldType::ftCurrency || hint == TFieldType::ftBCD)
        return QVariant(QMetaType(QMetaType::Double));
    if (hint == TFieldType::ftBlob || hint == TFieldType::ftGraphic)
        return QVariant(QMetaType(QMetaType::QByteArray));
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant currencyValue(SqlEngine engine, Currency c)
{
    // PostgreSQL reads the decimal text exactly; SQLite stores numbers as doubles anyway.
    if (engine == SqlEngine::PostgreSQL)
        return c.ToPlainString();
    return c.ToDouble();
}

QVariant dateValue(SqlEngine engine, TDateTime dt)
{
    return DateTimeToSql(engine, ToQDateTime(dt));
}

// The local days within a day of a change of the system zone's offset, 1900 to 2100: there a wall-clock
// time may not exist (the general reader moves or refuses it), so those days take the general reader.
// Read once: a zone changed while the server runs is seen on those days only after a restart.
struct ZoneChanges
{
    QSet<qint64> days;
};

const ZoneChanges &zoneChanges()
{
    static const ZoneChanges changes = [] {
        ZoneChanges z;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
        for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
            for (const int offset : {change.offsetFromUtc, zone.offsetFromUtc(change.atUtc.addSecs(-1))}) {
                const qint64 day = change.atUtc.addSecs(offset).date().toJulianDay();
                for (qint64 d = day - 1; d <= day + 1; ++d)
                    z.days.insert(d);
            }
        }
        return z;
    }();
    return changes;
}

int digits(QStringView s, qsizetype at, qsizetype count)
{
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The ISO texts the server itself writes ("yyyy-MM-dd", with " hh:mm", " hh:mm:ss" or
// " hh:mm:ss.zzz"; "T" in place of the blank when the seconds are given), read without the general date parser: that one goes through
// the C library's local time, which checks the zone file on every call, several times per value.
// Anything else, and the days the zone changes its offset, are left to the general reader.
bool readIsoText(const QString &value, TDateTime &out)
{
    const QStringView s = QStringView(value).trimmed();
    const qsizetype n = s.size();
    if (n != 10 && n != 16 && n != 19 && n != 23)
        return false;
    if (s[4] != u'-' || s[7] != u'-')
        return false;
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    if (year < 1900 || year >= 2100 || month < 0 || day < 0)
        return false;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (n > 10) {
        if ((s[10] != u' ' && (s[10] != u'T' || n == 16)) || s[13] != u':')
            return false;
        hour = digits(s, 11, 2);
        minute = digits(s, 14, 2);
        if (n >= 19) {
            if (s[16] != u':')
                return false;
            second = digits(s, 17, 2);
        }
        if (n == 23) {
            if (s[19] != u'.')
                return false;
            msec = digits(s, 20, 3);
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0)
        return false;
    if (zoneChanges().days.contains(date.toJulianDay()))
        return false;
    // In UTC nothing is moved: the date and time are those of the text, as local time gives them
    // away from a change of offset.
    out = FromDateAndTime(date, ((hour * 60 + minute) * 60 + second) * 1000 + msec);
    return true;
}

} // namespace

bool ReadsAsStoredText(const QString &text)
{
    TDateTime ignored = 0;
    return readIsoText(text, ignored);
}

QVariant SqlFromVariant(SqlEngine engine, const Variant &value, TFieldType hint)
{
    if (value.IsClear())
        return nullFor(hint);
    const auto text = [&] {
        QString s = value.ToString();
        if (engine == SqlEngine::PostgreSQL)
            RefuseNulCharacter(s);
        return s;
    };
    if (IsStringFieldType(hint))
        return text();
    if (IsIntegerFieldType(hint))
        return QVariant::fromValue<qlonglong>(value.ToInt64());
    if (hint == TFieldType::ftFloat)
        return value.ToDouble();
    if (hint == TFieldType::ftCurrency || hint == TFieldType::ftBCD)
        return currencyValue(engine, value.ToCurrency());
    if (IsDateTimeFieldType(hint))
        return dateValue(engine, value.ToDateTime());
    if (hint == TFieldType::ftBoolean)
        return engine == SqlEngine::SQLite ? QVariant(value.ToBool() ? 1 : 0) : QVariant(value.ToBool());
    if (hint == TFieldType::ftBlob || hint == TFieldType::ftGraphic)
        return value.ToBytes();

    // No usable hint: the variant's own type decides.
    if (value.IsBlob())
        return value.ToBytes();
    if (value.IsDate())
        return dateValue(engine, value.ToDateTime());
    if (value.IsBoolean())
        return engine == SqlEngine::SQLite ? QVariant(value.ToBool() ? 1 : 0) : QVariant(value.ToBool());
    if (value.VarType() == varCurrency)
        return currencyValue(engine, value.ToCurrency());
    if (value.IsOrdinal())
        return QVariant::fromValue<qlonglong>(value.ToInt64());
    if (value.IsFloat())
        return value.ToDouble();
    return text();
}

bool CurrencyFromDecimalText(const QString &text, Currency &out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    const QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    for (const QChar c : whole + fraction)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    if (whole.size() > 15)
        return false;
    qint64 scaled = whole.isEmpty() ? 0 : whole.toLongLong() * Currency::Scale;
    const QString four = (fraction + QStringLiteral("0000")).left(4);
    scaled += four.toLongLong();
    if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5'))
        scaled += 1;
    out = Currency::FromScaled(negative ? -scaled : scaled);
    return true;
}

Variant VariantFromSql(const QVariant &value, TFieldType type)
{
    if (!value.isValid() || value.isNull())
        return Variant::Null();
    switch (type) {
    case TFieldType::ftSmallint:
        return Variant::FromSmallint(static_cast<std::int16_t>(value.toInt()));
    case TFieldType::ftInteger:
        return Variant(value.toInt());
    case TFieldType::ftWord:
        return Variant::FromWord(static_cast<std::uint16_t>(value.toUInt()));
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        return Variant(static_cast<std::int64_t>(value.toLongLong()));
    case TFieldType::ftFloat:
        return Variant(value.toDouble());
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        Currency c;
        if (value.metaType().id() == QMetaType::QString && CurrencyFromDecimalText(value.toString(), c))
            return Variant(c);
        return Variant(Currency::FromDouble(value.toDouble()));
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftTime: {
        TDateTime iso = 0;
        if (value.metaType().id() == QMetaType::QString && readIsoText(value.toString(), iso))
            return Variant::FromDate(iso);
        const QDateTime dt = SqlToDateTime(value);
        // A text the server cannot read as a date is handed over as it is rather than lost.
        return dt.isValid() ? Variant::FromDate(FromQDateTime(dt)) : Variant(value.toString());
    }
    case TFieldType::ftBoolean:
        if (value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            return Variant(s == QLatin1String("S") || s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1"));
        }
        return Variant(value.toBool());
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return Variant(value.toByteArray());
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
        return Variant(value.toString());
    default:
        break;
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
        return Variant(value.toInt());
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Variant(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(value.toDouble());
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::QByteArray:
        return Variant(value.toByteArray());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return Variant::FromDate(FromQDateTime(SqlToDateTime(value)));
    default:
        return Variant(value.toString());
    }
}

} // namespace zelto
