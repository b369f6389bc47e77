#pragma once
// A laid-out report to a PDF file or to a printer.

#include "platform/report/PreparedReport.h"

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace zelto {

//! Which writer makes a report's PDF. Library: libharu with the report's own primitives (the default,
//! several times faster and smaller); Qt: Qt's PDF engine painting the pages as the preview does, kept
//! to compare the two.
enum class TPdfWriterKind { Library, Qt };

//! A PDF written page by page, as the layout hands the pages over (TReport::Prepare with a sink). The
//! library writer writes on a thread of its own while the caller goes on laying out: Add queues the page
//! (a copy sharing the caller's items; it waits while a few pages are queued) and fails with the first
//! error the writing met. Destroyed without Finish, it stops and leaves no file.
class TPdfPageWriter
{
public:
    explicit TPdfPageWriter(const QString &fileName, TPdfWriterKind kind = TPdfWriterKind::Library);
    ~TPdfPageWriter();
    TPdfPageWriter(const TPdfPageWriter &) = delete;
    TPdfPageWriter &operator=(const TPdfPageWriter &) = delete;
    //! Writes the next page; fails with EInOutError when the file cannot be written (or a page before
    //! this one could not).
    void Add(const TPreparedReport &report, const TPreparedPage &page);
    //! Ends the file (one blank page when no page came) and puts it in place; fails with EInOutError.
    void Finish(const TPreparedReport &report);

private:
    struct Estado;
    void empezar(const TPreparedReport &report, const TPreparedPage *first);
    QString m_fileName;
    TPdfWriterKind m_kind;
    std::unique_ptr<Estado> m_estado;
};

class TReportExport
{
public:
    //! Writes every page; fails with EInOutError when the file cannot be written.
    static void ToPdf(const TPreparedReport &report, const QString &fileName, TPdfWriterKind kind = TPdfWriterKind::Library);
    //! Prints the pages in the printer's range (all when it names none). Fails with EInOutError when the
    //! printer cannot start.
    static void Print(const TPreparedReport &report, QPrinter &printer);
    //! Asks for printer, range and copies; false when the user cancels.
    static bool PrintWithDialog(const TPreparedReport &report, QWidget *parent);
};

} // namespace zelto
