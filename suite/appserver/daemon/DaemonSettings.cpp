#include "suite/appserver/daemon/DaemonSettings.h"

#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace zelto::appserverd {

DaemonSettings DaemonSettings::Read(const QString &given)
{
    // An absolute name: TIniFile reads a relative one under the Zelto root.
    const QString file = QFileInfo(given).absoluteFilePath();
    if (!QFileInfo(file).isFile())
        throw Exception(QStringLiteral("No existe el archivo de configuración \"%1\".").arg(file));
    const TIniFile ini(file);
    const QDir beside = QFileInfo(file).absoluteDir();
    const QString server = QStringLiteral("Servidor");
    const QString data = QStringLiteral("BaseDatos");
    const auto text = [&](const QString &section, const QString &key) {
        return ini.ReadString(section, key, QString()).trimmed();
    };
    const auto number = [&](const QString &section, const QString &key, int def, int low, int high) {
        const QString value = text(section, key);
        if (value.isEmpty())
            return def;
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < low || n > high)
            throw Exception(QStringLiteral("La clave %1 de la sección [%2] de \"%3\" debe ser un número entre %4 y %5; dice \"%6\".")
                                .arg(key, section, file)
                                .arg(low)
                                .arg(high)
                                .arg(value));
        return n;
    };
    const auto path = [&](const QString &section, const QString &key, bool required) {
        const QString value = text(section, key);
        if (value.isEmpty()) {
            if (required)
                throw Exception(QStringLiteral("Falta la clave %1 de la sección [%2] de \"%3\".").arg(key, section, file));
            return value;
        }
        return QDir::cleanPath(beside.absoluteFilePath(value));
    };

    DaemonSettings s;
    const QString address = text(server, QStringLiteral("Direccion"));
    if (!address.isEmpty())
        s.address = address;
    s.port = number(server, QStringLiteral("Puerto"), 0, 1, 65535);
    if (s.port == 0)
        throw Exception(QStringLiteral("Falta la clave Puerto de la sección [Servidor] de \"%1\".").arg(file));
    s.certFile = path(server, QStringLiteral("Certificado"), true);
    s.keyFile = path(server, QStringLiteral("Clave"), true);
    s.clientCaFile = path(server, QStringLiteral("CAClientes"), false);
    s.idleSeconds = number(server, QStringLiteral("SegundosInactividad"), 1800, 1, 7 * 24 * 3600);
    s.maxSessions = number(server, QStringLiteral("MaximoSesiones"), 500, 1, 100000);
    s.maxSessionsPerUser = number(server, QStringLiteral("MaximoSesionesUsuario"), std::min(20, s.maxSessions), 1, s.maxSessions);
    s.maxSessionsPerPeer = number(server, QStringLiteral("MaximoSesionesEquipo"), std::min(100, s.maxSessions), 1, s.maxSessions);
    LoginLimits &l = s.logins;
    l.userDelayAfter = number(server, QStringLiteral("FallosAntesDeDemora"), l.userDelayAfter, 1, 1000);
    l.userLockAfter = number(server, QStringLiteral("FallosParaBloqueo"), std::max(l.userLockAfter, l.userDelayAfter), l.userDelayAfter, 10000);
    l.peerDelayAfter = number(server, QStringLiteral("FallosEquipoAntesDeDemora"), l.peerDelayAfter, 1, 10000);
    l.peerLockAfter = number(server, QStringLiteral("FallosEquipoParaBloqueo"), std::max(l.peerLockAfter, l.peerDelayAfter), l.peerDelayAfter, 100000);
    l.firstDelayMs = number(server, QStringLiteral("MilisegundosDemora"), l.firstDelayMs, 1, LoginLimits::kLongestDelayMs);
    l.lockSeconds = number(server, QStringLiteral("SegundosBloqueo"), l.lockSeconds, 1, 7 * 24 * 3600);
    s.results.rows = number(server, QStringLiteral("MaximoFilasResultado"), 1000000, 1, 100000000);
    s.maxMessageMB = number(server, QStringLiteral("MaximoMBMensaje"), 64, 1, 2000);
    s.results.bytes = qint64(number(server, QStringLiteral("MaximoMBResultado"), std::min(48, s.maxMessageMB), 1, 100000)) * 1024 * 1024;

    s.connections = number(data, QStringLiteral("Conexiones"), 20, 1, 1000);
    s.connectionWaitSeconds = number(data, QStringLiteral("SegundosEsperaConexion"), 20, 1, 600);

    const QString engine = text(data, QStringLiteral("Motor")).toUpper();
    if (engine == QLatin1String("SQLITE") || engine.isEmpty()) {
        s.database.engine = SqlEngine::SQLite;
        s.database.databaseName = path(data, QStringLiteral("Archivo"), true);
        if (!QFileInfo(s.database.databaseName).isFile())
            throw Exception(QStringLiteral("No existe la base de datos \"%1\".").arg(s.database.databaseName));
    } else if (engine == QLatin1String("POSTGRESQL")) {
        s.database.engine = SqlEngine::PostgreSQL;
        s.database.host = text(data, QStringLiteral("Servidor"));
        if (s.database.host.isEmpty())
            s.database.host = QStringLiteral("127.0.0.1");
        s.database.port = number(data, QStringLiteral("Puerto"), 5432, 1, 65535);
        s.database.databaseName = text(data, QStringLiteral("Base"));
        s.database.userName = text(data, QStringLiteral("Usuario"));
        s.database.password = ini.ReadString(data, QStringLiteral("Clave"), QString());
        s.database.clientUser = text(data, QStringLiteral("UsuarioCliente"));
        s.database.clientPassword = ini.ReadString(data, QStringLiteral("ClaveCliente"), QString());
        s.database.auditorUser = text(data, QStringLiteral("UsuarioAuditor"));
        s.database.auditorPassword = ini.ReadString(data, QStringLiteral("ClaveAuditor"), QString());
        s.database.statementSeconds = number(data, QStringLiteral("SegundosSentencia"), 30, 1, 3600);
        s.database.idleTransactionSeconds = number(data, QStringLiteral("SegundosTransaccionInactiva"), 60, 1, 3600);
        if (s.database.databaseName.isEmpty())
            throw Exception(QStringLiteral("Falta la clave Base de la sección [BaseDatos] de \"%1\".").arg(file));
    } else {
        throw Exception(QStringLiteral("El motor \"%1\" de la sección [BaseDatos] de \"%2\" no es SQLite ni PostgreSQL.")
                            .arg(text(data, QStringLiteral("Motor")), file));
    }
    return s;
}

} // namespace zelto::appserverd
