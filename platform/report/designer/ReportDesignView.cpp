/*
 * Keeps the scene in millimetres and puts zoom and screen density into the view's transform alone,
 * so the rulers can ask the view where a millimetre falls instead of scaling for themselves. Each
 * zoom change goes through SetZoom into applyZoom. Zooming and scrolling repaint both rulers, and
 * resizing lays them out again beside the viewport. Arrow keys bypass the scene's items and go to
 * the document as a move or resize of its selection.
 */
#include "platform/report/designer/ReportDesignView.h"

#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/report/designer/ReportDesignScene.h"
#include "platform/ui/Guarded.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace zelto {

//! A ruler along one side of the view: a tick every millimetre, longer ones at 5 and 10, the
//! centimetres numbered, zero at the sheet's edge.
class TReportDesignRuler : public QWidget
{
public:
    TReportDesignRuler(TReportDesignView &view, Qt::Orientation orientation)
        : QWidget(&view), m_view(view), m_orientation(orientation)
    {
        setObjectName(orientation == Qt::Horizontal ? QStringLiteral("RulerHorizontal") : QStringLiteral("RulerVertical"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF2, 0xF3, 0xF5));
        painter.setPen(QColor(0x50, 0x58, 0x64));
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        const double length = m_orientation == Qt::Horizontal ? m_view.DesignScene().SheetRect().width()
                                                              : m_view.DesignScene().SheetRect().height();
        // Ticks are thinned by their real spacing: at 96 dots per inch a millimetre is about 3.78
        // pixels, so zoom 1.0 draws each one, while zoom 0.5 gives 1.89 and draws every fifth.
        const double perMm = m_view.PixelsPerMm() * m_view.Zoom();
        const int every = perMm < 2.0 ? 5 : 1;  // at small zooms the millimetres would run together
        for (int mm = 0; mm <= static_cast<int>(length); mm += every) {
            // A viewport coordinate serves directly as a ruler coordinate because resizeEvent
            // starts each ruler level with the viewport and gives it the same length. Changing
            // that layout would shift the ticks against the page.
            const QPoint at = m_view.ViewportPoint(m_orientation == Qt::Horizontal ? QPointF(mm, 0) : QPointF(0, mm));
            const int pos = m_orientation == Qt::Horizontal ? at.x() : at.y();
            const int tick = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
            if (m_orientation == Qt::Horizontal) {
                painter.drawLine(pos, height() - tick, pos, height());
                if (mm % 10 == 0)
                    painter.drawText(pos + 2, 10, QString::number(mm / 10));
            } else {
                painter.drawLine(width() - tick, pos, width(), pos);
                if (mm % 10 == 0)
                    painter.drawText(1, pos + 10, QString::number(mm / 10));
            }
        }
    }

private:
    TReportDesignView &m_view;
    Qt::Orientation m_orientation;
};

TReportDesignView::TReportDesignView(TReportDesignScene &scene, QWidget *parent)
    : QGraphicsView(&scene, parent), m_scene(scene)
{
    setObjectName(QStringLiteral("VistaDiseno"));
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setAcceptDrops(true);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportMargins(RulerSize, RulerSize, 0, 0);
    // Both rulers must exist before applyZoom, which updates them through these pointers.
    m_top = new TReportDesignRuler(*this, Qt::Horizontal);
    m_left = new TReportDesignRuler(*this, Qt::Vertical);
    applyZoom();
}

double TReportDesignView::PixelsPerMm() const
{
    return logicalDpiX() / 25.4;
}

void TReportDesignView::SetZoom(double zoom)
{
    // Listeners receive the limited value, not the one asked for: a request for 20 stores and
    // reports 8.0.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    applyZoom();
    emit ZoomChanged(m_zoom);
}

void TReportDesignView::ZoomToWidth()
{
    // The 6 mm are spare width around the sheet: a 210 mm sheet at 96 dots per inch needs about
    // 816 pixels, so a viewport 408 pixels wide gives a zoom near 0.5.
    const double needed = (m_scene.SheetRect().width() + 6.0) * PixelsPerMm();
    if (needed > 0)
        SetZoom(viewport()->width() / needed);
}

void TReportDesignView::applyZoom()
{
    const double scale = m_zoom * PixelsPerMm();
    // Replaces the transform instead of multiplying the current one, so repeated zooms do not
    // build up.
    setTransform(QTransform::fromScale(scale, scale));
    m_top->update();
    m_left->update();
}

void TReportDesignView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units, so it multiplies the zoom by 1.15 and a notch back divides
        // it by the same; part notches from fine wheels scale in proportion.
        SetZoom(m_zoom * std::pow(1.15, event->angleDelta().y() / 120.0));
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void TReportDesignView::keyPressEvent(QKeyEvent *event)
{
    TReportDesignDocument &document = m_scene.Document();
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    // The floor of 0.1 mm keeps the arrows working when the grid step is zero. Ctrl combines with
    // Shift: Ctrl+Shift+Right widens by 0.1 mm.
    const double step = (event->modifiers() & Qt::ControlModifier) ? 0.1 : std::max(0.1, m_scene.GridStep());
    double dx = 0.0;
    double dy = 0.0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: QGraphicsView::keyPressEvent(event); return;
    }
    // With no object selected the arrows keep their usual meaning in the base view, such as
    // scrolling.
    if (document.SelectedObjects().isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    runGuarded([&] {
        if (resize)
            document.ResizeSelection(dx, dy);
        else
            document.MoveSelection(dx, dy);
    });
    event->accept();
}

void TReportDesignView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // The viewport's geometry is in the view's coordinates and already leaves out the margins, so
    // stepping back by RulerSize lands each ruler in the margin reserved by the constructor.
    const QRect area = viewport()->geometry();
    m_top->setGeometry(area.left(), area.top() - RulerSize, area.width(), RulerSize);
    m_left->setGeometry(area.left() - RulerSize, area.top(), RulerSize, area.height());
}

void TReportDesignView::scrollContentsBy(int dx, int dy)
{
    // The base call moves only the viewport's contents; the rulers lie outside it and must be
    // repainted to follow.
    QGraphicsView::scrollContentsBy(dx, dy);
    m_top->update();
    m_left->update();
}

} // namespace zelto
