#include "platform/core/Exceptions.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/Schema.h"
#include "support/TestEnv.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// An open SQLite connection on a new file holding the schema.
class SqliteSchema : public ::testing::Test
{
protected:
    // Fresh identifiers for both file and connection keep tests from seeing each other's rows. The
    // file gets its schema before this connection opens it.
    void SetUp() override
    {
        m_name = QUuid::createUuid().toString();
        const QString path = test::privateRoot() + QStringLiteral("/%1.db").arg(QUuid::createUuid().toString(QUuid::Id128));
        db::CreateDatabase(path);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        ASSERT_TRUE(m_db.open());
        // SQLite enforces foreign keys per connection and by default leaves them off; the orphan
        // check below needs them on after this call.
        PrepareSession(m_db);
    }
    void TearDown() override
    {
        m_db.close();
        // Assigning an empty handle releases the fixture's own reference, which must be gone
        // before the connection is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    //! Runs a statement; the database's message when it is refused, empty when it runs.
    QString exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }

    QString m_name;
    QSqlDatabase m_db;
};

TEST_F(SqliteSchema, CreatesEveryTableTheModuleAndItsFrameworkUse)
{
    const QStringList expected = {"NM_DIPRE", "NM_DDIPR", "NM_CONTR", "BI_EMPLE", "BI_CARGO", "NM_CUENT", "NM_ENTID", "GN_EMPRE",
                                  "NM_REREG", "NM_EMREG", "GN_DNEXO", "GN_PROGR", "GN_DREPO", "GN_DGRAF", "GN_CWORD", "GN_REGLA",
                                  "GN_LOGBO", "GN_LOGPR", "GN_DLOGE", "GN_RGPRO", "GN_DLOGF", "GN_CORMT", "GN_PAISE", "GN_DIVIP",
                                  "GN_ARBOL", "GN_ANIVE", "GN_NIVEL", "GN_LOGDS", "NM_AVISO"};
    const QStringList tables = m_db.tables();
    QStringList upper;
    for (const QString &t : tables)
        upper << t.toUpper();
    for (const QString &t : expected) {
        EXPECT_TRUE(upper.contains(t)) << t.toStdString();
        EXPECT_TRUE(SchemaTableNames().contains(t)) << t.toStdString();
    }
    // The security tables are in the file beside, never in the data file.
    QSqlQuery q(m_db);
    AttachSecurityDatabase(m_db, SecurityDatabasePath(m_db.databaseName()));
    QStringList security;
    ASSERT_TRUE(q.exec("SELECT UPPER(name) FROM seguridad.sqlite_master WHERE type = 'table' AND name LIKE 'GN%' ORDER BY 1"));
    while (q.next())
        security << q.value(0).toString();
    EXPECT_EQ(security, QStringList({"GN_INGRE", "GN_PERMI", "GN_SESIO", "GN_UEMPR", "GN_USUAR"}));
    for (const QString &t : SecurityTableNames()) {
        EXPECT_FALSE(upper.contains(t)) << t.toStdString();
        EXPECT_TRUE(SchemaTableNames().contains(t)) << t.toStdString();
    }
    q.finish();
    ASSERT_TRUE(q.exec("DETACH DATABASE seguridad"));
    // Creating the schema twice fails and leaves the first one as it was.
    EXPECT_THROW(CreateSchema(m_db), EDatabaseError);
    EXPECT_EQ(m_db.tables().size(), tables.size());
}

TEST_F(SqliteSchema, KeysRefuseDuplicatesAndOrphans)
{
    // Values for the three leading columns, ACT_USUA, ACT_HORA and ACT_ESTA, shared by the inserts
    // below.
    const QString audit = QStringLiteral("'U', '2025-01-01 00:00:00', 'A'");
    ASSERT_EQ(exec("INSERT INTO NM_DIPRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT) VALUES (" + audit + ", 1, 5, 'C1')"), "");
    // Another contract of the same employee is a second row; the same contract is refused.
    EXPECT_EQ(exec("INSERT INTO NM_DIPRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT) VALUES (" + audit + ", 1, 5, 'C2')"), "");
    EXPECT_TRUE(exec("INSERT INTO NM_DIPRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT) VALUES (" + audit + ", 1, 5, 'C1')")
                    .contains("UNIQUE"));
    // %1 is the contract and %2 the RMT_EMPL number; company 1 and employee 5 match the parent
    // rows inserted above.
    const QString history = "INSERT INTO NM_DDIPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, RMT_EMPL, FEC_CONS, "
                            "SEM_COZE, SEM_COTO) VALUES (" + audit + ", 1, 5, '%1', %2, '2025-01-01', 10, 0)";
    // C1 has a parent row, so the first insert runs and its repeat breaks the key. C9 has no
    // parent in NM_DIPRE, so the same row under it is refused as an orphan.
    EXPECT_EQ(exec(history.arg("C1").arg(1)), "");
    EXPECT_TRUE(exec(history.arg("C1").arg(1)).contains("UNIQUE"));
    EXPECT_TRUE(exec(history.arg("C9").arg(1)).contains("FOREIGN KEY"));
    EXPECT_EQ(exec("INSERT INTO GN_CORMT VALUES (1, 'NM_DDIPR', 4)"), "");
    // Only the last value differs from the row before, 5 instead of 4, so the refusal shows that
    // this column is not part of the key.
    EXPECT_TRUE(exec("INSERT INTO GN_CORMT VALUES (1, 'NM_DDIPR', 5)").contains("UNIQUE"));
    // The error log numbers its rows itself.
    const QString error = "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
                          "RMT_THRD, TXT_ERRO) VALUES (" + audit + ", 1, 7, 'U', 'ZNmDipre', '2025-01-01', 0, 'x')";
    // RMT_ERRO is left out of the insert, so two identical statements both run and, in a new file,
    // receive 1 and 2.
    EXPECT_EQ(exec(error), "");
    EXPECT_EQ(exec(error), "");
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec("SELECT MIN(RMT_ERRO), MAX(RMT_ERRO) FROM GN_DLOGE") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 2);
}

TEST(SchemaText, EachEngineGetsItsOwnTypesAndOneStatementPerPiece)
{
    for (SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        for (const QString &statement : SchemaStatements(engine)) {
            EXPECT_FALSE(statement.contains('{')) << "unreplaced token in " << statement.toStdString();
            // Each piece is sent by itself, and Qt's SQLite driver refuses several statements in
            // one call.
            EXPECT_FALSE(statement.contains(';'));
            EXPECT_TRUE(statement.startsWith("CREATE ")) << statement.toStdString();
        }
    }
    EXPECT_TRUE(SchemaDdl(SqlEngine::PostgreSQL).contains("BYTEA"));
    EXPECT_FALSE(SchemaDdl(SqlEngine::PostgreSQL).contains("AUTOINCREMENT"));
    EXPECT_TRUE(SchemaDdl(SqlEngine::SQLite).contains("AUTOINCREMENT"));
    EXPECT_EQ(EngineFromName("PostgreSQL"), SqlEngine::PostgreSQL);
    // An unknown engine name is an error and does not fall back to a default engine.
    EXPECT_THROW(EngineFromName("oracle"), EDatabaseError);
    // The same day reads 2025-01-31 in an SQLite session and 31/01/2025 in a PostgreSQL one.
    EXPECT_EQ(SessionShortDateFormat(SqlEngine::SQLite), "yyyy-MM-dd");
    EXPECT_EQ(SessionShortDateFormat(SqlEngine::PostgreSQL), "dd/MM/yyyy");
}

} // namespace

#include "PostgresTestServer.h"

namespace {

TEST(PostgresSchema, LoadsAndTakesTheDemoData)
{
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    // A missing server skips the test, but a server that is there and cannot create a database
    // fails it.
    if (!pg.available())
        GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
    const QString name = pg.createDatabase();
    ASSERT_TRUE(pg.available()) << pg.skipReason().toStdString();
    {
        QSqlDatabase db = pg.connect(QStringLiteral("pg-schema"), name);
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        PrepareSession(db);
        CreateSchema(db);
        // PostgreSQL folds unquoted names to lower case, so NM_DIPRE is listed as nm_dipre. The
        // names include the security tables, which here live in the same database as the rest.
        for (const QString &table : SchemaTableNames())
            EXPECT_TRUE(db.tables().contains(table.toLower())) << table.toStdString();
        const DemoSummary summary = db::SeedDemo(db, db::FixtureOptions(QStringLiteral("clave"), 30));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT COUNT(*), SUM(SEM_COTO) FROM NM_DIPRE") && q.next());
        // The seeder's own count must match the rows the engine holds.
        EXPECT_EQ(q.value(0).toInt(), summary.prepensioners);
        // The same key twice is refused by the engine.
        EXPECT_FALSE(q.exec("INSERT INTO GN_CORMT VALUES (1, 'X', 1), (1, 'X', 2)"));
        // The match relies on English server messages; the private cluster is created with the C
        // locale.
        EXPECT_TRUE(q.lastError().databaseText().contains("duplicate key")) << q.lastError().databaseText().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg-schema"));
}

} // namespace
