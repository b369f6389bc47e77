#pragma once
// The network service of zelto-appserver: each log-in gets a session of the same server core the
// in-process transport uses, and a random token bound to the client's connection. Every later call
// must carry that token from that connection; idle sessions are closed. The sessions share a pool of
// database connections: each call runs on a free one, which takes the session's rights first.

#include "platform/remote/net/zelto_appserver.grpc.pb.h"
#include "suite/appserver/daemon/DaemonSettings.h"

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


//! One line per log-in, refusal and error, on standard error (the journal under systemd).
void LogLine(const QString &text);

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
        std::string peer;
        QString user;
        std::chrono::steady_clock::time_point lastUse;
    };

    //! The session of the call's token, or the refusal.
    grpc::Status find(grpc::ServerContext *context, const char *what, std::shared_ptr<Entry> &entry);
    void reapIdle();

    DaemonSettings m_settings;
    std::unique_ptr<ConnectionPool> m_pool;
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
