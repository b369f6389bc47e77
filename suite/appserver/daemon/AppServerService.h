#pragma once
// The network service of zelto-appserver: each log-in gets a session of the same server core the
// in-process transport uses, and a random token bound to the client's connection. Every later call
// must carry that token from that connection; idle sessions are closed. The sessions share a pool of
// database connections: each call runs on a free one, which takes the session's rights first.

#include "platform/remote/net/zelto_appserver.grpc.pb.h"
#include "suite/appserver/daemon/DaemonSettings.h"
#include "suite/appserver/daemon/LoginThrottle.h"
#include "suite/appserver/daemon/ServerLog.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace zelto {
class AppServerSession;
class ConnectionPool;
} // namespace zelto

namespace zelto::appserverd {

class AppServerService final : public wire::AppServer::Service
{
public:
    explicit AppServerService(DaemonSettings settings);
    ~AppServerService() override;

    grpc::Status Login(grpc::ServerContext *context, const wire::CallRequest *request, wire::CallReply *reply) override;
    grpc::Status Open(grpc::ServerContext *context, const wire::OpenRequest *request, wire::Packet *reply) override;
    grpc::Status Apply(grpc::ServerContext *context, const wire::ApplyRequest *request, wire::ApplyReply *reply) override;
    grpc::Status Call(grpc::ServerContext *context, const wire::CallRequest *request, wire::CallReply *reply) override;
    grpc::Status Logout(grpc::ServerContext *context, const wire::Empty *request, wire::Empty *reply) override;

    //! New calls are refused from now on; calls already running finish.
    void StopAccepting() { m_stopping = true; }
    //! Waits until the calls running finish (at most `seconds`); true when none is left.
    bool WaitIdle(int seconds);
    //! Closes every session (after the server stopped).
    void CloseAll();

private:
    struct Entry
    {
        std::shared_ptr<AppServerSession> session;
        std::string peer;      // the connection it belongs to
        QString address;       // the client's address
        QString user;
        std::chrono::steady_clock::time_point lastUse;
    };

    //! The session of the call's token, or the refusal.
    grpc::Status find(grpc::ServerContext *context, const char *what, std::shared_ptr<Entry> &entry);
    void reapIdle();
    //! The sessions of a user and an address (a null one: any); the caller holds m_mutex.
    int sessionsOf(const QString &user, const QString &address) const;
    //! The refusal of one more session (of `user` when not null) from `address`, when a limit is
    //! reached; the caller holds m_mutex. `logged`: who asks, for the log.
    grpc::Status sessionLimit(const QString &user, const QString &address, const QString &logged);
    std::size_t maxMessageBytes() const { return static_cast<std::size_t>(m_settings.maxMessageMB) * 1024 * 1024; }

    DaemonSettings m_settings;
    LoginThrottle m_throttle;
    std::unique_ptr<ConnectionPool> m_pool;
    std::atomic<bool> m_trimMemory{false};   // a large or refused call left memory to give back
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_running{0};   // calls being served
    struct Running
    {
        explicit Running(std::atomic<int> &count) : n(count) { ++n; }
        ~Running() { --n; }
        std::atomic<int> &n;
    };
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Entry>> m_sessions;
    std::condition_variable m_wake;
    bool m_closing = false;
    std::thread m_reaper;
};

} // namespace zelto::appserverd
