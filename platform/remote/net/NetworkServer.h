#pragma once
// The network transport: what an SDCOMConnection with a non-empty computer name reaches. It talks to
// zelto-appserver over TLS at host:port from the server registration settings
// ("<Zelto root>/Version/Servidores.ini", section [ServidorRed]: Puerto, CertificadoCA, and for sites
// that ask for client certificates CertificadoCliente and ClaveCliente; SegundosEspera, the deadline of
// each call). The log-in functions open the session on the server; the token it answers travels on
// every later call.

#include "platform/remote/IAppServer.h"

#include <QString>
#include <memory>

namespace zelto {

class SDCOMConnection;

namespace net {

struct NetworkSettings
{
    QString host;
    int port = 0;
    QString caFile;          //!< the certificate authority that signed the server's certificate
    QString clientCertFile;  //!< optional
    QString clientKeyFile;   //!< optional
    int deadlineSeconds = 60;

    //! The settings for a computer name ("host" or "host:port"), read from the registration file.
    //! Fails with EDatabaseError when they are missing or unreadable.
    static NetworkSettings ForComputer(const QString &computerName);
};

//! Installs the network transport as the one of connections with a non-empty computer name.
void RegisterNetworkTransport();

//! A client of the server at these settings (connects lazily: the first call reaches it).
std::unique_ptr<IAppServer> CreateNetworkServer(const NetworkSettings &settings);

} // namespace net
} // namespace zelto
