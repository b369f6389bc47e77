// Preview, page set-up and print of the current grid ("Archivo" menu).
#include "framework/FormaMaestroImprimir.h"

#include "framework/FormaMaestro.h"
#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZeltoDBgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPageSize>
#include <QPrinter>
#include <QTableView>

namespace zelto {

namespace {

const QString kDatos = QStringLiteral("Grilla");
constexpr double kAltoFila = 5.0;

TReportMemo &celda(TReportBand &band, const QString &name, const QRectF &rect, const QString &text, bool expresion,
                   bool negrita = false, double puntos = 8)
{
    TReportMemo &memo = band.Add(std::make_unique<TReportMemo>(name, rect, text));
    // Titles and headings are the user's texts: brackets in them print as they stand.
    memo.allowExpressions = expresion;
    memo.font.size = puntos;
    memo.font.bold = negrita;
    memo.wordWrap = true;
    return memo;
}

void aplicarPagina(TReportPage &page, const QPageLayout &pagina)
{
    const QPageSize::PageSizeId id = pagina.pageSize().id();
    const QSizeF mm = pagina.pageSize().size(QPageSize::Millimeter);
    page.paper = id == QPageSize::A4 ? TPaperSize::A4 : id == QPageSize::Letter ? TPaperSize::Letter
               : id == QPageSize::Legal ? TPaperSize::Legal : TPaperSize::Custom;
    page.customWidth = std::min(mm.width(), mm.height());
    page.customHeight = std::max(mm.width(), mm.height());
    page.orientation = pagina.orientation() == QPageLayout::Landscape ? TPageOrientation::Landscape : TPageOrientation::Portrait;
    const QMarginsF m = pagina.margins(QPageLayout::Millimeter);
    page.marginLeft = m.left();
    page.marginTop = m.top();
    page.marginRight = m.right();
    page.marginBottom = m.bottom();
}

} // namespace

QPageLayout DisenoPaginaGrilla()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

std::unique_ptr<TReport> ReporteDeGrilla(const QTableView &grilla, const QString &titulo, const QPageLayout &pagina)
{
    const QAbstractItemModel *modelo = grilla.model();
    QList<int> columnas;
    int anchoPantalla = 0;
    if (modelo)
        for (int c = 0; c < modelo->columnCount(); ++c)
            if (!grilla.isColumnHidden(c) && grilla.columnWidth(c) > 0) {
                columnas << c;
                anchoPantalla += grilla.columnWidth(c);
            }

    auto report = std::make_unique<TReport>();
    report->Definition().name = titulo.trimmed().isEmpty() ? QStringLiteral("Grilla") : titulo.trimmed();
    TReportPage &page = report->Definition().AddPage();
    aplicarPagina(page, pagina);
    const double ancho = page.PrintableWidth();
    // The screen's proportions across the printable width.
    const double escala = anchoPantalla > 0 ? ancho / anchoPantalla : 0.0;

    TReportBand &encabezado = page.AddBand(TBandKind::PageHeader, QStringLiteral("PageHeader1"), 8 + kAltoFila + 2);
    celda(encabezado, QStringLiteral("MemTitulo"), {0, 0, ancho, 7}, report->Definition().name, false, true, 11);
    TReportBand &titulos = page.AddBand(TBandKind::ColumnHeader, QStringLiteral("ColumnHeader1"), kAltoFila + 1);
    TReportBand &datos = page.AddBand(TBandKind::MasterData, QStringLiteral("MasterData1"), kAltoFila);
    datos.dataSetName = kDatos;
    datos.stretch = true;
    titulos.stretch = true;
    titulos.masterBandName = datos.name;

    QStringList campos;
    double x = 0;
    for (int i = 0; i < columnas.size(); ++i) {
        const int c = columnas.at(i);
        const double w = grilla.columnWidth(c) * escala;
        const QString campo = QStringLiteral("C%1").arg(i);
        campos << campo;
        TReportMemo &t = celda(titulos, QStringLiteral("Titulo%1").arg(i), {x, 0, w, kAltoFila},
                               modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), false, true);
        t.frame.sides = FrameAll;
        t.stretchMode = TStretchMode::MaxHeight;
        TReportMemo &v = celda(datos, QStringLiteral("Valor%1").arg(i), {x, 0, w, kAltoFila},
                               QStringLiteral("[%1.%2]").arg(kDatos, campo), true);
        v.frame.sides = FrameAll;
        v.stretchMode = TStretchMode::Stretch;
        const Qt::Alignment alineacion = Qt::Alignment(modelo->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        if (alineacion & Qt::AlignRight)
            v.horzAlign = THorzAlign::Right;
        x += w;
    }
    TReportBand &pie = page.AddBand(TBandKind::PageFooter, QStringLiteral("PageFooter1"), 6);
    celda(pie, QStringLiteral("MemPagina"), {ancho - 60, 1, 60, 5}, QStringLiteral("Página [PAGE#] de [TOTALPAGES#]"), true)
        .horzAlign = THorzAlign::Right;
    TReportBand &resumen = page.AddBand(TBandKind::ReportSummary, QStringLiteral("ReportSummary1"), 6);
    celda(resumen, QStringLiteral("MemTotal"), {0, 1, ancho, 5}, QStringLiteral("TOTAL REGISTROS : [COUNT(MasterData1)]"), true, true);

    // The cells as the grid displays them (formats, pick lists, calculated columns), read now.
    auto filas = std::make_unique<TMemoryReportDataSource>(campos);
    if (modelo)
        for (int r = 0; r < modelo->rowCount(); ++r) {
            QVector<Variant> fila;
            for (int c : columnas)
                fila << Variant(modelo->data(modelo->index(r, c), Qt::DisplayRole).toString());
            filas->AppendRow(fila);
        }
    report->SetDataSource(kDatos, std::move(filas));
    return report;
}

QTableView *TfrmFormaMaestro::GrillaActual() const
{
    // The grid the user works in: the one holding the focus, else the master grid.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *g = qobject_cast<TDBGrid *>(w); g && isAncestorOf(g))
            return g;
    return DBGFrm;
}

void TfrmFormaMaestro::PresentacionPreliminar1Click()
{
    const std::unique_ptr<TReport> report = ReporteDeGrilla(*GrillaActual(), NotasZelto->TituloForma(), m_disenoGrilla);
    TReportPreview::Show(*report, this);
}

void TfrmFormaMaestro::PrepararPagina1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_disenoGrilla);
    if (PageSetup(printer))
        m_disenoGrilla = printer.pageLayout();
}

void TfrmFormaMaestro::Imprimir1Click()
{
    const std::unique_ptr<TReport> report = ReporteDeGrilla(*GrillaActual(), NotasZelto->TituloForma(), m_disenoGrilla);
    const std::unique_ptr<TPreparedReport> paginas = report->Prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_disenoGrilla);
    printer.setDocName(report->Definition().name);
    if (ChoosePrinter(printer, paginas->PageCount()))
        TReportExport::Print(*paginas, printer);
}

} // namespace zelto
