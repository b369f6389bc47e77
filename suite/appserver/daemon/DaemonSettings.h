#pragma once
// What zelto-appserver reads from its settings file (INI):
//
//   [Servidor]   Direccion (default 127.0.0.1), Puerto, Certificado, Clave (PEM files), CAClientes
//                (optional: client certificates are then required and checked against it),
//                SegundosInactividad (idle sessions are closed after it; default 1800), MaximoSesiones
//   [BaseDatos]  Motor (SQLite or PostgreSQL); SQLite: Archivo; PostgreSQL: Servidor, Puerto, Base,
//                Usuario, Clave (the schema owner: the server's own connection), UsuarioCliente,
//                ClaveCliente, UsuarioAuditor, ClaveAuditor (the logins of the clerks' statements,
//                without powers), SegundosSentencia (how long a statement may run; default 30),
//                SegundosTransaccionInactiva (an idle open transaction; default 60); Conexiones (the
//                pool the sessions share, default 20; each is up to three connections of the
//                database), SegundosEsperaConexion (how long a call waits for a free one before it
//                is refused as busy; default 20)
//
// Relative file names are read beside the settings file.

#include "suite/appserver/AppServerSession.h"

#include <QString>

namespace zelto::appserverd {

struct DaemonSettings
{
    QString address = QStringLiteral("127.0.0.1");
    int port = 0;
    QString certFile;
    QString keyFile;
    QString clientCaFile;
    int idleSeconds = 1800;
    int maxSessions = 500;
    int connections = 20;
    int connectionWaitSeconds = 20;
    ServerDatabase database;

    //! Fails with Exception naming the key that is missing or wrong.
    static DaemonSettings Read(const QString &file);
};

} // namespace zelto::appserverd
