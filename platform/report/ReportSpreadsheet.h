#pragma once
// A laid-out report as a spreadsheet: every text of every page in a cell, rows by height on the page
// and columns by the left edges the report uses, so that a table stays a table. Figures printed as
// numbers become numbers.

#include "platform/report/PreparedReport.h"

#include <QString>
#include <QVector>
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
    //! Writes the cells as an .xlsx workbook; fails with EInOutError when the file cannot be written.
    static void ToXlsx(const TPreparedReport &report, const QString &fileName);
};

} // namespace zelto
