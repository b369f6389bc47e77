#pragma once
// DynLib: a sibling library of the suite, loaded by its Windows name at run time. "ZOpError.dll" is
// "libZOpError.so", looked up first beside the library that holds this code (the module's own
// libZNmDipre.so, or the running program), then beside the program, then on the library path.
// The handle stays loaded until Release() or the object's end.

#include <QString>
#include <QStringList>
#include <memory>

class QLibrary;

namespace zelto {

class DynLib
{
public:
    //! `windowsName` as the system names it: "ZOpError.dll" (a folder part is ignored).
    explicit DynLib(QString windowsName);
    ~DynLib();
    DynLib(const DynLib &) = delete;
    DynLib &operator=(const DynLib &) = delete;

    //! "ZOpError.dll" -> "libZOpError.so".
    static QString LibraryFileName(const QString &windowsName);
    //! The files tried, in order; the last one is the bare file name, for the library path.
    static QStringList SearchPaths(const QString &windowsName);
    //! The folder of the library (or program) that carries this code: where what ships with the
    //! module lies (its siblings, its help document).
    static QString OwnFolder();

    const QString &Name() const { return m_name; }
    //! Loads once; false when no candidate loads (ErrorString() says why).
    bool Load();
    //! As Load, failing with EInOutError "No fue posible cargar la librería ..." naming the library.
    void LoadOrFail();
    bool IsLoaded() const;
    //! The file actually loaded; empty while not loaded.
    QString FilePath() const;
    QString ErrorString() const { return m_error; }

    //! The address of an exported function; nullptr when not loaded or absent (GetProcAddress).
    void *Resolve(const char *symbol);
    //! As Resolve, failing with EInOutError naming the library and the function.
    void *ResolveOrFail(const char *symbol);
    template<typename F>
    F Function(const char *symbol) { return reinterpret_cast<F>(Resolve(symbol)); }
    template<typename F>
    F FunctionOrFail(const char *symbol) { return reinterpret_cast<F>(ResolveOrFail(symbol)); }

    //! Unloads (FreeLibrary); a later Load loads again.
    void Release();

private:
    QString m_name;
    QString m_error;
    std::unique_ptr<QLibrary> m_library;
};

} // namespace zelto
