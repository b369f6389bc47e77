#include "suite/appserver/Resolver.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/EngineRights.h"
#include "suite/appserver/SqlValues.h"
#include "suite/db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelto {

namespace {

struct BoundColumn
{
    int field;                 // index into the delta's fields and values
    const ColumnInfo *column;
};

class RowResolver
{
public:
    RowResolver(QSqlDatabase &db, SqlEngine engine, const ResolveTarget &target, const Delta &delta)
        : m_db(db), m_engine(engine), m_table(*target.table), m_delta(delta), m_target(target)
    {
        for (int i = 0; i < delta.fields.size(); ++i) {
            if (const ColumnInfo *c = m_table.column(delta.fields.at(i).name))
                m_columns << BoundColumn{i, c};
        }
        // The key: fields the delta marks as key; else the provider's key columns; else the fields the
        // delta marks for the where clause.
        for (const BoundColumn &b : m_columns)
            if (delta.fields.at(b.field).flags.testFlag(ProviderFlag::pfInKey))
                m_key << b;
        if (m_key.isEmpty()) {
            for (const QString &name : target.keyColumns) {
                bool found = false;
                for (const BoundColumn &b : m_columns)
                    if (b.column->name.compare(name, Qt::CaseInsensitive) == 0) {
                        m_key << b;
                        found = true;
                    }
                if (!found) {
                    m_key.clear();
                    break;
                }
            }
        }
        if (m_key.isEmpty())
            for (const BoundColumn &b : m_columns)
                if (delta.fields.at(b.field).flags.testFlag(ProviderFlag::pfInWhere))
                    m_key << b;
    }

    //! Stores one row; throws EDatabaseError with the database's message when it is refused.
    void store(const DeltaRow &row)
    {
        switch (row.kind) {
        case DeltaRow::Insert:
            insert(row);
            break;
        case DeltaRow::Update:
            update(row);
            break;
        case DeltaRow::Delete:
            remove(row);
            break;
        }
    }

private:
    static const Variant &valueAt(const QVector<Variant> &values, int index)
    {
        static const Variant empty{};
        return index < values.size() ? values.at(index) : empty;
    }

    bool writable(const BoundColumn &b) const { return m_delta.fields.at(b.field).flags.testFlag(ProviderFlag::pfInUpdate); }

    void requireKey() const
    {
        if (m_key.isEmpty())
            throw EDatabaseError(QStringLiteral("No se puede ubicar el registro en la tabla %1: la modificación no indica columnas llave.").arg(m_table.name));
    }

    // "K1 = ? AND K2 IS NULL ..." with the old values of the key.
    QString whereClause(const DeltaRow &row, QVariantList &values) const
    {
        QStringList parts;
        for (const BoundColumn &b : m_key) {
            const Variant &old = valueAt(row.oldValues, b.field);
            if (old.IsEmpty())
                throw EDatabaseError(QStringLiteral("Falta el valor original de la columna llave %1.").arg(b.column->name));
            if (old.IsNull()) {
                parts << b.column->name + QStringLiteral(" IS NULL");
            } else {
                parts << b.column->name + QStringLiteral(" = ?");
                values << SqlFromVariant(m_engine, old, b.column->type);
            }
        }
        return parts.join(QStringLiteral(" AND "));
    }

    void run(const QString &text, const QVariantList &values, bool oneRow)
    {
        // The statement stays alive until the next one: PostgreSQL cannot free a prepared statement
        // while the transaction is aborted, i.e. before the row's savepoint is rolled back.
        m_query = QSqlQuery(m_db);
        ExecPrepared(m_query, text, values);
        if (oneRow) {
            const int affected = m_query.numRowsAffected();
            if (affected == 0)
                throw EDatabaseError(QStringLiteral("El registro no existe en la tabla %1 o fue modificado por otro usuario.").arg(m_table.name));
            if (affected > 1)
                throw EDatabaseError(QStringLiteral("La llave no identifica un único registro de la tabla %1 (%2 registros).").arg(m_table.name).arg(affected));
        }
    }

    //! The value the row carries for a column of the table (Empty when the delta has no such field).
    Variant newValue(const DeltaRow &row, const QString &column) const
    {
        for (const BoundColumn &b : m_columns)
            if (b.column->name.compare(column, Qt::CaseInsensitive) == 0)
                return valueAt(row.newValues, b.field);
        return Variant();
    }

    //! Numbers the row among those sharing its other key columns; returns false when the row is
    //! one there already is (its audit columns renewed instead).
    bool numberRow(DeltaRow &row)
    {
        QStringList group;
        QVariantList values;
        QString lockKey = m_table.name;
        for (const QString &key : m_target.keyColumns) {
            if (key.compare(m_target.numberColumn, Qt::CaseInsensitive) == 0)
                continue;
            const ColumnInfo *c = m_table.column(key);
            const Variant v = newValue(row, key);
            if (!c || v.IsClear())
                throw EDatabaseError(QStringLiteral("Falta el valor de la columna llave %1 del registro nuevo de la tabla %2.").arg(key, m_table.name));
            group << c->name + QStringLiteral(" = ?");
            values << SqlFromVariant(m_engine, v, c->type);
            lockKey += QLatin1Char('|') + v.DisplayText().trimmed();
        }
        // Two writers of one group wait for each other (SQLite: the transaction began IMMEDIATE).
        if (m_engine == SqlEngine::PostgreSQL)
            run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {lockKey}, false);
        const QString where = group.join(QStringLiteral(" AND "));
        if (!m_target.onePerColumn.isEmpty()) {
            const ColumnInfo *c = m_table.column(m_target.onePerColumn);
            const Variant v = newValue(row, m_target.onePerColumn);
            if (c && !v.IsClear()) {
                QVariantList bound = values;
                bound << SqlFromVariant(m_engine, v, c->type);
                run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 = ?").arg(m_target.numberColumn, m_table.name, where, c->name), bound, false);
                if (m_query.next()) {
                    const QVariant number = m_query.value(0);
                    QStringList sets;
                    QVariantList audit;
                    for (const char *name : {"ACT_USUA", "ACT_HORA"})
                        if (const ColumnInfo *a = m_table.column(QLatin1String(name)); a && !newValue(row, a->name).IsEmpty()) {
                            sets << a->name + QStringLiteral(" = ?");
                            audit << SqlFromVariant(m_engine, newValue(row, a->name), a->type);
                        }
                    if (m_table.column(QStringLiteral("ACT_ESTA"))) {
                        sets << QStringLiteral("ACT_ESTA = ?");
                        audit << QStringLiteral("M");
                    }
                    if (!sets.isEmpty())
                        run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4 = ?")
                                .arg(m_table.name, sets.join(QStringLiteral(", ")), where, m_target.numberColumn),
                            audit + values + QVariantList{number}, true);
                    return false;
                }
            }
        }
        run(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE %3").arg(m_target.numberColumn, m_table.name, where), values, false);
        const qint64 next = m_query.next() ? m_query.value(0).toLongLong() : 1;
        for (const BoundColumn &b : m_columns)
            if (b.column->name.compare(m_target.numberColumn, Qt::CaseInsensitive) == 0 && b.field < row.newValues.size())
                row.newValues[b.field] = Variant(static_cast<int>(next));
        return true;
    }

    void insert(const DeltaRow &given)
    {
        DeltaRow row = given;
        if (!m_target.numberColumn.isEmpty() && !numberRow(row))
            return;
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const BoundColumn &b : m_columns) {
            const Variant &v = valueAt(row.newValues, b.field);
            // A column the database numbers is left to it unless the client gave a number.
            if (!writable(b) || v.IsEmpty() || (v.IsNull() && b.column->autoNumber))
                continue;
            names << b.column->name;
            marks << QStringLiteral("?");
            values << SqlFromVariant(m_engine, v, b.column->type);
        }
        if (names.isEmpty())
            throw EDatabaseError(QStringLiteral("El registro nuevo de la tabla %1 no tiene valores.").arg(m_table.name));
        run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values, false);
    }

    void update(const DeltaRow &row)
    {
        QStringList sets;
        QVariantList values;
        bool changesSomething = false;
        for (int i = 0; i < row.newValues.size(); ++i)
            changesSomething = changesSomething || !row.newValues.at(i).IsEmpty();
        for (const BoundColumn &b : m_columns) {
            // An unassigned new value means the column did not change.
            const Variant &v = valueAt(row.newValues, b.field);
            if (!writable(b) || v.IsEmpty())
                continue;
            sets << b.column->name + QStringLiteral(" = ?");
            values << SqlFromVariant(m_engine, v, b.column->type);
        }
        // A change to columns that are not stored must not be reported as saved.
        if (sets.isEmpty() && changesSomething)
            throw EDatabaseError(QStringLiteral("Ninguna de las columnas modificadas se guarda en la tabla %1.").arg(m_table.name));
        if (sets.isEmpty())
            return;
        requireKey();
        const QString where = whereClause(row, values);
        run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table.name, sets.join(QStringLiteral(", ")), where), values, true);
    }

    void remove(const DeltaRow &row)
    {
        requireKey();
        QVariantList values;
        const QString where = whereClause(row, values);
        run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table.name, where), values, true);
    }

    QSqlDatabase &m_db;
    SqlEngine m_engine;
    const TableInfo &m_table;
    const Delta &m_delta;
    const ResolveTarget &m_target;
    QVector<BoundColumn> m_columns;
    QVector<BoundColumn> m_key;
    QSqlQuery m_query;
};

// Runs a statement of the transaction's own bookkeeping.
void control(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw EDatabaseError(SqlErrorText(q.lastError()));
}

// The same, telling whether it ran instead of failing.
bool controlSiSePuede(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    return q.exec(statement);
}

} // namespace

bool LostWriteRace(const QVector<ApplyError> &errors)
{
    for (const ApplyError &e : errors)
        for (const char *text : {"database is locked", "UNIQUE constraint failed", "duplicate key", "could not serialize"})
            if (e.message.contains(QLatin1String(text)))
                return true;
    return false;
}

QVector<ApplyError> ApplyDelta(QSqlDatabase &db, SqlEngine engine, const ResolveTarget &target, const Delta &delta, int maxErrors)
{
    QVector<ApplyError> errors;
    if (delta.rows.isEmpty())
        return errors;
    if (!target.table)
        throw EDatabaseError(QStringLiteral("No se encontró la tabla donde guardar los cambios."));
    RowResolver resolver(db, engine, target, delta);
    BeginWriteTransaction(db, engine);
    // A savepoint per row: PostgreSQL refuses every statement after an error in the transaction, and
    // the remaining rows must still be tried to report their own errors. A delta of one row needs
    // none: its error ends the apply.
    const bool savepoints = delta.rows.size() > 1;
    try {
        for (int i = 0; i < delta.rows.size(); ++i) {
            if (savepoints)
                control(db, QStringLiteral("SAVEPOINT zelto_fila"));
            try {
                resolver.store(delta.rows.at(i));
                if (savepoints)
                    control(db, QStringLiteral("RELEASE SAVEPOINT zelto_fila"));
            } catch (const Exception &e) {
                // Without a savepoint the row's error is the apply's, unless the transaction (or the
                // connection) is gone: then the error goes up as the savepoint's failure sends it.
                if (!savepoints) {
                    if (!TransactionAlive(db, engine))
                        throw;
                    errors << ApplyError{i, e.Message()};
                    break;
                }
                // A full disk, a lock or a trigger's ROLLBACK may have ended the whole transaction (SQLite
                // rolls it back by itself): no savepoint is left, and the row's own error is the reason.
                if (!controlSiSePuede(db, QStringLiteral("ROLLBACK TO SAVEPOINT zelto_fila"))
                    || !controlSiSePuede(db, QStringLiteral("RELEASE SAVEPOINT zelto_fila")))
                    throw;
                errors << ApplyError{i, e.Message()};
                if (maxErrors >= 0 && errors.size() > maxErrors)
                    break;
            }
        }
        if (!errors.isEmpty()) {
            db.rollback();
            return errors;
        }
        if (!db.commit()) {
            const QString message = SqlErrorText(db.lastError());
            db.rollback();
            errors << ApplyError{-1, message};
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    return errors;
}

} // namespace zelto
