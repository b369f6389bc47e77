#pragma once
// SDatabase: the maker's direct database connection (AnyDAC), on a QSqlDatabase with a connection name
// of its own. Used by the general library for its logs and counters (process log, flags, sequences, query helpers).
//
// DriverName: "SQLITE" -> QSQLITE (Params "Database" is the file), "PG" -> QPSQL, "MSSQL" and "ORA" ->
// QODBC when that driver is installed (else EDatabaseError "El controlador de base de datos '%s' no
// está disponible"). Params: Server, Database, User_Name, Password, Port (names case-insensitive).

#include "platform/core/Variant.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace zelto {

class SQuery;

//! Connection settings by name (case-insensitive), Delphi's Params.Values[...].
class SConnectionParams
{
public:
    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
    bool Contains(const QString &name) const;
    QStringList Names() const;
    void Clear() { m_items.clear(); }
    //! "Name=Value" lines.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);

private:
    QVector<QPair<QString, QString>> m_items;
};

class SDatabase : public QObject
{
    Q_OBJECT

public:
    explicit SDatabase(QObject *owner = nullptr);
    ~SDatabase() override;

    //! "SQLITE", "PG", "MSSQL", "ORA" (as given; compared without case).
    const QString &DriverName() const { return m_driverName; }
    void SetDriverName(const QString &name) { m_driverName = name; }
    SConnectionParams Params;
    bool LoginPrompt() const { return false; }

    void Open();
    void Close();
    bool Connected() const;
    void SetConnected(bool on) { on ? Open() : Close(); }

    //! Runs a statement of the connection (settings, DDL, plain DML); returns the rows affected.
    //! Fails with EDatabaseError carrying the database's message.
    int ExecSQL(const QString &sql);
    //! With parameter values bound by position to the ":NAME" markers in order of appearance.
    int ExecSQL(const QString &sql, const QVector<Variant> &values);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    //! Runs after each successful connection (DBGnLibreAfterConnect).
    std::function<void(SDatabase *sender)> AfterConnect;
    std::function<void(SDatabase *sender)> BeforeConnect;
    std::function<void(SDatabase *sender)> AfterDisconnect;

    //! The Qt connection (valid while this object lives) and its unique connection name.
    QSqlDatabase Connection() const;
    const QString &ConnectionName() const { return m_connectionName; }
    //! The Qt driver a DriverName maps to ("QSQLITE", ...), or "" when unknown.
    static QString QtDriverFor(const QString &driverName);
    bool IsSQLite() const;

    //! Opens the connection if closed (queries call it).
    void EnsureConnected();

private:
    friend class SQuery;
    void registerQuery(SQuery *query);
    void unregisterQuery(SQuery *query);

    QString m_driverName;
    QString m_connectionName;
    bool m_inTransaction = false;
    QVector<SQuery *> m_queries;
};

} // namespace zelto
