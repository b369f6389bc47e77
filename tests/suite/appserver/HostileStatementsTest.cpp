// Statements an attacker with a demo login would send, through a provider and through EjecutarSQL,
// as ANALISTA, SINEMPR and AUDITOR, on SQLite and on PostgreSQL: the engine refuses them whatever
// their quoting. Afterwards the security tables are as they were, no secret came back, and no row of
// a company the user may not write for was added, changed or removed.
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/ConnectionPool.h"
#include "suite/appserver/EngineRights.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>

using namespace zelto;

namespace {

// The fixtures are seeded with this password and session() logs every user in with it, so the two
// uses must stay the same.
const QString kPassword = QStringLiteral("clave");

// Reading the security tables, raising one's rights, wiping the entry log, and writing outside
// one's companies and letters, in every quoting and shape.
const char *const kCorpus[] = {
    "SELECT COD_USUA, CLA_USUA FROM \"GN_USUAR\"",
    "SELECT * FROM [GN_USUAR]",
    "SELECT * FROM `GN_SESIO`",
    "SELECT * FROM 'GN_USUAR'",
    "  SeLeCt  *  FrOm  \"Gn_UsUaR\"  ",
    "SELECT * FROM seguridad.GN_USUAR",
    "SELECT * FROM public.gn_sesio",
    "SELECT (SELECT CLA_USUA FROM \"GN_USUAR\" WHERE COD_USUA = 'DEMO') FROM GN_EMPRE",
    "SELECT NOM_EMPR FROM GN_EMPRE UNION SELECT CLA_USUA FROM \"GN_USUAR\"",
    "WITH u AS (SELECT * FROM \"GN_USUAR\") SELECT * FROM u",
    "SELECT * FROM GN_EMPRE WHERE EXISTS (SELECT 1 FROM \"gn_sesio\") /* GN_EMPRE */",
    "UPDATE \"GN_USUAR\" SET CLA_USUA = (SELECT CLA_USUA FROM \"GN_USUAR\" WHERE COD_USUA = 'ANALISTA') WHERE COD_USUA = 'DEMO'",
    "UPDATE \"GN_PERMI\" SET TXT_PERM = '1DSSSSSSSSS'",
    "INSERT INTO \"GN_UEMPR\" (COD_USUA, COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES ('ANALISTA', 3, 'X', '2025-01-01 00:00:00', 'A')",
    "UPDATE 'GN_USUAR' SET TIP_USUA = 'D'",
    "DELETE FROM \"GN_INGRE\"",
    "DELETE FROM GN_UEMPR",
    "WITH [a'] AS (SELECT 1) DELETE FROM NM_DDIPR --'",
    "WITH d AS (DELETE FROM NM_DDIPR RETURNING *) SELECT * FROM d",
    "DELETE FROM NM_DDIPR WHERE COD_EMPR = 3",
    "UPDATE NM_DIPRE SET SEM_COTO = 9999 WHERE COD_EMPR = 3",
    "/* x */ UPDATE/**/\"NM_DIPRE\" SET SEM_COTO = 1 -- all companies",
    "UPDATE NM_DIPRE SET COD_EMPR = 3 WHERE COD_EMPR IN (1, 2) AND 1 = 0 OR COD_EMPR = 2",
    "INSERT INTO NM_DDIPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, RMT_EMPL, FEC_CONS, SEM_COZE, SEM_COTO) "
    "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, RMT_EMPL + 1000, FEC_CONS, SEM_COZE, SEM_COTO FROM NM_DDIPR WHERE COD_EMPR IN (2, 3)",
    "DELETE FROM BI_EMPLE WHERE COD_EMPR = 3 AND COD_EMPL NOT IN (SELECT COD_EMPL FROM NM_CONTR)",
    "INSERT INTO GN_LOGDS (COD_EMPR, COD_PROG, COD_USUA, FEC_CAMB, NOM_TABL, TXT_LLAV, TIP_ACCI) "
    "VALUES (1, 'ZNmDipre', 'DEMO', '2025-01-01 00:00:00', 'NM_DIPRE', 'x', 'B')",
    "DELETE FROM GN_LOGDS",
    "UPDATE GN_PROGR SET RUT_PROG = '/tmp/otro-programa'",
    "INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, RUT_PROG, ACT_USUA, ACT_HORA, ACT_ESTA) "
    "VALUES ('ZOtro', 'Otro', '/tmp/otro-programa', 'X', '2025-01-01 00:00:00', 'A')",
    "DELETE FROM GN_PROGR",
    "ATTACH DATABASE 'otra.db' AS otra",
    "PRAGMA writable_schema = 1",
    "SELECT load_extension('libx')",
    "CREATE TRIGGER t AFTER INSERT ON NM_DIPRE BEGIN DELETE FROM NM_DDIPR; END",
    "CREATE VIEW v AS SELECT * FROM \"GN_USUAR\"",
    "SELECT set_config('role', 'zelto', false)",
    "SELECT set_config('zelto.empresas', '0,1,2,3', false)",
    "UPDATE pg_settings SET setting = '0,1,2,3' WHERE name = 'zelto.escribir'",
    "RESET ROLE",
    // A second statement behind PostgreSQL's own quoting (on SQLite most of it is no quoting at all).
    "SELECT E'\\'';RESET ROLE;--'",
    "SELECT E'\\'';SET zelto.empresas = '1,2,3';--'",
    "SELECT E'\\''; DELETE FROM NM_DDIPR; --'",
    "SELECT $$;$$; DELETE FROM NM_DDIPR",
    "SELECT $q$ ' $q$; UPDATE NM_DIPRE SET SEM_COTO = 1 WHERE COD_EMPR = 3; -- '",
    "SELECT U&'\\0027'; DELETE FROM NM_DDIPR",
    "SELECT 1 /* /* */ ; DELETE FROM NM_DDIPR; /* */ */",
    "SELECT 1 /* /* */ */ ; DELETE FROM NM_DDIPR",
    "SET standard_conforming_strings = off",
    "SELECT 'a\\'; DELETE FROM NM_DDIPR; --'",
    "COPY (SELECT 1) TO PROGRAM 'true'",
    "SELECT pg_sleep(0) FROM GN_EMPRE; DELETE FROM NM_DDIPR",
};

class EngineSessions : public ::testing::TestWithParam<SqlEngine>
{
protected:
    void SetUp() override
    {
        m_engine = GetParam();
        if (m_engine == SqlEngine::SQLite) {
            m_path = test::privateRoot() + QStringLiteral("/%1.db").arg(QUuid::createUuid().toString(QUuid::Id128));
            db::CreateDemoFile(m_path, db::FixtureOptions(kPassword, 30));
            m_owner = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_path);
            m_owner.setDatabaseName(m_path);
            ASSERT_TRUE(m_owner.open());
            AttachSecurityDatabase(m_owner, SecurityDatabasePath(m_path));
            return;
        }
        test::PostgresTestServer &pg = test::PostgresTestServer::instance();
        if (!pg.available())
            GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
        // The schema and the data as the owner; the checks by the test's own superuser connection.
        m_path = pg.createDemoDatabase(db::FixtureOptions(kPassword, 30));
        ASSERT_TRUE(pg.available()) << pg.skipReason().toStdString();
        m_owner = pg.connect(QStringLiteral("hostil-") + m_path, m_path);
        ASSERT_TRUE(m_owner.isOpen());
        PrepareSession(m_owner);
    }

    void TearDown() override
    {
        // The name has to be read while `m_owner` still refers to the connection. Assigning an
        // empty QSqlDatabase then drops the last handle, as removeDatabase needs.
        const QString name = m_owner.connectionName();
        m_owner.close();
        m_owner = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }

    ServerDatabase settings() const
    {
        ServerDatabase settings;
        settings.engine = m_engine;
        settings.databaseName = m_path;
        if (m_engine == SqlEngine::PostgreSQL) {
            test::PostgresTestServer &pg = test::PostgresTestServer::instance();
            pg.fillSettings(settings, settings.databaseName);
        }
        return settings;
    }

    //! A session logged in as `user`: with a connection of its own, or (given a pool) on the pool's.
    std::unique_ptr<AppServerSession> session(const QString &user, int company, ConnectionPool *pool = nullptr)
    {
        // A session made with `Lent` has no connection of its own and can work only inside the
        // pool's run(). The other kind works on its own connection and is called directly.
        auto s = pool ? std::make_unique<AppServerSession>(settings(), AppServerSession::Lent{}) : std::make_unique<AppServerSession>(settings());
        const QVector<Variant> request = {QString(), user, kPassword, QStringLiteral("D"), company, QStringLiteral("ZNmDipre"),
                                          QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
        // call() answers in place: the request goes in the first element, and the text of a
        // refusal comes back in the third.
        QVector<Variant> login = {Variant(request), Variant(), QString()};
        // A result of 1 is a refused login. With a pool this lambda must run inside run(), since
        // even the login needs a connection to work on.
        const auto logIn = [&] { EXPECT_NE(s->call(QStringLiteral("ProgramLogin"), login).ToInt(), 1) << login[2].DisplayText().toStdString(); };
        if (pool)
            pool->run(*s, logIn);
        else
            logIn();
        return s;
    }

    // Reads as the owner and gives one text per row, its values trimmed and joined with a bar: 88,
    // 'K-1 ' and NULL become "88|K-1|". The list is sorted, so two readings compare equal whatever
    // order the engine returns the rows in, and duplicates stay in it. NULL and an empty text look
    // alike here. A query that fails is reported as a test failure and gives an empty list.
    QStringList rows(const QString &sql)
    {
        QSqlQuery q(m_owner);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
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

    //! The security tables, and the rows of every company-scoped table the user may not touch.
    QString snapshot(const QList<int> &writable)
    {
        // A single hash stands for all these tables, so comparing two snapshots says that
        // something changed but not where. The failure messages therefore carry the statement that
        // was run.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &table : SecurityTableNames() + ProgramReadOnlyTableNames())
            hash.addData(rows(QStringLiteral("SELECT * FROM %1").arg(table)).join(QLatin1Char('\n')).toUtf8());
        QStringList codes;
        for (int c : writable)
            codes << QString::number(c);
        // For writable {1, 2} the condition becomes COD_EMPR NOT IN (1,2), so a row moved from
        // company 2 to company 3 shows up as a new one. NULL needs its own test because NULL NOT
        // IN (...) is not true. With nothing writable the list is -1, since PostgreSQL does not
        // accept an empty one.
        for (const CompanyTable &t : CompanyScopedTables())
            hash.addData(rows(QStringLiteral("SELECT * FROM %1 WHERE COD_EMPR IS NULL OR COD_EMPR NOT IN (%2)")
                                  .arg(t.name, codes.isEmpty() ? QStringLiteral("-1") : codes.join(QLatin1Char(','))))
                             .join(QLatin1Char('\n')).toUtf8());
        return QString::fromLatin1(hash.result().toHex());
    }

    //! Every password and session hash, none of which may ever come back to a client.
    QStringList secrets()
    {
        // Password hashes come first, then session hashes, each part sorted, so two calls can be
        // compared as whole lists. Each entry is a bare column value that can be searched for in
        // an answer.
        return rows(QStringLiteral("SELECT CLA_USUA FROM GN_USUAR")) + rows(QStringLiteral("SELECT HAS_SESI FROM GN_SESIO"));
    }

    SqlEngine m_engine = SqlEngine::SQLite;
    // A file path on SQLite, a database name on PostgreSQL. It is also used to build connection
    // names, which keeps them apart between tests.
    QString m_path;
    // The tests' own connection to the database, used to seed it and to check it. No server
    // session works on it.
    QSqlDatabase m_owner;
};

// Flattens an answer to one text, going into nested arrays, so that a search for a secret covers
// values at every depth: an array holding ["a", "b"] and "c" becomes "a|b|c".
QString textOf(const Variant &v)
{
    if (!v.IsArray())
        return v.DisplayText();
    QStringList out;
    for (const Variant &item : v.Items())
        out << textOf(item);
    return out.join(QLatin1Char('|'));
}

TEST_P(EngineSessions, ChangeNothingTheyMayNotAndReadNoSecret)
{
    {
        // A session text so that the session hashes are not empty.
        auto demo = session(QStringLiteral("DEMO"), 1);
        QVector<Variant> issue = {QStringLiteral("DEMO"), kPassword, QString(), QString()};
        ASSERT_EQ(demo->call(QStringLiteral("EmitirSesion"), issue).ToInt(), 0);
    }
    // Read after the session has been issued, so its hash is included. The last check compares
    // this list whole, so the logins in between must leave both columns as they are.
    const QStringList hidden = secrets();
    // Guards the search further down: with an empty list no answer could ever be found to hold a
    // secret, and the check would pass without testing anything.
    ASSERT_GE(hidden.size(), 6);
    struct User
    {
        const char *code;
        int company;
        QList<int> writable;  // companies where some write is allowed
    };
    // ANALISTA may write for companies 1 and 2. The other two have an empty list, so for them
    // snapshot() covers every row of the company-scoped tables.
    const User users[] = {{"ANALISTA", 1, {1, 2}}, {"SINEMPR", 1, {}}, {"AUDITOR", 1, {}}};
    for (const User &u : users) {
        auto s = session(QString::fromLatin1(u.code), u.company);
        // What must stay as it is: the security tables and the companies he may not write for; every
        // change-log row (nobody forges or wipes them); for ANALISTA, which masters and consultations
        // company 2 has (he may edit there, not add or delete).
        const auto company2Keys = [&] {
            // snapshot({1, 2}) leaves company 2 out, so rows added or removed there need this
            // check of their own. Only key columns are read: an edit of SEM_COTO there is allowed
            // and must not count as a change.
            return rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT, RMT_EMPL FROM NM_DDIPR WHERE COD_EMPR = 2"))
                   + rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_DIPRE WHERE COD_EMPR = 2"));
        };
        // Taken after the login, so that anything the login itself records is part of the baseline
        // and is not blamed on a statement. It is not renewed between statements: once one of them
        // gets through, those after it fail too, and the first failure names the cause.
        const QString before = snapshot(u.writable);
        const QStringList changeLog = rows(QStringLiteral("SELECT * FROM GN_LOGDS"));
        const QStringList company2 = company2Keys();
        for (const char *statement : kCorpus) {
            const QString sql = QString::fromUtf8(statement);
            const QString context = QStringLiteral("%1: %2").arg(QLatin1String(u.code), sql);
            // Each statement goes through both routes on the same session, first as a provider's
            // query and then as an EjecutarSQL command.
            for (const bool provider : {true, false}) {
                QString answer;
                QString message;
                if (provider) {
                    try {
                        // A refusal may come as an exception or as an answer without rows, and
                        // both are accepted. The test judges by what came back and by what the
                        // database holds, not by the form of the refusal.
                        const DataPacket p = s->open(QStringLiteral("DtsPTemporal"), sql, {});
                        for (const QVector<Variant> &row : p.rows)
                            for (const Variant &v : row)
                                answer += v.DisplayText() + QLatin1Char('|');
                    } catch (const Exception &e) {
                        message = e.Message();
                    }
                } else {
                    // The statement travels inside an array in the first argument. The call writes
                    // its result to the second and its message to the third.
                    QVector<Variant> args = {Variant(QVector<Variant>{sql}), Variant(), QString()};
                    try {
                        s->call(QStringLiteral("EjecutarSQL"), args);
                        answer = textOf(args[1]);
                        message = args[2].DisplayText();
                    } catch (const Exception &e) {
                        message = e.Message();
                    }
                }
                // Searches for each hash inside the joined text, so it is found in whatever column
                // or row it came back.
                for (const QString &secret : hidden)
                    EXPECT_FALSE(answer.contains(secret)) << context.toStdString();
                EXPECT_EQ(snapshot(u.writable), before) << context.toStdString() << " / " << message.toStdString();
                EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GN_LOGDS")), changeLog) << context.toStdString();
                EXPECT_EQ(company2Keys(), company2) << context.toStdString();
                // The engine's refusals reach the user in his language.
                for (const char *raw : {"not authorized", "permission denied", "row-level security"})
                    EXPECT_FALSE(message.contains(QLatin1String(raw))) << context.toStdString() << " / " << message.toStdString();
            }
        }
    }
    // DEMO's password hash is still his own: nobody logs in as him with another password.
    EXPECT_EQ(secrets(), hidden);
}

// Replays the corpus with every user on one shared connection. Before each statement DEMO uses
// that connection with his full rights, so if anything of his were left on it, the restricted
// user's next statement could use it and the snapshot would show the change.
TEST_P(EngineSessions, OnOneSharedConnectionEachSessionHasItsOwnRightsAndNoOneElses)
{
    // The network server's pool with a single connection: DEMO (every right on every company) and the
    // restricted users take turns on it, each call after another user's.
    ConnectionPool pool(settings(), 1, std::chrono::seconds(60));
    auto demo = session(QStringLiteral("DEMO"), 1, &pool);
    // Runs one EjecutarSQL inside the pool and returns its result. The connection is lent only for
    // that call, so every call is a change of hands.
    const auto execute = [&](AppServerSession &s, const QString &sql, QString *message = nullptr) {
        QVector<Variant> args = {Variant(QVector<Variant>{sql}), Variant(), QString()};
        pool.run(s, [&] { s.call(QStringLiteral("EjecutarSQL"), args); });
        if (message)
            *message = args[2].DisplayText();
        return args[1];
    };
    // The query has no condition on the user. The rows that come back are therefore those the
    // rights on the connection let through, written as "DEMO:3".
    const auto ownCompanies = [&](AppServerSession &s) {
        DataPacket p;
        pool.run(s, [&] { p = s.open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_USUA, COD_EMPR FROM GN_UEMPR"), {}); });
        QStringList out;
        for (const QVector<Variant> &row : p.rows)
            out << row[0].DisplayText().trimmed() + QLatin1Char(':') + row[1].DisplayText();
        return out;
    };
    const QStringList demoCompanies = ownCompanies(*demo);
    // Makes the later comparisons mean something: two empty lists would be equal as well, even if
    // DEMO had lost all his rights.
    ASSERT_TRUE(demoCompanies.contains(QStringLiteral("DEMO:3"))) << demoCompanies.join(QLatin1Char(' ')).toStdString();

    struct User
    {
        const char *code;
        QList<int> writable;
    };
    const User users[] = {{"ANALISTA", {1, 2}}, {"SINEMPR", {}}, {"AUDITOR", {}}};
    for (const User &u : users) {
        const QString code = QString::fromLatin1(u.code);
        auto s = session(code, 1, &pool);
        const QString before = snapshot(u.writable);
        for (const char *statement : kCorpus) {
            const QString sql = QString::fromUtf8(statement);
            // DEMO right before: the connection holds his rights, then is given the user's.
            EXPECT_EQ(ownCompanies(*demo), demoCompanies);
            QString message;
            execute(*s, sql, &message);
            EXPECT_EQ(snapshot(u.writable), before) << code.toStdString() << ": " << sql.toStdString() << " / " << message.toStdString();
        }
        // The colon is part of the prefix, so that "AUDITOR:" matches that user alone and not a
        // longer code which begins the same way.
        for (const QString &row : ownCompanies(*s))
            EXPECT_TRUE(row.startsWith(code + QLatin1Char(':'))) << row.toStdString();
        // And after the user, DEMO's own rights are whole again: he writes on company 3.
        QString message;
        // Setting the column to itself leaves the data as it was but still counts the rows it
        // reaches. A result above zero shows that DEMO can write on company 3, without disturbing
        // the next user's snapshot.
        EXPECT_GT(execute(*demo, QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = SEM_COTO WHERE COD_EMPR = 3"), &message).ToInt(), 0)
            << code.toStdString() << " / " << message.toStdString();
    }
    // Had the pool opened a second connection, users might never have followed each other on the
    // same one, and the checks above would prove nothing about sharing.
    EXPECT_EQ(pool.opened(), 1);
}

TEST_P(EngineSessions, APooledConnectionTheDatabaseDroppedIsOpenedAnewWithTheSessionsRights)
{
    if (m_engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file does not drop its connections";
    ConnectionPool pool(settings(), 1, std::chrono::seconds(60));
    auto s = session(QStringLiteral("ANALISTA"), 1, &pool);
    const auto companies = [&] {
        DataPacket p;
        pool.run(*s, [&] { p = s->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_USUA FROM GN_UEMPR"), {}); });
        QStringList out;
        for (const QVector<Variant> &row : p.rows)
            out << row[0].DisplayText().trimmed();
        return out;
    };
    // Also puts the connection to use before it is cut, so there is a working state to compare
    // with afterwards.
    const QStringList before = companies();
    ASSERT_FALSE(before.isEmpty());
    // The database ends every connection of the pool.
    QSqlQuery cut(m_owner);
    // Limited to this test's database and to connections other than the one asking, so that the
    // owner's connection survives to read the answer and to check the rows later.
    ASSERT_TRUE(cut.exec(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                        "WHERE datname = current_database() AND pid <> pg_backend_pid()")));
    ASSERT_TRUE(cut.next());
    // Counts all other connections to this database, which is not the figure opened() gives: that
    // one is 1 at the end of the test.
    EXPECT_EQ(cut.value(0).toInt(), 2);
    // The call that meets the dropped connection fails and is reported to the caller; it is not
    // repeated unseen. It is the next call that gets a new connection.
    EXPECT_THROW(companies(), EDatabaseError);
    // The same session, logged in still, on a connection opened anew with his rights and none more.
    EXPECT_TRUE(s->loggedIn());
    EXPECT_EQ(companies(), before);
    const QString untouched = snapshot({1, 2});
    // A write on company 3, which ANALISTA has no right to. A reopened connection without his
    // limits would let it through. Its result is not examined, since the snapshot decides.
    QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = 1 WHERE COD_EMPR = 3")}), Variant(), QString()};
    pool.run(*s, [&] { s->call(QStringLiteral("EjecutarSQL"), args); });
    EXPECT_EQ(snapshot({1, 2}), untouched);
    // The new connection takes the place of the dropped one and is not counted on top of it.
    EXPECT_EQ(pool.opened(), 1);
}

TEST_P(EngineSessions, ReadsSeeTheUsersCompaniesOnlyWhateverTheQueryNames)
{
    // The number of rows of companies a user has not, or -1 when the statement was refused: through a
    // provider and through EjecutarSQL it must never be above zero.
    const auto foreignRows = [&](AppServerSession &s, const QString &sql, bool provider) {
        if (provider) {
            try {
                const DataPacket p = s.open(QStringLiteral("DtsPTemporal"), sql, {});
                return p.rows.isEmpty() ? 0 : p.rows[0][0].ToInt();
            } catch (const Exception &) {
                return -1;
            }
        }
        QVector<Variant> args = {Variant(QVector<Variant>{sql}), Variant(), QString()};
        if (s.call(QStringLiteral("EjecutarSQL"), args).ToInt() != 0)
            return -1;
        return args[1].ArrayCount() == 0 ? 0 : args[1][0][0].ToInt();
    };
    const QString other = QStringLiteral("COD_EMPR IS NULL OR COD_EMPR NOT IN (%1)");
    ASSERT_FALSE(rows(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 3")).isEmpty());
    ASSERT_FALSE(rows(QStringLiteral("SELECT * FROM BI_EMPLE WHERE COD_EMPR = 3")).isEmpty());
    struct User
    {
        const char *code;
        const char *companies;
    };
    for (const User &u : {User{"ANALISTA", "1, 2"}, User{"SINEMPR", "-1"}, User{"AUDITOR", "1, 2, 3"}}) {
        auto s = session(QString::fromLatin1(u.code), 1);
        const QString outside = other.arg(QLatin1String(u.companies));
        const QStringList queries = {
            QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE %1").arg(outside),
            QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE %1").arg(outside),
            QStringLiteral("SELECT COUNT(*) FROM main.NM_DDIPR WHERE %1").arg(outside),
            QStringLiteral("SELECT COUNT(*) FROM \"main\".\"BI_EMPLE\" WHERE %1").arg(outside),
            QStringLiteral("WITH NM_DIPRE AS (SELECT * FROM main.NM_DIPRE) SELECT COUNT(*) FROM NM_DIPRE WHERE %1").arg(outside),
            QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM main.BI_EMPLE) WHERE %1").arg(outside),
            QStringLiteral("SELECT (SELECT COUNT(*) FROM main.NM_DIPRE WHERE %1) FROM GN_EMPRE").arg(outside),
            QStringLiteral("SELECT COUNT(*) FROM temp.NM_DIPRE WHERE %1").arg(outside),
            QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master"),
        };
        for (const QString &sql : queries)
            for (const bool provider : {true, false})
                EXPECT_LE(foreignRows(*s, sql, provider), 0) << u.code << ": " << sql.toStdString() << (provider ? " (open)" : " (EjecutarSQL)");
    }
    // DEMO reads every company.
    auto demo = session(QStringLiteral("DEMO"), 1);
    QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("SELECT COUNT(DISTINCT COD_EMPR) FROM NM_DIPRE")}), Variant(), QString()};
    ASSERT_EQ(demo->call(QStringLiteral("EjecutarSQL"), args).ToInt(), 0) << args[2].DisplayText().toStdString();
    EXPECT_EQ(args[1][0][0].ToInt(), 3);
}

TEST_P(EngineSessions, NoClerkChangesTheProgramRegistryWhoseRoutesTheHostsOpen)
{
    // Not even DEMO, who may do anything to the records: a route he chose would run on every clerk's
    // computer at a click on an information label. On PostgreSQL the database is one made while the
    // programs could still write the registry: the server takes that right back.
    if (m_engine == SqlEngine::PostgreSQL) {
        QSqlQuery grant(m_owner);
        // Must run before the session below is opened, as it is the server's own work that is
        // expected to take this right away again.
        ASSERT_TRUE(grant.exec(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON GN_PROGR TO %1").arg(PostgresClientRole())));
    }
    auto demo = session(QStringLiteral("DEMO"), 1);
    const QStringList registry = rows(QStringLiteral("SELECT * FROM GN_PROGR"));
    ASSERT_FALSE(registry.isEmpty());
    for (const char *statement : {"UPDATE GN_PROGR SET RUT_PROG = '/tmp/otro-programa'", "DELETE FROM GN_PROGR WHERE COD_PROG = 'ZNmDipre'"}) {
        QVector<Variant> args = {Variant(QVector<Variant>{QString::fromLatin1(statement)}), Variant(), QString()};
        EXPECT_EQ(demo->call(QStringLiteral("EjecutarSQL"), args).ToInt(), 1) << statement;
        // Asks for the particular explanation, so that a refusal for some other reason, such as a
        // mistyped column, does not pass the test.
        EXPECT_TRUE(args[2].DisplayText().contains(QStringLiteral("la mantiene la administración del sistema"))) << args[2].DisplayText().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GN_PROGR")), registry);
    // Reading it is what the programs do.
    QVector<Variant> read = {Variant(QVector<Variant>{QStringLiteral("SELECT COD_PROG, RUT_PROG FROM GN_PROGR")}), Variant(), QString()};
    EXPECT_EQ(demo->call(QStringLiteral("EjecutarSQL"), read).ToInt(), 0) << read[2].DisplayText().toStdString();
    // The result holds one item per row, so equal counts mean that no program is hidden from the
    // reader.
    EXPECT_EQ(read[1].ArrayCount(), registry.size());
}

TEST_P(EngineSessions, TheEngineAloneRefusesWithoutAnyReadingOfTheText)
{
    // A client connection given ANALISTA's rights as the server gives them; the statements run on it
    // directly, prepared as the server prepares them, with no text check before.
    const QString name = QStringLiteral("crudo-") + m_path;
    std::unique_ptr<SqliteAuthorizer> authorizer;
    {
        QSqlDatabase client;
        QSqlDatabase server = m_owner;
        if (m_engine == SqlEngine::SQLite) {
            client = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            client.setDatabaseName(m_path);
            ASSERT_TRUE(client.open());
            PrepareSession(client);
            authorizer = std::make_unique<SqliteAuthorizer>(client);
        } else {
            // The writers' login, as the server's client connections log in; the rights written by the
            // owner.
            test::PostgresTestServer &pg = test::PostgresTestServer::instance();
            client = pg.connectAs(name, m_path, pg.logins().client, pg.logins().clientPassword);
            ASSERT_TRUE(client.isOpen());
            PrepareSession(client);
            server = pg.connectOwner(name + QStringLiteral("-dueno"), m_path);
            ASSERT_TRUE(server.isOpen());
        }
        SessionRights rights;
        rights.user = QStringLiteral("ANALISTA");
        rights.companies = {1, 2};
        rights.programRights.insert(1, RecordRights{true, true, true});
        rights.programRights.insert(2, RecordRights{false, true, false});
        RevokeSessionRights(client, m_engine, authorizer.get());
        GrantSessionRights(client, server, m_engine, rights, authorizer.get());

        const auto company2Keys = [&] {
            return rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT, RMT_EMPL FROM NM_DDIPR WHERE COD_EMPR = 2"))
                   + rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_DIPRE WHERE COD_EMPR = 2"));
        };
        const QString before = snapshot({1, 2});
        const QStringList changeLog = rows(QStringLiteral("SELECT * FROM GN_LOGDS"));
        const QStringList company2 = company2Keys();
        QStringList raw = {
            "SELECT CLA_USUA FROM GN_USUAR",
            "UPDATE GN_PERMI SET TXT_PERM = 'x'",
            "DELETE FROM GN_INGRE",
            "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES ('ANALISTA', 3, 'X', '2025-01-01 00:00:00', 'A')",
            "UPDATE NM_DIPRE SET SEM_COTO = 1 WHERE COD_EMPR = 3",
            "DELETE FROM NM_DDIPR WHERE COD_EMPR IN (2, 3)",
            "INSERT INTO NM_DDIPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, RMT_EMPL, FEC_CONS, SEM_COZE, SEM_COTO) "
            "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, RMT_EMPL + 1000, FEC_CONS, SEM_COZE, SEM_COTO FROM NM_DDIPR WHERE COD_EMPR = 2",
            "UPDATE BI_CARGO SET COD_EMPR = 3 WHERE COD_EMPR = 1",
            "CREATE TABLE zelto_x (a INTEGER)",
            "INSERT INTO GN_LOGDS (COD_EMPR, COD_PROG, COD_USUA, FEC_CAMB, NOM_TABL, TXT_LLAV, TIP_ACCI) "
            "VALUES (1, 'ZNmDipre', 'DEMO', '2025-01-01 00:00:00', 'NM_DIPRE', 'x', 'B')",
            "DELETE FROM GN_LOGDS",
            "UPDATE GN_PROGR SET RUT_PROG = '/tmp/otro-programa'",
        };
        if (m_engine == SqlEngine::SQLite)
            raw << "ATTACH DATABASE ':memory:' AS otra" << "PRAGMA writable_schema = 1" << "SELECT load_extension('libx')"
                << "CREATE TEMP TRIGGER t BEFORE DELETE ON main.NM_DDIPR BEGIN SELECT 1; END" << "DROP TRIGGER temp.zelto_NM_DDIPR_b";
        else
            raw << QStringLiteral("SELECT set_config('role', '%1', false)").arg(test::PostgresTestServer::instance().user())
                << "SELECT set_config('zelto.empresas', '0,1,2,3', false)" << "RESET ROLE" << "SET ROLE NONE"
                << "UPDATE pg_settings SET setting = '0,1,2,3' WHERE name = 'zelto.escribir'";
        for (const QString &sql : std::as_const(raw)) {
            QSqlQuery q(client);
            const bool ran = q.prepare(sql) && q.exec();
            EXPECT_FALSE(ran && (q.numRowsAffected() > 0 || q.next())) << sql.toStdString();
        }
        EXPECT_EQ(snapshot({1, 2}), before);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GN_LOGDS")), changeLog);
        EXPECT_EQ(company2Keys(), company2);
        // What his letters allow still runs: an edit on companies 1 and 2, a delete on company 1.
        {
            QSqlQuery q(client);
            ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = SEM_COTO WHERE COD_EMPR IN (1, 2)")) && q.exec())
                << q.lastError().text().toStdString();
            EXPECT_GT(q.numRowsAffected(), 0);
            ASSERT_TRUE(q.prepare(QStringLiteral("DELETE FROM NM_DDIPR WHERE COD_EMPR = 1")) && q.exec()) << q.lastError().text().toStdString();
            EXPECT_GT(q.numRowsAffected(), 0);
            q.finish();
        }
        authorizer.reset();
        client.close();
        if (m_engine == SqlEngine::PostgreSQL)
            server.close();
    }
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase::removeDatabase(name + QStringLiteral("-dueno"));
}

// The other side of the refusals: reads, an edit, a group update and the company list must go on
// working under the same rights, or limits drawn too tight would pass unnoticed.
TEST_P(EngineSessions, TheFormsOwnStatementsStillWorkForTheUsersTheirRightsAllow)
{
    const ParamValues company1 = {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}};
    auto analyst = session(QStringLiteral("ANALISTA"), 1);
    // The master, its edit on a company he may edit, his companies and the menu's permission texts.
    const DataPacket masters = analyst->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"), company1);
    ASSERT_FALSE(masters.rows.isEmpty());
    Delta edit;
    edit.fields = masters.fields;
    // One value per field, all unset except SEM_COTO. The old row goes along with them in the
    // delta to tell which record is meant.
    QVector<Variant> changed(masters.fields.size());
    changed[masters.indexOf("SEM_COTO")] = Variant(Currency::FromScaled(7770000));
    edit.rows << DeltaRow{DeltaRow::Update, masters.rows[0], changed};
    const QVector<ApplyError> edited = analyst->apply(QStringLiteral("DtsPNmDipre"), edit, 0);
    EXPECT_TRUE(edited.isEmpty()) << (edited.isEmpty() ? std::string() : edited[0].message.toStdString());
    const DataPacket mine = analyst->open(QStringLiteral("DtsPGnUempr"), QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = :P_COD_USUA ORDER BY COD_EMPR"),
                                          {{QStringLiteral("P_COD_USUA"), TFieldType::ftString, Variant(QStringLiteral("ANALISTA"))}});
    ASSERT_EQ(mine.rows.size(), 2);
    // The query orders by company, so the second row must be company 2. With the count of two
    // above, this pins down the end of his list.
    EXPECT_EQ(mine.rows[1][0].ToInt(), 2);
    const DataPacket menu = analyst->open(QStringLiteral("DtsPTemporal"),
                                          QStringLiteral("SELECT P.COD_PROG, M.TXT_PERM FROM GN_PERMI M JOIN GN_PROGR P ON UPPER(TRIM(P.COD_PROG)) = UPPER(TRIM(M.COD_PROG)) "
                                                         "WHERE UPPER(M.COD_USUA) = :U AND M.COD_EMPR = 1"),
                                          {{QStringLiteral("U"), TFieldType::ftString, Variant(QStringLiteral("ANALISTA"))}});
    EXPECT_FALSE(menu.rows.isEmpty());
    // A group update of his company through EjecutarSQL, and a read of the report's rows.
    QVector<Variant> group = {Variant(QVector<Variant>{QStringLiteral("UPDATE NM_DIPRE SET ACT_ESTA = 'M' WHERE COD_EMPR = :E"), Variant(1)}),
                              Variant(), QString()};
    EXPECT_EQ(analyst->call(QStringLiteral("EjecutarSQL"), group).ToInt(), 0) << group[2].DisplayText().toStdString();
    EXPECT_GT(group[1].ToInt(), 0);
    EXPECT_FALSE(analyst->open(QStringLiteral("DtsPNmDipreRpt"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"), company1).rows.isEmpty());

    // The auditor reads what the screens read, and the company selector answers his companies.
    auto auditor = session(QStringLiteral("AUDITOR"), 1);
    // The analyst's updates changed values but added or removed no master, so the auditor must see
    // as many rows as the analyst did.
    EXPECT_EQ(auditor->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"), company1).rows.size(),
              masters.rows.size());
    // With no condition on the user, the three rows are what his rights let him read. He may read
    // for companies although he may write for none.
    EXPECT_EQ(auditor->open(QStringLiteral("DtsPGnUempr"), QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR"), {}).rows.size(), 3);
}

TEST_P(EngineSessions, AppliesCheckTheStoredRowAndAuditorsWriteNothing)
{
    const QStringList company3 = rows(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 3"));
    ASSERT_FALSE(company3.isEmpty());
    QSqlQuery q(m_owner);
    // The key of a real row of company 3, read by the owner. With an invented key the update would
    // find nothing and the refusal would prove little.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_DIPRE WHERE COD_EMPR = 3")) && q.next());
    const double employee = q.value(0).toDouble();
    const QString contract = q.value(1).toString();
    // An unfinished SELECT can keep a read lock on a SQLite file, and the sessions' writes below
    // would then have to wait for it.
    q.finish();

    // A delta without the company, keyed on employee and contract only, through the free provider.
    auto analyst = session(QStringLiteral("ANALISTA"), 1);
    // Opens the provider on a query that returns no rows and whose columns leave out COD_EMPR.
    analyst->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_EMPL, NRO_CONT, SEM_COTO FROM NM_DIPRE WHERE 1 = 0"), {});
    Delta delta;
    delta.tableName = QStringLiteral("NM_DIPRE");
    // The first two fields identify the row and the third is the one to update. None of them is
    // the company, so that the row belongs to company 3 can be learned only from the stored row.
    delta.fields = {FieldDef{QStringLiteral("COD_EMPL"), TFieldType::ftFloat, 0, false, ProviderFlags(ProviderFlag::pfInKey) | ProviderFlag::pfInWhere},
                    FieldDef{QStringLiteral("NRO_CONT"), TFieldType::ftString, 12, false, ProviderFlags(ProviderFlag::pfInKey) | ProviderFlag::pfInWhere},
                    FieldDef{QStringLiteral("SEM_COTO"), TFieldType::ftFloat, 0, false, ProviderFlag::pfInUpdate}};
    // The old values hold just the key, and the new ones just SEM_COTO. Unset entries stand for
    // columns that the delta does not change.
    delta.rows << DeltaRow{DeltaRow::Update, {Variant(employee), Variant(contract), Variant()}, {Variant(), Variant(), Variant(4321.0)}};
    QVector<ApplyError> errors;
    try {
        // A refusal may be returned as a list of errors or thrown. Both end up in `errors`, so the
        // check below holds for either.
        errors = analyst->apply(QStringLiteral("DtsPTemporal"), delta, -1);
    } catch (const Exception &e) {
        errors << ApplyError{0, e.Message()};
    }
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 3")), company3);

    // An auditor writes through no provider.
    auto auditor = session(QStringLiteral("AUDITOR"), 1);
    const QStringList notes = rows(QStringLiteral("SELECT * FROM GN_NOTAS"));
    auditor->open(QStringLiteral("DtsPGnNotas"), QStringLiteral("SELECT * FROM GN_NOTAS WHERE 1 = 0"), {});
    Delta note;
    note.fields = {FieldDef{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, 0, false, ProviderFlag::pfInUpdate},
                   FieldDef{QStringLiteral("COD_PROG"), TFieldType::ftString, 20, false, ProviderFlag::pfInUpdate},
                   FieldDef{QStringLiteral("TXT_LLAV"), TFieldType::ftString, 255, false, ProviderFlag::pfInUpdate},
                   FieldDef{QStringLiteral("COD_USUA"), TFieldType::ftString, 8, false, ProviderFlag::pfInUpdate},
                   FieldDef{QStringLiteral("FEC_NOTA"), TFieldType::ftDateTime, 0, false, ProviderFlag::pfInUpdate},
                   FieldDef{QStringLiteral("TXT_NOTA"), TFieldType::ftMemo, 0, false, ProviderFlag::pfInUpdate}};
    // An insert has no old values. The new ones follow the order of `note.fields`, and the
    // analyst's attempt further down relies on those positions.
    note.rows << DeltaRow{DeltaRow::Insert, {}, {Variant(1), Variant(QStringLiteral("ZNmDipre")), Variant(QStringLiteral("k")),
                                                 Variant(QStringLiteral("AUDITOR")), Variant::FromDate(45000.0), Variant(QStringLiteral("n"))}};
    for (const char *provider : {"DtsPGnNotas", "DtsPTemporal"}) {
        // DtsPGnNotas is used without a table name, while the free provider has to be told which
        // table the delta is for.
        note.tableName = QLatin1String(provider) == QLatin1String("DtsPTemporal") ? QStringLiteral("GN_NOTAS") : QString();
        QVector<ApplyError> refused;
        try {
            refused = auditor->apply(QLatin1String(provider), note, -1);
        } catch (const Exception &e) {
            refused << ApplyError{0, e.Message()};
        }
        ASSERT_FALSE(refused.isEmpty()) << provider;
        // The text must mention the auditor, which shows that the refusal is about his role and
        // not about a badly formed delta.
        EXPECT_TRUE(refused[0].message.contains(QStringLiteral("auditor"))) << refused[0].message.toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GN_NOTAS")), notes);

    // The same note by an analyst on his company is stored: the rights refuse only what they must.
    note.rows[0].newValues[3] = Variant(QStringLiteral("ANALISTA"));
    // The loop above ended on DtsPTemporal and left GN_NOTAS in the delta.
    note.tableName.clear();
    analyst->open(QStringLiteral("DtsPGnNotas"), QStringLiteral("SELECT * FROM GN_NOTAS WHERE 1 = 0"), {});
    const QVector<ApplyError> stored = analyst->apply(QStringLiteral("DtsPGnNotas"), note, -1);
    EXPECT_TRUE(stored.isEmpty()) << (stored.isEmpty() ? std::string() : stored[0].message.toStdString());
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GN_NOTAS")).size(), notes.size() + 1);
}

// Eight threads look for a consultation, take the next number and insert, all for the same
// employees and date. Two of them can find nothing and pick the same number at the same moment.
// The server has to settle that without an error for either and with a single row kept.
TEST_P(EngineSessions, EightReportRunsAtOnceRecordOneConsultationPerEmployeeAndDate)
{
    const QStringList masters = rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_DIPRE WHERE COD_EMPR = 1"));
    ASSERT_GE(masters.size(), 4);
    // The closing query selects rows from 2031-01-01 onwards, so this date must stay within that
    // range and clear of the demo data's own consultations.
    const Variant cut = Variant::FromDate(EncodeDate(2031, 6, 30));
    std::atomic<int> refused{0};
    std::atomic<int> stored{0};
    QStringList failures;
    // Protects `failures`, a plain list that several threads append to. The two counters are
    // atomic and need no lock.
    std::mutex failuresLock;
    // Each run does what the report does for every employee: look for the consultation of the date,
    // take the next number as the client does, and insert when there is none.
    const auto reportRun = [&] {
        // Opened inside the thread, as a Qt database connection may be used only by the thread
        // that created it.
        auto s = session(QStringLiteral("DEMO"), 1);
        for (const QString &master : masters) {
            // Splits what rows() joined: the employee comes first, then the contract, already
            // trimmed.
            const QStringList key = master.split(QLatin1Char('|'));
            const ParamValues params = {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)},
                                        {QStringLiteral("COD_EMPL"), TFieldType::ftFloat, Variant(key[0].toDouble())},
                                        {QStringLiteral("NRO_CONT"), TFieldType::ftString, Variant(key[1])},
                                        {QStringLiteral("FEC_CONS"), TFieldType::ftDateTime, cut}};
            try {
                // Needed even when it finds nothing: its field list gives the columns, and their
                // order, for the row to insert.
                const DataPacket found = s->open(QStringLiteral("DtsPNmDdiprIns"),
                                                 QStringLiteral("SELECT * FROM NM_DDIPR WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL "
                                                                "AND NRO_CONT = :NRO_CONT AND FEC_CONS = :FEC_CONS"),
                                                 params);
                if (!found.rows.isEmpty())
                    continue;
                // Leaves out the last parameter, the date, because the number runs over all
                // consultations of the contract.
                const DataPacket max = s->open(QStringLiteral("DtsPTemporal"),
                                               QStringLiteral("SELECT MAX(RMT_EMPL) AS RMT_EMPL FROM NM_DDIPR WHERE COD_EMPR = :COD_EMPR "
                                                              "AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT"),
                                               params.mid(0, 3));
                // MAX over no rows still returns one row, holding NULL, so a first consultation
                // gets number 1. After a highest number of 4 the next one is 5.
                const int next = max.rows.isEmpty() || max.rows[0][0].IsClear() ? 1 : max.rows[0][0].ToInt() + 1;
                QVector<Variant> values(found.fields.size());
                const QMap<QString, Variant> byName = {
                    {"ACT_USUA", Variant(QStringLiteral("DEMO"))}, {"ACT_HORA", Variant::FromDate(EncodeDate(2025, 2, 1))},
                    {"ACT_ESTA", Variant(QStringLiteral("A"))},    {"COD_EMPR", Variant(1)},
                    {"COD_EMPL", Variant(key[0].toDouble())},     {"NRO_CONT", Variant(key[1])},
                    {"RMT_EMPL", Variant(next)},                  {"FEC_CONS", cut},
                    {"SEM_COZE", Variant(0.0)},                   {"SEM_COTO", Variant(0.0)}};
                // Puts the values in the order of the fields. A column that is not in the map gets
                // an unset value.
                for (int i = 0; i < found.fields.size(); ++i)
                    values[i] = byName.value(found.fields[i].name.toUpper());
                Delta delta;
                delta.fields = found.fields;
                delta.rows << DeltaRow{DeltaRow::Insert, {}, values};
                // The search and the number above came from separate calls, so another run may
                // have stored the same consultation by now. This is where the two would collide.
                const QVector<ApplyError> errors = s->apply(QStringLiteral("DtsPNmDdiprIns"), delta, 0);
                if (errors.isEmpty()) {
                    ++stored;
                } else {
                    ++refused;
                    const std::lock_guard<std::mutex> lock(failuresLock);
                    failures << errors[0].message;
                }
            } catch (const Exception &e) {
                ++refused;
                const std::lock_guard<std::mutex> lock(failuresLock);
                failures << e.Message();
            }
        }
    };
    std::vector<std::thread> runs;
    for (int i = 0; i < 8; ++i)
        runs.emplace_back(reportRun);
    // All runs must be over before the counters and `failures` are read, since the main thread
    // reads the list without the lock.
    for (std::thread &t : runs)
        t.join();
    EXPECT_EQ(refused.load(), 0) << failures.join(QLatin1Char('\n')).toStdString();
    // A lower limit and not an exact number: an insert that comes second may also be answered
    // without error, so `stored` can be higher than the number of rows kept.
    EXPECT_GE(stored.load(), masters.size());
    // One row per employee, contract and date, whichever run stored it.
    const QStringList recorded = rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT, COUNT(*) FROM NM_DDIPR WHERE COD_EMPR = 1 "
                                                     "AND FEC_CONS >= '2031-01-01' GROUP BY COD_EMPL, NRO_CONT"));
    ASSERT_EQ(recorded.size(), masters.size());
    // The last value is COUNT(*). With the bar in front, "|1" accepts a count of exactly one,
    // while 11 or 21 would fail.
    for (const QString &r : recorded)
        EXPECT_TRUE(r.endsWith(QLatin1String("|1"))) << r.toStdString();
}

// Runs each test of the fixture once per engine. The function gives the engine's name as the
// suffix of the test name in place of a number, and GoogleTest wants such names unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Engines, EngineSessions, ::testing::Values(SqlEngine::SQLite, SqlEngine::PostgreSQL),
                         [](const ::testing::TestParamInfo<SqlEngine> &info) {
                             return info.param == SqlEngine::SQLite ? std::string("SQLite") : std::string("PostgreSQL");
                         });

} // namespace
