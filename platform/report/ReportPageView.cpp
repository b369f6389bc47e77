/*
 * SetPage renders the page into an image at the given zoom, and painting draws that image with the
 * highlight over it. The page pointer is not kept, so a changed page needs another SetPage call to
 * show.
 */
#include "platform/report/ReportPageView.h"

#include "platform/report/ReportRenderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>

namespace zelto {

TReportPageView::TReportPageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(false);
}

void TReportPageView::SetPage(const TPreparedPage *page, double zoom)
{
    // Zoom 1 at 96 dpi gives 96 / 25.4, about 3.78 dots per mm.
    m_dotsPerMm = zoom * logicalDpiX() / 25.4;
    m_image = page ? TReportRenderer::PageImage(*page, m_dotsPerMm) : QImage();
    // sizeHint reads m_image, so the new image must be in place first.
    setFixedSize(sizeHint());
    update();
}

void TReportPageView::SetHighlight(const QRectF &boxMm)
{
    m_highlight = boxMm;
    update();
}

QSize TReportPageView::sizeHint() const
{
    return m_image.isNull() ? QSize(2 * Border, 2 * Border) : m_image.size() + QSize(2 * Border, 2 * Border);
}

void TReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (m_image.isNull())
        return;
    const QRect sheet(QPoint(Border, Border), m_image.size());
    painter.fillRect(sheet.translated(3, 3), Qt::darkGray);  // a shadow, so the sheet stands out
    painter.drawImage(sheet.topLeft(), m_image);
    if (!m_highlight.isEmpty()) {
        // The highlight is stored in mm and scaled here, so it follows a zoom change: at 4 dots
        // per mm, a left of 10 starts 40 pixels inside the sheet.
        const QRectF box(Border + m_highlight.left() * m_dotsPerMm, Border + m_highlight.top() * m_dotsPerMm,
                         m_highlight.width() * m_dotsPerMm, m_highlight.height() * m_dotsPerMm);
        painter.fillRect(box, QColor(255, 230, 0, 90));
        painter.setPen(QPen(QColor(230, 150, 0), 1.5));
        painter.drawRect(box);
    }
}

} // namespace zelto
