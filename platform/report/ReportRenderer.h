#pragma once
// Paints laid-out pages on any Qt paint device: a PDF, a printer, an image, the preview.

#include "platform/report/PreparedPage.h"

#include <QImage>

class QPainter;

namespace zelto {

class TReportRenderer
{
public:
    //! Paints the page with the sheet's top-left corner at the painter's origin, at the resolution of the
    //! painter's device.
    static void PaintPage(QPainter &painter, const TPreparedPage &page);
    //! The page as an image, white sheet, at the given resolution (default: 96 dots per inch).
    static QImage PageImage(const TPreparedPage &page, double dotsPerMm = 96.0 / 25.4);
};

} // namespace zelto
