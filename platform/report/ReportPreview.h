#pragma once
// The preview window of a laid-out report: page view, paging, zoom, print and export to PDF.

#include "platform/core/Exceptions.h"
#include "platform/report/PreparedReport.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QLabel;
class QLineEdit;
class QPageLayout;
class QScrollArea;

namespace zelto {

class TReport;
class TReportPageView;

class TReportPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TReportPreview(std::unique_ptr<TPreparedReport> report, QWidget *parent = nullptr);
    ~TReportPreview() override;

    //! Prepares the report and shows it modally. Errors of the preparation pass to the caller.
    static int Show(TReport &report, QWidget *parent = nullptr);

    //! What Show() does instead, while set: a run without a screen writes the pages elsewhere, a test
    //! looks at them. See TReportPreviewHandlerScope.
    using ShowHandler = std::function<int(TReport &report, QWidget *parent)>;
    static ShowHandler &ShowHandlerSlot();

    const TPreparedReport &Report() const { return *m_report; }
    int PageIndex() const { return m_pageIndex; }  //!< 0-based
    int PageCount() const { return m_report->PageCount(); }
    double Zoom() const { return m_zoom; }
    TReportPageView *PageView() const { return m_view; }

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GoToPage(int index);
    void ZoomIn();
    void ZoomOut();
    void SetZoom(double zoom);
    //! The whole page inside the window.
    void ZoomToFit();
    //! The page's width across the window.
    void ZoomToWidth();
    //! Finds the next text item holding `text` (case-insensitive), from the item after the last one
    //! found, wrapping round once; goes to its page and marks it. False when no item holds it.
    bool Find(const QString &text);
    //! The text of the find box, found or told not found.
    void FindInteractive();
    //! Paper, orientation and margins for every page of the report shown by Show(), which is laid out
    //! again (the first page again in front). False for a preview without its report.
    bool ApplyPageLayout(const QPageLayout &layout);
    //! The page setup dialog on the first page's settings, then ApplyPageLayout.
    void PageSetupInteractive();
    //! Writes the report to a PDF file (EInOutError when it cannot).
    void ExportToPdf(const QString &fileName);
    //! Asks for a file name and exports; errors go to OnError.
    void ExportToPdfInteractive();
    //! Writes the report's texts to an Excel workbook (EInOutError when it cannot).
    //! The report as a data sheet (one heading row, one row per report row).
    void ExportToXlsx(const QString &fileName);
    //! The pages as printed, each text in a cell.
    void ExportToXlsxPages(const QString &fileName);
    //! Asks for a file name and exports; errors go to OnError.
    void ExportToXlsxInteractive();
    void ExportToXlsxPagesInteractive();
    //! Asks for the printer and prints; errors go to OnError.
    void PrintInteractive();

    //! Where errors of the buttons go (print, export); unset: a warning box with the message.
    std::function<void(const Exception &error)> OnError;

protected:
    //! The first show opens at the page's width, once the window knows its size.
    void showEvent(QShowEvent *event) override;

private:
    void showPage();
    //! The file name the user picks for an export (empty: cancelled).
    QString askExportName(const QString &title, const QString &extension, const QString &filter);
    void reportError(const Exception &error);
    QAction *addAction(const QString &objectName, const QString &text, const QKeySequence &key, void (TReportPreview::*slot)());

    std::unique_ptr<TPreparedReport> m_report;
    TReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    QWidget *m_toolBar = nullptr;
    int m_pageIndex = 0;
    double m_zoom = 1.0;
    QLineEdit *m_findText = nullptr;
    int m_foundPage = -1;  //!< the item last found: page and index among the page's items
    int m_foundItem = -1;
    TReport *m_source = nullptr;  //!< the report Show() prepared, for a new page setup
    bool m_shown = false;
};

//! Puts a handler in place of the preview window for its lifetime, and the previous one back afterwards.
class TReportPreviewHandlerScope
{
public:
    explicit TReportPreviewHandlerScope(TReportPreview::ShowHandler handler)
        : m_previous(std::exchange(TReportPreview::ShowHandlerSlot(), std::move(handler)))
    {
    }
    ~TReportPreviewHandlerScope() { TReportPreview::ShowHandlerSlot() = std::move(m_previous); }
    TReportPreviewHandlerScope(const TReportPreviewHandlerScope &) = delete;
    TReportPreviewHandlerScope &operator=(const TReportPreviewHandlerScope &) = delete;

private:
    TReportPreview::ShowHandler m_previous;
};

} // namespace zelto
