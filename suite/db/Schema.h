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

//! The PostgreSQL roles client statements run under (SET ROLE per session): the first may read and
//! change the data tables, the second (auditors) only read them; neither has any privilege on the
//! security tables, and row-level security limits both to the session's companies and letters.
QString PostgresClientRole();
QString PostgresAuditorRole();
//! The custom settings the server sets at login and the row-level policies read: comma-separated
//! company codes the session may read, insert, update and delete (the program's own records), and
//! write (the other company-scoped tables).
struct SessionCompanySettings
{
    QString read, insert, update, remove, write;
};
//! The statements that give a PostgreSQL database its client roles, their privileges and the row
//! policies of every company-scoped table (CreateSchema runs them). They need a superuser or the
//! owner of the database and of the role-setting function.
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
