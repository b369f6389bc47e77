#include "platform/report/ReportPreview.h"

#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPageView.h"
#include "platform/report/ReportSpreadsheet.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolBar>
#include <QStyle>
#include <QToolButton>
#include <QPainter>
#include <QPixmap>
#include <utility>
#include <QVBoxLayout>

namespace zelto {

namespace {
// One step in and one step out cancel each other (1.0, 1.25, 1.0) except at the limits: 7.0 goes
// up to 8.0, not 8.75, and then down to 6.4.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
} // namespace

TReportPreview::TReportPreview(std::unique_ptr<TPreparedReport> report, QWidget *parent)
    : QDialog(parent), m_report(report ? std::move(report) : std::make_unique<TPreparedReport>())
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_report->name.isEmpty() ? QStringLiteral("Vista previa") : QStringLiteral("Vista previa - %1").arg(m_report->name));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar = toolBar;
    toolBar->addAction(addAction(QStringLiteral("ActFirst"), QStringLiteral("Primera"), QKeySequence(Qt::CTRL | Qt::Key_Home), &TReportPreview::FirstPage));
    toolBar->addAction(addAction(QStringLiteral("ActPrior"), QStringLiteral("Anterior"), QKeySequence(Qt::Key_PageUp), &TReportPreview::PriorPage));
    m_pageLabel = new QLabel(toolBar);
    m_pageLabel->setObjectName(QStringLiteral("LblPagina"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(m_pageLabel);
    toolBar->addAction(addAction(QStringLiteral("ActNext"), QStringLiteral("Siguiente"), QKeySequence(Qt::Key_PageDown), &TReportPreview::NextPage));
    toolBar->addAction(addAction(QStringLiteral("ActLast"), QStringLiteral("Última"), QKeySequence(Qt::CTRL | Qt::Key_End), &TReportPreview::LastPage));
    toolBar->addSeparator();
    toolBar->addAction(addAction(QStringLiteral("ActZoomIn"), QStringLiteral("Acercar"), QKeySequence::ZoomIn, &TReportPreview::ZoomIn));
    toolBar->addAction(addAction(QStringLiteral("ActZoomOut"), QStringLiteral("Alejar"), QKeySequence::ZoomOut, &TReportPreview::ZoomOut));
    toolBar->addAction(addAction(QStringLiteral("ActZoomFit"), QStringLiteral("Página completa"), QKeySequence(), &TReportPreview::ZoomToFit));
    toolBar->addAction(addAction(QStringLiteral("ActZoomWidth"), QStringLiteral("Ancho de página"), QKeySequence(), &TReportPreview::ZoomToWidth));
    toolBar->addSeparator();
    m_findText = new QLineEdit(toolBar);
    m_findText->setObjectName(QStringLiteral("EdtBuscar"));
    m_findText->setPlaceholderText(QStringLiteral("Buscar"));
    m_findText->setMaximumWidth(100);
    toolBar->addWidget(m_findText);
    QAction *find = addAction(QStringLiteral("ActFind"), QStringLiteral("Buscar"), QKeySequence(Qt::Key_F3), &TReportPreview::FindInteractive);
    toolBar->addAction(find);
    connect(m_findText, &QLineEdit::returnPressed, find, &QAction::trigger);
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, m_findText, [this] { m_findText->setFocus(); m_findText->selectAll(); });
    QDialog::addAction(focusFind);
    toolBar->addSeparator();
    toolBar->addAction(addAction(QStringLiteral("ActPageSetup"), QStringLiteral("Configurar página"), QKeySequence(),
                                 &TReportPreview::PageSetupInteractive));
    toolBar->addAction(addAction(QStringLiteral("ActPrint"), QStringLiteral("Imprimir"), QKeySequence::Print, &TReportPreview::PrintInteractive));
    toolBar->addAction(addAction(QStringLiteral("ActExportPdf"), QStringLiteral("Exportar a PDF"), QKeySequence(), &TReportPreview::ExportToPdfInteractive));
    toolBar->addAction(addAction(QStringLiteral("ActExportXlsx"), QStringLiteral("Exportar a Excel"), QKeySequence(), &TReportPreview::ExportToXlsxInteractive));
    toolBar->addAction(addAction(QStringLiteral("ActExportXlsxPaginas"), QStringLiteral("Excel como se imprime"), QKeySequence(),
                                 &TReportPreview::ExportToXlsxPagesInteractive));

    m_view = new TReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollArea"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_scroll, 1);
    showPage();
    // Print and export stay in sight: the window is never narrower than its whole tool bar, so
    // nothing goes behind the overflow button (the page label is measured at its widest).
    m_pageLabel->setMinimumWidth(m_pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("Página 999 de 999"))
                                 + m_pageLabel->contentsMargins().left() + m_pageLabel->contentsMargins().right());
    // The page arrows show as arrows (their names as tips): the whole bar then fits a 1366-pixel screen.
    const QList<QPair<const char *, QStyle::StandardPixmap>> flechas = {
        {"ActFirst", QStyle::SP_MediaSkipBackward}, {"ActPrior", QStyle::SP_ArrowLeft},
        {"ActNext", QStyle::SP_ArrowRight}, {"ActLast", QStyle::SP_MediaSkipForward}};
    for (const auto &[nombre, icono] : flechas) {
        QAction *a = findChild<QAction *>(QString::fromLatin1(nombre));
        if (!a)
            continue;
        a->setIcon(style()->standardIcon(icono, nullptr, this));
        a->setToolTip(a->text());
        if (auto *boton = qobject_cast<QToolButton *>(toolBar->widgetForAction(a)))
            boton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Zooming in and out as "+" and "−", their names as tips, for the same reason.
    const auto signo = [this](const QString &texto) {
        QPixmap imagen(16, 16);
        imagen.fill(Qt::transparent);
        QPainter pintor(&imagen);
        QFont letra = font();
        letra.setBold(true);
        letra.setPixelSize(16);
        pintor.setFont(letra);
        pintor.setPen(palette().color(QPalette::ButtonText));
        pintor.drawText(imagen.rect(), Qt::AlignCenter, texto);
        return QIcon(imagen);
    };
    for (const auto &[nombre, texto] : {std::pair{"ActZoomIn", QStringLiteral("+")}, std::pair{"ActZoomOut", QStringLiteral("\u2212")}}) {
        QAction *a = findChild<QAction *>(QString::fromLatin1(nombre));
        if (!a)
            continue;
        a->setIcon(signo(texto));
        a->setToolTip(a->text());
        if (auto *boton = qobject_cast<QToolButton *>(toolBar->widgetForAction(a)))
            boton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    toolBar->updateGeometry();
    setMinimumWidth(toolBar->sizeHint().width() + 8);
    // Room for the title bar and a desktop panel on a 768-pixel-high screen.
    resize(std::max(900, minimumWidth()), 680);
}

// m_shown limits the fitting to the first show, so that a later one, such as after hiding the
// window, keeps the zoom the user chose.
void TReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The right edge of the header (page, date, time) is in sight without scrolling.
        ZoomToWidth();
    }
}

TReportPreview::~TReportPreview() = default;

// Returns a reference so that a handler can be swapped in and out in place. The slot starts empty,
// and Show() then opens the window.
TReportPreview::ShowHandler &TReportPreview::ShowHandlerSlot()
{
    static ShowHandler handler;
    return handler;
}

// A handler in the slot receives the report as it is, not yet prepared, and its result is returned
// instead of the dialog's. The window only borrows the report, which holds because exec() returns
// before the preview is destroyed.
int TReportPreview::Show(TReport &report, QWidget *parent)
{
    if (const ShowHandler &handler = ShowHandlerSlot())
        return handler(report, parent);
    TReportPreview preview(report.Prepare(), parent);
    preview.m_source = &report;
    // The constructor's showPage() ran while m_source was null and disabled this action. Later
    // calls of showPage() keep it enabled.
    preview.findChild<QAction *>(QStringLiteral("ActPageSetup"))->setEnabled(true);
    // Runs before the window is first shown, so the zoom is still to be set to the page's width by
    // showEvent().
    if (report.OnPreview)
        report.OnPreview(&preview);
    return preview.exec();
}

// The object name is more than a label: showPage() and Show() find the action by it, so a name
// changed here must change there too.
QAction *TReportPreview::addAction(const QString &objectName, const QString &text, const QKeySequence &key,
                                   void (TReportPreview::*slot)())
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    if (!key.isEmpty())
        action->setShortcut(key);
    // EAbort ends the action without a message; any other Exception is reported.
    connect(action, &QAction::triggered, this, [this, slot] {
        // Nothing may escape into the event loop: the errors of a button go to the error handler.
        try {
            (this->*slot)();
        } catch (const EAbort &) {
        } catch (const Exception &error) {
            reportError(error);
        }
    });
    // The qualified call reaches Qt's own addAction(), which the member of the same name hides.
    // Attaching the action to the dialog lets its shortcut work wherever the focus is in the
    // window.
    QDialog::addAction(action);
    return action;
}

void TReportPreview::showPage()
{
    const int count = PageCount();
    m_view->SetPage(count > 0 ? &m_report->pages[m_pageIndex] : nullptr, m_zoom);
    m_pageLabel->setText(count > 0 ? QStringLiteral("Página %1 de %2").arg(m_pageIndex + 1).arg(count)
                                   : QStringLiteral("Sin páginas"));
    findChild<QAction *>(QStringLiteral("ActFirst"))->setEnabled(m_pageIndex > 0);
    findChild<QAction *>(QStringLiteral("ActPrior"))->setEnabled(m_pageIndex > 0);
    findChild<QAction *>(QStringLiteral("ActNext"))->setEnabled(m_pageIndex + 1 < count);
    findChild<QAction *>(QStringLiteral("ActLast"))->setEnabled(m_pageIndex + 1 < count);
    findChild<QAction *>(QStringLiteral("ActPrint"))->setEnabled(count > 0);
    findChild<QAction *>(QStringLiteral("ActPageSetup"))->setEnabled(m_source != nullptr);
    findChild<QAction *>(QStringLiteral("ActExportPdf"))->setEnabled(count > 0);
    findChild<QAction *>(QStringLiteral("ActExportXlsx"))->setEnabled(count > 0);
    findChild<QAction *>(QStringLiteral("ActExportXlsxPaginas"))->setEnabled(count > 0);
}

// Takes any index and moves to the nearest page: PriorPage() on the first page asks for -1, which
// becomes 0 and changes nothing. Staying on the same page keeps the mark and the scroll position.
void TReportPreview::GoToPage(int index)
{
    if (PageCount() == 0)
        return;
    // The test for no pages above must come first, as std::clamp needs an upper bound that is not
    // below the lower one.
    const int target = std::clamp(index, 0, PageCount() - 1);
    if (target == m_pageIndex)
        return;
    m_pageIndex = target;
    m_view->SetHighlight({});
    showPage();
    m_scroll->verticalScrollBar()->setValue(0);
}

bool TReportPreview::Find(const QString &text)
{
    const int pages = PageCount();
    if (text.isEmpty() || pages == 0)
        return false;
    // Without an earlier hit the search starts at the top of the page on show. After a hit it goes
    // on from the next item, even if the text has changed since.
    int page = m_foundPage >= 0 ? m_foundPage : m_pageIndex;
    int item = m_foundPage >= 0 ? m_foundItem + 1 : 0;
    // Every item once, starting after the last one found and wrapping round to it.
    for (int seen = 0; seen <= pages; ++seen, ++page, item = 0) {
        // The start page is visited twice, which is why the loop makes pages + 1 rounds. With 3
        // pages and the last hit at page 2, item 4, it reads page 2 from item 5, then pages 0 and
        // 1, then page 2 from item 0, so a sole match is found again.
        const QVector<TPreparedItem> &items = m_report->pages[page % pages].items;
        for (int i = item; i < items.size(); ++i) {
            if (items[i].kind != TPreparedItem::Kind::Text || !items[i].text.contains(text, Qt::CaseInsensitive))
                continue;
            m_foundPage = page % pages;
            m_foundItem = i;
            GoToPage(m_foundPage);
            // Must follow GoToPage(), which clears the mark when the page changes.
            m_view->SetHighlight(items[i].rect);
            // Turns the item's centre from millimetres into pixels of the zoomed sheet: 127 mm at
            // 96 dots per inch and zoom 1.0 is 480.
            m_scroll->ensureVisible(int(m_view->width() / 2), int(items[i].rect.center().y() * logicalDpiY() / 25.4 * m_zoom));
            return true;
        }
    }
    // Forgets the last hit, so the next search starts from the page on show.
    m_foundPage = m_foundItem = -1;
    m_view->SetHighlight({});
    return false;
}

void TReportPreview::FindInteractive()
{
    const QString text = m_findText->text();
    if (text.isEmpty()) {
        m_findText->setFocus();
        return;
    }
    if (!Find(text))
        QMessageBox::information(this, windowTitle(), QStringLiteral("No se encontró \"%1\".").arg(text));
}

// Sets the same paper and margins on all pages of the definition, then prepares the report anew.
// If that throws, the old definition is put back, the window keeps its pages and the error goes on
// to the caller.
bool TReportPreview::ApplyPageLayout(const QPageLayout &layout)
{
    if (!m_source || !layout.isValid())
        return false;
    // QPageSize gives the upright size whatever the orientation. It is stored that way, with the
    // orientation kept apart, so a landscape sheet is not turned twice.
    const QSizeF portrait = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // A paper without a case below, such as A5, stays Custom and is described by the custom width
    // and height alone.
    TPaperSize paper = TPaperSize::Custom;
    switch (layout.pageSize().id()) {
    case QPageSize::A4: paper = TPaperSize::A4; break;
    case QPageSize::Letter: paper = TPaperSize::Letter; break;
    case QPageSize::Legal: paper = TPaperSize::Legal; break;
    default: break;
    }
    // The definition changes only once the new layout is known to work.
    std::unique_ptr<TReportDefinition> before = m_source->Definition().Clone();
    for (auto &page : m_source->Definition().pages) {
        page->paper = paper;
        page->customWidth = portrait.width();
        page->customHeight = portrait.height();
        page->orientation = layout.orientation() == QPageLayout::Landscape ? TPageOrientation::Landscape
                                                                          : TPageOrientation::Portrait;
        page->marginLeft = margins.left();
        page->marginTop = margins.top();
        page->marginRight = margins.right();
        page->marginBottom = margins.bottom();
    }
    std::unique_ptr<TPreparedReport> prepared;
    try {
        prepared = m_source->Prepare();
    } catch (...) {
        m_source->SetDefinition(std::move(before));
        throw;
    }
    // The old pages are destroyed here, so showPage() below has to give the view one of the new
    // ones. Page index and last hit are reset because the new layout may have fewer pages or
    // items.
    m_report = std::move(prepared);
    m_pageIndex = 0;
    m_foundPage = m_foundItem = -1;
    m_view->SetHighlight({});
    showPage();
    return true;
}

void TReportPreview::PageSetupInteractive()
{
    if (!m_source || m_source->Definition().pages.empty())
        return;
    const TReportPage &page = *m_source->Definition().pages.front();
    // Nothing is printed: the printer only carries the page layout into the dialog and back.
    QPrinter printer(QPrinter::HighResolution);
    const QSizeF portrait = page.paper == TPaperSize::Custom ? QSizeF(page.customWidth, page.customHeight) : PaperSizeMm(page.paper);
    // QPageSize matches a size in millimetres to a standard paper when it is close enough. A 210 x
    // 297 page therefore has the id A4, and ApplyPageLayout() recognises it.
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      page.orientation == TPageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyPageLayout(printer.pageLayout());
}

void TReportPreview::FirstPage() { GoToPage(0); }
void TReportPreview::PriorPage() { GoToPage(m_pageIndex - 1); }
void TReportPreview::NextPage() { GoToPage(m_pageIndex + 1); }
void TReportPreview::LastPage() { GoToPage(PageCount() - 1); }

void TReportPreview::SetZoom(double zoom)
{
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    showPage();
}

void TReportPreview::ZoomIn() { SetZoom(m_zoom * kZoomStep); }
void TReportPreview::ZoomOut() { SetZoom(m_zoom / kZoomStep); }

// The tighter direction decides. An A4 page at 96 dots per inch is about 794 x 1123 pixels, so a
// room of 868 x 668 gives min(1.09, 0.60), or 0.60.
void TReportPreview::ZoomToFit()
{
    if (PageCount() == 0)
        return;
    const QSizeF mm = m_report->pages[m_pageIndex].size;
    const double dotsPerMm = logicalDpiX() / 25.4;
    // In a viewport under 32 pixels the room turns negative; SetZoom() then raises the result to
    // kMinZoom.
    const QSize room = m_scroll->viewport()->size() - QSize(32, 32);
    SetZoom(std::min(room.width() / (mm.width() * dotsPerMm), room.height() / (mm.height() * dotsPerMm)));
}

void TReportPreview::ZoomToWidth()
{
    if (PageCount() == 0)
        return;
    const double dotsPerMm = logicalDpiX() / 25.4;
    // The scroll bar's width is taken off even while the bar is hidden. A page taller than the
    // window brings the bar in, and the sheet must still fit beside it.
    const int room = m_scroll->viewport()->width() - 32 - m_scroll->verticalScrollBar()->sizeHint().width();
    SetZoom(room / (m_report->pages[m_pageIndex].size.width() * dotsPerMm));
}

void TReportPreview::ExportToPdf(const QString &fileName)
{
    TReportExport::ToPdf(*m_report, fileName);
}

QString TReportPreview::askExportName(const QString &title, const QString &extension, const QString &filter)
{
    const QString suggested = (m_report->name.isEmpty() ? QStringLiteral("Informe") : m_report->name) + extension;
    return QFileDialog::getSaveFileName(this, title, suggested, filter);
}

// A cancelled dialog gives an empty name and nothing is written. Errors leave this method; the
// handler from addAction() is what catches them for the button.
void TReportPreview::ExportToPdfInteractive()
{
    const QString fileName = askExportName(QStringLiteral("Exportar a PDF"), QStringLiteral(".pdf"),
                                           QStringLiteral("Documentos PDF (*.pdf)"));
    if (!fileName.isEmpty())
        ExportToPdf(fileName);
}

void TReportPreview::ExportToXlsx(const QString &fileName)
{
    TReportSpreadsheet::ToXlsx(*m_report, fileName);
}

void TReportPreview::ExportToXlsxPages(const QString &fileName)
{
    TReportSpreadsheet::ToXlsxPages(*m_report, fileName);
}

void TReportPreview::ExportToXlsxPagesInteractive()
{
    const QString fileName = askExportName(QStringLiteral("Exportar a Excel como las páginas"), QStringLiteral(".xlsx"),
                                           QStringLiteral("Libros de Excel (*.xlsx)"));
    if (!fileName.isEmpty())
        ExportToXlsxPages(fileName);
}

void TReportPreview::ExportToXlsxInteractive()
{
    const QString fileName = askExportName(QStringLiteral("Exportar a Excel"), QStringLiteral(".xlsx"),
                                           QStringLiteral("Libros de Excel (*.xlsx)"));
    if (!fileName.isEmpty())
        ExportToXlsx(fileName);
}

void TReportPreview::PrintInteractive()
{
    TReportExport::PrintWithDialog(*m_report, this);
}

// OnError replaces the message box; it is not called in addition to it.
void TReportPreview::reportError(const Exception &error)
{
    if (OnError)
        OnError(error);
    else
        QMessageBox::warning(this, windowTitle(), error.Message());
}

} // namespace zelto
