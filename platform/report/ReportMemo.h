#pragma once
// A text cell: literal text mixed with "[...]" expressions (data-set fields, variables, system values,
// functions), formatted, wrapped and framed.

#include "platform/report/ReportDisplayFormat.h"
#include "platform/report/ReportFont.h"
#include "platform/report/ReportObject.h"

namespace zelto {

class TReportMemo : public TReportObject
{
public:
    TReportMemo() = default;
    TReportMemo(QString objectName, const QRectF &rect, QString memoText);

    TReportObjectKind Kind() const override { return TReportObjectKind::Memo; }
    std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportMemo>(*this); }

    QString text;
    TReportFont font;
    THorzAlign horzAlign = THorzAlign::Left;
    TVertAlign vertAlign = TVertAlign::Top;
    bool wordWrap = true;
    bool allowExpressions = true;  //!< off: brackets print as they stand
    //! On: the printed text (expression values included) may style itself with <b>, <i>, <u>,
    //! <font color=...> and break lines with <br> (see ReportRichText.h).
    bool richText = false;
    TReportDisplayFormat displayFormat;
    double gapX = 0.5;  //!< inner margin left and right, mm
    double gapY = 0.3;  //!< inner margin top and bottom, mm
};

} // namespace zelto
