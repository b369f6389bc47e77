/*
 * Allocates each string as one block: a 4-byte length, the characters and a closing zero, and
 * hands out a pointer just past the length. Freeing and measuring step back those 4 bytes, so they
 * accept only pointers made here, or null.
 */
#include "suite/siblings/ZBstr.h"

#include <cstdlib>
#include <cstring>

namespace {

// Largest character count whose whole block still fits a 32-bit size: (4294967295 - 4 - 2) / 2 =
// 2147483644.
constexpr uint32_t kMaxLength = (UINT32_MAX - sizeof(uint32_t) - sizeof(char16_t)) / sizeof(char16_t);

uint32_t *prefixOf(BSTR text) { return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(text) - sizeof(uint32_t)); }

} // namespace

extern "C" {

BSTR SysAllocStringLen(const char16_t *chars, uint32_t length)
{
    if (length > kMaxLength)
        return nullptr;
    const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
    auto *block = static_cast<char *>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    const auto byteLength = static_cast<uint32_t>(bytes);
    // The prefix counts bytes and leaves out the terminator: "abc" stores 6, which SysStringLen
    // halves back to 3.
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto *text = reinterpret_cast<char16_t *>(block + sizeof(uint32_t));
    if (chars)
        std::memcpy(text, chars, bytes);
    else
        std::memset(text, 0, bytes);
    text[length] = 0;
    return text;
}

BSTR SysAllocString(const char16_t *text)
{
    if (!text)
        return nullptr;
    uint32_t length = 0;
    while (text[length] != 0) {
        if (length == kMaxLength)
            return nullptr;
        ++length;
    }
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefixOf(text));
}

uint32_t SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, prefixOf(text), sizeof bytes);
    return bytes;
}

uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(char16_t); }

} // extern "C"
