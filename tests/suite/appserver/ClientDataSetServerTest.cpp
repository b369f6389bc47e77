// The register's master dataset on the real server: the module's client dataset opens, posts, edits
// and deletes through an in-process connection, and a refused post keeps what the user typed.
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "tests/suite/appserver/MaestroPrueba.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

using test::appendMaster;
using test::openMaster;

// Counts NM_DIPRE rows through a separate SQLite connection, so the tests see what reached the
// file and not what the dataset holds in memory. The result stays -1 when the query fails, so a
// failed query cannot pass for zero rows. `where` is pasted into the SQL as it stands and must be
// a complete condition.
int countRows(const QString &path, const QString &where)
{
    int n = -1;
    {
        // The inner block lets `db` and `q` go out of scope before removeDatabase, which Qt
        // requires to run with no handle left on the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE ") + where) && q.next())
            n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return n;
}


TEST(ClientDataSetOnServer, MasterDatasetOpensPostsAndDeletes)
{
    const QString path = test::privateRoot() + QStringLiteral("/cds.db");
    db::CreateDemoFile(path, db::FixtureOptions(QStringLiteral("clave"), 20));
    SDCOMConnection connection;
    appserver::LoginForTest(connection, path, QStringLiteral("DEMO"), QStringLiteral("clave"), 1);

    SClientDataSet qry;
    openMaster(qry, connection);
    const int before = qry.RecordCount();
    EXPECT_EQ(before, countRows(path, QStringLiteral("COD_EMPR = 1")));

    const auto fill = [&](const QString &contract) {
        appendMaster(qry, 88000001, contract);
        qry.FieldByName(QStringLiteral("SEM_COTO")).SetAsFloat(321.5);
    };
    fill(QStringLiteral("K-1"));
    // The count after this post comes from the file, so it proves that the row went through the
    // server and was committed, with 321.5 intact.
    qry.Post();
    EXPECT_EQ(countRows(path, QStringLiteral("COD_EMPL = 88000001 AND SEM_COTO = 321.5")), 1);

    // The same key again: refused with the database's message, the typed values kept.
    fill(QStringLiteral("K-1"));
    try {
        qry.Post();
        ADD_FAILURE() << "a duplicate key was stored";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UNIQUE"))) << e.Message().toStdString();
    }
    // Still in insert state after the refusal, so the user could correct the key and post again.
    // Cancel then drops the pending row, and the file keeps only the first one.
    EXPECT_EQ(qry.State(), dsInsert);
    EXPECT_EQ(qry.FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed(), QStringLiteral("K-1"));
    qry.Cancel();
    EXPECT_EQ(countRows(path, QStringLiteral("COD_EMPL = 88000001")), 1);

    // An ASSERT, because Edit and Delete below act on the current row: after a failed search they
    // would change some other record of the demo data.
    ASSERT_TRUE(qry.Locate(QStringLiteral("COD_EMPL"), Variant(88000001.0)));
    qry.Edit();
    qry.FieldByName(QStringLiteral("REG_AFIL")).SetAsString(QStringLiteral("E"));
    qry.Post();
    EXPECT_EQ(countRows(path, QStringLiteral("COD_EMPL = 88000001 AND REG_AFIL = 'E'")), 1);

    qry.Delete();
    EXPECT_EQ(countRows(path, QStringLiteral("COD_EMPL = 88000001")), 0);
    // One row posted, one refused and cancelled, one deleted: the dataset must be back at the
    // count it opened with.
    EXPECT_EQ(qry.RecordCount(), before);
}

TEST(ClientDataSetOnServer, AnErrorThatEndsTheWholeTransactionGivesTheDatabasesReason)
{
    // A full disk (or a lock) makes SQLite roll back the whole transaction by itself, and the per-row
    // savepoint goes with it; a trigger's ROLLBACK does the same, with SQLite's own text for a full disk.
    const QString path = test::privateRoot() + QStringLiteral("/lleno.db");
    db::CreateDemoFile(path, db::FixtureOptions(QStringLiteral("clave"), 5));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lleno"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The trigger is stored in the file's schema, so it also fires for the server's own
        // connection, opened later by the login.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER lleno BEFORE INSERT ON NM_DIPRE "
                                          "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lleno"));
    SDCOMConnection connection;
    appserver::LoginForTest(connection, path, QStringLiteral("DEMO"), QStringLiteral("clave"), 1);
    SClientDataSet qry;
    openMaster(qry, connection);
    appendMaster(qry, 88000002, QStringLiteral("K-2"));
    try {
        qry.Post();
        ADD_FAILURE() << "the row was reported stored";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("database or disk is full"))) << e.Message().toStdString();
        // Rolling back to a savepoint that the ROLLBACK has already ended raises an error of its
        // own. If that text reached the user, it would hide the real cause.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("savepoint"))) << e.Message().toStdString();
    }
    EXPECT_EQ(countRows(path, QStringLiteral("COD_EMPL = 88000002")), 0);
    qry.Cancel();
}

} // namespace
