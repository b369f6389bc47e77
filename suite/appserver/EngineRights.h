#pragma once
// Rights the database engine enforces on the connection that runs client statements, whatever the
// statements look like. SQLite: an authorizer (no ATTACH, DETACH, PRAGMA but table_info,
// load_extension, structure changes or security tables; no write at all for an auditor) and
// temporary triggers per session that refuse a write whose old or new company the user may not
// write for that action. PostgreSQL: the session's companies and letters in custom settings read by
// the row-level policies, and SET ROLE to a role without privileges on the security tables.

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
    int decide(int action, const char *a1, const char *a2, const char *database);

private:
    void *m_handle = nullptr;
    bool m_trusted = false;
    bool m_readOnly = false;
    bool m_auditor = false;
    QString m_user;
    QString m_lastRefusal;
};

//! Runs one of the server's own statements (positional values; PostgreSQL prepares no utility
//! statement, so one without values runs as it is). Fails with EDatabaseError.
QSqlQuery RunServerStatement(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

//! Takes from a client connection the rights of its previous session: SQLite, its temporary triggers
//! (and the authorizer lets it write nothing); PostgreSQL, back to the owner (RESET ROLE) for the
//! server to prepare the next session.
void RevokeSessionRights(QSqlDatabase &db, SqlEngine engine, SqliteAuthorizer *authorizer);
//! Gives a client connection a session's rights: SQLite, the temporary triggers and the authorizer's
//! user; PostgreSQL, the settings the row policies read, read-only statements by default, and the
//! client or auditor role.
void GrantSessionRights(QSqlDatabase &db, SqlEngine engine, const SessionRights &rights, SqliteAuthorizer *authorizer);

//! The temporary triggers of a SQLite session on every company-scoped table (and the change log,
//! whose rows only their author writes and nobody changes afterwards).
QStringList SqliteSessionTriggers(const SessionRights &rights);

//! The custom settings of a PostgreSQL session (see SessionCompanySettings).
SessionCompanySettings PostgresSessionSettings(const SessionRights &rights);

//! The message a user reads for an engine refusal: the engine's own text for anything else.
QString ExplainEngineRefusal(SqlEngine engine, const QString &engineText, const QString &user, bool auditor,
                             const QString &authorizerReason);

} // namespace zelto
