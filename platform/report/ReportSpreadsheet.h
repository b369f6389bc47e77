#pragma once
// A laid-out report as a spreadsheet, in two forms:
// - the data sheet (the default): one heading row, then one row per row the report printed, each cell
//   typed by its value (dates as dates shown dd/mm/yyyy, numbers as numbers, texts as texts whatever they
//   look like: a code "0012345" stays a text), a filter on the headings, the heading row frozen and the
//   columns as wide as their content; titles, totals and the other lines on a second sheet "Resumen".
// - the pages as printed (a named choice): every text of every page in a cell, rows by height on the
//   page and columns by the left edges the report uses. Figures printed as numbers become numbers.

#include "platform/report/PreparedReport.h"

#include <QString>
#include <QVector>
#include <memory>
#include <optional>

namespace zelto {

struct TSpreadsheetCell
{
    int row = 0;     //!< 0-based, page after page
    int column = 0;  //!< 0-based
    QString text;
    std::optional<double> number;  //!< the text read as a number (session separators), when it is one
    int decimals = 0;              //!< decimals printed, for the number's format
    bool bold = false;
    bool italic = false;
};

class TReportSpreadsheet
{
public:
    //! The cells of the report, by row and then column. Texts that meet in one cell are joined.
    static QVector<TSpreadsheetCell> Cells(const TPreparedReport &report);
    //! The left edges of the columns, mm.
    static QVector<double> ColumnEdges(const TPreparedReport &report);
    //! Writes the report as a data sheet (TReportDataSheet); pages that carry no definition (built by hand)
    //! go as printed. Fails with EInOutError when the file cannot be written.
    static void ToXlsx(const TPreparedReport &report, const QString &fileName);
    //! Writes the cells of the pages as printed as an .xlsx workbook; fails with EInOutError when the file
    //! cannot be written.
    static void ToXlsxPages(const TPreparedReport &report, const QString &fileName);
};

//! The data sheet of a report, written as its pages are laid out (a page sink of TReport::Prepare): the
//! rows go to the file one by one, so memory does not grow with them. A detail row carries the values of
//! its master row; a master row without details is a row of its own. The file takes its place only at
//! Finish, whole; nothing is written to it when anything fails.
class TReportDataSheet
{
public:
    //! The columns and their headings come from the definition's data bands: every cell of a data band that
    //! prints a value, headed by the fixed text above it (its column header band, or the band's own).
    TReportDataSheet(const QString &fileName, const TReportDefinition &definition);
    ~TReportDataSheet();
    TReportDataSheet(const TReportDataSheet &) = delete;
    TReportDataSheet &operator=(const TReportDataSheet &) = delete;

    //! One laid-out page, in order.
    void Add(const TPreparedReport &report, const TPreparedPage &page);
    //! The pages the report still holds, then the file. Fails with EInOutError.
    void Finish(const TPreparedReport &report);

    //! The headings of the data sheet's columns, in order.
    QStringList Headings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zelto
