#pragma once
// One session of the application server: its own database connection, the logged-in user, the
// company he works on, the providers and the remote functions. Nothing but the log-in functions
// answers before a login succeeds.

#include "platform/remote/IAppServer.h"
#include "suite/appserver/DatabaseCatalog.h"
#include "suite/appserver/EngineRights.h"
#include "suite/appserver/SqlText.h"
#include "suite/db/Schema.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace zelto {

//! Where a session's data lives.
struct ServerDatabase
{
    SqlEngine engine = SqlEngine::SQLite;
    QString databaseName;      //!< SQLite: the file path (empty: the default file); PostgreSQL: the database
    QString host;              //!< PostgreSQL only
    int port = 5432;
    QString userName;
    QString password;          //!< from the server's settings, never from code
};

struct ProviderDef;

//! The rights a permission text grants, decoded the way the master form decodes it: after the
//! company code `company` and the type letter come the letters edit, insert, delete, browse, print,
//! group update (two) and group delete (two); type D grants every record right, type A none.
RecordRights DecodeRecordRights(const QString &permissionText, int company);

class AppServerSession : public IAppServer
{
public:
    explicit AppServerSession(ServerDatabase database);
    ~AppServerSession() override;
    AppServerSession(const AppServerSession &) = delete;
    AppServerSession &operator=(const AppServerSession &) = delete;

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override;
    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override;
    Variant call(const QString &function, QVector<Variant> &byRefArgs) override;

    bool loggedIn() const { return m_loggedIn; }
    QString userCode() const { return m_user; }
    int currentCompany() const { return m_company; }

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
    //! The prepared statement of a provider's text, kept for the session's connection: only values
    //! are bound anew, the engine does not parse and plan the text again. It holds no rows: every
    //! run reads the database afresh, so the session's own writes are seen by the next run.
    QSqlQuery &preparedQuery(const QString &text);
    void bindParameters(QSqlQuery &q, const PreparedText &prepared,
                        const std::function<Variant(const QString &, TFieldType &)> &valueOf);
    //! The connection that runs client statements (providers, EjecutarSQL, the resolver): on SQLite
    //! the data file alone, under the authorizer; on PostgreSQL under a client role.
    QSqlDatabase &database();
    //! The server's own connection for login and session work: on SQLite the data file with the
    //! security file attached; on PostgreSQL the owner.
    QSqlDatabase &serverDatabase();
    QSqlDatabase openConnection(const QString &name);
    void closeDatabase();
    //! Gives the client connection the session's rights (after a login): the temporary triggers or
    //! settings and role, and the session's own rows of the user's companies and permissions.
    void prepareClientSession();
    //! On PostgreSQL the client connection reads only, but while one of these lives.
    class WriteWindow
    {
    public:
        explicit WriteWindow(AppServerSession &session);
        ~WriteWindow();
        WriteWindow(const WriteWindow &) = delete;
        WriteWindow &operator=(const WriteWindow &) = delete;

    private:
        AppServerSession &m_session;
    };
    //! The user's reading of an engine refusal.
    QString explain(const QString &engineText) const;
    //! The SQLite file of the security tables beside the data file.
    QString securityPath() const;
    void logout();
    QString engineServerName() const;
    //! The SQLite file the session opens (the default file when none was named).
    QString sqlitePath() const;

    // Log-in (AppServerLogin.cpp).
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
    QSqlQuery runStatement(const QString &commandText, const std::function<Variant(const QString &, TFieldType &)> &valueOf);
    //! Runs an internal statement with positional values (the server's own texts).
    QSqlQuery execInternal(const QString &sql, const QVariantList &values);
    //! The current server date-time.
    QDateTime serverNow();

    ServerDatabase m_settings;
    QString m_defaultSqlitePath;             // what Set_Appserver("LOCAL", "") returns to
    QString m_connectionName;
    QString m_serverConnectionName;
    QSqlDatabase m_db;
    QSqlDatabase m_server;
    std::unique_ptr<SqliteAuthorizer> m_authorizer;
    std::unique_ptr<DatabaseCatalog> m_catalog;
    bool m_open = false;

    bool m_loggedIn = false;
    QString m_user;
    QString m_type;
    QString m_program;
    QList<int> m_companies;
    int m_company = 0;
    qint64 m_loginRow = 0;
    QHash<QString, QString> m_lastCommand;   // provider (upper case) -> last command text opened
    QHash<QString, CommandTextInfo> m_commandTexts;               // command text -> what open() reads of it
    QHash<QString, std::shared_ptr<QSqlQuery>> m_preparedQueries;  // prepared text -> statement (this connection)
    struct PacketFields
    {
        QStringList origins;       // name and table of each column of the record described
        QVector<FieldDef> fields;
    };
    QHash<QString, PacketFields> m_packetFields;  // provider and command text -> columns, all from the catalog
    QHash<int, RecordRights> m_rights;       // company -> rights on the session's program
};

} // namespace zelto
