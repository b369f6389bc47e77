#pragma once
// A chart's legend and category labels shown whole. The chart's own legend and category axis cut long
// texts to the room they give each ("Capital Solid..."), so those texts are drawn here: each category's
// name under its place on the plot, wrapped to the width of that place; then the axis title; then the
// series' names, each beside its colour, as many to a line as fit and wrapped when one alone does not.

#include <QObject>
#include <QStringList>
#include <QVector>

class QBarCategoryAxis;
class QGraphicsRectItem;
class QGraphicsTextItem;
class QChart;

namespace zelto::grafica {

class TextosGrafica : public QObject
{
public:
    //! After the chart has its series (their colours are the chart's by then). `ejeX` may be null (a
    //! pie); `leyenda` off shows no legend. The object is the chart's and goes with it.
    TextosGrafica(QChart *chart, QBarCategoryAxis *ejeX, bool leyenda);

private:
    void acomodar();

    QChart *m_chart;
    QBarCategoryAxis *m_ejeX;
    QVector<QGraphicsTextItem *> m_categorias;
    QGraphicsTextItem *m_tituloX = nullptr;
    struct Entrada
    {
        QGraphicsRectItem *marca;
        QGraphicsTextItem *texto;
    };
    QVector<Entrada> m_entradas;
    bool m_acomodando = false;
};

} // namespace zelto::grafica
