// Load on zelto-appserver over loopback beside the same load on the in-process server (the floor):
// $ZELTO_BENCH_CLIENTES clients (200 unless told) log in, then for $ZELTO_BENCH_SEGUNDOS seconds (10)
// each opens his own pre-pensioner (no two clients share one) with his consultations and posts the
// next consultation row, the oldest beyond the last 10 deleted in the same apply, so that the history
// an open reads stays the same size however long the run. Without pause (the capacity) or, with
// $ZELTO_BENCH_PAUSA_MS, each client waiting a random time around that mean before each round (a
// clerk's pace; the waits drawn from an exponential law, the first uniformly within the mean). Prints
// the throughput, p50 and p99 latency per call kind beside the goals, the errors, and the rows
// acknowledged against the rows in the database. Asserts nothing. On PostgreSQL (a private cluster, as
// the tests start one) when it can be had, else on a SQLite file. Both share $ZELTO_BENCH_CONEXIONES
// (20) database connections, as the server's pool does: the floor is the same calls on the server's
// sessions (AppServerSession on the same pool) without gRPC, TLS or the network.
#include "DaemonFixture.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/ConnectionPool.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "suite/db/Schema.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

using namespace zelto;

namespace {

// The demo database is created with this password and loginDemo logs in with it, so both must keep
// using the one constant.
const QString kPassword = QStringLiteral("Banco-De-Carga-1");

// Samples in milliseconds, one vector per call kind, shared by the client threads of one run.
// Writers go through add; run reads the vectors without the lock, which holds only because it has
// joined every thread by then.
struct Latencies
{
    std::mutex mutex;
    std::vector<double> login, open, apply;
    // `kind` must be a vector of this same object, since the mutex guards no other. Callers read
    // their timer while forming the argument, so waiting for the lock never enters a sample.
    void add(std::vector<double> &kind, double ms)
    {
        std::lock_guard lock(mutex);
        kind.push_back(ms);
    }
};

// Takes the vector by value, so sorting leaves the caller's order alone. The rank is rounded down:
// of 200 samples, p = 0.99 gives 0.99 * 199 = 197.01, index 197, the 198th smallest. With two
// samples p99 is the smaller one.
double percentile(std::vector<double> v, double p)
{
    // Without this, size() - 1 would wrap round on an empty vector; a kind with no calls prints as
    // 0 ms.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1)))];
}

// Counts the whole table, whatever the company, so only the difference between two counts tells
// what a run added.
int countConsultations(const ServerDatabase &d) { return test::CountOf(d, QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR")); }

//! The statements the server ran on the database since the last reset (pg_stat_statements, every
//! role, the bench's own counting queries left out); -1 when the statistics are not there.
long long statementsRun(const ServerDatabase &d, bool reset)
{
    if (d.engine != SqlEngine::PostgreSQL)
        return -1;
    long long n = -1;
    {
        QSqlDatabase db = test::PostgresTestServer::instance().connect(QStringLiteral("estadisticas"), d.databaseName);
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"));
        if (reset)
            q.exec(QStringLiteral("SELECT pg_stat_statements_reset()"));
        else if (q.exec(QStringLiteral("SELECT COALESCE(SUM(calls), 0) FROM pg_stat_statements s JOIN pg_database b ON b.oid = s.dbid "
                                          "WHERE b.datname = current_database() AND s.query NOT LIKE '%pg_stat_statements%' "
                                          "AND s.query NOT ILIKE 'SELECT COUNT(*) FROM NM_DDIPR'"))
                 && q.next()) {
            n = q.value(0).toLongLong();
            // Which statements they were, most run first.
            if (qEnvironmentVariableIsSet("ZELTO_BENCH_DETALLE")
                && q.exec(QStringLiteral("SELECT calls, left(regexp_replace(query, '\\s+', ' ', 'g'), 110) FROM pg_stat_statements "
                                          "ORDER BY calls DESC LIMIT 20")))
                while (q.next())
                    std::printf("    %9lld  %s\n", q.value(0).toLongLong(), qUtf8Printable(q.value(1).toString()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("estadisticas"));
    return n;
}

// The consultations an employee keeps during the run: beyond them, each apply deletes the oldest.
constexpr int kHistoria = 10;

//! The next consultation, and the oldest ones deleted so that no more than kHistoria remain.
Delta boundedConsultation(const DataPacket &history, const Variant &employee, const Variant &contract)
{
    Delta delta = test::NextConsultation(history, employee, contract, 0);
    const int rmt = history.indexOf(QStringLiteral("RMT_EMPL"));
    QVector<QVector<Variant>> rows = history.rows;
    std::sort(rows.begin(), rows.end(), [rmt](const auto &a, const auto &b) { return a[rmt].ToInt() < b[rmt].ToInt(); });
    for (qsizetype i = 0; i + kHistoria <= rows.size(); ++i)
        delta.rows.prepend(DeltaRow{DeltaRow::Delete, rows[i], {}});
    return delta;
}

struct Goals
{
    double opensPerSecond = 0;  //!< 0: none
    double p99 = 0;             //!< ms, open and apply; 0: none
};

//! One run: `clients` threads, each with the connection `connect` gives, for `seconds`; `pauseMs` the
//! mean wait before each round (0: none).
void run(const char *name, const ServerDatabase &database, int clients, int seconds, int pauseMs, const Goals &goals,
         const std::function<void(SDCOMConnection &)> &connect)
{
    Latencies lat;
    std::atomic<int> acknowledged{0};
    std::atomic<int> refused{0};
    std::atomic<int> errors{0};
    const int before = countConsultations(database);
    QElapsedTimer wall;
    // The rounds are timed once every client has logged in and read his list: the steady load, not
    // the storm of the first logins.
    std::latch ready(clients);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            bool counted = false;
            const auto arrive = [&] {
                if (!counted) {
                    counted = true;
                    ready.count_down();
                }
            };
            try {
                SDCOMConnection connection;
                QElapsedTimer t;
                t.start();
                connect(connection);
                lat.add(lat.login, t.nsecsElapsed() / 1e6);
                IAppServer *server = connection.AppServerInterface();
                const DataPacket list = server->open(QStringLiteral("DtsPNmDipre"),
                                                     QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"),
                                                     {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}});
                if (list.rows.size() <= c) {
                    ++errors;
                    std::fprintf(stderr, "%s: %lld pre-pensioners for %d clients\n", name, qlonglong(list.rows.size()), clients);
                    arrive();
                    return;
                }
                arrive();
                go.wait();
                const auto &mine = list.rows[c];
                std::mt19937 random(static_cast<unsigned>(c) * 7919u + 17u);
                std::exponential_distribution<double> wait(pauseMs > 0 ? 1.0 / pauseMs : 1.0);
                if (pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, pauseMs)(random)));
                const Variant employee = mine[list.indexOf(QStringLiteral("COD_EMPL"))];
                const Variant contract = mine[list.indexOf(QStringLiteral("NRO_CONT"))];
                const ParamValues key = {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)},
                                         {QStringLiteral("COD_EMPL"), TFieldType::ftFloat, employee},
                                         {QStringLiteral("NRO_CONT"), TFieldType::ftString, contract}};
                const QString where = QStringLiteral(" WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT");
                bool first = true;
                while (wall.elapsed() < seconds * 1000) {
                    if (pauseMs > 0 && !first) {
                        const double ms = std::min(wait(random), 5.0 * pauseMs);
                        if (wall.elapsed() + ms >= seconds * 1000)
                            break;
                        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(ms * 1000)));
                    }
                    first = false;
                    try {
                        t.restart();
                        server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE") + where, key);
                        const DataPacket history = server->open(QStringLiteral("DtsPNmDdipr"), QStringLiteral("SELECT * FROM NM_DDIPR") + where, key);
                        lat.add(lat.open, t.nsecsElapsed() / 1e6);
                        const Delta delta = boundedConsultation(history, employee, contract);
                        t.restart();
                        const bool stored = server->apply(QStringLiteral("DtsPNmDdipr"), delta, 0).isEmpty();
                        lat.add(lat.apply, t.nsecsElapsed() / 1e6);
                        (stored ? acknowledged : refused)++;
                    } catch (const Exception &) {
                        ++errors;
                    }
                }
            } catch (const Exception &e) {
                arrive();
                ++errors;
                std::fprintf(stderr, "%s: %s\n", name, qUtf8Printable(e.Message()));
            }
        });
    }
    ready.wait();
    // The statements of the timed rounds only (the logins and lists before them are not counted).
    statementsRun(database, true);
    wall.start();
    go.count_down();
    for (std::thread &t : threads)
        t.join();
    const double elapsed = wall.elapsed() / 1000.0;
    const long long statements = statementsRun(database, false);
    const int stored = countConsultations(database) - before;
    std::printf("\n%s: %d clients, %.1f s, %s\n", name, clients, elapsed,
                pauseMs > 0 ? qPrintable(QStringLiteral("each round after %1 ms on average").arg(pauseMs)) : "no pause");
    const auto line = [&](const char *kind, const std::vector<double> &v) {
        std::printf("  %-6s %8zu calls %9.1f/s   p50 %8.2f ms   p99 %8.2f ms\n", kind, v.size(), v.size() / elapsed,
                    percentile(v, 0.5), percentile(v, 0.99));
    };
    line("login", lat.login);
    line("open", lat.open);
    line("apply", lat.apply);
    // Each acknowledged round adds one row and, once the history is full, deletes one.
    std::printf("  rows acknowledged %d, refused %d, errors %d; rows added to the database %d\n", acknowledged.load(),
                refused.load(), errors.load(), stored);
    // Two opens per entry of the open latencies.
    const size_t calls = 2 * lat.open.size() + lat.apply.size();
    if (statements >= 0 && calls > 0)
        std::printf("  database statements %lld: %.2f per call (%zu calls of the timed rounds)\n", statements, double(statements) / calls, calls);
    if (goals.opensPerSecond > 0)
        std::printf("  goal: %.0f opens/s or more: %.0f (%s)\n", goals.opensPerSecond, lat.open.size() / elapsed,
                    lat.open.size() / elapsed >= goals.opensPerSecond ? "met" : "not met");
    if (goals.p99 > 0) {
        const double open99 = percentile(lat.open, 0.99), apply99 = percentile(lat.apply, 0.99);
        std::printf("  goal: open and apply p99 %.0f ms or less: %.1f and %.1f ms (%s)\n", goals.p99, open99, apply99,
                    open99 <= goals.p99 && apply99 <= goals.p99 ? "met" : "not met");
    }
}

//! A session of the in-process floor, each call run on a connection of the shared pool.
class PooledSession : public IAppServer
{
public:
    // The pool is held by reference and must outlive the session. Lent marks a session that works
    // on connections handed to it by the pool.
    PooledSession(ConnectionPool &pool, const ServerDatabase &database) : m_pool(pool), m_session(database, AppServerSession::Lent{}) {}
    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override
    {
        DataPacket p;
        // The result leaves the lambda through a local, so the work must be complete when the
        // pool's run returns. apply and call rely on the same.
        m_pool.run(m_session, [&] { p = m_session.open(provider, commandText, params); });
        return p;
    }
    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override
    {
        QVector<ApplyError> e;
        m_pool.run(m_session, [&] { e = m_session.apply(provider, delta, maxErrors); });
        return e;
    }
    Variant call(const QString &function, QVector<Variant> &byRefArgs) override
    {
        Variant v;
        // The session gets the caller's own vector, so changes to the by-reference arguments reach
        // the caller directly.
        m_pool.run(m_session, [&] { v = m_session.call(function, byRefArgs); });
        return v;
    }

private:
    ConnectionPool &m_pool;
    AppServerSession m_session;
};

// A refused login becomes an exception, which the outer catch in run counts and prints; false is
// never returned.
bool loginDemo(SDCOMConnection &connection)
{
    QString refusal;
    if (!test::LoginDemo(connection, kPassword, refusal))
        throw Exception(refusal);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const QString root = test::privateRoot();
    QDir(root).mkpath(QStringLiteral("Zelto"));
    qputenv("ZELTO_ROOT", (root + QStringLiteral("/Zelto")).toUtf8());
    // The statements per call are read from the server's statement statistics.
    if (!qEnvironmentVariableIsSet("ZELTO_TEST_PG_HOST"))
        qputenv("ZELTO_TEST_PG_PRELOAD", "pg_stat_statements");
    QCoreApplication app(argc, argv);
    const int clients = qEnvironmentVariableIsSet("ZELTO_BENCH_CLIENTES") ? qEnvironmentVariableIntValue("ZELTO_BENCH_CLIENTES") : 200;
    const int seconds = qEnvironmentVariableIsSet("ZELTO_BENCH_SEGUNDOS") ? qEnvironmentVariableIntValue("ZELTO_BENCH_SEGUNDOS") : 10;
    const int connections = qEnvironmentVariableIsSet("ZELTO_BENCH_CONEXIONES") ? qEnvironmentVariableIntValue("ZELTO_BENCH_CONEXIONES") : 20;
    const int pauseMs = qEnvironmentVariableIsSet("ZELTO_BENCH_PAUSA_MS") ? qEnvironmentVariableIntValue("ZELTO_BENCH_PAUSA_MS") : 0;
    if (clients < 1 || seconds < 1 || connections < 1 || connections > 1000 || pauseMs < 0 || pauseMs > 600000) {
        std::fprintf(stderr, "ZELTO_BENCH_CLIENTES, ZELTO_BENCH_SEGUNDOS and ZELTO_BENCH_CONEXIONES (1 to 1000) must be positive "
                             "numbers, ZELTO_BENCH_PAUSA_MS 0 to 600000\n");
        return 2;
    }
    std::printf("%d database connections shared by the sessions\n", connections);
    // The goals: capacity at 200 clients on 20 connections; a clerk's pace at 500 clients, every 2 s.
    Goals goals;
    if (pauseMs == 0)
        goals.opensPerSecond = clients >= 200 && connections <= 20 ? 2000 : 0;
    else
        goals.p99 = 50;
    // Enough employees for each client to have a pre-pensioner of his own.
    const int employees = std::max(200, clients * 4);

    ServerDatabase database;
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    if (pg.available()) {
        database.engine = SqlEngine::PostgreSQL;
        database.databaseName = pg.createDemoDatabase(db::FixtureOptions(kPassword, employees));
        pg.fillSettings(database, database.databaseName);
        if (!pg.available()) {
            std::fprintf(stderr, "the demo database could not be loaded on PostgreSQL: %s\n", qUtf8Printable(pg.skipReason()));
            return 1;
        }
    } else {
        std::printf("PostgreSQL not available (%s): SQLite file\n", qUtf8Printable(pg.skipReason()));
        database.databaseName = root + QStringLiteral("/banco.db");
        db::CreateDemoFile(database.databaseName, db::FixtureOptions(kPassword, employees));
    }

    test::Daemon daemon(database, 600, false, connections);
    // Every clerk of the load is DEMO on this machine: the per-user and per-address limits let them all in.
    daemon.SetServerKey(QStringLiteral("MaximoSesionesUsuario"), QString::number(std::max(clients, 1)));
    daemon.SetServerKey(QStringLiteral("MaximoSesionesEquipo"), QString::number(std::max(clients, 1)));
    if (!daemon.start()) {
        std::fprintf(stderr, "zelto-appserver did not start:\n%s\n", qUtf8Printable(daemon.log()));
        return 1;
    }
    run("zelto-appserver (loopback, TLS)", database, clients, seconds, pauseMs, goals, [](SDCOMConnection &c) {
        c.ComputerName = QStringLiteral("127.0.0.1");
        loginDemo(c);
    });
    daemon.terminate();
    ConnectionPool pool(database, connections, std::chrono::seconds(20));
    run("in-process (the floor: the server's sessions without gRPC)", database, clients, seconds, pauseMs, Goals(), [&](SDCOMConnection &c) {
        c.AttachServer(std::make_unique<PooledSession>(pool, database));
        loginDemo(c);
    });
    return 0;
}
