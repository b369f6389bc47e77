// Compiled into every target that links the application server (an interface source), so that a
// connection with an empty computer name reaches the in-process server without anyone registering it.
#include "suite/appserver/InProcessServer.h"

namespace {

const bool kInProcessRegistered = [] {
    zelto::appserver::RegisterInProcessTransport();
    return true;
}();

} // namespace
