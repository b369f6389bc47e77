/*
 * Builds throw-away SQLite databases as a pair of files, the main one and the security one at the
 * path SecurityDatabasePath gives. CreateDatabase leaves both with an empty schema and closes its
 * connection, so a caller opens its own before SeedDemo. CreateDemoFile hands the whole job to
 * CreateDemoDatabase, and CopyDemoFile duplicates a finished pair.
 */
#include "suite/db/DemoFixture.h"

#include "platform/core/Exceptions.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/Schema.h"

#include <QFile>
#include <QSqlError>
#include <QUuid>

namespace zelto::db {

DemoOptions FixtureOptions(const QString &password, int employees)
{
    DemoOptions options;
    options.employees = employees;
    options.password = password;
    options.minimalHashCost = true;
    return options;
}

void CreateDatabase(const QString &path)
{
    QFile::remove(path);
    QFile::remove(SecurityDatabasePath(path));
    // addDatabase replaces a connection already registered under the same name; a fresh UUID keeps
    // this one from displacing another.
    const QString connection = QStringLiteral("zelto-fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString message = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw EDatabaseError(QStringLiteral("No se pudo crear la base de datos %1: %2").arg(path, message));
        }
        try {
            PrepareSession(db);
            AttachSecurityDatabase(db, SecurityDatabasePath(path));
            CreateSchema(db);
        } catch (...) {
            db.close();
            // The handle has to let go of the connection before removeDatabase, which otherwise
            // finds it still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

DemoSummary SeedDemo(QSqlDatabase &db, const DemoOptions &options)
{
    return PopulateDemoData(db, options);
}

DemoSummary CreateDemoFile(const QString &path, const DemoOptions &options)
{
    return CreateDemoDatabase(path, options, true);
}

bool CopyDemoFile(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so an existing target gives false. When the second copy
    // fails, the first stays on disk.
    return QFile::copy(from, to) && QFile::copy(SecurityDatabasePath(from), SecurityDatabasePath(to));
}

} // namespace zelto::db
