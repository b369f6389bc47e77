#pragma once
// One page of the definition drawn in millimetres: the sheet with its margins, each band as a strip
// with its name above it, each element as a thin view of its object. The scene rebuilds from the
// document after every change; mouse work (moving, resizing, band heights, drops from the data tree,
// placing a new element) ends in one change of the document.

#include "platform/report/ReportObject.h"

#include <QGraphicsScene>
#include <QHash>
#include <optional>

namespace zelto {

class TReportBand;
class TReportDesignDocument;
class TReportDesignElementItem;
class TReportDesignBandItem;

class TReportDesignScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit TReportDesignScene(TReportDesignDocument &document, QObject *parent = nullptr);
    ~TReportDesignScene() override;

    TReportDesignDocument &Document() const { return m_document; }

    //! Draws the document again now (it also happens by itself, queued, after every change).
    void Rebuild();

    // Where things are in the scene (mm): the page's sheet, a band's strip, an object's box.
    QRectF SheetRect() const { return m_sheet; }
    QRectF BandRect(const QString &bandName) const;
    QRectF ObjectRect(const QString &objectName) const;
    TReportDesignElementItem *ElementItem(const QString &objectName) const;
    TReportDesignBandItem *BandItem(const QString &bandName) const;
    //! The band whose caption, strip or the gap under it holds the point (empty: none).
    QString BandAt(const QPointF &scenePos) const;

    double GridStep() const { return m_grid; }
    void SetGridStep(double mm) { m_grid = mm; }
    bool SnapToGrid() const { return m_snap; }
    void SetSnapToGrid(bool on) { m_snap = on; }
    //! The point on the grid of its band, or on an edge or centre of an element that is not being moved
    //! when one is near (Alt held: as it is).
    QPointF Snapped(const QPointF &scenePos) const;
    double SnapLength(double mm) const;

    //! The next click on a band places a new element of this kind there.
    void BeginInsert(TReportObjectKind kind) { m_pendingInsert = kind; }
    std::optional<TReportObjectKind> PendingInsert() const { return m_pendingInsert; }

    // Ends of mouse work, called by the items.
    void CommitMove();
    void CommitResize(const QString &objectName, const QRectF &sceneRect);
    void CommitBandHeight(const QString &bandName, double height);
    //! The lowest bottom of a band's objects (a band may not be made shorter).
    double LowestObjectBottom(const QString &bandName) const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void scheduleRebuild();
    void syncSelectionFromScene();
    void syncSelectionToScene();
    void insertAt(TReportObjectKind kind, const QPointF &scenePos);

    TReportDesignDocument &m_document;
    QRectF m_sheet;
    QRectF m_printable;
    QHash<QString, TReportDesignBandItem *> m_bands;      // keyed upper-case
    QHash<QString, TReportDesignElementItem *> m_elements; // keyed upper-case
    double m_grid = 1.0;
    bool m_snap = true;
    bool m_syncing = false;
    bool m_rebuildQueued = false;
    std::optional<TReportObjectKind> m_pendingInsert;
};

} // namespace zelto
