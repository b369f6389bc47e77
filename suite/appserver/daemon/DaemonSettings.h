#pragma once
// What zelto-appserver reads from its settings file (INI):
//
//   [Servidor]   Direccion (default 127.0.0.1), Puerto, Certificado, Clave (PEM files), CAClientes
//                (optional: client certificates are then required and checked against it),
//                SegundosInactividad (idle sessions are closed after it; default 1800), MaximoSesiones;
//                the limits a client meets (see below)
//   [BaseDatos]  Motor (SQLite or PostgreSQL); SQLite: Archivo; PostgreSQL: Servidor, Puerto, Base,
//                Usuario, Clave (the schema owner: the server's own connection), UsuarioCliente,
//                ClaveCliente, UsuarioAuditor, ClaveAuditor (the logins of the clerks' statements,
//                without powers), SegundosSentencia (how long a statement may run; default 30),
//                SegundosTransaccionInactiva (an idle open transaction; default 60); Conexiones (the
//                pool the sessions share, default 20; each is up to three connections of the
//                database), SegundosEsperaConexion (how long a call waits for a free one before it
//                is refused as busy; default 20)
//
// The limits, all in [Servidor]:
//   sessions     MaximoSesionesUsuario (20), MaximoSesionesEquipo (100): open sessions of one user and
//                of one client address, neither above MaximoSesiones (500)
//   log-ins      FallosAntesDeDemora (3), FallosParaBloqueo (10) of one user name;
//                FallosEquipoAntesDeDemora (10), FallosEquipoParaBloqueo (30) of one client address;
//                MilisegundosDemora (1000: the first wait, doubled on each failure up to 30 s),
//                SegundosBloqueo (900: how long a lock lasts, and how long failures are remembered)
//   sizes        MaximoFilasResultado (1000000) and MaximoMBResultado (48) of the rows of one open;
//                MaximoMBMensaje (64): the largest message received or sent
//
// Relative file names are read beside the settings file.

#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/daemon/LoginThrottle.h"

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
    int maxSessionsPerUser = 20;
    int maxSessionsPerPeer = 100;
    LoginLimits logins;
    ResultLimits results;
    int maxMessageMB = 64;
    int connections = 20;
    int connectionWaitSeconds = 20;
    ServerDatabase database;

    //! Fails with Exception naming the key that is missing or wrong.
    static DaemonSettings Read(const QString &file);
};

} // namespace zelto::appserverd
