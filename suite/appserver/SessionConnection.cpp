#include "suite/appserver/SessionConnection.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/PostgresStatement.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/Schema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace zelto {

// Qt keeps connection names in one registry for the whole process, so the UUID keeps sessions
// apart. The second name is built from m_connectionName, which must therefore stay declared before
// it in the class.
SessionConnection::SessionConnection(ServerDatabase settings)
    : m_settings(std::move(settings)),
      m_connectionName(QStringLiteral("zelto-appserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_serverConnectionName(m_connectionName + QStringLiteral("-servidor"))
{
}

SessionConnection::~SessionConnection()
{
    close();
}

void SessionConnection::reset(ServerDatabase settings)
{
    // Nothing is opened here, so wrong settings only show up as an exception at the next use.
    close();
    m_settings = std::move(settings);
}

void SessionConnection::close()
{
    // The statements belong to the connection, the column descriptions to its catalog.
    m_preparedQueries.clear();
    m_readerQueries.clear();
    m_packetFields.clear();
    m_catalog.reset();
    m_authorizer.reset();
    m_readerAuthorizer.reset();
    if (m_settings.engine == SqlEngine::PostgreSQL && m_server.isOpen()) {
        // The rights of the client connections go with them.
        for (const QSqlDatabase *db : {&m_writer, &m_auditor})
            if (const int pid = PostgresBackendPid(*db)) {
                try {
                    RunPostgresStatement(m_server, QStringLiteral("DELETE FROM %1 WHERE pid = $1").arg(PostgresSessionTable()), {pid},
                                         PostgresStatementKind::DataChange, false);
                } catch (const EDatabaseError &) {
                    // A connection that went away: the next server start clears its row.
                }
            }
    }
    m_db = QSqlDatabase();
    for (QSqlDatabase *db : {&m_writer, &m_auditor, &m_server, &m_reader}) {
        db->close();
        *db = QSqlDatabase();
    }
    for (const QString &name : {m_connectionName, m_connectionName + QStringLiteral("-auditor"), m_serverConnectionName,
                                m_connectionName + QStringLiteral("-lectura")})
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
    m_open = false;
    m_tenant = 0;
}

QString SessionConnection::sqlitePath() const
{
    return m_settings.databaseName.isEmpty() ? DefaultDatabasePath() : m_settings.databaseName;
}

QSqlDatabase SessionConnection::openOne(const QString &name, const QString &user, const QString &password, const QString &options)
{
    QSqlDatabase db;
    if (m_settings.engine == SqlEngine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqlitePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(m_settings.databaseName);
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(options);
    }
    if (!db.open())
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos: %1").arg(SqlErrorText(db.lastError())));
    PrepareSession(db);
    return db;
}

void CheckClientLogins(QSqlDatabase &server, const ServerDatabase &settings)
{
    const auto fix = QStringLiteral("El superusuario de PostgreSQL prepara los roles con zelto-appserver --config ARCHIVO --roles-sql.");
    if (settings.clientUser.isEmpty() || settings.auditorUser.isEmpty())
        throw EDatabaseError(QStringLiteral("Faltan UsuarioCliente y UsuarioAuditor en la sección [BaseDatos]: los programas entran a "
                                            "PostgreSQL con sus propios usuarios, sin poderes. %1").arg(fix));
    const StatementRows table = RunPostgresStatement(server, QStringLiteral("SELECT to_regclass('public.%1') IS NOT NULL").arg(PostgresSessionTable()),
                                                    {}, PostgresStatementKind::Query, false);
    if (table.rows.isEmpty() || !table.rows[0][0].toBool())
        throw EDatabaseError(QStringLiteral("La base de datos %1 no tiene la tabla de sesiones de los roles de los programas. %2")
                                 .arg(settings.databaseName, fix));
    for (const auto &[login, key] : {std::pair{settings.clientUser, QStringLiteral("UsuarioCliente")},
                                     std::pair{settings.auditorUser, QStringLiteral("UsuarioAuditor")}}) {
        const StatementRows r = RunPostgresStatement(
            server,
            QStringLiteral("SELECT r.rolsuper, r.rolbypassrls, r.rolcreaterole, "
                           "(SELECT c.relname::text FROM pg_class c WHERE c.relowner = r.oid ORDER BY c.relname LIMIT 1), "
                           "r.rolname = session_user OR pg_has_role(r.oid, session_user, 'MEMBER'), "
                           "pg_has_role(r.oid, 'pg_execute_server_program', 'MEMBER'), pg_has_role(r.oid, 'pg_read_server_files', 'MEMBER'), "
                           "pg_has_role(r.oid, 'pg_write_server_files', 'MEMBER'), "
                           "has_function_privilege(r.oid, 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE') "
                           "FROM pg_roles r WHERE r.rolname = $1"),
            {login}, PostgresStatementKind::Query, false);
        if (r.rows.isEmpty())
            throw EDatabaseError(QStringLiteral("No existe en PostgreSQL el usuario %1 de los programas (%2). %3").arg(login, key, fix));
        const QVector<QVariant> &row = r.rows[0];
        QString wrong;
        if (row[0].toBool())
            wrong = QStringLiteral("es superusuario (SUPERUSER)");
        else if (row[1].toBool())
            wrong = QStringLiteral("puede saltarse las políticas de filas (BYPASSRLS)");
        else if (row[2].toBool())
            wrong = QStringLiteral("puede crear roles (CREATEROLE)");
        else if (!row[3].isNull())
            wrong = QStringLiteral("es dueño de la tabla %1").arg(row[3].toString());
        else if (row[4].toBool())
            wrong = QStringLiteral("es miembro del dueño de la base de datos (%1)").arg(settings.userName);
        else if (row[5].toBool())
            wrong = QStringLiteral("es miembro de pg_execute_server_program");
        else if (row[6].toBool())
            wrong = QStringLiteral("es miembro de pg_read_server_files");
        else if (row[7].toBool())
            wrong = QStringLiteral("es miembro de pg_write_server_files");
        else if (row[8].toBool())
            wrong = QStringLiteral("puede cambiar la configuración de su sesión (set_config)");
        if (!wrong.isEmpty())
            throw EDatabaseError(QStringLiteral("El usuario de PostgreSQL %1 de los programas (%2) %3: el servidor de aplicaciones "
                                                "no trabaja con él. %4")
                                     .arg(login, key, wrong, fix));
    }
}

void SessionConnection::open()
{
    close();
    if (m_settings.engine == SqlEngine::SQLite) {
        const QString path = sqlitePath();
        // Opening a missing file would create an empty database; say what is wrong instead.
        if (!QFileInfo(path).isFile())
            throw EDatabaseError(QStringLiteral("No existe la base de datos %1. Créela con zelto-demodb o indique otra con Set_Appserver.").arg(path));
        if (!QFileInfo(SecurityDatabasePath(path)).isFile())
            throw EDatabaseError(QStringLiteral("No existe la base de seguridad %1 (usuarios y permisos) junto a la base de datos %2. "
                                                "Créelas de nuevo con zelto-demodb --force.")
                                     .arg(SecurityDatabasePath(path), path));
    }
    try {
        m_server = openOne(m_serverConnectionName, m_settings.userName, m_settings.password, QString());
        if (m_settings.engine == SqlEngine::SQLite) {
            m_writer = openOne(m_connectionName, QString(), QString(), QString());
            m_db = m_writer;
            // A data file of the time the security tables lived inside it would hand them to any
            // client statement.
            QSqlQuery q(m_db);
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND UPPER(name) IN ('%1')")
                            .arg(SecurityTableNames().join(QStringLiteral("', '")))))
                throw EDatabaseError(SqlErrorText(q.lastError()));
            if (q.next())
                throw EDatabaseError(QStringLiteral("La base de datos %1 guarda las tablas de seguridad junto a los datos: "
                                                    "créela de nuevo con zelto-demodb --force.")
                                         .arg(sqlitePath()));
            q.finish();
            m_authorizer = std::make_unique<SqliteAuthorizer>(m_db);
            // Before a login the client connection writes nothing.
            m_authorizer->setSession(QString(), true);
            // The queries' connection: until a session's views are on it, no company table reads.
            m_reader = openOne(m_connectionName + QStringLiteral("-lectura"), QString(), QString(), QString());
            m_readerAuthorizer = std::make_unique<SqliteAuthorizer>(m_reader);
            m_readerAuthorizer->setSession(QString(), true);
            m_readerPrefix = QStringLiteral("zelto_%1_").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
            m_readerAuthorizer->setReader(m_readerPrefix);
            AttachSecurityDatabase(m_server, SecurityDatabasePath(sqlitePath()));
            m_catalog = std::make_unique<DatabaseCatalog>(m_db, m_settings.engine);
        } else {
            CheckClientLogins(m_server, m_settings);
            // A database made before the program registry was closed to the programs still lets them
            // write it: the owner takes that back.
            QSqlQuery q(m_server);
            for (const QString &table : ProgramReadOnlyTableNames()) {
                if (!q.exec(QStringLiteral("SELECT has_table_privilege('%1', '%2', 'INSERT, UPDATE, DELETE')").arg(PostgresClientRole(), table.toLower()))
                    || !q.next())
                    throw EDatabaseError(SqlErrorText(q.lastError()));
                if (q.value(0).toBool() && !q.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1 FROM %2").arg(table, PostgresClientRole())))
                    throw EDatabaseError(SqlErrorText(q.lastError()));
            }
            // Rights of client connections that ended without the server (a crash) go.
            RunPostgresStatement(m_server,
                                 QStringLiteral("DELETE FROM %1 WHERE pid NOT IN (SELECT pid FROM pg_stat_activity)").arg(PostgresSessionTable()),
                                 {}, PostgresStatementKind::DataChange, false);
            // The catalog describes the tables as the owner sees them; the client logins open at their
            // first use.
            m_catalog = std::make_unique<DatabaseCatalog>(m_server, m_settings.engine);
        }
    } catch (...) {
        close();
        throw;
    }
    m_open = true;
}

void SessionConnection::openClient()
{
    QSqlDatabase &db = m_auditorSelected ? m_auditor : m_writer;
    if (!db.isOpen()) {
        const QString name = m_auditorSelected ? m_connectionName + QStringLiteral("-auditor") : m_connectionName;
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
        // What a session starts with, and what DISCARD ALL brings it back to: the log-in's settings.
        // Statements read only unless the server opens a write.
        const QString options = QStringLiteral("options='-c statement_timeout=%1 -c idle_in_transaction_session_timeout=%2 "
                                               "-c default_transaction_read_only=on -c DateStyle=ISO,DMY -c client_min_messages=warning'")
                                    .arg(qint64(m_settings.statementSeconds) * 1000)
                                    .arg(qint64(m_settings.idleTransactionSeconds) * 1000);
        db = openOne(name, m_auditorSelected ? m_settings.auditorUser : m_settings.clientUser,
                     m_auditorSelected ? m_settings.auditorPassword : m_settings.clientPassword, options);
        // A row of an earlier process with the same id gives this one nothing.
        SessionRights none;
        none.auditor = true;
        GrantSessionRights(db, m_server, m_settings.engine, none, nullptr);
        m_tenant = 0;
    }
    m_db = db;
}

void SessionConnection::selectClient(bool auditor)
{
    if (m_settings.engine != SqlEngine::PostgreSQL || auditor == m_auditorSelected)
        return;
    m_auditorSelected = auditor;
    m_tenant = 0;
    m_db = QSqlDatabase();
}

QSqlDatabase &SessionConnection::client()
{
    if (!m_open)
        open();
    if (m_settings.engine == SqlEngine::PostgreSQL && !m_db.isOpen())
        openClient();
    return m_db;
}

QSqlDatabase &SessionConnection::server()
{
    if (!m_open)
        open();
    return m_server;
}

DatabaseCatalog &SessionConnection::catalog()
{
    if (!m_open)
        open();
    return *m_catalog;
}

bool SessionConnection::answers()
{
    if (!m_open)
        return true;
    for (QSqlDatabase *db : {&m_writer, &m_auditor, &m_server, &m_reader}) {
        if (!db->isOpen())
            continue;
        QSqlQuery q(*db);
        if (!q.exec(QStringLiteral("SELECT 1")) || !q.next()) {
            close();
            return false;
        }
    }
    return true;
}

QSqlDatabase &SessionConnection::reader()
{
    QSqlDatabase &db = client();
    return m_settings.engine == SqlEngine::SQLite ? m_reader : db;
}

QSqlQuery &SessionConnection::preparedQuery(const QString &text, bool reading)
{
    QSqlDatabase &db = reading ? reader() : client();
    auto &queries = reading && m_settings.engine == SqlEngine::SQLite ? m_readerQueries : m_preparedQueries;
    if (const auto it = queries.constFind(text); it != queries.cend())
        return **it;
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    // Exact decimals from PostgreSQL; SQLite keeps its own number types.
    q->setNumericalPrecisionPolicy(m_settings.engine == SqlEngine::PostgreSQL ? QSql::HighPrecision : QSql::LowPrecisionDouble);
    if (!q->prepare(text))
        throw EDatabaseError(SqlErrorText(q->lastError()));
    // Free queries may differ at every call: a full set is dropped rather than grown without end.
    if (queries.size() >= 64)
        queries.clear();
    return **queries.insert(text, std::move(q));
}

void SessionConnection::forgetStatements()
{
    m_preparedQueries.clear();
    m_readerQueries.clear();
    // On PostgreSQL the catalog is read by the owner and no session changes what it describes; on
    // SQLite a session's temporary tables shadow the data file's.
    if (m_settings.engine == SqlEngine::PostgreSQL)
        return;
    m_packetFields.clear();
    if (m_catalog)
        m_catalog->clear();
}

} // namespace zelto
