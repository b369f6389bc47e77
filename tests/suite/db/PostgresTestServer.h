#pragma once
// A PostgreSQL server for one test binary: the one the environment names (ZELTO_TEST_PG_HOST,
// _PORT, _USER, _PASSWORD, _DATABASE), or else a private cluster started on loopback in a temporary
// folder and stopped at exit. When neither can be had, `skipReason()` says why.
//
// Its databases have the site's role layout: the cluster's superuser (user(), the tests' own checks),
// the schema owner (the server's own connection) and the two client logins without powers, made by
// the same statements as a site's (PostgresRoleStatements, PostgresDatabaseAdminStatements).

#include "suite/db/DemoFixture.h"
#include "suite/db/Schema.h"

#include <QSqlDatabase>
#include <QString>

namespace zelto::test {

class PostgresTestServer
{
public:
    //! The one server of this binary, started on first use.
    static PostgresTestServer &instance();

    bool available() const { return m_reason.isEmpty(); }
    QString skipReason() const { return m_reason; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    //! The cluster's superuser.
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    //! The owner and the client logins of the databases made here.
    const PostgresLogins &logins() const { return m_logins; }
    //! Fills the connection settings of the application server (ServerDatabase) for a database here.
    template <class Settings>
    void fillSettings(Settings &s, const QString &database) const
    {
        s.engine = SqlEngine::PostgreSQL;
        s.databaseName = database;
        s.host = m_host;
        s.port = m_port;
        s.userName = m_logins.owner;
        s.password = m_logins.ownerPassword;
        s.clientUser = m_logins.client;
        s.clientPassword = m_logins.clientPassword;
        s.auditorUser = m_logins.auditor;
        s.auditorPassword = m_logins.auditorPassword;
    }

    //! Creates a new empty database of the owner, with the site's administration, and returns its name.
    QString createDatabase();
    //! A new database with the schema and the demo data; its name. When that fails the server is no
    //! longer available() and skipReason() says why.
    QString createDemoDatabase(const DemoOptions &options);
    //! An open QPSQL connection (registered under `connectionName`) to a database of this server, as
    //! the superuser.
    QSqlDatabase connect(const QString &connectionName, const QString &database);
    //! The same as the schema owner.
    QSqlDatabase connectOwner(const QString &connectionName, const QString &database);
    //! The same as any role of the cluster (no password: the private cluster trusts loopback).
    QSqlDatabase connectAs(const QString &connectionName, const QString &database, const QString &user, const QString &password);

    ~PostgresTestServer();
    PostgresTestServer(const PostgresTestServer &) = delete;
    PostgresTestServer &operator=(const PostgresTestServer &) = delete;

private:
    PostgresTestServer();
    void startPrivateCluster();
    bool run(const QString &program, const QStringList &arguments, QString &output);
    //! Runs statements as the superuser on a database; false (and the reason set) when one fails.
    bool runAsSuperuser(const QString &database, const QStringList &statements);

    QString m_reason;
    QString m_host = QStringLiteral("127.0.0.1");
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_adminDatabase = QStringLiteral("postgres");
    QString m_dataDir;
    QString m_binDir;
    bool m_asPostgresUser = false;
    int m_databases = 0;
    bool m_rolesMade = false;
    PostgresLogins m_logins{QStringLiteral("zelto_propietario"), QStringLiteral("clave-del-propietario"),
                            QStringLiteral("zelto_oficina"), QStringLiteral("clave-de-oficina"),
                            QStringLiteral("zelto_auditoria"), QStringLiteral("clave-de-auditoria")};
};

} // namespace zelto::test
