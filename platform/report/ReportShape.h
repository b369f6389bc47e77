#pragma once
// A rectangle: its frame and fill are those of every object; the shape draws all four sides.

#include "platform/report/ReportObject.h"

namespace zelto {

class TReportShape : public TReportObject
{
public:
    TReportShape() { frame.sides = FrameAll; }
    TReportShape(QString objectName, const QRectF &rect)
        : TReportShape()
    {
        name = std::move(objectName);
        SetRect(rect);
    }

    TReportObjectKind Kind() const override { return TReportObjectKind::Shape; }
    std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportShape>(*this); }
};

} // namespace zelto
