#include "suite/appserver/daemon/ServerLog.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace zelto::appserverd {

namespace {

bool turnsOrSplits(char32_t c)
{
    return c == 0x2028 || c == 0x2029                // line and paragraph separators
        || (c >= 0x202A && c <= 0x202E)              // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069)              // isolates
        || c == 0x200E || c == 0x200F || c == 0x061C  // direction marks
        || c == 0xFEFF;
}

//! Escapes every control character of `text`, and where asked the backslash and the double quote.
QString escaped(const QString &text, bool backslash, bool quotes)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (backslash && c == '\\') || (quotes && c == '"'))
            out += QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
        else if (turnsOrSplits(c) || (c >= 0xD800 && c <= 0xDFFF))
            out += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

//! The first `limit` characters of `text` (never half of a surrogate pair); `rest` what is left off.
QString head(const QString &text, int limit, qsizetype &rest)
{
    qsizetype keep = std::min<qsizetype>(std::max(0, limit), text.size());
    if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
        --keep;
    rest = text.size() - keep;
    return text.left(keep);
}

QString counted(qsizetype rest) { return rest > 0 ? QStringLiteral("…(+%1)").arg(rest) : QString(); }

} // namespace

QString LogText(const QString &text, int limit)
{
    qsizetype rest = 0;
    const QString kept = head(text, limit, rest);
    return escaped(kept, true, false) + counted(rest);
}

QString LogField(const QString &text, int limit)
{
    qsizetype rest = 0;
    const QString kept = head(text, limit, rest);
    const bool quoted = kept.isEmpty() || kept.contains(QLatin1Char(' ')) || kept.contains(QLatin1Char('=')) || kept.contains(QLatin1Char('"'));
    const QString out = escaped(kept, true, quoted) + counted(rest);
    return quoted ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

void LogLine(const QString &text)
{
    static std::mutex mutex;
    qsizetype rest = 0;
    const QString kept = head(text, kLogLineLength, rest);
    const QString body = escaped(kept, false, false) + counted(rest);
    const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + body).toUtf8();
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace zelto::appserverd
