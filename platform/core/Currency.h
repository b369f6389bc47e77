#pragma once
// Delphi's currency type: a 64-bit integer of ten-thousandths. Sums and comparisons are exact, which is
// what weeks in tenths and money amounts need.

#include <QString>
#include <compare>
#include <cstdint>

namespace zelto {

struct Currency
{
    std::int64_t scaled = 0;  //!< value × 10,000

    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromScaled(std::int64_t s) { Currency c; c.scaled = s; return c; }
    //! Rounds to four places, half away from zero, as Delphi's currency assignment does for decimal input.
    static Currency FromDouble(double v);
    static constexpr Currency FromInt(std::int64_t v) { return FromScaled(v * Scale); }

    double ToDouble() const { return static_cast<double>(scaled) / Scale; }
    //! Plain decimal text with "." and no trailing zeros ("12.5", "-3", "0.0001").
    QString ToPlainString() const;

    constexpr Currency operator+(Currency o) const { return FromScaled(scaled + o.scaled); }
    constexpr Currency operator-(Currency o) const { return FromScaled(scaled - o.scaled); }
    constexpr Currency operator-() const { return FromScaled(-scaled); }
    Currency &operator+=(Currency o) { scaled += o.scaled; return *this; }
    Currency &operator-=(Currency o) { scaled -= o.scaled; return *this; }
    constexpr auto operator<=>(const Currency &) const = default;
};

} // namespace zelto
