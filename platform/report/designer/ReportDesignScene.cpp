#include "platform/report/designer/ReportDesignScene.h"

#include "platform/core/Exceptions.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportTextTemplate.h"
#include "platform/report/designer/ReportDataTreeModel.h"
#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/report/designer/ReportDesignItems.h"
#include "platform/report/designer/ReportElementTypes.h"
#include "platform/ui/Guarded.h"

#include <QApplication>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace zelto {

namespace {

// BandAt counts this gap to the band above it, so there is no dead space between two bands.
constexpr double kBandGap = 1.0;  // mm between a band's strip and the next band's caption

QString bandCaption(const TReportBand &band)
{
    // The band's kind is the index into this table, so the entries must stay in the order of
    // TBandKind, and a new kind needs an entry here.
    static const char *const kinds[] = {"Título del reporte", "Encabezado de página", "Encabezado de columnas",
                                        "Encabezado de grupo", "Datos maestro", "Datos de detalle", "Pie de grupo",
                                        "Pie de columnas", "Resumen del reporte", "Pie de página"};
    QString caption = QStringLiteral("%1: %2").arg(QString::fromUtf8(kinds[static_cast<int>(band.kind)]), band.name);
    // A data band called B1 that reads the data set Items shows as "Datos maestro: B1 (Items)".
    if (IsDataBand(band.kind) && !band.dataSetName.isEmpty())
        caption += QStringLiteral(" (%1)").arg(band.dataSetName);
    if (band.kind == TBandKind::GroupHeader && !band.condition.isEmpty())
        caption += QStringLiteral(" [%1]").arg(band.condition);
    return caption;
}

} // namespace

TReportDesignScene::TReportDesignScene(TReportDesignDocument &document, QObject *parent)
    : QGraphicsScene(parent), m_document(document)
{
    // An edit waits for the queued rebuild, while a change of selection reaches the items at once,
    // as it only sets flags on them.
    connect(&m_document, &TReportDesignDocument::Changed, this, &TReportDesignScene::scheduleRebuild);
    connect(&m_document, &TReportDesignDocument::SelectionChanged, this, &TReportDesignScene::syncSelectionToScene);
    connect(this, &QGraphicsScene::selectionChanged, this, &TReportDesignScene::syncSelectionFromScene);
    Rebuild();
}

TReportDesignScene::~TReportDesignScene()
{
    // The items go before the document may: their removal must not reach it.
    disconnect(this, &QGraphicsScene::selectionChanged, this, nullptr);
    clear();
}

void TReportDesignScene::scheduleRebuild()
{
    // Queued: the change may come from inside a mouse handler of an item that the rebuild replaces.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // The scene is the timer's context, so the call is dropped if the scene is destroyed first.
    // The flag is tested again because a direct Rebuild in the meantime has done the work and
    // cleared it.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            Rebuild();
    });
}

void TReportDesignScene::Rebuild()
{
    m_rebuildQueued = false;
    // Deleting selected items can fire selectionChanged. Without the flag that would empty the
    // document's selection, which has to survive the rebuild.
    m_syncing = true;
    // This deletes the items, so both maps hold dangling pointers until they are cleared right
    // after; nothing may look up an item in between.
    clear();
    m_bands.clear();
    m_elements.clear();

    const TReportPage &page = m_document.Page();
    const QSizeF sheet = page.SizeMm();
    m_printable = QRectF(page.marginLeft, page.marginTop, page.PrintableWidth(), page.PrintableHeight());
    // The y position runs down the page. With a top margin of 10 and bands 20 and 8 high, the
    // first caption takes 10 to 14 and its strip 14 to 34; after the gap the next caption takes 35
    // to 39 and its strip 39 to 47.
    double y = page.marginTop;
    for (const auto &band : page.bands) {
        y += TReportDesignBandItem::CaptionHeight;
        const QRectF strip(page.marginLeft, y, page.PrintableWidth(), band->height);
        auto *bandItem = new TReportDesignBandItem(*this, band->name, bandCaption(*band), strip);
        addItem(bandItem);
        // Keys are in upper case so that ElementItem and BandItem find names whatever their case.
        m_bands.insert(band->name.toUpper(), bandItem);
        int z = 0;
        for (const auto &object : band->objects) {
            const QRectF box(strip.left() + object->left, strip.top() + object->top, object->width, object->height);
            auto *element = new TReportDesignElementItem(*this, object->name, box);
            // The order in the band is the drawing order: later objects lie over earlier ones. The
            // count starts again in each band.
            element->setZValue(++z);
            if (object->Kind() == TReportObjectKind::Memo) {
                const auto &memo = static_cast<const TReportMemo &>(*object);
                try {
                    // The parsed template is thrown away; the call only finds out whether the text
                    // is valid, and the error text becomes the element's mark.
                    TReportTextTemplate::Parse(memo.text, memo.allowExpressions);
                } catch (const Exception &error) {
                    element->SetProblem(error.Message());
                }
            }
            addItem(element);
            m_elements.insert(object->name.toUpper(), element);
        }
        y = strip.bottom() + kBandGap;
    }
    // The sheet grows when the bands need more room than the paper has. With paper 297 high, y at
    // 310 and a bottom margin of 10, it becomes 320.
    m_sheet = QRectF(0, 0, sheet.width(), std::max(sheet.height(), y + page.marginBottom));
    setSceneRect(m_sheet.adjusted(-10, -10, 10, 10));
    // The flag must be down before the next call, which would otherwise return at once and leave
    // the new items unselected.
    m_syncing = false;
    syncSelectionToScene();
    update();
}

QRectF TReportDesignScene::BandRect(const QString &bandName) const
{
    const TReportDesignBandItem *item = BandItem(bandName);
    return item ? item->Strip() : QRectF();
}

// This is the item's box as it stands on the screen, so during a drag it can differ from the
// document. An unknown name gives a null rectangle.
QRectF TReportDesignScene::ObjectRect(const QString &objectName) const
{
    const TReportDesignElementItem *item = ElementItem(objectName);
    return item ? item->Box() : QRectF();
}

TReportDesignElementItem *TReportDesignScene::ElementItem(const QString &objectName) const
{
    // A missing key gives a null pointer, which callers have to check.
    return m_elements.value(objectName.toUpper());
}

TReportDesignBandItem *TReportDesignScene::BandItem(const QString &bandName) const
{
    return m_bands.value(bandName.toUpper());
}

QString TReportDesignScene::BandAt(const QPointF &scenePos) const
{
    // A band reaches from its caption to the gap under its strip.
    for (const TReportDesignBandItem *band : m_bands) {
        const QRectF strip = band->Strip();
        // Only y counts, so a point in the side margin still belongs to the band beside it. A
        // strip from 14 to 34 answers for y from 10 to 35.
        if (scenePos.y() >= strip.top() - TReportDesignBandItem::CaptionHeight && scenePos.y() <= strip.bottom() + kBandGap)
            return band->BandName();
    }
    return {};
}

double TReportDesignScene::SnapLength(double mm) const
{
    if (!m_snap || m_grid <= 0.0 || (QApplication::keyboardModifiers() & Qt::AltModifier))
        return mm;
    // This rounds to whole grid steps from zero, so callers subtract the origin they want first.
    // With a grid of 2, 7.3 gives 8.
    return std::round(mm / m_grid) * m_grid;
}

QPointF TReportDesignScene::Snapped(const QPointF &scenePos) const
{
    if (QApplication::keyboardModifiers() & Qt::AltModifier)
        return scenePos;
    const QString band = BandAt(scenePos);
    // The grid starts at the corner of the band's strip, so that positions stored in the band are
    // whole steps. Outside the bands it starts at the printable area.
    const QRectF strip = band.isEmpty() ? m_printable : BandRect(band);
    QPointF snapped(strip.left() + SnapLength(scenePos.x() - strip.left()), strip.top() + SnapLength(scenePos.y() - strip.top()));
    // The edges and centres of the elements that stay put pull harder than the grid.
    constexpr double reach = 0.8;
    // The limit shrinks with each match, so the nearest line wins. With strip left at 10.5, grid 1
    // and x at 23.2, the grid gives 23.5, but an element edge at 23.0 is only 0.2 away and takes
    // over. Both axes are decided separately and may follow different elements. This pull works
    // with the grid off too; only Alt stops it.
    double bestX = reach;
    double bestY = reach;
    for (const TReportDesignElementItem *element : m_elements) {
        // Selected elements are the ones being moved or resized; they would stick to their own
        // edges.
        if (element->isSelected())
            continue;
        const QRectF box = element->Box();
        for (double x : {box.left(), box.center().x(), box.right()})
            if (std::abs(x - scenePos.x()) < bestX) {
                bestX = std::abs(x - scenePos.x());
                snapped.setX(x);
            }
        for (double y : {box.top(), box.center().y(), box.bottom()})
            if (std::abs(y - scenePos.y()) < bestY) {
                bestY = std::abs(y - scenePos.y());
                snapped.setY(y);
            }
    }
    return snapped;
}

double TReportDesignScene::LowestObjectBottom(const QString &bandName) const
{
    // The heights come from the document, not from the items. A missing or empty band gives 0, so
    // it can be closed completely.
    const TReportBand *band = m_document.Page().FindBand(bandName);
    double lowest = 0.0;
    if (band)
        for (const auto &object : band->objects)
            lowest = std::max(lowest, object->top + object->height);
    return lowest;
}

// ---- Selection ------------------------------------------------------------------------------------

void TReportDesignScene::syncSelectionFromScene()
{
    if (m_syncing)
        return;
    // Keep the order of picking: names already selected first, as they were, then the new ones.
    QStringList now;
    // Qt returns the selected items in no set order, so the order of picking has to come from the
    // document's list.
    for (QGraphicsItem *item : selectedItems())
        if (auto *element = dynamic_cast<TReportDesignElementItem *>(item))
            now.append(element->ObjectName());
    QStringList ordered;
    for (const QString &name : m_document.SelectedObjects())
        if (now.contains(name))
            ordered.append(name);
    for (const QString &name : now)
        if (!ordered.contains(name))
            ordered.append(name);
    m_document.SelectObjects(ordered);
}

void TReportDesignScene::syncSelectionToScene()
{
    if (m_syncing)
        return;
    // Each setSelected can fire selectionChanged, and the half-applied selection would be written
    // back to the document.
    m_syncing = true;
    const QStringList &names = m_document.SelectedObjects();
    for (TReportDesignElementItem *element : m_elements)
        element->setSelected(names.contains(element->ObjectName(), Qt::CaseInsensitive));
    // Bands are not selectable for Qt; they compare their name with the document when painting, so
    // they need a repaint to show or drop the highlight.
    for (TReportDesignBandItem *band : m_bands)
        band->update();
    m_syncing = false;
}

// ---- Mouse work -----------------------------------------------------------------------------------

void TReportDesignScene::CommitMove()
{
    struct Move
    {
        QString name;
        QString band;
        QPointF at;  // in the band
    };
    // All moves are worked out from the items first and then written in one Change, so dragging
    // several elements is undone in one step.
    QVector<Move> moves;
    for (TReportDesignElementItem *element : m_elements) {
        // A null drag start means that no press has recorded one for this element.
        if (element->pos() == element->DragStart() || element->DragStart().isNull())
            continue;
        // The top-left corner alone decides the band, even when the rest of the element reaches
        // into the next one.
        const QString band = BandAt(element->pos());
        if (band.isEmpty())
            continue;
        const QRectF strip = BandRect(band);
        // Scene positions become positions in the band: (25, 45) over a strip at (10, 39) is
        // stored as (15, 6). A corner over the caption or the left margin is held at 0.
        moves.append({element->ObjectName(), band,
                      {std::max(0.0, element->pos().x() - strip.left()), std::max(0.0, element->pos().y() - strip.top())}});
    }
    if (moves.isEmpty())
        return;
    runGuarded([&] {
        m_document.Change(QStringLiteral("Mover"), [&](TReportDefinition &definition) {
            for (const Move &move : moves) {
                TReportBand *from = m_document.BandOf(move.name);
                TReportBand *to = definition.FindBand(move.band);
                if (!from || !to)
                    continue;
                // TakeObject gives up ownership and the new band takes it over. The object goes to
                // the end of the list and so lies in front there.
                if (from != to)
                    to->objects.push_back(from->TakeObject(move.name));
                TReportObject *object = to->FindObject(move.name);
                object->left = move.at.x();
                object->top = move.at.y();
            }
        });
    });
}

void TReportDesignScene::CommitResize(const QString &objectName, const QRectF &sceneRect)
{
    runGuarded([&] {
        m_document.Change(QStringLiteral("Cambiar tamaño"), [&](TReportDefinition &definition) {
            if (TReportObject *object = definition.FindObject(objectName)) {
                // Only the size is written, because the handles move the right and lower edges and
                // leave the top-left corner alone.
                object->width = sceneRect.width();
                object->height = sceneRect.height();
            }
        });
    });
}

void TReportDesignScene::CommitBandHeight(const QString &bandName, double height)
{
    runGuarded([&] {
        m_document.Change(QStringLiteral("Altura de banda"), [&](TReportDefinition &definition) {
            if (TReportBand *band = definition.FindBand(bandName))
                band->height = std::max(0.0, height);
        });
    });
    scheduleRebuild();  // also when nothing changed: the strip goes back to the band's height
}

void TReportDesignScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_pendingInsert && event->button() == Qt::LeftButton) {
        const TReportObjectKind kind = *m_pendingInsert;
        // The request is used up before the insert, so one press places one element, even if it
        // falls outside every band. The kind is copied out first for that reason.
        m_pendingInsert.reset();
        insertAt(kind, event->scenePos());
        event->accept();
        return;
    }
    QGraphicsScene::mousePressEvent(event);
    // A click on nothing (the sheet, a band's empty strip) leaves the page selected.
    if (!event->isAccepted())
        m_document.SelectObjects({});
}

void TReportDesignScene::insertAt(TReportObjectKind kind, const QPointF &scenePos)
{
    const QString bandName = BandAt(scenePos);
    if (bandName.isEmpty())
        return;
    const QRectF strip = BandRect(bandName);
    const QPointF at = Snapped(scenePos) - strip.topLeft();
    const TReportElementType &type = TReportElementTypes::Of(kind);
    // The name is fixed before the edit because both the edit and the selection after it need it.
    const QString name = m_document.UniqueName(type.namePrefix);
    runGuarded([&] {
        m_document.Change(QStringLiteral("Insertar %1").arg(type.caption), [&](TReportDefinition &definition) {
            TReportBand *band = definition.FindBand(bandName);
            std::unique_ptr<TReportObject> object = type.create();
            object->name = name;
            // The height is cut to what is left of the band: at y 17 in a band 20 high, a default
            // height of 5 becomes 3.
            object->SetRect(QRectF(std::max(0.0, at.x()), std::max(0.0, at.y()), type.defaultSize.width(),
                                   std::min(type.defaultSize.height(), std::max(band->height - std::max(0.0, at.y()), 0.0))));
            // At or below the band's end nothing is left, and the element would be invisible, so
            // it gets its default height after all. For a line zero height is valid.
            if (object->height <= 0.0 && kind != TReportObjectKind::Line)
                object->height = type.defaultSize.height();
            band->objects.push_back(std::move(object));
        });
        // The rebuild is still queued here, so no item has this name yet. The document keeps the
        // selection, and the rebuild puts it on the new item.
        m_document.SelectObjects({name});
    });
}

// ---- Drops from the data tree ----------------------------------------------------------------------

void TReportDesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    // Entering only checks the kind of data; whether there is a band under the pointer is left to
    // dragMoveEvent, which is asked at each step.
    event->setAccepted(TReportDataTreeModel::FromMime(event->mimeData()).has_value());
    if (event->isAccepted())
        event->setDropAction(Qt::CopyAction);
}

void TReportDesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    const bool ok = TReportDataTreeModel::FromMime(event->mimeData()).has_value() && !BandAt(event->scenePos()).isEmpty();
    event->setAccepted(ok);
    if (ok)
        event->setDropAction(Qt::CopyAction);
}

void TReportDesignScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    const auto dropped = TReportDataTreeModel::FromMime(event->mimeData());
    const QString bandName = BandAt(event->scenePos());
    if (!dropped || bandName.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QRectF strip = BandRect(bandName);
    const QPointF at = Snapped(event->scenePos()) - strip.topLeft();
    const QString cellName = m_document.UniqueName(QStringLiteral("Memo"));
    runGuarded([&] {
        m_document.Change(QStringLiteral("Insertar campo"), [&](TReportDefinition &definition) {
            TReportBand *band = definition.FindBand(bandName);
            const double height = band->height > 0.0 ? std::min(5.0, band->height) : 5.0;
            const QRectF box(std::max(0.0, at.x()), std::max(0.0, std::min(at.y(), band->height - height)), 30.0, height);
            auto cell = std::make_unique<TReportMemo>(cellName, box, dropped->insertText);
            cell->font.size = DesignerFontPoints;
            if (!dropped->numberFormat.isEmpty())
                cell->displayFormat = TReportDisplayFormat{TDisplayFormatKind::Number, dropped->numberFormat};
            if (!dropped->field.isEmpty() && IsDataBand(band->kind)) {
                if (band->dataSetName.isEmpty())
                    band->dataSetName = dropped->dataSet;
                // The field's heading goes to the column header of the band, when it has one.
                for (const auto &page : definition.pages)
                    for (const auto &header : page->bands)
                        if (header->kind == TBandKind::ColumnHeader &&
                            header->masterBandName.compare(band->name, Qt::CaseInsensitive) == 0) {
                            const QString headingName = QStringLiteral("%1Titulo").arg(cellName);
                            auto heading = std::make_unique<TReportMemo>(
                                headingName, QRectF(box.left(), 0.0, box.width(), std::min(5.0, std::max(header->height, 1.0))),
                                dropped->label);
                            heading->font.bold = true;
                            heading->font.size = DesignerFontPoints;
                            heading->allowExpressions = false;
                            header->objects.push_back(std::move(heading));
                        }
            }
            band->objects.push_back(std::move(cell));
        });
        m_document.SelectObjects({cellName});
    });
}

void TReportDesignScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, QColor(0x8C, 0x96, 0xA3));
    painter->fillRect(m_sheet, Qt::white);
    QPen margin(QColor(0xD0, 0xD6, 0xDE), 0, Qt::DashLine);
    margin.setCosmetic(true);
    painter->setPen(margin);
    // The margin frame follows a sheet that has grown past the paper. With a sheet of 320, a
    // printable bottom of 287 and a margin of 10, it reaches 23 mm further down; on a normal sheet
    // it adds nothing.
    painter->drawRect(m_printable.adjusted(0, 0, 0, std::max(0.0, m_sheet.height() - m_printable.bottom() - m_document.Page().marginBottom)));
    // A grid of zero must not get past here: the step would be 0 and the loops below would never
    // end.
    if (!m_snap || m_grid <= 0.0)
        return;
    // Grid dots every 5 steps, so that they stay readable at any zoom.
    QPen dot(QColor(0xC8, 0xCE, 0xD6), 0);
    dot.setCosmetic(true);
    painter->setPen(dot);
    const double step = m_grid * 5.0;
    const QRectF area = rect.intersected(m_printable);
    // Counting starts at the printable edge and not at the exposed area, so the dots keep their
    // places when only part of the view is repainted.
    for (double x = m_printable.left(); x <= area.right(); x += step) {
        if (x < area.left())
            continue;
        for (double y = m_printable.top(); y <= area.bottom(); y += step)
            if (y >= area.top())
                painter->drawPoint(QPointF(x, y));
    }
}

} // namespace zelto
