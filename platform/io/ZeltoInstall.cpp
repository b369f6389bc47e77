#include "platform/io/ZeltoInstall.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/io/ArchivoSeguro.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zelto {

namespace {

QString programsFolder()
{
    // Before a QCoreApplication exists (or in a test harness) the folder of the running program.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // The link resolves to the real executable and the file name is dropped: /opt/z/bin/app gives
    // /opt/z/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw EInOutError(QStringLiteral("No fue posible preparar la carpeta de Zelto: \"%1\" (%2).").arg(path, reason));
}

void copyWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        fail(from, source.errorString());
    const QByteArray bytes = source.readAll();
    try {
        EscribirArchivoCompleto(to, bytes);
    } catch (const EInOutError &e) {
        throw EInOutError(QStringLiteral("No fue posible preparar la carpeta de Zelto: ") + e.Message());
    }
}

} // namespace

QString ZeltoInstall::LibraryFolder()
{
    const QString bin = programsFolder();
    const QString installed = QDir::cleanPath(bin + QStringLiteral("/../lib/zelto"));
    if (QFileInfo(installed).isDir())
        return installed;
    return bin;
}

QString ZeltoInstall::SharedFolder() { return QDir::cleanPath(programsFolder() + QStringLiteral("/../share/zelto")); }

QString ZeltoInstall::ShippedRootFolder() { return SharedFolder() + QStringLiteral("/raiz"); }

QStringList ZeltoInstall::InstallShippedSettings()
{
    return InstallShippedSettings(ShippedRootFolder(), ZeltoPaths::Root());
}

QStringList ZeltoInstall::InstallShippedSettings(const QString &shippedRoot, const QString &root)
{
    QStringList written;
    if (!QFileInfo(shippedRoot).isDir())
        return written;  // nothing shipped (a partial build): nothing to install
    const QDir shipped(shippedRoot);
    QDirIterator it(shippedRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << shipped.relativeFilePath(it.next());
    files.sort();
    for (const QString &relative : files) {
        const QString target = QDir(root).filePath(relative);
        const QFileInfo info(target);
        // The user's own file (or whatever stands there) is never replaced; an empty regular file is
        // what an interrupted install on a full disk used to leave, and is installed again.
        const bool vacio = info.isFile() && !info.isSymLink() && info.size() == 0;
        if ((info.exists() || info.isSymLink()) && !vacio)
            continue;
        const QString folder = info.absolutePath();
        if (!QDir().mkpath(folder))
            fail(folder, QStringLiteral("no se pudo crear la carpeta"));
        copyWhole(shipped.filePath(relative), target);
        written << relative;
    }
    return written;
}

} // namespace zelto
