// The zelto-demodb command as a start script runs it.
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The code is the command's exit code, -1 when it did not start or finish in time, or -2 when it
// crashed; the tests compare it with 0 or 1, so both negative values fail them.
struct CommandRun
{
    int code = -1;
    QString output;
};

// Standard input is the null device, so a command that asked for input would read end of file
// instead of hanging the test. Errors and normal output arrive merged in one text.
CommandRun demodb(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelto-demodb"), arguments);
    CommandRun r;
    if (p.waitForFinished(120000))
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

TEST(DemoDbCommand, CreatesTheRootOnceAndRefusesBadArguments)
{
    const QString root = zelto::test::privateRoot() + QStringLiteral("/raiz");
    CommandRun r = demodb({QStringLiteral("--root"), root, QStringLiteral("--employees"), QStringLiteral("25")});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    const QFileInfo database(root + QStringLiteral("/Datos/zelto.db"));
    const QFileInfo settings(root + QStringLiteral("/demo.ini"));
    ASSERT_TRUE(database.isFile());
    ASSERT_TRUE(settings.isFile());
    // Password hashes and passwords: only the owner reads them.
    for (const QFileInfo &f : {database, settings})
        EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions()) << f.filePath().toStdString();
    QSettings ini(settings.filePath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Demo/Usuario")).toString(), QStringLiteral("DEMO"));
    EXPECT_GE(ini.value(QStringLiteral("Demo/Clave")).toString().size(), 12);
    // QFileInfo equality compares the files referred to, so the settings may spell the path
    // differently.
    EXPECT_EQ(QFileInfo(ini.value(QStringLiteral("Demo/BaseDatos")).toString()), database);

    // A second run keeps the database and its users.
    const QDateTime written = database.lastModified();
    r = demodb({QStringLiteral("--root"), root});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("se conserva")));
    // A QFileInfo caches what it has read, so a new one is needed to see a time changed by the
    // second run.
    EXPECT_EQ(QFileInfo(database.filePath()).lastModified(), written);

    // One fault per line: a word for a number, a count of zero, a day-first date, an unknown
    // engine. The second root, "raiz2", is not used before, so a database found there afterwards
    // could only come from a refused run.
    const QStringList bad[] = {
        {QStringLiteral("--root"), root + QStringLiteral("2"), QStringLiteral("--bench"), QStringLiteral("mil")},
        {QStringLiteral("--root"), root + QStringLiteral("2"), QStringLiteral("--employees"), QStringLiteral("0")},
        {QStringLiteral("--root"), root + QStringLiteral("2"), QStringLiteral("--reference-date"), QStringLiteral("31/01/2025")},
        {QStringLiteral("--schema"), QStringLiteral("oracle")},
    };
    for (const QStringList &arguments : bad) {
        r = demodb(arguments);
        EXPECT_EQ(r.code, 1) << arguments.join(' ').toStdString();
        // The prefix shows that the command itself refused the arguments.
        EXPECT_TRUE(r.output.startsWith(QStringLiteral("zelto-demodb: "))) << r.output.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("2/Datos/zelto.db")));

    // Printing the schema needs no root folder, and BYTEA shows that the PostgreSQL types were
    // chosen.
    r = demodb({QStringLiteral("--schema"), QStringLiteral("postgresql")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.output.contains(QStringLiteral("CREATE TABLE NM_DIPRE")));
    EXPECT_TRUE(r.output.contains(QStringLiteral("BYTEA")));
}

} // namespace
