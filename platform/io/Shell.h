#pragma once
// Shell: opens documents and starts the suite's helper programs, in place of the Windows shell.
// A document opens with the desktop's handler for its type (xdg-open). The Windows programs the
// system starts by name ("Calc.exe", "winword.exe") map to programs named in the section
// "Programas" of "<Zelto root>/Version/Programas.ini" (e.g. Calc.exe=gnome-calculator); without a
// setting "Calc.exe" is the desktop calculator found on the PATH and "winword.exe" opens its document
// with the desktop's handler. Arguments travel as a list, never through a command interpreter.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace zelto {

class Shell
{
public:
    enum class TResult {
        Ok,
        NotFound,  //!< the program or the document does not exist (ERROR_FILE_NOT_FOUND)
        Failed,    //!< it exists but could not be started or opened
        NoHandler, //!< the document exists, but no program of this desktop opens its type
    };

    //! What actually starts things; tests put a recorder in its place.
    struct TLauncher
    {
        std::function<bool(const QString &program, const QStringList &arguments, const QString &folder)> StartProgram;
        std::function<bool(const QUrl &url)> OpenUrl;
        //! Whether a program of the desktop opens the document; unassigned: taken as yes.
        std::function<bool(const QUrl &url)> HasHandler;
    };

    //! QProcess::startDetached and QDesktopServices::openUrl; a local document has a handler when the
    //! desktop's database of default applications (xdg-mime) names one for its type.
    static TLauncher DefaultLauncher();
    //! Replaces the launcher for the whole program; answers the one it replaces.
    static TLauncher SetLauncher(TLauncher launcher);

    //! ShellExecute(operation, file, arguments, folder): "open" (or an empty operation) of a document, a
    //! URL or a program. A Windows path under "C:\Zelto" is mapped under the Zelto root; "\\server\share\x"
    //! opens as smb://server/share/x.
    static TResult Execute(const QString &operation, const QString &file, const QStringList &arguments = {},
                           const QString &folder = QString());

    //! The program and leading arguments that a Windows program name maps to; empty when none.
    static QStringList ProgramFor(const QString &windowsProgram);

    //! The settings file and section of the program map.
    static QString SettingsFile();
    static QString SettingsSection() { return QStringLiteral("Programas"); }
};

} // namespace zelto
