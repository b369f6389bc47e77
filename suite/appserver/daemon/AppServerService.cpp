#include "suite/appserver/daemon/AppServerService.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/net/WireFormat.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/ConnectionPool.h"
#include "suite/db/Schema.h"

#include <QRandomGenerator>

#include <malloc.h>

namespace zelto::appserverd {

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

//! The client's address and port, as a field of a log line.
QString peerOf(grpc::ServerContext *context) { return LogField(QString::fromStdString(context->peer())); }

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

//! A message for the client: never the text of a statement the server or the driver built.
std::string forClient(const QString &message) { return wire::Utf8(WithoutStatementText(message)); }

grpc::Status failure(const std::exception &e)
{
    const QString message = QString::fromUtf8(e.what());
    // Every connection busy: the call did nothing, and may be made again in a moment.
    if (dynamic_cast<const EPoolBusy *>(&e))
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, forClient(message));
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, forClient(message));
}

//! An error's message as the end of a log line.
QString messageOf(const std::exception &e) { return LogText(QString::fromUtf8(e.what())); }

const char *kStopping = "El servidor de aplicaciones se está deteniendo; inténtelo de nuevo en unos momentos.";

//! A reply at least this large leaves memory that is given back to the system soon after.
constexpr std::size_t kLargeReply = 4 * 1024 * 1024;

} // namespace

AppServerService::AppServerService(DaemonSettings settings)
    : m_settings(std::move(settings)),
      m_throttle(m_settings.logins),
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
    const auto period = std::min<std::chrono::milliseconds>(std::chrono::seconds(5), std::chrono::milliseconds(idle) / 4 + std::chrono::milliseconds(50));
    std::unique_lock lock(m_mutex);
    while (!m_closing) {
        m_wake.wait_for(lock, period);
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<Entry>> closed;
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (now - it->second->lastUse > idle) {
                LogLine(QStringLiteral("sesión cerrada por inactividad usuario=%1 conexión=%2")
                            .arg(LogField(it->second->user), LogField(QString::fromStdString(it->second->peer))));
                closed.push_back(it->second);
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        closed.clear();
        // A large or refused call leaves freed memory the allocator keeps: given back to the system.
        if (m_trimMemory.exchange(false))
            malloc_trim(0);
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

int AppServerService::sessionsOf(const QString &user, const QString &address) const
{
    int n = 0;
    for (const auto &[token, entry] : m_sessions)
        n += (user.isNull() || entry->user == user) && (address.isNull() || entry->address == address) ? 1 : 0;
    return n;
}

grpc::Status AppServerService::sessionLimit(const QString &user, const QString &address, const QString &logged)
{
    const auto refuse = [&](const char *why, const QString &message) {
        LogLine(QStringLiteral("rechazo ingreso %1: %2").arg(logged, QLatin1String(why)));
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, forClient(message));
    };
    if (static_cast<int>(m_sessions.size()) >= m_settings.maxSessions)
        return refuse("sesiones agotadas",
                      QStringLiteral("El servidor de aplicaciones atiende ya %1 sesiones, todas las que permite su configuración "
                                     "(MaximoSesiones). Inténtelo de nuevo más tarde.")
                          .arg(m_settings.maxSessions));
    if (sessionsOf(QString(), address) >= m_settings.maxSessionsPerPeer)
        return refuse("sesiones del equipo agotadas",
                      QStringLiteral("Este equipo tiene ya %1 sesiones abiertas en el servidor de aplicaciones, todas las que permite "
                                     "su configuración por equipo (MaximoSesionesEquipo). Cierre alguno de sus programas e inténtelo de nuevo.")
                          .arg(m_settings.maxSessionsPerPeer));
    if (!user.isNull() && sessionsOf(user, QString()) >= m_settings.maxSessionsPerUser)
        return refuse("sesiones del usuario agotadas",
                      QStringLiteral("El usuario %1 tiene ya %2 sesiones abiertas en el servidor de aplicaciones, todas las que permite "
                                     "su configuración por usuario (MaximoSesionesUsuario). Cierre alguno de sus programas e inténtelo de nuevo.")
                          .arg(user, QString::number(m_settings.maxSessionsPerUser)));
    return grpc::Status::OK;
}

grpc::Status AppServerService::Login(grpc::ServerContext *context, const wire::CallRequest *request, wire::CallReply *reply)
{
    const Running running(m_running);
    if (m_stopping)
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, kStopping);
    const bool programLogin = same(request->function(), "ProgramLogin");
    if (!programLogin && !same(request->function(), "EmitirSesion")) {
        LogLine(QStringLiteral("rechazo ingreso conexión=%1: función %2").arg(peerOf(context), LogField(wire::Text(request->function()))));
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "Para ingresar se llama a ProgramLogin o EmitirSesion.");
    }
    const QString function = wire::Text(request->function());
    const QString address = PeerAddress(context->peer());
    QString user;
    QString logged = QStringLiteral("conexión=%1").arg(peerOf(context));
    try {
        QVector<Variant> args;
        for (const wire::Value &a : request->args())
            args.append(wire::FromWire(a));
        if (programLogin && !args.isEmpty() && args[0].IsArray() && args[0].ArrayCount() > 1) {
            user = args[0][1].DisplayText().trimmed().toUpper();
            const auto item = [&](int k) { return args[0].ArrayCount() > k ? args[0][k].DisplayText() : QString(); };
            logged = QStringLiteral("usuario=%1 programa=%2 equipo=%3 conexión=%4")
                         .arg(LogField(user), LogField(item(5).trimmed()), LogField(item(6).trimmed()), peerOf(context));
        } else if (!programLogin && !args.isEmpty()) {
            user = args[0].DisplayText().trimmed().toUpper();
            logged = QStringLiteral("usuario=%1 conexión=%2").arg(LogField(user), peerOf(context));
        }
        if (programLogin) {
            std::lock_guard lock(m_mutex);
            if (grpc::Status full = sessionLimit(QString(), address, logged); !full.ok())
                return full;
        }
        auto session = std::make_shared<AppServerSession>(m_settings.database, AppServerSession::Lent{});
        session->setResultLimits(m_settings.results);
        Variant result;
        QString wait;
        if (!m_throttle.mayTry(user, address, wait)) {
            // Too many failures: the password is not even looked at. The wait or lock was logged when
            // it began; the tries it refuses are not, one by one.
            result = session->RefuseLogin(function, args, wait);
            wire::ToWire(result, *reply->mutable_result());
            for (const Variant &a : args)
                wire::ToWire(a, *reply->add_args());
            return grpc::Status::OK;
        }
        struct Underway
        {
            LoginThrottle &throttle;
            const QString &user;
            const QString &address;
            ~Underway() { throttle.done(user, address); }
        } underway{m_throttle, user, address};
        m_pool->run(*session, [&] { result = session->call(function, args); });
        if (session->passwordRefused()) {
            if (const QString events = m_throttle.failed(user, address); !events.isEmpty())
                for (const QString &line : events.split(QLatin1Char('\n')))
                    LogLine(line);
        } else if (session->loggedIn() || (!programLogin && result.DisplayText() == QLatin1String("0"))) {
            m_throttle.succeeded(user);
        }
        const bool loggedIn = session->loggedIn();
        if (programLogin && loggedIn) {
            auto entry = std::make_shared<Entry>();
            entry->session = std::move(session);
            entry->peer = connectionOf(context);
            entry->address = address;
            entry->user = entry->session->userCode();
            entry->lastUse = std::chrono::steady_clock::now();
            std::string token = newToken();
            {
                std::lock_guard lock(m_mutex);
                // Counted again with this session's user: others may have logged in meanwhile.
                if (grpc::Status full = sessionLimit(entry->user, address, logged); !full.ok())
                    return full;
                m_sessions.emplace(token, std::move(entry));
            }
            reply->set_session(token);
            LogLine(QStringLiteral("ingreso %1").arg(logged));
        } else {
            LogLine(QStringLiteral("%1 %2 código=%3")
                        .arg(programLogin ? QStringLiteral("ingreso rechazado") : QStringLiteral("sesión emitida"), logged,
                             LogField(result.DisplayText())));
        }
        wire::ToWire(result, *reply->mutable_result());
        for (const Variant &a : args)
            wire::ToWire(a, *reply->add_args());
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error ingreso %1: %2").arg(logged, messageOf(e)));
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
        {
            DataPacket packet;
            m_pool->run(*entry->session, [&] {
                packet = entry->session->open(wire::Text(request->provider()), wire::Text(request->command_text()), params);
            });
            wire::ToWire(packet, *reply);
        }
        const std::size_t size = reply->ByteSizeLong();
        if (size >= kLargeReply)
            m_trimMemory = true;
        if (size > maxMessageBytes()) {
            reply->Clear();
            m_trimMemory = true;
            LogLine(QStringLiteral("rechazo open usuario=%1 proveedor=%2: el resultado ocupa %3 bytes")
                        .arg(LogField(entry->user), LogField(wire::Text(request->provider())), QString::number(size)));
            return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                forClient(QStringLiteral("El resultado de la consulta del proveedor %1 ocupa %2 MB, más de los %3 MB que el "
                                                         "servidor de aplicaciones envía en un mensaje (MaximoMBMensaje). Acote la consulta "
                                                         "con más condiciones.")
                                              .arg(wire::Text(request->provider()).left(64),
                                                   QString::number((size + 1024 * 1024 - 1) / (1024 * 1024)),
                                                   QString::number(m_settings.maxMessageMB))));
        }
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        reply->Clear();
        m_trimMemory = true;
        LogLine(QStringLiteral("error open usuario=%1 proveedor=%2: %3")
                    .arg(LogField(entry->user), LogField(wire::Text(request->provider())), messageOf(e)));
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
                    .arg(LogField(entry->user), LogField(wire::Text(request->provider())), QString::number(delta.rows.size())));
        QVector<ApplyError> errors;
        m_pool->run(*entry->session, [&] { errors = entry->session->apply(wire::Text(request->provider()), delta, request->max_errors()); });
        for (const ApplyError &e : errors) {
            auto *w = reply->add_errors();
            w->set_row(e.row);
            w->set_message(forClient(e.message));
        }
        if (!errors.isEmpty())
            LogLine(QStringLiteral("apply rechazado usuario=%1 proveedor=%2 filas=%3: %4")
                        .arg(LogField(entry->user), LogField(wire::Text(request->provider())), QString::number(errors.size()),
                             LogText(errors.first().message)));
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("error apply usuario=%1 proveedor=%2: %3")
                    .arg(LogField(entry->user), LogField(wire::Text(request->provider())), messageOf(e)));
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
        LogLine(QStringLiteral("rechazo Set_Appserver usuario=%1").arg(LogField(entry->user)));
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
        // EjecutarSQL's rows, as large as an open's.
        if (reply->ByteSizeLong() >= kLargeReply)
            m_trimMemory = true;
        return grpc::Status::OK;
    } catch (const std::exception &e) {
        m_trimMemory = true;
        LogLine(QStringLiteral("error función=%1 usuario=%2: %3").arg(LogField(function), LogField(entry->user), messageOf(e)));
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
    LogLine(QStringLiteral("salida usuario=%1 conexión=%2").arg(LogField(entry->user), peerOf(context)));
    return grpc::Status::OK;
}

} // namespace zelto::appserverd
