// The memory of zelto-appserver around large opens: its resident size (VmRSS) before, at the peak of
// (VmHWM) and a few seconds after an open the server refuses for its size, and after a large one it
// sends, first with the default bounds, then with larger ones (MaximoMBResultado 200, MaximoMBMensaje
// 400). On a SQLite file and on PostgreSQL (a private cluster, as the tests start one);
// $ZELTO_BENCH_MOTOR=sqlite or postgresql runs one of them. Prints; asserts nothing. Run by hand:
// build/bin/bench_memoria_servidor
#include "DaemonFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

using namespace zelto;

namespace {

const QString kPassword = QStringLiteral("Banco-Memoria-1");

//! A field of /proc/<pid>/status in MB (VmRSS: resident now; VmHWM: the highest resident so far).
double statusMB(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)), QRegularExpression::MultilineOption);
    const auto m = line.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : -1;
}

//! The high-water mark starts again from the resident size now.
void resetPeak(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

//! Rows of about `width` characters each, `rows` of them.
QString statement(SqlEngine engine, int rows, int width)
{
    const QString text = engine == SqlEngine::PostgreSQL ? QStringLiteral("repeat('x', %1)").arg(width)
                                                         : QStringLiteral("printf('%.*c', %1, 'x')").arg(width);
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i, %2 AS T FROM n")
        .arg(rows)
        .arg(text);
}

void measure(const char *what, test::Daemon &daemon, SDCOMConnection &clerk, const QString &sql)
{
    const qint64 pid = daemon.pid();
    resetPeak(pid);
    const double before = statusMB(pid, "VmRSS");
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    try {
        const DataPacket p = clerk.AppServerInterface()->open(QStringLiteral("DtsPTemporal"), sql, {});
        outcome = QStringLiteral("%1 rows sent").arg(p.rows.size());
    } catch (const EDatabaseError &e) {
        outcome = QStringLiteral("refused: ") + e.Message().left(90);
    }
    const double ms = timer.elapsed();
    const double peak = statusMB(pid, "VmHWM");
    // The server gives freed memory back within its next idle pass (at most 5 s).
    QThread::msleep(6000);
    const double after = statusMB(pid, "VmRSS");
    std::printf("  %-34s before %7.1f MB  peak %7.1f MB  after %7.1f MB  (%.0f ms; %s)\n", what, before, peak, after, ms, qUtf8Printable(outcome));
    std::fflush(stdout);
}

void run(const char *engineName, const ServerDatabase &database)
{
    for (const bool larger : {false, true}) {
        test::Daemon daemon(database, 600);
        if (larger) {
            daemon.SetServerKey(QStringLiteral("MaximoMBResultado"), QStringLiteral("200"));
            daemon.SetServerKey(QStringLiteral("MaximoMBMensaje"), QStringLiteral("400"));
        }
        if (!daemon.start()) {
            std::fprintf(stderr, "zelto-appserver did not start:\n%s\n", qUtf8Printable(daemon.log()));
            return;
        }
        SDCOMConnection clerk;
        clerk.ComputerName = QStringLiteral("127.0.0.1");
        QString refusal;
        if (!test::LoginDemo(clerk, kPassword, refusal)) {
            std::fprintf(stderr, "log-in refused: %s\n", qUtf8Printable(refusal));
            return;
        }
        std::printf("%s, %s bounds:\n", engineName, larger ? "larger (200 MB result, 400 MB message)" : "default (48 MB result, 64 MB message)");
        // About 600 MB of text asked for: refused once the bound is passed.
        measure("refused open (asked ~600 MB)", daemon, clerk, statement(database.engine, 6000000, 100));
        measure("large open (~20 MB of text)", daemon, clerk, statement(database.engine, 100000, 100));
        if (larger)
            measure("large open (~80 MB of text)", daemon, clerk, statement(database.engine, 400000, 100));
        measure("refused open again", daemon, clerk, statement(database.engine, 6000000, 100));
        daemon.terminate();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QString root = test::privateRoot();
    QDir(root).mkpath(QStringLiteral("Zelto"));
    qputenv("ZELTO_ROOT", (root + QStringLiteral("/Zelto")).toUtf8());
    QCoreApplication app(argc, argv);

    const QString engine = qEnvironmentVariable("ZELTO_BENCH_MOTOR").toLower();
    if (engine.isEmpty() || engine == QLatin1String("sqlite")) {
        ServerDatabase sqlite;
        sqlite.engine = SqlEngine::SQLite;
        sqlite.databaseName = root + QStringLiteral("/memoria.db");
        db::CreateDemoFile(sqlite.databaseName, db::FixtureOptions(kPassword, 20));
        run("SQLite", sqlite);
    }
    if (!engine.isEmpty() && engine != QLatin1String("postgresql"))
        return 0;
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    const DemoOptions options = db::FixtureOptions(kPassword, 20);
    const ServerDatabase postgres = test::PostgresDatabase(&options);
    if (postgres.engine == SqlEngine::PostgreSQL)
        run("PostgreSQL", postgres);
    else
        std::printf("PostgreSQL not available: %s\n", qUtf8Printable(pg.skipReason()));
    return 0;
}
