/*
 * Turns Windows-style names into paths below one local root, following the spelling found on disk.
 * Resolve decides whether a name needs mapping; Map normalises it, refuses names that leave the
 * root and then descends part by part, asking matchPart for each real name. The root is read from
 * the environment on every call, so a changed setting takes effect at once.
 */
#include "platform/io/ZeltoPaths.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zelto {

namespace {

QString rootFolderName() { return QStringLiteral("Zelto"); }

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw EInOutError(QStringLiteral("La ruta \"%1\" no es válida: %2.").arg(path, why));
}

//! The entry of `folder` that matches `part`: the exact name when it exists, else the first
//! case-insensitive match in name order, else `part` itself (a file still to be created).
QString matchPart(const QString &folder, const QString &part)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(part)))
        return part;
    // Name order keeps the choice stable when several entries differ only in case.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return part;
}

} // namespace

QString ZeltoPaths::Root()
{
    const QString configured = qEnvironmentVariable("ZELTO_ROOT").trimmed();
    // A relative setting is taken against the current directory.
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir(configured).absolutePath());
    return QDir::cleanPath(QDir::home().filePath(rootFolderName()));
}

bool ZeltoPaths::IsWindowsPath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return path.contains(QLatin1Char('\\')) || drive.match(path).hasMatch();
}

QString ZeltoPaths::Map(const QString &systemPath)
{
    QString rest = systemPath.trimmed();
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool absolute = false;
    // A drive makes the path absolute even without a slash after it, so "C:Version" is refused
    // below, while "C:Zelto" is the root.
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && rest.at(0).isLetter()) {
        rest.remove(0, 2);
        absolute = true;
    }
    if (rest.startsWith(QLatin1Char('/')))
        absolute = true;

    // Doubled slashes vanish here. "\\server\share\x" becomes server, share, x and is refused
    // below because its first part is not the root folder's name.
    QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    for (const QString &part : parts) {
        // Trimming catches ".." with spaces around it as well.
        if (part.trimmed() == QStringLiteral(".."))
            refuse(systemPath, QStringLiteral("sale de la carpeta de Zelto"));
    }
    if (absolute) {
        if (parts.isEmpty() || parts.first().compare(rootFolderName(), Qt::CaseInsensitive) != 0)
            refuse(systemPath, QStringLiteral("está fuera de la carpeta de Zelto"));
        // "C:\Zelto\Version\Textos.ini" leaves Version and Textos.ini to append; "C:\Zelto" leaves
        // nothing and gives the root itself.
        parts.removeFirst();
    }

    QString result = Root();
    // Becomes false at the first part that is not an existing folder and stays so; the remaining
    // parts are then appended as written, without searching the disk.
    bool onDisk = QFileInfo(result).isDir();
    for (const QString &part : parts) {
        const QString name = onDisk ? matchPart(result, part) : part;
        result += QLatin1Char('/') + name;
        onDisk = onDisk && QFileInfo(result).isDir();
    }
    return result;
}

QString ZeltoPaths::Resolve(const QString &path)
{
    if (IsWindowsPath(path) || QDir::isRelativePath(path))
        return Map(path);
    return QDir::cleanPath(path);
}

} // namespace zelto
