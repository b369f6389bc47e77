// Laid-out pages as a spreadsheet: texts fall into rows and columns, figures become numbers, styles
// stay, and the workbook file holds them.

#include "ReportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/report/Report.h"
#include "platform/io/LibroExcel.h"
#include "platform/report/ReportSpreadsheet.h"
#include "tests/support/TestEnv.h"
#include "tests/support/LibroLeido.h"
#include "platform/core/DateTime.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

using namespace zelto;
using namespace zelto::test;

namespace {

//! A title, a heading row and 40 rows of code, name and amount (two pages).
std::unique_ptr<TPreparedReport> listing()
{
    TReport report;
    report.Definition().name = "Listado: semanas";
    TReportPage &page = report.Definition().AddPage();
    // [PAGE#] makes the title differ from page to page, "SEMANAS 1" and then "SEMANAS 2", which is
    // how a test finds where the second page starts.
    AddMemo(page.AddBand(TBandKind::PageHeader, "PageHeader1", 10), "Titulo", {0, 0, 100, 6}, "SEMANAS [PAGE#]").font.bold = true;
    TReportBand &header = page.AddBand(TBandKind::ColumnHeader, "Header1", 8);
    header.masterBandName = "MasterData1";
    // The headings use the same left edges as the data below, 0, 30 and 110, so both fall into the
    // same three columns.
    AddMemo(header, "HCod", {0, 0, 30, 6}, "CÓDIGO");
    AddMemo(header, "HNombre", {30, 0, 80, 6}, "NOMBRE");
    AddMemo(header, "HSemanas", {110, 0, 40, 6}, "SEMANAS");
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 10);
    master.dataSetName = "Qry";
    AddMemo(master, "Cod", {0, 0, 30, 6}, "[Qry.COD]");
    TReportMemo &nombre = AddMemo(master, "Nombre", {30, 0, 80, 6}, "[Qry.NOMBRE]");
    nombre.font.italic = true;
    // The pattern fixes both the shown text, "1,000.10" for the first row, and the two decimals
    // expected of the cell.
    AddMemo(master, "Semanas", {110, 0, 40, 6}, "[Qry.SEMANAS]").displayFormat = {TDisplayFormatKind::Number, "#,##0.00"};
    // A second text in the same cell as the name: they are joined.
    AddMemo(master, "Nota", {30.3, 0.2, 20, 6}, "(nota)");
    QVector<QVector<Variant>> rows;
    for (int i = 1; i <= 40; ++i)
        rows.append({Variant(i), Variant(QStringLiteral("Señora %1").arg(i)), Variant(1000.0 + i / 10.0)});
    // The name must match the band's dataSetName. The amounts run from 1000.1 to 1004.0 in steps
    // of a tenth.
    report.SetDataSource("Qry", Rows({"COD", "NOMBRE", "SEMANAS"}, rows));
    // The report is destroyed on return, so the prepared pages have to stand without it.
    return report.Prepare();
}

// Rows and columns count from 0. The result points into the given vector, so it is good only while
// that vector lives unchanged; null means no such cell.
const TSpreadsheetCell *cellAt(const QVector<TSpreadsheetCell> &cells, int row, int column)
{
    for (const TSpreadsheetCell &c : cells)
        if (c.row == row && c.column == column)
            return &c;
    return nullptr;
}

TEST(ReportSpreadsheet, TextsFallIntoRowsAndColumnsAndFiguresBecomeNumbers)
{
    const auto report = listing();
    ASSERT_EQ(report->PageCount(), 2);
    // The note starts at 30.3, close enough to the name's 30 to share its column, so the edges are
    // 0, 30 and 110 and not four.
    EXPECT_EQ(TReportSpreadsheet::ColumnEdges(*report).size(), 3);
    const QVector<TSpreadsheetCell> cells = TReportSpreadsheet::Cells(*report);

    // Row 0 is the title, row 1 the headings and row 2 the first data row.
    const TSpreadsheetCell *title = cellAt(cells, 0, 0);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "SEMANAS 1");
    EXPECT_TRUE(title->bold);
    EXPECT_EQ(cellAt(cells, 1, 1)->text, "NOMBRE");
    const TSpreadsheetCell *name = cellAt(cells, 2, 1);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, QStringLiteral("Señora 1 (nota)"));
    EXPECT_TRUE(name->italic);
    EXPECT_FALSE(name->number);
    const TSpreadsheetCell *amount = cellAt(cells, 2, 2);
    // Checks first that the cell exists and then that it holds a number, since both are
    // dereferenced below.
    ASSERT_TRUE(amount && amount->number);
    EXPECT_EQ(amount->text, "1,000.10");
    EXPECT_DOUBLE_EQ(*amount->number, 1000.1);
    EXPECT_EQ(amount->decimals, 2);
    ASSERT_TRUE(cellAt(cells, 2, 0) && cellAt(cells, 2, 0)->number);
    EXPECT_EQ(*cellAt(cells, 2, 0)->number, 1.0);

    // The second page starts below the first: its title, heading and rows follow on.
    int rowsOfNames = 0;
    int secondTitle = -1;
    for (const TSpreadsheetCell &c : cells) {
        // The comparison adds 0 or 1. Headings in the same column do not start with "Señora", so a
        // total of 40 means no row was lost or repeated at the page break.
        rowsOfNames += c.column == 1 && c.text.startsWith(QStringLiteral("Señora"));
        if (c.text == "SEMANAS 2")
            secondTitle = c.row;
    }
    EXPECT_EQ(rowsOfNames, 40);
    // Starting from -1, this also fails when the second title was not found at all.
    EXPECT_GT(secondTitle, 2);
    EXPECT_EQ(cellAt(cells, secondTitle + 1, 0)->text, QStringLiteral("CÓDIGO"));

    // With the Spanish separators the same figure is still a number.
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    // The listing is prepared anew because a prepared item carries its figure as text, already
    // written with the separators in force at that time.
    const auto spanish = TReportSpreadsheet::Cells(*listing());
    ASSERT_TRUE(cellAt(spanish, 2, 2) && cellAt(spanish, 2, 2)->number);
    EXPECT_EQ(cellAt(spanish, 2, 2)->text, "1.000,10");
    EXPECT_DOUBLE_EQ(*cellAt(spanish, 2, 2)->number, 1000.1);
}

QByteArray zipEntry(const QString &fileName, const char *entry)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    // Stays empty if the entry is missing, so the caller's contains() fails instead of the read
    // crashing.
    QByteArray bytes;
    if (zip_file_t *file = zip_fopen(archive, entry, 0)) {
        char buffer[4096];
        zip_int64_t n = 0;
        // zip_fread gives 0 at the end and -1 on an error; either one ends the loop.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<qsizetype>(n));
        // The entry is closed before the archive it belongs to.
        zip_fclose(file);
    }
    zip_close(archive);
    return bytes;
}

TEST(ReportSpreadsheet, WorkbookHoldsTheTextsAndTheNumbers)
{
    const QString fileName = QDir(privateRoot()).filePath("listado.xlsx");
    TReportSpreadsheet::ToXlsxPages(*listing(), fileName);
    const QString strings = QString::fromUtf8(zipEntry(fileName, "xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains(QStringLiteral("Señora 40"))) << strings.left(200).toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral("CÓDIGO")));
    const QString sheet = QString::fromUtf8(zipEntry(fileName, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("<v>1000.1</v>")) << sheet.left(400).toStdString();
    EXPECT_TRUE(QString::fromUtf8(zipEntry(fileName, "xl/workbook.xml")).contains("Listado semanas"));

    EXPECT_THROW(TReportSpreadsheet::ToXlsxPages(*listing(), QDir(privateRoot()).filePath("no/existe/x.xlsx")), EInOutError);
}

TEST(ReportSpreadsheet, WhatASheetCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    const QString file = QDir(privateRoot()).filePath("limites.xlsx");
    const auto viejo = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("libro anterior");
    }
    const auto texto = [](double left, double top, const QString &text) {
        TPreparedItem item;
        item.rect = QRectF(left, top, 5, 5);
        item.text = text;
        item.lines = QStringList{text};
        return item;
    };
    struct Caso
    {
        const char *nombre;
        std::function<void(TPreparedPage &)> llenar;
        const char *motivo;
    };
    const Caso casos[] = {
        {"texto largo",
         [&](TPreparedPage &page) {
             page.items.append(texto(0, 0, "título"));
             page.items.append(texto(20, 10, QString(32768, QLatin1Char('y'))));
         },
         "el texto de la celda B2 tiene 32.768 caracteres y una celda de Excel admite a lo sumo 32.767"},
        // 16,385 edges of columns: one more than a sheet has.
        {"columnas",
         [&](TPreparedPage &page) {
             for (int c = 0; c <= 16384; ++c)
                 page.items.append(texto(c * 2.0, 0, "x"));
         },
         "tiene 16.385 columnas y una hoja de Excel admite a lo sumo 16.384"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TPreparedReport report;
        report.name = "Limites";
        TPreparedPage page;
        page.size = QSizeF(216, 279);
        caso.llenar(page);
        report.pages.append(page);
        try {
            TReportSpreadsheet::ToXlsxPages(report, file);
            ADD_FAILURE() << "written";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.Message().toStdString(),
                      QStringLiteral("No se pudo escribir el libro de Excel \"%1\": %2.").arg(file, QString::fromUtf8(caso.motivo)).toStdString());
        }
        EXPECT_EQ(viejo(), QByteArray("libro anterior"));
    }
    // The row limit is checked on the count, before a single row is laid out in the workbook.
    EXPECT_NO_THROW(TLibroExcel::ComprobarTamano(file, TLibroExcel::kMaxFilas, TLibroExcel::kMaxColumnas));
    try {
        TLibroExcel::ComprobarTamano(file, TLibroExcel::kMaxFilas + 1, 3);
        ADD_FAILURE() << "1,048,577 rows accepted";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().endsWith("tiene 1.048.577 filas y una hoja de Excel admite a lo sumo 1.048.576.")) << e.Message().toStdString();
    }
    EXPECT_EQ(TLibroExcel::NombreCelda(0, 0), "A1");
    EXPECT_EQ(TLibroExcel::NombreCelda(9, 27), "AB10");
    EXPECT_EQ(TLibroExcel::NombreCelda(1048575, 16383), "XFD1048576");
}

} // namespace

namespace {

//! Employees (master) with their consultations (detail) over two pages, page header and footer, a title,
//! the headings in a column header and in the band itself, and a summary line.
std::unique_ptr<TReport> employees()
{
    auto report = std::make_unique<TReport>();
    report->Definition().name = "Empleados";
    TReportPage &page = report->Definition().AddPage();
    AddMemo(page.AddBand(TBandKind::PageHeader, "PageHeader1", 10), "Titulo", {0, 0, 100, 6}, "EMPLEADOS página [PAGE#]");
    AddMemo(page.AddBand(TBandKind::PageFooter, "PageFooter1", 6), "Pie", {0, 0, 100, 5}, "Usuario: DEMO");
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 14);
    master.dataSetName = "Emp";
    // Headings inside the band, above the values.
    AddMemo(master, "TCodigo", {0, 0, 25, 5}, "CÓDIGO").allowExpressions = false;
    AddMemo(master, "TContrato", {25, 0, 25, 5}, "CONTRATO");
    AddMemo(master, "TNombre", {50, 0, 50, 5}, "NOMBRE");
    AddMemo(master, "TIngreso", {100, 0, 25, 5}, "INGRESO");
    AddMemo(master, "Codigo", {0, 6, 25, 5}, "[Emp.\"COD_EMPL\"]").displayFormat = {TDisplayFormatKind::Number, "0"};
    AddMemo(master, "Contrato", {25, 6, 25, 5}, "[Emp.\"NRO_CONT\"]");
    AddMemo(master, "Nombre", {50, 6, 50, 5}, "Sr(a). [Emp.\"NOMBRE\"]");
    AddMemo(master, "Ingreso", {100, 6, 25, 5}, "[Emp.\"FEC_INGR\"]").displayFormat = {TDisplayFormatKind::DateTime, "dd/mm/yyyy"};
    TReportBand &heading = page.AddBand(TBandKind::ColumnHeader, "HeaderDetalle", 5);
    heading.masterBandName = "DetailData1";
    AddMemo(heading, "Fondo", {0, 0, 200, 5}, "").fill = Qt::lightGray;   // a shaded strip behind the heading
    AddMemo(heading, "TSemanas", {130, 0, 30, 5}, "SEMANAS");
    TReportBand &detail = page.AddBand(TBandKind::DetailData, "DetailData1", 5);
    detail.dataSetName = "Hist";
    detail.masterBandName = "MasterData1";
    detail.masterFields = QStringList{"COD_EMPL"};
    AddMemo(detail, "Semanas", {130, 0, 30, 5}, "[Hist.\"SEMANAS\"]").displayFormat = {TDisplayFormatKind::Number, "#,##0.00"};
    AddMemo(page.AddBand(TBandKind::ReportSummary, "ReportSummary1", 6), "Total", {0, 0, 80, 5}, "TOTAL REGISTROS : [COUNT(MasterData1)]");
    QVector<QVector<Variant>> emp;
    QVector<QVector<Variant>> hist;
    for (int i = 1; i <= 30; ++i) {
        emp.append({Variant(1000 + i), Variant(QStringLiteral("%1").arg(12340 + i, 7, 10, QLatin1Char('0'))), Variant(QStringLiteral("Persona %1").arg(i)),
                    Variant::FromDate(i == 3 ? EncodeDate(1899, 5, 1) : EncodeDate(1990, 1 + i % 12, 1 + i))});
        // Every other employee has two consultations.
        if (i % 2 == 0)
            for (int k = 1; k <= 2; ++k)
                hist.append({Variant(1000 + i), Variant(100.5 * k)});
    }
    report->SetDataSource("Emp", Rows({"COD_EMPL", "NRO_CONT", "NOMBRE", "FEC_INGR"}, emp));
    report->SetDataSource("Hist", Rows({"COD_EMPL", "SEMANAS"}, hist));
    return report;
}

} // namespace

TEST(ReportSpreadsheet, TheDataSheetIsOneHeadingRowAndOneTypedRowPerReportRowAsASpreadsheetReadsIt)
{
    auto report = employees();
    const QString fileName = QDir(privateRoot()).filePath("empleados.xlsx");
    // Written as the pages are laid out.
    TReportDataSheet sheet(fileName, report->Definition());
    EXPECT_EQ(sheet.Headings(), (QStringList{QStringLiteral("CÓDIGO"), "CONTRATO", "NOMBRE", "INGRESO", "SEMANAS"}));
    int handed = 0;
    const auto prepared = report->Prepare([&](const TPreparedReport &r, const TPreparedPage &p) {
        ++handed;
        sheet.Add(r, p);
    });
    sheet.Finish(*prepared);
    ASSERT_GT(prepared->PageCount(), 1);
    EXPECT_GT(handed, 0);

    QString error;
    const QJsonObject book = libroLeido(fileName, &error);
    if (book.isEmpty())
        GTEST_SKIP() << error.toStdString();
    const QJsonArray sheets = book["hojas"].toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject data = sheets[0].toObject();
    EXPECT_EQ(data["nombre"].toString(), "Empleados");
    EXPECT_EQ(data["congelada"].toString(), "A2");
    const QJsonArray rows = data["filas"].toArray();
    // 15 employees without consultations and 15 with two each: 45 rows under one heading row.
    ASSERT_EQ(rows.size(), 1 + 15 + 30);
    EXPECT_EQ(data["filtro"].toString(), "A1:E46");
    const auto cell = [&](int row, int column) { return rows[row].toArray()[column].toObject(); };
    QStringList headings;
    for (const QJsonValue &c : rows[0].toArray())
        headings << c.toObject()["v"].toString();
    EXPECT_EQ(headings, (QStringList{QStringLiteral("CÓDIGO"), "CONTRATO", "NOMBRE", "INGRESO", "SEMANAS"}));
    int headingRows = 0;
    for (const QJsonValue &row : rows)
        headingRows += row.toArray()[1].toObject()["v"].toString() == "CONTRATO";
    EXPECT_EQ(headingRows, 1);

    // The first employee: no consultations, a row of its own.
    EXPECT_EQ(cell(1, 0)["t"].toString(), "n");
    EXPECT_EQ(cell(1, 0)["v"].toDouble(), 1001);
    EXPECT_EQ(cell(1, 1)["t"].toString(), "s");
    EXPECT_EQ(cell(1, 1)["v"].toString(), "0012341");   // a code stays a text
    EXPECT_EQ(cell(1, 2)["v"].toString(), "Sr(a). Persona 1");
    EXPECT_TRUE(cell(1, 3)["fecha"].toBool());
    EXPECT_EQ(cell(1, 3)["v"].toString(), "02/02/1990");
    EXPECT_EQ(cell(1, 3)["formato"].toString(), "dd/mm/yyyy");
    EXPECT_TRUE(cell(1, 4)["v"].isNull());
    // The second: two consultations, each a row with the employee's values.
    for (int r : {2, 3}) {
        EXPECT_EQ(cell(r, 0)["v"].toDouble(), 1002);
        EXPECT_EQ(cell(r, 1)["v"].toString(), "0012342");
        EXPECT_EQ(cell(r, 4)["t"].toString(), "n");
        EXPECT_EQ(cell(r, 4)["formato"].toString(), "#,##0.00");
    }
    EXPECT_EQ(cell(2, 4)["v"].toDouble(), 100.5);
    EXPECT_EQ(cell(3, 4)["v"].toDouble(), 201.0);
    EXPECT_EQ(cell(45, 0)["v"].toDouble(), 1030);
    bool codigo = false;
    for (int r = 1; r < rows.size(); ++r)
        if (cell(r, 0)["v"].toDouble() == 1005) {
            codigo = true;
            EXPECT_EQ(cell(r, 1)["v"].toString(), "0012345");
            EXPECT_EQ(cell(r, 1)["t"].toString(), "s");
        }
    EXPECT_TRUE(codigo);
    // A date before 1900, which a sheet cannot show as a date, is its text.
    for (int r = 1; r < rows.size(); ++r)
        if (cell(r, 0)["v"].toDouble() == 1003) {
            EXPECT_EQ(cell(r, 3)["v"].toString(), "01/05/1899");
            EXPECT_EQ(cell(r, 3)["t"].toString(), "s");
        }
    // Columns as wide as their content.
    const QJsonObject widths = data["anchos"].toObject();
    EXPECT_GT(widths["C"].toDouble(), widths["A"].toDouble());

    // The title once, the footer once, the total: on the summary sheet.
    QStringList summary;
    for (const QJsonValue &row : sheets[1].toObject()["filas"].toArray())
        summary << row.toArray()[0].toObject()["v"].toString();
    EXPECT_EQ(summary, (QStringList{QStringLiteral("EMPLEADOS página 1"), "Usuario: DEMO", "TOTAL REGISTROS : 30"}));

    // The same report laid out whole and written at once gives the same sheet.
    const QString again = QDir(privateRoot()).filePath("empleados2.xlsx");
    TReportSpreadsheet::ToXlsx(*report->Prepare(), again);
    EXPECT_EQ(libroLeido(again)["hojas"].toArray()[0].toObject()["filas"].toArray().size(), rows.size());
}

TEST(ReportSpreadsheet, AFailedDataSheetLeavesTheFileAsItWas)
{
    auto report = employees();
    const QString fileName = QDir(privateRoot()).filePath("fallido.xlsx");
    {
        QFile f(fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("libro anterior");
    }
    // A row's value too long for a cell stops the sheet.
    report->OnGetValue = nullptr;
    auto prepared = report->Prepare();
    for (TPreparedPage &page : prepared->pages)
        for (TPreparedItem &item : page.items)
            if (item.objectName == "Contrato")
                item.value = Variant(QString(40000, QLatin1Char('x')));
    EXPECT_THROW(TReportSpreadsheet::ToXlsx(*prepared, fileName), EInOutError);
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("libro anterior"));
}
