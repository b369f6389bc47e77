#pragma once
// The design surface: the scene of a page at a zoom (1.0: real size on the screen), rulers in
// millimetres along the top and the left, Ctrl+wheel zoom, rubber-band selection and the keys that move
// (arrows; Ctrl: by a tenth of a millimetre) and resize (Shift+arrows) the selection.

#include <QGraphicsView>

namespace zelto {

class TReportDesignScene;
class TReportDesignRuler;

class TReportDesignView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit TReportDesignView(TReportDesignScene &scene, QWidget *parent = nullptr);

    TReportDesignScene &DesignScene() const { return m_scene; }
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    void ZoomToWidth();
    void ZoomToActualSize() { SetZoom(1.0); }
    //! Screen pixels per millimetre at zoom 1.0.
    double PixelsPerMm() const;
    //! Where a point of the scene (mm) is in the viewport, and the way back.
    QPoint ViewportPoint(const QPointF &scenePos) const { return mapFromScene(scenePos); }

    static constexpr int RulerSize = 20;

signals:
    void ZoomChanged(double zoom);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyZoom();

    TReportDesignScene &m_scene;
    TReportDesignRuler *m_top = nullptr;
    TReportDesignRuler *m_left = nullptr;
    double m_zoom = 1.0;
};

} // namespace zelto
