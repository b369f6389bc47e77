#include "suite/siblings/grafica/TextosGrafica.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QTextDocument>
#include <QTextOption>
#include <QXYSeries>

namespace zelto::grafica {

namespace {

constexpr double kMarca = 10.0;    // the colour square, px
constexpr double kHueco = 4.0;     // between square and name
constexpr double kEntreNombres = 16.0;
constexpr double kBorde = 8.0;

} // namespace

TextosGrafica::TextosGrafica(QChart *chart, QBarCategoryAxis *ejeX, bool leyenda)
    : QObject(chart), m_chart(chart), m_ejeX(ejeX)
{
    chart->legend()->setVisible(false);
    if (ejeX) {
        const auto texto = [&](const QString &t, const QFont &fuente, const QColor &color, Qt::Alignment alineacion) {
            auto *item = new QGraphicsTextItem(chart);
            item->setFont(fuente);
            item->setDefaultTextColor(color);
            item->setPlainText(t);
            QTextOption opcion = item->document()->defaultTextOption();
            opcion.setAlignment(alineacion);
            opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            item->document()->setDefaultTextOption(opcion);
            return item;
        };
        for (const QString &c : ejeX->categories())
            m_categorias.append(texto(c, ejeX->labelsFont(), ejeX->labelsColor(), Qt::AlignHCenter));
        ejeX->setLabelsVisible(false);
        if (!ejeX->titleText().isEmpty()) {
            m_tituloX = texto(ejeX->titleText(), ejeX->titleFont(), ejeX->titleBrush().color(), Qt::AlignHCenter);
            ejeX->setTitleVisible(false);
        }
    }
    if (leyenda) {
        QVector<std::pair<QString, QBrush>> nombres;
        for (QAbstractSeries *serie : chart->series()) {
            if (auto *barras = qobject_cast<QAbstractBarSeries *>(serie)) {
                for (QBarSet *set : barras->barSets())
                    nombres.append({set->label(), set->brush().style() == Qt::NoBrush ? QBrush(set->color()) : set->brush()});
            } else if (auto *torta = qobject_cast<QPieSeries *>(serie)) {
                for (QPieSlice *porcion : torta->slices())
                    nombres.append({porcion->label(), porcion->brush().style() == Qt::NoBrush ? QBrush(porcion->color()) : porcion->brush()});
            } else if (auto *area = qobject_cast<QAreaSeries *>(serie)) {
                nombres.append({area->name(), QBrush(area->color())});
            } else if (auto *xy = qobject_cast<QXYSeries *>(serie)) {
                nombres.append({xy->name(), QBrush(xy->color())});
            }
        }
        const QFont fuente = chart->legend()->font();
        for (const auto &[nombre, brocha] : nombres) {
            auto *marca = new QGraphicsRectItem(0, 0, kMarca, kMarca, chart);
            marca->setBrush(brocha);
            marca->setPen(QPen(Qt::NoPen));
            auto *texto = new QGraphicsTextItem(chart);
            texto->setFont(fuente);
            texto->setDefaultTextColor(chart->legend()->labelColor());
            texto->setPlainText(nombre);
            m_entradas.append({marca, texto});
        }
    }
    connect(chart, &QChart::geometryChanged, this, &TextosGrafica::acomodar);
    connect(chart, &QChart::plotAreaChanged, this, &TextosGrafica::acomodar);
    acomodar();
}

void TextosGrafica::acomodar()
{
    if (m_acomodando)
        return;
    m_acomodando = true;
    const QSizeF tam = m_chart->size();
    const double ancho = std::max(50.0, tam.width() - 2 * kBorde);

    // The names, as many to a line as fit; one too wide for a line alone wraps within it.
    struct Lugar
    {
        double x, y;
    };
    QVector<Lugar> lugares;
    double x = 0, y = 0, altoLinea = 0;
    for (const Entrada &e : m_entradas) {
        e.texto->setTextWidth(-1);
        double anchoTexto = e.texto->boundingRect().width();
        const double libre = ancho - kMarca - kHueco;
        if (anchoTexto > libre) {
            e.texto->setTextWidth(libre);
            anchoTexto = libre;
        }
        const double anchoEntrada = kMarca + kHueco + anchoTexto;
        if (x > 0 && x + anchoEntrada > ancho) {
            x = 0;
            y += altoLinea;
            altoLinea = 0;
        }
        lugares.append({x, y});
        x += anchoEntrada + kEntreNombres;
        altoLinea = std::max(altoLinea, e.texto->boundingRect().height());
    }
    const double altoLeyenda = m_entradas.isEmpty() ? 0.0 : y + altoLinea;

    // Each category's name under its place, as wide as the place; then the axis title.
    const QRectF plot = m_chart->plotArea();
    double altoCategorias = 0;
    if (!m_categorias.isEmpty()) {
        const double lugar = plot.width() / m_categorias.size();
        // Upright when every word fits its place; otherwise the names stand on end, each as long as it
        // is up to a third of the chart's height, wrapped beyond that.
        bool deCanto = false;
        for (QGraphicsTextItem *c : m_categorias) {
            const QFontMetricsF medida(c->font());
            for (const QString &palabra : c->toPlainText().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                deCanto = deCanto || medida.horizontalAdvance(palabra) + 8.0 > lugar;
        }
        for (qsizetype i = 0; i < m_categorias.size(); ++i) {
            QGraphicsTextItem *c = m_categorias[i];
            // On end, a name ends at the axis; upright, it stands centred under its place.
            QTextOption opcion = c->document()->defaultTextOption();
            opcion.setAlignment(deCanto ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignHCenter);
            c->document()->setDefaultTextOption(opcion);
            c->setTextWidth(-1);
            if (deCanto) {
                const double largo = std::min(c->boundingRect().width(), std::max(60.0, tam.height() / 3.0));
                c->setTextWidth(largo);
                c->setRotation(-90);
                const double grueso = c->boundingRect().height();
                c->setPos(plot.left() + (i + 0.5) * lugar - grueso / 2, plot.bottom() + 4.0 + largo);
                altoCategorias = std::max(altoCategorias, largo);
            } else {
                c->setRotation(0);
                c->setTextWidth(std::max(8.0, lugar - 2.0));
                c->setPos(plot.left() + i * lugar + 1.0, plot.bottom() + 4.0);
                altoCategorias = std::max(altoCategorias, c->boundingRect().height());
            }
        }
    }
    double altoTitulo = 0;
    if (m_tituloX) {
        m_tituloX->setTextWidth(plot.width());
        m_tituloX->setPos(plot.left(), plot.bottom() + 4.0 + altoCategorias);
        altoTitulo = m_tituloX->boundingRect().height();
    }

    // The plot gives the texts under it their room at the foot of the chart.
    QMargins margenes = m_chart->margins();
    const int abajo = int(std::ceil(altoCategorias + altoTitulo + altoLeyenda + (m_entradas.isEmpty() ? 0 : kBorde))) + 4;
    if (margenes.bottom() != abajo) {
        margenes.setBottom(abajo);
        m_chart->setMargins(margenes);
    }
    const double arriba = tam.height() - altoLeyenda - kBorde;
    for (qsizetype i = 0; i < m_entradas.size(); ++i) {
        const Entrada &e = m_entradas[i];
        const double alto = e.texto->boundingRect().height();
        e.texto->setPos(kBorde + lugares[i].x + kMarca + kHueco, arriba + lugares[i].y);
        e.marca->setPos(kBorde + lugares[i].x, arriba + lugares[i].y + std::min(alto, 20.0) / 2 - kMarca / 2);
    }
    m_acomodando = false;
}

} // namespace zelto::grafica
