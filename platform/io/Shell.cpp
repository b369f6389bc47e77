#include "platform/io/Shell.h"
#include <QMimeDatabase>

#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

namespace zelto {

namespace {

QMutex &launcherMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hands out a reference to the shared launcher, so callers hold launcherMutex while they use it.
Shell::TLauncher &currentLauncher()
{
    static Shell::TLauncher launcher = Shell::DefaultLauncher();
    return launcher;
}

// Returns a copy made under the lock, so a program starts without the mutex held and a SetLauncher
// meanwhile does not touch the call in progress.
Shell::TLauncher launcher()
{
    QMutexLocker lock(&launcherMutex());
    return currentLauncher();
}

// Only a bare name counts: "calc.exe" is a program, while "C:\Apps\calc.exe" is handled as a
// document path.
bool isProgramName(const QString &file)
{
    return file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && !file.contains(QLatin1Char('\\'))
        && !file.contains(QLatin1Char('/'));
}

bool isWordProcessor(const QString &program) { return program.compare(QLatin1String("winword.exe"), Qt::CaseInsensitive) == 0; }

QStringList defaultProgram(const QString &windowsProgram)
{
    if (windowsProgram.compare(QLatin1String("calc.exe"), Qt::CaseInsensitive) == 0) {
        // The list is in order of preference; the first one found on the PATH is used.
        for (const char *calculator : {"gnome-calculator", "kcalc", "qalculate-gtk", "galculator", "mate-calc", "speedcrunch", "xcalc"}) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(calculator));
            if (!found.isEmpty())
                return {found};
        }
    }
    return {};
}

//! A document or URL as the desktop opens it; an empty URL when it cannot be named.
QUrl documentUrl(const QString &file, bool &missing)
{
    missing = false;
    QString text = file.trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        text = text.mid(1, text.size() - 2).trimmed();
    const QUrl asUrl(text);
    // A one-letter scheme is taken for a drive, as in "C:\a.doc", so a URL needs a scheme of two
    // letters or more.
    if (asUrl.isValid() && asUrl.scheme().size() > 1 && !ZeltoPaths::IsWindowsPath(text))
        return asUrl;
    if (text.startsWith(QLatin1String("\\\\"))) {
        QString rest = text.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QUrl url;
        url.setScheme(QStringLiteral("smb"));
        url.setHost(rest.section(QLatin1Char('/'), 0, 0));
        url.setPath(QLatin1Char('/') + rest.section(QLatin1Char('/'), 1));
        return url;
    }
    const QString path = ZeltoPaths::Resolve(text);
    if (!QFileInfo::exists(path)) {
        missing = true;
        return QUrl();
    }
    return QUrl::fromLocalFile(path);
}

} // namespace

Shell::TLauncher Shell::DefaultLauncher()
{
    TLauncher l;
    l.StartProgram = [](const QString &program, const QStringList &arguments, const QString &folder) {
        return QProcess::startDetached(program, arguments, folder);
    };
    l.OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    l.HasHandler = [](const QUrl &url) {
        if (!url.isLocalFile())
            return true;
        const QString consulta = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (consulta.isEmpty())
            return true;  // nothing to ask: the opening itself says whether it worked
        const QString tipo = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
        QProcess p;
        p.start(consulta, {QStringLiteral("query"), QStringLiteral("default"), tipo});
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(1000);
            return true;
        }
        return p.exitStatus() == QProcess::NormalExit && !p.readAllStandardOutput().trimmed().isEmpty();
    };
    return l;
}

// Returns the launcher it replaced, so the caller can put it back later.
Shell::TLauncher Shell::SetLauncher(TLauncher replacement)
{
    QMutexLocker lock(&launcherMutex());
    TLauncher previous = currentLauncher();
    currentLauncher() = std::move(replacement);
    return previous;
}

QString Shell::SettingsFile() { return ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Programas.ini")); }

QStringList Shell::ProgramFor(const QString &windowsProgram)
{
    const QString configured = TIniFile(SettingsFile()).ReadString(SettingsSection(), windowsProgram, QString()).trimmed();
    // splitCommand honours double quotes, so a program path with spaces can be quoted in the
    // settings.
    if (!configured.isEmpty())
        return QProcess::splitCommand(configured);
    return defaultProgram(windowsProgram);
}

Shell::TResult Shell::Execute(const QString &operation, const QString &file, const QStringList &arguments,
                              const QString &folder)
{
    const QString op = operation.trimmed();
    if (!op.isEmpty() && op.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return TResult::Failed;
    const TLauncher l = launcher();
    QString workFolder;
    try {
        if (!folder.trimmed().isEmpty())
            workFolder = ZeltoPaths::Resolve(folder);

        const QString name = file.trimmed();
        if (isProgramName(name)) {
            QStringList command = ProgramFor(name);
            if (command.isEmpty()) {
                // The word processor is whatever the desktop opens its documents with.
                if (!isWordProcessor(name) || arguments.isEmpty())
                    return TResult::NotFound;
                bool missing = false;
                const QUrl url = documentUrl(arguments.first(), missing);
                if (missing)
                    return TResult::NotFound;
                return l.OpenUrl && l.OpenUrl(url) ? TResult::Ok : TResult::Failed;
            }
            const QString program = command.takeFirst();
            if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())
                return TResult::NotFound;
            return l.StartProgram && l.StartProgram(program, command + arguments, workFolder) ? TResult::Ok : TResult::Failed;
        }

        bool missing = false;
        const QUrl url = documentUrl(name, missing);
        if (missing || url.isEmpty())
            return TResult::NotFound;
        if (l.HasHandler && !l.HasHandler(url))
            return TResult::NoHandler;
        return l.OpenUrl && l.OpenUrl(url) ? TResult::Ok : TResult::Failed;
    } catch (const EInOutError &) {
        // A path that leaves the Zelto root is not opened.
        return TResult::NotFound;
    }
}

} // namespace zelto
