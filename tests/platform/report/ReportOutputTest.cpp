// Output of laid-out pages: the PDF carries the words and the pages, the printer honours its range,
// the preview pages and zooms.

#include "ReportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportPageView.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TextosRecortados.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPageLayout>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>
#include <vector>

using namespace zelto;
using namespace zelto::test;

namespace {

//! Three pages: 60 rows of 10 mm under a page header with the page number, a summary at the end.
std::unique_ptr<TReport> threePagesReport(const QString &header = QStringLiteral("LISTADO DE PRUEBA  Página [PAGE#] de [TOTALPAGES#]"))
{
    auto report = std::make_unique<TReport>();
    report->Definition().name = "Listado";
    TReportPage &page = report->Definition().AddPage();
    // The header text is a parameter so that a test can choose whether the pages show the total
    // count, which affects when a finished page can be handed over.
    TReportMemo &title = AddMemo(page.AddBand(TBandKind::PageHeader, "PageHeader1", 10), "Titulo", {0, 0, 120, 6}, header);
    title.font.bold = true;
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 10);
    master.dataSetName = "Qry";
    // The frame on each row cell gives the rendering test a dark line to look for at a known
    // place.
    AddMemo(master, "Nombre", {0, 0, 100, 6}, "[Qry.NOMBRE]").frame.sides = FrameAll;
    AddMemo(page.AddBand(TBandKind::ReportSummary, "Summary1", 8), "Total", {0, 0, 100, 6},
            "TOTAL REGISTROS : [COUNT(MasterData1)]");
    QVector<QVector<Variant>> rows;
    // On an A4 sheet 277 mm lie between the margins, and the header takes 10 of them. That leaves
    // room for 26 rows per page, so 60 rows fall as 26, 26 and 8, with the summary below the last
    // 8.
    for (int i = 1; i <= 60; ++i)
        rows.append({Variant(QStringLiteral("Señora Número %1").arg(i))});
    report->SetDataSource("Qry", Rows({"NOMBRE"}, rows));
    return report;
}

// The report is a temporary that is destroyed when this statement ends. The tests using this
// helper therefore read, draw and export pages whose definition and data source are already gone.
std::unique_ptr<TPreparedReport> threePages() { return threePagesReport()->Prepare(); }

TEST(ReportOutput, PdfHoldsEveryPageWithItsWords)
{
    const auto prepared = threePages();
    ASSERT_EQ(prepared->PageCount(), 3);
    const QString fileName = QDir(privateRoot()).filePath("listado.pdf");
    TReportExport::ToPdf(*prepared, fileName);

    const QString text = PdfText(fileName);
    // The extracted text separates pages with a form feed; empty parts, such as one after the last
    // separator, are skipped.
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3) << text.toStdString();
    // Text extraction may keep the two spaces of the header or reduce them to one, so both forms
    // are accepted.
    EXPECT_TRUE(pages[0].contains("LISTADO DE PRUEBA Página 1 de 3") || pages[0].contains("LISTADO DE PRUEBA  Página 1 de 3"))
        << pages[0].toStdString();
    // The character after the 1 has to be white space, otherwise rows 10 to 19 would satisfy the
    // check too.
    EXPECT_TRUE(pages[0].contains("Señora Número 1\n") || pages[0].contains(QRegularExpression("Señora Número 1\\s")));
    EXPECT_TRUE(pages[2].contains("Página 3 de 3"));
    EXPECT_TRUE(pages[2].contains("TOTAL REGISTROS : 60")) << pages[2].toStdString();
    EXPECT_FALSE(pages[0].contains("TOTAL REGISTROS"));
}

//! Cells of every alignment, fonts of three families and four styles, rich runs, wrapped lines, text
//! beyond its box, accents and signs beyond Latin-1, a frame of each kind and a picture.
std::unique_ptr<TReport> everyKindOfCellReport()
{
    auto report = std::make_unique<TReport>();
    report->Definition().name = "Muestra ñandú";
    TReportPage &page = report->Definition().AddPage();
    TReportBand &band = page.AddBand(TBandKind::ReportTitle, "Title", 200);
    const THorzAlign horz[] = {THorzAlign::Left, THorzAlign::Center, THorzAlign::Right, THorzAlign::Justify};
    const TVertAlign vert[] = {TVertAlign::Top, TVertAlign::Center, TVertAlign::Bottom};
    const char *const families[] = {"Arial", "Times New Roman", "Courier New"};
    int n = 0;
    for (int f = 0; f < 3; ++f) {
        for (int style = 0; style < 4; ++style) {
            TReportMemo &cell = AddMemo(band, QStringLiteral("C%1").arg(n), {5.0 + 48 * (n % 4), 5.0 + 14 * (n / 4), 46, 12},
                                        QStringLiteral("Año %1: señor Núñez, acción €5 — «ok»").arg(n));
            cell.font.name = QString::fromLatin1(families[f]);
            cell.font.size = 7 + n % 5;
            cell.font.bold = style & 1;
            cell.font.italic = style & 2;
            cell.font.underline = n % 5 == 3;
            cell.horzAlign = horz[n % 4];
            cell.vertAlign = vert[n % 3];
            cell.frame.sides = n % 3 == 0 ? FrameAll : n % 3 == 1 ? (FrameLeft | FrameBottom) : FrameNone;
            if (n % 4 == 1)
                cell.fill = QColor(230, 240, 255);
            ++n;
        }
    }
    TReportMemo &rich = AddMemo(band, "Rico", {5, 50 + 14 * 3, 190, 14},
                                "Texto <b>negrita ñ</b> normal <i>cursiva</i> <u>subrayado</u> <font color=\"#c00000\">rojo €</font> "
                                "<b><i>las dos</i></b> y una línea más larga que se parte en dos renglones dentro de la celda");
    rich.richText = true;
    rich.horzAlign = THorzAlign::Center;
    TReportMemo &richRight = AddMemo(band, "RicoDerecha", {5, 66 + 14 * 3, 120, 8}, "Total: <b>1.234,56</b> pesos");
    richRight.richText = true;
    richRight.horzAlign = THorzAlign::Right;
    richRight.font.size = 12;
    AddMemo(band, "Griego", {5, 76 + 14 * 3, 120, 8}, "Ελληνικά и русский ñ");
    TReportMemo &overflow = AddMemo(band, "Largo", {5, 86 + 14 * 3, 30, 5}, "Un texto mucho más largo que su celda");
    overflow.wordWrap = false;
    AddMemo(band, "Varias", {5, 94 + 14 * 3, 60, 20}, "Primera línea\nSegunda línea con más palabras que caben\nTercera").vertAlign =
        TVertAlign::Center;
    return report;
}

TEST(ReportOutput, TheLibraryWriterPlacesEveryWordWhereQtPlacedIt)
{
    struct Case { const char *name; std::unique_ptr<TPreparedReport> pages; };
    Case cases[] = {{"three pages", threePages()}, {"every kind of cell", everyKindOfCellReport()->Prepare()}};
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString library = QDir(privateRoot()).filePath("libreria.pdf");
        const QString qt = QDir(privateRoot()).filePath("qt.pdf");
        TReportExport::ToPdf(*c.pages, library, TPdfWriterKind::Library);
        TReportExport::ToPdf(*c.pages, qt, TPdfWriterKind::Qt);
        const QVector<PdfWord> ours = PdfWords(library);
        const QVector<PdfWord> theirs = PdfWords(qt);
        ASSERT_FALSE(theirs.isEmpty());
        EXPECT_EQ(ours.last().page, theirs.last().page);
        EXPECT_EQ(WordDifferences(ours, theirs, 0.5).toStdString(), "");
    }
}

//! The first page of a PDF as pdftoppm draws it, in grey, at `dpi`; a null image when it cannot.
QImage renderedPage(const QString &pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral(".pagina");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

TEST(ReportOutput, TheLibraryWriterDrawsFramesFillsLinesAndPicturesAsQtDid)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &band = page.AddBand(TBandKind::ReportTitle, "Title", 200);
    TReportShape &box = band.Add(std::make_unique<TReportShape>("Caja", QRectF(10, 10, 80, 40)));
    box.frame.width = 0.8;
    box.fill = QColor(200, 220, 255);
    TReportMemo &left = AddMemo(band, "Izquierda", {100, 10, 60, 20}, "");
    left.frame.sides = FrameLeft | FrameBottom;
    left.frame.width = 1.5;
    left.frame.color = QColor(180, 0, 0);
    band.Add(std::make_unique<TReportLine>("Linea", QRectF(10, 60, 150, 0), 1.0)).color = QColor(0, 120, 0);
    // An opaque picture fitted to its box, a half-transparent one at its own size reaching beyond it.
    QImage opaque(60, 30, QImage::Format_RGB32);
    opaque.fill(QColor(20, 40, 160));
    QImage translucent(300, 200, QImage::Format_ARGB32);
    translucent.fill(QColor(0, 0, 0, 128));
    for (const auto &[name, image, sizing, rect] :
         {std::tuple{"Opaca", opaque, TPictureSizing::KeepAspect, QRectF(10, 80, 60, 60)},
          std::tuple{"Translucida", translucent, TPictureSizing::Original, QRectF(100, 80, 40, 30)}}) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        TReportPicture &picture = band.Add(std::make_unique<TReportPicture>(QString::fromLatin1(name), rect));
        picture.imageData = png;
        picture.sizing = sizing;
        picture.frame.sides = FrameAll;
    }
    const auto prepared = report.Prepare();
    const QString library = QDir(privateRoot()).filePath("dibujo-libreria.pdf");
    const QString qt = QDir(privateRoot()).filePath("dibujo-qt.pdf");
    TReportExport::ToPdf(*prepared, library, TPdfWriterKind::Library);
    TReportExport::ToPdf(*prepared, qt, TPdfWriterKind::Qt);
    const QImage ours = renderedPage(library, 50);
    const QImage theirs = renderedPage(qt, 50);
    ASSERT_FALSE(theirs.isNull());
    ASSERT_EQ(ours.size(), theirs.size());
    // Every pixel within a few grey levels (edges are smoothed a little differently), and what is drawn
    // is really there: the page is not blank.
    int differing = 0, inked = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const uchar *a = ours.constScanLine(y);
        const uchar *b = theirs.constScanLine(y);
        for (int x = 0; x < ours.width(); ++x) {
            differing += std::abs(int(a[x]) - int(b[x])) > 48;
            inked += b[x] < 200;
        }
    }
    EXPECT_GT(inked, 2000);
    EXPECT_LT(differing, ours.width() * ours.height() / 500) << differing << " pixels differ";
}

TEST(ReportOutput, TheLibraryWriterKeepsAccentsAndSignsBeyondLatin1)
{
    const auto prepared = everyKindOfCellReport()->Prepare();
    const QString fileName = QDir(privateRoot()).filePath("signos.pdf");
    TReportExport::ToPdf(*prepared, fileName);
    const QString text = PdfText(fileName);
    for (const QString &word : {QStringLiteral("Núñez,"), QStringLiteral("acción"), QStringLiteral("€5"), QStringLiteral("«ok»"), QStringLiteral("—")})
        EXPECT_TRUE(text.contains(word)) << word.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ελληνικά и русский ñ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("negrita ñ"))) << text.toStdString();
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
    // The bold element has to hold the marked word and nothing else but spaces; the next check
    // makes sure that bold does not run on into the rest of the sentence.
    EXPECT_TRUE(xml.contains(QRegularExpression("<b>\\s*CODIGO77\\s*</b>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QRegularExpression("<b>[^<]*mensaje"))) << xml.toStdString();
    // The three runs are drawn one after another, and the extracted text must still read as a
    // single sentence with its spaces in place.
    EXPECT_TRUE(PdfText(fileName).contains("Error CODIGO77 mensaje normal"));
}

// Writes the same report twice, once from the finished pages and once page by page from the
// callback of Prepare, and compares the text of both files. The number of pages laid out at the
// first hand-over tells whether pages really left early or were held back to the end.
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
        // The callback gets the report as it stands and the page just finished. The PDF writer is
        // captured by reference and has to live through the whole preparation; Finish comes after
        // Prepare, once the last page has been added.
        const auto result = threePagesReport(caso.header)->Prepare([&](const TPreparedReport &r, const TPreparedPage &page) {
            laidOutWhenHanded.append(r.PageCount());
            pdf.Add(r, page);
        });
        pdf.Finish(*result);
        EXPECT_EQ(result->PageCount(), 3);
        // Pages handed to a callback are not kept in the result, yet PageCount still says 3. Code
        // that uses this form of Prepare must not look for the pages afterwards.
        EXPECT_TRUE(result->pages.isEmpty());
        ASSERT_EQ(laidOutWhenHanded.size(), 3);
        // With [PAGE#] alone the first page leaves before the third has been laid out; with
        // [TOTALPAGES#] it leaves when the count has already reached 3.
        EXPECT_EQ(laidOutWhenHanded.first() < 3, caso.whileLayingOut);
        EXPECT_EQ(PdfText(streamed), PdfText(held));
        EXPECT_TRUE(PdfText(streamed).contains("TOTAL REGISTROS : 60"));
    }
}

//! The file's bytes; "(none)" when it is not there.
QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ReportOutput, PdfWriterStopsAtAPageTheLibraryRefusesAndLeavesTheOldFile)
{
    // A sheet smaller than a PDF page may be (half a millimetre): the writing thread fails on it, the caller
    // hears it at a later Add or at Finish, and the old file stays.
    const auto prepared = threePages();
    TPreparedPage refused = prepared->pages[1];
    refused.size = QSizeF(0.5, 0.5);
    for (int at : {0, 1, 3}) {  // first, between, last (Finish hears it)
        SCOPED_TRACE(at);
        const QString fileName = QDir(privateRoot()).filePath(QStringLiteral("rechazada%1.pdf").arg(at));
        writeFile(fileName, "el de antes");
        TPdfPageWriter pdf(fileName);
        QVector<const TPreparedPage *> pages;
        for (const TPreparedPage &page : prepared->pages)
            pages.append(&page);
        pages.insert(at, &refused);
        QString error;
        try {
            for (const TPreparedPage *page : pages)
                pdf.Add(*prepared, *page);
            pdf.Finish(*prepared);
        } catch (const EInOutError &e) {
            error = e.Message();
        }
        EXPECT_TRUE(error.contains(QStringLiteral("No se pudo escribir el documento PDF"))) << error.toStdString();
        EXPECT_EQ(fileBytes(fileName), QByteArray("el de antes"));
        // Once failed it stays failed.
        EXPECT_THROW(pdf.Finish(*prepared), EInOutError);
        EXPECT_EQ(fileBytes(fileName), QByteArray("el de antes"));
    }
}

TEST(ReportOutput, PdfWriterLetGoWithoutFinishLeavesNoFile)
{
    // The layout fails half way (a callback throws): the writer goes without Finish, its thread stops,
    // and neither a new file nor a temporary one is left; an old file stays as it was.
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old);
        const QString folder = QDir(privateRoot()).filePath(old ? QStringLiteral("sin-terminar-viejo") : QStringLiteral("sin-terminar"));
        QDir().mkpath(folder);
        const QString fileName = QDir(folder).filePath("informe.pdf");
        if (old)
            writeFile(fileName, "el de antes");
        auto report = threePagesReport(QStringLiteral("Página [PAGE#]"));
        int rows = 0;
        report->OnBeforePrintBand = [&rows](TReportBandPrintState &) {
            if (++rows == 45)
                throw EConvertError(QStringLiteral("fila mala"));
        };
        int handed = 0;
        {
            TPdfPageWriter pdf(fileName);
            EXPECT_THROW(report->Prepare([&](const TPreparedReport &r, const TPreparedPage &page) {
                             pdf.Add(r, page);
                             ++handed;
                         }),
                         EConvertError);
        }
        EXPECT_GE(handed, 1);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), old ? QStringList{"informe.pdf"} : QStringList{});
        EXPECT_EQ(fileBytes(fileName), old ? QByteArray("el de antes") : QByteArray("(none)"));
    }
}

TEST(ReportOutput, PdfWritersOnSeveralThreadsWriteWhatOneWrites)
{
    // Reports laid out on several threads at once, each written by its own writer (so each with its
    // own writing thread): every file the same as the one written alone. The fonts, the measured
    // widths and the pictures are all made and read on those threads at once.
    // The files are read (pdftotext) only once every thread is done: a reader started while they run
    // would blind ThreadSanitizer (Qt starts it with vfork), and this test is the one to run under it.
    const QString alone = QDir(privateRoot()).filePath("solo.pdf");
    TReportExport::ToPdf(*everyKindOfCellReport()->Prepare(), alone);
    constexpr int kThreads = 4;
    QStringList files;
    for (int t = 0; t < kThreads; ++t)
        files.append(QDir(privateRoot()).filePath(QStringLiteral("hilo%1.pdf").arg(t)));
    std::vector<std::thread> threads;
    std::vector<std::string> errors(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, file = files.at(t), &errors] {
            try {
                for (int round = 0; round < 3; ++round) {
                    auto report = everyKindOfCellReport();
                    TPdfPageWriter pdf(file);
                    const auto result = report->Prepare([&pdf](const TPreparedReport &r, const TPreparedPage &page) { pdf.Add(r, page); });
                    pdf.Finish(*result);
                }
            } catch (const std::exception &e) {
                errors[t] = e.what();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const QVector<PdfWord> expected = PdfWords(alone);
    ASSERT_FALSE(expected.isEmpty());
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(errors[t], "");
        EXPECT_EQ(WordDifferences(PdfWords(files[t]), expected, 0.01).toStdString(), "");
    }
}

TEST(ReportOutput, LibraryPdfHoldsEachPageDeflatedOnceAndQpdfFindsNoFault)
{
    // Each page's content is deflated as the page is finished and written as it is: the words are
    // not in the file's bytes, readers find them, and qpdf decodes every stream without a fault.
    const auto prepared = threePages();
    const QString fileName = QDir(privateRoot()).filePath("comprimido.pdf");
    TReportExport::ToPdf(*prepared, fileName);
    const QByteArray bytes = fileBytes(fileName);
    EXPECT_FALSE(bytes.contains("TOTAL REGISTROS"));
    EXPECT_FALSE(bytes.contains("/FlateDecode /FlateDecode"));
    EXPECT_EQ(bytes.count("/Filter /FlateDecode\n"), 3) << "one deflated content stream a page";
    EXPECT_TRUE(PdfText(fileName).contains("TOTAL REGISTROS : 60"));
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), fileName});
    if (!qpdf.waitForStarted(10000))
        GTEST_SKIP() << "qpdf is not installed (scripts/deps.sh installs it)";
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    const QString report = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    EXPECT_EQ(qpdf.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("No syntax or stream encoding errors found"))) << report.toStdString();
}

TEST(ReportOutput, PdfThatCannotBeWrittenIsAnInOutError)
{
    const auto prepared = threePages();
    // The folders in this path do not exist, so the file cannot be opened. The failure must
    // surface as an exception and not as a missing file.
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
    // QPrinter counts pages from 1 and includes both ends, so this asks for the second and third
    // page.
    printer.setFromTo(2, 3);
    TReportExport::Print(*prepared, printer);

    const QStringList pages = PdfText(fileName).split(QChar('\f'), Qt::SkipEmptyParts);
    // Exactly two pages come out, and they keep the numbers of the full report: the first printed
    // sheet reads 2 of 3.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Página 2 de 3"));
    EXPECT_TRUE(pages[1].contains("Página 3 de 3"));
}

TEST(ReportOutput, RenderedPageIsTheSheetWithInkOnIt)
{
    const auto prepared = threePages();
    const QImage image = TReportRenderer::PageImage(prepared->pages[0], 4.0);
    // The second argument of PageImage is pixels per millimetre: 210 * 4 = 840 and 297 * 4 = 1188.
    EXPECT_EQ(image.size(), QSize(840, 1188));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // The frame of the first row's cell starts at the margin (10 mm) under the 10 mm header.
    const QColor frame = image.pixelColor(10 * 4 + 40, 20 * 4);
    // A threshold instead of exact black, since smoothing may lighten a thin line.
    EXPECT_LT(frame.lightness(), 128);
}

TEST(ReportOutput, PreviewPagesZoomsAndExports)
{
    TReportPreview preview(threePages());
    preview.resize(800, 600);
    // The widgets are found by object name, here and in the tests below, so renaming one in the
    // preview breaks these lookups.
    auto *label = preview.findChild<QLabel *>("LblPagina");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Página 1 de 3");
    EXPECT_FALSE(preview.findChild<QAction *>("ActPrior")->isEnabled());

    preview.findChild<QAction *>("ActNext")->trigger();
    EXPECT_EQ(preview.PageIndex(), 1);
    preview.findChild<QAction *>("ActLast")->trigger();
    EXPECT_EQ(label->text(), "Página 3 de 3");
    EXPECT_FALSE(preview.findChild<QAction *>("ActNext")->isEnabled());
    // Asking for the next page on the last one is ignored; the index, counted from 0, stays at 2.
    preview.NextPage();
    EXPECT_EQ(preview.PageIndex(), 2);

    // Sets a known starting point, because the window does not open at zoom 1.0. One step in then
    // gives 1.25, and a request for 100 is held at the upper limit of 8.
    preview.SetZoom(1.0);
    const QSize normal = preview.PageView()->PageImage().size();
    preview.findChild<QAction *>("ActZoomIn")->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.25);
    EXPECT_GT(preview.PageView()->PageImage().width(), normal.width());
    preview.SetZoom(100);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 8.0);
    // The window has to be shown before fitting to the width, since the viewport gets its real
    // size from the layout.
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
    // Finds the page by comparing whole cell texts, so looking for row 6 does not stop at row 60.
    // It gives -1 when no page has the text.
    const auto pageOf = [&](const QString &text) {
        for (int p = 0; p < preview.PageCount(); ++p)
            if (preview.Report().pages[p].Texts().contains(text))
                return p;
        return -1;
    };
    // "número 6" is in two rows only, "Número 6" and "Número 60", on different pages.
    const int first = pageOf(QStringLiteral("Señora Número 6"));
    const int last = pageOf(QStringLiteral("Señora Número 60"));
    // The pages must differ, otherwise moving from match to match could not be seen in the page
    // index. It also fails if neither text was found, as both would be -1.
    ASSERT_NE(first, last);
    // The search ignores case and matches part of a text: the lower-case query finds both rows.
    // Each repeated call continues after the current match.
    EXPECT_TRUE(preview.Find(QStringLiteral("número 6")));
    EXPECT_EQ(preview.PageIndex(), first);
    EXPECT_FALSE(preview.PageView()->Highlight().isEmpty());
    EXPECT_TRUE(preview.Find(QStringLiteral("número 6")));
    EXPECT_EQ(preview.PageIndex(), last);
    EXPECT_TRUE(preview.Find(QStringLiteral("número 6")));
    EXPECT_EQ(preview.PageIndex(), first);  // round again
    // A search without a match removes the old highlight but leaves the reader on the same page.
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
    // Works on the window from inside the callback, while Show has it open. The window passed in
    // is the TReportPreview itself, which is what the cast relies on.
    report.OnPreview = [&](QWidget *window) {
        auto *preview = static_cast<TReportPreview *>(window);
        EXPECT_TRUE(preview->findChild<QAction *>("ActPageSetup")->isEnabled());
        antes = preview->Report().pages.front().size;
        // QMarginsF takes left, top, right and bottom, so the 5 and the 8 are the left and bottom
        // margins checked at the end.
        EXPECT_TRUE(preview->ApplyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                         QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter)));
        despues = preview->Report().pages.front().size;
        // A preview made from laid-out pages alone has no report to lay out again, so the action
        // is disabled and ApplyPageLayout returns false.
        TReportPreview suelto(std::make_unique<TPreparedReport>());
        sinOrigen = !suelto.findChild<QAction *>("ActPageSetup")->isEnabled()
                    && !suelto.ApplyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
        // A zero timer fires once control is back in an event loop, so the window closes after
        // this callback has finished and not in the middle of it.
        QTimer::singleShot(0, window, &QWidget::close);
    };
    TReportPreview::Show(report);
    EXPECT_NEAR(antes.width(), 215.9, 1e-6);
    EXPECT_NEAR(despues.width(), 297.0, 1e-6);
    EXPECT_NEAR(despues.height(), 210.0, 1e-6);
    // The new layout is written into the report's own definition, so it outlasts the preview
    // window.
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
    // Stays at -1 if the callback is not run, which the page count check would then report.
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
