// Entry point of every test binary: an offscreen QApplication, and a private Zelto root, settings folder
// and runtime folder so that no test reads or writes the developer's own files.
#include "support/TestEnv.h"
#include "platform/ui/TraduccionesQt.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString root = zelto::test::privateRoot();
    QDir(root).mkpath("Zelto");
    QDir(root).mkpath("config");
    QDir(root).mkpath("runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("ZELTO_ROOT", (root + "/Zelto").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    qputenv("HOME", root.toUtf8());

    QApplication app(argc, argv);
    // As the programs do: Qt's own buttons and dialogs in Spanish.
    zelto::InstalarTraduccionesQt();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
