#include "platform/core/Exceptions.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/Schema.h"
#include "suite/db/PasswordHash.h"
#include "suite/db/Schema.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

class DemoDatabase : public ::testing::Test
{
protected:
    static QString path() { return test::privateRoot() + QStringLiteral("/demo.db"); }

    static void SetUpTestSuite()
    {
        if (!QFile::exists(path()))
            summary() = db::CreateDemoFile(path(), db::FixtureOptions(QStringLiteral("clave"), 300));
    }
    static DemoSummary &summary()
    {
        static DemoSummary s;
        return s;
    }

    void SetUp() override
    {
        m_name = QUuid::createUuid().toString();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path());
        ASSERT_TRUE(m_db.open());
    }
    void TearDown() override
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &sql) { return scalar(sql).toInt(); }

    QString m_name;
    QSqlDatabase m_db;
};

TEST_F(DemoDatabase, HoldsWhatThePrePensionRulesNeed)
{
    EXPECT_EQ(summary().employees, 300);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BI_EMPLE"), 300);
    EXPECT_GE(count("SELECT COUNT(DISTINCT COD_EMPR) FROM BI_EMPLE"), 2);
    EXPECT_GT(count("SELECT COUNT(*) FROM BI_EMPLE WHERE SEX_EMPL = 'F'"), 50);
    EXPECT_GT(count("SELECT COUNT(*) FROM BI_EMPLE WHERE SEX_EMPL = 'M'"), 50);
    // Ages around the two regimes' minimums at the reference date 2025-01-31.
    EXPECT_GT(count("SELECT COUNT(*) FROM BI_EMPLE WHERE FEC_NACI <= '1968-01-31' AND SEX_EMPL = 'F'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM BI_EMPLE WHERE FEC_NACI > '1968-01-31'"), 0);
    for (const char *state : {"A", "P", "J", "B"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = '%1'").arg(state)), 0) << state;
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI NOT IN ('A', 'P', 'J', 'B')"), 0);
    // Ley 100 and a company pension, their assignments, and contracts without one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_REREG WHERE COD_EMPR = 1 AND EDM_MINI = 57 AND EDH_MINI = 62 AND TOP_SEMA = 1300"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_REREG WHERE COD_EMPR = 1"), 2);
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_EMREG WHERE COD_REGI = 2"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_CONTR C WHERE NOT EXISTS (SELECT 1 FROM NM_EMREG E WHERE E.COD_EMPR = C.COD_EMPR "
                    "AND E.COD_EMPL = C.COD_EMPL AND E.NRO_CONT = C.NRO_CONT)"),
              0);
    // A pension fund that exists only under a branch other than 0, and affiliations to it.
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_ENTID E WHERE TIP_ENTI = 'AFP' AND COD_SUCU <> 0 AND NOT EXISTS "
                    "(SELECT 1 FROM NM_ENTID Z WHERE Z.COD_EMPR = E.COD_EMPR AND Z.TIP_ENTI = 'AFP' AND Z.COD_ENTI = E.COD_ENTI AND Z.COD_SUCU = 0)"),
              0);
    EXPECT_GT(count("SELECT COUNT(*) FROM NM_CUENT WHERE TIP_ENTI = 'AFP' AND COD_SUCU <> 0"), 0);
    // Pre-pensioners with consultation history, every one on a contract that exists.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_DIPRE"), summary().prepensioners);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_DDIPR"), summary().consultations);
    EXPECT_GT(summary().consultations, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NM_DIPRE D WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR C WHERE C.COD_EMPR = D.COD_EMPR "
                    "AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND C.IND_ACTI IN ('A', 'P', 'J', 'B'))"),
              0);
    EXPECT_GT(count("SELECT COUNT(*) FROM (SELECT COD_EMPL FROM NM_DIPRE GROUP BY COD_EMPR, COD_EMPL HAVING COUNT(*) > 1)"), 0);
    // Programs, flags, countries, political division and a payroll tree.
    EXPECT_EQ(scalar("SELECT TRIM(RTF_HELP) FROM GN_PROGR WHERE TRIM(COD_PROG) = 'ZNmDipre'").toString(), "ZNmDipre.pdf");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_PROGR WHERE TRIM(COD_PROG) IN ('ZBiEmple', 'ZNmContr')"), 2);
    EXPECT_GT(count("SELECT COUNT(*) FROM GN_DNEXO WHERE TRIM(COD_PROG) = 'ZNmDipre'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM GN_PAISE"), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM GN_DIVIP WHERE COD_LOCA <> 0"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM GN_NIVEL WHERE NUM_NIVE = 3"), 0);
}

TEST_F(DemoDatabase, UsersHaveArgon2HashesCompaniesAndPermissionTexts)
{
    // The users live in their own file beside the data, not in the data file.
    for (const QString &table : SecurityTableNames())
        EXPECT_FALSE(m_db.tables().contains(table, Qt::CaseInsensitive)) << table.toStdString();
    AttachSecurityDatabase(m_db, SecurityDatabasePath(path()));
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec("SELECT COD_USUA, TIP_USUA, CLA_USUA, IND_BLOQ FROM GN_USUAR ORDER BY COD_USUA"));
    QStringList users;
    while (q.next()) {
        users << q.value(0).toString() + q.value(1).toString() + q.value(3).toString();
        EXPECT_TRUE(q.value(2).toString().startsWith("$argon2id$"));
        EXPECT_TRUE(VerifyPassword(q.value(2).toString(), "clave")) << q.value(0).toString().toStdString();
        EXPECT_FALSE(VerifyPassword(q.value(2).toString(), "Clave"));
    }
    EXPECT_EQ(users, QStringList({"ANALISTACN", "AUDITORAN", "BLOQUEODS", "DEMODN", "SINEMPRCN"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = 'DEMO'"), count("SELECT COUNT(*) FROM GN_EMPRE"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = 'SINEMPR'"), 0);
    EXPECT_EQ(scalar("SELECT TXT_PERM FROM GN_PERMI WHERE COD_USUA = 'ANALISTA' AND COD_EMPR = 2 AND TRIM(COD_PROG) = 'ZNmDipre'").toString(),
              "2CSNNSN");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_PERMI WHERE COD_USUA = 'ANALISTA' AND COD_EMPR = 3"), 0);
}

TEST_F(DemoDatabase, SameSeedSameRowsAndFailuresLeaveNoFile)
{
    const QString second = test::privateRoot() + QStringLiteral("/segunda.db");
    db::CreateDemoFile(second, db::FixtureOptions(QStringLiteral("clave"), 300));
    const QString sql = QStringLiteral("SELECT GROUP_CONCAT(COD_EMPL || NRO_CONT || IND_ACTI || FEC_INGR, '|') FROM NM_CONTR");
    const QString mine = scalar(sql).toString();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "segunda");
        other.setDatabaseName(second);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(sql) && q.next());
        EXPECT_EQ(q.value(0).toString(), mine);
    }
    QSqlDatabase::removeDatabase("segunda");

    // An existing file is kept unless replacing was asked for.
    EXPECT_THROW(CreateDemoDatabase(second, db::FixtureOptions("x"), false), EInOutError);
    DemoOptions bad = db::FixtureOptions("x");
    bad.employees = 0;
    const QString third = test::privateRoot() + QStringLiteral("/tercera.db");
    EXPECT_THROW(CreateDemoDatabase(third, bad), EConvertError);
    EXPECT_FALSE(QFile::exists(third));
    EXPECT_FALSE(QFile::exists(third + ".tmp"));
}

TEST(DemoSettings, TheSettingsFileIsOwnerOnly)
{
    DemoSummary summary;
    summary.users = {{"DEMO", "Demo", "D", "secreta", false, {}, {1}}};
    const QString ini = test::privateRoot() + QStringLiteral("/demo.ini");
    WriteDemoSettings(ini, test::privateRoot() + "/x.db", summary);
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Usuario=DEMO"));
    EXPECT_TRUE(text.contains("Clave=secreta"));
}

} // namespace
