#pragma once
// What a client dataset needs of its connection: the application server behind it.

namespace zelto {

class IAppServer;

class IRemoteServer
{
public:
    virtual ~IRemoteServer() = default;
    //! The server interface, connecting on first use. Fails with EDatabaseError when it cannot connect.
    virtual IAppServer *AppServerInterface() = 0;
};

} // namespace zelto
