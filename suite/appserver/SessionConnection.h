#pragma once
// The database side of a server session: the client connection that runs the program's statements
// (providers, EjecutarSQL, the resolver) under the engine's rights, the server's own connection for
// log-in and session work, and what is kept for them (prepared statements, the catalog, column
// descriptions). A session of its own (in-process) keeps one for its life; the network server keeps a
// few in a pool and lends each to one session at a time, which then puts its rights on it.
//
// A connection belongs to the thread that opened it: every call but the constructor is made on one
// thread.

#include "platform/data/DataPacket.h"
#include "suite/appserver/DatabaseCatalog.h"
#include "suite/appserver/EngineRights.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>

namespace zelto {

//! Where a session's data lives.
struct ServerDatabase
{
    SqlEngine engine = SqlEngine::SQLite;
    QString databaseName;      //!< SQLite: the file path (empty: the default file); PostgreSQL: the database
    QString host;              //!< PostgreSQL only
    int port = 5432;
    QString userName;          //!< PostgreSQL: the schema owner, the server's own connection
    QString password;          //!< from the server's settings, never from code
    //! PostgreSQL: the logins of the client statements of writing sessions and of auditors (roles
    //! without powers, see PostgresLogins), and their passwords (from the settings).
    QString clientUser, clientPassword;
    QString auditorUser, auditorPassword;
    //! PostgreSQL: how long a client statement may run, and a transaction stay open idle, before the
    //! server cuts it (statement_timeout, idle_in_transaction_session_timeout).
    int statementSeconds = 30;
    int idleTransactionSeconds = 60;
};

//! Refuses (EDatabaseError, Spanish, naming what is wrong) PostgreSQL client logins that could do more
//! than their group lets them: a superuser, one that owns a table, has BYPASSRLS or CREATEROLE, is a
//! member of the owner (the session user of `server`) or of pg_execute_server_program,
//! pg_read_server_files or pg_write_server_files, or may run set_config; and a database without the
//! session table of the rights.
void CheckClientLogins(QSqlDatabase &server, const ServerDatabase &settings);

class SessionConnection
{
public:
    explicit SessionConnection(ServerDatabase settings);
    ~SessionConnection();
    SessionConnection(const SessionConnection &) = delete;
    SessionConnection &operator=(const SessionConnection &) = delete;

    const ServerDatabase &settings() const { return m_settings; }
    //! Closes the connections and points them at another database (opened at the next use).
    void reset(ServerDatabase settings);

    //! The client connection, opened (and checked) when it is not; fails with EDatabaseError.
    QSqlDatabase &client();
    //! PostgreSQL: whether client() is the auditors' login or the writers' (each opened at its first
    //! use). Changing it leaves the connection without a tenant.
    void selectClient(bool auditor);
    //! The server's own connection: on SQLite the data file with the security file attached; on
    //! PostgreSQL the owner.
    QSqlDatabase &server();
    bool isOpen() const { return m_open; }
    void close();
    //! Whether both connections still answer the database; one that does not is closed, so that the
    //! next use opens it anew.
    bool answers();

    //! SQLite: the authorizer of the client connection; nullptr on PostgreSQL or while closed.
    SqliteAuthorizer *authorizer() const { return m_authorizer.get(); }
    //! The connection that runs the client's queries: on SQLite one of its own, which reads the
    //! company tables only through the session's views of its companies (SqliteReaderViews) and
    //! writes nothing; on PostgreSQL the client connection (the row policies limit its reads).
    QSqlDatabase &reader();
    //! SQLite: the reading connection's authorizer and the prefix of its inner views.
    SqliteAuthorizer *readerAuthorizer() const { return m_readerAuthorizer.get(); }
    QString readerViewPrefix() const { return m_readerPrefix; }
    DatabaseCatalog &catalog();

    //! The session whose rights the client connection holds (the serial of its log-in); 0: none.
    quint64 tenant() const { return m_tenant; }
    void setTenant(quint64 serial) { m_tenant = serial; }

    //! The prepared statement of a text, kept for the connection: only values are bound anew, the
    //! engine does not parse and plan the text again. It holds no rows: every run reads afresh.
    //! `reading`: on the reading connection (see reader()).
    QSqlQuery &preparedQuery(const QString &text, bool reading = false);

    //! How a provider's text describes its columns when all of them come from the catalog.
    struct PacketFields
    {
        QStringList origins;       //!< name and table of each column of the record described
        QVector<FieldDef> fields;
    };
    QHash<QString, PacketFields> &packetFields() { return m_packetFields; }
    //! Forgets the prepared statements and, on SQLite, the column descriptions and the catalog (the
    //! rights or the session tables of the connection change).
    void forgetStatements();

    //! The SQLite file the connection opens (the default file when none was named).
    QString sqlitePath() const;

private:
    void open();
    QSqlDatabase openOne(const QString &name, const QString &user, const QString &password, const QString &options);
    //! PostgreSQL: opens the selected client login when it is not open.
    void openClient();

    ServerDatabase m_settings;
    QString m_connectionName;
    QString m_serverConnectionName;
    QSqlDatabase m_db;         // the client connection selected
    QSqlDatabase m_writer;     // PostgreSQL: the two client logins
    QSqlDatabase m_auditor;
    bool m_auditorSelected = false;
    QSqlDatabase m_server;
    QSqlDatabase m_reader;     // SQLite: the connection of the client's queries
    std::unique_ptr<SqliteAuthorizer> m_authorizer;
    std::unique_ptr<SqliteAuthorizer> m_readerAuthorizer;
    QString m_readerPrefix;
    std::unique_ptr<DatabaseCatalog> m_catalog;
    bool m_open = false;
    quint64 m_tenant = 0;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_preparedQueries;  // prepared text -> statement
    QHash<QString, std::shared_ptr<QSqlQuery>> m_readerQueries;    // the same on the reading connection
    QHash<QString, PacketFields> m_packetFields;  // provider and command text -> columns, all from the catalog
};

} // namespace zelto
