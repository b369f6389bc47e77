#pragma once
// The module form's one connection to the application server. A non-empty computer name reaches the
// network server at that host; an empty one (the alternative registration) gets the in-process server.
// The transports themselves live above the platform and register here by kind.

#include "platform/core/Variant.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/RemoteServer.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <memory>

namespace zelto {

class SDCOMConnection;

//! Late-bound access to the server's remote functions: `conn->AppServer().Call("BuscarFechaServidor")`.
class TAppServerProxy
{
public:
    explicit TAppServerProxy(SDCOMConnection *connection) : m_connection(connection) {}
    //! Arguments by reference: the server may change them and they come back changed.
    Variant Call(const QString &function, QVector<Variant> &byRefArgs) const;
    //! Arguments by value only.
    Variant Call(const QString &function, std::initializer_list<Variant> args = {}) const;

private:
    SDCOMConnection *m_connection;
};

class SDCOMConnection : public QObject, public IRemoteServer
{
    Q_OBJECT
public:
    enum class TransportKind { InProcess, Network };
    using TransportFactory = std::function<std::unique_ptr<IAppServer>(const SDCOMConnection &)>;

    explicit SDCOMConnection(QObject *owner = nullptr);
    ~SDCOMConnection() override;

    // Connection settings (the DCOM registration and the maker's own alternative registration).
    QString ComputerName;
    QString ServerGUID;
    QString ServerName;
    QString SServerGUID;
    QString SServerName;
    QString SPublicKeyToken;

    std::function<void(SDCOMConnection *)> BeforeConnect;
    std::function<void(SDCOMConnection *)> AfterConnect;
    std::function<void(SDCOMConnection *)> AfterDisconnect;

    bool Connected() const { return static_cast<bool>(m_server); }
    void SetConnected(bool value);
    //! Fails with EDatabaseError when no transport answers for these settings.
    void Open();
    void Close();

    TAppServerProxy AppServer() { return TAppServerProxy(this); }
    IAppServer *AppServerInterface() override;

    //! Which transport these settings select.
    TransportKind Kind() const { return ComputerName.trimmed().isEmpty() ? TransportKind::InProcess : TransportKind::Network; }

    //! Installs the transport for a kind (the module does this at load; tests install doubles).
    static void RegisterTransport(TransportKind kind, TransportFactory factory);
    static bool HasTransport(TransportKind kind);

    //! Uses the given server directly (tests, and hosts that already hold one). Takes ownership.
    void AttachServer(std::unique_ptr<IAppServer> server);

private:
    std::unique_ptr<IAppServer> m_server;
};

} // namespace zelto
