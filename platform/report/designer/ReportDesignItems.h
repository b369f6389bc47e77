#pragma once
// The graphics items of the design scene: a band's strip and an element. They hold names, not
// objects: what they show is read from the document each time the scene rebuilds.

#include <QGraphicsItem>
#include <QImage>
#include <optional>
#include <QString>

namespace zelto {

class TReportDesignScene;

class TReportDesignBandItem : public QGraphicsItem
{
public:
    //! `strip`: the band's area in the scene (mm); its caption is drawn above it.
    TReportDesignBandItem(TReportDesignScene &scene, QString bandName, QString caption, const QRectF &strip);

    const QString &BandName() const { return m_bandName; }
    QRectF Strip() const { return m_strip; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    static constexpr double CaptionHeight = 4.0;  //!< mm above the strip
    static constexpr double HandleReach = 1.2;    //!< mm above and below the lower edge that grab it

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool onLowerEdge(const QPointF &pos) const;

    TReportDesignScene &m_scene;
    QString m_bandName;
    QString m_caption;
    QRectF m_strip;
    bool m_resizing = false;
};

class TReportDesignElementItem : public QGraphicsItem
{
public:
    //! `box`: the object's box in the scene (mm); the item sits at its top-left corner.
    TReportDesignElementItem(TReportDesignScene &scene, QString objectName, const QRectF &box);

    const QString &ObjectName() const { return m_objectName; }
    QRectF Box() const { return QRectF(pos(), m_size); }
    //! Where the item was when the current drag began.
    QPointF DragStart() const { return m_dragStart; }
    //! The cell's text does not parse: the item is marked and says why.
    void SetProblem(const QString &message);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    static constexpr double HandleSize = 1.4;  //!< mm

    enum class Handle { None, Right, Bottom, BottomRight };
    //! The resize handle under a point of the item (only a selected item has handles).
    Handle HandleAt(const QPointF &itemPos) const;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF handleRect(Handle handle) const;

    TReportDesignScene &m_scene;
    QString m_objectName;
    QSizeF m_size;
    QString m_problem;
    mutable std::optional<QImage> m_image;  // a picture's stored image, decoded on first paint
    QPointF m_dragStart;
    Handle m_resizing = Handle::None;
};

} // namespace zelto
