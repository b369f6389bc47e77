#pragma once
// A PostgreSQL server for one test binary: the one the environment names (ZELTO_TEST_PG_HOST,
// _PORT, _USER, _PASSWORD, _DATABASE), or else a private cluster started on loopback in a temporary
// folder and stopped at exit. When neither can be had, `skipReason()` says why.

#include "suite/db/DemoFixture.h"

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
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    //! Creates a new empty database and returns its name.
    QString createDatabase();
    //! A new database with the schema and the demo data; its name. When that fails the server is no
    //! longer available() and skipReason() says why.
    QString createDemoDatabase(const DemoOptions &options);
    //! An open QPSQL connection (registered under `connectionName`) to a database of this server.
    QSqlDatabase connect(const QString &connectionName, const QString &database);

    ~PostgresTestServer();
    PostgresTestServer(const PostgresTestServer &) = delete;
    PostgresTestServer &operator=(const PostgresTestServer &) = delete;

private:
    PostgresTestServer();
    void startPrivateCluster();
    bool run(const QString &program, const QStringList &arguments, QString &output);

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
};

} // namespace zelto::test
