#pragma once
// SQuery: the maker's direct query (AnyDAC) as a dataset: SQL text with ":NAME" parameters (bound as
// real parameters, never pasted into the text), Open, ExecSQL, and cached updates.
//
// Field types come from the result's metadata; on SQLite from the columns' declared types
// ("SMALLINT" -> ftSmallint, "INTEGER"/"INT" -> ftInteger, "BIGINT" -> ftLargeint, "REAL"/"DOUBLE"/"FLOAT"
// -> ftFloat, "NUMERIC(p,s)"/"DECIMAL"/"MONEY" -> ftCurrency when s <= 4 else ftFloat, "DATE" -> ftDate,
// "DATETIME"/"TIMESTAMP" -> ftDateTime, "TIME" -> ftTime, "CHAR(n)" -> ftFixedChar, "VARCHAR(n)"/"TEXT"
// -> ftString, "BLOB" -> ftBlob, "BOOLEAN" -> ftBoolean; an expression column without a declared type
// takes the type of its first value). Fields defined in code force the types.
// Dates travel to SQLite as ISO text ("yyyy-MM-dd", or "yyyy-MM-dd hh:mm:ss[.zzz]" when there is a
// time), to other engines as QDate/QDateTime.
//
// Storing (Post/Delete) needs UpdateTableName (default: the first table after FROM) and key fields
// (KeyFields "A;B", else the fields whose ProviderFlags hold pfInKey, else every pfInWhere field with its
// old value). Without CachedUpdates each post/delete runs its statement at once; with CachedUpdates the
// changes are logged until ApplyUpdates. Inserts leave out autoinc fields (arAutoInc/ftAutoInc) and read
// them back (last insert id).

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/data/direct/SDatabase.h"

#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace zelto {

class SQuery : public TDataSet
{
    Q_OBJECT

public:
    explicit SQuery(QObject *owner = nullptr);
    ~SQuery() override;

    SDatabase *Database() const { return m_database; }
    void SetDatabase(SDatabase *database);
    //! Delphi's Connection property: the same as Database.
    SDatabase *Connection() const { return m_database; }
    void SetConnection(SDatabase *database) { SetDatabase(database); }

    //! The statement text; setting it closes the query and re-parses Params (same-named parameters keep
    //! type and value).
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql);
    //! SQL.Add: appends a line (joined with "\n").
    void AddSQL(const QString &line);
    void ClearSQL() { SetSQL(QString()); }
    TParams Params;
    TParam &ParamByName(const QString &name) { return Params.ParamByName(name); }

    //! Runs a statement that returns no rows; returns RowsAffected. Fails with EDatabaseError.
    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool on) { m_cachedUpdates = on; }
    const QString &UpdateTableName() const { return m_updateTableName; }
    void SetUpdateTableName(const QString &table) { m_updateTableName = table; }
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &fields) { m_keyFields = fields; }
    //! Stores the logged changes in one transaction (parameterised INSERT/UPDATE/DELETE); returns how
    //! many were refused (then the transaction is rolled back and the log kept). maxErrors: stop after
    //! more than that many (-1: try all).
    int ApplyUpdates(int maxErrors = -1);
    //! Accepts the applied changes (Delphi's CommitUpdates): clears the change log.
    void CommitUpdates() { MergeChangeLog(); }
    //! ChangeCount and CancelUpdates come from TDataSet.

    //! The message of the last refused row of ApplyUpdates.
    const QString &LastApplyError() const { return m_lastApplyError; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    TStoreResult InternalStore(TUpdateKind kind, const QVector<Variant> &oldValues,
                               const QVector<Variant> &newValues) override;
    TStoreResult InternalStoreDelete(const QVector<Variant> &oldValues) override;
    bool InternalCanModify() const override;

private:
    SDatabase &db() const;
    QString tableForUpdates() const;
    void runChange(TUpdateKind kind, const QVector<Variant> &oldValues, const QVector<Variant> &newValues,
                   std::int64_t *insertedId);

    QPointer<SDatabase> m_database;
    QString m_sql;
    int m_rowsAffected = 0;
    bool m_cachedUpdates = false;
    QString m_updateTableName;
    QString m_keyFields;
    QString m_lastApplyError;
    int m_autoFieldIndex = -1;   // Fields index of the column the database numbers on insert
};

//! The field type of a declared column type, and its size ("VARCHAR(40)" -> ftString, 40).
TFieldType FieldTypeFromDeclaredType(const QString &declaredType, int *size = nullptr);

} // namespace zelto
