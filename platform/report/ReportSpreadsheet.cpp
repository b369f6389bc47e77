#include "platform/report/ReportSpreadsheet.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/io/LibroExcel.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportTextTemplate.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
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

//! A sheet name Excel takes: at most 31 signs, none of []:*?/\ .
QByteArray sheetNameOf(const QString &reportName)
{
    QString name = reportName.isEmpty() ? QStringLiteral("Informe") : reportName;
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    name = name.left(31).trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Resumen"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("Informe");
    return name.toUtf8();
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

void TReportSpreadsheet::ToXlsxPages(const TPreparedReport &report, const QString &fileName)
{
    const QVector<TSpreadsheetCell> cells = Cells(report);
    const QVector<double> edges = ColumnEdges(report);
    qint64 rows = 0;
    for (const TSpreadsheetCell &cell : cells)
        rows = std::max<qint64>(rows, cell.row + 1);
    // What a sheet cannot hold is refused before a byte is written.
    TLibroExcel::ComprobarTamano(fileName, rows, edges.size());
    TLibroExcel workbook(fileName);
    lxw_worksheet *sheet = workbook.AgregarHoja(sheetNameOf(report.name));

    // One format per style and number of decimals, made once.
    std::map<std::tuple<bool, bool, int>, lxw_format *> formats;
    auto formatOf = [&](const TSpreadsheetCell &cell) {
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
            const QByteArray pattern = cell.decimals > 0 ? QByteArray("#,##0.") + QByteArray(cell.decimals, '0') : QByteArray("0");
            format_set_num_format(format, pattern.constData());
        }
        return formats.emplace(key, format).first->second;
    };
    for (int c = 0; c < edges.size(); ++c) {
        // Excel's width unit is about two millimetres of a 10-point font.
        const double mm = c + 1 < edges.size() ? edges[c + 1] - edges[c] : 30.0;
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

void TReportSpreadsheet::ToXlsx(const TPreparedReport &report, const QString &fileName)
{
    if (!report.definition) {
        ToXlsxPages(report, fileName);
        return;
    }
    TReportDataSheet sheet(fileName, *report.definition);
    sheet.Finish(report);
}

// ---- The data sheet ------------------------------------------------------------------------------------

namespace {

//! Whether a memo prints values (an expression) rather than a fixed text.
bool printsValues(const TReportMemo &memo)
{
    if (!memo.allowExpressions)
        return false;
    try {
        return TReportTextTemplate::Parse(memo.text, true).HasExpressions();
    } catch (const Exception &) {
        return false;
    }
}

//! The printed text of an item on one line.
QString oneLine(const TPreparedItem &item)
{
    return (item.lines.isEmpty() ? item.text : item.lines.join(QLatin1Char(' '))).simplified();
}

//! Horizontal overlap of two objects, mm.
double overlap(const TReportObject &a, const TReportObject &b)
{
    return std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
}

} // namespace

struct TReportDataSheet::Impl
{
    struct Column
    {
        QString band;
        QString object;
        const TReportMemo *memo = nullptr;
        QString heading;
        qsizetype width = 0;  // characters
    };
    struct Cell
    {
        bool set = false;
        Variant value;
        QString text;
        bool rich = false;
    };

    Impl(const QString &fileName, const TReportDefinition &def)
        : fileName(fileName), definition(def.Clone()), workbook(fileName, true)
    {
    }

    QString fileName;
    std::unique_ptr<TReportDefinition> definition;
    TLibroExcel workbook;
    lxw_worksheet *data = nullptr;
    lxw_worksheet *summary = nullptr;
    lxw_format *headingFormat = nullptr;
    lxw_format *dateFormat = nullptr;
    lxw_format *dateTimeFormat = nullptr;
    lxw_format *timeFormat = nullptr;
    std::map<QString, lxw_format *> numberFormats;  // by pattern
    QVector<Column> columns;
    std::map<std::pair<QString, QString>, int> columnOf;   // (band, object) -> column
    std::map<QString, QString> masterOf;                    // data band -> its master data band
    std::set<QString> withDetails;                          // data bands that have detail bands
    std::map<QString, TBandKind> kindOf;
    std::set<QString> printedOnce;                          // page headers and footers already on the summary
    QVector<Cell> current;
    bool pending = false;
    QString pendingBand;
    qint64 dataRow = 1;
    qint64 summaryRow = 0;
    QVector<qsizetype> summaryWidths;

    // The band instance being read from a page: its band and its items.
    QString instanceBand;
    std::set<QString> instanceObjects;
    QVector<const TPreparedItem *> instance;

    void setUp()
    {
        for (const auto &page : definition->pages)
            for (const auto &band : page->bands) {
                kindOf[band->name] = band->kind;
                if (band->kind == TBandKind::DetailData && !band->masterBandName.isEmpty()) {
                    masterOf[band->name] = band->masterBandName;
                    withDetails.insert(band->masterBandName);
                }
            }
        for (const auto &page : definition->pages)
            for (const auto &band : page->bands) {
                if (!IsDataBand(band->kind) || !band->visible)
                    continue;
                // The fixed texts that may head this band's columns: its column header's and its own.
                QVector<std::pair<const TReportMemo *, bool>> labels;  // (memo, in the band itself)
                for (const auto &other : page->bands)
                    if (other->kind == TBandKind::ColumnHeader && other->masterBandName.compare(band->name, Qt::CaseInsensitive) == 0)
                        for (const auto &object : other->objects)
                            if (object->visible && object->Kind() == TReportObjectKind::Memo
                                && !printsValues(static_cast<const TReportMemo &>(*object)))
                                labels.append({static_cast<const TReportMemo *>(object.get()), false});
                for (const auto &object : band->objects)
                    if (object->visible && object->Kind() == TReportObjectKind::Memo
                        && !printsValues(static_cast<const TReportMemo &>(*object)))
                        labels.append({static_cast<const TReportMemo *>(object.get()), true});
                QVector<Column> bandColumns;
                for (const auto &object : band->objects) {
                    if (!object->visible || object->Kind() != TReportObjectKind::Memo)
                        continue;
                    const auto &memo = static_cast<const TReportMemo &>(*object);
                    if (!printsValues(memo))
                        continue;
                    Column column;
                    column.band = band->name;
                    column.object = memo.name;
                    column.memo = &memo;
                    double best = 0.0;
                    for (const auto &[label, own] : labels) {
                        // A text of its own above the cell; a blank one (a shaded background) heads nothing.
                        if ((own && label->top >= memo.top) || label->text.trimmed().isEmpty())
                            continue;
                        const double shared = overlap(*label, memo);
                        if (shared > best + 1e-6) {
                            best = shared;
                            column.heading = label->text.simplified();
                        }
                    }
                    if (column.heading.isEmpty()) {
                        // The field the cell prints, else the cell's name.
                        static const QRegularExpression field(QStringLiteral("^\\[\\s*(?:[^\\].]+\\.)?\"?([^\"\\].]+)\"?\\s*\\]$"));
                        const auto match = field.match(memo.text.trimmed());
                        column.heading = match.hasMatch() ? match.captured(1).trimmed() : memo.name;
                    }
                    bandColumns.append(column);
                }
                std::stable_sort(bandColumns.begin(), bandColumns.end(), [](const Column &a, const Column &b) {
                    return a.memo->left < b.memo->left;
                });
                for (const Column &column : bandColumns) {
                    columnOf[{column.band, column.object}] = static_cast<int>(columns.size());
                    columns.append(column);
                }
            }
        TLibroExcel::ComprobarTamano(fileName, 1, columns.size());
        current.resize(columns.size());

        data = workbook.AgregarHoja(sheetNameOf(definition->name));
        summary = workbook.AgregarHoja(QByteArrayLiteral("Resumen"));
        headingFormat = workbook.FormatoNegrita();
        dateFormat = workbook.FormatoNumero("dd/mm/yyyy");
        dateTimeFormat = workbook.FormatoNumero("dd/mm/yyyy hh:mm:ss");
        timeFormat = workbook.FormatoNumero("hh:mm:ss");
        for (int c = 0; c < columns.size(); ++c) {
            workbook.Texto(data, 0, c, columns[c].heading, headingFormat);
            columns[c].width = columns[c].heading.size();
        }
    }

    lxw_format *numberFormat(const TReportMemo *memo)
    {
        if (!memo || memo->displayFormat.kind != TDisplayFormatKind::Number || memo->displayFormat.pattern.isEmpty())
            return nullptr;
        const QString &pattern = memo->displayFormat.pattern;
        auto found = numberFormats.find(pattern);
        if (found != numberFormats.end())
            return found->second;
        lxw_format *format = workbook.FormatoNumero(pattern.toUtf8().constData());
        return numberFormats.emplace(pattern, format).first->second;
    }

    //! Writes one value as its type says; returns the characters it shows, for the column's width.
    qsizetype write(lxw_worksheet *sheet, qint64 row, int column, const Cell &cell, const TReportMemo *memo)
    {
        const Variant &v = cell.value;
        if (cell.rich || v.IsEmpty()) {
            if (!cell.text.isEmpty())
                workbook.Texto(sheet, row, column, cell.text);
            return cell.text.size();
        }
        if (v.IsNull())
            return 0;
        if (v.IsDate()) {
            const double days = v.ToDouble();
            const bool withTime = days != std::floor(days);
            if (days >= 0.0 && days < 1.0 && withTime) {
                workbook.Numero(sheet, row, column, days, timeFormat);
                return 8;
            }
            workbook.Fecha(sheet, row, column, days, withTime ? dateTimeFormat : dateFormat, withTime);
            return withTime ? 19 : 10;
        }
        if (v.IsBoolean()) {
            workbook.Logico(sheet, row, column, v.ToBool());
            return 5;
        }
        if (v.IsNumeric()) {
            const double number = v.ToDouble();
            if (std::isfinite(number)) {
                workbook.Numero(sheet, row, column, number, numberFormat(memo));
                return cell.text.size();
            }
        }
        const QString text = v.IsString() ? v.ToString().trimmed() : cell.text;
        if (!text.isEmpty())
            workbook.Texto(sheet, row, column, text);
        return text.size();
    }

    static Cell cellOf(const TPreparedItem &item)
    {
        Cell cell;
        cell.set = true;
        cell.value = item.value;
        cell.text = oneLine(item);
        cell.rich = !item.richLines.isEmpty();
        return cell;
    }

    bool isAncestor(const QString &ancestor, QString band) const
    {
        for (auto up = masterOf.find(band); up != masterOf.end(); up = masterOf.find(band)) {
            band = up->second;
            if (band == ancestor)
                return true;
        }
        return false;
    }

    void emitRow()
    {
        for (int c = 0; c < columns.size(); ++c)
            if (current[c].set)
                columns[c].width = std::max(columns[c].width, write(data, dataRow, c, current[c], columns[c].memo));
        ++dataRow;
        pending = false;
    }

    void dataInstance()
    {
        const QString band = instanceBand;
        if (pending && !isAncestor(pendingBand, band))
            emitRow();
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].band == band || isAncestor(band, columns[c].band))
                current[c] = Cell();
        for (const TPreparedItem *item : instance) {
            const auto found = columnOf.find({band, item->objectName});
            if (found != columnOf.end())
                current[found->second] = cellOf(*item);
        }
        pending = true;
        pendingBand = band;
        if (withDetails.count(band) == 0)
            emitRow();
    }

    //! The other lines: each line of the band's texts, from the left, a row of the summary sheet.
    void summaryInstance()
    {
        std::map<int, QVector<const TPreparedItem *>> lines;
        for (const TPreparedItem *item : instance)
            if (item->kind == TPreparedItem::Kind::Text && !oneLine(*item).isEmpty())
                lines[snap(item->rect.top())].append(item);
        for (auto &[top, items] : lines) {
            std::stable_sort(items.begin(), items.end(), [](const TPreparedItem *a, const TPreparedItem *b) {
                return a->rect.left() < b->rect.left();
            });
            for (int c = 0; c < items.size(); ++c) {
                if (summaryWidths.size() <= c)
                    summaryWidths.resize(c + 1);
                summaryWidths[c] = std::max(summaryWidths[c], write(summary, summaryRow, c, cellOf(*items[c]), nullptr));
            }
            ++summaryRow;
        }
    }

    void closeInstance()
    {
        if (instanceBand.isNull() && instance.isEmpty())
            return;
        const auto kind = kindOf.find(instanceBand);
        if (kind != kindOf.end()) {
            if (IsDataBand(kind->second)) {
                dataInstance();
            } else if (kind->second == TBandKind::ColumnHeader) {
                // the headings of the data sheet
            } else if (kind->second == TBandKind::PageHeader || kind->second == TBandKind::PageFooter) {
                if (printedOnce.insert(instanceBand).second)
                    summaryInstance();
            } else {
                summaryInstance();
            }
        }
        instanceBand = QString();
        instanceObjects.clear();
        instance.clear();
    }

    void page(const TPreparedPage &page)
    {
        for (const TPreparedItem &item : page.items) {
            if (item.bandName != instanceBand || instanceObjects.count(item.objectName) != 0)
                closeInstance();
            instanceBand = item.bandName;
            instanceObjects.insert(item.objectName);
            instance.append(&item);
        }
        closeInstance();
    }

    void finish()
    {
        if (pending)
            emitRow();
        for (int c = 0; c < columns.size(); ++c)
            workbook.AnchoColumna(data, c, std::clamp<double>(columns[c].width * 1.15 + 2.0, 6.0, 80.0));
        for (int c = 0; c < summaryWidths.size(); ++c)
            workbook.AnchoColumna(summary, c, std::clamp<double>(summaryWidths[c] * 1.1 + 2.0, 6.0, 80.0));
        if (!columns.isEmpty()) {
            worksheet_freeze_panes(data, 1, 0);
            worksheet_autofilter(data, 0, 0, lxw_row_t(dataRow - 1), lxw_col_t(columns.size() - 1));
        }
        workbook.Guardar();
    }
};

TReportDataSheet::TReportDataSheet(const QString &fileName, const TReportDefinition &definition)
    : d(std::make_unique<Impl>(fileName, definition))
{
    d->setUp();
}

TReportDataSheet::~TReportDataSheet() = default;

void TReportDataSheet::Add(const TPreparedReport &, const TPreparedPage &page)
{
    d->page(page);
}

void TReportDataSheet::Finish(const TPreparedReport &report)
{
    for (const TPreparedPage &page : report.pages)
        d->page(page);
    d->finish();
}

QStringList TReportDataSheet::Headings() const
{
    QStringList headings;
    for (const auto &column : d->columns)
        headings << column.heading;
    return headings;
}

} // namespace zelto
