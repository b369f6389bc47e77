/*
 * Describes the tables of the connected database, reading a table's structure from the engine the
 * first time it is asked for and answering from memory afterwards. table() normalizes and checks
 * the name, looks in the cache and calls load() on a miss. load() asks SQLite or PostgreSQL in its
 * own way but fills the same ColumnInfo fields, passing declared types through
 * FieldTypeFromDeclared(), then derives the ordered key from the positions found. Absence is
 * remembered like presence, so a table created later stays unknown until clear() is called.
 */
#include "suite/appserver/DatabaseCatalog.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/SqlText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace zelto {

// The pointer leads into this TableInfo's own vector, so it lasts no longer than the table
// description it came from.
const ColumnInfo *TableInfo::column(const QString &name) const
{
    for (const ColumnInfo &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

TFieldType FieldTypeFromDeclared(const QString &declared, int &size)
{
    // Splits a lower-cased type into a name, an optional length or precision with an optional
    // scale, and an optional array mark that is dropped: "numeric(19,4)" gives "numeric", 19 and
    // 4.
    static const QRegularExpression shape(QStringLiteral("^\\s*([a-z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*(?:\\[\\])?\\s*$"));
    size = 0;
    const auto m = shape.match(declared.toLower());
    // A SQLite column may be declared without a type; its empty text does not match and gives
    // ftString with size 0.
    if (!m.hasMatch())
        return TFieldType::ftString;
    const QString base = m.captured(1).simplified();
    // -1 keeps a missing number apart from a written 0, which the scale tests below depend on.
    const int first = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();

    if (base == QLatin1String("smallint") || base == QLatin1String("int2"))
        return TFieldType::ftSmallint;
    if (base == QLatin1String("integer") || base == QLatin1String("int") || base == QLatin1String("int4")
        || base == QLatin1String("mediumint"))
        return TFieldType::ftInteger;
    if (base == QLatin1String("bigint") || base == QLatin1String("int8"))
        return TFieldType::ftLargeint;
    if (base.startsWith(QLatin1String("double")) || base == QLatin1String("float") || base == QLatin1String("float8")
        || base == QLatin1String("real") || base == QLatin1String("float4"))
        return TFieldType::ftFloat;
    if (base == QLatin1String("numeric") || base == QLatin1String("decimal") || base == QLatin1String("money")) {
        // One to four decimals fit a currency value, so numeric(19,4) becomes ftCurrency;
        // numeric(10,6) or a numeric without a scale falls through to ftFloat.
        if (base == QLatin1String("money") || (second >= 1 && second <= 4))
            return TFieldType::ftCurrency;
        // Whole numbers take the smallest type that holds their digits: 9999 fits 16 bits and
        // 999999999 fits 32 bits, so numeric(4,0) is ftSmallint, numeric(9,0) ftInteger and
        // numeric(12,0) ftLargeint.
        if (second == 0 && first > 0)
            return first <= 4 ? TFieldType::ftSmallint : first <= 9 ? TFieldType::ftInteger : TFieldType::ftLargeint;
        return TFieldType::ftFloat;
    }
    if (base == QLatin1String("char") || base == QLatin1String("character") || base == QLatin1String("nchar")
        || base == QLatin1String("bpchar")) {
        // A CHAR without a length holds one character in SQL.
        size = first > 0 ? first : 1;
        return TFieldType::ftFixedChar;
    }
    if (base == QLatin1String("varchar") || base == QLatin1String("character varying") || base == QLatin1String("nvarchar")
        || base == QLatin1String("varchar2")) {
        size = first > 0 ? first : 255;
        return TFieldType::ftString;
    }
    if (base == QLatin1String("text") || base == QLatin1String("clob"))
        return TFieldType::ftMemo;
    if (base == QLatin1String("date"))
        return TFieldType::ftDate;
    // Must be tested before "time", because "timestamp" begins with it too and would lose its date
    // part.
    if (base.startsWith(QLatin1String("timestamp")) || base == QLatin1String("datetime"))
        return TFieldType::ftDateTime;
    if (base.startsWith(QLatin1String("time")))
        return TFieldType::ftTime;
    if (base == QLatin1String("blob") || base == QLatin1String("bytea"))
        return TFieldType::ftBlob;
    if (base == QLatin1String("boolean") || base == QLatin1String("bool"))
        return TFieldType::ftBoolean;
    size = first > 0 ? first : 255;
    return TFieldType::ftString;
}

const TableInfo *DatabaseCatalog::table(const QString &name)
{
    const QString key = name.trimmed().toUpper();
    if (!IsPlainIdentifier(key))
        return nullptr;
    auto it = m_tables.find(key);
    // load() runs before the insertion: if it throws, nothing is cached and the next call tries
    // again. An empty result is stored, which spares a query for a name already known to be
    // missing.
    if (it == m_tables.end())
        it = m_tables.insert(key, load(key));
    // Points into the cache itself, so it is valid at most until clear().
    return it->has_value() ? &it->value() : nullptr;
}

std::optional<TableInfo> DatabaseCatalog::load(const QString &upperName)
{
    TableInfo info;
    info.name = upperName;
    QSqlQuery q(m_db);
    const auto fail = [&](const QSqlQuery &query) {
        throw EDatabaseError(QStringLiteral("No se pudo leer la estructura de la tabla %1: %2")
                                 .arg(upperName, SqlErrorText(query.lastError())));
    };
    if (m_engine == SqlEngine::SQLite) {
        // The name was checked to be a plain identifier: the pragma cannot take a bound value.
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(upperName)))
            fail(q);
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(1).toString();
            c.declaredType = q.value(2).toString();
            c.type = FieldTypeFromDeclared(c.declaredType, c.size);
            // SQLite reports the 1-based position in the primary key here, and 0 for other
            // columns, which is the meaning keyPosition has.
            c.keyPosition = q.value(5).toInt();
            c.required = q.value(3).toInt() != 0 && q.value(4).isNull();
            info.columns << c;
        }
        // An INTEGER column that is the whole primary key is the row id: SQLite numbers it itself.
        int keyCount = 0;
        for (const ColumnInfo &c : info.columns)
            keyCount += c.keyPosition > 0 ? 1 : 0;
        // The type must be exactly INTEGER: a key declared INT is no row id and stays required, as
        // do the parts of a two-column key.
        for (ColumnInfo &c : info.columns)
            if (keyCount == 1 && c.keyPosition > 0 && c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                c.required = false;
                c.autoNumber = true;
            }
    } else {
        // Unquoted names are stored in lower case by PostgreSQL, hence lower(?) on the upper-case
        // name. The left join keeps columns without a default, and the attnum and attisdropped
        // tests leave out system and dropped columns.
        q.prepare(QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, a.atthasdef, a.attidentity <> '', "
            "COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false) "
            "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
            "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "WHERE c.relname = lower(?) AND n.nspname = current_schema() AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum"));
        q.addBindValue(upperName);
        if (!q.exec())
            fail(q);
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(0).toString();
            c.declaredType = q.value(1).toString();
            c.type = FieldTypeFromDeclared(c.declaredType, c.size);
            // An identity column has no entry among the defaults, so it needs its own test. A
            // serial column is NOT NULL with a nextval default: not required, but autoNumber.
            c.required = q.value(2).toBool() && !q.value(3).toBool() && !q.value(4).toBool();
            c.autoNumber = q.value(4).toBool() || q.value(5).toBool();
            info.columns << c;
        }
        QSqlQuery k(m_db);
        // WITH ORDINALITY preserves the order inside the index, which may differ from the table's:
        // a key on columns 3 and 1 gives column 3 position 1 and column 1 position 2.
        k.prepare(QStringLiteral(
            "SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord) "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
            "WHERE i.indisprimary AND c.relname = lower(?) AND n.nspname = current_schema() ORDER BY k.ord"));
        k.addBindValue(upperName);
        if (!k.exec())
            fail(k);
        int position = 0;
        while (k.next()) {
            const QString column = k.value(0).toString();
            for (ColumnInfo &c : info.columns)
                if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                    c.keyPosition = ++position;
        }
    }
    // Both engines answer a query about an unknown table with no rows rather than an error, so an
    // empty list is how absence shows.
    if (info.columns.isEmpty())
        return std::nullopt;
    QVector<const ColumnInfo *> keys;
    for (const ColumnInfo &c : info.columns)
        if (c.keyPosition > 0)
            keys << &c;
    // The columns were read in table order; sorting by position puts the key in its declared
    // order.
    std::sort(keys.begin(), keys.end(), [](const ColumnInfo *a, const ColumnInfo *b) { return a->keyPosition < b->keyPosition; });
    for (const ColumnInfo *c : keys)
        info.keyColumns << c->name.toUpper();
    return info;
}

} // namespace zelto
