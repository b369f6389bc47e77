#pragma once
// A laid-out report to a PDF file or to a printer.

#include "platform/report/PreparedReport.h"

#include <QString>

class QPrinter;
class QWidget;

namespace zelto {

class TReportExport
{
public:
    //! Writes every page; fails with EInOutError when the file cannot be written.
    static void ToPdf(const TPreparedReport &report, const QString &fileName);
    //! Prints the pages in the printer's range (all when it names none). Fails with EInOutError when the
    //! printer cannot start.
    static void Print(const TPreparedReport &report, QPrinter &printer);
    //! Asks for printer, range and copies; false when the user cancels.
    static bool PrintWithDialog(const TPreparedReport &report, QWidget *parent);
};

} // namespace zelto
