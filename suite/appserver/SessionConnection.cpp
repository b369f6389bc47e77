/*
 * Holds the two database connections of a session: m_db for client statements, with restricted
 * rights, and m_server, which reaches the security tables. Nothing opens until client(), server(),
 * catalog() or preparedQuery() is first called; open() then sets up both connections or neither.
 * Every teardown goes through close(), which also drops the cached statements and the catalog, so
 * references obtained earlier must not be used after it.
 */
#include "suite/appserver/SessionConnection.h"

#include "platform/core/Exceptions.h"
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
    m_packetFields.clear();
    m_catalog.reset();
    // The authorizer was built on m_db, so it goes while that connection is still open.
    m_authorizer.reset();
    m_db.close();
    // Qt expects no handle to remain when removeDatabase() runs, hence the empty objects assigned
    // before the names are removed.
    m_db = QSqlDatabase();
    m_server.close();
    m_server = QSqlDatabase();
    // The check matters because close() also runs before anything was opened and after an open
    // that failed halfway.
    for (const QString &name : {m_connectionName, m_serverConnectionName})
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
    m_open = false;
    m_tenant = 0;
}

QString SessionConnection::sqlitePath() const
{
    return m_settings.databaseName.isEmpty() ? DefaultDatabasePath() : m_settings.databaseName;
}

QSqlDatabase SessionConnection::openOne(const QString &name)
{
    QSqlDatabase db;
    if (m_settings.engine == SqlEngine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqlitePath());
        // A statement that meets another writer's lock waits up to 5000 ms before it fails as
        // busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(m_settings.databaseName);
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setUserName(m_settings.userName);
        db.setPassword(m_settings.password);
    }
    // On failure the name stays registered; the local handle is gone once the exception leaves,
    // and the close() in open() then removes the name.
    if (!db.open())
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos: %1").arg(SqlErrorText(db.lastError())));
    PrepareSession(db);
    return db;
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
        m_server = openOne(m_serverConnectionName);
        m_db = openOne(m_connectionName);
        if (m_settings.engine == SqlEngine::SQLite) {
            // A data file of the time the security tables lived inside it would hand them to any
            // client statement.
            QSqlQuery q(m_db);
            // The quotes around %1 complete the joined text: names A and B become IN ('A', 'B').
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND UPPER(name) IN ('%1')")
                            .arg(SecurityTableNames().join(QStringLiteral("', '")))))
                throw EDatabaseError(SqlErrorText(q.lastError()));
            if (q.next())
                throw EDatabaseError(QStringLiteral("La base de datos %1 guarda las tablas de seguridad junto a los datos: "
                                                    "créela de nuevo con zelto-demodb --force.")
                                         .arg(sqlitePath()));
            // Ends the read so that no statement stays active on m_db while its authorizer is
            // installed.
            q.finish();
            m_authorizer = std::make_unique<SqliteAuthorizer>(m_db);
            // Before a login the client connection writes nothing.
            m_authorizer->setSession(QString(), true);
            // The security file is attached to m_server alone; client statements run on m_db,
            // where it is not attached.
            AttachSecurityDatabase(m_server, SecurityDatabasePath(sqlitePath()));
        } else {
            // Under SET ROLE the session user stays the owner: a client role that could set
            // settings could take the owner's role back.
            QSqlQuery q(m_server);
            // Opening continues only on a definite "false": a failed query (a missing role, for
            // example), an empty result and a granted privilege all give the same error.
            if (!q.exec(QStringLiteral("SELECT has_function_privilege('%1', 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE')")
                            .arg(PostgresClientRole()))
                || !q.next() || q.value(0).toBool())
                throw EDatabaseError(QStringLiteral("La base de datos %1 no tiene preparados los roles de los programas (%2, %3): "
                                                    "créela con el esquema del servidor de aplicaciones.")
                                         .arg(m_settings.databaseName, PostgresClientRole(), PostgresAuditorRole()));
            // A database made before the program registry was closed to the programs still lets them
            // write it: the owner takes that back.
            for (const QString &table : ProgramReadOnlyTableNames()) {
                // With a comma-separated list PostgreSQL answers true if the role holds at least
                // one of the privileges, so a leftover DELETE alone triggers the REVOKE of all
                // three.
                if (!q.exec(QStringLiteral("SELECT has_table_privilege('%1', '%2', 'INSERT, UPDATE, DELETE')").arg(PostgresClientRole(), table.toLower()))
                    || !q.next())
                    throw EDatabaseError(SqlErrorText(q.lastError()));
                if (q.value(0).toBool() && !q.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1 FROM %2").arg(table, PostgresClientRole())))
                    throw EDatabaseError(SqlErrorText(q.lastError()));
            }
            // SET ROLE lasts for the connection, so m_db works as the auditor role from here until
            // another SET ROLE.
            QSqlQuery r(m_db);
            if (!r.exec(QStringLiteral("SET client_min_messages = warning")) || !r.exec(QStringLiteral("SET ROLE %1").arg(PostgresAuditorRole())))
                throw EDatabaseError(SqlErrorText(r.lastError()));
        }
    } catch (...) {
        // q and r are already destroyed at this point, so the connections can be removed. m_open
        // stays false and the next use starts again from the beginning.
        close();
        throw;
    }
    m_catalog = std::make_unique<DatabaseCatalog>(m_db, m_settings.engine);
    // Set last, so the accessors never take a half-prepared pair for an open one.
    m_open = true;
}

QSqlDatabase &SessionConnection::client()
{
    if (!m_open)
        open();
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
    // With nothing open there is nothing stale to report; the next use opens fresh connections.
    if (!m_open)
        return true;
    for (QSqlDatabase *db : {&m_db, &m_server}) {
        QSqlQuery q(*db);
        if (!q.exec(QStringLiteral("SELECT 1")) || !q.next()) {
            // One silent connection closes both, since they are only ever opened as a pair.
            close();
            return false;
        }
    }
    return true;
}

QSqlQuery &SessionConnection::preparedQuery(const QString &text)
{
    // Comes before the lookup because it may open the connections, which empties the cache.
    QSqlDatabase &db = client();
    if (const auto it = m_preparedQueries.constFind(text); it != m_preparedQueries.cend())
        return **it;
    auto q = std::make_shared<QSqlQuery>(db);
    q->setForwardOnly(true);
    // Exact decimals from PostgreSQL; SQLite keeps its own number types.
    q->setNumericalPrecisionPolicy(m_settings.engine == SqlEngine::PostgreSQL ? QSql::HighPrecision : QSql::LowPrecisionDouble);
    // A text that fails to prepare throws before the cache is touched, so the stored statements
    // survive. With 64 stored, a new valid text clears them all and leaves a cache of one; use a
    // returned reference before asking for another statement.
    if (!q->prepare(text))
        throw EDatabaseError(SqlErrorText(q->lastError()));
    // Free queries may differ at every call: a full set is dropped rather than grown without end.
    if (m_preparedQueries.size() >= 64)
        m_preparedQueries.clear();
    return **m_preparedQueries.insert(text, std::move(q));
}

void SessionConnection::forgetStatements()
{
    // Unlike close(), this keeps both connections and the catalog object, emptying only what was
    // cached. The catalog does not exist before the first open, hence the test.
    m_preparedQueries.clear();
    m_packetFields.clear();
    if (m_catalog)
        m_catalog->clear();
}

} // namespace zelto
