#include "platform/report/ReportPageView.h"

#include "platform/report/ReportRenderer.h"

#include <QPaintEvent>
#include <QPainter>

namespace zelto {

TReportPageView::TReportPageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAutoFillBackground(false);
}

void TReportPageView::SetPage(const TPreparedPage *page, double zoom)
{
    m_image = page ? TReportRenderer::PageImage(*page, zoom * logicalDpiX() / 25.4) : QImage();
    setFixedSize(sizeHint());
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
}

} // namespace zelto
