#include "platform/core/Currency.h"

#include "platform/core/Exceptions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zelto {

Currency Currency::FromDouble(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 922337203685477.0)
        throw EConvertError(QStringLiteral("Desbordamiento en la conversión a moneda"));
    // Most values are a whole number of ten-thousandths give or take the binary noise: the reading
    // below cannot move such a value by more than a hundredth of a ten-thousandth below 1e9, so it
    // lands on that same number.
    if (std::fabs(v) < 1e9) {
        const double scaled = v * Scale;
        const double nearest = std::nearbyint(scaled);
        if (std::fabs(scaled - nearest) < 1e-3)
            return FromScaled(static_cast<std::int64_t>(nearest));
    }
    // Read the value as written with 15 significant digits, so that 0.1 + 0.2 stored as a double
    // becomes 0.3000 and not 0.2999; then round half away from zero at the fourth place.
    const QString text = QString::number(v, 'g', 15);
    bool ok = false;
    const double clean = text.toDouble(&ok);
    const double scaledValue = (ok ? clean : v) * Scale;
    const double rounded = scaledValue < 0 ? -std::floor(-scaledValue + 0.5) : std::floor(scaledValue + 0.5);
    return FromScaled(static_cast<std::int64_t>(rounded));
}

QString Currency::ToPlainString() const
{
    const bool negative = scaled < 0;
    const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(scaled + 1)) + 1 : static_cast<std::uint64_t>(scaled);
    const std::uint64_t whole = magnitude / Scale;
    std::uint64_t frac = magnitude % Scale;
    QString text = QString::number(whole);
    if (frac != 0) {
        QString digits = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace zelto
