#pragma once
// Small databases for tests: a temporary SQLite file with the schema, seeded with the demo data.
//
//     const QString path = zelto::test::privateRoot() + "/zelto.db";
//     const zelto::DemoSummary demo = zelto::db::CreateDemoFile(path, zelto::db::FixtureOptions("clave"));
//
// The demo users (every one with the password given): DEMO (type D, companies 0 to 3), ANALISTA
// (type C, companies 1 and 2 with partial letters), AUDITOR (type A, companies 1 to 3), SINEMPR (no
// company) and BLOQUEO (blocked). Company 1 holds most employees; see DemoData.h for the rest.
// Everything follows from the seed, so the same options give the same rows.

#include "suite/db/DemoData.h"

#include <QSqlDatabase>
#include <QString>

namespace zelto::db {

//! Options of a test database: `employees` employees (40 by default), every user with `password`,
//! cheap password hashes.
DemoOptions FixtureOptions(const QString &password, int employees = 40);

//! Creates (or replaces) a SQLite file holding the empty schema, and beside it the file of the
//! security tables (SecurityDatabasePath). Fails with EDatabaseError.
void CreateDatabase(const QString &path);

//! Fills a database that holds the empty schema with the demo data, in one transaction (on SQLite
//! the connection must have the security file attached).
DemoSummary SeedDemo(QSqlDatabase &db, const DemoOptions &options);

//! CreateDatabase + SeedDemo in one step, replacing any file of that name.
DemoSummary CreateDemoFile(const QString &path, const DemoOptions &options);

//! Copies a demo database (its data and its security file) to another path; false when a copy fails.
bool CopyDemoFile(const QString &from, const QString &to);

} // namespace zelto::db
