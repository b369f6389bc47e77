#pragma once
// One session of the application server: the logged-in user, the company he works on, the providers
// and the remote functions. It runs its statements on a database connection of its own (in-process)
// or on one lent to it for each call (the network server's pool); on either it first puts its rights.
// Nothing but the log-in functions answers before a login succeeds.

#include "platform/remote/IAppServer.h"
#include "suite/appserver/DatabaseCatalog.h"
#include "suite/appserver/EngineRights.h"
#include "suite/appserver/PostgresStatement.h"
#include "suite/appserver/SessionConnection.h"
#include "suite/appserver/SqlText.h"
#include "suite/db/Schema.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace zelto {

struct ProviderDef;
class ResultMeter;

//! The rights a permission text grants, decoded the way the master form decodes it: after the
//! company code `company` and the type letter come the letters edit, insert, delete, browse, print,
//! group update (two) and group delete (two); type D grants every record right, type A none.
RecordRights DecodeRecordRights(const QString &permissionText, int company);

//! What one open may bring back; 0 leaves a bound off. The network server sets them from its
//! settings; the in-process server, whose rows stay in the clerk's own program, sets none.
struct ResultLimits
{
    qint64 rows = 0;
    qint64 bytes = 0;   //!< the rows' size in the server's memory, roughly
};

class AppServerSession : public IAppServer
{
public:
    //! A session with a database connection of its own, opened at its first call.
    explicit AppServerSession(ServerDatabase database);
    //! A session that runs each call on a connection lent to it (attach): see ConnectionPool.
    struct Lent
    {
    };
    AppServerSession(ServerDatabase database, Lent);
    ~AppServerSession() override;
    AppServerSession(const AppServerSession &) = delete;
    AppServerSession &operator=(const AppServerSession &) = delete;

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override;
    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override;
    Variant call(const QString &function, QVector<Variant> &byRefArgs) override;

    bool loggedIn() const { return m_loggedIn; }
    //! Whether the last log-in call (ProgramLogin, EmitirSesion) was refused for its user and password.
    bool passwordRefused() const { return m_passwordRefused; }
    //! Answers a log-in call (ProgramLogin or EmitirSesion) with a refusal, as the call itself refuses,
    //! without looking at its user or password.
    Variant RefuseLogin(const QString &function, QVector<Variant> &args, const QString &reason);
    void setResultLimits(ResultLimits limits) { m_resultLimits = limits; }
    QString userCode() const { return m_user; }
    int currentCompany() const { return m_company; }

    //! The connection of the calls that follow (a lent session only; nullptr: none). The session puts
    //! its rights on it at its first statement, unless it already holds them.
    void attach(SessionConnection *connection);
    //! The serial of the session's log-in, which a connection holding its rights carries as tenant;
    //! 0 before a log-in.
    quint64 grant() const { return m_grant; }
    bool lent() const { return !m_own; }

    //! How long a session text issued by EmitirSesion stays valid when the caller names no time.
    static constexpr int DefaultSessionMinutes = 12 * 60;

private:
    using RemoteFunction = Variant (AppServerSession::*)(QVector<Variant> &);

    void requireLogin(const QString &what) const;
    //! Refuses a client statement that reads or (when `writes`) changes a security table.
    static void checkTableAccess(const QString &statement, bool writes);

    //! What open() reads of a client's command text. It depends on the text alone, so it is worked
    //! out once per text: the report's lookups send the same few texts for every row.
    struct CommandTextInfo
    {
        PreparedText prepared;
        QString keyword;          //!< first keyword of the prepared text
        bool changesData = false;
        QString unreadable;       //!< the first security table the text names, empty when none
        QString firstTable;
        QStringList tables;
    };
    const CommandTextInfo &commandTextInfo(const QString &commandText);
    DataPacket openChecked(const ProviderDef &provider, const QString &commandText, const CommandTextInfo &text, const ParamValues &params);
    //! The values of the text's parameters, in the order of its markers.
    QVariantList parameterValues(const PreparedText &prepared, const std::function<Variant(const QString &, TFieldType &)> &valueOf);
    //! The connection of the session's calls; fails when a lent session has none.
    SessionConnection &connection();
    //! The connection that runs client statements (providers, EjecutarSQL, the resolver): on SQLite
    //! the data file alone, under the authorizer; on PostgreSQL under a client role. It holds the
    //! session's rights (none before a log-in).
    QSqlDatabase &database();
    //! The server's own connection for login and session work: on SQLite the data file with the
    //! security file attached; on PostgreSQL the owner.
    QSqlDatabase &serverDatabase();
    //! A new log-in's rights on the client connection (see grantOn).
    void prepareClientSession();
    //! Gives the client connection the session's rights: the temporary triggers or settings and role,
    //! and the session's own rows of the user's companies and permissions; with no log-in, none.
    void grantOn(SessionConnection &connection);
    //! The user's reading of an engine refusal.
    QString explain(const QString &engineText) const;
    void logout();
    QString engineServerName() const;
    //! The SQLite file the session opens (the default file when none was named).
    QString sqlitePath() const;
    //! How client texts are read before the engine's parser sees them.
    TextCheck textCheck() const;
    //! Forgets the SQLite authorizers' last refusals before a client statement.
    static void clearRefusals(SessionConnection &c);

    // Log-in (AppServerLogin.cpp).
    //! ProgramLogin's second argument for a refused log-in.
    QVector<Variant> refusedLoginResult(const QString &reason, bool blocked) const;
    Variant ProgramLogin(QVector<Variant> &args);
    Variant EmitirSesion(QVector<Variant> &args);
    Variant Set_Appserver(QVector<Variant> &args);
    //! Whether the user exists, is not blocked and the password matches; otherwise the reason.
    bool checkPassword(const QString &user, const QString &password, QString &refusal, bool &blocked, QString &type);
    //! The stored permission text of the session's user on a program and company; false when none
    //! is stored (or it does not belong to that company and user type). `text` then denies everything.
    bool permissionText(const QString &program, int company, QString &text);
    //! Refuses (row by row) the delta rows of a company the user may not work on, and on the providers
    //! of the program's own records, the changes his permission letters deny.
    QVector<ApplyError> checkRights(const ProviderDef &provider, const Delta &delta);
    //! The session user's rights on the records of his program on a company (read once per company).
    RecordRights rightsOn(int company);

    // Remote functions of a logged-in session (AppServerFunctions.cpp).
    Variant BuscarFechaServidor(QVector<Variant> &args);
    Variant AsignaEmpresa(QVector<Variant> &args);
    Variant ActualizarSalidas(QVector<Variant> &args);
    Variant EjecutarSQL(QVector<Variant> &args);
    Variant DiviPol(QVector<Variant> &args);
    Variant BuscarPathProgramaArreglo(QVector<Variant> &args);

    //! Runs one statement with its ":NAME" parameters bound from `valueOf`; the prepared query is
    //! returned positioned before its first row.
    StatementRows runStatement(const QString &commandText, bool writes, const std::function<Variant(const QString &, TFieldType &)> &valueOf,
                               ResultMeter *meter = nullptr);
    //! Runs an internal statement with positional values (the server's own texts).
    QSqlQuery execInternal(const QString &sql, const QVariantList &values);
    //! The current server date-time.
    QDateTime serverNow();

    ServerDatabase m_settings;
    QString m_defaultSqlitePath;             // what Set_Appserver("LOCAL", "") returns to
    std::unique_ptr<SessionConnection> m_own;   // the session's own connection (not a lent session)
    SessionConnection *m_connection = nullptr;  // the connection of the current calls
    quint64 m_grant = 0;

    bool m_loggedIn = false;
    bool m_passwordRefused = false;
    ResultLimits m_resultLimits;
    QString m_user;
    QString m_type;
    QString m_program;
    QList<int> m_companies;
    int m_company = 0;
    qint64 m_loginRow = 0;
    QHash<QString, QString> m_lastCommand;   // provider (upper case) -> last command text opened
    QHash<QString, CommandTextInfo> m_commandTexts;               // command text -> what open() reads of it
    QHash<int, RecordRights> m_rights;       // company -> rights on the session's program
};

} // namespace zelto
