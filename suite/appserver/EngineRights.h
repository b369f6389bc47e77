#pragma once
// Rights the database engine enforces on the connection that runs client statements, whatever the
// statements look like. SQLite: an authorizer (no ATTACH, DETACH, PRAGMA but table_info,
// load_extension, structure changes or security tables; no write at all for an auditor) and
// temporary triggers per session that refuse a write whose old or new company the user may not
// write for that action. PostgreSQL: the client connection logs in as a role without privileges on
// the security tables; the session's companies and letters are in the owner's table of client
// connections, which the row-level policies read (see PostgresSessionTable).

#include "suite/db/Schema.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <QStringList>
#include <memory>

namespace zelto {

//! What a user may do to the records of a program on one company.
struct RecordRights
{
    bool insert = false;
    bool update = false;   //!< edit, or group update
    bool remove = false;   //!< delete, or group delete
};

//! What a session may write: the companies it works on, and per company its record rights on the
//! program's own records.
struct SessionRights
{
    QString user;
    bool auditor = false;
    QList<int> companies;
    QMap<int, RecordRights> programRights;  //!< company -> rights on the program's own records
};

//! The SQLite authorizer of one client connection.
class SqliteAuthorizer
{
public:
    //! Installs itself on the connection (QSQLITE); fails with EDatabaseError when the driver gives
    //! no SQLite handle. It stays installed for the life of the connection.
    explicit SqliteAuthorizer(QSqlDatabase &db);
    ~SqliteAuthorizer();
    SqliteAuthorizer(const SqliteAuthorizer &) = delete;
    SqliteAuthorizer &operator=(const SqliteAuthorizer &) = delete;

    void setSession(const QString &user, bool auditor);
    //! A connection that only reads the company tables through the session's temporary views
    //! (SqliteReaderViews, whose inner views are named `innerPrefix` + table): a read of
    //! main.<company table> outside them is refused, as are reads of the schema tables, and nothing
    //! is written.
    void setReader(const QString &innerPrefix) { m_readerPrefix = innerPrefix.toUpper(); }
    //! While one lives, the server's own statements (temporary tables and triggers) are allowed.
    class Trusted
    {
    public:
        explicit Trusted(SqliteAuthorizer &a) : m_a(a) { m_a.m_trusted = true; }
        ~Trusted() { m_a.m_trusted = false; }
        Trusted(const Trusted &) = delete;
        Trusted &operator=(const Trusted &) = delete;

    private:
        SqliteAuthorizer &m_a;
    };

    //! While one lives, statements are prepared for reading only (a provider's open).
    class ReadOnly
    {
    public:
        explicit ReadOnly(SqliteAuthorizer *a) : m_a(a) { if (m_a) m_a->m_readOnly = true; }
        ~ReadOnly() { if (m_a) m_a->m_readOnly = false; }
        ReadOnly(const ReadOnly &) = delete;
        ReadOnly &operator=(const ReadOnly &) = delete;

    private:
        SqliteAuthorizer *m_a;
    };

    //! The reason of the last refusal, in Spanish; empty when nothing was refused.
    QString lastRefusal() const { return m_lastRefusal; }
    void clearRefusal() { m_lastRefusal.clear(); }

    //! Called by SQLite for every action a statement would take.
    int decide(int action, const char *a1, const char *a2, const char *database, const char *view);

private:
    void *m_handle = nullptr;
    bool m_trusted = false;
    bool m_readOnly = false;
    bool m_auditor = false;
    QString m_readerPrefix;   // empty: not a reading connection
    QString m_user;
    QString m_lastRefusal;
};

//! Runs one of the server's own statements (positional values; PostgreSQL prepares no utility
//! statement, so one without values runs as it is). Fails with EDatabaseError.
QSqlQuery RunServerStatement(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

//! Begins a transaction that writes on a client connection: SQLite takes the write lock at once
//! (BEGIN IMMEDIATE: two writers wait for each other instead of one failing when it comes to write);
//! on PostgreSQL the connection reads only by default, and this transaction writes (BEGIN READ
//! WRITE). Fails with EDatabaseError.
void BeginWriteTransaction(QSqlDatabase &db, SqlEngine engine);

//! Whether the transaction begun on the connection is still open (an error may have ended it: SQLite
//! rolls back on a full disk or a trigger's ROLLBACK; a PostgreSQL connection may be gone).
bool TransactionAlive(QSqlDatabase &db, SqlEngine engine);

//! Takes from a client connection the rights and whatever else its previous session left on it:
//! SQLite, its temporary triggers (and the authorizer lets it write nothing); PostgreSQL, an open
//! transaction rolled back, then DISCARD ALL (temporary tables, settings back to those of the log-in,
//! prepared statements, advisory locks, notifications).
void RevokeSessionRights(QSqlDatabase &db, SqlEngine engine, SqliteAuthorizer *authorizer);
//! Gives a client connection a session's rights: SQLite, the temporary triggers and the authorizer's
//! user; PostgreSQL, one statement of the owner (`server`) that writes the rights of the connection's
//! server process to the session table.
void GrantSessionRights(QSqlDatabase &db, QSqlDatabase &server, SqlEngine engine, const SessionRights &rights,
                        SqliteAuthorizer *authorizer);

//! The companies a PostgreSQL session may read, insert, update and delete (the program's own
//! records), and write (the other company-scoped tables), as array texts ("{1,2}").
struct SessionCompanySettings
{
    QString read, insert, update, remove, write;
};

//! The temporary triggers of a SQLite session on every company-scoped table (and the change log,
//! whose rows only their author writes and nobody changes afterwards).
QStringList SqliteSessionTriggers(const SessionRights &rights);

//! The temporary views of a SQLite reading connection: each company-scoped table shadowed by a view
//! (same name; SQLite reads an unqualified name in temp first) of an inner view `innerPrefix` + table
//! that reads the rows of the session's companies (and of no company, where the table has such rows).
//! The reader's authorizer lets main.<table> be read by the inner view only: the innermost view is
//! what it is told, and a common table expression of the same name could stand for a view of the
//! table's name, never for one whose name the client cannot learn.
QStringList SqliteReaderViews(const SessionRights &rights, const QString &innerPrefix);
//! Whether SQLite's parser reads the text as a statement that only reads (sqlite3_stmt_readonly),
//! prepared on the reading connection without its refusals; false for one that does not prepare
//! there (a write on a table its views shadow).
bool SqliteReadsOnly(QSqlDatabase &reader, SqliteAuthorizer &authorizer, const QString &text);
//! Drops them (and the session's temporary tables) from a reading connection.
void DropSqliteReaderViews(QSqlDatabase &db, SqliteAuthorizer &authorizer);

//! The rows of a PostgreSQL session's rights (see SessionCompanySettings).
SessionCompanySettings PostgresSessionSettings(const SessionRights &rights);

//! The message a user reads for an engine refusal: the engine's own text for anything else.
QString ExplainEngineRefusal(SqlEngine engine, const QString &engineText, const QString &user, bool auditor,
                             const QString &authorizerReason);

} // namespace zelto
