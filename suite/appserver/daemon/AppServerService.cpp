/*
 * Answers the gRPC calls of network clients by running them on server sessions. Login creates a
 * session and, when ProgramLogin succeeds, files it in m_sessions under a random token; the later
 * calls bring that token in their metadata, find turns it into an Entry, and m_pool->run does the
 * work on a pooled connection. m_mutex guards the map but is not held while a session works, since
 * the shared_ptr from find keeps an Entry alive even when it is removed meanwhile. A background
 * thread removes idle entries. For an orderly stop, m_stopping turns new calls away, WaitIdle
 * waits for the running ones and CloseAll drops the sessions.
 */
#include "suite/appserver/daemon/AppServerService.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/net/WireFormat.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/ConnectionPool.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cstdio>

namespace zelto::appserverd {

void LogLine(const QString &text)
{
    static std::mutex mutex;
    // Built before the lock is taken, so the lock covers only the write. Lines of different
    // threads do not mix, but two of them can appear slightly out of time order.
    const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text).toUtf8();
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

namespace {

bool same(const std::string &function, const char *name) { return QString::fromStdString(function).compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Eight words of 32 bits from the operating system's generator, written as 64 hexadecimal digits.
// The token alone names a session, so it has to be unpredictable.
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
    // find compares this text as well. For TCP the peer includes the client's port, so it names
    // one connection rather than one machine: a client that reconnects from another port no longer
    // matches its session and has to log in again.
    std::string id = context->peer();
    const auto names = context->auth_context()->GetPeerIdentity();
    for (const auto &name : names) {
        id.push_back('|');
        id.append(name.data(), name.size());
    }
    return id;
}

grpc::Status failure(const std::exception &e)
{
    // Every connection busy: the call did nothing, and may be made again in a moment.
    if (dynamic_cast<const EPoolBusy *>(&e))
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, e.what());
    // Other exceptions share this code, and only the message tells the client what happened.
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, e.what());
}

QString messageOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

const char *kStopping = "El servidor de aplicaciones se está deteniendo; inténtelo de nuevo en unos momentos.";

} // namespace

// The pool is built from m_settings because the parameter has already been moved from, so
// m_settings must stay declared before m_pool. The thread starts in the body, when the members it
// uses exist.
AppServerService::AppServerService(DaemonSettings settings)
    : m_settings(std::move(settings)),
      m_pool(std::make_unique<ConnectionPool>(m_settings.database, m_settings.connections, std::chrono::seconds(m_settings.connectionWaitSeconds)))
{
    m_reaper = std::thread([this] { reapIdle(); });
}

AppServerService::~AppServerService()
{
    CloseAll();
    {
        // Set under the mutex so that the change cannot fall between the reaper's test of
        // m_closing and its wait, where the wake-up would be lost and the join would last a
        // further period.
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    m_reaper.join();
}

// Polls every 20 ms and gives the final reading, so false means that calls were still running when
// the time ran out. It does not hold off new calls; m_stopping does that and should be set
// beforehand.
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
        // The swap empties the map under the lock, and the sessions are destroyed after it is
        // released, so closing them holds up nobody. One that is in use by a call lives until that
        // call ends.
        sessions.swap(m_sessions);
    }
    sessions.clear();
}

void AppServerService::reapIdle()
{
    const auto idle = std::chrono::seconds(m_settings.idleSeconds);
    // A quarter of the idle limit, at most 5 seconds: a limit of 2 s is checked every 550 ms, one
    // of 600 s every 5 s. The added 50 ms keep the loop from spinning when the limit is 0.
    const auto period = std::min<std::chrono::milliseconds>(std::chrono::seconds(5), std::chrono::milliseconds(idle) / 4 + std::chrono::milliseconds(50));
    std::unique_lock lock(m_mutex);
    while (!m_closing) {
        // The mutex is free during the wait. An early wake-up does no harm, because the sweep
        // below compares the times itself.
        m_wake.wait_for(lock, period);
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<Entry>> closed;
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (now - it->second->lastUse > idle) {
                LogLine(QStringLiteral("sesión cerrada por inactividad usuario=%1 conexión=%2")
                            .arg(it->second->user, QString::fromStdString(it->second->peer)));
                // Takes a reference before the erase, so that the session is not destroyed while
                // the mutex is held; that happens at the clear, between unlock and lock.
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

// Gate for every call but Login: `entry` is set only when the status is OK, and `what` names the
// call in the log. Refusals log the reason, not the token.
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
    // Metadata values are not null-terminated, hence the copy by length.
    const std::string token(it->second.data(), it->second.size());
    // Held through the peer test and the new lastUse, so the reaper cannot remove the entry
    // between finding it and marking it as used.
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return refuse(QStringLiteral("la sesión no existe o se cerró."));
    if (found->second->peer != connectionOf(context))
        return refuse(QStringLiteral("la sesión pertenece a otra conexión."));
    // Marks the start of a call, not its end. A call that outlasts idleSeconds can lose its map
    // entry; it still finishes on its own reference, and the next call with that token is refused.
    found->second->lastUse = std::chrono::steady_clock::now();
    entry = found->second;
    return grpc::Status::OK;
}

grpc::Status AppServerService::Login(grpc::ServerContext *context, const wire::CallRequest *request, wire::CallReply *reply)
{
    // Placed before the test of m_stopping and alive until the method returns, because WaitIdle
    // watches this same m_running.
    const Running running(m_running);
    if (m_stopping)
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, kStopping);
    const bool programLogin = same(request->function(), "ProgramLogin");
    if (!programLogin && !same(request->function(), "EmitirSesion")) {
        LogLine(QStringLiteral("rechazo ingreso conexión=%1: función %2").arg(peerOf(context), QString::fromStdString(request->function())));
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "Para ingresar se llama a ProgramLogin o EmitirSesion.");
    }
    // Declared outside the try so that the catch can log it.
    QString user;
    try {
        QVector<Variant> args;
        for (const wire::Value &a : request->args())
            args.append(wire::FromWire(a));
        // ProgramLogin carries the name as the second element of an array, EmitirSesion as its
        // first argument. It serves only the log and the Entry: with other arguments it stays
        // empty and the call goes on.
        if (programLogin && !args.isEmpty() && args[0].IsArray() && args[0].ArrayCount() > 1)
            user = args[0][1].DisplayText().trimmed().toUpper();
        else if (!programLogin && !args.isEmpty())
            user = args[0].DisplayText().trimmed().toUpper();
        {
            // Tested before a session is built or a connection is borrowed, so a full server
            // refuses at little cost. It applies to EmitirSesion too, although that adds no entry.
            std::lock_guard lock(m_mutex);
            if (static_cast<int>(m_sessions.size()) >= m_settings.maxSessions) {
                LogLine(QStringLiteral("rechazo ingreso usuario=%1 conexión=%2: sesiones agotadas").arg(user, peerOf(context)));
                return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                    "El servidor de aplicaciones atiende ya todas las sesiones que permite su configuración.");
            }
        }
        auto session = std::make_shared<AppServerSession>(m_settings.database, AppServerSession::Lent{});
        Variant result;
        m_pool->run(*session, [&] { result = session->call(QString::fromStdString(request->function()), args); });
        const bool loggedIn = session->loggedIn();
        // The reply is filled before the session is filed, so a conversion that throws leaves no
        // session in the map whose token the client never received. The arguments are sent as they
        // stand after the call.
        wire::ToWire(result, *reply->mutable_result());
        for (const Variant &a : args)
            wire::ToWire(a, *reply->add_args());
        // Only a successful ProgramLogin keeps its session; otherwise it is destroyed on leaving
        // the block. A rejected log-in still returns OK, and the client learns of it from the
        // result and the missing token.
        if (programLogin && loggedIn) {
            auto entry = std::make_shared<Entry>();
            entry->session = std::move(session);
            entry->peer = connectionOf(context);
            entry->user = user;
            entry->lastUse = std::chrono::steady_clock::now();
            std::string token = newToken();
            {
                std::lock_guard lock(m_mutex);
                // The token is copied, not moved, because the reply needs it afterwards.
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
        // Filled inside the lambda but converted after run has returned, so building the reply
        // does not prolong the use of the pooled connection.
        DataPacket packet;
        m_pool->run(*entry->session, [&] {
            packet = entry->session->open(wire::Text(request->provider()), wire::Text(request->command_text()), params);
        });
        wire::ToWire(packet, *reply);
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error open usuario=%1 proveedor=%2: %3").arg(entry->user, wire::Text(request->provider()), messageOf(e)));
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
        // Written before the work starts, so the attempt is on record even if the call never comes
        // back.
        LogLine(QStringLiteral("apply usuario=%1 proveedor=%2 filas=%3")
                    .arg(entry->user, wire::Text(request->provider()))
                    .arg(delta.rows.size()));
        QVector<ApplyError> errors;
        m_pool->run(*entry->session, [&] { errors = entry->session->apply(wire::Text(request->provider()), delta, request->max_errors()); });
        // Rejected rows are an ordinary answer: they travel in the reply with status OK, and only
        // an exception makes the call itself fail. The log keeps their number and the first
        // message.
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
    // Logging in belongs to Login, which creates the session and its token; here the caller
    // already has one. The comparison ignores case, so other spellings are refused as well.
    if (same(request->function(), "ProgramLogin") || same(request->function(), "EmitirSesion"))
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "Para ingresar se llama a Login.");
    // The pool was built for the configured database and serves all the sessions, so one client
    // must not point its session elsewhere.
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
        m_pool->run(*entry->session, [&] { result = entry->session->call(function, args); });
        wire::ToWire(result, *reply->mutable_result());
        for (const Variant &a : args)
            wire::ToWire(a, *reply->add_args());
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error %1 usuario=%2: %3").arg(function, entry->user, messageOf(e)));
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
        // Searched by pointer, since find returns the entry and not its token. If the reaper or
        // another Logout has already removed it, nothing matches and the call still succeeds.
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->second == entry) {
                // This reference and `entry` outlive the lock, so the session is destroyed when
                // the method returns, or later if another call is still using it.
                closed = it->second;
                m_sessions.erase(it);
                break;
            }
    }
    LogLine(QStringLiteral("salida usuario=%1 conexión=%2").arg(entry->user, peerOf(context)));
    return grpc::Status::OK;
}

} // namespace zelto::appserverd
