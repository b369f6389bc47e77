#pragma once
// The user's private runtime folder, where the programs hand values to each other. Header-only and free
// of Qt, so that the small launch hand-off library can use it without linking the platform.

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zelto {

//! A folder that only this user can reach: an absolute path to a real directory (not a link), owned by
//! the user, closed to others.
inline bool EsCarpetaPrivada(const char *ruta)
{
    struct stat st {};
    return ruta && ruta[0] == '/' && ::lstat(ruta, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

//! $XDG_RUNTIME_DIR when it is private; otherwise /tmp/zelto-<uid>, created owner-only when missing.
//! Empty when neither can be had (another user's folder under that name, a link, open permissions).
inline std::string CarpetaEjecucionPrivada()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); EsCarpetaPrivada(runtime))
        return runtime;
    const std::string propia = "/tmp/zelto-" + std::to_string(::geteuid());
    if (::mkdir(propia.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return EsCarpetaPrivada(propia.c_str()) ? propia : std::string();
}

} // namespace zelto
