// The layout pass: pages, bands, master-detail, stretching, callbacks, aggregates, pictures.

#include "ReportTestSupport.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportTextMeasure.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

// Numbers the rows from 1, so the first cell of row n prints n and a test can check order by
// counting. The two cells per row must stay in the order of the field list the callers pass to
// Rows, COD and then NOMBRE. A count of 0 gives an empty list, which stands for a query without
// rows.
QVector<QVector<Variant>> numberedRows(int count)
{
    QVector<QVector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({Variant(i), Variant(QStringLiteral("Empleado %1").arg(i))});
    return rows;
}

//! A4 portrait, 10 mm margins: page header 20, column header 8, rows of 10, page footer 10 (mm).
TReportPage &listingPage(TReport &report)
{
    // The margins are left at their defaults; the positions expected further down (10 at the top,
    // 277 for the footer) rest on those being 10 mm.
    TReportPage &page = report.Definition().AddPage();
    page.paper = TPaperSize::A4;
    // [TOTALPAGES#] stands on the first page too, although its value is known only once the last
    // page has been laid out. The page-break cases therefore also check that the total is filled
    // in afterwards.
    AddMemo(page.AddBand(TBandKind::PageHeader, "PageHeader1", 20), "PageNo", {150, 0, 40, 6}, "Página [PAGE#] / [TOTALPAGES#]");
    TReportBand &header = page.AddBand(TBandKind::ColumnHeader, "Header1", 8);
    // Ties the column header to the data band by name. It then prints above that band's rows on
    // each page that has some, and not at all when the query is empty.
    header.masterBandName = "MasterData1";
    AddMemo(header, "HdrCod", {0, 0, 30, 6}, "CÓDIGO");
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 10);
    master.dataSetName = "Qry";
    // This field is written with quotes and the next one without; both spellings have to resolve
    // to a column of Qry.
    AddMemo(master, "Cod", {0, 0, 30, 6}, "[Qry.\"COD\"]");
    AddMemo(master, "Nombre", {30, 0, 80, 6}, "[Qry.NOMBRE]");
    // In a page footer, COUNT of the data band covers the rows of that page and not of the whole
    // report: 24 rows print 23 on the first page and 1 on the second.
    AddMemo(page.AddBand(TBandKind::PageFooter, "PageFooter1", 10), "Filas", {0, 0, 80, 6},
            "Filas en la página: [COUNT(MasterData1)]");
    return page;
}

std::unique_ptr<TPreparedReport> prepare(TReport &report) { return report.Prepare(); }

struct PageBreakCase
{
    int rows;
    // One entry per expected page, adding up to rows: 50 is {23, 23, 4}. An empty list goes with 0
    // rows and still means one page, without rows.
    QVector<int> rowsPerPage;
};

class ReportPageBreak : public ::testing::TestWithParam<PageBreakCase>
{
};

// Lays the same listing out for each row count and walks the pages in order, comparing positions
// in millimetres from the top left corner of the sheet. The running number carried from page to
// page shows that no row is lost, repeated or moved at a break.
TEST_P(ReportPageBreak, RowsFlowOverPagesWithHeaderRepeatedAndPageNumbersRight)
{
    const PageBreakCase c = GetParam();
    TReport report;
    listingPage(report);
    report.SetDataSource("Qry", Rows({"COD", "NOMBRE"}, numberedRows(c.rows)));

    const auto prepared = prepare(report);
    // A report without rows still gives one page with its page header and footer, so the expected
    // count is at least 1 even though the list is empty.
    const int pages = std::max<int>(1, static_cast<int>(c.rowsPerPage.size()));
    // Has to be an ASSERT: the loop below indexes pages by the expected count and would read past
    // the end if fewer had been laid out.
    ASSERT_EQ(prepared->PageCount(), pages);

    // Number of the next row expected. It is declared outside the page loop on purpose, since
    // numbering must go on across a break: page 2 of the 24-row case starts with 24.
    int next = 1;
    for (int p = 0; p < pages; ++p) {
        const TPreparedPage &page = prepared->pages[p];
        EXPECT_DOUBLE_EQ(page.size.width(), 210.0);
        EXPECT_DOUBLE_EQ(page.size.height(), 297.0);
        EXPECT_EQ(ObjectTexts(page, "PageNo"), QStringList{QStringLiteral("Página %1 / %2").arg(p + 1).arg(pages)});
        // value() with a default of 0 covers the case with no rows, where the list has no entry
        // for the single page.
        const int expectedRows = c.rowsPerPage.value(p, 0);
        EXPECT_EQ(ObjectTexts(page, "Filas"), QStringList{QStringLiteral("Filas en la página: %1").arg(expectedRows)});
        ASSERT_EQ(page.ItemsOf("PageNo").size(), 1);
        EXPECT_DOUBLE_EQ(page.ItemsOf("PageNo").first()->rect.top(), 10.0);
        EXPECT_DOUBLE_EQ(page.ItemsOf("Filas").first()->rect.top(), 277.0);  // 297 - margin 10 - footer 10

        const auto headers = page.ItemsOf("HdrCod");
        const auto cods = page.ItemsOf("Cod");
        // Stops the test on a wrong count before the row loop indexes cods up to expectedRows.
        ASSERT_EQ(cods.size(), expectedRows) << "page " << p + 1;
        // The column header appears once on a page with rows and is absent on a page without,
        // because it belongs to the data band and not to the page.
        ASSERT_EQ(headers.size(), expectedRows > 0 ? 1 : 0) << "page " << p + 1;
        if (expectedRows == 0)
            continue;
        // Top margin 10 plus page header 20. The header is 8 high, so the rows start at 38.
        EXPECT_DOUBLE_EQ(headers.first()->rect.top(), 30.0);
        for (int r = 0; r < expectedRows; ++r) {
            EXPECT_EQ(cods[r]->text, QString::number(next)) << "page " << p + 1;
            // Row r starts at 38 + 10r. The last one on a full page has r = 22, starts at 258 and
            // ends at 268; one more would end at 278, inside the footer that starts at 277.
            EXPECT_DOUBLE_EQ(cods[r]->rect.top(), 38.0 + 10.0 * r);
            // The small tolerance absorbs rounding in the sum of doubles; a row that really ran
            // into the footer would exceed the limit by far more.
            EXPECT_LE(cods[r]->rect.top() + 10.0, 277.0 + 1e-9);
            ++next;
        }
    }
    // After the last page the counter stands one past the number of rows, 51 for 50. A smaller
    // value would mean that rows at the end were dropped.
    EXPECT_EQ(next, c.rows + 1);
}

// 23 rows of 10 mm fit between the column header (ending at 38) and the footer (starting at 277).
INSTANTIATE_TEST_SUITE_P(Rows, ReportPageBreak,
                         ::testing::Values(PageBreakCase{0, {}}, PageBreakCase{1, {1}}, PageBreakCase{23, {23}},
                                           PageBreakCase{24, {23, 1}}, PageBreakCase{50, {23, 23, 4}}));

// Checks the boundary itself. Eight rows of 10 mm from the top margin end at exactly 90, where the
// bottom margin begins, so the fit test must accept equality and must not be upset by rounding as
// the heights add up.
TEST(ReportLayout, BandsThatFitExactlyStayOnThePage)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    page.paper = TPaperSize::Custom;
    page.customWidth = 100;
    page.customHeight = 100;  // 80 mm between the margins: exactly 8 rows of 10
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 10);
    master.dataSetName = "Qry";
    AddMemo(master, "Cod", {0, 0, 30, 6}, "[Qry.COD]");
    // Nine rows, one more than fit, so that a second page is needed and the break is seen to fall
    // after the eighth.
    report.SetDataSource("Qry", Rows({"COD", "NOMBRE"}, numberedRows(9)));
    const auto prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 2);
    EXPECT_EQ(prepared->pages[0].ItemsOf("Cod").size(), 8);
    EXPECT_EQ(ObjectTexts(prepared->pages[1], "Cod"), QStringList{"9"});
    // With no page header or column header, the row carried over starts right at the top margin of
    // the new page.
    EXPECT_DOUBLE_EQ(prepared->pages[1].ItemsOf("Cod").first()->rect.top(), 10.0);
}

// Turning the sheet swaps width and height, so Letter becomes 279.4 by 215.9. The margins apply to
// the sheet as turned: with a left margin of 15 and a default top margin of 10, an object at (5,
// 2) in the first band lands at (20, 12).
TEST(ReportLayout, LandscapeLetterSwapsTheSheetAndPlacesFromTheLeftMargin)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    page.paper = TPaperSize::Letter;
    page.orientation = TPageOrientation::Landscape;
    page.marginLeft = 15;
    AddMemo(page.AddBand(TBandKind::ReportTitle, "Title", 10), "T", {5, 2, 50, 6}, "Título");
    const auto prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 1);
    EXPECT_DOUBLE_EQ(prepared->pages[0].size.width(), 279.4);
    EXPECT_DOUBLE_EQ(prepared->pages[0].size.height(), 215.9);
    const QRectF rect = prepared->pages[0].ItemsOf("T").first()->rect;
    EXPECT_DOUBLE_EQ(rect.left(), 20.0);
    EXPECT_DOUBLE_EQ(rect.top(), 12.0);
}

// ---- Master and detail ----------------------------------------------------------------------------

class ReportMasterDetail : public ::testing::TestWithParam<bool>
{
};

// Runs one layout with two ways of relating detail to master and expects the same text in both.
// With false, the detail source holds the rows of all masters and key fields choose among them;
// with true, a callback refills the source for the current master. Beto has no detail rows, so his
// name is followed directly by Carla's.
TEST_P(ReportMasterDetail, DetailRowsFollowTheirMasterAndNothingPrintsForAMasterWithout)
{
    const bool byCallback = GetParam();
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 8);
    master.dataSetName = "QryNmDipre";
    AddMemo(master, "Nombre", {0, 0, 60, 6}, "[QryNmDipre.\"NOMBRE\"]");
    TReportBand &detailHeader = page.AddBand(TBandKind::ColumnHeader, "DetailHeader1", 6);
    // This column header belongs to the detail band, not to the master. It prints again for each
    // master that has detail rows, which is why CONSECUTIVO appears under Ana and Carla but not
    // under Beto.
    detailHeader.masterBandName = "DetailData1";
    AddMemo(detailHeader, "Hdr", {10, 0, 60, 5}, "CONSECUTIVO");
    TReportBand &detail = page.AddBand(TBandKind::DetailData, "DetailData1", 6);
    detail.dataSetName = "QryNmDdipr";
    detail.masterBandName = "MasterData1";
    AddMemo(detail, "Linea", {10, 0, 60, 5}, "[QryNmDdipr.\"LINEA\"]");

    auto masterRows = Rows({"COD", "NOMBRE"}, {{1, "Ana"}, {2, "Beto"}, {3, "Carla"}});
    // Taken before the move, because masterRows is empty afterwards. The callback uses this
    // pointer to read the current master row from the source that the report now holds.
    TMemoryReportDataSource *masterSource = masterRows.get();
    report.SetDataSource("QryNmDipre", std::move(masterRows));
    // The rows of masters 1 and 3 are interleaved and master 2 has none. Printing the source
    // straight through would give a1, c1, a2, c2, so the expected order proves that rows are
    // chosen per master while keeping their own order.
    const QVector<QVector<Variant>> allDetails = {{1, "a1"}, {3, "c1"}, {1, "a2"}, {3, "c2"}};
    TMemoryReportDataSource details({"COD", "LINEA"});
    // Lent by address instead of handed over, so the test can still clear and refill the source
    // while the report reads from it. It has to stay alive until Prepare has returned.
    report.SetDataSource("QryNmDdipr", &details);
    if (byCallback) {
        // As a dataset reloaded on the master's scroll: only the current master's rows are there.
        int opened = 0;
        // Runs before the detail rows of a master are read, with the master source already
        // standing on its current row; the COD comparison below depends on that. Clearing first
        // keeps the previous master's rows from printing again.
        report.OnOpenDetail = [&](const TReportBand &band) {
            EXPECT_EQ(band.name, "DetailData1");
            ++opened;
            details.Clear();
            for (const auto &row : allDetails)
                if (row[0] == masterSource->value("COD"))
                    details.AppendRow(row);
        };
        const auto prepared = report.Prepare();
        // One call per master row, Beto included: whether a master has detail rows is known only
        // after the callback has filled the source.
        EXPECT_EQ(opened, 3);
        EXPECT_EQ(prepared->pages[0].Texts(), (QStringList{"Ana", "CONSECUTIVO", "a1", "a2", "Beto", "Carla", "CONSECUTIVO", "c1", "c2"}));
    } else {
        // Only masterFields is set here, so the same name, COD, is looked up in the detail source
        // as well. The callback branch sets no key fields and takes the detail rows as it finds
        // them.
        detail.masterFields = {"COD"};
        for (const auto &row : allDetails)
            details.AppendRow(row);
        const auto prepared = report.Prepare();
        EXPECT_EQ(prepared->pages[0].Texts(), (QStringList{"Ana", "CONSECUTIVO", "a1", "a2", "Beto", "Carla", "CONSECUTIVO", "c1", "c2"}));
    }
}

// Turns the parameter into a readable suffix for the test name. GoogleTest requires these suffixes
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Relation, ReportMasterDetail, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Callback" : "KeyFields"; });

// The two lists pair up by position: COD_EMPL with EMPLEADO, NRO_CONT with CONTRATO. Both pairs
// must match, so contract 1 of employee 5 gets y and contract 2 gets x. Comparing the employee
// alone would print both lines under both masters, and the row of employee 6 belongs to nobody.
TEST(ReportLayout, DetailKeyFieldsMayHaveOtherNamesThanTheMasterFields)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &master = page.AddBand(TBandKind::MasterData, "M", 8);
    master.dataSetName = "Emp";
    AddMemo(master, "Nombre", {0, 0, 60, 6}, "[Emp.NOMBRE]");
    TReportBand &detail = page.AddBand(TBandKind::DetailData, "D", 6);
    detail.dataSetName = "Hist";
    detail.masterBandName = "M";
    detail.masterFields = {"COD_EMPL", "NRO_CONT"};
    detail.detailFields = {"EMPLEADO", "CONTRATO"};
    AddMemo(detail, "Linea", {10, 0, 60, 5}, "[Hist.TXT]");
    report.SetDataSource("Emp", Rows({"COD_EMPL", "NRO_CONT", "NOMBRE"}, {{5, 1, "Ana"}, {5, 2, "Ana 2"}}));
    report.SetDataSource("Hist", Rows({"EMPLEADO", "CONTRATO", "TXT"}, {{5, 2, "x"}, {5, 1, "y"}, {6, 1, "z"}}));
    EXPECT_EQ(report.Prepare()->pages[0].Texts(), (QStringList{"Ana", "y", "Ana 2", "x"}));
}

// ---- Stretching -----------------------------------------------------------------------------------

TEST(ReportLayout, StretchingBandGrowsToTheTallestCellAndCellsShareItsHeight)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
    master.dataSetName = "Qry";
    // Both settings are needed for growth: the band has to be allowed to stretch and a cell has to
    // ask for it. The next test leaves this one out and the height stays as designed.
    master.stretch = true;
    TReportMemo &shortCell = AddMemo(master, "Corto", {0, 0, 30, 6}, "[Qry.A]");
    // A MaxHeight cell ends up as high as the finished band, so this one-letter cell grows along
    // with its long neighbour and their frames close at the same level.
    shortCell.stretchMode = TStretchMode::MaxHeight;
    shortCell.frame.sides = FrameAll;
    TReportMemo &longCell = AddMemo(master, "Largo", {30, 0, 20, 6}, "[Qry.B]");
    // The long cell uses the same mode and is also the one that sets the band's height, so text in
    // a MaxHeight cell counts when the band is measured.
    longCell.stretchMode = TStretchMode::MaxHeight;
    AddMemo(master, "Fijo", {50, 0, 20, 6}, "[Qry.B]");  // no stretch: keeps its height, text clipped
    // Zero width makes this a vertical rule, as designed 6 mm long. With MaxHeight it has to
    // follow the band down, or columns would be left without their divider on tall rows.
    auto &rule = master.Add(std::make_unique<TReportLine>("Regla", QRectF(75, 0, 0, 6)));
    rule.stretchMode = TStretchMode::MaxHeight;

    const QString longText = "uno dos tres cuatro cinco seis siete ocho nueve diez";
    report.SetDataSource("Qry", Rows({"A", "B"}, {{"x", longText}, {"y", "corto"}}));
    const auto prepared = report.Prepare();
    const TPreparedPage &p = prepared->pages[0];

    const TPreparedItem &tall = *p.ItemsOf("Largo")[0];
    // Makes sure the text really wraps in the 20 mm column. With one line the height checks below
    // would hold without any stretching.
    ASSERT_GT(tall.lines.size(), 2);
    // Joining the lines with single spaces gives the source text back, so breaks fall between
    // words and no word is lost or cut.
    EXPECT_EQ(tall.lines.join(' '), longText);
    // Height of the lines plus the gap above and below. The number of lines depends on the font at
    // hand, so the expected height is worked out from the result instead of being a fixed figure.
    const double needed = tall.lines.size() * tall.lineHeight + 2 * longCell.gapY;
    EXPECT_NEAR(tall.rect.height(), needed, 1e-9);
    // The room for text is the 20 mm cell less the gap on both sides; no line may measure wider
    // than that in the font the cell was laid out with.
    for (const QString &line : tall.lines)
        EXPECT_LE(TReportTextMeasure::TextWidth(line, tall.font), 20.0 - 2 * longCell.gapX + 1e-6) << line.toStdString();

    EXPECT_DOUBLE_EQ(p.ItemsOf("Corto")[0]->rect.height(), tall.rect.height());
    // This cell holds the same long text but has no stretch mode, so neither its content nor the
    // growth of the band changes its height.
    EXPECT_DOUBLE_EQ(p.ItemsOf("Fijo")[0]->rect.height(), 6.0);
    EXPECT_DOUBLE_EQ(p.ItemsOf("Regla")[0]->line.p2().y(), tall.rect.bottom());
    // The second row starts where the first one, stretched, ends; it needs no more than its designed height.
    EXPECT_DOUBLE_EQ(p.ItemsOf("Corto")[1]->rect.top(), tall.rect.bottom());
    EXPECT_DOUBLE_EQ(p.ItemsOf("Largo")[1]->rect.height(), 6.0);
}

// The band decides: the cell asks to stretch, but a band without the flag stays 6 mm high. The
// second row therefore starts at 10 + 6 = 16, however long the first text is.
TEST(ReportLayout, BandWithoutStretchKeepsItsHeight)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
    master.dataSetName = "Qry";
    AddMemo(master, "Largo", {0, 0, 20, 6}, "[Qry.B]").stretchMode = TStretchMode::Stretch;
    report.SetDataSource("Qry", Rows({"B"}, {{"uno dos tres cuatro cinco seis siete"}, {"b"}}));
    const auto prepared = report.Prepare();
    EXPECT_DOUBLE_EQ(prepared->pages[0].ItemsOf("Largo")[0]->rect.height(), 6.0);
    EXPECT_DOUBLE_EQ(prepared->pages[0].ItemsOf("Largo")[1]->rect.top(), 16.0);
}

// ---- Values from the caller -----------------------------------------------------------------------

TEST(ReportLayout, VariablesComeFromTheCallbackThenSetVariableThenTheDeclaredDefault)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &title = page.AddBand(TBandKind::ReportTitle, "Title", 40);
    AddMemo(title, "Usuario", {0, 0, 80, 6}, "Usuario: [Usuario]");
    AddMemo(title, "Corte", {0, 6, 80, 6}, "Fecha Corte  :  [FechaCorte]");
    // Prints the same variable as the cell above with a mask of its own. The cell above has no
    // mask and gets the default day/month/year form, so one value appears as 15/03/2024 and as
    // 2024-03-15.
    AddMemo(title, "CorteIso", {0, 12, 80, 6}, "[FechaCorte]").displayFormat = {TDisplayFormatKind::DateTime, "yyyy-mm-dd"};
    AddMemo(title, "Prog", {0, 18, 80, 6}, "Zelto: [gStNomProg]");
    // The angle brackets make an empty value visible: the expected text is exactly <>.
    AddMemo(title, "Vacia", {0, 24, 80, 6}, "<[gStDateFormat]>");
    // Declared without a default. A declared name with no value prints as empty text, whereas a
    // name nobody knows makes Prepare fail, as the next test shows.
    report.Definition().DeclareVariable(" Globales", "gStDateFormat");
    report.Definition().DeclareVariable(" Globales", "gStNomProg", "sin programa");
    // Loses to the callback, which also answers for Usuario. If the order of lookup changed, this
    // text would turn up on the page.
    report.SetVariable("Usuario", "no debe verse");
    // The callback leaves this name alone, so the value set here is the one printed, ahead of the
    // declared default.
    report.SetVariable("gStNomProg", "ZNmDipre");

    QStringList asked;
    // Leaving value untouched is how the callback says it does not know a name; the lookup then
    // goes on to the set variables and the declared defaults.
    report.OnGetValue = [&](const QString &name, Variant &value) {
        asked.append(name);
        if (name == "Usuario")
            value = Variant("ADMIN");
        else if (name == "FechaCorte")
            value = Variant::FromDate(EncodeDate(2024, 3, 15));
    };
    const auto prepared = report.Prepare();
    const TPreparedPage &p = prepared->pages[0];
    EXPECT_EQ(ObjectTexts(p, "Usuario"), QStringList{"Usuario: ADMIN"});
    EXPECT_EQ(ObjectTexts(p, "Corte"), QStringList{"Fecha Corte  :  15/03/2024"});
    EXPECT_EQ(ObjectTexts(p, "CorteIso"), QStringList{"2024-03-15"});
    EXPECT_EQ(ObjectTexts(p, "Prog"), QStringList{"Zelto: ZNmDipre"});
    EXPECT_EQ(ObjectTexts(p, "Vacia"), QStringList{"<>"});
    // The callback is asked even for a name that has been given a value with SetVariable, which
    // shows that it comes first in the lookup.
    EXPECT_TRUE(asked.contains("gStNomProg"));
}

// Covers four kinds of name: a variable, a data source, a field of a known source and a function.
// The message must carry the part that could not be found: for [Otro.CAMPO] that is the source,
// for [Qry.NO_HAY] the field.
TEST(ReportLayout, UnknownNamesFailWithTheirName)
{
    struct Case
    {
        const char *text;
        const char *inMessage;
    };
    const Case cases[] = {
        {"[NoExiste]", "NoExiste"},
        {"[Otro.CAMPO]", "Otro"},
        {"[Qry.NO_HAY]", "NO_HAY"},
        {"[Inventada(1)]", "Inventada"},
    };
    for (const Case &c : cases) {
        TReport report;
        TReportBand &master = report.Definition().AddPage().AddBand(TBandKind::MasterData, "M", 6);
        master.dataSetName = "Qry";
        AddMemo(master, "X", {0, 0, 50, 6}, c.text);
        // One row is enough to get the master band printed and with it the expression evaluated.
        report.SetDataSource("Qry", Rows({"COD"}, {{1}}));
        // A try block instead of EXPECT_THROW, because the message has to be inspected.
        // ADD_FAILURE records a layout that went through and lets the remaining cases run.
        try {
            report.Prepare();
            ADD_FAILURE() << c.text << " laid out";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.Message().contains(c.inMessage)) << error.Message().toStdString();
        }
    }
}

// Function names are matched without regard to case: valorescrito in the cell finds ValorEscrito.
// A call can also be part of a larger expression, so Sumar gives (1000 + 2) * 2 = 2004 for the
// first row and (7 + 2) * 2 = 18 for the second.
TEST(ReportLayout, UserFunctionsAreCalledByNameWithTheirArguments)
{
    TReport report;
    TReportBand &master = report.Definition().AddPage().AddBand(TBandKind::MasterData, "M", 6);
    master.dataSetName = "Qry";
    AddMemo(master, "Letras", {0, 0, 100, 6}, "[valorescrito(Qry.\"MONTO\")]");
    AddMemo(master, "Suma", {100, 0, 50, 6}, "[Sumar(Qry.MONTO, 2) * 2]");
    QVector<QVector<Variant>> calls;
    report.RegisterFunction({"ValorEscrito",
                             [&](const QVector<Variant> &args) {
                                 calls.append(args);
                                 // args.value(0) gives a default Variant when the list is empty,
                                 // so a call that arrives without arguments shows up in the size
                                 // check at the end and not as an index out of range.
                                 return Variant(args.value(0).ToInt() == 1000 ? QString("MIL PESOS") : QString("OTRO"));
                             },
                             "Function ValorEscrito(pExValor:Extended):string;", "Funciones Zelto",
                             "Convierte un valor numérico a Letras"});
    report.RegisterFunction({"Sumar", [](const QVector<Variant> &args) { return Variant(args[0].ToDouble() + args[1].ToDouble()); }, {}, {}, {}});
    report.SetDataSource("Qry", Rows({"MONTO"}, {{1000}, {7}}));
    const auto prepared = report.Prepare();
    EXPECT_EQ(ObjectTexts(prepared->pages[0], "Letras"), (QStringList{"MIL PESOS", "OTRO"}));
    EXPECT_EQ(ObjectTexts(prepared->pages[0], "Suma"), (QStringList{"2004", "18"}));
    // Two rows, two calls: the function runs once per printed cell. Evaluating the text a second
    // time, for instance to measure it, would show up here.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].size(), 1);
}

TEST(ReportLayout, RowCallbackMakesRowsBoldOrHidesThem)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
    master.dataSetName = "QryNmDipreRpt";
    // [LINE#] numbers the printed rows, so Carla becomes 2 although she is the third row of the
    // data.
    AddMemo(master, "Nombre", {0, 0, 60, 6}, "[LINE#]. [QryNmDipreRpt.NOMBRE]");
    // Designed bold on purpose, to show that the callback's choice replaces the designed style in
    // both directions.
    AddMemo(master, "Cumple", {60, 0, 20, 6}, "[QryNmDipreRpt.\"DtfCUMPLE\"]").font.bold = true;
    AddMemo(page.AddBand(TBandKind::ReportSummary, "Summary", 6), "Total", {0, 0, 80, 6},
            "TOTAL REGISTROS : [COUNT(MasterData1)]");
    report.SetDataSource("QryNmDipreRpt", Rows({"NOMBRE", "DtfCUMPLE", "OCULTO"},
                                               {{"Ana", "SI", false}, {"Beto", "NO", true}, {"Carla", "NO", false}, {"Dora", "SI", false}}));
    QVector<int> rowsSeen;
    // Called once for each data row before it prints, including rows that it then hides. At that
    // moment the data source stands on the row in question, so its fields can decide the style.
    // The row number passed in counts data rows, which is why it runs from 1 to 4 while the
    // printed numbering stops at 3.
    report.OnBeforePrintBand = [&](TReportBandPrintState &state) {
        IReportDataSource *rows = report.DataSource("QryNmDipreRpt");
        rowsSeen.append(state.row);
        state.bold = rows->value("DtfCUMPLE") == Variant("SI");
        state.visible = !rows->value("OCULTO").ToBool();
    };
    const auto prepared = report.Prepare();
    const TPreparedPage &p = prepared->pages[0];
    EXPECT_EQ(rowsSeen, (QVector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ObjectTexts(p, "Nombre"), (QStringList{"1. Ana", "2. Carla", "3. Dora"}));
    const bool expectedBold[] = {true, false, true};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(p.ItemsOf("Nombre")[r]->font.bold, expectedBold[r]) << r;
        EXPECT_EQ(p.ItemsOf("Cumple")[r]->font.bold, expectedBold[r]) << r;  // regular even where designed bold
    }
    // Hidden rows do not count: Beto is left out, so four data rows give a total of 3.
    EXPECT_EQ(ObjectTexts(p, "Total"), QStringList{"TOTAL REGISTROS : 3"});
}

// ---- Aggregates, groups, summary ------------------------------------------------------------------

TEST(ReportLayout, SummaryFollowsTheLastRowWithCountAndFormattedSum)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 10);
    master.dataSetName = "Qry";
    // The mask applies to numbers only in the rows that have one; the row with a null value prints
    // empty and not 0.00.
    AddMemo(master, "Valor", {0, 0, 30, 6}, "[Qry.VALOR]").displayFormat = {TDisplayFormatKind::Number, "#,##0.00"};
    TReportBand &summary = page.AddBand(TBandKind::ReportSummary, "Summary1", 8);
    AddMemo(summary, "Total", {0, 0, 80, 6}, "TOTAL REGISTROS : [COUNT(MasterData1)]");
    // The band is named explicitly here, while MIN and MAX below leave it out; in the summary both
    // forms cover all the rows.
    AddMemo(summary, "Suma", {80, 0, 50, 6}, "[SUM(Qry.\"VALOR\", MasterData1)]").displayFormat = {TDisplayFormatKind::Number, "#,##0.00"};
    AddMemo(summary, "Extremos", {130, 0, 50, 6}, "[MIN(Qry.VALOR)]-[MAX(Qry.VALOR)]");
    // The null row is counted but has no part in the other aggregates. COUNT gives 4, SUM gives
    // 1000.5 + 2000.25 + 3 = 3003.75, and MIN gives 3 and not 0.
    report.SetDataSource("Qry", Rows({"VALOR"}, {{1000.5}, {Variant::Null()}, {2000.25}, {3}}));
    const auto prepared = report.Prepare();
    const TPreparedPage &p = prepared->pages[0];
    EXPECT_EQ(ObjectTexts(p, "Valor"), (QStringList{"1,000.50", "", "2,000.25", "3.00"}));
    EXPECT_EQ(ObjectTexts(p, "Total"), QStringList{"TOTAL REGISTROS : 4"});
    EXPECT_EQ(ObjectTexts(p, "Suma"), QStringList{"3,003.75"});
    // This cell has no display format, so the numbers appear without thousands separators or
    // padded decimals.
    EXPECT_EQ(ObjectTexts(p, "Extremos"), QStringList{"3-2000.25"});
    // Top margin 10 plus four rows of 10: the summary follows the last row directly instead of
    // going to the foot of the page.
    EXPECT_DOUBLE_EQ(p.ItemsOf("Total")[0]->rect.top(), 50.0);
}

// An empty query still gives a page with the summary on it, and COUNT over a band that printed
// nothing is 0 rather than an error or an empty text.
TEST(ReportLayout, SummaryOfAnEmptyReportCountsNothing)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    page.AddBand(TBandKind::MasterData, "MasterData1", 10).dataSetName = "Qry";
    AddMemo(page.AddBand(TBandKind::ReportSummary, "Summary1", 8), "Total", {0, 0, 80, 6}, "TOTAL REGISTROS : [COUNT(MasterData1)]");
    report.SetDataSource("Qry", Rows({"VALOR"}, {}));
    EXPECT_EQ(report.Prepare()->pages[0].Texts(), QStringList{"TOTAL REGISTROS : 0"});
}

TEST(ReportLayout, GroupsOpenAndCloseWhenTheirConditionChanges)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &group = page.AddBand(TBandKind::GroupHeader, "GroupHeader1", 6);
    // The header names the data band it groups, and the footer further down names this header.
    // That chain is what links a subtotal to its group.
    group.masterBandName = "MasterData1";
    // An expression without the square brackets used in cells. Its value is compared from row to
    // row, and a change closes the open group and starts the next.
    group.condition = "Qry.\"DEPTO\"";
    AddMemo(group, "Depto", {0, 0, 60, 6}, "Depto: [Qry.DEPTO]");
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
    master.dataSetName = "Qry";
    AddMemo(master, "Valor", {10, 0, 30, 6}, "[Qry.VALOR]");
    TReportBand &footer = page.AddBand(TBandKind::GroupFooter, "GroupFooter1", 6);
    footer.masterBandName = "GroupHeader1";
    // Without a band name the aggregates cover the rows of the group being closed: 1 + 2 = 3 for
    // A, 5 for B, 1 + 1 = 2 for C.
    AddMemo(footer, "Sub", {0, 0, 60, 6}, "Subtotal: [SUM(Qry.VALOR)] en [COUNT()]");
    // Naming the data band takes the sum over the whole report, 3 + 5 + 2 = 10, unaffected by the
    // restart at each group.
    AddMemo(page.AddBand(TBandKind::ReportSummary, "Summary1", 6), "Total", {0, 0, 60, 6}, "Total: [SUM(Qry.VALOR, MasterData1)]");
    // The two rows of C are identical on purpose: equal rows must still print and count
    // separately.
    report.SetDataSource("Qry", Rows({"DEPTO", "VALOR"}, {{"A", 1}, {"A", 2}, {"B", 5}, {"C", 1}, {"C", 1}}));
    EXPECT_EQ(report.Prepare()->pages[0].Texts(),
              (QStringList{"Depto: A", "1", "2", "Subtotal: 3 en 2", "Depto: B", "5", "Subtotal: 5 en 1", "Depto: C", "1",
                           "1", "Subtotal: 2 en 2", "Total: 10"}));
}

// Summary1 does exist, but it has no rows to count. Prepare rejects the expression with
// EConvertError, so a wrong band name cannot pass as a count of 0.
TEST(ReportLayout, AggregateNamingABandThatIsNotADataBandIsRefused)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    page.AddBand(TBandKind::MasterData, "MasterData1", 10).dataSetName = "Qry";
    AddMemo(page.AddBand(TBandKind::ReportSummary, "Summary1", 8), "Total", {0, 0, 80, 6}, "[COUNT(Summary1)]");
    report.SetDataSource("Qry", Rows({"VALOR"}, {{1}}));
    EXPECT_THROW(report.Prepare(), EConvertError);
}

// ---- Objects other than text ----------------------------------------------------------------------

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A QImage created from a size has uninitialised pixels, so it is filled before being saved.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is given explicitly because a buffer has no file name from which Qt could derive
    // it.
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ReportLayout, PicturesLinesAndRectanglesArePlaced)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 30);
    auto &logo = header.Add(std::make_unique<TReportPicture>("Logo", QRectF(0, 0, 40, 25)));
    // The image comes from a field of a source that no data band walks through; its single row
    // supplies the picture for the page header.
    logo.dataSetName = "QryGnEmpre";
    logo.fieldName = "BMP_REPO";
    auto &fixed = header.Add(std::make_unique<TReportPicture>("Fijo", QRectF(50, 0, 10, 10)));
    fixed.imageData = pngOf(4, 4);
    // Bytes that are not an image must not stop the layout. The item is still placed on the page,
    // with a null image.
    header.Add(std::make_unique<TReportPicture>("Roto", QRectF(70, 0, 10, 10))).imageData = "no es una imagen";
    header.Add(std::make_unique<TReportLine>("Regla", QRectF(0, 28, 190, 0), 0.5));
    header.Add(std::make_unique<TReportShape>("Caja", QRectF(100, 0, 50, 20))).fill = Qt::lightGray;
    report.SetDataSource("QryGnEmpre", Rows({"NOM_EMPR", "BMP_REPO"}, {{"Empresa", pngOf(20, 10)}}));

    const auto prepared = report.Prepare();
    const TPreparedPage &p = prepared->pages[0];
    EXPECT_EQ(p.ItemsOf("Logo")[0]->image.size(), QSize(20, 10));
    // The rectangle is the designed cell moved by the margins. The 20 by 10 pixels of the image do
    // not change it, so fitting the picture into the cell is left to whoever draws it.
    EXPECT_EQ(p.ItemsOf("Logo")[0]->rect, QRectF(10, 10, 40, 25));
    EXPECT_EQ(p.ItemsOf("Fijo")[0]->image.size(), QSize(4, 4));
    EXPECT_TRUE(p.ItemsOf("Roto")[0]->image.isNull());
    const TPreparedItem &rule = *p.ItemsOf("Regla")[0];
    EXPECT_EQ(rule.kind, TPreparedItem::Kind::Line);
    // Designed from (0, 28) and 190 wide with no height: the margins move it to y = 10 + 28 = 38,
    // from x = 10 to x = 200.
    EXPECT_EQ(rule.line, QLineF(10, 38, 200, 38));
    EXPECT_DOUBLE_EQ(rule.penWidth, 0.5);
    const TPreparedItem &box = *p.ItemsOf("Caja")[0];
    EXPECT_EQ(box.kind, TPreparedItem::Kind::Rectangle);
    // The test sets a fill and nothing else, so a frame on four sides is what a shape has by
    // default.
    EXPECT_EQ(box.frame.sides, unsigned(FrameAll));
    EXPECT_EQ(box.fill, QColor(Qt::lightGray));
}

// ---- Data sources around a preparation ------------------------------------------------------------

class SpySource : public TMemoryReportDataSource
{
public:
    using TMemoryReportDataSource::TMemoryReportDataSource;
    // Both overrides count and do nothing more, so a test can compare how often reading began and
    // ended.
    void BeginRead() override { ++begun; }
    void EndRead() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

// A source that has been told reading begins must also be told it ended, even when a callback
// throws halfway through the layout. The exception has to reach the caller with its own type and
// message.
TEST(ReportLayout, SourcesHearTheEndOfReadingAlsoWhenACallbackFails)
{
    TReport report;
    TReportBand &master = report.Definition().AddPage().AddBand(TBandKind::MasterData, "M", 6);
    master.dataSetName = "Qry";
    AddMemo(master, "X", {0, 0, 50, 6}, "[Usuario]");
    SpySource rows({"COD"}, {{1}, {2}});
    // Passed by address so that the counters can still be read after Prepare has failed.
    report.SetDataSource("Qry", &rows);
    report.OnGetValue = [](const QString &, Variant &) { throw EDatabaseError("El servidor no responde"); };
    try {
        report.Prepare();
        FAIL() << "laid out";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), "El servidor no responde");
    }
    // One pair of calls for the whole preparation, not one per row or per value read.
    EXPECT_EQ(rows.begun, 1);
    EXPECT_EQ(rows.ended, 1);
}

} // namespace

// ---- Rich text cells -----------------------------------------------------------------------------

struct RichCase
{
    const char *markup;
    // Each run as "text|biu#color" (the style letters present, the colour when one is set).
    QStringList runs;
};

class ReportRichText : public ::testing::TestWithParam<RichCase>
{
};

// Writes the style letters in the fixed order b, i, u, so a run can be compared as one string:
// bold italic "b" becomes "b|bi". The colour is added only when valid, since an unset QColor is
// invalid, and name() gives it as lower-case #rrggbb.
QString describe(const TReportTextRun &run)
{
    QString styles = QString(run.bold ? "b" : "") + (run.italic ? "i" : "") + (run.underline ? "u" : "");
    if (run.color.isValid())
        styles += run.color.name();
    return run.text + "|" + styles;
}

// The default TReportFont passed to the parser is the style that text outside tags keeps. It is
// neither bold, italic nor underlined, so each letter in the expected runs comes from a tag.
TEST_P(ReportRichText, TagsBecomeStyledRuns)
{
    QStringList runs;
    for (const TReportTextRun &run : ParseRichText(QString::fromUtf8(GetParam().markup), TReportFont{}))
        runs.append(describe(run));
    EXPECT_EQ(runs, GetParam().runs);
}

// Spaces after a tag are kept, tag names ignore case, and closing an inner tag returns to the
// style around it: in a<i>b</i>c within bold, c is bold again. A <br> becomes a newline inside the
// same run. A tag left open lasts to the end of the text, and empty markup gives no runs at all.
INSTANTIATE_TEST_SUITE_P(
    Tags, ReportRichText,
    ::testing::Values(RichCase{"<b>12</b>  Empleado", {"12|b", "  Empleado|"}},
                      RichCase{"<B>x</B><i>y</i><u>z</u>", {"x|b", "y|i", "z|u"}},
                      RichCase{"<b>a<i>b</i>c</b>", {"a|b", "b|bi", "c|b"}},
                      RichCase{"uno<br>dos", {"uno\ndos|"}},
                      RichCase{"<font color=\"#ff0000\">rojo</font> y <font color=blue>azul</font>",
                               {"rojo|#ff0000", " y |", "azul|#0000ff"}},
                      // Signs that are no tags print as they stand; closing a tag never opened changes nothing.
                      RichCase{"a < b </b> &lt;c&gt; <p>", {"a < b  <c> <p>|"}},
                      RichCase{"<b>sin cerrar", {"sin cerrar|b"}},
                      RichCase{"", {}}));

TEST(ReportLayout, RichCellBreaksItsStyledTextAndKeepsTheRunsOfEachLine)
{
    TReport report;
    TReportPage &page = report.Definition().AddPage();
    TReportBand &band = page.AddBand(TBandKind::ReportTitle, "Title", 30);
    band.stretch = true;
    // The placeholder sits inside a tag, so its value must take on the style of the tag around it:
    // A-3 comes out bold.
    TReportMemo &rich = AddMemo(band, "Rico", {0, 0, 80, 5}, "<b>[CODIGO]</b>  primera<br>segunda <i>línea</i>");
    rich.richText = true;
    rich.stretchMode = TStretchMode::Stretch;
    // Same markup without richText: the placeholder is still replaced, but the tags are ordinary
    // characters.
    AddMemo(band, "Plano", {0, 20, 80, 5}, "<b>[CODIGO]</b>");
    report.SetVariable("CODIGO", Variant(QStringLiteral("A-3")));
    const auto prepared = report.Prepare();
    const TPreparedItem &item = *prepared->pages[0].ItemsOf("Rico").first();
    EXPECT_EQ(item.lines, (QStringList{"A-3  primera", "segunda línea"}));
    // Guards the indexing below. Each entry holds the runs of one printed line; on the second line
    // run 0 is the plain "segunda " and run 1 the italic word.
    ASSERT_EQ(item.richLines.size(), 2);
    EXPECT_EQ(describe(item.richLines[0][0]), "A-3|b");
    EXPECT_EQ(describe(item.richLines[1][1]), "línea|i");
    EXPECT_GE(item.rect.height(), 2 * item.lineHeight) << "the break makes the cell two lines high";
    EXPECT_EQ(prepared->pages[0].ItemsOf("Plano").first()->text, "<b>A-3</b>") << "a plain cell prints its tags";
}
