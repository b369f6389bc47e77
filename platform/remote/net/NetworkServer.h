#pragma once
// The network transport: what an SDCOMConnection with a non-empty computer name reaches. It talks to
// zelto-appserver over TLS at host:port from the server registration settings
// ("<Zelto root>/Version/Servidores.ini", section [ServidorRed]: Puerto, CertificadoCA, and for sites
// that ask for client certificates CertificadoCliente and ClaveCliente; SegundosEspera, the deadline of
// each call). The log-in functions open the session on the server; the token it answers travels on
// every later call.
//
// The computer name may list several servers of one database ("equipo1,equipo2:7443"): the client
// uses the first that answers and, when the one in use stops answering, moves to the next before the
// next call and logs in there again with the same log-in. A call already sent whose answer was lost is
// never sent again on its own (whether it was done is not known): the clerk's typing stays on screen.

#include "platform/remote/IAppServer.h"

#include <QString>
#include <QVector>
#include <memory>

namespace zelto {

class SDCOMConnection;

namespace net {

//! One server of the list: a host name or address and its port.
struct NetworkEndpoint
{
    QString host;
    int port = 0;
    //! "host:port", with an IPv6 address in brackets, as gRPC names a target.
    QString Target() const;
};

struct NetworkSettings
{
    QVector<NetworkEndpoint> servers;   //!< in the order they are tried
    QString caFile;          //!< the certificate authority that signed the server's certificate
    QString clientCertFile;  //!< optional
    QString clientKeyFile;   //!< optional
    int deadlineSeconds = 60;

    //! The settings for a computer name ("host", "host:port", "[v6 address]:port", or several of
    //! them separated by commas), read from the registration file. Fails with EDatabaseError when they
    //! are missing or unreadable.
    static NetworkSettings ForComputer(const QString &computerName);

    //! The servers a computer name lists (a server without a port gets `defaultPort`, 0 when the
    //! registration file gives none). Fails with EDatabaseError for an empty entry or a wrong port.
    static QVector<NetworkEndpoint> ParseServers(const QString &computerName, int defaultPort);
};

//! Installs the network transport as the one of connections with a non-empty computer name.
void RegisterNetworkTransport();

//! A client of the server at these settings (connects lazily: the first call reaches it).
std::unique_ptr<IAppServer> CreateNetworkServer(const NetworkSettings &settings);

} // namespace net
} // namespace zelto
