/*
 * Converts between 1252 bytes and UTF-16 text, using kHigh in both directions for 0x80..0x9F and
 * equal codes elsewhere, and tests bytes for UTF-8.
 */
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

} // namespace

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

bool EncodeCp1252(const QString &text, QByteArray &bytes)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Codes 0x80..0x9F must pass through the table: U+0081 is found there, U+0080 is refused.
        // U+2014 sits at index 23 and becomes 0x97.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < kHigh.size(); ++i) {
            if (kHigh[i] == u) {
                out.append(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    // Assigned only here, so a refused text leaves `bytes` untouched.
    bytes = out;
    return true;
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
