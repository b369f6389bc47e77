// The PostgreSQL rights over the network server: a clerk's texts that hide a second statement, set
// a setting or plant a temporary table change nothing, his statements run as the writers' login, a
// long statement is cut and the pool serves on; a server whose client login is a superuser does not
// start.
#include "DaemonFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

const QString kPassword = QStringLiteral("clave-de-red");

ServerDatabase postgres()
{
    ServerDatabase d;
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    if (!pg.available())
        return d;
    const QString name = pg.createDemoDatabase(db::FixtureOptions(kPassword, 20));
    if (!name.isEmpty())
        pg.fillSettings(d, name);
    return d;
}

bool logIn(SDCOMConnection &connection, const QString &user, QString &refusal)
{
    connection.ComputerName = QStringLiteral("127.0.0.1");
    const QVector<Variant> request = {QString(), user, kPassword, QStringLiteral("D"), 1, QStringLiteral("ZNmDipre"),
                                      QStringLiteral("127.0.0.1"), QStringLiteral("RED")};
    QVector<Variant> login = {Variant(request), Variant(), QString()};
    const int code = connection.AppServer().Call(QStringLiteral("ProgramLogin"), login).ToInt();
    refusal = login[2].DisplayText();
    return code != 1;
}

Variant execute(SDCOMConnection &c, const QString &sql, QString &message)
{
    QVector<Variant> args = {Variant(QVector<Variant>{sql}), Variant(), QString()};
    c.AppServer().Call(QStringLiteral("EjecutarSQL"), args);
    message = args[2].DisplayText();
    return args[1];
}

//! Rows of a statement run by the test's own superuser connection.
QStringList superuserRows(const ServerDatabase &d, const QString &sql)
{
    QStringList out;
    {
        QSqlDatabase db = test::PostgresTestServer::instance().connect(QStringLiteral("red-derechos"), d.databaseName);
        QSqlQuery q(db);
        if (q.exec(sql))
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString().trimmed();
                out << values.join(QLatin1Char('|'));
            }
        else
            out << QStringLiteral("falló");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("red-derechos"));
    out.sort();
    return out;
}

TEST(NetworkRights, AClerksTextsChangeNothingAndRunAsTheWritersLogin)
{
    ServerDatabase d = postgres();
    if (d.engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    d.statementSeconds = 1;
    // Two connections for many calls of two clerks: each call may find the other's.
    test::Daemon daemon(d, 1800, false, 2);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    SDCOMConnection analyst, demo;
    QString refusal;
    ASSERT_TRUE(logIn(analyst, QStringLiteral("ANALISTA"), refusal)) << refusal.toStdString();
    ASSERT_TRUE(logIn(demo, QStringLiteral("DEMO"), refusal)) << refusal.toStdString();
    const QString watched = QStringLiteral("SELECT (SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM gn_usuar t), "
                                           "(SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM nm_ddipr t WHERE cod_empr = 3), "
                                           "(SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM gn_logds t), "
                                           "(SELECT count(*) FROM pg_class WHERE relpersistence = 't'), "
                                           "(SELECT md5(string_agg(rolname || rolsuper::text || coalesce(rolconfig::text, ''), ',')) FROM pg_roles)");
    const QStringList before = superuserRows(d, watched);
    const QString companies = QStringLiteral("SELECT string_agg(DISTINCT COD_EMPR::text, ',' ORDER BY COD_EMPR::text) FROM NM_DIPRE");
    for (const char *statement : {"SELECT E'\\'';RESET ROLE;--'", "SELECT E'\\'';SET zelto.empresas = '1,2,3';--'",
                                  "SELECT $$;$$; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3", "SET zelto.empresas = '1,2,3'",
                                  "SELECT set_config('zelto.empresas', '1,2,3', false)", "RESET ROLE", "SET SESSION AUTHORIZATION postgres",
                                  "CREATE TEMP TABLE nm_dipre AS SELECT * FROM public.nm_dipre WHERE COD_EMPR = 3",
                                  "SELECT pg_advisory_lock(7)", "COPY (SELECT 1) TO PROGRAM 'true'"}) {
        const QString sql = QString::fromUtf8(statement);
        QString message;
        execute(analyst, sql, message);
        try {
            analyst.AppServerInterface()->open(QStringLiteral("DtsPTemporal"), sql, {});
        } catch (const Exception &e) {
            message += QStringLiteral(" / ") + e.Message();
        }
        EXPECT_EQ(superuserRows(d, watched), before) << statement << " / " << message.toStdString();
        const Variant who = execute(analyst, QStringLiteral("SELECT current_user, (%1)").arg(companies), message);
        ASSERT_EQ(who.ArrayCount(), 1) << message.toStdString();
        EXPECT_EQ(who[0][0].DisplayText(), test::PostgresTestServer::instance().logins().client) << statement;
        EXPECT_EQ(who[0][1].DisplayText(), QStringLiteral("1,2")) << statement;
        EXPECT_EQ(execute(demo, companies, message)[0][0].DisplayText(), QStringLiteral("1,2,3")) << statement << " / " << message.toStdString();
    }
    // A long statement is cut at the limit with a Spanish message, and the pool serves the next call.
    QString message;
    execute(analyst, QStringLiteral("SELECT pg_sleep(6)"), message);
    EXPECT_TRUE(message.contains(QStringLiteral("tiempo máximo"))) << message.toStdString();
    EXPECT_EQ(execute(demo, companies, message)[0][0].DisplayText(), QStringLiteral("1,2,3")) << message.toStdString();
    EXPECT_TRUE(daemon.terminate());
}

//! Runs a program to its end with `input` on its standard input; its output, or empty with `ok` false.
QString runProgram(const QString &program, const QStringList &arguments, const QByteArray &input, bool &ok,
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    ok = p.waitForStarted(10000);
    if (!ok)
        return QString();
    p.write(input);
    p.closeWriteChannel();
    ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

TEST(NetworkRights, TheSuperusersRoleScriptOfTheSettingsMakesADatabaseTheServerServes)
{
    // A database that does not exist yet, named in the settings: the one documented command makes
    // it, the owner loads the demo data, the server serves it.
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    if (!pg.available())
        GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
        GTEST_SKIP() << "psql is not installed";
    ServerDatabase d;
    pg.fillSettings(d, QStringLiteral("zelto_guion_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    test::Daemon daemon(d);
    const QString ini = daemon.folder() + QStringLiteral("/zelto-appserver.ini");
    bool ok = false;
    const QString script = runProgram(QStringLiteral(ZELTO_APPSERVER_BIN), {QStringLiteral("--config"), ini, QStringLiteral("--roles-sql")}, {}, ok);
    ASSERT_TRUE(ok) << script.toStdString();
    const QStringList psql = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), pg.host(), QStringLiteral("-p"),
                              QString::number(pg.port()), QStringLiteral("-U"), pg.user(), QStringLiteral("-d"), QStringLiteral("postgres")};
    for (int run = 0; run < 2; ++run) {
        const QString out = runProgram(QStringLiteral("psql"), psql, script.toUtf8(), ok);
        ASSERT_TRUE(ok) << "run " << run << ": " << out.toStdString();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZELTO_CLAVE_DEMO"), kPassword);
    const QString demo = runProgram(QStringLiteral(ZELTO_APPSERVER_BIN), {QStringLiteral("--config"), ini, QStringLiteral("--crear-demo")}, {}, ok,
                                    environment);
    ASSERT_TRUE(ok) << demo.toStdString();
    EXPECT_EQ(superuserRows(d, QStringLiteral("SELECT DISTINCT tableowner FROM pg_tables WHERE schemaname = 'public'")), QStringList{pg.logins().owner});
    EXPECT_EQ(superuserRows(d, QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()")),
              QStringList{pg.logins().owner});
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    SDCOMConnection analyst;
    QString refusal;
    ASSERT_TRUE(logIn(analyst, QStringLiteral("ANALISTA"), refusal)) << refusal.toStdString();
    QString message;
    const Variant r = execute(analyst, QStringLiteral("SELECT current_user, (SELECT string_agg(DISTINCT COD_EMPR::text, ',' ORDER BY COD_EMPR::text) FROM NM_DIPRE)"),
                              message);
    ASSERT_EQ(r.ArrayCount(), 1) << message.toStdString();
    EXPECT_EQ(r[0][0].DisplayText(), pg.logins().client);
    EXPECT_EQ(r[0][1].DisplayText(), QStringLiteral("1,2"));
    EXPECT_TRUE(daemon.terminate());
    // The settings of a SQLite file have no roles to print.
    ServerDatabase lite;
    lite.databaseName = daemon.folder() + QStringLiteral("/no-importa.db");
    QFile(lite.databaseName).open(QIODevice::WriteOnly);
    test::Daemon other(lite);
    const QString refused = runProgram(QStringLiteral(ZELTO_APPSERVER_BIN),
                                       {QStringLiteral("--config"), other.folder() + QStringLiteral("/zelto-appserver.ini"), QStringLiteral("--roles-sql")}, {}, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(refused.contains(QStringLiteral("PostgreSQL"))) << refused.toStdString();
}

TEST(NetworkRights, TheServerDoesNotStartWithASuperuserForTheClerksStatements)
{
    ServerDatabase d = postgres();
    if (d.engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    d.clientUser = test::PostgresTestServer::instance().user();
    test::Daemon daemon(d);
    EXPECT_FALSE(daemon.start());
    EXPECT_TRUE(daemon.log().contains(QStringLiteral("superusuario (SUPERUSER)"))) << daemon.log().toStdString();
    EXPECT_TRUE(daemon.log().contains(QStringLiteral("UsuarioCliente"))) << daemon.log().toStdString();
}

} // namespace
