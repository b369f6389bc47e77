#pragma once
// Windows code page 1252, the code page of the suite's INI files written on Windows. Qt reads only
// Latin-1 of the 8-bit code pages, and 1252 differs from it in 0x80..0x9F (€, ‚, ƒ, „, …, †, ‡, ˆ, ‰, Š, ‹,
// Œ, Ž, ‘, ’, “, ”, •, –, —, ˜, ™, š, ›, œ, ž, Ÿ).

#include <QByteArray>
#include <QString>

namespace zelto {

//! Every byte is a character; the five bytes 1252 leaves undefined read as the control characters
//! of the same code, as Windows reads them.
QString DecodeCp1252(const QByteArray &bytes);

//! Whether every character of `text` has a 1252 byte; when so, `bytes` receives them.
bool EncodeCp1252(const QString &text, QByteArray &bytes);

//! The text in 1252 with "?" for every character it has no byte for (one "?" per character, a pair of
//! surrogates included), as Windows writes such text.
QByteArray EncodeCp1252Lossy(const QString &text);

//! Whether the bytes are valid UTF-8 (a text of plain ASCII is).
bool IsValidUtf8(const QByteArray &bytes);

} // namespace zelto
