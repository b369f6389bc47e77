#include "platform/remote/net/NetworkServer.h"

#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/remote/net/WireFormat.h"
#include "platform/remote/net/zelto_appserver.grpc.pb.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace zelto::net {

namespace {

const QString kSection = QStringLiteral("ServidorRed");

QString readPem(const QString &path, const QString &what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("No se puede leer %1 \"%2\": %3").arg(what, path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

//! "600009012 vs. 67108864" of gRPC's size refusal as "572 MB; el máximo es 64 MB".
QString sizesOf(const QString &detail)
{
    static const QRegularExpression sizes(QStringLiteral("\\((\\d+) vs\\. (\\d+)\\)"));
    const auto m = sizes.match(detail);
    if (!m.hasMatch())
        return QStringLiteral("el tamaño máximo de un mensaje");
    const auto mb = [](const QString &bytes) { return QString::number((bytes.toLongLong() + 1024 * 1024 - 1) / (1024 * 1024)); };
    return QStringLiteral("%1 MB; el máximo es %2 MB").arg(mb(m.captured(1)), mb(m.captured(2)));
}

bool isLoginFunction(const QString &function)
{
    return function.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0
        || function.compare(QLatin1String("EmitirSesion"), Qt::CaseInsensitive) == 0;
}

class NetworkServer : public IAppServer
{
public:
    explicit NetworkServer(NetworkSettings settings) : m_settings(std::move(settings))
    {
        if (m_settings.servers.isEmpty())
            throw EDatabaseError(QStringLiteral("No se indicó el equipo del servidor de aplicaciones."));
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = readPem(m_settings.caFile, QStringLiteral("el certificado de la autoridad")).toStdString();
        if (!m_settings.clientCertFile.isEmpty()) {
            tls.pem_cert_chain = readPem(m_settings.clientCertFile, QStringLiteral("el certificado del cliente")).toStdString();
            tls.pem_private_key = readPem(m_settings.clientKeyFile, QStringLiteral("la clave del certificado del cliente")).toStdString();
        }
        m_credentials = grpc::SslCredentials(tls);
        m_channels.resize(m_settings.servers.size());
        m_stubs.resize(m_settings.servers.size());
        select(0);
    }

    ~NetworkServer() override
    {
        if (m_token.empty())
            return;
        grpc::ClientContext context;
        prepare(context, 2);
        wire::Empty none;
        m_stub->Logout(&context, none, &none);
    }

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override
    {
        wire::OpenRequest request;
        wire::ToWire(provider, commandText, params, request);
        wire::Packet reply;
        invoke([&](grpc::ClientContext &c) { return m_stub->Open(&c, request, &reply); });
        return wire::FromWire(reply);
    }

    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override
    {
        wire::ApplyRequest request;
        wire::ToWire(provider, delta, maxErrors, request);
        wire::ApplyReply reply;
        // A store whose answer was lost is not tried again on its own (whether it reached the server is
        // not known); the change log keeps what the user typed for him to post again. Only a session the
        // server no longer knows, refused before anything was done, is opened anew and the store sent.
        invoke([&](grpc::ClientContext &c) { return m_stub->Apply(&c, request, &reply); });
        QVector<ApplyError> errors;
        for (const wire::ApplyError &e : reply.errors())
            errors.append(ApplyError{e.row(), wire::Text(e.message())});
        return errors;
    }

    Variant call(const QString &function, QVector<Variant> &byRefArgs) override
    {
        wire::CallRequest request;
        request.set_function(wire::Utf8(function));
        for (const Variant &a : byRefArgs)
            wire::ToWire(a, *request.add_args());
        wire::CallReply reply;
        if (isLoginFunction(function)) {
            // A log-in opens a new session on the server; the call's answer says whether it was let in.
            invoke([&](grpc::ClientContext &c) { return m_stub->Login(&c, request, &reply); }, false, false);
            if (!reply.session().empty()) {
                m_token = reply.session();
                if (function.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0)
                    m_login = request;
            }
        } else {
            invoke([&](grpc::ClientContext &c) { return m_stub->Call(&c, request, &reply); });
        }
        for (int i = 0; i < byRefArgs.size() && i < reply.args_size(); ++i)
            byRefArgs[i] = wire::FromWire(reply.args(i));
        return wire::FromWire(reply.result());
    }

private:
    void prepare(grpc::ClientContext &context, int seconds, bool withToken = true) const
    {
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
        if (withToken && !m_token.empty())
            context.AddMetadata(wire::kSessionHeader, m_token);
    }

    //! Makes server `index` the one in use (its channel made on first use).
    void select(int index)
    {
        m_current = index;
        if (!m_channels[index]) {
            grpc::ChannelArguments args;
            args.SetMaxReceiveMessageSize(256 * 1024 * 1024);
            args.SetMaxSendMessageSize(256 * 1024 * 1024);
            // A connection of its own (a session is bound to it), tried again soon after the server is back.
            args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
            args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 300);
            args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 300);
            args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
            m_channels[index] = grpc::CreateCustomChannel(m_settings.servers[index].Target().toStdString(), m_credentials, args);
            m_stubs[index] = wire::AppServer::NewStub(m_channels[index]);
        }
        m_channel = m_channels[index];
        m_stub = m_stubs[index].get();
        m_target = m_settings.servers[index].Target();
    }

    //! Before a call: the server in use when it answers, else the next of the list that does. A
    //! connection that is down is given a moment to come back (a call made while it is down would fail
    //! at once without reaching the server); one refused while others remain to be tried is left at
    //! once. With none answering the one in use stays, and the call says it cannot be reached.
    //! Returns true when the call goes to another server than the last one.
    bool chooseServer()
    {
        const int count = int(m_settings.servers.size());
        const int first = m_current;
        const auto wait = std::chrono::seconds(std::min(3, m_settings.deadlineSeconds));
        for (int step = 0; step < count; ++step) {
            select((first + step) % count);
            if (connects(step == count - 1, std::chrono::system_clock::now() + wait))
                return m_current != first;
        }
        select(first);
        return false;
    }

    //! Whether the server in use connects before the deadline. Unless `untilDeadline`, a connection
    //! attempt that fails ends the wait.
    bool connects(bool untilDeadline, std::chrono::system_clock::time_point deadline)
    {
        grpc_connectivity_state state = m_channel->GetState(true);
        while (state != GRPC_CHANNEL_READY) {
            if (!untilDeadline && (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN))
                return false;
            if (!m_channel->WaitForStateChange(state, deadline))
                return false;
            state = m_channel->GetState(true);
        }
        return true;
    }

    //! Runs one call with its deadline. When the server no longer knows the session (it restarted, the
    //! connection was made anew, the session sat idle too long, the call goes to another server of the
    //! list) it refused the call before doing anything: where allowed, the same log-in request opens a
    //! new session and the call goes once more.
    template<typename Rpc>
    void invoke(Rpc rpc, bool mayRetry = true, bool withToken = true)
    {
        if (chooseServer() && withToken) {
            // The session was the other server's: the same log-in opens one here first.
            m_token.clear();
            relogin();
        }
        for (int attempt = 0;; ++attempt) {
            grpc::ClientContext context;
            prepare(context, m_settings.deadlineSeconds, withToken);
            const grpc::Status status = rpc(context);
            if (status.ok())
                return;
            if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED && attempt == 0 && mayRetry && withToken && relogin())
                continue;
            check(status);
        }
    }

    bool relogin()
    {
        if (m_login.function().empty())
            return false;
        m_token.clear();
        grpc::ClientContext context;
        prepare(context, m_settings.deadlineSeconds);
        wire::CallReply reply;
        if (!m_stub->Login(&context, m_login, &reply).ok() || reply.session().empty())
            return false;
        m_token = reply.session();
        return true;
    }

    void check(const grpc::Status &status)
    {
        if (status.ok())
            return;
        const QString detail = wire::Text(status.error_message());
        switch (status.error_code()) {
        case grpc::StatusCode::UNAVAILABLE:
            m_token.clear();
            throw EDatabaseError(QStringLiteral("No se puede conectar con el servidor de aplicaciones en \"%1\": el servidor no responde "
                                                "o la conexión se perdió. Lo que no se haya guardado sigue en la pantalla; "
                                                "inténtelo de nuevo cuando el servidor esté disponible.")
                                     .arg(allTargets()));
        case grpc::StatusCode::DEADLINE_EXCEEDED:
            throw EDatabaseError(QStringLiteral("El servidor de aplicaciones en \"%1\" no respondió en %2 segundos. "
                                                "Compruebe en los datos si lo enviado se guardó antes de intentarlo de nuevo.")
                                     .arg(m_target)
                                     .arg(m_settings.deadlineSeconds));
        case grpc::StatusCode::UNAUTHENTICATED:
            m_token.clear();
            throw EDatabaseError(QStringLiteral("El servidor de aplicaciones rechazó la sesión: %1 Ingrese de nuevo.").arg(detail));
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
            // gRPC's own refusal of a message over its size bound (on either side) is in English.
            if (detail.contains(QLatin1String("larger than max"), Qt::CaseInsensitive))
                throw EDatabaseError(QStringLiteral("El mensaje para el servidor de aplicaciones en \"%1\" o su respuesta es más grande de lo "
                                                    "que la configuración permite (%2); no se envió ni se guardó nada. Envíe o consulte "
                                                    "menos datos de una vez.")
                                         .arg(m_target, sizesOf(detail)));
            throw EDatabaseError(detail);
        default:
            throw EDatabaseError(detail);
        }
    }

    //! The servers of the list, as the messages name them.
    QString allTargets() const
    {
        QStringList names;
        for (const NetworkEndpoint &e : m_settings.servers)
            names << e.Target();
        return names.join(QStringLiteral(", "));
    }

    NetworkSettings m_settings;
    std::shared_ptr<grpc::ChannelCredentials> m_credentials;
    std::vector<std::shared_ptr<grpc::Channel>> m_channels;
    std::vector<std::unique_ptr<wire::AppServer::Stub>> m_stubs;
    int m_current = 0;
    QString m_target;
    std::shared_ptr<grpc::Channel> m_channel;
    wire::AppServer::Stub *m_stub = nullptr;
    std::string m_token;
    wire::CallRequest m_login;   // the last ProgramLogin, to open the session again after a reconnection
};

} // namespace

QString NetworkEndpoint::Target() const
{
    const QString name = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(name).arg(port);
}

QVector<NetworkEndpoint> NetworkSettings::ParseServers(const QString &computerName, int defaultPort)
{
    QVector<NetworkEndpoint> servers;
    const QStringList entries = computerName.split(QLatin1Char(','));
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            throw EDatabaseError(QStringLiteral("La lista de equipos \"%1\" tiene un equipo vacío.").arg(computerName.trimmed()));
        NetworkEndpoint e;
        QString portText;
        if (entry.startsWith(QLatin1Char('['))) {
            // An IPv6 address: "[address]" or "[address]:port".
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            if (close < 0 || (close + 1 < entry.size() && entry.at(close + 1) != QLatin1Char(':')))
                throw EDatabaseError(QStringLiteral("El equipo \"%1\" no es válido.").arg(entry));
            e.host = entry.mid(1, close - 1);
            if (close + 1 < entry.size())
                portText = entry.mid(close + 2);
        } else if (entry.count(QLatin1Char(':')) == 1) {
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            e.host = entry.left(colon).trimmed();
            portText = entry.mid(colon + 1);
        } else {
            e.host = entry;   // a name, or an IPv6 address without a port
        }
        if (e.host.isEmpty())
            throw EDatabaseError(QStringLiteral("El equipo \"%1\" no es válido.").arg(entry));
        e.port = defaultPort;
        if (!portText.isNull()) {
            bool ok = false;
            e.port = portText.trimmed().toInt(&ok);
            if (!ok || e.port <= 0 || e.port > 65535)
                throw EDatabaseError(QStringLiteral("El puerto de \"%1\" no es válido.").arg(entry));
        }
        servers.append(e);
    }
    return servers;
}

NetworkSettings NetworkSettings::ForComputer(const QString &computerName)
{
    NetworkSettings s;
    const QString file = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Servidores.ini"));
    if (!QFileInfo::exists(file))
        throw EDatabaseError(QStringLiteral("No existe el archivo de servidores \"%1\": no se sabe cómo llegar al servidor de aplicaciones en \"%2\".")
                                 .arg(file, computerName.trimmed()));
    const TIniFile ini(file);
    const QString portText = ini.ReadString(kSection, QStringLiteral("Puerto"), QString()).trimmed();
    bool ok = false;
    int port = portText.toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        port = 0;
    s.servers = ParseServers(computerName, port);
    for (const NetworkEndpoint &e : std::as_const(s.servers))
        if (e.port == 0)
            throw EDatabaseError(QStringLiteral("Falta el puerto del servidor de aplicaciones o no es válido (clave Puerto de la sección [%1] de \"%2\").")
                                     .arg(kSection, file));
    const auto path = [&](const QString &key) {
        const QString value = ini.ReadString(kSection, key, QString()).trimmed();
        return value.isEmpty() ? value : ZeltoPaths::Resolve(value);
    };
    s.caFile = path(QStringLiteral("CertificadoCA"));
    if (s.caFile.isEmpty())
        throw EDatabaseError(QStringLiteral("Falta el certificado de la autoridad del servidor de aplicaciones (clave CertificadoCA de la sección [%1] de \"%2\").")
                                 .arg(kSection, file));
    s.clientCertFile = path(QStringLiteral("CertificadoCliente"));
    s.clientKeyFile = path(QStringLiteral("ClaveCliente"));
    if (s.clientCertFile.isEmpty() != s.clientKeyFile.isEmpty())
        throw EDatabaseError(QStringLiteral("El certificado del cliente y su clave van juntos (sección [%1] de \"%2\").").arg(kSection, file));
    const int seconds = ini.ReadInteger(kSection, QStringLiteral("SegundosEspera"), 60);
    s.deadlineSeconds = seconds > 0 ? seconds : 60;
    return s;
}

void RegisterNetworkTransport()
{
    SDCOMConnection::RegisterTransport(SDCOMConnection::TransportKind::Network, [](const SDCOMConnection &c) {
        return CreateNetworkServer(NetworkSettings::ForComputer(c.ComputerName));
    });
}

std::unique_ptr<IAppServer> CreateNetworkServer(const NetworkSettings &settings)
{
    return std::make_unique<NetworkServer>(settings);
}

} // namespace zelto::net
