#include "platform/io/DynLib.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <new>
#include <mutex>
#include <dlfcn.h>

namespace zelto {

namespace {

// How many DynLib handles hold each loaded file. Never destroyed: handles kept in other static
// objects are released at exit (or when a module is unmapped), after these would be gone. They live
// in static storage rather than on the heap, and the table gives its memory back when it empties, so
// a module that carries a copy of this file leaves nothing allocated behind when it is unmapped.
template <typename T>
T &sinDestruir()
{
    alignas(T) static unsigned char lugar[sizeof(T)];
    static T *objeto = new (lugar) T;
    return *objeto;
}

std::mutex &handlesMutex() { return sinDestruir<std::mutex>(); }

QHash<QString, int> &handleCounts() { return sinDestruir<QHash<QString, int>>(); }

} // namespace


namespace {

//! The folder of the shared object (or program) this function is linked into.
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

DynLib::DynLib(QString windowsName) : m_name(std::move(windowsName)) {}

QString DynLib::OwnFolder() { return ownFolder(); }

DynLib::~DynLib() { Release(); }

QString DynLib::LibraryFileName(const QString &windowsName)
{
    QString base = QString(windowsName).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1).trimmed();
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    return QStringLiteral("lib%1.so").arg(base);
}

QStringList DynLib::SearchPaths(const QString &windowsName)
{
    const QString file = LibraryFileName(windowsName);
    QStringList paths;
    for (const QString &folder : {ownFolder(), QCoreApplication::applicationDirPath(), ZeltoInstall::LibraryFolder()}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(file);
        if (!paths.contains(path))
            paths << path;
    }
    paths << file;
    return paths;
}

bool DynLib::Load()
{
    if (IsLoaded())
        return true;
    const QString file = LibraryFileName(m_name);
    if (file == QLatin1String("lib.so")) {
        m_error = QStringLiteral("No fue posible cargar la librería \"%1\": el nombre está vacío.").arg(m_name);
        return false;
    }
    QStringList reasons;
    for (const QString &path : SearchPaths(m_name)) {
        // A path with a folder that does not hold the file is not worth a dlopen.
        if (path.contains(QLatin1Char('/')) && !QFileInfo::exists(path))
            continue;
        auto library = std::make_unique<QLibrary>(path);
        if (library->load()) {
            m_library = std::move(library);
            std::lock_guard lock(handlesMutex());
            ++handleCounts()[m_library->fileName()];
            m_error.clear();
            return true;
        }
        reasons << library->errorString();
    }
    m_error = QStringLiteral("No fue posible cargar la librería \"%1\" (%2)%3")
                  .arg(m_name, file, reasons.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reasons.join(QStringLiteral("; ")));
    return false;
}

void DynLib::LoadOrFail()
{
    if (!Load())
        throw EInOutError(m_error);
}

bool DynLib::IsLoaded() const { return m_library && m_library->isLoaded(); }

QString DynLib::FilePath() const { return IsLoaded() ? m_library->fileName() : QString(); }

void *DynLib::Resolve(const char *symbol)
{
    if (!IsLoaded() || !symbol)
        return nullptr;
    return reinterpret_cast<void *>(m_library->resolve(symbol));
}

void *DynLib::ResolveOrFail(const char *symbol)
{
    LoadOrFail();
    void *address = Resolve(symbol);
    if (!address)
        throw EInOutError(QStringLiteral("La librería \"%1\" (%2) no contiene la función \"%3\".")
                              .arg(m_name, FilePath(), QString::fromLatin1(symbol)));
    return address;
}

void DynLib::Release()
{
    if (!m_library)
        return;
    bool last = true;
    {
        std::lock_guard lock(handlesMutex());
        auto &counts = handleCounts();
        const auto it = counts.find(m_library->fileName());
        if (it != counts.end() && --it.value() > 0)
            last = false;
        else if (it != counts.end())
            counts.erase(it);
        if (counts.isEmpty())
            counts = QHash<QString, int>();
    }
    // QLibrary's unload drops the library for every QLibrary of the same file, so only the last
    // handle of a file unloads it.
    if (last && m_library->isLoaded())
        m_library->unload();
    m_library.reset();
}

} // namespace zelto
