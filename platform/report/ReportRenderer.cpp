#include "platform/report/ReportRenderer.h"

#include <QPaintDevice>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace zelto {

namespace {

// Device dots per millimetre, kept per axis because a device may differ in the two directions. At
// 96 dots per inch both are about 3.78, so 25.4 mm becomes 96 dots.
struct Scale
{
    double x;
    double y;

    QRectF rect(const QRectF &mm) const { return {mm.left() * x, mm.top() * y, mm.width() * x, mm.height() * y}; }
    QPointF point(const QPointF &mm) const { return {mm.x() * x, mm.y() * y}; }
};

QPen penOf(const QColor &color, double widthMm, const Scale &scale)
{
    QPen pen(color);
    // The lower bound of half a dot keeps thin lines visible: 0.1 mm at 96 dots per inch would be
    // only 0.38. It also avoids width 0, which Qt treats as a one-pixel line at any scale.
    pen.setWidthF(std::max(widthMm * scale.x, 0.5));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The fill goes first so that it doesn't cover the sides. Each line is centred on the edge of the
// box, so half its width lies outside.
void paintFrame(QPainter &painter, const TPreparedItem &item, const Scale &scale, bool withFill = true)
{
    if (withFill && item.fill.isValid())
        painter.fillRect(scale.rect(item.rect), item.fill);
    if (item.frame.sides == FrameNone)
        return;
    painter.setPen(penOf(item.frame.color, item.frame.width, scale));
    const QRectF r = scale.rect(item.rect);
    if (item.frame.Has(FrameLeft))
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame.Has(FrameTop))
        painter.drawLine(r.topLeft(), r.topRight());
    if (item.frame.Has(FrameRight))
        painter.drawLine(r.topRight(), r.bottomRight());
    if (item.frame.Has(FrameBottom))
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

// Justified text is placed like left-aligned text.
Qt::Alignment horizontal(THorzAlign align)
{
    switch (align) {
    case THorzAlign::Center: return Qt::AlignHCenter;
    case THorzAlign::Right: return Qt::AlignRight;
    case THorzAlign::Left:
    case THorzAlign::Justify: break;
    }
    return Qt::AlignLeft;
}

//! One line of styled runs, side by side, placed as a whole by the cell's alignment.
void paintRuns(QPainter &painter, const TReportTextLine &runs, const TPreparedItem &item, const QRectF &lineRect)
{
    // The runs are measured before any is drawn, because centring and right alignment need the
    // total width. The metrics use the painter's device, so they match its resolution.
    QVector<QFont> fonts;
    QVector<double> widths;
    double total = 0.0;
    for (const TReportTextRun &run : runs) {
        fonts.append(run.FontOver(item.font).ToQFont());
        widths.append(QFontMetricsF(fonts.last(), painter.device()).horizontalAdvance(run.text));
        total += widths.last();
    }
    double x = lineRect.left();
    if (item.horzAlign == THorzAlign::Center)
        x += (lineRect.width() - total) / 2;
    else if (item.horzAlign == THorzAlign::Right)
        x += lineRect.width() - total;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        painter.setFont(fonts[i]);
        painter.setPen(runs[i].FontOver(item.font).color);
        painter.drawText(QRectF(x, lineRect.top(), widths[i], lineRect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, runs[i].text);
        x += widths[i];
    }
}

void paintText(QPainter &painter, const TPreparedItem &item, const Scale &scale)
{
    painter.save();
    painter.setClipRect(scale.rect(item.rect), Qt::IntersectClip);
    painter.setFont(item.font.ToQFont());
    painter.setPen(item.font.color);
    double top = TextTop(item);
    for (qsizetype i = 0; i < item.lines.size(); ++i) {
        const QRectF lineRect(item.rect.left() + item.gapX, top, item.rect.width() - 2 * item.gapX, item.lineHeight);
        if (i < item.richLines.size())
            paintRuns(painter, item.richLines[i], item, scale.rect(lineRect));
        else
            painter.drawText(scale.rect(lineRect), horizontal(item.horzAlign) | Qt::AlignVCenter | Qt::TextDontClip,
                             item.lines[i]);
        top += item.lineHeight;
    }
    painter.restore();
}

void paintPicture(QPainter &painter, const TPreparedItem &item, const Scale &scale)
{
    if (item.image.isNull())
        return;
    const QRectF target = scale.rect(PictureTarget(item));
    painter.save();
    painter.setClipRect(scale.rect(item.rect), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, item.image);
    painter.restore();
}

} // namespace

void TReportRenderer::PaintPage(QPainter &painter, const TPreparedPage &page)
{
    const QPaintDevice *device = painter.device();
    const Scale scale{device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Items are painted in list order, so a later one covers an earlier one where they overlap.
    for (const TPreparedItem &item : page.items) {
        switch (item.kind) {
        case TPreparedItem::Kind::Text:
            paintFrame(painter, item, scale);
            paintText(painter, item, scale);
            break;
        case TPreparedItem::Kind::Rectangle:
            paintFrame(painter, item, scale);
            break;
        case TPreparedItem::Kind::Picture:
            if (item.fill.isValid())
                painter.fillRect(scale.rect(item.rect), item.fill);
            paintPicture(painter, item, scale);
            paintFrame(painter, item, scale, false);  // the frame over the picture, the fill under it
            break;
        case TPreparedItem::Kind::Line:
            painter.setPen(penOf(item.color, item.penWidth, scale));
            painter.drawLine(scale.point(item.line.p1()), scale.point(item.line.p2()));
            break;
        }
    }
    painter.restore();
}

QImage TReportRenderer::PageImage(const TPreparedPage &page, double dotsPerMm)
{
    // At least one pixel each way, since a painter can't work on an empty image.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(page.size.width() * dotsPerMm))),
                       std::max(1, static_cast<int>(std::lround(page.size.height() * dotsPerMm))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Must be set before painting: PaintPage() reads its scale from the image's resolution. The
    // default 3.78 dots per millimetre gives 3780 per metre, which is 96 dots per inch again.
    const int dotsPerMeter = static_cast<int>(std::lround(dotsPerMm * 1000.0));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined contents, so the sheet is filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page);
    painter.end();
    return image;
}

} // namespace zelto
