/*
 * Holds a connection's single server object and creates it on demand from a process-wide table of
 * factories keyed by transport kind. AppServerInterface opens the connection when needed, so a
 * call through the proxy connects on first use. The factory for the selected kind must be
 * registered before Open runs. Whether m_server is set is the only record of being connected.
 */
#include "platform/remote/SDCOMConnection.h"

#include "platform/core/Exceptions.h"

#include <QHash>

namespace zelto {

namespace {
QHash<int, SDCOMConnection::TransportFactory> &transports()
{
    // Built on first use, so static initialisers in other sources can register whatever order they
    // run in.
    static QHash<int, SDCOMConnection::TransportFactory> table;
    return table;
}
} // namespace

Variant TAppServerProxy::Call(const QString &function, QVector<Variant> &byRefArgs) const
{
    return m_connection->AppServerInterface()->call(function, byRefArgs);
}

Variant TAppServerProxy::Call(const QString &function, std::initializer_list<Variant> args) const
{
    // The server's changes to the arguments land in this copy and are dropped.
    QVector<Variant> copy(args);
    return Call(function, copy);
}

SDCOMConnection::SDCOMConnection(QObject *owner) : QObject(owner) {}

// The server is destroyed without passing through Close, so AfterDisconnect does not run.
SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::RegisterTransport(TransportKind kind, TransportFactory factory)
{
    // A later registration for the same kind replaces the earlier one.
    transports().insert(static_cast<int>(kind), std::move(factory));
}

bool SDCOMConnection::HasTransport(TransportKind kind) { return transports().contains(static_cast<int>(kind)); }

void SDCOMConnection::AttachServer(std::unique_ptr<IAppServer> server)
{
    // Closing first lets the previous server's AfterDisconnect run before BeforeConnect. A null
    // server leaves the connection closed.
    Close();
    if (BeforeConnect)
        BeforeConnect(this);
    m_server = std::move(server);
    if (m_server && AfterConnect)
        AfterConnect(this);
}

void SDCOMConnection::Open()
{
    if (m_server)
        return;
    // Runs before Kind() is read, so the hook can still set ComputerName and thereby choose the
    // transport.
    if (BeforeConnect)
        BeforeConnect(this);
    const auto it = transports().constFind(static_cast<int>(Kind()));
    if (it == transports().constEnd()) {
        if (Kind() == TransportKind::Network)
            throw EDatabaseError(QStringLiteral("No se puede conectar con el servidor de aplicaciones en \"%1\": "
                                                "esta instalación no tiene el transporte de red.")
                                     .arg(ComputerName.trimmed()));
        throw EDatabaseError(QStringLiteral("No se puede conectar con el servidor de aplicaciones: "
                                            "no hay servidor local instalado."));
    }
    // If the factory throws, m_server is still empty and a later Open starts afresh.
    std::unique_ptr<IAppServer> server = (*it)(*this);
    if (!server)
        throw EDatabaseError(QStringLiteral("No se puede conectar con el servidor de aplicaciones."));
    // Stored before the hook, so AfterConnect can call the server without opening again.
    m_server = std::move(server);
    if (AfterConnect)
        AfterConnect(this);
}

void SDCOMConnection::Close()
{
    if (!m_server)
        return;
    m_server.reset();
    if (AfterDisconnect)
        AfterDisconnect(this);
}

void SDCOMConnection::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

IAppServer *SDCOMConnection::AppServerInterface()
{
    Open();
    // The connection keeps ownership; the pointer is valid until Close, AttachServer or
    // destruction.
    return m_server.get();
}

} // namespace zelto
