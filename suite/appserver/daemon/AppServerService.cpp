#include "suite/appserver/daemon/AppServerService.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/net/WireFormat.h"
#include "suite/appserver/AppServerSession.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cstdio>
#include <deque>
#include <functional>
#include <future>

namespace zelto::appserverd {

void LogLine(const QString &text)
{
    static std::mutex mutex;
    const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text).toUtf8();
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

//! A thread that owns one core session: it opens it, runs the calls on it one at a time and closes it.
class SessionWorker
{
public:
    explicit SessionWorker(ServerDatabase database)
        : m_thread([this, database = std::move(database)] { loop(database); })
    {
    }
    ~SessionWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }

    //! Runs the job on the session's thread and waits for it; the job's exception comes back here.
    void run(std::function<void(AppServerSession &)> job)
    {
        auto task = std::make_shared<std::packaged_task<void()>>([this, job = std::move(job)] { job(*m_session); });
        std::future<void> done = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back([task] { (*task)(); });
        }
        m_ready.notify_one();
        done.get();
    }

private:
    void loop(const ServerDatabase &database)
    {
        m_session = std::make_unique<AppServerSession>(database);
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
        m_session.reset();
    }

    std::unique_ptr<AppServerSession> m_session;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

namespace {

bool same(const std::string &function, const char *name) { return QString::fromStdString(function).compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

std::string newToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toStdString();
}

QString peerOf(grpc::ServerContext *context) { return QString::fromStdString(context->peer()); }

//! Who asks, for the log: the client's address and, with client certificates, the certificate's name.
std::string connectionOf(grpc::ServerContext *context)
{
    std::string id = context->peer();
    const auto names = context->auth_context()->GetPeerIdentity();
    for (const auto &name : names) {
        id.push_back('|');
        id.append(name.data(), name.size());
    }
    return id;
}

grpc::Status failure(const std::exception &e) { return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, e.what()); }

QString messageOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

const char *kStopping = "El servidor de aplicaciones se está deteniendo; inténtelo de nuevo en unos momentos.";

} // namespace

AppServerService::AppServerService(DaemonSettings settings) : m_settings(std::move(settings))
{
    m_reaper = std::thread([this] { reapIdle(); });
}

AppServerService::~AppServerService()
{
    CloseAll();
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    m_reaper.join();
}

bool AppServerService::WaitIdle(int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m_running > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return m_running == 0;
}

void AppServerService::CloseAll()
{
    std::map<std::string, std::shared_ptr<Entry>> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions.swap(m_sessions);
    }
    sessions.clear();   // each worker closes its database connection on its own thread
}

void AppServerService::reapIdle()
{
    const auto idle = std::chrono::seconds(m_settings.idleSeconds);
    const auto period = std::min<std::chrono::milliseconds>(std::chrono::seconds(5), std::chrono::milliseconds(idle) / 4 + std::chrono::milliseconds(50));
    std::unique_lock lock(m_mutex);
    while (!m_closing) {
        m_wake.wait_for(lock, period);
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<Entry>> closed;
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (now - it->second->lastUse > idle) {
                LogLine(QStringLiteral("sesión cerrada por inactividad usuario=%1 conexión=%2")
                            .arg(it->second->user, QString::fromStdString(it->second->peer)));
                closed.push_back(it->second);
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        closed.clear();
        lock.lock();
    }
}

void AppServerService::dropIfBroken(const std::shared_ptr<Entry> &entry)
{
    try {
        entry->worker->run([](AppServerSession &session) {
            QVector<Variant> none;
            session.call(QStringLiteral("BuscarFechaServidor"), none);
        });
        return;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("sesión cerrada usuario=%1: no llega a la base de datos: %2").arg(entry->user, messageOf(e)));
    }
    std::lock_guard lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        if (it->second == entry) {
            m_sessions.erase(it);
            break;
        }
}

grpc::Status AppServerService::find(grpc::ServerContext *context, const char *what, std::shared_ptr<Entry> &entry)
{
    if (m_stopping)
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, kStopping);
    const auto &metadata = context->client_metadata();
    const auto it = metadata.find(wire::kSessionHeader);
    const auto refuse = [&](const QString &reason) {
        LogLine(QStringLiteral("rechazo %1 conexión=%2: %3").arg(QLatin1String(what), peerOf(context), reason));
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, reason.toStdString());
    };
    if (it == metadata.end())
        return refuse(QStringLiteral("no ha ingresado; ingrese primero."));
    const std::string token(it->second.data(), it->second.size());
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return refuse(QStringLiteral("la sesión no existe o se cerró."));
    if (found->second->peer != connectionOf(context))
        return refuse(QStringLiteral("la sesión pertenece a otra conexión."));
    found->second->lastUse = std::chrono::steady_clock::now();
    entry = found->second;
    return grpc::Status::OK;
}

grpc::Status AppServerService::Login(grpc::ServerContext *context, const wire::CallRequest *request, wire::CallReply *reply)
{
    const Running running(m_running);
    if (m_stopping)
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, kStopping);
    const bool programLogin = same(request->function(), "ProgramLogin");
    if (!programLogin && !same(request->function(), "EmitirSesion")) {
        LogLine(QStringLiteral("rechazo ingreso conexión=%1: función %2").arg(peerOf(context), QString::fromStdString(request->function())));
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "Para ingresar se llama a ProgramLogin o EmitirSesion.");
    }
    QString user;
    try {
        QVector<Variant> args;
        for (const wire::Value &a : request->args())
            args.append(wire::FromWire(a));
        if (programLogin && !args.isEmpty() && args[0].IsArray() && args[0].ArrayCount() > 1)
            user = args[0][1].DisplayText().trimmed().toUpper();
        else if (!programLogin && !args.isEmpty())
            user = args[0].DisplayText().trimmed().toUpper();
        {
            std::lock_guard lock(m_mutex);
            if (static_cast<int>(m_sessions.size()) >= m_settings.maxSessions) {
                LogLine(QStringLiteral("rechazo ingreso usuario=%1 conexión=%2: sesiones agotadas").arg(user, peerOf(context)));
                return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                    "El servidor de aplicaciones atiende ya todas las sesiones que permite su configuración.");
            }
        }
        auto worker = std::make_shared<SessionWorker>(m_settings.database);
        Variant result;
        bool loggedIn = false;
        worker->run([&](AppServerSession &session) {
            result = session.call(QString::fromStdString(request->function()), args);
            loggedIn = session.loggedIn();
        });
        wire::ToWire(result, *reply->mutable_result());
        for (const Variant &a : args)
            wire::ToWire(a, *reply->add_args());
        if (programLogin && loggedIn) {
            auto entry = std::make_shared<Entry>();
            entry->worker = std::move(worker);
            entry->peer = connectionOf(context);
            entry->user = user;
            entry->lastUse = std::chrono::steady_clock::now();
            std::string token = newToken();
            {
                std::lock_guard lock(m_mutex);
                m_sessions.emplace(token, std::move(entry));
            }
            reply->set_session(token);
            LogLine(QStringLiteral("ingreso usuario=%1 conexión=%2").arg(user, peerOf(context)));
        } else {
            LogLine(QStringLiteral("%1 usuario=%2 conexión=%3 código=%4")
                        .arg(programLogin ? QStringLiteral("ingreso rechazado") : QStringLiteral("sesión emitida"), user, peerOf(context),
                             result.DisplayText()));
        }
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error ingreso usuario=%1 conexión=%2: %3").arg(user, peerOf(context), messageOf(e)));
        return failure(e);
    }
}

grpc::Status AppServerService::Open(grpc::ServerContext *context, const wire::OpenRequest *request, wire::Packet *reply)
{
    const Running running(m_running);
    std::shared_ptr<Entry> entry;
    if (grpc::Status refused = find(context, "open", entry); !refused.ok())
        return refused;
    try {
        const ParamValues params = wire::ParamsFromWire(*request);
        DataPacket packet;
        entry->worker->run([&](AppServerSession &session) {
            packet = session.open(wire::Text(request->provider()), wire::Text(request->command_text()), params);
        });
        wire::ToWire(packet, *reply);
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error open usuario=%1 proveedor=%2: %3").arg(entry->user, wire::Text(request->provider()), messageOf(e)));
        dropIfBroken(entry);
        return failure(e);
    }
}

grpc::Status AppServerService::Apply(grpc::ServerContext *context, const wire::ApplyRequest *request, wire::ApplyReply *reply)
{
    const Running running(m_running);
    std::shared_ptr<Entry> entry;
    if (grpc::Status refused = find(context, "apply", entry); !refused.ok())
        return refused;
    try {
        const Delta delta = wire::FromWire(*request);
        LogLine(QStringLiteral("apply usuario=%1 proveedor=%2 filas=%3")
                    .arg(entry->user, wire::Text(request->provider()))
                    .arg(delta.rows.size()));
        QVector<ApplyError> errors;
        entry->worker->run([&](AppServerSession &session) {
            errors = session.apply(wire::Text(request->provider()), delta, request->max_errors());
        });
        for (const ApplyError &e : errors) {
            auto *w = reply->add_errors();
            w->set_row(e.row);
            w->set_message(wire::Utf8(e.message));
        }
        if (!errors.isEmpty())
            LogLine(QStringLiteral("apply rechazado usuario=%1 proveedor=%2 filas=%3: %4")
                        .arg(entry->user, wire::Text(request->provider()))
                        .arg(errors.size())
                        .arg(errors.first().message));
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error apply usuario=%1 proveedor=%2: %3").arg(entry->user, wire::Text(request->provider()), messageOf(e)));
        dropIfBroken(entry);
        return failure(e);
    }
}

grpc::Status AppServerService::Call(grpc::ServerContext *context, const wire::CallRequest *request, wire::CallReply *reply)
{
    const Running running(m_running);
    std::shared_ptr<Entry> entry;
    if (grpc::Status refused = find(context, "call", entry); !refused.ok())
        return refused;
    const QString function = wire::Text(request->function());
    if (same(request->function(), "ProgramLogin") || same(request->function(), "EmitirSesion"))
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "Para ingresar se llama a Login.");
    if (same(request->function(), "Set_Appserver")) {
        LogLine(QStringLiteral("rechazo Set_Appserver usuario=%1").arg(entry->user));
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED,
                            "El servidor de aplicaciones de red trabaja sobre la base de datos de su configuración: "
                            "no se puede cambiar desde el cliente.");
    }
    try {
        QVector<Variant> args;
        for (const wire::Value &a : request->args())
            args.append(wire::FromWire(a));
        Variant result;
        entry->worker->run([&](AppServerSession &session) { result = session.call(function, args); });
        wire::ToWire(result, *reply->mutable_result());
        for (const Variant &a : args)
            wire::ToWire(a, *reply->add_args());
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error %1 usuario=%2: %3").arg(function, entry->user, messageOf(e)));
        dropIfBroken(entry);
        return failure(e);
    }
}

grpc::Status AppServerService::Logout(grpc::ServerContext *context, const wire::Empty *, wire::Empty *)
{
    const Running running(m_running);
    std::shared_ptr<Entry> entry;
    if (grpc::Status refused = find(context, "logout", entry); !refused.ok())
        return refused;
    std::shared_ptr<Entry> closed;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->second == entry) {
                closed = it->second;
                m_sessions.erase(it);
                break;
            }
    }
    LogLine(QStringLiteral("salida usuario=%1 conexión=%2").arg(entry->user, peerOf(context)));
    return grpc::Status::OK;
}

} // namespace zelto::appserverd
