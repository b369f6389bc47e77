#pragma once
// The in-process application server: what an SDCOMConnection with an empty computer name (the
// alternative registration) reaches, with no process to start. Each connection gets its own session on
// the default database "<Zelto root>/Datos/zelto.db" until Set_Appserver("LOCAL", path) names another.
//
// For tests of other folders (a temporary SQLite file seeded with the demo data):
//
//     const QString path = zelto::test::privateRoot() + "/zelto.db";
//     zelto::db::CreateDemoFile(path, zelto::db::FixtureOptions("clave-de-prueba"));
//     SDCOMConnection conn;                      // empty ComputerName: in-process
//     zelto::appserver::LoginForTest(conn, path, "DEMO", "clave-de-prueba", 1);
//     // conn now answers providers (DtsPNmDipre, ...) and remote functions as user DEMO on company 1.

#include "platform/core/Variant.h"
#include "platform/remote/IAppServer.h"

#include <QString>
#include <memory>

namespace zelto {

class SDCOMConnection;

namespace appserver {

//! Installs the in-process server as the transport of connections with an empty computer name.
//! Every target that links zelto_appserver runs it at start-up; calling it again changes nothing
//! (a test that installed a double gets the real server back).
void RegisterInProcessTransport();

//! A new session on a SQLite file (empty: the default file). The file must exist.
std::unique_ptr<IAppServer> CreateInProcessServer(const QString &sqlitePath = QString());

//! Points the connection's session at the SQLite file (Set_Appserver "LOCAL") and logs it in with a
//! session text issued for the user first, so the login needs no hand-off (code 0). Returns the
//! login result array (elements 0 to 15). Fails with EDatabaseError carrying the refusal.
Variant LoginForTest(SDCOMConnection &connection, const QString &sqlitePath, const QString &user, const QString &password,
                     int company, const QString &program = QStringLiteral("ZNmDipre"));

} // namespace appserver
} // namespace zelto
