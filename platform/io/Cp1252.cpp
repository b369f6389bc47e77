#include "platform/io/Cp1252.h"

#include <QStringDecoder>
#include <array>

namespace zelto {

namespace {

// Characters of the bytes 0x80..0x9F; the undefined ones keep their own code.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

//! The byte of one UTF-16 unit, or -1 when 1252 has none.
int byteOf(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u)
            return static_cast<int>(0x80 + i);
    return -1;
}

//! The bytes of `text`; `lossy` puts "?" for what has no byte, otherwise the first such stops it.
bool encode(const QString &text, QByteArray &out, bool lossy)
{
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const int b = byteOf(u);
        if (b >= 0) {
            out.append(static_cast<char>(b));
            continue;
        }
        if (!lossy)
            return false;
        out.append('?');
        // A character beyond the basic plane is two units and one "?".
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
    }
    return true;
}

} // namespace

bool EncodeCp1252(const QString &text, QByteArray &bytes)
{
    QByteArray out;
    if (!encode(text, out, false))
        return false;
    bytes = out;
    return true;
}

QByteArray EncodeCp1252Lossy(const QString &text)
{
    QByteArray out;
    encode(text, out, true);
    return out;
}

QString DecodeCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed, which would make 0x80 negative and break the comparison and index.
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b <= 0x9F ? QChar(kHigh[b - 0x80]) : QChar(b));
    }
    return text;
}


bool IsValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError() depends on this assignment.
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace zelto
