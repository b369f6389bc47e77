/*
 * Builds AppServerSession objects over SQLite for connections served in the same process, and
 * gives tests a login made of three remote calls. Their order matters: the session must be on the
 * right file before a session text is issued, and the login request carries that text.
 */
#include "suite/appserver/InProcessServer.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/AppServerSession.h"

namespace zelto::appserver {

void RegisterInProcessTransport()
{
    SDCOMConnection::RegisterTransport(SDCOMConnection::TransportKind::InProcess,
                                       [](const SDCOMConnection &) { return CreateInProcessServer(); });
}

std::unique_ptr<IAppServer> CreateInProcessServer(const QString &sqlitePath)
{
    ServerDatabase database;
    database.engine = SqlEngine::SQLite;
    database.databaseName = sqlitePath;
    return std::make_unique<AppServerSession>(database);
}

Variant LoginForTest(SDCOMConnection &connection, const QString &sqlitePath, const QString &user, const QString &password,
                     int company, const QString &program)
{
    connection.AppServer().Call(QStringLiteral("Set_Appserver"), {QStringLiteral("LOCAL"), sqlitePath});
    // Call() writes back into this vector: afterwards element 2 holds the session text used in the
    // request below, and element 3 the message when the result is not 0.
    QVector<Variant> issue = {user, password, QString(), QString()};
    if (connection.AppServer().Call(QStringLiteral("EmitirSesion"), issue).ToInt() != 0)
        throw EDatabaseError(issue[3].DisplayText());
    const QVector<Variant> request = {issue[2], user, password, QStringLiteral("D"), company, program,
                                      QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    QVector<Variant> login = {Variant(request), Variant(), QString()};
    const int code = connection.AppServer().Call(QStringLiteral("ProgramLogin"), login).ToInt();
    // Only code 1 throws; with any other code the caller gets whatever the login left in element
    // 1.
    if (code == 1)
        throw EDatabaseError(login[2].DisplayText());
    return login[1];
}

} // namespace zelto::appserver
