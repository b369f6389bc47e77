/*
 * Maps the printed positions of texts to spreadsheet cells by rounding them to the grid. Column
 * edges are gathered over the whole report but rows page by page, so a column means the same on
 * each page while the rows run on downwards. Cells and ColumnEdges must pick texts by the same
 * test and round with the same snap, since the lookups between them rest on it. ToXlsx takes both
 * results, has the size checked, and only then fills and saves the workbook.
 */
#include "platform/report/ReportSpreadsheet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/io/LibroExcel.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <xlsxwriter.h>

namespace zelto {

namespace {

//! Positions closer than this are one row or one column (mm).
constexpr double kGrid = 1.0;

// Two positions count as one when they round to the same whole: 19.6 and 20.4 both give 20, while
// 20.6 gives 21.
int snap(double mm) { return static_cast<int>(std::lround(mm / kGrid)); }

//! The text as a number when it is written as one with the session's separators ("1,300.00").
std::optional<double> asNumber(const QString &text, int &decimals)
{
    const TFormatSettings &fs = FormatSettings();
    QString plain = text.trimmed();
    if (plain.isEmpty() || plain.size() > 24)
        return std::nullopt;
    // Only digits, points and commas after an optional minus, with a digit first, so "12/05", "5
    // kg" and "-" stay text.
    static const QRegularExpression shape(QStringLiteral("^-?[0-9][0-9.,]*$"));
    if (!shape.match(plain).hasMatch())
        return std::nullopt;
    // The thousands sign must go before the decimal sign becomes a point. With "." for thousands
    // and "," for decimals, "1.300,00" becomes "1300,00" and then "1300.00"; the other way round
    // the new point would be removed too, giving 130000.
    plain.remove(fs.ThousandSeparator);
    plain.replace(fs.DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    // Counts the signs after the point: "1300.00" has 7 signs and its point at index 4, so 7 - 4 -
    // 1 = 2 decimals.
    decimals = point < 0 ? 0 : static_cast<int>(plain.size() - point - 1);
    return value;
}

} // namespace

QVector<double> TReportSpreadsheet::ColumnEdges(const TPreparedReport &report)
{
    // The map sorts the edges from left to right, and emplace keeps the first position met for
    // each key: lefts of 20.4 and then 19.6 make one column at 20.4.
    std::map<int, double> edges;
    for (const TPreparedPage &page : report.pages)
        for (const TPreparedItem &item : page.items)
            if (item.kind == TPreparedItem::Kind::Text && !item.text.trimmed().isEmpty())
                edges.emplace(snap(item.rect.left()), item.rect.left());
    QVector<double> result;
    for (const auto &[key, left] : edges)
        result.append(left);
    return result;
}

QVector<TSpreadsheetCell> TReportSpreadsheet::Cells(const TPreparedReport &report)
{
    const QVector<double> edges = ColumnEdges(report);
    // Rounding an edge again gives the key it was stored under, so each text kept by the filter
    // finds its column.
    QMap<int, int> columnOf;
    for (int c = 0; c < edges.size(); ++c)
        columnOf.insert(snap(edges[c]), c);

    QVector<TSpreadsheetCell> cells;
    int firstRowOfPage = 0;
    for (const TPreparedPage &page : report.pages) {
        std::map<int, int> rowOf;  // snapped top -> row on this page
        for (const TPreparedItem &item : page.items)
            if (item.kind == TPreparedItem::Kind::Text && !item.text.trimmed().isEmpty())
                rowOf.emplace(snap(item.rect.top()), 0);
        // Rows can be numbered only once all tops of the page are known, as items need not come in
        // order of height. If the page before ended at row 2, tops of 10, 30 and 20 become rows 3,
        // 5 and 4.
        int next = firstRowOfPage;
        for (auto &[top, row] : rowOf)
            row = next++;
        std::map<std::pair<int, int>, int> at;  // (row, column) -> index in cells
        for (const TPreparedItem &item : page.items) {
            // Must match the filter that filled rowOf, because at() throws for a top that was not
            // collected.
            if (item.kind != TPreparedItem::Kind::Text || item.text.trimmed().isEmpty())
                continue;
            const int row = rowOf.at(snap(item.rect.top()));
            const int column = columnOf.value(snap(item.rect.left()));
            const QString text = item.lines.isEmpty() ? item.text : item.lines.join(QLatin1Char(' '));
            const auto found = at.find({row, column});
            if (found != at.end()) {
                // A further text in the same cell is appended and the number dropped: "12"
                // followed by "kg" becomes the text "12 kg". The style stays that of the first
                // text.
                TSpreadsheetCell &cell = cells[found->second];
                cell.text += QLatin1Char(' ') + text.trimmed();
                cell.number.reset();
                continue;
            }
            TSpreadsheetCell cell;
            cell.row = row;
            cell.column = column;
            cell.text = text.trimmed();
            cell.number = asNumber(cell.text, cell.decimals);
            cell.bold = item.font.bold;
            cell.italic = item.font.italic;
            at.emplace(std::make_pair(row, column), static_cast<int>(cells.size()));
            cells.append(cell);
        }
        firstRowOfPage = next;
    }
    // Sorting has to wait until here, since the index maps above point to positions in the
    // unsorted list.
    std::sort(cells.begin(), cells.end(), [](const TSpreadsheetCell &a, const TSpreadsheetCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return cells;
}

void TReportSpreadsheet::ToXlsx(const TPreparedReport &report, const QString &fileName)
{
    const QVector<TSpreadsheetCell> cells = Cells(report);
    const QVector<double> edges = ColumnEdges(report);
    qint64 rows = 0;
    for (const TSpreadsheetCell &cell : cells)
        rows = std::max<qint64>(rows, cell.row + 1);
    // What a sheet cannot hold is refused before a byte is written.
    TLibroExcel::ComprobarTamano(fileName, rows, edges.size());
    TLibroExcel workbook(fileName);
    // Sheet names: at most 31 signs, none of []:*?/\ .
    QString name = report.name.isEmpty() ? QStringLiteral("Informe") : report.name;
    // Removed before the cut, so the 31 signs are counted on what remains.
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    const QByteArray sheetName = name.left(31).trimmed().toUtf8();
    lxw_worksheet *sheet = workbook.AgregarHoja(sheetName);

    // One format per style and number of decimals, made once.
    std::map<std::tuple<bool, bool, int>, lxw_format *> formats;
    auto formatOf = [&](const TSpreadsheetCell &cell) {
        // Texts use -1, which keeps them apart from numbers printed with 0 decimals.
        const auto key = std::make_tuple(cell.bold, cell.italic, cell.number ? cell.decimals : -1);
        auto found = formats.find(key);
        if (found != formats.end())
            return found->second;
        lxw_format *format = workbook.AgregarFormato();
        if (cell.bold)
            format_set_bold(format);
        if (cell.italic)
            format_set_italic(format);
        if (cell.number) {
            // Two decimals give "#,##0.00"; none gives "0", without thousands grouping.
            const QByteArray pattern = cell.decimals > 0 ? QByteArray("#,##0.") + QByteArray(cell.decimals, '0') : QByteArray("0");
            format_set_num_format(format, pattern.constData());
        }
        return formats.emplace(key, format).first->second;
    };
    for (int c = 0; c < edges.size(); ++c) {
        // Excel's width unit is about two millimetres of a 10-point font.
        const double mm = c + 1 < edges.size() ? edges[c + 1] - edges[c] : 30.0;
        // A column reaches to the next edge: edges at 20 and 50 mm give 30 mm, or 15 units. The
        // last column has no next edge and counts as 30 mm.
        workbook.AnchoColumna(sheet, c, std::max(2.0, mm / 2.0));
    }
    for (const TSpreadsheetCell &cell : cells) {
        if (cell.number)
            workbook.Numero(sheet, cell.row, cell.column, *cell.number, formatOf(cell));
        else
            workbook.Texto(sheet, cell.row, cell.column, cell.text, formatOf(cell));
    }
    workbook.Guardar();
}

} // namespace zelto
