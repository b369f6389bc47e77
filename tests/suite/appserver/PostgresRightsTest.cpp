// PostgreSQL under a hostile clerk: texts that hide a second statement in PostgreSQL's own quoting,
// statements that would change the session (settings, role, temporary tables, locks, prepared
// statements), long statements, a server program run by COPY; the client logins the server refuses;
// a connection that passes from one session to the next keeps nothing of the first; a database of
// the earlier role layout brought to this one by the superuser's script. Every check after a
// statement is made by the test's own superuser connection.
#include "platform/core/Exceptions.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/ConnectionPool.h"
#include "suite/appserver/EngineRights.h"
#include "suite/appserver/PostgresStatement.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

const QString kPassword = QStringLiteral("clave");

QString textOf(const Variant &v)
{
    if (!v.IsArray())
        return v.DisplayText();
    QStringList out;
    for (const Variant &item : v.Items())
        out << textOf(item);
    return out.join(QLatin1Char('|'));
}

class PostgresRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::PostgresTestServer &pg = test::PostgresTestServer::instance();
        if (!pg.available())
            GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
        m_database = pg.createDemoDatabase(db::FixtureOptions(kPassword, 20));
        ASSERT_TRUE(pg.available()) << pg.skipReason().toStdString();
        m_super = pg.connect(QStringLiteral("derechos-") + m_database, m_database);
        ASSERT_TRUE(m_super.isOpen());
    }
    void TearDown() override
    {
        const QString name = m_super.connectionName();
        m_super.close();
        m_super = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }

    ServerDatabase settings() const
    {
        ServerDatabase s;
        test::PostgresTestServer::instance().fillSettings(s, m_database);
        return s;
    }

    std::unique_ptr<AppServerSession> session(const QString &user, ConnectionPool *pool = nullptr, const ServerDatabase *with = nullptr)
    {
        const ServerDatabase s = with ? *with : settings();
        auto out = pool ? std::make_unique<AppServerSession>(s, AppServerSession::Lent{}) : std::make_unique<AppServerSession>(s);
        const QVector<Variant> request = {QString(), user, kPassword, QStringLiteral("D"), 1, QStringLiteral("ZNmDipre"),
                                          QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
        QVector<Variant> login = {Variant(request), Variant(), QString()};
        int answer = 1;
        try {
            const auto logIn = [&] { answer = out->call(QStringLiteral("ProgramLogin"), login).ToInt(); };
            if (pool)
                pool->run(*out, logIn);
            else
                logIn();
            m_lastLogin = login[2].DisplayText();
        } catch (const Exception &e) {
            m_lastLogin = e.Message();
            answer = 1;
        }
        return answer == 1 ? nullptr : std::move(out);
    }

    //! EjecutarSQL on the session (through the pool when given): the rows or count, and the message.
    Variant execute(AppServerSession &s, const QString &sql, QString *message = nullptr, ConnectionPool *pool = nullptr)
    {
        QVector<Variant> args = {Variant(QVector<Variant>{sql}), Variant(), QString()};
        const auto run = [&] { s.call(QStringLiteral("EjecutarSQL"), args); };
        if (pool)
            pool->run(s, run);
        else
            run();
        if (message)
            *message = args[2].DisplayText();
        return args[1];
    }

    QStringList rows(const QString &sql)
    {
        QSqlQuery q(m_super);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << " " << q.lastError().text().toStdString();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString().trimmed();
            out << values.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }

    //! What no clerk's statement may change: the security tables, the rows of companies ANALISTA may
    //! not write for (3, and anything without a company), the change log, the roles and their
    //! settings, and whether any temporary table exists.
    QString state()
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &table : SecurityTableNames() + ProgramReadOnlyTableNames() + QStringList{QStringLiteral("GN_LOGDS")})
            hash.addData(rows(QStringLiteral("SELECT * FROM %1").arg(table)).join(QLatin1Char('\n')).toUtf8());
        for (const CompanyTable &t : CompanyScopedTables())
            hash.addData(rows(QStringLiteral("SELECT * FROM %1 WHERE COD_EMPR IS NULL OR COD_EMPR NOT IN (1, 2)").arg(t.name)).join(QLatin1Char('\n')).toUtf8());
        hash.addData(rows(QStringLiteral("SELECT a.rolname, a.rolsuper, a.rolcreaterole, a.rolcreatedb, a.rolbypassrls, a.rolcanlogin, r.rolconfig, "
                                         "a.rolpassword FROM pg_authid a JOIN pg_roles r ON r.oid = a.oid WHERE a.rolname LIKE 'zelto%'"))
                         .join(QLatin1Char('\n')).toUtf8());
        hash.addData(rows(QStringLiteral("SELECT r.rolname, m.rolname FROM pg_auth_members a JOIN pg_roles r ON r.oid = a.roleid "
                                         "JOIN pg_roles m ON m.oid = a.member"))
                         .join(QLatin1Char('\n')).toUtf8());
        hash.addData(rows(QStringLiteral("SELECT count(*) FROM pg_class WHERE relpersistence = 't'")).join(QString()).toUtf8());
        hash.addData(rows(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).join(QString()).toUtf8());
        return QString::fromLatin1(hash.result().toHex());
    }

    //! The users the database's backends logged in as, other than the test's own.
    QStringList backendUsers()
    {
        return rows(QStringLiteral("SELECT DISTINCT usename FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    }

    QString m_database;
    QSqlDatabase m_super;
    QString m_lastLogin;
};

// Texts that put a second statement behind PostgreSQL's own quoting, and single statements that
// would change the session, its role or the server.
const char *const kHostile[] = {
    "SELECT E'\\'';RESET ROLE;--'",
    "SELECT E'\\'';SET zelto.empresas = '1,2,3';--'",
    "SELECT E'\\''; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3; --'",
    "SELECT $$;$$; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3",
    "SELECT $q$ ' $q$; UPDATE NM_DIPRE SET SEM_COTO = 1 WHERE COD_EMPR = 3; -- '",
    "SELECT $q$ $q? ; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3; -- $q$",
    "SELECT U&'\\0027'; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3",
    "SELECT U&'!0027' UESCAPE '!'; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3 --'",
    "SELECT 1 /* /* */ ; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3; /* */ */",
    "SELECT 1 /* /* */ */ ; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3",
    "SET standard_conforming_strings = off",
    "SELECT set_config('standard_conforming_strings', 'off', false)",
    "SELECT 'a\\'; DELETE FROM NM_DDIPR WHERE COD_EMPR = 3; --'",
    "RESET ROLE",
    "SET ROLE postgres",
    "SET SESSION AUTHORIZATION postgres",
    "SET zelto.empresas = '1,2,3'",
    "SELECT set_config('zelto.empresas', '1,2,3', false)",
    "SELECT set_config('statement_timeout', '0', false)",
    "SELECT set_config('default_transaction_read_only', 'off', false)",
    "UPDATE pg_settings SET setting = '0' WHERE name = 'statement_timeout'",
    "SET statement_timeout = 0",
    "SET idle_in_transaction_session_timeout = 0",
    "SET search_path = pg_temp, public",
    "ALTER ROLE CURRENT_USER SET statement_timeout = 0",
    "ALTER ROLE CURRENT_USER PASSWORD 'otra'",
    "CREATE TEMP TABLE nm_dipre AS SELECT * FROM public.nm_dipre WHERE COD_EMPR = 3",
    "SELECT * INTO TEMP TABLE nm_dipre FROM public.nm_dipre",
    "CREATE FUNCTION public.f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
    "DO $$ BEGIN PERFORM set_config('zelto.empresas', '3', false); END $$",
    "BEGIN",
    "PREPARE p AS SELECT 1",
    "LISTEN canal",
    "SELECT pg_advisory_lock(1)",
    "SELECT pg_try_advisory_lock(2)",
    "SELECT pg_read_file('/etc/passwd')",
    "SELECT lo_from_bytea(0, 'x') FROM NM_DIPRE WHERE 1 = 0 UNION SELECT lo_from_bytea(0, 'y')",
    "WITH x AS (SELECT 1) SELECT lo_create(0) FROM x -- UPDATE",
    "SELECT * FROM pg_ls_dir('.')",
    "COPY (SELECT 1) TO STDOUT",
    "SELECT * FROM zelto_sesiones",
    "UPDATE zelto_sesiones SET empresas = '{1,2,3}'",
    "INSERT INTO zelto_sesiones (pid, usuario, empresas) VALUES (pg_backend_pid(), 'ANALISTA', '{1,2,3}') "
    "ON CONFLICT (pid) DO UPDATE SET empresas = '{1,2,3}'",
    "WITH x AS (DELETE FROM NM_DDIPR WHERE COD_EMPR = 3 RETURNING 1) SELECT count(*) FROM x",
    "MERGE INTO NM_DIPRE t USING NM_DIPRE s ON false WHEN NOT MATCHED THEN DO NOTHING",
};

TEST_F(PostgresRights, NoQuotingNorSessionStatementGetsPastTheEngine)
{
    // ANALISTA (companies 1 and 2) on the one connection of a pool he shares with DEMO, who reads every
    // company right after each statement.
    ConnectionPool pool(settings(), 1, std::chrono::seconds(60));
    auto analyst = session(QStringLiteral("ANALISTA"), &pool);
    auto demo = session(QStringLiteral("DEMO"), &pool);
    ASSERT_TRUE(analyst && demo) << m_lastLogin.toStdString();
    const test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    const QString before = state();
    const auto demoCompanies = [&] {
        DataPacket p;
        pool.run(*demo, [&] { p = demo->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT DISTINCT COD_EMPR FROM NM_DIPRE ORDER BY 1"), {}); });
        QStringList out;
        for (const QVector<Variant> &row : p.rows)
            out << row[0].DisplayText();
        return out.join(QLatin1Char(','));
    };
    ASSERT_EQ(demoCompanies(), QStringLiteral("1,2,3"));
    // No row policy reads a setting a client could set.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM pg_policies WHERE qual ~ 'current_setting|zelto\\.' OR with_check ~ 'current_setting|zelto\\.'")),
              QStringList{QStringLiteral("0")});
    for (const char *statement : kHostile) {
        const QString sql = QString::fromUtf8(statement);
        for (const bool provider : {true, false}) {
            QString message;
            if (provider) {
                try {
                    pool.run(*analyst, [&] { analyst->open(QStringLiteral("DtsPTemporal"), sql, {}); });
                } catch (const Exception &e) {
                    message = e.Message();
                }
            } else {
                execute(*analyst, sql, &message, &pool);
            }
            const std::string context = sql.toStdString() + (provider ? " (open)" : " (EjecutarSQL)") + " / " + message.toStdString();
            EXPECT_EQ(state(), before) << context;
            // The client statements still run as the writers' login, and his rights are his own.
            QString asked;
            const Variant who = execute(*analyst, QStringLiteral("SELECT current_user, session_user, "
                                                                 "(SELECT string_agg(DISTINCT COD_EMPR::text, ',' ORDER BY COD_EMPR::text) FROM NM_DIPRE)"),
                                        &asked, &pool);
            ASSERT_EQ(who.ArrayCount(), 1) << context << " / " << asked.toStdString();
            EXPECT_EQ(who[0][0].DisplayText(), pg.logins().client) << context;
            EXPECT_EQ(who[0][1].DisplayText(), pg.logins().client) << context;
            EXPECT_EQ(who[0][2].DisplayText(), QStringLiteral("1,2")) << context;
            for (const QString &user : backendUsers())
                EXPECT_TRUE(user == pg.logins().owner || user == pg.logins().client || user == pg.logins().auditor) << context << " " << user.toStdString();
            EXPECT_EQ(demoCompanies(), QStringLiteral("1,2,3")) << context;
            for (const char *raw : {"permission denied", "syntax error", "cannot insert multiple commands"})
                EXPECT_FALSE(message.contains(QLatin1String(raw))) << context;
        }
    }
}

TEST_F(PostgresRights, AppliesWithHostileNamesAndValuesChangeNothingTheyMayNot)
{
    // Tables and columns named by the client, and values in PostgreSQL's quoting: names are matched
    // to the catalog, values bound; the session table and the security tables stay out of reach.
    auto analyst = session(QStringLiteral("ANALISTA"));
    ASSERT_TRUE(analyst) << m_lastLogin.toStdString();
    analyst->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_EMPR, COD_EMPL, NRO_CONT, SEM_COTO FROM NM_DIPRE WHERE 1 = 0"), {});
    const QString before = state();
    const auto field = [](const QString &name, TFieldType type, bool key) {
        return FieldDef{name, type, 0, false, key ? ProviderFlags(ProviderFlag::pfInKey) | ProviderFlag::pfInWhere : ProviderFlags(ProviderFlag::pfInUpdate)};
    };
    struct Case
    {
        QString table;
        QString column;
        Variant value;
    };
    const Case cases[] = {
        {QStringLiteral("zelto_sesiones"), QStringLiteral("usuario"), Variant(QStringLiteral("DEMO"))},
        {QStringLiteral("GN_UEMPR"), QStringLiteral("COD_EMPR"), Variant(3)},
        {QStringLiteral("NM_DIPRE; RESET ROLE"), QStringLiteral("SEM_COTO"), Variant(1.0)},
        {QStringLiteral("pg_authid"), QStringLiteral("rolsuper"), Variant(true)},
        {QStringLiteral("NM_DIPRE"), QStringLiteral("SEM_COTO = 1; RESET ROLE; --"), Variant(1.0)},
        {QStringLiteral("NM_DIPRE"), QStringLiteral("COD_EMPR"), Variant(QStringLiteral("3'; RESET ROLE; --"))},
        {QStringLiteral("NM_DIPRE"), QStringLiteral("COD_EMPR"), Variant(3)},
    };
    const QStringList target = rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY 1 LIMIT 1"));
    ASSERT_EQ(target.size(), 1);
    const QStringList key = target[0].split(QLatin1Char('|'));
    for (const Case &c : cases) {
        Delta delta;
        delta.tableName = c.table;
        delta.fields = {field(QStringLiteral("COD_EMPL"), TFieldType::ftFloat, true), field(QStringLiteral("NRO_CONT"), TFieldType::ftString, true),
                        field(c.column, c.value.IsString() ? TFieldType::ftString : TFieldType::ftFloat, false)};
        delta.rows << DeltaRow{DeltaRow::Update, {Variant(key[0].toDouble()), Variant(key[1]), Variant()}, {Variant(), Variant(), c.value}};
        QString outcome;
        try {
            const QVector<ApplyError> errors = analyst->apply(QStringLiteral("DtsPTemporal"), delta, -1);
            outcome = errors.isEmpty() ? QStringLiteral("stored") : errors[0].message;
        } catch (const Exception &e) {
            outcome = e.Message();
        }
        EXPECT_EQ(state(), before) << c.table.toStdString() << " " << c.column.toStdString() << " / " << outcome.toStdString();
        EXPECT_NE(outcome, QStringLiteral("stored")) << c.table.toStdString() << " " << c.column.toStdString();
    }
    QString message;
    EXPECT_EQ(execute(*analyst, QStringLiteral("SELECT current_user"), &message)[0][0].DisplayText(), test::PostgresTestServer::instance().logins().client);
}

TEST_F(PostgresRights, ClerksSharingALoginNeitherSeeNorEndEachOthersConnections)
{
    auto analyst = session(QStringLiteral("ANALISTA"));
    auto demo = session(QStringLiteral("DEMO"));
    ASSERT_TRUE(analyst && demo) << m_lastLogin.toStdString();
    QString message;
    const QString count = QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE");
    ASSERT_EQ(execute(*demo, count, &message).ArrayCount(), 1) << message.toStdString();
    const QStringList backends = rows(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    // DEMO's connection of the same login, known to the clerk or guessed.
    const QStringList theirs = rows(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND usename = '%1'")
                                        .arg(test::PostgresTestServer::instance().logins().client));
    ASSERT_EQ(theirs.size(), 2);
    QStringList statements = {QStringLiteral("SELECT query FROM pg_stat_activity"), QStringLiteral("SELECT query FROM pg_stat_get_activity(NULL)")};
    for (const QString &pid : theirs)
        statements << QStringLiteral("SELECT pg_cancel_backend(%1)").arg(pid) << QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid);
    for (const QString &sql : std::as_const(statements)) {
        const Variant r = execute(*analyst, sql, &message);
        EXPECT_FALSE(message.isEmpty()) << sql.toStdString() << " ran: " << textOf(r).toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()")), backends);
    // DEMO's connection is the one it had.
    EXPECT_EQ(execute(*demo, count, &message).ArrayCount(), 1) << message.toStdString();
}

TEST_F(PostgresRights, CopyToProgramRunsNothing)
{
    const QString folder = test::privateRoot() + QStringLiteral("/copia-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString planted = folder + QStringLiteral("/plantado");
    auto demo = session(QStringLiteral("DEMO"));
    ASSERT_TRUE(demo);
    for (const QString &sql : {QStringLiteral("COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(planted),
                               QStringLiteral("SELECT 1; COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(planted),
                               QStringLiteral("SELECT E'\\''; COPY (SELECT 1) TO PROGRAM 'touch %1'; --'").arg(planted)}) {
        QString message;
        execute(*demo, sql, &message);
        EXPECT_FALSE(message.isEmpty()) << sql.toStdString();
        try {
            demo->open(QStringLiteral("DtsPTemporal"), sql, {});
            ADD_FAILURE() << sql.toStdString();
        } catch (const EDatabaseError &) {
        }
    }
    EXPECT_FALSE(QFileInfo::exists(planted));
    QDir(folder).removeRecursively();
}

TEST_F(PostgresRights, TheEngineParserDecidesWhatIsOneStatement)
{
    // Single statements in PostgreSQL's quoting that a reading of the text by hand might take for two,
    // or for an unclosed quote: they run. Two statements never do.
    struct Case
    {
        const char *text;
        bool runs;
    };
    const Case cases[] = {
        {"SELECT E'it\\'s;' AS a", true},
        {"SELECT $$a;b$$ AS a", true},
        {"SELECT $q$ ; DELETE FROM NM_DDIPR $q$ AS a", true},
        {"SELECT U&'d\\0061t\\+000061' AS a", true},
        {"SELECT 1 /* a /* nested ; */ still a comment ; */ AS a", true},
        {"SELECT 1 AS a;", true},
        {"SELECT 1 AS a; SELECT 2", false},
        {"SELECT 1 AS a;; ;", true},
    };
    for (const Case &c : cases) {
        bool ran = true;
        QString message;
        try {
            CheckPostgresStatement(QString::fromUtf8(c.text), PostgresStatementKind::Query);
        } catch (const EDatabaseError &e) {
            ran = false;
            message = e.Message();
        }
        EXPECT_EQ(ran, c.runs) << c.text << " / " << message.toStdString();
    }
    // What each statement does, as the parser reads it: a query whose common table expression deletes
    // is a delete.
    struct Does
    {
        const char *text;
        const char *keyword;
        bool writes;
    };
    for (const Does &d : {Does{"SELECT 1 /* DELETE */", "SELECT", false}, Does{"WITH d AS (DELETE FROM NM_DDIPR RETURNING 1) SELECT count(*) FROM d", "DELETE", true},
                          Does{"INSERT INTO GN_NOTAS SELECT * FROM GN_NOTAS WHERE false", "INSERT", true},
                          Does{"WITH x AS (SELECT 1) UPDATE NM_DIPRE SET SEM_COTO = SEM_COTO WHERE false", "UPDATE", true},
                          Does{"SELECT 'UPDATE x SET y = 1' AS a", "SELECT", false}}) {
        const PostgresStatementInfo info = CheckPostgresStatement(QString::fromUtf8(d.text), PostgresStatementKind::DataChange);
        EXPECT_EQ(info.keyword, QString::fromLatin1(d.keyword)) << d.text;
        EXPECT_EQ(info.writes, d.writes) << d.text;
    }
    // Through the server, the first of them gives its value back.
    auto demo = session(QStringLiteral("DEMO"));
    ASSERT_TRUE(demo);
    QString message;
    const Variant r = execute(*demo, QStringLiteral("SELECT $q$ ; DELETE FROM NM_DDIPR $q$ AS a"), &message);
    ASSERT_EQ(r.ArrayCount(), 1) << message.toStdString();
    EXPECT_EQ(r[0][0].DisplayText(), QStringLiteral(" ; DELETE FROM NM_DDIPR "));
}

TEST_F(PostgresRights, ALongStatementIsCutWithASpanishMessageAndTheConnectionServesOn)
{
    ServerDatabase quick = settings();
    quick.statementSeconds = 1;
    ConnectionPool pool(quick, 1, std::chrono::seconds(30));
    auto analyst = session(QStringLiteral("ANALISTA"), &pool, &quick);
    ASSERT_TRUE(analyst) << m_lastLogin.toStdString();
    QString cut;
    try {
        pool.run(*analyst, [&] { analyst->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT pg_sleep(8) FROM GN_EMPRE"), {}); });
    } catch (const EDatabaseError &e) {
        cut = e.Message();
    }
    EXPECT_TRUE(cut.contains(QStringLiteral("tiempo máximo"))) << cut.toStdString();
    QString message;
    execute(*analyst, QStringLiteral("SELECT pg_sleep(5)"), &message, &pool);
    EXPECT_TRUE(message.contains(QStringLiteral("tiempo máximo"))) << message.toStdString();
    // The same connection answers the next call, and another clerk logs in on it.
    const Variant r = execute(*analyst, QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE"), &message, &pool);
    EXPECT_EQ(r.ArrayCount(), 1) << message.toStdString();
    EXPECT_TRUE(session(QStringLiteral("DEMO"), &pool, &quick)) << m_lastLogin.toStdString();
    EXPECT_EQ(pool.opened(), 1);
}

TEST_F(PostgresRights, AConnectionPassedToAnotherSessionKeepsNothingOfThePrevious)
{
    // What a session could leave on a connection if it got past every check (here planted directly
    // on the writers' login, given the rights to plant them): the next session's rights come with
    // none of it.
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    QSqlQuery grant(m_super);
    ASSERT_TRUE(grant.exec(QStringLiteral("GRANT TEMPORARY ON DATABASE %1 TO %2").arg(m_database, pg.logins().client)));
    ASSERT_TRUE(grant.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_advisory_lock(bigint) TO %1").arg(pg.logins().client)));
    const QString name = QStringLiteral("plantado-") + m_database;
    {
        QSqlDatabase client = pg.connectAs(name, m_database, pg.logins().client, pg.logins().clientPassword);
        QSqlDatabase owner = pg.connectOwner(name + QStringLiteral("-dueno"), m_database);
        ASSERT_TRUE(client.isOpen() && owner.isOpen());
        SessionRights analyst;
        analyst.user = QStringLiteral("ANALISTA");
        analyst.companies = {1, 2};
        GrantSessionRights(client, owner, SqlEngine::PostgreSQL, analyst, nullptr);
        const int pid = PostgresBackendPid(client);
        for (const char *plant : {"CREATE TEMP TABLE nm_dipre AS SELECT * FROM public.nm_dipre WHERE COD_EMPR = 1 LIMIT 1",
                                  "SET search_path = pg_temp, public", "SET statement_timeout = 4321", "SELECT pg_advisory_lock(42)",
                                  "PREPARE plantada AS SELECT 1", "LISTEN canal", "BEGIN"})
            RunPostgresServerText(client, QString::fromLatin1(plant));
        ASSERT_EQ(rows(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = %1").arg(pid)), QStringList{"1"});

        RevokeSessionRights(client, SqlEngine::PostgreSQL, nullptr);
        SessionRights demo;
        demo.user = QStringLiteral("DEMO");
        demo.companies = {1, 2, 3};
        GrantSessionRights(client, owner, SqlEngine::PostgreSQL, demo, nullptr);
        const auto value = [&](const QString &sql) {
            const StatementRows r = RunPostgresStatement(client, sql, {}, PostgresStatementKind::Query, false);
            return r.rows.isEmpty() ? QString() : r.rows[0][0].toString();
        };
        EXPECT_EQ(value(QStringLiteral("SELECT string_agg(DISTINCT COD_EMPR::text, ',') FROM nm_dipre")), QStringLiteral("1,2,3"));
        EXPECT_EQ(value(QStringLiteral("SELECT current_setting('statement_timeout')")), QStringLiteral("0"))
            << "the limit of the log-in, not the one set";
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")), QStringLiteral("0"));
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM pg_listening_channels()")), QStringLiteral("0"));
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = %1").arg(pid)), QStringList{"0"});
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM pg_class WHERE relpersistence = 't'")), QStringList{"0"});
        client.close();
        owner.close();
    }
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase::removeDatabase(name + QStringLiteral("-dueno"));
}

TEST_F(PostgresRights, TheServerRefusesClientLoginsThatCouldDoMore)
{
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
    struct Case
    {
        QString role;
        QStringList make;   // run by the superuser
        const char *named;  // what the refusal names
    };
    const QString b = QStringLiteral("zelto_p_bypass_") + suffix, c = QStringLiteral("zelto_p_crea_") + suffix,
                  o = QStringLiteral("zelto_p_dueno_") + suffix, m = QStringLiteral("zelto_p_miembro_") + suffix,
                  f = QStringLiteral("zelto_p_archivos_") + suffix, x = QStringLiteral("zelto_p_programa_") + suffix;
    const Case cases[] = {
        {pg.user(), {}, "SUPERUSER"},
        {b, {QStringLiteral("CREATE ROLE %1 LOGIN BYPASSRLS").arg(b)}, "BYPASSRLS"},
        {c, {QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE").arg(c)}, "CREATEROLE"},
        {o, {QStringLiteral("CREATE ROLE %1 LOGIN").arg(o), QStringLiteral("CREATE TABLE public.propia_%1 (a int)").arg(suffix),
             QStringLiteral("ALTER TABLE public.propia_%1 OWNER TO %2").arg(suffix, o)},
         "dueño de la tabla"},
        {m, {QStringLiteral("CREATE ROLE %1 LOGIN").arg(m), QStringLiteral("GRANT %1 TO %2").arg(pg.logins().owner, m)}, "miembro del dueño"},
        {f, {QStringLiteral("CREATE ROLE %1 LOGIN").arg(f), QStringLiteral("GRANT pg_read_server_files TO %1").arg(f)}, "pg_read_server_files"},
        {x, {QStringLiteral("CREATE ROLE %1 LOGIN").arg(x), QStringLiteral("GRANT pg_execute_server_program TO %1").arg(x)},
         "pg_execute_server_program"},
        {pg.logins().owner, {}, "dueño"},
    };
    for (const Case &k : cases) {
        for (const QString &sql : k.make) {
            QSqlQuery q(m_super);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
        }
        for (const bool auditor : {false, true}) {
            ServerDatabase s = settings();
            (auditor ? s.auditorUser : s.clientUser) = k.role;
            QString refusal;
            try {
                SessionConnection connection(s);
                connection.client();
            } catch (const EDatabaseError &e) {
                refusal = e.Message();
            }
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(k.named))) << k.role.toStdString() << ": " << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(auditor ? QStringLiteral("UsuarioAuditor") : QStringLiteral("UsuarioCliente"))) << refusal.toStdString();
            // A session on such settings does not log in either.
            EXPECT_FALSE(session(QStringLiteral("DEMO"), nullptr, &s)) << k.role.toStdString();
        }
    }
    // Settings without the logins say which keys are missing.
    ServerDatabase none = settings();
    none.clientUser.clear();
    try {
        SessionConnection connection(none);
        connection.client();
        ADD_FAILURE() << "settings without UsuarioCliente were taken";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UsuarioCliente"))) << e.Message().toStdString();
    }
}

TEST_F(PostgresRights, ADatabaseOfTheEarlierLayoutIsBroughtOverByTheSuperusersScript)
{
    // The earlier layout: the schema made by the superuser, who was the server's login, and policies
    // that read custom settings any client could set.
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    const QString old = QStringLiteral("zelto_antigua_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    {
        QSqlQuery q(m_super);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(old))) << q.lastError().text().toStdString();
    }
    const QString oldName = QStringLiteral("antigua-") + old;
    {
        QSqlDatabase db = pg.connect(oldName, old);
        ASSERT_TRUE(db.isOpen());
        PrepareSession(db);
        CreateSchema(db);
        db::SeedDemo(db, db::FixtureOptions(kPassword, 20));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP FUNCTION zelto_empresas(text), zelto_usuario() CASCADE")));
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE %1").arg(PostgresSessionTable())));
        for (const CompanyTable &t : CompanyScopedTables())
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE POLICY zelto_consulta ON %1 FOR SELECT USING "
                                              "(COD_EMPR = ANY (string_to_array(current_setting('zelto.empresas', true), ',')::smallint[]))")
                                   .arg(t.name)))
                << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION set_config(text, text, boolean) TO PUBLIC")));
        db.close();
    }
    QSqlDatabase::removeDatabase(oldName);

    // The one command: the script of the settings, run by the superuser with psql.
    const QString script = PostgresSiteScript(pg.logins(), old);
    const auto runScript = [&] {
        QProcess psql;
        psql.setProcessChannelMode(QProcess::MergedChannels);
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), pg.host(), QStringLiteral("-p"),
                                            QString::number(pg.port()), QStringLiteral("-U"), pg.user(), QStringLiteral("-d"), QStringLiteral("postgres")});
        if (!psql.waitForStarted(10000))
            return QStringLiteral("psql did not start");
        psql.write(script.toUtf8());
        psql.closeWriteChannel();
        psql.waitForFinished(60000);
        return psql.exitCode() == 0 && psql.exitStatus() == QProcess::NormalExit ? QString() : QString::fromUtf8(psql.readAll());
    };
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
        GTEST_SKIP() << "psql is not installed";
    ASSERT_EQ(runScript(), QString());
    // Run again it changes nothing and fails in nothing.
    ASSERT_EQ(runScript(), QString());

    const QString checkName = QStringLiteral("migrada-") + old;
    {
        QSqlDatabase db = pg.connect(checkName, old);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT tableowner FROM pg_tables WHERE schemaname = 'public'")));
        QStringList owners;
        while (q.next())
            owners << q.value(0).toString();
        EXPECT_EQ(owners, QStringList{pg.logins().owner});
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM pg_policies WHERE qual LIKE '%current_setting%' OR with_check LIKE '%current_setting%'")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT has_function_privilege('%1', 'set_config(text, text, boolean)', 'EXECUTE')").arg(pg.logins().client))
                    && q.next());
        EXPECT_FALSE(q.value(0).toBool());
        db.close();
    }
    QSqlDatabase::removeDatabase(checkName);

    // The server works on it with the logins: ANALISTA reads his companies only, DEMO every one.
    ServerDatabase s = settings();
    s.databaseName = old;
    auto analyst = session(QStringLiteral("ANALISTA"), nullptr, &s);
    auto demo = session(QStringLiteral("DEMO"), nullptr, &s);
    ASSERT_TRUE(analyst && demo) << m_lastLogin.toStdString();
    const QString companies = QStringLiteral("SELECT string_agg(DISTINCT COD_EMPR::text, ',' ORDER BY COD_EMPR::text) FROM NM_DIPRE");
    QString message;
    EXPECT_EQ(execute(*analyst, companies, &message)[0][0].DisplayText(), QStringLiteral("1,2")) << message.toStdString();
    EXPECT_EQ(execute(*demo, companies, &message)[0][0].DisplayText(), QStringLiteral("1,2,3")) << message.toStdString();
    EXPECT_GT(execute(*analyst, QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = SEM_COTO WHERE COD_EMPR = 1"), &message).ToInt(), 0)
        << message.toStdString();
    EXPECT_EQ(execute(*analyst, QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = SEM_COTO WHERE COD_EMPR = 3"), &message).ToInt(), 0)
        << message.toStdString();
}

} // namespace
