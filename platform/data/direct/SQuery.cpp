/*
 * Runs SQL text on an SDatabase connection, hands the result to TDataSet as an in-memory packet
 * and writes edits back one row at a time. InternalOpen reads the whole result, settles a type for
 * each column and only then converts the values. Edits reach runChange at once through
 * InternalStore and InternalStoreDelete or, with m_cachedUpdates on, later through ApplyUpdates.
 * When the database generates a key, runChange leaves the column's position in m_autoFieldIndex
 * and its caller puts the key into the row. A database must be assigned first; db() opens it when
 * needed.
 */
#include "platform/data/direct/SQuery.h"

#include "platform/core/Exceptions.h"
#include "platform/data/direct/SqlValues.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace zelto {

namespace {

// PostgreSQL type oids the driver folds into wider Qt types.
constexpr int kPgInt2 = 21;
constexpr int kPgBpchar = 1042;

// What SQLite declares of one column. The default state, with an empty declaredType, stands for a
// column found in no table and for the columns of other databases.
struct ColumnInfo
{
    QString declaredType;
    bool notNull = false;
    bool hasDefault = false;
    bool primaryKey = false;
};

//! Tables named after FROM and JOIN, in order.
QStringList tablesOf(const QString &sql)
{
    // An opening parenthesis after FROM does not match, so a subquery counts through its own inner
    // table: "FROM (SELECT a FROM t)" gives "t". Dots are part of the name, so "dbo.orders" stays
    // whole.
    static const QRegularExpression rx(QStringLiteral("\\b(?:FROM|JOIN)\\s+([A-Za-z_][A-Za-z0-9_$#.]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = rx.globalMatch(sql);
    while (it.hasNext()) {
        const QString t = it.next().captured(1);
        if (t.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0 && !out.contains(t, Qt::CaseInsensitive))
            out << t;
    }
    return out;
}

//! Declared columns of a SQLite table (PRAGMA table_info), keyed by upper-cased name.
QHash<QString, ColumnInfo> sqliteColumns(const QSqlDatabase &db, const QString &table)
{
    QHash<QString, ColumnInfo> out;
    QSqlQuery q(db);
    // On failure the empty result makes the table's columns count as undeclared, and InternalOpen
    // then types them by their values.
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(SqlIdentifier(table))))
        return out;
    while (q.next()) {
        ColumnInfo c;
        c.declaredType = q.value(2).toString();
        c.notNull = q.value(3).toInt() != 0;
        c.hasDefault = !q.value(4).isNull();
        // SQLite reports the column's position within the key, counted from 1, so a two-column key
        // gives 1 and 2 and both count as key columns.
        c.primaryKey = q.value(5).toInt() != 0;
        out.insert(q.value(1).toString().toUpper(), c);
    }
    return out;
}

TFieldType typeOfMeta(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool: return TFieldType::ftBoolean;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar: case QMetaType::UChar:
        return TFieldType::ftSmallint;
    case QMetaType::Int: return TFieldType::ftInteger;
    case QMetaType::UInt: return TFieldType::ftLongWord;
    case QMetaType::LongLong: case QMetaType::ULongLong: return TFieldType::ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return TFieldType::ftFloat;
    case QMetaType::QDate: return TFieldType::ftDate;
    case QMetaType::QTime: return TFieldType::ftTime;
    case QMetaType::QDateTime: return TFieldType::ftDateTime;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

// Types a column by one of its values, for results where nothing is declared. SQLite hands
// integers over as 64-bit, so the range decides: 2147483647 gives ftInteger, 2147483648 gives
// ftLargeint.
TFieldType typeOfValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::Short: return TFieldType::ftInteger;
    case QMetaType::LongLong: {
        const qlonglong x = v.toLongLong();
        return (x >= INT_MIN && x <= INT_MAX) ? TFieldType::ftInteger : TFieldType::ftLargeint;
    }
    case QMetaType::Double: case QMetaType::Float: return TFieldType::ftFloat;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    case QMetaType::Bool: return TFieldType::ftBoolean;
    case QMetaType::QDate: return TFieldType::ftDate;
    case QMetaType::QDateTime: return TFieldType::ftDateTime;
    default: return TFieldType::ftString;
    }
}

} // namespace

// Maps a declared SQL type to a field type by testing names in order, so the broad CHAR test comes
// first. size may be null; it is set to 0 and changed only for character types.
TFieldType FieldTypeFromDeclaredType(const QString &declaredType, int *size)
{
    // "NUMERIC(12,2)" gives the name NUMERIC, p 12 and s 2. The name part takes letters and spaces
    // only, so "INT8" does not match and is used whole, with p and s left at 0.
    static const QRegularExpression rx(QStringLiteral("^\\s*([A-Za-z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const auto m = rx.match(declaredType);
    const QString name = (m.hasMatch() ? m.captured(1) : declaredType).trimmed().toUpper();
    const int p = m.hasMatch() ? m.captured(2).toInt() : 0;
    const int s = m.hasMatch() ? m.captured(3).toInt() : 0;
    if (size)
        *size = 0;
    if (name.isEmpty())
        return TFieldType::ftUnknown;
    if (name.contains(QLatin1String("CHAR"))) {
        if (size)
            *size = p;
        // "CHARACTER VARYING(20)" contains VAR and becomes ftString of size 20, while "NCHAR(5)"
        // becomes ftFixedChar of size 5.
        return name.contains(QLatin1String("VAR")) ? TFieldType::ftString : TFieldType::ftFixedChar;
    }
    if (name == QLatin1String("TEXT") || name == QLatin1String("CLOB") || name == QLatin1String("STRING"))
        return TFieldType::ftString;
    if (name == QLatin1String("SMALLINT") || name == QLatin1String("TINYINT") || name == QLatin1String("INT2"))
        return TFieldType::ftSmallint;
    if (name == QLatin1String("BIGINT") || name == QLatin1String("INT8"))
        return TFieldType::ftLargeint;
    if (name == QLatin1String("INTEGER") || name == QLatin1String("INT") || name == QLatin1String("INT4")
        || name == QLatin1String("MEDIUMINT"))
        return TFieldType::ftInteger;
    if (name == QLatin1String("REAL") || name.startsWith(QLatin1String("DOUBLE")) || name == QLatin1String("FLOAT"))
        return TFieldType::ftFloat;
    // Delphi's Currency holds four decimals, so "NUMERIC(12,4)" still fits and "NUMERIC(12,6)"
    // goes to ftFloat. Without a stated scale s is 0, which gives ftCurrency.
    if (name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL") || name == QLatin1String("MONEY"))
        return s <= 4 ? TFieldType::ftCurrency : TFieldType::ftFloat;
    if (name == QLatin1String("DATETIME") || name.startsWith(QLatin1String("TIMESTAMP")))
        return TFieldType::ftDateTime;
    if (name == QLatin1String("DATE"))
        return TFieldType::ftDate;
    if (name == QLatin1String("TIME"))
        return TFieldType::ftTime;
    if (name == QLatin1String("BLOB") || name == QLatin1String("BYTEA"))
        return TFieldType::ftBlob;
    if (name == QLatin1String("BOOLEAN") || name == QLatin1String("BOOL"))
        return TFieldType::ftBoolean;
    return TFieldType::ftString;
}

SQuery::SQuery(QObject *owner) : TDataSet(owner) {}

// SDatabase's destructor clears m_database through SetDatabase, so either object may be destroyed
// first. Unregistering here keeps a dead pointer out of the database's list.
SQuery::~SQuery()
{
    if (m_database)
        m_database->unregisterQuery(this);
}

void SQuery::SetDatabase(SDatabase *database)
{
    if (database == m_database)
        return;
    // Closes while the old database is still set, so rows read from one connection are not kept
    // open under another.
    Close();
    if (m_database)
        m_database->unregisterQuery(this);
    m_database = database;
    if (m_database)
        m_database->registerQuery(this);
}

void SQuery::SetSQL(const QString &sql)
{
    Close();
    m_sql = sql;
    Params.ParseSQL(m_sql);
}

void SQuery::AddSQL(const QString &line)
{
    // Each added line goes through SetSQL, so it closes the dataset and parses the parameters
    // again. The newline keeps the last word of one line apart from the first of the next.
    SetSQL(m_sql.isEmpty() ? line : m_sql + QLatin1Char('\n') + line);
}

SDatabase &SQuery::db() const
{
    if (!m_database)
        DatabaseError(QStringLiteral("Falta la conexión con la base de datos"));
    m_database->EnsureConnected();
    return *m_database;
}

// An explicit m_updateTableName wins. Otherwise changes go to the first table named in the SQL:
// for "FROM a JOIN b" that is a. An empty result makes InternalCanModify answer false.
QString SQuery::tableForUpdates() const
{
    if (!m_updateTableName.isEmpty())
        return m_updateTableName;
    const QStringList tables = tablesOf(m_sql);
    return tables.isEmpty() ? QString() : tables.first();
}

bool SQuery::InternalCanModify() const
{
    return !tableForUpdates().isEmpty();
}

int SQuery::ExecSQL()
{
    if (m_sql.trimmed().isEmpty())
        DatabaseError(QStringLiteral("No hay una sentencia SQL"));
    SDatabase &d = db();
    QSqlQuery q(d.Connection());
    const bool sqlite = d.IsSQLite();
    PrepareBindExec(q, m_sql, [&](const QString &name, int) {
        // Looked up by name and not by position, so a marker used twice gets the same value in
        // both places.
        const TParam &p = Params.ParamByName(name);
        return ToSqlValue(p.ValueRef(), p.DataType(), sqlite);
    }, true);
    m_rowsAffected = q.numRowsAffected();
    return m_rowsAffected;
}

void SQuery::InternalOpen()
{
    if (m_sql.trimmed().isEmpty())
        DatabaseError(QStringLiteral("No hay una sentencia SQL"));
    SDatabase &d = db();
    const QSqlDatabase conn = d.Connection();
    const bool sqlite = d.IsSQLite();
    QSqlQuery q(conn);
    PrepareBindExec(q, m_sql, [&](const QString &name, int) {
        const TParam &p = Params.ParamByName(name);
        return ToSqlValue(p.ValueRef(), p.DataType(), sqlite);
    }, true);
    if (!q.isSelect())
        DatabaseError(QStringLiteral("La sentencia no devuelve registros"));

    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    const QString mainTable = tableForUpdates();

    // What the database declares of the columns.
    QVector<ColumnInfo> info(columns);
    QVector<bool> declared(columns, false);
    if (sqlite) {
        QVector<QHash<QString, ColumnInfo>> tables;
        const QStringList names = tablesOf(m_sql);
        for (const QString &t : names)
            tables.append(sqliteColumns(conn, t));
        // Matches result columns to table columns by name, without case. The first table in
        // FROM/JOIN order that has the name wins, so a column present in both tables of "FROM a
        // JOIN b" takes its declaration from a.
        for (int c = 0; c < columns; ++c) {
            const QString upper = rec.fieldName(c).toUpper();
            for (int t = 0; t < tables.size(); ++t) {
                auto it = tables[t].constFind(upper);
                if (it != tables[t].constEnd()) {
                    info[c] = it.value();
                    // Keys and required columns count only for the table changes are stored to.
                    if (names[t].compare(mainTable, Qt::CaseInsensitive) != 0)
                        info[c].primaryKey = info[c].notNull = false;
                    declared[c] = !info[c].declaredType.isEmpty();
                    break;
                }
            }
        }
    }
    QSqlIndex primary;
    if (!sqlite && !mainTable.isEmpty())
        primary = conn.primaryIndex(mainTable);

    DataPacket packet;
    // Counted ahead of the main loop because the required test of each column needs the total.
    // info is filled only for SQLite, so elsewhere this stays 0.
    int primaryCount = 0;
    for (int c = 0; c < columns; ++c)
        primaryCount += info[c].primaryKey ? 1 : 0;
    for (int c = 0; c < columns; ++c) {
        const QSqlField f = rec.field(c);
        FieldDef def;
        def.name = rec.fieldName(c);
        if (declared[c]) {
            def.type = FieldTypeFromDeclaredType(info[c].declaredType, &def.size);
        } else if (!sqlite) {
            def.type = typeOfMeta(f);
            if (conn.driverName() == QLatin1String("QPSQL")) {
                // The driver reads smallint as int and blank-padded char as text: the type oid tells.
                if (f.typeID() == kPgInt2)
                    def.type = TFieldType::ftSmallint;
                else if (f.typeID() == kPgBpchar)
                    def.type = TFieldType::ftFixedChar;
            }
            if (IsStringFieldType(def.type) && f.length() > 0)
                def.size = f.length();
        }
        bool key = info[c].primaryKey || (!sqlite && primary.contains(def.name));
        if (key)
            def.flags |= ProviderFlag::pfInKey;
        // A NOT NULL column is required unless the database can supply the value, through a
        // default or as the single integer key. With a two-column key primaryCount is 2, so both
        // parts stay required if declared NOT NULL without a default.
        def.required = info[c].notNull && !info[c].hasDefault && !(key && primaryCount == 1
                                                                   && def.type == TFieldType::ftInteger);
        if (!sqlite && f.requiredStatus() == QSqlField::Required && !f.isAutoValue() && f.defaultValue().isNull())
            def.required = true;
        packet.fields.append(def);
    }

    // Rows are held unconverted because a column's type may depend on the first non-null value,
    // which can sit in a later row.
    QVector<QVector<QVariant>> raw;
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = q.value(c);
        raw.append(row);
    }
    // next() returns false both at the end and on a read error; only lastError tells a complete
    // result from a broken one.
    if (q.lastError().isValid())
        throw EDatabaseError(q.lastError().text());

    // Fields defined in code force the types; an expression column without a declared type takes the
    // type of its first value.
    for (int c = 0; c < columns; ++c) {
        if (!DefaultFields())
            if (TField *f = FindField(packet.fields[c].name); f && f->FieldKind() == fkData)
                packet.fields[c].type = f->DataType();
        if (packet.fields[c].type != TFieldType::ftUnknown)
            continue;
        // Stays ftString when there are no rows or the column holds only nulls.
        packet.fields[c].type = TFieldType::ftString;
        for (const auto &row : raw)
            if (!row[c].isNull()) {
                packet.fields[c].type = typeOfValue(row[c]);
                break;
            }
    }
    packet.rows.reserve(raw.size());
    for (const auto &row : raw) {
        QVector<Variant> values(columns);
        for (int c = 0; c < columns; ++c)
            values[c] = FromSqlValue(row[c], packet.fields[c].type);
        packet.rows.append(values);
    }
    LoadPacket(packet);

    // An INTEGER PRIMARY KEY of SQLite is filled by the database.
    if (sqlite && primaryCount == 1)
        for (TField *f : DataFields())
            if (f->GetProviderFlags().testFlag(ProviderFlag::pfInKey) && f->DataType() == TFieldType::ftInteger) {
                // The declared text is checked as well because INT and MEDIUMINT also map to
                // ftInteger, yet SQLite numbers only a key declared exactly INTEGER. The packet
                // index is looked up by name, since info follows the packet's column order.
                const int c = packet.indexOf(f->FieldName());
                if (c >= 0 && info[c].declaredType.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    f->SetAutoGenerateValue(arAutoInc);
            }
}

// Nothing to release: InternalOpen reads all rows into the packet, and its QSqlQuery ends with
// that call.
void SQuery::InternalClose() {}

// Builds and runs the statement for one changed row. Both value lists are indexed by position in
// DataFields(): oldValues locate the row, newValues are written. insertedId may be null, and it
// stays at -1 unless an insert left its auto column to the database. A failed statement throws
// EDatabaseError, which ApplyUpdates counts.
void SQuery::runChange(TUpdateKind kind, const QVector<Variant> &oldValues, const QVector<Variant> &newValues,
                       std::int64_t *insertedId)
{
    if (insertedId)
        *insertedId = -1;
    const QString table = tableForUpdates();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("No se conoce la tabla donde guardar los cambios"));
    SDatabase &d = db();
    const bool sqlite = d.IsSQLite();
    const QVector<TField *> &fields = DataFields();

    // The columns that locate the row.
    QVector<int> keys;
    // Three sources are tried in turn, each only while keys is empty: the names in m_keyFields,
    // such as "ID;YEAR", then the fields flagged pfInKey, then those flagged pfInWhere.
    if (!m_keyFields.trimmed().isEmpty()) {
        for (const QString &n : m_keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // indexOf gives -1 for a field that is not among the data fields, and such a name is
            // left out of the keys.
            const int j = int(fields.indexOf(&FieldByName(n.trimmed())));
            if (j >= 0)
                keys.append(j);
        }
    }
    if (keys.isEmpty())
        for (int j = 0; j < fields.size(); ++j)
            if (fields[j]->GetProviderFlags().testFlag(ProviderFlag::pfInKey))
                keys.append(j);
    // With no key known, the row is found by comparing its old values, so a row changed by someone
    // else no longer matches. Blobs are left out of the comparison.
    if (keys.isEmpty())
        for (int j = 0; j < fields.size(); ++j)
            if (fields[j]->GetProviderFlags().testFlag(ProviderFlag::pfInWhere) && !fields[j]->IsBlob())
                keys.append(j);

    const auto isAuto = [](const TField *f) {
        return f->AutoGenerateValue() == arAutoInc || f->DataType() == TFieldType::ftAutoInc;
    };

    QString sql;
    QVector<QVariant> values;
    // Appends to values as well as to the text, and the "?" marks bind by position. It must
    // therefore run after the SET values are added: "SET a = ? WHERE id = ?" needs the new a
    // first, then the old id.
    const auto where = [&](QString &text) {
        QStringList parts;
        for (int j : keys) {
            const QString col = SqlIdentifier(fields[j]->FieldName());
            // In SQL "col = NULL" is never true, so a null old value is written as IS NULL and
            // binds nothing.
            if (oldValues.value(j).IsClear()) {
                parts << col + QStringLiteral(" IS NULL");
            } else {
                parts << col + QStringLiteral(" = ?");
                values.append(ToSqlValue(oldValues[j], fields[j]->DataType(), sqlite));
            }
        }
        // Without a condition the statement would change every row of the table, so an empty key
        // list is an error.
        if (parts.isEmpty())
            DatabaseError(QStringLiteral("No hay campos clave para ubicar el registro"));
        text += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    };

    int autoField = -1;
    switch (kind) {
    case ukInsert: {
        QStringList cols, marks;
        for (int j = 0; j < fields.size(); ++j) {
            // An auto column without a value is left to the database and remembered, so its new
            // key can be fetched. One that has a value is treated like any other column.
            if (isAuto(fields[j]) && newValues.value(j).IsClear()) {
                autoField = j;
                continue;
            }
            if (!fields[j]->GetProviderFlags().testFlag(ProviderFlag::pfInUpdate) || newValues.value(j).IsClear())
                continue;   // a Null leaves the column to its default
            cols << SqlIdentifier(fields[j]->FieldName());
            marks << QStringLiteral("?");
            values.append(ToSqlValue(newValues[j], fields[j]->DataType(), sqlite));
        }
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(SqlIdentifier(table));
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(SqlIdentifier(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        break;
    }
    case ukModify: {
        QStringList sets;
        for (int j = 0; j < fields.size(); ++j) {
            if (!fields[j]->GetProviderFlags().testFlag(ProviderFlag::pfInUpdate) || isAuto(fields[j])
                || newValues.value(j).IsEmpty())
                continue;   // Empty: the column did not change
            sets << SqlIdentifier(fields[j]->FieldName()) + QStringLiteral(" = ?");
            values.append(ToSqlValue(newValues.value(j), fields[j]->DataType(), sqlite));
        }
        if (sets.isEmpty())
            return;   // nothing changed
        sql = QStringLiteral("UPDATE %1 SET %2").arg(SqlIdentifier(table), sets.join(QStringLiteral(", ")));
        where(sql);
        break;
    }
    case ukDelete:
        sql = QStringLiteral("DELETE FROM %1").arg(SqlIdentifier(table));
        where(sql);
        break;
    }

    QSqlQuery q(d.Connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    // No row matched the WHERE: it was deleted, or a compared value changed. A driver that cannot
    // tell the count reports -1, which passes.
    if (kind != ukInsert && q.numRowsAffected() == 0)
        throw EDatabaseError(QStringLiteral("El registro no se encontró o fue modificado por otro usuario"));
    if (kind == ukInsert && autoField >= 0 && insertedId) {
        const QVariant id = q.lastInsertId();
        if (id.isValid())
            *insertedId = id.toLongLong();
        // autoField counts within DataFields(), while the callers index Fields, so the position is
        // translated through Index().
        m_autoFieldIndex = fields[autoField]->Index();
    }
}

TDataSet::TStoreResult SQuery::InternalStore(TUpdateKind kind, const QVector<Variant> &oldValues,
                                             const QVector<Variant> &newValues)
{
    if (m_cachedUpdates)
        return TDataSet::InternalStore(kind, oldValues, newValues);
    std::int64_t id = -1;
    runChange(kind, oldValues, newValues, &id);
    // Puts the generated key into the row being posted, converted from 64-bit to the field's own
    // type. A negative id means there is nothing to fill in.
    if (id >= 0 && m_autoFieldIndex >= 0)
        SetBufferValue(m_autoFieldIndex, Fields[m_autoFieldIndex].ConvertValue(Variant(id)));
    return srStored;
}

TDataSet::TStoreResult SQuery::InternalStoreDelete(const QVector<Variant> &oldValues)
{
    if (m_cachedUpdates)
        return TDataSet::InternalStoreDelete(oldValues);
    runChange(ukDelete, oldValues, QVector<Variant>(), nullptr);
    return srStored;
}

int SQuery::ApplyUpdates(int maxErrors)
{
    CheckActive();
    CheckBrowseMode();
    if (ChangeCount() == 0)
        return 0;
    SDatabase &d = db();
    QVector<std::int64_t> ids;
    // ids runs parallel to delta.rows: ids[i] names the dataset row behind delta.rows[i], so a
    // generated key can find its way back.
    const Delta delta = BuildDelta(tableForUpdates(), &ids);
    // Within a transaction the caller started, commit and rollback are left to the caller.
    const bool ownTransaction = !d.InTransaction();
    if (ownTransaction)
        d.StartTransaction();
    int errors = 0;
    QVector<QPair<std::int64_t, std::int64_t>> generated;   // row id, new key
    for (int i = 0; i < delta.rows.size(); ++i) {
        const DeltaRow &row = delta.rows[i];
        const TUpdateKind kind = row.kind == DeltaRow::Insert ? ukInsert
                                 : (row.kind == DeltaRow::Update ? ukModify : ukDelete);
        try {
            std::int64_t id = -1;
            runChange(kind, row.oldValues, row.newValues, &id);
            if (id >= 0)
                generated.append({ids[i], id});
        } catch (const EDatabaseError &e) {
            ++errors;
            m_lastApplyError = e.Message();
            // With maxErrors 0 the first error stops the loop, with 2 the third does, and a
            // negative value tries every row.
            if (maxErrors >= 0 && errors > maxErrors)
                break;
        }
    }
    // Even errors within maxErrors undo the batch when the transaction was started here. Returning
    // before MergeChangeLog leaves the change log unmerged, and the generated keys are not written
    // to the rows.
    if (errors > 0) {
        if (ownTransaction)
            d.Rollback();
        return errors;
    }
    if (ownTransaction)
        d.Commit();
    // Keys go into the rows only after the commit, so a batch that was rolled back leaves none
    // behind, and before the merge and resync, so both work on the final values.
    for (const auto &g : generated)
        if (m_autoFieldIndex >= 0)
            SetRowValue(g.first, m_autoFieldIndex, Fields[m_autoFieldIndex].ConvertValue(Variant(g.second)));
    m_lastApplyError.clear();
    MergeChangeLog();
    ResyncView();
    return 0;
}

} // namespace zelto
