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
#include <grpcpp/grpcpp.h>

#include <chrono>

namespace zelto::net {

namespace {

const QString kSection = QStringLiteral("ServidorRed");

// `what` is a Spanish phrase with its article, placed as it is in the error message.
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

// These functions go through the Login call, whose answer can carry a session token; the others go
// through Call.
bool isLoginFunction(const QString &function)
{
    return function.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0
        || function.compare(QLatin1String("EmitirSesion"), Qt::CaseInsensitive) == 0;
}

class NetworkServer : public IAppServer
{
public:
    // Creating the channel does not wait for the server. An unreadable PEM file fails here, but an
    // unreachable server shows only at the first call.
    explicit NetworkServer(NetworkSettings settings) : m_settings(std::move(settings))
    {
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = readPem(m_settings.caFile, QStringLiteral("el certificado de la autoridad")).toStdString();
        // Without a client certificate only the server proves its identity in the TLS handshake;
        // with one, the client presents its own too.
        if (!m_settings.clientCertFile.isEmpty()) {
            tls.pem_cert_chain = readPem(m_settings.clientCertFile, QStringLiteral("el certificado del cliente")).toStdString();
            tls.pem_private_key = readPem(m_settings.clientKeyFile, QStringLiteral("la clave del certificado del cliente")).toStdString();
        }
        grpc::ChannelArguments args;
        // 256 MiB each way. gRPC's default receive limit is 4 MB, which a large set of rows can
        // exceed.
        args.SetMaxReceiveMessageSize(256 * 1024 * 1024);
        args.SetMaxSendMessageSize(256 * 1024 * 1024);
        // A connection of its own (a session is bound to it), tried again soon after the server is back.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        // Pauses between connection attempts start at 300 ms and grow to about one second; gRPC's
        // defaults let them reach two minutes.
        args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 300);
        args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 300);
        args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
        m_target = QStringLiteral("%1:%2").arg(m_settings.host).arg(m_settings.port);
        m_channel = grpc::CreateCustomChannel(m_target.toStdString(), grpc::SslCredentials(tls), args);
        m_stub = wire::AppServer::NewStub(m_channel);
    }

    ~NetworkServer() override
    {
        // An empty token means there is no session to end.
        if (m_token.empty())
            return;
        grpc::ClientContext context;
        // Two seconds, not the configured deadline, so that closing is not held up by a server
        // that does not answer.
        prepare(context, 2);
        wire::Empty none;
        m_stub->Logout(&context, none, &none);
    }

    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override
    {
        wire::OpenRequest request;
        wire::ToWire(provider, commandText, params, request);
        wire::Packet reply;
        // invoke returns only on success and throws otherwise, so the reply is complete when it is
        // converted.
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
            // An answer without a session leaves the current token and the remembered log-in as
            // they were.
            if (!reply.session().empty()) {
                m_token = reply.session();
                // Only ProgramLogin is kept for replay; after EmitirSesion the token changes but
                // m_login does not. The copy holds the arguments as sent, before the answer
                // changes byRefArgs.
                if (function.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0)
                    m_login = request;
            }
        } else {
            invoke([&](grpc::ClientContext &c) { return m_stub->Call(&c, request, &reply); });
        }
        // Bounded by both lists: with three arguments sent and two returned, the third keeps its
        // value.
        for (int i = 0; i < byRefArgs.size() && i < reply.args_size(); ++i)
            byRefArgs[i] = wire::FromWire(reply.args(i));
        return wire::FromWire(reply.result());
    }

private:
    void prepare(grpc::ClientContext &context, int seconds, bool withToken = true) const
    {
        // The deadline is a point in time, so it must be computed anew for each attempt; a retry
        // then has the full number of seconds.
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
        if (withToken && !m_token.empty())
            context.AddMetadata(wire::kSessionHeader, m_token);
    }

    //! Runs one call with its deadline. When the server no longer knows the session (it restarted, the
    //! connection was made anew, the session sat idle too long) it refused the call before doing
    //! anything: where allowed, the same log-in request opens a new session and the call goes once more.
    template<typename Rpc>
    void invoke(Rpc rpc, bool mayRetry = true, bool withToken = true)
    {
        // A connection that is down is given a moment to come back before the call is sent; a call
        // made while it is down would fail at once without reaching the server.
        if (m_channel->GetState(true) != GRPC_CHANNEL_READY)
            m_channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(std::min(3, m_settings.deadlineSeconds)));
        // Runs at most twice: attempt 0 may continue after a new log-in, while attempt 1 either
        // returns or throws in check.
        for (int attempt = 0;; ++attempt) {
            // gRPC allows a ClientContext to serve one call only, so each attempt needs its own.
            grpc::ClientContext context;
            prepare(context, m_settings.deadlineSeconds, withToken);
            const grpc::Status status = rpc(context);
            if (status.ok())
                return;
            // relogin comes last because it contacts the server and replaces the token; it must
            // run only when a retry is allowed. On success, prepare picks up the new token for
            // attempt 1. Log-ins pass false for both flags, so they carry no old token and never
            // trigger another log-in.
            if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED && attempt == 0 && mayRetry && withToken && relogin())
                continue;
            check(status);
        }
    }

    // Opens a new session from the remembered ProgramLogin. It calls the stub directly, not
    // through invoke, so a refused log-in cannot start a further one. On failure it answers false,
    // and the caller reports the status of its own call rather than that of the log-in.
    bool relogin()
    {
        // No ProgramLogin has succeeded yet, so there is nothing to replay.
        if (m_login.function().empty())
            return false;
        // Cleared before prepare, which would otherwise attach the stale token. If the log-in
        // fails, the token stays empty.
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
                                     .arg(m_target));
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

    NetworkSettings m_settings;
    QString m_target;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<wire::AppServer::Stub> m_stub;
    // Empty when there is no session; prepare then adds no header and the destructor sends no
    // Logout.
    std::string m_token;
    wire::CallRequest m_login;   // the last ProgramLogin, to open the session again after a reconnection
};

} // namespace

// Checks the settings before any connection is tried, so a wrong or missing entry is reported by
// its key and file. The certificate files themselves are read later, when the server object is
// built.
NetworkSettings NetworkSettings::ForComputer(const QString &computerName)
{
    NetworkSettings s;
    QString name = computerName.trimmed();
    int explicitPort = 0;
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    // "srv:5000" gives host srv and port 5000. A name with several colons or a closing bracket is
    // kept whole, and its port comes from the settings file.
    if (colon > 0 && !name.contains(QLatin1Char(']')) && name.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        explicitPort = name.mid(colon + 1).toInt(&ok);
        // Refuses "srv:", "srv:0" and "srv:70000". As zero is never accepted, explicitPort == 0
        // can mean that no port was given.
        if (!ok || explicitPort <= 0 || explicitPort > 65535)
            throw EDatabaseError(QStringLiteral("El puerto de \"%1\" no es válido.").arg(computerName.trimmed()));
        name = name.left(colon);
    }
    s.host = name;
    const QString file = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Servidores.ini"));
    if (!QFileInfo::exists(file))
        throw EDatabaseError(QStringLiteral("No existe el archivo de servidores \"%1\": no se sabe cómo llegar al servidor de aplicaciones en \"%2\".")
                                 .arg(file, name));
    const TIniFile ini(file);
    const QString portText = ini.ReadString(kSection, QStringLiteral("Puerto"), QString()).trimmed();
    bool ok = false;
    const int port = portText.toInt(&ok);
    // A port in the computer name wins over the file, and Puerto is then not checked: "srv:5000"
    // works even when the key is missing. The file must exist in either case, for the
    // certificates.
    s.port = explicitPort ? explicitPort : port;
    if (!explicitPort && (!ok || port <= 0 || port > 65535))
        throw EDatabaseError(QStringLiteral("Falta el puerto del servidor de aplicaciones o no es válido (clave Puerto de la sección [%1] de \"%2\").")
                                 .arg(kSection, file));
    const auto path = [&](const QString &key) {
        const QString value = ini.ReadString(kSection, key, QString()).trimmed();
        // An empty value must stay empty: Resolve would turn it into the root folder, and a
        // missing key would pass for a given one.
        return value.isEmpty() ? value : ZeltoPaths::Resolve(value);
    };
    s.caFile = path(QStringLiteral("CertificadoCA"));
    if (s.caFile.isEmpty())
        throw EDatabaseError(QStringLiteral("Falta el certificado de la autoridad del servidor de aplicaciones (clave CertificadoCA de la sección [%1] de \"%2\").")
                                 .arg(kSection, file));
    s.clientCertFile = path(QStringLiteral("CertificadoCliente"));
    s.clientKeyFile = path(QStringLiteral("ClaveCliente"));
    // True when exactly one of the two is set; both or neither is accepted.
    if (s.clientCertFile.isEmpty() != s.clientKeyFile.isEmpty())
        throw EDatabaseError(QStringLiteral("El certificado del cliente y su clave van juntos (sección [%1] de \"%2\").").arg(kSection, file));
    const int seconds = ini.ReadInteger(kSection, QStringLiteral("SegundosEspera"), 60);
    // Zero or a negative number also becomes 60, since such a deadline would already have passed
    // when the call starts.
    s.deadlineSeconds = seconds > 0 ? seconds : 60;
    return s;
}

void RegisterNetworkTransport()
{
    // The settings are read when a connection opens, not at registration. Registering therefore
    // needs no settings file, and a changed file takes effect at the next Open.
    SDCOMConnection::RegisterTransport(SDCOMConnection::TransportKind::Network, [](const SDCOMConnection &c) {
        return CreateNetworkServer(NetworkSettings::ForComputer(c.ComputerName));
    });
}

// Never answers null; an unreadable certificate or key leaves as EDatabaseError from the
// constructor. The object keeps its own copy of the settings.
std::unique_ptr<IAppServer> CreateNetworkServer(const NetworkSettings &settings)
{
    return std::make_unique<NetworkServer>(settings);
}

} // namespace zelto::net
