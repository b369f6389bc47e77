// Output of laid-out pages: the PDF carries the words and the pages, the printer honours its range,
// the preview pages and zooms.

#include "ReportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPageView.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TextosRecortados.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPageLayout>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

//! Three pages: 60 rows of 10 mm under a page header with the page number, a summary at the end.
std::unique_ptr<TReport> threePagesReport(const QString &header = QStringLiteral("LISTADO DE PRUEBA  Página [PAGE#] de [TOTALPAGES#]"))
{
    auto report = std::make_unique<TReport>();
    report->Definition().name = "Listado";
    TReportPage &page = report->Definition().AddPage();
    TReportMemo &title = AddMemo(page.AddBand(TBandKind::PageHeader, "PageHeader1", 10), "Titulo", {0, 0, 120, 6}, header);
    title.font.bold = true;
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 10);
    master.dataSetName = "Qry";
    AddMemo(master, "Nombre", {0, 0, 100, 6}, "[Qry.NOMBRE]").frame.sides = FrameAll;
    AddMemo(page.AddBand(TBandKind::ReportSummary, "Summary1", 8), "Total", {0, 0, 100, 6},
            "TOTAL REGISTROS : [COUNT(MasterData1)]");
    QVector<QVector<Variant>> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append({Variant(QStringLiteral("Señora Número %1").arg(i))});
    report->SetDataSource("Qry", Rows({"NOMBRE"}, rows));
    return report;
}

std::unique_ptr<TPreparedReport> threePages() { return threePagesReport()->Prepare(); }

TEST(ReportOutput, PdfHoldsEveryPageWithItsWords)
{
    const auto prepared = threePages();
    ASSERT_EQ(prepared->PageCount(), 3);
    const QString fileName = QDir(privateRoot()).filePath("listado.pdf");
    TReportExport::ToPdf(*prepared, fileName);

    const QString text = PdfText(fileName);
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3) << text.toStdString();
    EXPECT_TRUE(pages[0].contains("LISTADO DE PRUEBA Página 1 de 3") || pages[0].contains("LISTADO DE PRUEBA  Página 1 de 3"))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("Señora Número 1\n") || pages[0].contains(QRegularExpression("Señora Número 1\\s")));
    EXPECT_TRUE(pages[2].contains("Página 3 de 3"));
    EXPECT_TRUE(pages[2].contains("TOTAL REGISTROS : 60")) << pages[2].toStdString();
    EXPECT_FALSE(pages[0].contains("TOTAL REGISTROS"));
}

TEST(ReportOutput, BoldRunOfARichCellIsBoldInThePdf)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &band = page.AddBand(TBandKind::ReportTitle, "Title", 20);
    TReportMemo &cell = AddMemo(band, "Rico", {0, 0, 150, 6}, "Error <b>CODIGO77</b> mensaje normal");
    cell.richText = true;
    const auto prepared = report.Prepare();
    const QString fileName = QDir(privateRoot()).filePath("rico.pdf");
    TReportExport::ToPdf(*prepared, fileName);

    const QString xml = PdfXml(fileName);
    EXPECT_TRUE(xml.contains(QRegularExpression("<b>\\s*CODIGO77\\s*</b>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QRegularExpression("<b>[^<]*mensaje"))) << xml.toStdString();
    EXPECT_TRUE(PdfText(fileName).contains("Error CODIGO77 mensaje normal"));
}

TEST(ReportOutput, PagesHandedOverAsLaidOutWriteTheSamePdf)
{
    struct Caso
    {
        QString header;
        bool whileLayingOut;   // a page that shows the total count waits for the end
    };
    for (const Caso &caso : {Caso{"Página [PAGE#]", true}, Caso{"Página [PAGE#] de [TOTALPAGES#]", false}}) {
        SCOPED_TRACE(caso.header.toStdString());
        const QString held = QDir(privateRoot()).filePath("retenido.pdf");
        TReportExport::ToPdf(*threePagesReport(caso.header)->Prepare(), held);

        const QString streamed = QDir(privateRoot()).filePath("por-paginas.pdf");
        QVector<int> laidOutWhenHanded;
        TPdfPageWriter pdf(streamed);
        const auto result = threePagesReport(caso.header)->Prepare([&](const TPreparedReport &r, const TPreparedPage &page) {
            laidOutWhenHanded.append(r.PageCount());
            pdf.Add(r, page);
        });
        pdf.Finish(*result);
        EXPECT_EQ(result->PageCount(), 3);
        EXPECT_TRUE(result->pages.isEmpty());
        ASSERT_EQ(laidOutWhenHanded.size(), 3);
        EXPECT_EQ(laidOutWhenHanded.first() < 3, caso.whileLayingOut);
        EXPECT_EQ(PdfText(streamed), PdfText(held));
        EXPECT_TRUE(PdfText(streamed).contains("TOTAL REGISTROS : 60"));
    }
}

TEST(ReportOutput, PdfThatCannotBeWrittenIsAnInOutError)
{
    const auto prepared = threePages();
    EXPECT_THROW(TReportExport::ToPdf(*prepared, QDir(privateRoot()).filePath("no/existe/x.pdf")), EInOutError);
}

TEST(ReportOutput, PrinterPrintsOnlyThePagesOfItsRange)
{
    const auto prepared = threePages();
    const QString fileName = QDir(privateRoot()).filePath("impreso.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    TReportExport::Print(*prepared, printer);

    const QStringList pages = PdfText(fileName).split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Página 2 de 3"));
    EXPECT_TRUE(pages[1].contains("Página 3 de 3"));
}

TEST(ReportOutput, RenderedPageIsTheSheetWithInkOnIt)
{
    const auto prepared = threePages();
    const QImage image = TReportRenderer::PageImage(prepared->pages[0], 4.0);
    EXPECT_EQ(image.size(), QSize(840, 1188));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // The frame of the first row's cell starts at the margin (10 mm) under the 10 mm header.
    const QColor frame = image.pixelColor(10 * 4 + 40, 20 * 4);
    EXPECT_LT(frame.lightness(), 128);
}

TEST(ReportOutput, PreviewPagesZoomsAndExports)
{
    TReportPreview preview(threePages());
    preview.resize(800, 600);
    auto *label = preview.findChild<QLabel *>("LblPagina");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Página 1 de 3");
    EXPECT_FALSE(preview.findChild<QAction *>("ActPrior")->isEnabled());

    preview.findChild<QAction *>("ActNext")->trigger();
    EXPECT_EQ(preview.PageIndex(), 1);
    preview.findChild<QAction *>("ActLast")->trigger();
    EXPECT_EQ(label->text(), "Página 3 de 3");
    EXPECT_FALSE(preview.findChild<QAction *>("ActNext")->isEnabled());
    preview.NextPage();
    EXPECT_EQ(preview.PageIndex(), 2);

    preview.SetZoom(1.0);
    const QSize normal = preview.PageView()->PageImage().size();
    preview.findChild<QAction *>("ActZoomIn")->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.25);
    EXPECT_GT(preview.PageView()->PageImage().width(), normal.width());
    preview.SetZoom(100);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 8.0);
    preview.show();
    preview.ZoomToWidth();
    EXPECT_LT(preview.PageView()->PageImage().width(), preview.findChild<QScrollArea *>("ScrollArea")->viewport()->width());

    const QString fileName = QDir(privateRoot()).filePath("preview.pdf");
    preview.ExportToPdf(fileName);
    EXPECT_TRUE(PdfText(fileName).contains("TOTAL REGISTROS : 60"));
    const QString workbook = QDir(privateRoot()).filePath("preview.xlsx");
    preview.ExportToXlsx(workbook);
    EXPECT_GT(QFileInfo(workbook).size(), 0);
}

TEST(ReportOutput, FindGoesFromMatchToMatchAcrossPagesAndWrapsRound)
{
    TReportPreview preview(threePages());
    const auto pageOf = [&](const QString &text) {
        for (int p = 0; p < preview.PageCount(); ++p)
            if (preview.Report().pages[p].Texts().contains(text))
                return p;
        return -1;
    };
    // "número 6" is in two rows only, "Número 6" and "Número 60", on different pages.
    const int first = pageOf(QStringLiteral("Señora Número 6"));
    const int last = pageOf(QStringLiteral("Señora Número 60"));
    ASSERT_NE(first, last);
    EXPECT_TRUE(preview.Find(QStringLiteral("número 6")));
    EXPECT_EQ(preview.PageIndex(), first);
    EXPECT_FALSE(preview.PageView()->Highlight().isEmpty());
    EXPECT_TRUE(preview.Find(QStringLiteral("número 6")));
    EXPECT_EQ(preview.PageIndex(), last);
    EXPECT_TRUE(preview.Find(QStringLiteral("número 6")));
    EXPECT_EQ(preview.PageIndex(), first);  // round again
    EXPECT_FALSE(preview.Find(QStringLiteral("no está en el informe")));
    EXPECT_TRUE(preview.PageView()->Highlight().isEmpty());
    EXPECT_EQ(preview.PageIndex(), first);
    EXPECT_NE(preview.findChild<QAction *>("ActFind"), nullptr);
}

TEST(ReportOutput, PageSetupLaysTheShownReportOutAgain)
{
    TReport report;
    report.Definition().name = "Listado";
    TReportPage &page = report.Definition().AddPage();
    page.paper = TPaperSize::Letter;
    AddMemo(page.AddBand(TBandKind::PageHeader, "PageHeader1", 10), "T", {0, 0, 50, 6}, "Hola");
    QSizeF antes, despues;
    bool sinOrigen = true;
    report.OnPreview = [&](QWidget *window) {
        auto *preview = static_cast<TReportPreview *>(window);
        EXPECT_TRUE(preview->findChild<QAction *>("ActPageSetup")->isEnabled());
        antes = preview->Report().pages.front().size;
        EXPECT_TRUE(preview->ApplyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                         QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter)));
        despues = preview->Report().pages.front().size;
        TReportPreview suelto(std::make_unique<TPreparedReport>());
        sinOrigen = !suelto.findChild<QAction *>("ActPageSetup")->isEnabled()
                    && !suelto.ApplyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
        QTimer::singleShot(0, window, &QWidget::close);
    };
    TReportPreview::Show(report);
    EXPECT_NEAR(antes.width(), 215.9, 1e-6);
    EXPECT_NEAR(despues.width(), 297.0, 1e-6);
    EXPECT_NEAR(despues.height(), 210.0, 1e-6);
    EXPECT_EQ(report.Definition().pages.front()->paper, TPaperSize::A4);
    EXPECT_EQ(report.Definition().pages.front()->orientation, TPageOrientation::Landscape);
    EXPECT_DOUBLE_EQ(report.Definition().pages.front()->marginLeft, 5.0);
    EXPECT_DOUBLE_EQ(report.Definition().pages.front()->marginBottom, 8.0);
    EXPECT_TRUE(sinOrigen);
}

TEST(ReportOutput, ShowingAReportLetsItsOwnerDressThePreviewWindow)
{
    TReport report;
    report.Definition().name = "Listado";
    AddMemo(report.Definition().AddPage().AddBand(TBandKind::PageHeader, "PageHeader1", 10), "T", {0, 0, 50, 6}, "Hola");
    QString caption;
    int pages = -1;
    report.OnPreview = [&](QWidget *window) {
        window->setWindowTitle("Zelto");
        caption = window->windowTitle();
        pages = static_cast<TReportPreview *>(window)->PageCount();
        QTimer::singleShot(0, window, &QWidget::close);
    };
    TReportPreview::Show(report);
    EXPECT_EQ(caption, "Zelto");
    EXPECT_EQ(pages, 1);
}

TEST(ReportOutput, PreviewOpensAtPageWidthWithPrintAndExportInSight)
{
    TReportPreview preview(threePages());
    preview.show();
    QCoreApplication::processEvents();
    // The whole width of the page, its right edge included, without scrolling.
    const int room = preview.findChild<QScrollArea *>("ScrollArea")->viewport()->width();
    const int page = preview.PageView()->PageImage().width();
    EXPECT_LE(page, room);
    EXPECT_GT(page, room - 80) << "page " << page << " in " << room;
    EXPECT_NE(preview.Zoom(), 1.0);

    auto *bar = preview.findChild<QToolBar *>("ToolBar");
    ASSERT_NE(bar, nullptr);
    for (const char *name : {"ActPrint", "ActExportPdf", "ActExportXlsx", "ActExportXlsxPaginas", "ActZoomWidth"}) {
        QWidget *button = bar->widgetForAction(preview.findChild<QAction *>(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
    for (auto *more : bar->findChildren<QToolButton *>("qt_toolbar_ext_button"))
        EXPECT_FALSE(more->isVisible());
    const QStringList recortados = TextosRecortados(preview);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
    // All of it on a 1366-pixel-wide screen, the window's frame included.
    EXPECT_LE(preview.minimumWidth() + 16, 1366);
    for (const char *name : {"ActFirst", "ActPrior", "ActNext", "ActLast"})
        EXPECT_FALSE(preview.findChild<QAction *>(name)->toolTip().isEmpty()) << name;
}

TEST(ReportOutput, PreviewOfNoPagesDisablesOutput)
{
    TReportPreview preview(std::make_unique<TPreparedReport>());
    EXPECT_EQ(preview.findChild<QLabel *>("LblPagina")->text(), "Sin páginas");
    EXPECT_FALSE(preview.findChild<QAction *>("ActPrint")->isEnabled());
    EXPECT_FALSE(preview.findChild<QAction *>("ActExportPdf")->isEnabled());
    EXPECT_FALSE(preview.findChild<QAction *>("ActExportXlsx")->isEnabled());
    EXPECT_FALSE(preview.findChild<QAction *>("ActExportXlsxPaginas")->isEnabled());
}

} // namespace
