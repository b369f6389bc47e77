/*
 * Draws the bands and elements of a report page in the designer and turns mouse work on them into
 * edits. While a drag runs only the item changes: a band keeps a provisional strip, an element a
 * provisional position or size. On release the item hands the result to the scene, whose Commit
 * methods write it to the document. The change then leads to a rebuild that replaces the items, so
 * nothing kept in an item outlives an edit. Painting looks the object up by name each time, but
 * takes its size from the item, so that a running resize shows.
 */
#include "platform/report/designer/ReportDesignItems.h"

#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/report/designer/ReportDesignScene.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>

namespace zelto {

namespace {

//! A font of `points` for painting in millimetre coordinates on the painter's device.
QFont fontInMm(const TReportFont &reportFont, const QPainter &painter)
{
    QFont font = reportFont.ToQFont();
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Qt turns points into device pixels with dpi / 72, and one painter unit is a millimetre here,
    // so the size is scaled to cancel the dpi. At 96 dpi a 10 point font becomes 2.646, which Qt
    // makes 3.528 units high, and 10 points are 3.528 mm. The floor of 0.5 keeps the size
    // positive, as setPointSizeF requires.
    font.setPointSizeF(std::max(0.5, reportFont.size * 25.4 / dpi));
    return font;
}

QPen hairline(const QColor &color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, 0, style);
    // A cosmetic pen keeps its width on screen at every zoom; otherwise a width of one unit would
    // be a whole millimetre.
    pen.setCosmetic(true);
    return pen;
}

//! A rich cell with its styles, the "[...]" parts as typed.
void paintRich(QPainter &painter, const TReportMemo &memo, const QRectF &inner, Qt::Alignment align)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(fontInMm(memo.font, painter));
    if (memo.wordWrap)
        document.setTextWidth(inner.width());
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    // A block format takes the horizontal part of the alignment only, so the vertical flags are
    // masked off.
    block.setAlignment(align & Qt::AlignHorizontal_Mask);
    cursor.setBlockFormat(block);
    for (const TReportTextRun &run : ParseRichText(memo.text, memo.font)) {
        QTextCharFormat format;
        // Each run states only its differences, which are laid over the cell's own font before the
        // scaling to millimetres.
        const TReportFont font = run.FontOver(memo.font);
        format.setFont(fontInMm(font, painter));
        format.setForeground(font.color);
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        // A new block starts between pieces, not before the first one, so a run without a line
        // break goes on in the line of the run before it. "a\nb" gives two blocks, and both carry
        // the alignment.
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block);
            cursor.insertText(pieces[i], format);
        }
    }
    painter.save();
    painter.translate(inner.topLeft());
    // The rectangle is relative to the translated origin and clips what does not fit between the
    // cell's gaps.
    document.drawContents(&painter, QRectF(QPointF(0, 0), inner.size()));
    painter.restore();
}

} // namespace

// ---- Bands ----------------------------------------------------------------------------------------

TReportDesignBandItem::TReportDesignBandItem(TReportDesignScene &scene, QString bandName, QString caption, const QRectF &strip)
    : m_scene(scene), m_bandName(std::move(bandName)), m_caption(std::move(caption)), m_strip(strip)
{
    // With the item at the origin its own coordinates equal scene coordinates, so the mouse
    // handlers can compare event->pos() with m_strip directly.
    setPos(0, 0);
    // Elements get z values from 1 up, so a band stays behind them and they get the mouse first.
    setZValue(-1);
    setAcceptHoverEvents(true);
}

QRectF TReportDesignBandItem::boundingRect() const
{
    // Qt sends mouse events only inside this area, so it must take in the caption and the lower
    // reach of the height handle. A strip from y 14 to 34 gives 10 to 35.2.
    return m_strip.adjusted(0, -CaptionHeight, 0, HandleReach);
}

void TReportDesignBandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const bool selected = m_scene.Document().SelectedBand().compare(m_bandName, Qt::CaseInsensitive) == 0;
    const QRectF caption(m_strip.left(), m_strip.top() - CaptionHeight, m_strip.width(), CaptionHeight);
    painter->fillRect(caption, selected ? QColor(0xB8, 0xD0, 0xF0) : QColor(0xE4, 0xE8, 0xEE));
    painter->setPen(hairline(QColor(0x55, 0x5F, 0x6E)));
    TReportFont font;
    font.size = 7;
    painter->setFont(fontInMm(font, *painter));
    painter->drawText(caption.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    painter->setPen(hairline(QColor(0x9A, 0xA4, 0xB2), Qt::DashLine));
    painter->drawRect(m_strip);
    // The lower edge is the handle of the band's height.
    painter->setPen(hairline(selected ? QColor(0x1E, 0x5A, 0xB4) : QColor(0x70, 0x78, 0x84)));
    painter->drawLine(m_strip.bottomLeft(), m_strip.bottomRight());
}

bool TReportDesignBandItem::onLowerEdge(const QPointF &pos) const
{
    return std::abs(pos.y() - m_strip.bottom()) <= HandleReach && pos.x() >= m_strip.left() && pos.x() <= m_strip.right();
}

void TReportDesignBandItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(onLowerEdge(event->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void TReportDesignBandItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The edge is tested before the caption, so that a band of little or no height can still be
    // pulled open.
    if (onLowerEdge(event->pos())) {
        m_resizing = true;
        event->accept();
        return;
    }
    if (event->pos().y() < m_strip.top()) {
        // This comes first because it can fire selectionChanged, through which the scene writes an
        // empty object list to the document. The choice of the band has to be the last word.
        m_scene.clearSelection();
        m_scene.Document().SelectBand(m_bandName);
        event->accept();
        return;
    }
    // The strip itself belongs to the rubber band of the view.
    event->ignore();
}

void TReportDesignBandItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing)
        return;
    const double lowest = m_scene.LowestObjectBottom(m_bandName);
    // The band cannot become lower than its lowest object, and that limit is not snapped. With a 5
    // mm grid, a pull to 19.3 gives 20, but 22 if an object ends at 22.
    const double height = std::max(lowest, m_scene.SnapLength(event->pos().y() - m_strip.top()));
    // Qt needs this call before the bounding rectangle changes, or its index keeps the old area.
    prepareGeometryChange();
    m_strip.setHeight(height);
    update();
}

void TReportDesignBandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseReleaseEvent(event);
        return;
    }
    m_resizing = false;
    m_scene.CommitBandHeight(m_bandName, m_strip.height());
}

// ---- Elements -------------------------------------------------------------------------------------

TReportDesignElementItem::TReportDesignElementItem(TReportDesignScene &scene, QString objectName, const QRectF &box)
    : m_scene(scene), m_objectName(std::move(objectName)), m_size(box.size())
{
    // The position is set before the flags, so itemChange is not asked about it and an element
    // that lies off the grid keeps its exact place.
    setPos(box.topLeft());
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

// An empty message takes the mark and the tooltip away again, as paint draws the mark only for a
// text.
void TReportDesignElementItem::SetProblem(const QString &message)
{
    m_problem = message;
    setToolTip(message);
    update();
}

QRectF TReportDesignElementItem::boundingRect() const
{
    // Lines have no width or height; handles reach out of the box.
    const double pad = HandleSize;
    return QRectF(QPointF(0, 0), m_size).adjusted(-pad, -pad, pad, pad);
}

QRectF TReportDesignElementItem::handleRect(Handle handle) const
{
    // Each handle is a square centred on its point of the edge. On an element of 30 by 10 the
    // right one spans x 29.3 to 30.7 and y 4.3 to 5.7.
    const double s = HandleSize;
    switch (handle) {
    case Handle::Right: return {m_size.width() - s / 2, m_size.height() / 2 - s / 2, s, s};
    case Handle::Bottom: return {m_size.width() / 2 - s / 2, m_size.height() - s / 2, s, s};
    case Handle::BottomRight: return {m_size.width() - s / 2, m_size.height() - s / 2, s, s};
    case Handle::None: break;
    }
    return {};
}

TReportDesignElementItem::Handle TReportDesignElementItem::HandleAt(const QPointF &itemPos) const
{
    if (!isSelected())
        return Handle::None;
    // The corner is tried first because the squares overlap on small elements. On a line of zero
    // height the right handle and the corner coincide, and the corner wins, so the line can still
    // be given a slope.
    for (Handle handle : {Handle::BottomRight, Handle::Right, Handle::Bottom})
        if (handleRect(handle).contains(itemPos))
            return handle;
    return Handle::None;
}

void TReportDesignElementItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const TReportObject *object = m_scene.Document().Definition().FindObject(m_objectName);
    // The rebuild after a change is queued, so a paint may come while the object is already gone
    // from the definition.
    if (!object)
        return;
    const QRectF box(QPointF(0, 0), m_size);
    if (object->fill.isValid())
        painter->fillRect(box, object->fill);
    switch (object->Kind()) {
    case TReportObjectKind::Memo: {
        const auto &memo = static_cast<const TReportMemo &>(*object);
        painter->save();
        // The clip holds long text inside the box; save and restore keep it from cutting off the
        // frame and the handles drawn later.
        painter->setClipRect(box);
        painter->setFont(fontInMm(memo.font, *painter));
        painter->setPen(memo.font.color);
        Qt::Alignment align = memo.horzAlign == THorzAlign::Center  ? Qt::AlignHCenter
                              : memo.horzAlign == THorzAlign::Right ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
        align |= memo.vertAlign == TVertAlign::Center ? Qt::AlignVCenter
                 : memo.vertAlign == TVertAlign::Bottom ? Qt::AlignBottom
                                                        : Qt::AlignTop;
        const QRectF inner = box.adjusted(memo.gapX, memo.gapY, -memo.gapX, -memo.gapY);
        if (memo.richText)
            paintRich(*painter, memo, inner, align);
        else
            painter->drawText(inner, static_cast<int>(align) | (memo.wordWrap ? Qt::TextWordWrap : 0), memo.text);
        painter->restore();
        break;
    }
    case TReportObjectKind::Line: {
        const auto &line = static_cast<const TReportLine &>(*object);
        QPen pen(line.color, line.penWidth);
        painter->setPen(pen);
        // A line runs along the diagonal of its box, so zero height makes it horizontal and zero
        // width vertical.
        painter->drawLine(box.topLeft(), box.bottomRight());
        break;
    }
    // A shape adds nothing here: its fill is already painted and its frame follows below.
    case TReportObjectKind::Shape:
        break;
    case TReportObjectKind::Picture: {
        const auto &picture = static_cast<const TReportPicture &>(*object);
        // A null image is stored as well, so data that does not decode is tried once and not at
        // each paint. New picture data is seen because a rebuild makes a new item.
        if (!m_image)
            m_image = picture.imageData.isEmpty() ? QImage() : QImage::fromData(picture.imageData);
        if (!m_image->isNull()) {
            // The image is stretched to the box, whatever its own proportions.
            painter->drawImage(box, *m_image);
        } else {
            painter->setPen(hairline(Qt::gray));
            painter->drawLine(box.topLeft(), box.bottomRight());
            painter->drawLine(box.bottomLeft(), box.topRight());
            if (!picture.fieldName.isEmpty()) {
                TReportFont font;
                font.size = 7;
                painter->setFont(fontInMm(font, *painter));
                painter->drawText(box, Qt::AlignCenter, QStringLiteral("%1.%2").arg(picture.dataSetName, picture.fieldName));
            }
        }
        break;
    }
    }
    // The frame as it prints; without one, a faint outline so that the element can be found.
    if (object->frame.sides != FrameNone) {
        QPen pen(object->frame.color, object->frame.width);
        painter->setPen(pen);
        if (object->frame.Has(FrameLeft))
            painter->drawLine(box.topLeft(), box.bottomLeft());
        if (object->frame.Has(FrameTop))
            painter->drawLine(box.topLeft(), box.topRight());
        if (object->frame.Has(FrameRight))
            painter->drawLine(box.topRight(), box.bottomRight());
        if (object->frame.Has(FrameBottom))
            painter->drawLine(box.bottomLeft(), box.bottomRight());
    } else if (object->Kind() != TReportObjectKind::Line) {
        painter->setPen(hairline(QColor(0xC0, 0xC6, 0xCE), Qt::DotLine));
        painter->drawRect(box);
    }
    // The problem mark and then the selection go last, so that no fill, content or frame covers
    // them.
    if (!m_problem.isEmpty()) {
        painter->setPen(hairline(Qt::red, Qt::DashLine));
        painter->drawRect(box);
    }
    if (isSelected()) {
        painter->setPen(hairline(QColor(0x1E, 0x5A, 0xB4), Qt::DashLine));
        painter->drawRect(box);
        painter->setPen(hairline(QColor(0x1E, 0x5A, 0xB4)));
        for (Handle handle : {Handle::Right, Handle::Bottom, Handle::BottomRight})
            painter->fillRect(handleRect(handle), QColor(0x1E, 0x5A, 0xB4));
    }
}

QVariant TReportDesignElementItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Qt asks before it moves the item and uses the returned point instead of its own. The item
    // has no parent, so this is a scene position, and it is the top-left corner that snaps.
    if (change == ItemPositionChange && scene())
        return m_scene.Snapped(value.toPointF());
    return QGraphicsItem::itemChange(change, value);
}

void TReportDesignElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    switch (HandleAt(event->pos())) {
    case Handle::Right: setCursor(Qt::SizeHorCursor); break;
    case Handle::Bottom: setCursor(Qt::SizeVerCursor); break;
    case Handle::BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case Handle::None: setCursor(Qt::SizeAllCursor); break;
    }
}

void TReportDesignElementItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_scene.PendingInsert()) {
        event->ignore();  // the scene places the new element
        return;
    }
    m_resizing = event->button() == Qt::LeftButton ? HandleAt(event->pos()) : Handle::None;
    if (m_resizing != Handle::None) {
        event->accept();
        return;
    }
    // Qt moves all selected elements together, so every element notes its start, not just the one
    // pressed. CommitMove later tells by it which ones have moved.
    for (QGraphicsItem *item : m_scene.items())
        if (auto *element = dynamic_cast<TReportDesignElementItem *>(item))
            element->m_dragStart = element->pos();
    // Shift+click adds to the selection, as in office suites (Qt's own key for it is Ctrl).
    if (event->modifiers() & Qt::ShiftModifier)
        event->setModifiers(event->modifiers() | Qt::ControlModifier);
    QGraphicsItem::mousePressEvent(event);
}

void TReportDesignElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizing == Handle::None) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    const QPointF corner = m_scene.Snapped(event->scenePos());
    // The top-left corner stays fixed and the size follows the pointer, never below zero. For an
    // element at (20, 30) and a corner at (45, 38), the right handle gives width 25, the bottom
    // one height 8, and the corner both.
    QSizeF size = m_size;
    if (m_resizing != Handle::Bottom)
        size.setWidth(std::max(0.0, corner.x() - pos().x()));
    if (m_resizing != Handle::Right)
        size.setHeight(std::max(0.0, corner.y() - pos().y()));
    prepareGeometryChange();
    m_size = size;
    update();
}

void TReportDesignElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizing != Handle::None) {
        // The state ends before the commit, so the next press starts afresh whatever the commit
        // does.
        m_resizing = Handle::None;
        m_scene.CommitResize(m_objectName, Box());
        return;
    }
    // Qt settles a click with the modifier held at release as well, so Shift has to be mapped here
    // just as in the press.
    if (event->modifiers() & Qt::ShiftModifier)
        event->setModifiers(event->modifiers() | Qt::ControlModifier);
    QGraphicsItem::mouseReleaseEvent(event);
    // A plain click gets here too; its elements still stand at their drag start, so nothing is
    // committed.
    m_scene.CommitMove();
}

} // namespace zelto
