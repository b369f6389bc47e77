// Compiled into every target that links the network transport (an interface source), so that a
// connection with a computer name reaches zelto-appserver without anyone registering it.
#include "platform/remote/net/NetworkServer.h"

namespace {

const bool kNetworkRegistered = [] {
    zelto::net::RegisterNetworkTransport();
    return true;
}();

} // namespace
