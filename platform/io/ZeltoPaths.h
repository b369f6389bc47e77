#pragma once
// Where the suite's files live on this machine. The system names its files with Windows paths under
// "C:\Zelto"; here they lie under one root folder, and the parts of a path match case-insensitively
// because the system spells one file two ways ("Textos.ini", "textos.ini").

#include <QString>

namespace zelto {

class ZeltoPaths
{
public:
    //! The Zelto root: the setting ZELTO_ROOT (an absolute folder), else "~/Zelto".
    static QString Root();

    //! Maps a path of the system to this machine. "C:\Zelto\Version\Textos.ini" and "Version\Textos.ini"
    //! both give "<root>/Version/Textos.ini"; each part matches what exists on disk case-insensitively
    //! (an exact match first), and parts that do not exist yet stay as written. Map the whole path,
    //! file name included: a ".." part or a path outside "C:\Zelto" fails with EInOutError.
    static QString Map(const QString &systemPath);

    //! A file name from the system or from the user: a Windows path (drive letter or "\") and a
    //! relative one go through Map; an absolute path of this machine is kept as it is (cleaned).
    static QString Resolve(const QString &path);

    //! Whether the text is written the Windows way (a drive letter or a back-slash).
    static bool IsWindowsPath(const QString &path);
};

} // namespace zelto
