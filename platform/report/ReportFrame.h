#pragma once
// The border of a cell, a rectangle or a picture: which sides, how thick, which colour.

#include "platform/report/ReportTypes.h"

#include <QColor>

namespace zelto {

struct TReportFrame
{
    unsigned sides = FrameNone;  //!< TFrameSide bits
    double width = 0.2;          //!< millimetres
    QColor color = Qt::black;

    bool Has(TFrameSide side) const { return (sides & side) != 0; }
    bool operator==(const TReportFrame &) const = default;
};

} // namespace zelto
