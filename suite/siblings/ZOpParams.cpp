#include "suite/siblings/ZOpParams.h"

#include "platform/io/CarpetaEjecucion.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kFileName = "zelto-ZOpParams";
constexpr std::size_t kMaxBytes = 1u << 20;

//! Where the value lives; empty when no private folder can be had.
std::string handOffFolder() { return zelto::CarpetaEjecucionPrivada(); }

bool writeAll(int fd, const char *data, std::size_t size)
{
    // write may take only part of the data, so the loop advances by what was taken and repeats a
    // call cut short by a signal.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

extern "C" {

int32_t SetParams(BSTR value)
{
    const std::string folder = handOffFolder();
    if (folder.empty())
        return 0;
    const std::string target = folder + "/" + kFileName;
    const uint32_t bytes = SysStringByteLen(value);
    // NULL has length 0 too. A file already gone counts as removed.
    if (bytes == 0)
        return ::unlink(target.c_str()) == 0 || errno == ENOENT ? 1 : 0;
    if (bytes > kMaxBytes)
        return 0;

    // Written aside and renamed over, so that a reader never sees half a value.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return 0;
    const bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, reinterpret_cast<const char *>(value), bytes) && ::fsync(fd) == 0;
    // The descriptor is closed whatever happened before, and the rename comes last, so any earlier
    // failure leaves the previous value in place.
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    return 1;
}

BSTR GetParams(void)
{
    const std::string folder = handOffFolder();
    if (folder.empty())
        return nullptr;
    const std::string target = folder + "/" + kFileName;

    // Claimed by renaming it away first: of two readers, only one gets the value.
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the counter separates calls within one.
    const std::string claimed = target + ".taken." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    if (::rename(target.c_str(), claimed.c_str()) != 0)
        return nullptr;

    // From here the value is already claimed: if a check or a read fails, it is deleted all the
    // same and the caller gets NULL.
    BSTR result = nullptr;
    const int fd = ::open(claimed.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0
            && st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= kMaxBytes && st.st_size % 2 == 0) {
            std::vector<char16_t> text(static_cast<std::size_t>(st.st_size) / 2);
            char *cursor = reinterpret_cast<char *>(text.data());
            std::size_t left = static_cast<std::size_t>(st.st_size);
            bool ok = true;
            while (left > 0) {
                const ssize_t got = ::read(fd, cursor, left);
                if (got < 0 && errno == EINTR)
                    continue;
                // End of file before the expected size counts as failure, so a shortened value is
                // never returned.
                if (got <= 0) {
                    ok = false;
                    break;
                }
                cursor += got;
                left -= static_cast<std::size_t>(got);
            }
            if (ok)
                result = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
        }
        ::close(fd);
    }
    ::unlink(claimed.c_str());
    return result;
}

} // extern "C"
