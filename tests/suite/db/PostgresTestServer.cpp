#include "PostgresTestServer.h"

#include "platform/core/Exceptions.h"
#include "suite/db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUuid>
#include <unistd.h>

namespace zelto::test {

namespace {

bool IsPlainIdentifierList(const QString &text)
{
    static const QRegularExpression names(QStringLiteral("^[a-z_][a-z0-9_]*(,[a-z_][a-z0-9_]*)*$"));
    return names.match(text).hasMatch();
}

} // namespace

// The local static is built on the first call, so a binary that never asks for the server starts
// no cluster, and it is destroyed at normal exit, which stops the cluster.
PostgresTestServer &PostgresTestServer::instance()
{
    static PostgresTestServer server;
    return server;
}

PostgresTestServer::PostgresTestServer()
{
    // A named host is taken as given, without a trial connection; a wrong one shows up at the
    // first createDatabase(). m_dataDir stays empty here, which tells the destructor that the
    // server is not its own to stop.
    const QString host = qEnvironmentVariable("ZELTO_TEST_PG_HOST");
    if (!host.isEmpty()) {
        m_host = host;
        m_port = qEnvironmentVariableIntValue("ZELTO_TEST_PG_PORT");
        // An unset or non-numeric port variable reads as 0.
        if (m_port == 0)
            m_port = 5432;
        m_user = qEnvironmentVariable("ZELTO_TEST_PG_USER", QStringLiteral("postgres"));
        m_password = qEnvironmentVariable("ZELTO_TEST_PG_PASSWORD");
        m_adminDatabase = qEnvironmentVariable("ZELTO_TEST_PG_DATABASE", QStringLiteral("postgres"));
        return;
    }
    startPrivateCluster();
}

PostgresTestServer::~PostgresTestServer()
{
    if (m_dataDir.isEmpty())
        return;
    QString output;
    // Immediate mode skips the orderly shutdown, which costs nothing because the data is deleted
    // next. Waiting with -w keeps the folder from being removed under a running server.
    run(m_binDir + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"), QStringLiteral("immediate"),
                                               QStringLiteral("-w"), QStringLiteral("stop")},
        output);
    // The parent of m_dataDir also holds the log and the socket, so the whole folder goes.
    QDir(QFileInfo(m_dataDir).absolutePath()).removeRecursively();
}

// True only for a normal exit with code 0. A program that cannot be started also fails the wait
// and is reported as not finished.
bool PostgresTestServer::run(const QString &program, const QStringList &arguments, QString &output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    // The server refuses to run as root; as root the cluster belongs to the postgres account.
    if (m_asPostgresUser)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        // The second wait collects the killed process before the QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        output = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void PostgresTestServer::startPrivateCluster()
{
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &v : versions)
        if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
            m_binDir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
    if (m_binDir.isEmpty()) {
        m_reason = QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb) and ZELTO_TEST_PG_HOST is not set");
        return;
    }
    m_asPostgresUser = geteuid() == 0;
    const QString base = QDir::tempPath() + QStringLiteral("/zelto-pg-") + QUuid::createUuid().toString(QUuid::Id128);
    m_dataDir = base + QStringLiteral("/data");
    QDir().mkpath(base);
    if (m_asPostgresUser)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), base});
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    // The cluster's own superuser, as a site's cluster has it; the server never logs in as it.
    m_user = QStringLiteral("postgres");
    QString output;
    if (!run(m_binDir + QStringLiteral("/initdb"), {QStringLiteral("-D"), m_dataDir, QStringLiteral("-A"), QStringLiteral("trust"),
                                                    QStringLiteral("-U"), m_user, QStringLiteral("-E"), QStringLiteral("UTF8"),
                                                    QStringLiteral("--no-sync"), QStringLiteral("--locale=C")},
             output)) {
        m_reason = QStringLiteral("initdb failed: ") + output.right(400);
        m_dataDir.clear();
        QDir(base).removeRecursively();
        return;
    }
    // Every server session holds two connections (its own and the client statements'): room for the
    // tests that log in fifty clerks at once.
    QString options = QStringLiteral("-h 127.0.0.1 -p %1 -k %2 -F -c fsync=off -c max_connections=300").arg(m_port).arg(base);
    // A benchmark may ask for the statement statistics of the server (pg_stat_statements).
    const QString preload = qEnvironmentVariable("ZELTO_TEST_PG_PRELOAD");
    if (IsPlainIdentifierList(preload))
        options += QStringLiteral(" -c shared_preload_libraries=%1").arg(preload);
    if (!run(m_binDir + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), m_dataDir, QStringLiteral("-o"), options,
                                                    QStringLiteral("-l"), base + QStringLiteral("/log"), QStringLiteral("-w"),
                                                    QStringLiteral("start")},
             output))
        m_reason = QStringLiteral("the private PostgreSQL server did not start: ") + output.right(400);
}

QSqlDatabase PostgresTestServer::connectAs(const QString &connectionName, const QString &database, const QString &user,
                                           const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    db.open();
    return db;
}

QSqlDatabase PostgresTestServer::connect(const QString &connectionName, const QString &database)
{
    return connectAs(connectionName, database, m_user, m_password);
}

QSqlDatabase PostgresTestServer::connectOwner(const QString &connectionName, const QString &database)
{
    return connectAs(connectionName, database, m_logins.owner, m_logins.ownerPassword);
}

bool PostgresTestServer::runAsSuperuser(const QString &database, const QStringList &statements)
{
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = connect(connection, database);
        if (!db.isOpen())
            m_reason = QStringLiteral("cannot connect as the superuser: ") + db.lastError().text();
        for (const QString &statement : statements) {
            if (!m_reason.isEmpty())
                break;
            QSqlQuery q(db);
            if (!q.exec(statement))
                m_reason = QStringLiteral("the site's role statements failed (%1): %2").arg(statement.left(80), q.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return m_reason.isEmpty();
}

QString PostgresTestServer::createDatabase()
{
    if (!m_rolesMade) {
        try {
            if (!runAsSuperuser(m_adminDatabase, PostgresRoleStatements(m_logins)))
                return QString();
        } catch (const Exception &e) {
            m_reason = e.Message();
            return QString();
        }
        m_rolesMade = true;
    }
    const QString name = QStringLiteral("zelto_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_databases);
    if (!runAsSuperuser(m_adminDatabase, {QStringLiteral("CREATE DATABASE %1 OWNER %2 ENCODING 'UTF8' TEMPLATE template0").arg(name, m_logins.owner)})
        || !runAsSuperuser(name, PostgresDatabaseAdminStatements(m_logins)))
        return QString();
    return name;
}

QString PostgresTestServer::createDemoDatabase(const DemoOptions &options)
{
    const QString name = createDatabase();
    if (!available())
        return QString();
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = connectOwner(connection, name);
        try {
            if (!db.isOpen())
                throw EDatabaseError(db.lastError().text());
            PrepareSession(db);
            CreateSchema(db);
            db::SeedDemo(db, options);
        } catch (const Exception &e) {
            m_reason = QStringLiteral("cannot load the demo database: ") + e.Message();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return available() ? name : QString();
}

} // namespace zelto::test
