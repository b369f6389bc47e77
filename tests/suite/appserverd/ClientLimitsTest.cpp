// zelto-appserver against a careless or hostile clerk: password guessing is slowed, then locked, and
// logged; sessions are limited per user and per address; a large open is refused while it is read;
// client text cannot forge a log line; no error carries statement text; a lost database connection
// reads as such.
#include "DaemonFixture.h"
#include "PostgresDemo.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/daemon/DaemonSettings.h"
#include "suite/appserver/daemon/ServerLog.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>
#include <vector>

using namespace zelto;

namespace {

const QString kPassword = QStringLiteral("Clave-Limites-31");

ServerDatabase sqliteDatabase(const QString &name, bool minimalCost = true)
{
    ServerDatabase d;
    d.engine = SqlEngine::SQLite;
    d.databaseName = test::privateRoot() + QLatin1Char('/') + name;
    DemoOptions options = db::FixtureOptions(kPassword, 20);
    options.minimalHashCost = minimalCost;
    db::CreateDemoFile(d.databaseName, options);
    return d;
}

//! A new PostgreSQL database with the demo data; the engine SQLite when there is no server.
ServerDatabase postgresDatabase()
{
    return test::PostgresDemoDatabase(kPassword);
}

struct Answer
{
    int code = -1;
    QString message;
};

//! ProgramLogin of `user` with `password` on company 1; code 1 is a refusal (its text in `message`).
//! A refusal the server answers as an error of the call gives code -1 and its message.
Answer login(SDCOMConnection &connection, const QString &user, const QString &password, const QString &program = QStringLiteral("ZNmDipre"),
             const QString &machine = QStringLiteral("127.0.0.1"))
{
    connection.ComputerName = QStringLiteral("127.0.0.1");
    const QVector<Variant> request = {QString(), user, password, QStringLiteral("D"), 1, program, machine, QStringLiteral("RED")};
    QVector<Variant> args = {Variant(request), Variant(), QString()};
    Answer a;
    try {
        a.code = connection.AppServer().Call(QStringLiteral("ProgramLogin"), args).ToInt();
        a.message = args[2].DisplayText();
    } catch (const EDatabaseError &e) {
        a.message = e.Message();
    }
    return a;
}

bool in(const Answer &a) { return a.code == 0 || a.code == 2; }

//! The daemon's log lines that contain `text`.
QStringList linesWith(const test::Daemon &daemon, const QString &text)
{
    QStringList found;
    for (const QString &line : daemon.log().split(QLatin1Char('\n')))
        if (line.contains(text))
            found << line;
    return found;
}

//! A server on its own SQLite file with the given [Servidor] keys, started.
std::unique_ptr<test::Daemon> startDaemon(const QString &file, const QList<QPair<QString, QString>> &keys, bool minimalCost = true)
{
    auto daemon = std::make_unique<test::Daemon>(sqliteDatabase(file, minimalCost));
    for (const auto &[key, value] : keys)
        daemon->SetServerKey(key, value);
    EXPECT_TRUE(daemon->start()) << daemon->log().toStdString();
    return daemon;
}

TEST(ClientLimits, GuessingAPasswordIsSlowedThenLockedAndLoggedOnce)
{
    auto daemon = startDaemon(QStringLiteral("adivinar.db"), {{"FallosAntesDeDemora", "2"},
                                                              {"FallosParaBloqueo", "4"},
                                                              {"MilisegundosDemora", "600"},
                                                              {"SegundosBloqueo", "4"},
                                                              {"FallosEquipoAntesDeDemora", "100"},
                                                              {"FallosEquipoParaBloqueo", "100"}});
    // Four wrong passwords of `user`, each made once its wait is over; what the clerk reads after each
    // and right after the second and the third, before their waits are over.
    const auto guessUntilLocked = [&](SDCOMConnection &clerk, const QString &user) {
        QStringList read;
        const auto wrong = [&] { read << login(clerk, user, QStringLiteral("no-es")).message; };
        wrong();
        wrong();
        read << login(clerk, user, kPassword).message;   // waits 600 ms
        QThread::msleep(700);
        wrong();
        QThread::msleep(500);                             // waits 1200 ms
        wrong();
        QThread::msleep(800);
        wrong();
        return read;
    };
    SDCOMConnection clerk;
    const QStringList read = guessUntilLocked(clerk, QStringLiteral("DEMO"));
    const QString wrongText = QStringLiteral("Usuario o clave incorrectos.");
    EXPECT_EQ(read.mid(0, 2), QStringList({wrongText, wrongText}));
    // The right password before the wait is over is refused without being looked at.
    EXPECT_TRUE(read[2].contains(QStringLiteral("espere 1 segundo"))) << read[2].toStdString();
    EXPECT_EQ(read[3], wrongText);
    EXPECT_TRUE(read[4].contains(QStringLiteral("espere"))) << read[4].toStdString();
    EXPECT_EQ(read[5], wrongText);
    // Four failures: locked. The right password is refused too, however often it is tried.
    QElapsedTimer sinceLock;
    sinceLock.start();
    QString locked;
    for (int i = 0; i < 50; ++i) {
        const Answer a = login(clerk, QStringLiteral("DEMO"), i % 2 ? kPassword : QStringLiteral("otra"));
        ASSERT_EQ(a.code, 1);
        ASSERT_TRUE(a.message.contains(QStringLiteral("bloqueado")) && a.message.contains(QStringLiteral("Espere"))) << a.message.toStdString();
        locked = a.message;
    }
    // The menu's log-in (a session text) is locked the same way.
    SDCOMConnection menu;
    menu.ComputerName = QStringLiteral("127.0.0.1");
    QVector<Variant> issue = {QStringLiteral("DEMO"), kPassword, QString(), QString()};
    EXPECT_EQ(menu.AppServer().Call(QStringLiteral("EmitirSesion"), issue).ToInt(), 1);
    EXPECT_TRUE(issue[3].DisplayText().contains(QStringLiteral("bloqueado"))) << issue[3].DisplayText().toStdString();
    EXPECT_TRUE(issue[2].DisplayText().isEmpty());

    // Another user from the same machine is still served.
    SDCOMConnection other;
    EXPECT_TRUE(in(login(other, QStringLiteral("ANALISTA"), kPassword)));

    // An unknown user is counted the same way, and answered in the same words.
    SDCOMConnection stranger;
    const QStringList strangerRead = guessUntilLocked(stranger, QStringLiteral("NADIE"));
    EXPECT_EQ(strangerRead.mid(0, 2), read.mid(0, 2));
    EXPECT_EQ(login(stranger, QStringLiteral("NADIE"), QStringLiteral("otra")).message, QString(locked).replace(QStringLiteral("DEMO"), QStringLiteral("NADIE")));

    // Logged once each, with the user and the machine; the 50 refused tries add no line.
    const QStringList waits = linesWith(*daemon, QStringLiteral("ingreso demorado"));
    const QStringList locks = linesWith(*daemon, QStringLiteral("ingreso bloqueado"));
    EXPECT_EQ(waits.filter(QStringLiteral("usuario=DEMO equipo=127.0.0.1")).size(), 1) << daemon->log().toStdString();
    EXPECT_EQ(locks.filter(QStringLiteral("usuario=DEMO equipo=127.0.0.1")).size(), 1) << daemon->log().toStdString();
    EXPECT_EQ(locks.filter(QStringLiteral("usuario=NADIE")).size(), 1) << daemon->log().toStdString();
    EXPECT_LE(linesWith(*daemon, QStringLiteral("usuario=DEMO")).size(), 12) << daemon->log().toStdString();

    // Once the lock is over, the right password gets in.
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, 4300 - sinceLock.elapsed())));
    EXPECT_TRUE(in(login(clerk, QStringLiteral("DEMO"), kPassword)));
    EXPECT_FALSE(daemon->log().contains(kPassword));
}

TEST(ClientLimits, FailuresFromOneMachineLockItsLogIns)
{
    auto daemon = startDaemon(QStringLiteral("equipo.db"), {{"FallosEquipoAntesDeDemora", "3"}, {"FallosEquipoParaBloqueo", "3"}});
    SDCOMConnection clerk;
    for (const char *user : {"DEMO", "ANALISTA", "OTRO"})
        EXPECT_EQ(login(clerk, QString::fromLatin1(user), QStringLiteral("no-es")).message, QStringLiteral("Usuario o clave incorrectos."));
    // A fourth user, with his right password, from the same address.
    const Answer locked = login(clerk, QStringLiteral("AUDITOR"), kPassword);
    EXPECT_EQ(locked.code, 1);
    EXPECT_TRUE(locked.message.contains(QStringLiteral("desde este equipo están bloqueados"))) << locked.message.toStdString();
    EXPECT_EQ(linesWith(*daemon, QStringLiteral("ingreso desde el equipo bloqueado")).size(), 1) << daemon->log().toStdString();
}

TEST(ClientLimits, GuessesMadeAtOnceAreNoMoreThanTheLockAllows)
{
    // Production hashes: each check takes long enough for the guesses to overlap.
    auto daemon = startDaemon(QStringLiteral("a-la-vez.db"),
                              {{"FallosAntesDeDemora", "4"},
                               {"FallosParaBloqueo", "4"},
                               {"FallosEquipoAntesDeDemora", "1000"},
                               {"FallosEquipoParaBloqueo", "1000"},
                               {"MaximoSesionesUsuario", "40"}},
                              false);
    std::atomic<int> checked{0};
    std::atomic<int> refusedUnchecked{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 30; ++i)
        guessers.emplace_back([&, i] {
            SDCOMConnection clerk;
            const Answer a = login(clerk, QStringLiteral("DEMO"), QStringLiteral("intento-%1").arg(i));
            if (a.message == QStringLiteral("Usuario o clave incorrectos."))
                ++checked;
            else if (a.message.contains(QStringLiteral("espere"), Qt::CaseInsensitive))
                ++refusedUnchecked;
        });
    for (std::thread &t : guessers)
        t.join();
    EXPECT_GE(checked, 1);
    EXPECT_LE(checked, 4);
    EXPECT_EQ(checked + refusedUnchecked, 30);

    // Clerks logging in at once with their right password take turns and all get in.
    std::atomic<int> in{0};
    std::vector<std::unique_ptr<SDCOMConnection>> clerks(12);
    std::vector<std::thread> logins;
    for (auto &clerk : clerks)
        logins.emplace_back([&] {
            clerk = std::make_unique<SDCOMConnection>();
            if (::in(login(*clerk, QStringLiteral("ANALISTA"), kPassword)))
                ++in;
        });
    for (std::thread &t : logins)
        t.join();
    EXPECT_EQ(in, 12);
}

double medianMs(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

TEST(ClientLimits, AnUnknownUserIsAnsweredInTheTimeOfAWrongPassword)
{
    // Both the cheap hashes of tests and the production ones: an unknown user's check costs the same.
    for (const bool minimalCost : {true, false}) {
        SCOPED_TRACE(minimalCost ? "minimal cost" : "production cost");
        auto daemon = startDaemon(minimalCost ? QStringLiteral("tiempo-min.db") : QStringLiteral("tiempo-prod.db"),
                                  {{"FallosAntesDeDemora", "1000"},
                                   {"FallosParaBloqueo", "1000"},
                                   {"FallosEquipoAntesDeDemora", "1000"},
                                   {"FallosEquipoParaBloqueo", "1000"}},
                                  minimalCost);
        SDCOMConnection clerk;
        login(clerk, QStringLiteral("NADIE"), QStringLiteral("calentar"));
        std::vector<double> known;
        std::vector<double> unknown;
        for (int i = 0; i < 15; ++i) {
            for (const bool exists : {true, false}) {
                QElapsedTimer timer;
                timer.start();
                const Answer a = login(clerk, exists ? QStringLiteral("DEMO") : QStringLiteral("NOEXISTE%1").arg(i), QStringLiteral("no-es"));
                (exists ? known : unknown).push_back(timer.nsecsElapsed() / 1e6);
                ASSERT_EQ(a.message, QStringLiteral("Usuario o clave incorrectos."));
            }
        }
        const double ratio = medianMs(unknown) / medianMs(known);
        EXPECT_GT(ratio, 1.0 / 3) << medianMs(unknown) << " ms unknown, " << medianMs(known) << " ms known";
        EXPECT_LT(ratio, 3.0) << medianMs(unknown) << " ms unknown, " << medianMs(known) << " ms known";
    }
}

TEST(ClientLimits, SessionsAreLimitedPerUserAndPerMachine)
{
    auto daemon = startDaemon(QStringLiteral("sesiones.db"), {{"MaximoSesionesUsuario", "3"}, {"MaximoSesionesEquipo", "5"}});
    std::vector<std::unique_ptr<SDCOMConnection>> open;
    const auto session = [&](const QString &user) {
        open.push_back(std::make_unique<SDCOMConnection>());
        return login(*open.back(), user, kPassword);
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(in(session(QStringLiteral("DEMO"))));
    const Answer fourth = session(QStringLiteral("DEMO"));
    EXPECT_FALSE(in(fourth));
    EXPECT_TRUE(fourth.message.contains(QStringLiteral("El usuario DEMO tiene ya 3 sesiones")) && fourth.message.contains(QStringLiteral("MaximoSesionesUsuario")))
        << fourth.message.toStdString();
    // Another user is still served, up to the machine's limit.
    EXPECT_TRUE(in(session(QStringLiteral("ANALISTA"))));
    EXPECT_TRUE(in(session(QStringLiteral("AUDITOR"))));
    const Answer sixth = session(QStringLiteral("ANALISTA"));
    EXPECT_FALSE(in(sixth));
    EXPECT_TRUE(sixth.message.contains(QStringLiteral("5 sesiones")) && sixth.message.contains(QStringLiteral("MaximoSesionesEquipo")))
        << sixth.message.toStdString();
    // The sessions let in keep working; one that ends makes room for another.
    EXPECT_FALSE(open.front()->AppServer().Call(QStringLiteral("BuscarFechaServidor")).IsClear());
    open.erase(open.begin());
    EXPECT_TRUE(in(session(QStringLiteral("ANALISTA"))));
}

//! The server on `database` with small size bounds, DEMO logged in on `clerk`.
struct SmallBounds
{
    explicit SmallBounds(const ServerDatabase &database) : daemon(database)
    {
        daemon.SetServerKey(QStringLiteral("MaximoFilasResultado"), QStringLiteral("5000"));
        daemon.SetServerKey(QStringLiteral("MaximoMBResultado"), QStringLiteral("2"));
        daemon.SetServerKey(QStringLiteral("MaximoMBMensaje"), QStringLiteral("3"));
        started = daemon.start();
    }
    test::Daemon daemon;
    bool started = false;
};

QString refusalOf(SDCOMConnection &connection, const QString &statement)
{
    try {
        const DataPacket p = connection.AppServerInterface()->open(QStringLiteral("DtsPTemporal"), statement, {});
        return QStringLiteral("(%1 rows)").arg(p.rows.size());
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
}

void largeResultsAreRefused(const ServerDatabase &database, const QString &wideText)
{
    SmallBounds s(database);
    ASSERT_TRUE(s.started) << s.daemon.log().toStdString();
    SDCOMConnection clerk;
    SDCOMConnection other;
    ASSERT_TRUE(in(login(clerk, QStringLiteral("DEMO"), kPassword)));
    ASSERT_TRUE(in(login(other, QStringLiteral("ANALISTA"), kPassword)));

    const QString rows = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i FROM n");
    EXPECT_EQ(refusalOf(clerk, rows.arg(5000)), QStringLiteral("(5000 rows)"));
    const QString many = refusalOf(clerk, rows.arg(2000000));
    EXPECT_TRUE(many.contains(QStringLiteral("más de 5000 filas"))) << many.toStdString();
    const QString wide = refusalOf(clerk, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                                         "SELECT i, %1 AS T FROM n")
                                              .arg(wideText));
    EXPECT_TRUE(wide.contains(QStringLiteral("más de 2 MB"))) << wide.toStdString();

    // The same bound on a query through EjecutarSQL.
    QVector<Variant> sql = {Variant(QVector<Variant>{rows.arg(2000000)}), Variant(), QString()};
    EXPECT_EQ(clerk.AppServer().Call(QStringLiteral("EjecutarSQL"), sql).ToInt(), 1);
    EXPECT_TRUE(sql[2].DisplayText().contains(QStringLiteral("La consulta de EjecutarSQL trae más de 5000 filas"))) << sql[2].DisplayText().toStdString();

    // A message over the bound the other way, refused in Spanish by the client.
    QString sent;
    try {
        clerk.AppServer().Call(QStringLiteral("BuscarFechaServidor"), {QString(4 * 1024 * 1024, QLatin1Char('x'))});
    } catch (const EDatabaseError &e) {
        sent = e.Message();
    }
    EXPECT_TRUE(sent.contains(QStringLiteral("más grande de lo que la configuración permite")) && sent.contains(QStringLiteral("el máximo es 3 MB")))
        << sent.toStdString();

    // The server goes on serving this clerk and the others.
    EXPECT_FALSE(clerk.AppServer().Call(QStringLiteral("BuscarFechaServidor")).IsClear());
    EXPECT_EQ(refusalOf(other, rows.arg(10)), QStringLiteral("(10 rows)"));
    EXPECT_TRUE(s.daemon.terminate()) << s.daemon.log().toStdString();
}

TEST(ClientLimits, ALargeOpenIsRefusedWhileReadOnSqlite)
{
    largeResultsAreRefused(sqliteDatabase(QStringLiteral("grande.db")), QStringLiteral("printf('%.*c', 10000, 'x')"));
}

TEST(ClientLimits, ALargeOpenIsRefusedWhileReadOnPostgres)
{
    const ServerDatabase d = postgresDatabase();
    if (d.engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    largeResultsAreRefused(d, QStringLiteral("repeat('x', 10000)"));
}

TEST(ClientLimits, ClientTextCannotForgeALogLine)
{
    auto daemon = startDaemon(QStringLiteral("registro.db"), {});
    const QString forged = QStringLiteral("X\n2027-01-01T00:00:00.000Z ingreso usuario=DEMO programa=ZNmDipre conexión=ipv4:10.0.0.1:1");
    const QString separators = QStringLiteral("Y\u2028Z\r\u202Eevil\x1b[2J");
    SDCOMConnection clerk;
    login(clerk, forged, QStringLiteral("no-es"));
    login(clerk, separators, QStringLiteral("no-es"));
    login(clerk, QString(10 * 1024 * 1024, QLatin1Char('A')), QStringLiteral("no-es"));
    ASSERT_TRUE(in(login(clerk, QStringLiteral("DEMO"), kPassword, forged, forged)));
    EXPECT_THROW(clerk.AppServerInterface()->open(forged, QStringLiteral("SELECT 1"), {}), EDatabaseError);
    EXPECT_THROW(clerk.AppServer().Call(forged), EDatabaseError);

    const QString log = daemon->log();
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("2027-01-01T00:00:00.000Z"))) << line.toStdString();
        EXPECT_LE(line.size(), appserverd::kLogLineLength + 40) << line.left(200).toStdString();
        for (const QChar c : line)
            EXPECT_FALSE(c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x202E)) << line.toStdString();
    }
    // One log-in went in; the forged one shows as text within a field.
    static const QRegularExpression entry(QStringLiteral("^\\S+ ingreso usuario=(\\S+) programa=(\\S+) "));
    int entries = 0;
    for (const QString &line : lines)
        if (const auto m = entry.match(line); m.hasMatch()) {
            ++entries;
            EXPECT_EQ(m.captured(1), QStringLiteral("DEMO")) << line.toStdString();
        }
    EXPECT_EQ(entries, 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("usuario=\"X\\x0a2027-01-01T00:00:00.000Z INGRESO USUARIO=DEMO"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("AAAA…(+"))) << "a long name is cut";
}

TEST(ClientLimits, LogFieldsAreEscapedQuotedAndCut)
{
    struct Case
    {
        QString text;
        QString field;
    };
    const Case cases[] = {
        {QStringLiteral("DEMO"), QStringLiteral("DEMO")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("A\nB"), QStringLiteral("A\\x0aB")},
        {QStringLiteral("a b"), QStringLiteral("\"a b\"")},
        {QStringLiteral("x=\"y\""), QStringLiteral("\"x=\\x22y\\x22\"")},
        {QStringLiteral("C:\\x0a"), QStringLiteral("C:\\x5cx0a")},
        {QStringLiteral("\u2028\u202E\x7f"), QStringLiteral("\\u{2028}\\u{202e}\\x7f")},
        {QString(70, QLatin1Char('Z')), QString(64, QLatin1Char('Z')) + QStringLiteral("…(+6)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(appserverd::LogField(c.text), c.field) << c.text.toStdString();
    EXPECT_EQ(appserverd::LogText(QStringLiteral("línea 1\nlínea 2"), 9), QStringLiteral("línea 1\\x0al…(+6)"));
}

//! The messages a clerk reads for what a hostile client sends; none carries a statement's text.
void noStatementTextInErrors(const ServerDatabase &database)
{
    test::Daemon daemon(database);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    QStringList messages;
    SDCOMConnection clerk;
    const QString nul = QStringLiteral("DEMO") + QChar(0) + QStringLiteral("' OR '1'='1");
    messages << login(clerk, nul, kPassword).message;
    messages << login(clerk, QStringLiteral("DEMO"), kPassword, nul).message;
    messages << login(clerk, QStringLiteral("DEMO"), kPassword, QStringLiteral("ZNmDipre"), nul).message;
    { const Answer a = login(clerk, QStringLiteral("DEMO"), kPassword); ASSERT_TRUE(in(a)) << a.message.toStdString(); }
    IAppServer *server = clerk.AppServerInterface();
    const auto refusal = [&](const std::function<void()> &call) {
        try {
            call();
            return QStringLiteral("(no refusal)");
        } catch (const EDatabaseError &e) {
            return e.Message();
        }
    };
    messages << refusal([&] {
        server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE NRO_CONT = :N"),
                     {{QStringLiteral("N"), TFieldType::ftString, Variant(nul)}});
    });
    messages << refusal([&] { server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 'x' +"), {}); });
    messages << refusal([&] { server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1/0"), {}); });
    QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("UPDATE NM_DIPRE SET NRO_CONT = :N WHERE 1 = 0"), nul}), Variant(), QString()};
    const QString thrown = refusal([&] { clerk.AppServer().Call(QStringLiteral("EjecutarSQL"), args); });
    messages << thrown + args[2].DisplayText();
    for (const QString &m : std::as_const(messages)) {
        for (const char *leak : {"qpsqlpstmt", "EXECUTE", "PREPARE", "LINE 1", "GN_USUAR", "CLA_USUA", "QUERY:", "^"})
            EXPECT_FALSE(m.contains(QLatin1String(leak), Qt::CaseInsensitive)) << leak << " in: " << m.toStdString();
    }
}

TEST(ClientLimits, NoErrorCarriesStatementTextOnSqlite) { noStatementTextInErrors(sqliteDatabase(QStringLiteral("errores.db"))); }

TEST(ClientLimits, NoErrorCarriesStatementTextOnPostgres)
{
    const ServerDatabase d = postgresDatabase();
    if (d.engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    noStatementTextInErrors(d);
}

TEST(ClientLimits, TheDemoUsersOfASiteGetTheProductionHashCost)
{
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    if (!pg.available())
        GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
    for (const bool minimal : {false, true}) {
        const ServerDatabase d = test::PostgresDatabase(nullptr);
        ASSERT_EQ(d.engine, SqlEngine::PostgreSQL);
        test::Daemon daemon(d);
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELTO_CLAVE_DEMO"), kPassword);
        if (minimal)
            env.insert(QStringLiteral("ZELTO_CLAVE_DEMO_COSTO_MINIMO"), QStringLiteral("1"));
        demo.setProcessEnvironment(env);
        demo.start(QStringLiteral(ZELTO_APPSERVER_BIN),
                   {QStringLiteral("--config"), daemon.folder() + QStringLiteral("/zelto-appserver.ini"), QStringLiteral("--crear-demo")});
        ASSERT_TRUE(demo.waitForFinished(120000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        const int users = test::CountOf(d, QStringLiteral("SELECT COUNT(*) FROM GN_USUAR"));
        EXPECT_GT(users, 0);
        EXPECT_EQ(test::CountOf(d, minimal ? QStringLiteral("SELECT COUNT(*) FROM GN_USUAR WHERE CLA_USUA LIKE '$argon2id$v=19$m=8,t=1,p=1$%'")
                                           : QStringLiteral("SELECT COUNT(*) FROM GN_USUAR WHERE CLA_USUA LIKE '$argon2id$v=19$m=65536,t=2,p=1$%'")),
                  users);
    }
}

} // namespace

namespace {

//! The message of a call that fails, or "" when it does not.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    return QString();
}

TEST(ClientLimits, ALostDatabaseConnectionSaysSoAndTheNextCallHasANewOne)
{
    const ServerDatabase d = postgresDatabase();
    if (d.engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    test::Daemon daemon(d, 1800, false, 2);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    SDCOMConnection clerk;
    ASSERT_TRUE(in(login(clerk, QStringLiteral("DEMO"), kPassword)));
    IAppServer *server = clerk.AppServerInterface();
    const QString select = QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1");
    const std::function<void()> calls[] = {
        [&] { server->open(QStringLiteral("DtsPNmDipre"), select, {}); },
        [&] { clerk.AppServer().Call(QStringLiteral("BuscarFechaServidor")); },
    };
    for (const auto &call : calls) {
        ASSERT_EQ(failureOf(call), QString());
        // The database's sessions of the server are ended from the test's own superuser connection.
        ASSERT_GE(test::CountOf(d, QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                                  "WHERE datname = current_database() AND pid <> pg_backend_pid()")),
                  1);
        const QString lost = failureOf(call);
        EXPECT_TRUE(lost.contains(QStringLiteral("Se perdió la conexión con la base de datos"))) << lost.toStdString();
        for (const char *engineWord : {"terminating", "FATAL", "server closed"})
            EXPECT_FALSE(lost.contains(QLatin1String(engineWord))) << lost.toStdString();
        // The next call of the same session runs on a connection opened anew.
        EXPECT_EQ(failureOf(call), QString());
    }
}

} // namespace

namespace {

TEST(ClientLimits, TheLimitsAreReadFromTheSettingsWithTheirDefaults)
{
    const QString folder = test::privateRoot() + QStringLiteral("/ajustes");
    QDir().mkpath(folder);
    const QString database = folder + QStringLiteral("/vacia.db");
    QFile(database).open(QIODevice::WriteOnly);
    const auto read = [&](const QString &keys) {
        const QString file = folder + QStringLiteral("/zelto-appserver.ini");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("[Servidor]\nPuerto=7443\nCertificado=a.crt\nClave=a.key\n%1[BaseDatos]\nMotor=SQLite\nArchivo=vacia.db\n")
                    .arg(keys)
                    .toUtf8());
        f.close();
        return appserverd::DaemonSettings::Read(file);
    };
    const appserverd::DaemonSettings defaults = read(QString());
    EXPECT_EQ(defaults.maxSessionsPerUser, 20);
    EXPECT_EQ(defaults.maxSessionsPerPeer, 100);
    EXPECT_EQ(defaults.logins.userDelayAfter, 3);
    EXPECT_EQ(defaults.logins.userLockAfter, 10);
    EXPECT_EQ(defaults.logins.peerLockAfter, 30);
    EXPECT_EQ(defaults.logins.lockSeconds, 900);
    EXPECT_EQ(defaults.results.rows, 1000000);
    EXPECT_EQ(defaults.results.bytes, 48LL * 1024 * 1024);
    EXPECT_EQ(defaults.maxMessageMB, 64);
    // A small server keeps its per-user and per-address limits within its own.
    EXPECT_EQ(read(QStringLiteral("MaximoSesiones=8\n")).maxSessionsPerUser, 8);
    EXPECT_EQ(read(QStringLiteral("MaximoMBMensaje=16\n")).results.bytes, 16LL * 1024 * 1024);

    struct Bad
    {
        const char *keys;
        const char *named;
    };
    for (const Bad &b : {Bad{"MaximoSesionesUsuario=600\n", "MaximoSesionesUsuario"}, Bad{"MaximoSesionesEquipo=0\n", "MaximoSesionesEquipo"},
                         Bad{"FallosParaBloqueo=dos\n", "FallosParaBloqueo"}, Bad{"FallosAntesDeDemora=5\nFallosParaBloqueo=4\n", "FallosParaBloqueo"},
                         Bad{"MilisegundosDemora=60000\n", "MilisegundosDemora"}, Bad{"MaximoMBMensaje=0\n", "MaximoMBMensaje"},
                         Bad{"MaximoFilasResultado=-1\n", "MaximoFilasResultado"}}) {
        try {
            read(QString::fromLatin1(b.keys));
            ADD_FAILURE() << b.keys << " was taken";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(b.named))) << e.Message().toStdString();
        }
    }
}

} // namespace
