// Several zelto-appserver on one database, as a site runs them: the computer name lists them, the
// client uses the first that answers and, when it dies (between calls or in the middle of a store),
// goes on through the next, logging in there again, with no row lost or stored twice.
#include "DaemonFixture.h"
#include "PostgresDemo.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/remote/net/NetworkServer.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "suite/host/SesionMenu.h"
#include "suite/appserver/daemon/DaemonSettings.h"
#include "support/TestEnv.h"
#include "tests/suite/appserver/MaestroPrueba.h"

#include <QFile>

#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using namespace zelto;

namespace {

const QString kPassword = QStringLiteral("Varios-Servidores-5");

TEST(VariosServidores, TheComputerNameListsServersWithOrWithoutTheirPorts)
{
    struct Case
    {
        QString text;
        QStringList targets;   // empty: refused
    };
    const QList<Case> cases = {
        {QStringLiteral("equipo1"), {QStringLiteral("equipo1:7443")}},
        {QStringLiteral("equipo1:9000"), {QStringLiteral("equipo1:9000")}},
        {QStringLiteral(" a , b:9001 ,10.0.0.7"), {QStringLiteral("a:7443"), QStringLiteral("b:9001"), QStringLiteral("10.0.0.7:7443")}},
        {QStringLiteral("[::1]:9002,::1"), {QStringLiteral("[::1]:9002"), QStringLiteral("[::1]:7443")}},
        {QStringLiteral("a,,b"), {}},
        {QStringLiteral("a,"), {}},
        {QStringLiteral("a:0"), {}},
        {QStringLiteral("a:70000"), {}},
        {QStringLiteral("a:x"), {}},
        {QStringLiteral(":9000"), {}},
        {QStringLiteral("[::1"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.targets.isEmpty()) {
            EXPECT_THROW(net::NetworkSettings::ParseServers(c.text, 7443), EDatabaseError);
            continue;
        }
        QStringList targets;
        for (const net::NetworkEndpoint &e : net::NetworkSettings::ParseServers(c.text, 7443))
            targets << e.Target();
        EXPECT_EQ(targets, c.targets);
    }
}

TEST(VariosServidores, TheServerListensOnTheAddressItsSettingsGiveOrOnAllOfThem)
{
    const QString file = test::privateRoot() + QStringLiteral("/direccion.ini");
    struct Case
    {
        QString address;   // the Direccion line ("-": none)
        QString target;    // empty: refused
    };
    const QList<Case> cases = {
        {QStringLiteral("-"), QStringLiteral("127.0.0.1:7443")},
        {QStringLiteral("10.1.2.3"), QStringLiteral("10.1.2.3:7443")},
        {QStringLiteral("*"), QStringLiteral("[::]:7443")},
        {QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0:7443")},
        {QStringLiteral("::1"), QStringLiteral("[::1]:7443")},
        {QStringLiteral("[fe80::1]"), QStringLiteral("[fe80::1]:7443")},
        {QStringLiteral("10.1.2.3, 10.1.2.4"), QString()},
        {QStringLiteral("a b"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Servidor]\n%1Puerto=7443\nCertificado=s.crt\nClave=s.key\n[BaseDatos]\nMotor=PostgreSQL\nBase=zelto\n")
                    .arg(c.address == QLatin1String("-") ? QString() : QStringLiteral("Direccion=%1\n").arg(c.address))
                    .toUtf8());
        f.close();
        if (c.target.isEmpty()) {
            EXPECT_THROW(appserverd::DaemonSettings::Read(file), Exception);
            continue;
        }
        EXPECT_EQ(appserverd::DaemonSettings::Read(file).ListenTarget(), c.target);
    }
}

//! The demo database the servers share: PostgreSQL where there is one, else a SQLite file.
ServerDatabase sharedDatabase()
{
    ServerDatabase d = test::PostgresDemoDatabase(kPassword);
    if (d.engine == SqlEngine::PostgreSQL)
        return d;
    d.databaseName = test::privateRoot() + QStringLiteral("/varios.db");
    db::CreateDemoFile(d.databaseName, db::FixtureOptions(kPassword, 20));
    return d;
}

int countRows(const ServerDatabase &d, const QString &where)
{
    return test::CountOf(d, QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE ") + where);
}

TEST(VariosServidores, TheFirstKilledTheClerkGoesOnThroughTheSecondWithNoRowLostOrDoubled)
{
    const ServerDatabase database = sharedDatabase();
    if (database.engine != SqlEngine::PostgreSQL)
        std::fprintf(stderr, "PostgreSQL not available (%s): the servers share a SQLite file\n",
                     qPrintable(test::PostgresTestServer::instance().skipReason()));
    test::Daemon first(database);
    test::Daemon second(database);
    ASSERT_TRUE(first.start()) << first.log().toStdString();
    ASSERT_TRUE(second.start()) << second.log().toStdString();

    SDCOMConnection connection;
    connection.ComputerName = QStringLiteral("127.0.0.1:%1, 127.0.0.1:%2").arg(first.port()).arg(second.port());
    QString refusal;
    ASSERT_TRUE(test::LoginDemo(connection, kPassword, refusal)) << refusal.toStdString();
    EXPECT_TRUE(first.log().contains(QStringLiteral("ingreso usuario=DEMO"))) << first.log().toStdString();
    EXPECT_FALSE(second.log().contains(QStringLiteral("ingreso usuario=DEMO")));

    SClientDataSet qry;
    test::openMaster(qry, connection);
    test::appendMaster(qry, 87000001, QStringLiteral("V-1"));
    qry.Post();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 87000001")), 1);

    // A large store under way when the first server dies: all of it or none reached the database.
    const DataPacket packet = connection.AppServerInterface()->open(
        QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"),
        {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}});
    ASSERT_FALSE(packet.rows.isEmpty());
    constexpr int kRows = 20000;
    const double from = 91000000.0;
    const Delta big = test::LargeInsert(packet, kRows, from);
    const QString bigRows = QStringLiteral("COD_EMPL >= %1").arg(from, 0, 'f', 0);
    QString failure;
    std::thread store([&] {
        try {
            connection.AppServerInterface()->apply(QStringLiteral("DtsPNmDipre"), big, 0);
        } catch (const EDatabaseError &e) {
            failure = e.Message();
        }
    });
    QThread::msleep(300);
    first.kill();
    store.join();
    const int afterKill = countRows(database, bigRows);
    EXPECT_TRUE(afterKill == 0 || afterKill == kRows) << afterKill;
    std::fprintf(stderr, "the store under way when the server died: %d rows stored\n", afterKill);
    if (afterKill == 0) {
        EXPECT_TRUE(failure.contains(QStringLiteral("no responde"))) << failure.toStdString();
    }

    // What the clerk types next goes through the second server, where the client logged in again.
    test::appendMaster(qry, 87000002, QStringLiteral("V-2"));
    qry.Post();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 87000002")), 1);
    EXPECT_TRUE(second.log().contains(QStringLiteral("ingreso usuario=DEMO"))) << second.log().toStdString();

    // The store the clerk sends again: stored once whether or not the first had done it.
    if (afterKill == 0) {
        const QVector<ApplyError> errors = connection.AppServerInterface()->apply(QStringLiteral("DtsPNmDipre"), big, 0);
        EXPECT_TRUE(errors.isEmpty());
    } else {
        EXPECT_FALSE(connection.AppServerInterface()->apply(QStringLiteral("DtsPNmDipre"), big, 0).isEmpty())
            << "a store already done was done twice";
    }
    EXPECT_EQ(countRows(database, bigRows), kRows);
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 87000001")), 1);

    // Both down: the post says which servers were tried, and what was typed stays.
    second.kill();
    test::appendMaster(qry, 87000003, QStringLiteral("V-3"));
    try {
        qry.Post();
        ADD_FAILURE() << "a post reached a stopped server";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1:%1").arg(first.port()))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1:%1").arg(second.port()))) << e.Message().toStdString();
    }
    EXPECT_EQ(qry.State(), dsInsert);
    EXPECT_EQ(qry.FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed(), QStringLiteral("V-3"));

    // The menu with the same list logs in through the first that answers, and hands the module the list.
    {
        ASSERT_TRUE(second.start()) << second.log().toStdString();
        TSesionMenu menu(QString(), QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(first.port()).arg(second.port()));
        menu.Ingresar(QStringLiteral("demo"), kPassword);
        ASSERT_TRUE(menu.Ingresado());
        EXPECT_EQ(menu.Lanzamiento(QStringLiteral("ZNmDipre"), 1, QString()).Servidor, menu.Equipo());
        second.kill();
    }

    // The first back again: the post goes through it.
    ASSERT_TRUE(first.start()) << first.log().toStdString();
    qry.Post();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 87000003")), 1);
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL IN (87000001, 87000002, 87000003)")), 3);
}

} // namespace
