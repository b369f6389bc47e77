#pragma once
// One positioned thing on a laid-out page, in millimetres from the sheet's top-left corner.

#include "platform/core/Variant.h"
#include "platform/report/ReportFont.h"
#include "platform/report/ReportFrame.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportTypes.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace zelto {

struct TPreparedItem
{
    enum class Kind { Text, Line, Rectangle, Picture };

    Kind kind = Kind::Text;
    QRectF rect;          //!< the object's box on the page (mm)
    QString objectName;   //!< the definition object it comes from
    QString bandName;
    TReportFrame frame;
    QColor fill;          //!< invalid: transparent

    // Text
    QString text;          //!< the printed text, lines joined by "\n"
    QStringList lines;     //!< the text as broken into lines for the box's width
    //! The value when the text is one expression and nothing else ("[Qry.FEC_NACI]"): its type (a date,
    //! a number, a text) is the field's. Empty otherwise.
    Variant value;
    //! A rich cell's lines as styled runs, one entry per line of `lines`; empty: all in `font`.
    QVector<TReportTextLine> richLines;
    TReportFont font;
    THorzAlign horzAlign = THorzAlign::Left;
    TVertAlign vertAlign = TVertAlign::Top;
    double lineHeight = 0.0;  //!< mm
    double gapX = 0.0;
    double gapY = 0.0;

    // Line
    QLineF line;
    double penWidth = 0.0;
    QColor color = Qt::black;

    // Picture
    QImage image;
    TPictureSizing sizing = TPictureSizing::KeepAspect;
    bool center = true;
};

} // namespace zelto
