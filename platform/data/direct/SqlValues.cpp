/*
 * Moves values and statements between Variants and Qt's SQL classes. Outgoing, PrepareBindExec has
 * PositionalSql swap the named markers for '?', then asks its caller for one value per marker;
 * ToSqlValue shapes a Variant for binding. Incoming, FromSqlValue shapes a column by its field
 * type, and where a date or number cannot be read it hands back the text instead of failing. Both
 * directions read date texts through parseIso.
 */
#include "platform/data/direct/SqlValues.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <cmath>

namespace zelto {

namespace {

// A TDateTime counts days, so the fraction is the time of day. One millisecond is about 1.16e-8
// and still counts; smaller rounding residue does not.
bool hasTime(TDateTime dt)
{
    return std::abs(dt - std::floor(dt)) > 1e-9;
}

QString isoText(TDateTime dt, bool withTime)
{
    const QDateTime qdt = ToQDateTime(dt);
    if (!withTime)
        return qdt.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (qdt.time().msec() != 0)
        return qdt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return qdt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Tries each format as a date with time, then as a plain date, and last as a bare "hh:mm:ss",
// which gives a time without a day. `out` is written only on success.
bool parseIso(const QString &text, TDateTime &out)
{
    const QString t = text.trimmed();
    static const char *const formats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss.zzz",
                                          "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            out = FromQDateTime(dt);
            return true;
        }
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) {
            out = FromQDate(d);
            return true;
        }
    }
    const QTime tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
    if (tm.isValid()) {
        out = EncodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec());
        return true;
    }
    return false;
}

} // namespace

QVariant ToSqlValue(const Variant &value, TFieldType type, bool sqlite)
{
    if (value.IsClear())
        return QVariant();
    // Either side can ask for date handling: a date Variant bound to an untyped parameter, or a
    // text or number bound to a date field.
    if (value.IsDate() || IsDateTimeFieldType(type)) {
        TDateTime dt = 0;
        if (value.IsString()) {
            // Text that is no known date goes to the database unchanged.
            if (!parseIso(value.ToString(), dt))
                return QVariant(value.ToString());
        } else {
            dt = value.ToDateTime();
        }
        // ftDate always drops the time; other types keep it unless it is midnight. On SQLite, 5
        // March 2024 14:30 becomes "2024-03-05 14:30:00" for ftDateTime but "2024-03-05" for
        // ftDate.
        const bool withTime = type == TFieldType::ftDateTime || type == TFieldType::ftTimeStamp
                                  ? hasTime(dt) : (type != TFieldType::ftDate && hasTime(dt));
        if (type == TFieldType::ftTime) {
            const QTime t = ToQDateTime(dt).time();
            return sqlite ? QVariant(t.toString(QStringLiteral("hh:mm:ss"))) : QVariant(t);
        }
        if (sqlite)
            return QVariant(isoText(dt, withTime));
        return withTime ? QVariant(ToQDateTime(dt)) : QVariant(ToQDate(dt));
    }
    // From here on the Variant's own type decides the binding, not the field type.
    switch (value.VarType()) {
    case varBoolean:
        return QVariant(value.ToBool());
    case varCurrency:
    case varDouble:
    case varSingle:
        return QVariant(value.ToDouble());
    case varBlob:
        return QVariant(value.ToBytes());
    default:
        break;
    }
    if (value.IsOrdinal())
        return QVariant(qlonglong(value.ToInt64()));
    return QVariant(value.ToString());
}

Variant FromSqlValue(const QVariant &value, TFieldType type)
{
    if (!value.isValid() || value.isNull())
        return Variant::Null();
    const int id = value.metaType().id();
    if (IsDateTimeFieldType(type)) {
        TDateTime dt = 0;
        if (id == QMetaType::QDate)
            dt = FromQDate(value.toDate());
        else if (id == QMetaType::QDateTime)
            dt = FromQDateTime(value.toDateTime());
        else if (id == QMetaType::QTime) {
            const QTime t = value.toTime();
            dt = EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
        } else if (id == QMetaType::QString) {
            // The result is then a string Variant although the field is a date field, so callers
            // cannot count on a date.
            if (!parseIso(value.toString(), dt))
                return Variant(value.toString());   // not a date after all: show what is there
        } else {
            // Any other type is read as a number of days, the form of TDateTime itself.
            dt = value.toDouble();
        }
        if (type == TFieldType::ftDate)
            dt = DateOf(dt);
        return Variant::FromDate(dt);
    }
    if (IsIntegerFieldType(type)) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // Text such as "12.5" is no integer but is a number, so it comes back as the double 12.5;
        // "abc" stays text.
        if (!ok) {
            const double d = value.toDouble(&ok);
            if (!ok)
                return Variant(value.toString());
            return Variant(d);
        }
        try {
            return Variant::FromIntegerCode(VarTypeOfFieldType(type), v);
        } catch (const Exception &) {
            // When the conversion to the field's own integer type throws, the full 64-bit value is
            // kept.
            return Variant(std::int64_t(v));
        }
    }
    switch (type) {
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? Variant(Currency::FromDouble(d)) : Variant(value.toString());
    }
    case TFieldType::ftFloat:
    case TFieldType::ftSingle: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return Variant(value.toString());
        return type == TFieldType::ftSingle ? Variant::FromSingle(float(d)) : Variant(d);
    }
    case TFieldType::ftBoolean:
        // QVariant::toBool takes any text but "", "0" and "false" as true, so "f" would read as
        // true. Here only the four listed texts are true, whatever their case or outer spaces.
        if (id == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            return Variant(t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t")
                           || t == QLatin1String("s"));
        }
        return Variant(value.toBool());
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return Variant(value.toByteArray());
    default:
        break;
    }
    if (id == QMetaType::QByteArray && !IsStringFieldType(type))
        return Variant(value.toByteArray());
    return Variant(value.toString());
}

// A name used twice is listed twice, because each '?' needs its own value: "A = :X OR B = :X"
// gives "A = ? OR B = ?" and the names X, X. `at` is the end of the last marker copied past.
QString PositionalSql(const QString &sql, QStringList *names)
{
    const QVector<TParamMarker> markers = TParams::FindMarkers(sql);
    QString out;
    out.reserve(sql.size());
    int at = 0;
    for (const TParamMarker &m : markers) {
        out += QStringView(sql).mid(at, m.position - at);
        out += QLatin1Char('?');
        at = m.position + m.length;
        if (names)
            names->append(m.name);
    }
    out += QStringView(sql).mid(at);
    return out;
}

void PrepareBindExec(QSqlQuery &query, const QString &sql,
                     const std::function<QVariant(const QString &name, int index)> &valueOf, bool forwardOnly)
{
    QStringList names;
    const QString text = PositionalSql(sql, &names);
    // Qt needs this set before the query is prepared; later it may have no effect.
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(text))
        throw EDatabaseError(query.lastError().text());
    // Values are added in marker order, which is the order of the '?'. valueOf is called again for
    // a repeated name.
    for (int i = 0; i < names.size(); ++i)
        query.addBindValue(valueOf(names[i], i));
    if (!query.exec())
        throw EDatabaseError(query.lastError().text());
}

// One dot is allowed in a bare name, so MAIN.ITEMS passes as it is, while a name with a space is
// quoted.
QString SqlIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    if (plain.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace zelto
