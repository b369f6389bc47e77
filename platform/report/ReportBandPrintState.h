#pragma once
// What the before-print callback of a band may decide for the row about to print.

#include "platform/report/ReportBand.h"

#include <optional>

namespace zelto {

struct TReportBandPrintState
{
    const TReportBand &band;
    int row = 0;                 //!< 1-based number of the row among those the band has read
    bool visible = true;         //!< false: this row is not printed (nor its detail rows)
    std::optional<bool> bold;    //!< set: every text cell of the band prints bold (true) or regular (false)
};

} // namespace zelto
