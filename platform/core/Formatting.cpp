#include "platform/core/Formatting.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"

#include <QDate>
#include <cmath>
#include <limits>

namespace zelto {

TFormatSettings::TFormatSettings()
{
    ShortMonthNames = {QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("abr"),
                       QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
                       QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    LongMonthNames = {QStringLiteral("enero"),      QStringLiteral("febrero"), QStringLiteral("marzo"),
                      QStringLiteral("abril"),      QStringLiteral("mayo"),    QStringLiteral("junio"),
                      QStringLiteral("julio"),      QStringLiteral("agosto"),  QStringLiteral("septiembre"),
                      QStringLiteral("octubre"),    QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    ShortDayNames = {QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
                     QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb")};
    LongDayNames = {QStringLiteral("domingo"), QStringLiteral("lunes"),   QStringLiteral("martes"),
                    QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
                    QStringLiteral("sábado")};
}

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

// ---- Texts ----------------------------------------------------------------------------------------

static bool isTrimChar(QChar c) { return c.unicode() <= 32; }

QString TrimLeft(const QString &text)
{
    int i = 0;
    while (i < text.size() && isTrimChar(text[i]))
        ++i;
    return text.mid(i);
}

QString TrimRight(const QString &text)
{
    int n = text.size();
    while (n > 0 && isTrimChar(text[n - 1]))
        --n;
    return text.left(n);
}

QString Trim(const QString &text) { return TrimLeft(TrimRight(text)); }

QString QuotedStr(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

std::optional<QString> ExtractQuotedStr(const QString &text, qsizetype &pos)
{
    if (pos < 0 || pos >= text.size())
        return std::nullopt;
    const QChar quote = text.at(pos);
    QString value;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            value += quote;
            ++i;
        } else {
            pos = i + 1;
            return value;
        }
    }
    return std::nullopt;
}

} // namespace zelto
