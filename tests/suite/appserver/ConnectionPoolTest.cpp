// The pool of database connections the network server's sessions share: a call that finds every
// connection busy is refused with a clear message when none frees in time; a session's second call
// waits for its first while another session's runs beside it; a failed call frees its connection.
#include "platform/core/Exceptions.h"
#include "suite/appserver/ConnectionPool.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <thread>

using namespace zelto;

namespace {

//! A call of `session` that holds a connection of the pool until released.
class Holding
{
public:
    Holding(ConnectionPool &pool, AppServerSession &session)
        : m_thread([&] {
              pool.run(session, [&] {
                  m_inside.set_value();
                  m_release.get_future().wait();
              });
          })
    {
        m_inside.get_future().wait();
    }
    ~Holding() { release(); }
    Holding(const Holding &) = delete;
    Holding &operator=(const Holding &) = delete;

    void release()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_inside;
    std::promise<void> m_release;
    std::thread m_thread;
};

class Pool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.engine = SqlEngine::SQLite;
        m_settings.databaseName = test::privateRoot() + QStringLiteral("/%1.db").arg(QUuid::createUuid().toString(QUuid::Id128));
        db::CreateDemoFile(m_settings.databaseName, db::FixtureOptions(QStringLiteral("clave"), 10));
    }

    std::unique_ptr<AppServerSession> loggedIn(ConnectionPool &pool, const QString &user)
    {
        auto s = std::make_unique<AppServerSession>(m_settings, AppServerSession::Lent{});
        QVector<Variant> login = {Variant(QVector<Variant>{QString(), user, QStringLiteral("clave"), QStringLiteral("D"), 1, QStringLiteral("ZNmDipre"),
                                                           QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                                  Variant(), QString()};
        pool.run(*s, [&] { s->call(QStringLiteral("ProgramLogin"), login); });
        EXPECT_TRUE(s->loggedIn()) << login[2].DisplayText().toStdString();
        return s;
    }

    static int employees(ConnectionPool &pool, AppServerSession &s)
    {
        int n = 0;
        pool.run(s, [&] { n = s.open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_EMPL FROM NM_DIPRE"), {}).rows.size(); });
        return n;
    }

    ServerDatabase m_settings;
};

TEST_F(Pool, ACallThatFindsEveryConnectionBusyWaitsAndIsRefusedWhenNoneFreesInTime)
{
    ConnectionPool pool(m_settings, 1, std::chrono::milliseconds(300));
    auto first = loggedIn(pool, QStringLiteral("DEMO"));
    auto second = loggedIn(pool, QStringLiteral("ANALISTA"));

    Holding busy(pool, *first);
    QString refusal;
    try {
        employees(pool, *second);
    } catch (const EPoolBusy &e) {
        refusal = e.Message();
    }
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("El servidor de aplicaciones está ocupado"))) << refusal.toStdString();

    busy.release();
    EXPECT_GT(employees(pool, *second), 0);

    // A failed call frees its connection; the session goes on.
    QString failure;
    try {
        pool.run(*first, [&] { first->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM NO_EXISTE"), {}); });
    } catch (const EDatabaseError &e) {
        failure = e.Message();
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("NO_EXISTE"))) << failure.toStdString();
    EXPECT_GT(employees(pool, *first), 0);
    EXPECT_EQ(pool.opened(), 1);
}

TEST_F(Pool, ASessionRunsOneCallAtATimeWhileAnotherSessionsCallRunsBesideIt)
{
    ConnectionPool pool(m_settings, 2, std::chrono::seconds(30));
    auto clerk = loggedIn(pool, QStringLiteral("DEMO"));
    auto other = loggedIn(pool, QStringLiteral("ANALISTA"));

    std::promise<void> otherRan;
    std::atomic<bool> firstDone{false};
    std::atomic<bool> overlapped{false};
    std::promise<void> firstInside;
    std::thread firstCall([&] {
        pool.run(*clerk, [&] {
            firstInside.set_value();
            // The other session's call runs on the second connection while this one holds the first.
            EXPECT_EQ(otherRan.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            firstDone = true;
        });
    });
    firstInside.get_future().wait();
    // The clerk's second call (another thread, as a second request of the same token) waits for his first.
    std::thread secondCall([&] {
        pool.run(*clerk, [&] {
            if (!firstDone)
                overlapped = true;
        });
    });
    pool.run(*other, [&] { otherRan.set_value(); });
    firstCall.join();
    secondCall.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(pool.opened(), 2);
}

TEST_F(Pool, CallsWaitingForTheConnectionGetItInTheOrderTheyCame)
{
    ConnectionPool pool(m_settings, 1, std::chrono::seconds(60));
    auto holder = loggedIn(pool, QStringLiteral("DEMO"));
    std::vector<std::unique_ptr<AppServerSession>> clerks;
    for (int i = 0; i < 8; ++i)
        clerks.push_back(loggedIn(pool, QStringLiteral("ANALISTA")));

    Holding busy(pool, *holder);
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> calls;
    for (int i = 0; i < 8; ++i) {
        calls.emplace_back([&, i] {
            pool.run(*clerks[i], [&] {
                std::lock_guard lock(mutex);
                served.push_back(i);
            });
        });
        // Each call is in the queue before the next one comes.
        while (pool.waiting() < i + 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    busy.release();
    for (std::thread &t : calls)
        t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Pool, OnlyASessionMadeForThePoolIsLentItsConnections)
{
    ConnectionPool pool(m_settings, 1, std::chrono::seconds(1));
    AppServerSession own(m_settings);
    EXPECT_THROW(pool.run(own, [] {}), EDatabaseError);
    // Outside the pool a lent session has no connection to work on: it says so.
    AppServerSession lent(m_settings, AppServerSession::Lent{});
    QVector<Variant> login = {Variant(QVector<Variant>{QString(), QStringLiteral("DEMO"), QStringLiteral("clave"), QStringLiteral("D"), 1,
                                                       QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                              Variant(), QString()};
    EXPECT_EQ(lent.call(QStringLiteral("ProgramLogin"), login).ToInt(), 1);
    EXPECT_TRUE(login[2].DisplayText().contains(QStringLiteral("no tiene asignada una conexión"))) << login[2].DisplayText().toStdString();
    EXPECT_FALSE(lent.loggedIn());
}

} // namespace
