#pragma once
// QString and the suite's two wide-string kinds: BSTR (length-prefixed, from libZBstr) and
// null-terminated UTF-16.

#include "suite/siblings/ZBstr.h"

#include <QString>

namespace zelto {

//! The text of a BSTR (its length prefix counts: embedded zeros are kept); empty for NULL.
inline QString BstrToQString(BSTR text)
{
    return text ? QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text))) : QString();
}

//! The text of a null-terminated UTF-16 string; empty for NULL.
inline QString WideToQString(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

//! A new BSTR the receiver frees with SysFreeString.
inline BSTR QStringToBstr(const QString &text)
{
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<uint32_t>(text.size()));
}

} // namespace zelto
