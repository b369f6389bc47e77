#pragma once
// The suite's schema for the two engines the application server runs on, and the few engine-dependent
// details (session settings, how a date-time is stored) that the server and the demo data share.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zelto {

enum class SqlEngine { SQLite, PostgreSQL };

//! The database's own message of an error (its driver text when the database gave none), without
//! the statement text the engine quotes (WithoutStatementText). A connection that went away reads
//! kLostConnection.
QString SqlErrorText(const QSqlError &error);

//! What a user reads when the database connection went away during a call.
extern const char *const kLostConnection;

//! An engine's or driver's message without the statement it quotes: PostgreSQL's "LINE n:", its caret
//! line, QUERY, STATEMENT and CONTEXT lines; a message that still names a statement the driver built
//! (its prepared statements) reads as a refused statement.
QString WithoutStatementText(const QString &message);

//! Refuses (EDatabaseError) a text holding the NUL character, which PostgreSQL keeps in no text: its
//! driver would cut the value there and the statement would fail with its own text in the message.
void RefuseNulCharacter(const QString &text);

//! Prepares the statement on the query, binds the values by position and runs it; fails with
//! EDatabaseError carrying the database's message.
void ExecPrepared(QSqlQuery &query, const QString &sql, const QVariantList &values);

//! The engine of an open or configured connection (QSQLITE or QPSQL); other drivers fail with
//! EDatabaseError.
SqlEngine EngineOf(const QSqlDatabase &db);
//! The driver name the suite gives the engine ("SQLITE", "PG"), as the login answers it.
QString EngineDriverName(SqlEngine engine);
//! "sqlite" / "postgresql" (and "pg") to an engine; fails with EDatabaseError for any other text.
SqlEngine EngineFromName(const QString &name);

//! The whole DDL text for the engine.
QString SchemaDdl(SqlEngine engine);
//! The DDL split into its statements, in order.
QStringList SchemaStatements(SqlEngine engine);
//! The names of the tables the schema creates, upper case, in creation order.
QStringList SchemaTableNames();

//! The security tables: users and their password hashes, their companies and permission texts,
//! session-text digests and the program entry log. No client statement reaches them: on SQLite they
//! live in a file of their own (attached as SecuritySchemaName() by the server's own connection
//! only), on PostgreSQL the client roles have no privilege on them.
const QStringList &SecurityTableNames();
bool IsSecurityTable(const QString &upperName);
//! Tables the programs read and never write: the program registry, whose paths the hosts open when a
//! clerk clicks an information label. A clerk who could change a path would have every other
//! clerk's computer run what he chose. Only the site's administration (the owner) writes them.
const QStringList &ProgramReadOnlyTableNames();
bool IsProgramReadOnlyTable(const QString &upperName);
//! "seguridad": the name the security file is attached under on SQLite.
QString SecuritySchemaName();
//! Attaches the SQLite file of the security tables to a connection (created empty when missing).
void AttachSecurityDatabase(QSqlDatabase &db, const QString &securityPath);

//! A table whose rows belong to a company (it has a COD_EMPR column), outside the security tables.
struct CompanyTable
{
    QString name;           //!< upper case
    bool nullable = false;  //!< COD_EMPR may be NULL (rows of no particular company)
};
//! Every company-scoped table of the schema, in creation order.
const QVector<CompanyTable> &CompanyScopedTables();
//! The module's own records, whose inserts, edits and deletes the permission letters decide.
const QStringList &ProgramRecordTables();

//! The PostgreSQL group roles that hold the privileges of client statements: the first may read and
//! change the data tables, the second (auditors) only read them; neither has any privilege on the
//! security tables but SELECT of the user's own rows of GN_UEMPR and GN_PERMI, and row-level
//! security limits both to the session's companies and letters. Nobody logs in as them: the client
//! logins (PostgresLogins) are members.
QString PostgresClientRole();
QString PostgresAuditorRole();
//! The owner's table of each client connection's rights (by the connection's server process id),
//! read by the row policies through SECURITY DEFINER functions: zelto_empresas(action) ('empresas',
//! 'adicionar', 'modificar', 'eliminar', 'escribir') and zelto_usuario().
QString PostgresSessionTable();

//! The roles of a site: the schema owner (the server's own connection) and the two client logins
//! (writer and auditor), with their passwords (from the server's settings, never from code).
struct PostgresLogins
{
    QString owner, ownerPassword;
    QString client, clientPassword;
    QString auditor, auditorPassword;
};
//! Fails with EDatabaseError when a name is no plain lower-case role name or two of them are the same.
void CheckPostgresLogins(const PostgresLogins &logins);
//! The superuser's statements that make (or bring to this layout) the roles of the cluster: the groups
//! without login, the owner and the two logins without any power (NOSUPERUSER NOCREATEDB NOCREATEROLE
//! NOREPLICATION NOBYPASSRLS), each login in its group only. They may run again.
QStringList PostgresRoleStatements(const PostgresLogins &logins);
//! The superuser's statements inside the site's database: the owner owns it and what is in its public
//! schema, only the logins connect, and no client can change its settings (set_config) or take an
//! advisory lock that outlives its transaction.
QStringList PostgresDatabaseAdminStatements(const PostgresLogins &logins);
//! The whole script for psql run by the superuser: the roles, the database when missing, its
//! administration and, when it has the schema already, the grants and policies of
//! PostgresSecurityStatements run as the owner. A database of an earlier layout is brought to this one
//! by running it. `zelto-appserver --roles-sql` prints it from the server's settings.
QString PostgresSiteScript(const PostgresLogins &logins, const QString &database);
//! The owner's statements that give the schema its privileges for the groups, the session table and
//! its functions, and the row policies of every company-scoped table (CreateSchema runs them). The
//! roles must exist (PostgresRoleStatements).
QStringList PostgresSecurityStatements();

//! Statements every connection runs right after it opens (foreign keys on SQLite; ISO, DMY date style
//! on PostgreSQL).
QStringList SessionSetupStatements(SqlEngine engine);
//! Runs SessionSetupStatements on an open connection; fails with EDatabaseError.
void PrepareSession(QSqlDatabase &db);

//! Creates every table in one transaction; fails with EDatabaseError naming the statement, and leaves
//! the database without any of them.
void CreateSchema(QSqlDatabase &db);

//! The value to bind for a date-time: ISO text "yyyy-MM-dd hh:mm:ss" on SQLite, the date-time itself on
//! PostgreSQL. An invalid date-time binds NULL.
QVariant DateTimeToSql(SqlEngine engine, const QDateTime &value);
//! Reads what a date-time column holds: a QDateTime or QDate, or ISO text ("yyyy-MM-dd", with
//! " hh:mm:ss[.zzz]" or a "T" separator). An invalid QDateTime when it is none of these.
QDateTime SqlToDateTime(const QVariant &value);

//! The short date format of a session on the engine: the format its date literals are read in.
QString SessionShortDateFormat(SqlEngine engine);

} // namespace zelto
