#pragma once
// An object placed on a band: position and size in millimetres from the band's top-left corner.
// Plain editable members, so that a designer screen can change them as freely as code builds them.

#include "platform/report/ReportFrame.h"
#include "platform/report/ReportTypes.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <memory>

namespace zelto {

enum class TReportObjectKind { Memo, Line, Shape, Picture };

class TReportObject
{
public:
    virtual ~TReportObject() = default;

    virtual TReportObjectKind Kind() const = 0;
    //! A deep copy (templates are copied into the reports built from them).
    virtual std::unique_ptr<TReportObject> Clone() const = 0;

    QRectF Rect() const { return {left, top, width, height}; }
    void SetRect(const QRectF &rect);

    QString name;
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool visible = true;
    TStretchMode stretchMode = TStretchMode::None;
    TReportFrame frame;
    QColor fill;  //!< invalid: transparent

protected:
    TReportObject() = default;
    TReportObject(const TReportObject &) = default;
    TReportObject &operator=(const TReportObject &) = default;
};

} // namespace zelto
