#pragma once
// The sheet of one laid-out page on screen, at a zoom factor (1.0: its real size on the screen).

#include "platform/report/PreparedPage.h"

#include <QImage>
#include <QWidget>

namespace zelto {

class TReportPageView : public QWidget
{
    Q_OBJECT

public:
    explicit TReportPageView(QWidget *parent = nullptr);

    //! Shows the page (not owned; it must outlive the view or be replaced) at the zoom.
    void SetPage(const TPreparedPage *page, double zoom);
    //! A box of the page (mm) marked over the sheet, as a find leaves it; an empty box marks nothing.
    void SetHighlight(const QRectF &boxMm);
    QRectF Highlight() const { return m_highlight; }
    const QImage &PageImage() const { return m_image; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int Border = 12;
    QImage m_image;
    QRectF m_highlight;
    double m_dotsPerMm = 0.0;
};

} // namespace zelto
