#pragma once
// Where an installed (or built) Zelto keeps its own files, and the first run of a user: the programs
// live in one folder ("bin"), the suite's libraries beside them in the build tree or in a private
// folder of the installation ("lib/zelto"), and the settings shipped with it in "share/zelto".

#include <QString>
#include <QStringList>

namespace zelto {

class ZeltoInstall
{
public:
    //! The folder of the program libraries (modules and siblings): "<programs>/../lib/zelto" when
    //! that folder exists (an installation), else the programs' own folder (the build tree).
    static QString LibraryFolder();

    //! The folder of the files shipped with the programs: "<programs>/../share/zelto".
    static QString SharedFolder();

    //! The shipped copy of the Zelto root ("<shared>/raiz"): the settings a new root starts with.
    static QString ShippedRootFolder();

    //! Copies into the Zelto root every shipped file that the root does not have yet, creating the
    //! root and its folders as needed; a file that exists is never touched. Returns the files it
    //! wrote (paths inside the root). A folder or file that cannot be written fails with EInOutError
    //! naming it and the system's reason; files already copied stay (each is whole).
    static QStringList InstallShippedSettings();

    //! The same, from a given shipped folder into a given root (for tests and scripts).
    static QStringList InstallShippedSettings(const QString &shippedRoot, const QString &root);
};

} // namespace zelto
