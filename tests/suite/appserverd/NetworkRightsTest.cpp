// The PostgreSQL rights over the network server: a clerk's texts that hide a second statement, set
// a setting or plant a temporary table change nothing, his statements run as the writers' login, a
// long statement is cut and the pool serves on; a server whose client login is a superuser does not
// start.
#include "DaemonFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"

#include <QSqlQuery>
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
