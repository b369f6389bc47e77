#pragma once
// What a client dataset needs of its connection: the application server interface. SDCOMConnection
// implements it; tests hand a double.

#include "platform/remote/IAppServer.h"

namespace zelto {

class IRemoteServer
{
public:
    virtual ~IRemoteServer() = default;
    //! The server of the connection, connecting first when needed. Fails with EDatabaseError (or the
    //! connection's own error) when it cannot be reached.
    virtual IAppServer *AppServerInterface() = 0;
};

} // namespace zelto
