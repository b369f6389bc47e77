#pragma once
// Where the suite's embedded database lives.

#include <QString>

namespace zelto {

//! The Zelto root: the setting ZELTO_ROOT (environment), else "~/Zelto".
QString ZeltoRootFolder();
//! "<Zelto root>/Datos/zelto.db", the database the in-process server opens when told no other.
QString DefaultDatabasePath();
//! "<Zelto root>/demo.ini", where the demo generator documents the demo users' credentials.
QString DefaultDemoSettingsPath();
//! The database and the demo settings file under another root folder.
QString DatabasePathFor(const QString &root);
QString DemoSettingsPathFor(const QString &root);
//! The SQLite file of the security tables that belongs to a data file: "<name>.seguridad.db" beside
//! "<name>.db" (a name without ".db" gets ".seguridad.db" appended).
QString SecurityDatabasePath(const QString &dataPath);

} // namespace zelto
