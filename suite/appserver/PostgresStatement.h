#pragma once
// Client statements on PostgreSQL, past the Qt driver: PostgreSQL's own parser (the server's parser
// as a library) decides that the text is one query or change of rows, and the text goes to the server
// through libpq's extended query protocol, which refuses more than one command whatever quoting the
// text uses. Values are bound as parameters, never written into the text.

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

namespace zelto {

class ResultMeter;

//! What a client statement may be.
enum class PostgresStatementKind {
    Query,       //!< SELECT (also VALUES and WITH ... SELECT)
    DataChange,  //!< SELECT, INSERT, UPDATE or DELETE
};

//! What PostgreSQL's parser reads a statement as.
struct PostgresStatementInfo
{
    QString keyword;      //!< "SELECT", "INSERT", "UPDATE" or "DELETE": what it does (a query with a
                          //!< change in a common table expression is that change)
    bool writes = false;  //!< it changes rows
};

//! Parses the text with PostgreSQL's parser; fails with EDatabaseError (Spanish) when it is not one
//! statement of the kind allowed, or does not parse. A trailing ";" and comments are fine.
PostgresStatementInfo CheckPostgresStatement(const QString &text, PostgresStatementKind kind);

//! The rows of a statement, read whole.
struct StatementRows
{
    bool tuples = false;                 //!< the statement returned rows (a query, or RETURNING)
    QSqlRecord record;                   //!< column names, PostgreSQL type codes, length and precision
    QVector<QVector<QVariant>> rows;
    int affected = 0;                    //!< rows changed by an INSERT, UPDATE or DELETE
};

//! Runs one statement on the libpq connection under a QPSQL connection: the text with "$1".."$n"
//! markers and the values of them. `kind` is checked first (CheckPostgresStatement). Numbers of the
//! NUMERIC type come back as text when `exactDecimals`; timestamps (without zone) as the text the
//! server sent when `timestampsAsText` and VariantFromSql reads that text directly (ReadsAsStoredText),
//! else as local date-times. Fails with EDatabaseError carrying the server's message; a statement cut
//! by statement_timeout gets a Spanish message that says so. The rows are read one by one; a `meter`
//! that refuses one (ResultMeter) stops the statement there.
StatementRows RunPostgresStatement(QSqlDatabase &db, const QString &numberedText, const QVariantList &values,
                                  PostgresStatementKind kind, bool exactDecimals, bool timestampsAsText = false,
                                  ResultMeter *meter = nullptr);

//! What a user reads when a statement ran longer than the server's statement_timeout.
QString StatementTimeoutMessage();

//! The process id of the server backend of a QPSQL connection (0 when it is not open).
int PostgresBackendPid(const QSqlDatabase &db);

//! Whether the QPSQL connection still answers (its last exchange with the server did not break it).
bool PostgresConnectionOk(const QSqlDatabase &db);

//! Whether the QPSQL connection is inside a transaction block (also a failed one).
bool PostgresInTransaction(const QSqlDatabase &db);

//! Runs the server's own text (one or several statements, no values) on the connection as a simple
//! query; fails with EDatabaseError.
void RunPostgresServerText(QSqlDatabase &db, const QString &text);

} // namespace zelto
