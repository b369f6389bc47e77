// zelto-report through a network server (--equipo) gives what it gives in-process on the same data:
// the same rows, and the same refusals for a user, a company or a store his rights do not allow.
#include "DaemonFixture.h"

#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

const QString kPassword = QStringLiteral("Informe-Red-31");

struct Corrida
{
    int code = -1;
    QString out;   // without the line naming the file
    QString err;
};

Corrida correr(const QStringList &arguments, const QString &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELTO_CLAVE"), password);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(ZELTO_REPORT_BIN), arguments);
    Corrida c;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        c.err = QStringLiteral("no terminó");
        return c;
    }
    c.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    c.out = QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("Archivo: [^\n]*\n?")));
    c.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return c;
}

TEST(InformeEnRed, ThroughTheNetworkServerTheReportHasTheSameRowsAndRefusalsAsInProcess)
{
    // Two copies of one demo file: one read in-process, one through the server.
    const QString local = test::privateRoot() + QStringLiteral("/informe-local.db");
    const QString remote = test::privateRoot() + QStringLiteral("/informe-red.db");
    db::CreateDemoFile(local, db::FixtureOptions(kPassword, 20));
    // The users and rights live in a file beside it, which goes with it.
    const QDir folder(test::privateRoot());
    for (const QString &name : folder.entryList({QStringLiteral("informe-local*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(folder.filePath(name), folder.filePath(QString(name).replace(QStringLiteral("informe-local"), QStringLiteral("informe-red")))));
    ServerDatabase database;
    database.engine = SqlEngine::SQLite;
    database.databaseName = remote;
    test::Daemon daemon(database);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    // The first of the list does not answer: the report goes through the second.
    const QString equipo = QStringLiteral("127.0.0.1:1,127.0.0.1:%1").arg(daemon.port());

    struct Case
    {
        QString user;
        QStringList options;
        bool succeeds;
        QString refusal;   // part of the message when refused (empty: any)
    };
    const QList<Case> cases = {
        {QStringLiteral("DEMO"), {QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--report"), QStringLiteral("1"),
                                  QStringLiteral("--corte"), QStringLiteral("2026-03-31")}, true, {}},
        {QStringLiteral("DEMO"), {QStringLiteral("--empresa"), QStringLiteral("2"), QStringLiteral("--report"), QStringLiteral("0")}, true, {}},
        {QStringLiteral("ANALISTA"), {QStringLiteral("--empresa"), QStringLiteral("3")}, false,
         QStringLiteral("no tiene acceso a la empresa 3")},
        {QStringLiteral("SINEMPR"), {}, false, QStringLiteral("no tiene empresas asignadas")},
        {QStringLiteral("BLOQUEO"), {}, false, {}},
        // The auditor reads but does not record the consultations.
        {QStringLiteral("AUDITOR"), {QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--report"), QStringLiteral("1"),
                                     QStringLiteral("--corte"), QStringLiteral("2026-03-31"), QStringLiteral("--actualizar")}, false, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.user + QLatin1Char(' ') + c.options.join(QLatin1Char(' '))).toStdString());
        const QStringList common = QStringList{QStringLiteral("--usuario"), c.user} + c.options;
        const QString pdf = test::privateRoot() + QStringLiteral("/informe%1").arg(++n);
        const Corrida a = correr(common + QStringList{QStringLiteral("--base"), local, QStringLiteral("--output"), pdf + QStringLiteral("a.pdf")}, kPassword);
        const Corrida b = correr(common + QStringList{QStringLiteral("--equipo"), equipo, QStringLiteral("--output"), pdf + QStringLiteral("b.pdf")}, kPassword);
        EXPECT_EQ(a.code == 0, c.succeeds) << a.err.toStdString();
        EXPECT_EQ(b.code, a.code) << b.err.toStdString();
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, a.err);
        EXPECT_EQ(QFile::exists(pdf + QStringLiteral("b.pdf")), c.succeeds);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(b.err.contains(c.refusal)) << b.err.toStdString();
        }
        if (c.succeeds) {
            EXPECT_TRUE(b.out.contains(QStringLiteral("Registros: "))) << b.out.toStdString();
        }
    }
    // A wrong password is refused the same way, and nothing was recorded by the refused store.
    EXPECT_NE(correr({QStringLiteral("--usuario"), QStringLiteral("DEMO"), QStringLiteral("--equipo"), equipo}, QStringLiteral("otra")).code, 0);
    const QString recorded = QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE FEC_CONS LIKE '2026-03-31%'");
    ServerDatabase localDb = database;
    localDb.databaseName = local;
    EXPECT_EQ(test::CountOf(database, recorded), test::CountOf(localDb, recorded));
    EXPECT_EQ(test::CountOf(database, recorded), 0);
}

} // namespace
