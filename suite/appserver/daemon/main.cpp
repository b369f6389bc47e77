// zelto-appserver: the application server for several clerks on one database, over gRPC with TLS.
// Stops gracefully on SIGTERM or SIGINT: calls already running finish, new ones are refused.
#include "platform/core/Exceptions.h"
#include "suite/appserver/daemon/AppServerService.h"
#include "suite/appserver/daemon/DaemonSettings.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <grpc/support/log.h>
#include <grpcpp/grpcpp.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>

using namespace zelto;

namespace {

const char *kUsage =
    "Uso: zelto-appserver --config ARCHIVO.ini\n"
    "\n"
    "Servidor de aplicaciones de Zelto en red (gRPC sobre TLS).\n"
    "\n"
    "  --config ARCHIVO   la configuración: [Servidor] Direccion, Puerto, Certificado, Clave,\n"
    "                     CAClientes, SegundosInactividad, MaximoSesiones;\n"
    "                     los límites de cada cliente, también en [Servidor] (entre paréntesis\n"
    "                     el valor por omisión):\n"
    "                       MaximoSesionesUsuario (20), MaximoSesionesEquipo (100): sesiones\n"
    "                       abiertas de un usuario y de una dirección, no más que MaximoSesiones;\n"
    "                       FallosAntesDeDemora (3), FallosParaBloqueo (10): claves erradas de un\n"
    "                       usuario antes de que sus ingresos esperen y antes de bloquearlo;\n"
    "                       FallosEquipoAntesDeDemora (10), FallosEquipoParaBloqueo (30): lo mismo\n"
    "                       para una dirección; MilisegundosDemora (1000): la primera espera, que se\n"
    "                       duplica con cada fallo hasta 30 s; SegundosBloqueo (900): lo que dura un\n"
    "                       bloqueo y lo que se recuerdan los fallos;\n"
    "                       MaximoFilasResultado (1000000), MaximoMBResultado (48): filas y tamaño\n"
    "                       de una consulta; MaximoMBMensaje (64): el mensaje más grande que el\n"
    "                       servidor recibe o envía;\n"
    "                     [BaseDatos] Motor (SQLite o PostgreSQL), Archivo o Servidor, Puerto,\n"
    "                     Base, Usuario, Clave, UsuarioCliente, ClaveCliente, UsuarioAuditor,\n"
    "                     ClaveAuditor, SegundosSentencia, SegundosTransaccionInactiva,\n"
    "                     Conexiones, SegundosEsperaConexion\n"
    "  --crear-demo       crea el esquema y los datos de demostración en la base de la\n"
    "                     configuración cuando no los tiene (la clave de los usuarios de\n"
    "                     demostración se lee de la variable ZELTO_CLAVE_DEMO) y termina;\n"
    "                     las claves se cifran con el costo de producción (solo las pruebas\n"
    "                     piden el mínimo, con ZELTO_CLAVE_DEMO_COSTO_MINIMO=1)\n"
    "  --roles-sql        escribe en la salida el guion de psql que el superusuario de\n"
    "                     PostgreSQL ejecuta para crear (o poner al día) los roles y la base\n"
    "                     de la configuración: el dueño del esquema (Usuario) y los usuarios\n"
    "                     de los programas (UsuarioCliente, UsuarioAuditor), con sus claves;\n"
    "                     por ejemplo: zelto-appserver --config ARCHIVO --roles-sql |\n"
    "                     psql -U postgres -d postgres\n"
    "  --help             muestra esta ayuda\n"
    "  --version          muestra la versión\n"
    "\n"
    "Se detiene con SIGTERM: termina las llamadas en curso y no acepta nuevas.\n";

// Returns the whole file as bytes. what is a Spanish noun phrase with its article, since it lands
// in the middle of the error text.
QByteArray readFile(const QString &path, const char *what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede leer %1 \"%2\": %3").arg(QLatin1String(what), path, f.errorString()));
    return f.readAll();
}

//! Loads the schema and the demo data into the configured database when it has no schema yet.
int createDemo(const appserverd::DaemonSettings &settings)
{
    const QString password = qEnvironmentVariable("ZELTO_CLAVE_DEMO");
    if (password.isEmpty())
        throw Exception(QStringLiteral("Falta la clave de los usuarios de demostración (variable ZELTO_CLAVE_DEMO)."));
    int result = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.database.engine == SqlEngine::SQLite ? QStringLiteral("QSQLITE")
                                                                                                  : QStringLiteral("QPSQL"),
                                                    QStringLiteral("demo"));
        db.setDatabaseName(settings.database.databaseName);
        if (settings.database.engine == SqlEngine::PostgreSQL) {
            db.setHostName(settings.database.host);
            db.setPort(settings.database.port);
            db.setUserName(settings.database.userName);
            db.setPassword(settings.database.password);
        }
        if (!db.open())
            throw Exception(QStringLiteral("No se puede abrir la base de datos: %1").arg(SqlErrorText(db.lastError())));
        const bool hasSchema = db.tables().contains(QStringLiteral("NM_DIPRE"), Qt::CaseInsensitive);
        if (hasSchema) {
            std::puts("La base de datos ya tiene el esquema: no se cambia.");
        } else {
            PrepareSession(db);
            CreateSchema(db);
            DemoOptions options = db::FixtureOptions(password);
            // The demo users are real users of the site's server: their hashes cost what real ones do.
            options.minimalHashCost = qEnvironmentVariable("ZELTO_CLAVE_DEMO_COSTO_MINIMO") == QLatin1String("1");
            db::SeedDemo(db, options);
            std::puts("Esquema y datos de demostración cargados.");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));
    return result;
}

//! Prints the superuser's psql script of the configured roles and database.
int printRoleScript(const appserverd::DaemonSettings &settings)
{
    const ServerDatabase &d = settings.database;
    if (d.engine != SqlEngine::PostgreSQL)
        throw Exception(QStringLiteral("--roles-sql es para una base PostgreSQL (Motor=PostgreSQL en [BaseDatos])."));
    QStringList missing;
    for (const auto &[value, key] : {std::pair{d.userName, "Usuario"}, std::pair{d.password, "Clave"}, std::pair{d.clientUser, "UsuarioCliente"},
                                     std::pair{d.clientPassword, "ClaveCliente"}, std::pair{d.auditorUser, "UsuarioAuditor"},
                                     std::pair{d.auditorPassword, "ClaveAuditor"}})
        if (value.isEmpty())
            missing << QLatin1String(key);
    if (!missing.isEmpty())
        throw Exception(QStringLiteral("Faltan en [BaseDatos]: %1.").arg(missing.join(QStringLiteral(", "))));
    const PostgresLogins logins{d.userName, d.password, d.clientUser, d.clientPassword, d.auditorUser, d.auditorPassword};
    const QByteArray script = PostgresSiteScript(logins, d.databaseName).toUtf8();
    std::fwrite(script.constData(), 1, static_cast<size_t>(script.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

//! Logs the calls refused before they reached the service: a method it does not have, or a message
//! that does not read as the method's (gRPC answers those itself).
class RefusalLog final : public grpc::experimental::Interceptor
{
public:
    explicit RefusalLog(grpc::experimental::ServerRpcInfo *info) : m_info(info) {}
    void Intercept(grpc::experimental::InterceptorBatchMethods *methods) override
    {
        if (methods->QueryInterceptionHookPoint(grpc::experimental::InterceptionHookPoints::PRE_SEND_STATUS)) {
            const grpc::Status status = methods->GetSendStatus();
            if (status.error_code() == grpc::StatusCode::INTERNAL || status.error_code() == grpc::StatusCode::UNIMPLEMENTED)
                appserverd::LogLine(QStringLiteral("rechazo mensaje conexión=%1 método=%2: %3")
                                        .arg(appserverd::LogField(QString::fromStdString(m_info->server_context()->peer())),
                                             appserverd::LogField(QString::fromUtf8(m_info->method() ? m_info->method() : "")),
                                             appserverd::LogText(QString::fromStdString(status.error_message()))));
        }
        methods->Proceed();
    }

private:
    // Borrowed: gRPC owns it and the interceptor too.
    grpc::experimental::ServerRpcInfo *m_info;
};

class RefusalLogFactory final : public grpc::experimental::ServerInterceptorFactoryInterface
{
public:
    grpc::experimental::Interceptor *CreateServerInterceptor(grpc::experimental::ServerRpcInfo *info) override
    {
        // gRPC takes ownership and deletes the interceptor with its call.
        return new RefusalLog(info);
    }
};

//! gRPC's own lines (a TLS handshake that failed, a connection that dropped) in the server's format,
//! beside its other lines. At gRPC's default level they name peers and causes, never a call's data.
void grpcLogLine(gpr_log_func_args *args)
{
    appserverd::LogLine(QStringLiteral("grpc %1: %2")
                            .arg(args->severity == GPR_LOG_SEVERITY_ERROR ? QStringLiteral("error") : QStringLiteral("aviso"),
                                 appserverd::LogText(QString::fromUtf8(args->message))));
}

} // namespace

int main(int argc, char **argv)
{
    QString config;
    bool demo = false;
    bool roleScript = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::puts("zelto-appserver 1.0");
            return 0;
        }
        if (arg == QLatin1String("--crear-demo")) {
            demo = true;
        } else if (arg == QLatin1String("--roles-sql")) {
            roleScript = true;
        } else if (arg == QLatin1String("--config") && i + 1 < argc) {
            config = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.startsWith(QLatin1String("--config="))) {
            config = arg.mid(9);
        } else {
            std::fprintf(stderr, "zelto-appserver: argumento no reconocido \"%s\"\n\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (config.isEmpty()) {
        std::fprintf(stderr, "zelto-appserver: falta --config\n\n%s", kUsage);
        return 2;
    }

    // The signals are taken by sigwait below, not by a handler: block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    gpr_set_log_function(grpcLogLine);
    try {
        const appserverd::DaemonSettings settings = appserverd::DaemonSettings::Read(config);
        if (roleScript)
            return printRoleScript(settings);
        if (demo)
            return createDemo(settings);
        // The client logins are checked before anything is served: one that could do more than its
        // group lets it stops the server.
        if (settings.database.engine == SqlEngine::PostgreSQL) {
            SessionConnection probe(settings.database);
            probe.client();
        }
        grpc::SslServerCredentialsOptions tls(settings.clientCaFile.isEmpty()
                                                  ? GRPC_SSL_DONT_REQUEST_CLIENT_CERTIFICATE
                                                  : GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
        tls.pem_key_cert_pairs.push_back({readFile(settings.keyFile, "la clave del servidor").toStdString(),
                                          readFile(settings.certFile, "el certificado del servidor").toStdString()});
        if (!settings.clientCaFile.isEmpty())
            tls.pem_root_certs = readFile(settings.clientCaFile, "la autoridad de los clientes").toStdString();

        appserverd::AppServerService service(settings);
        grpc::ServerBuilder builder;
        int boundPort = 0;
        const std::string address = QStringLiteral("%1:%2").arg(settings.address).arg(settings.port).toStdString();
        builder.AddListeningPort(address, grpc::SslServerCredentials(tls), &boundPort);
        // gRPC's own bounds: a larger message is refused before it is read whole.
        const int messageBytes = settings.maxMessageMB * 1024 * 1024;
        builder.SetMaxReceiveMessageSize(messageBytes);
        builder.SetMaxSendMessageSize(messageBytes);
        builder.RegisterService(&service);
        std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> interceptors;
        interceptors.push_back(std::make_unique<RefusalLogFactory>());
        builder.experimental().SetInterceptorCreators(std::move(interceptors));
        // The service's threads look for the stop this often (the default keeps a stop waiting 10 s).
        builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::CQ_TIMEOUT_MSEC, 200);
        std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
        if (!server || boundPort == 0)
            throw Exception(QStringLiteral("No se puede atender en %1 (¿el puerto está ocupado?).").arg(QString::fromStdString(address)));
        appserverd::LogLine(QStringLiteral("zelto-appserver atiende en %1 (%2; %3 conexiones a la base de datos)")
                                .arg(QString::fromStdString(address),
                                     settings.database.engine == SqlEngine::SQLite ? QStringLiteral("SQLite ") + settings.database.databaseName
                                                                                   : QStringLiteral("PostgreSQL %1:%2/%3")
                                                                                         .arg(settings.database.host)
                                                                                         .arg(settings.database.port)
                                                                                         .arg(settings.database.databaseName))
                                .arg(settings.connections));

        int signal = 0;
        sigwait(&stopSignals, &signal);
        appserverd::LogLine(QStringLiteral("deteniendo (señal %1): se terminan las llamadas en curso").arg(signal));
        service.StopAccepting();
        if (!service.WaitIdle(30))
            appserverd::LogLine(QStringLiteral("error: hay llamadas que no terminaron en 30 segundos; se cancelan"));
        server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
        server->Wait();
        service.CloseAll();
        appserverd::LogLine(QStringLiteral("detenido"));
        return 0;
    } catch (const Exception &e) {
        appserverd::LogLine(QStringLiteral("error: %1").arg(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        appserverd::LogLine(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
