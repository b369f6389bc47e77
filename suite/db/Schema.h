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

namespace zelto {

enum class SqlEngine { SQLite, PostgreSQL };

//! The database's own message of an error (its driver text when the database gave none).
QString SqlErrorText(const QSqlError &error);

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
