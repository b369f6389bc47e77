#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "tests/support/DiscoLleno.h"

using namespace zelto;

namespace {

// The parent folders are made first because QFile::open does not create them. A failed ASSERT
// leaves only this helper; the calling test goes on with the failure recorded.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file yields a marker text, so a missing file cannot be mistaken for an empty one.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Shipped
{
    QTemporaryDir dir;
    QString raiz() const { return dir.filePath("raiz"); }
    Shipped()
    {
        write(raiz() + "/Version/Servidores.ini", "[ZNmDipre]\nServidorDCOM={X}\n");
        write(raiz() + "/Version/GnLibre.ini", "[DBGnLibre]\nDriverID=SQLITE\n");
        write(raiz() + "/Ayuda/ZNmDipre.html", "<html>ayuda</html>");
    }
};

} // namespace

TEST(ZeltoInstall, FirstRunCreatesTheRootFromTheShippedCopy)
{
    Shipped shipped;
    QTemporaryDir home;
    const QString root = home.filePath("Zelto");
    const QStringList written = ZeltoInstall::InstallShippedSettings(shipped.raiz(), root);
    // Paths are relative to the shipped root, and the comparison depends on order: GnLibre.ini
    // comes before Servidores.ini although the fixture writes them the other way round.
    EXPECT_EQ(written, (QStringList{"Ayuda/ZNmDipre.html", "Version/GnLibre.ini", "Version/Servidores.ini"}));
    EXPECT_EQ(read(root + "/Version/Servidores.ini"), read(shipped.raiz() + "/Version/Servidores.ini"));
    EXPECT_EQ(read(root + "/Ayuda/ZNmDipre.html"), QByteArray("<html>ayuda</html>"));
    // A second run finds everything in place and writes nothing.
    EXPECT_TRUE(ZeltoInstall::InstallShippedSettings(shipped.raiz(), root).isEmpty());
}

TEST(ZeltoInstall, WhatTheUserHasIsNeverReplaced)
{
    Shipped shipped;
    QTemporaryDir root;
    write(root.filePath("Version/Servidores.ini"), "propio");
    // A link standing where a shipped file would go is left alone, and so is what it points to.
    write(root.filePath("otro.ini"), "destino");
    // QFile::link makes no folders, so this relies on the write of Servidores.ini having created
    // Version. With two of the three places taken, only the help page is left to install.
    ASSERT_TRUE(QFile::link(root.filePath("otro.ini"), root.filePath("Version/GnLibre.ini")));
    const QStringList written = ZeltoInstall::InstallShippedSettings(shipped.raiz(), root.path());
    EXPECT_EQ(written, QStringList{"Ayuda/ZNmDipre.html"});
    EXPECT_EQ(read(root.filePath("Version/Servidores.ini")), QByteArray("propio"));
    EXPECT_EQ(read(root.filePath("otro.ini")), QByteArray("destino"));
    EXPECT_TRUE(QFileInfo(root.filePath("Version/GnLibre.ini")).isSymLink());
}

TEST(ZeltoInstall, ARootThatCannotBeMadeNamesTheFolder)
{
    Shipped shipped;
    QTemporaryDir home;
    write(home.filePath("archivo"), "x");  // a file where the root's parent folder should be
    const QString root = home.filePath("archivo/Zelto");
    try {
        ZeltoInstall::InstallShippedSettings(shipped.raiz(), root);
        FAIL() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().contains(home.filePath("archivo/Zelto"))) << qPrintable(e.Message());
    }
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(ZeltoInstall, NothingShippedInstallsNothing)
{
    QTemporaryDir home;
    EXPECT_TRUE(ZeltoInstall::InstallShippedSettings(home.filePath("no-existe"), home.filePath("Zelto")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Zelto")));
}

TEST(ZeltoInstall, LibrariesBesideTheProgramsOrInThePrivateFolder)
{
    // In the build tree the libraries sit beside the programs, and the shipped files in ../share/zelto.
    const QString bin = QCoreApplication::applicationDirPath();
    if (QFileInfo(bin + "/../lib/zelto").isDir())
        GTEST_SKIP() << "a lib/zelto folder beside the build's bin folder";
    EXPECT_EQ(ZeltoInstall::LibraryFolder(), bin);
    // cleanPath folds the step up: for a bin of /b/bin the expected folder is /b/share/zelto/raiz.
    EXPECT_EQ(ZeltoInstall::ShippedRootFolder(), QDir::cleanPath(bin + "/../share/zelto") + "/raiz");
    EXPECT_TRUE(QFileInfo::exists(ZeltoInstall::ShippedRootFolder() + "/Version/Servidores.ini"));
}

// On a full disk the first run fails naming the file, and leaves no empty settings file that a later
// run would take for the user's own; once there is room, the next run installs it. An empty file left
// by an older version is installed over.
TEST(ZeltoInstall, AFullDiskLeavesNoEmptySettingsFileBehind)
{
    test::EnDiscoPropio([](const QString &carpeta) {
        Shipped shipped;
        write(shipped.raiz() + "/Version/Grande.ini", QByteArray(64 * 1024, 'x'));
        const QString root = QDir(carpeta).filePath("Zelto");
        ASSERT_TRUE(QDir().mkpath(root + "/Version"));
        test::LlenarDisco(carpeta);
        try {
            ZeltoInstall::InstallShippedSettings(shipped.raiz(), root);
            ADD_FAILURE() << "installed on a full disk";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.Message().startsWith("No fue posible preparar la carpeta de Zelto: No se pudo escribir el archivo \"" + root))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("no queda espacio en el dispositivo")) << e.Message().toStdString();
        }
        for (const char *nombre : {"Version/Grande.ini", "Version/GnLibre.ini", "Version/Servidores.ini"}) {
            const QFileInfo info(QDir(root).filePath(nombre));
            EXPECT_TRUE(!info.exists() || info.size() > 0) << nombre;
        }
        ASSERT_TRUE(QFile::remove(QDir(carpeta).filePath("relleno")));
        write(root + "/Version/GnLibre.ini", QByteArray());  // as an older version left it
        ZeltoInstall::InstallShippedSettings(shipped.raiz(), root);
        EXPECT_EQ(read(root + "/Version/Grande.ini"), QByteArray(64 * 1024, 'x'));
        EXPECT_EQ(read(root + "/Version/GnLibre.ini"), QByteArray("[DBGnLibre]\nDriverID=SQLITE\n"));
    });
}
