#pragma once
// A straight line from the object's top-left corner to its bottom-right corner (height 0: horizontal,
// width 0: vertical).

#include "platform/report/ReportObject.h"

namespace zelto {

class TReportLine : public TReportObject
{
public:
    TReportLine() = default;
    TReportLine(QString objectName, const QRectF &rect, double penWidthMm = 0.2)
        : penWidth(penWidthMm)
    {
        name = std::move(objectName);
        SetRect(rect);
    }

    TReportObjectKind Kind() const override { return TReportObjectKind::Line; }
    std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportLine>(*this); }

    double penWidth = 0.2;  //!< mm
    QColor color = Qt::black;
};

} // namespace zelto
