#include "platform/report/ReportExport.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/report/ReportPdfDocument.h"
#include "platform/report/ReportRenderer.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zelto {

namespace {

// QPageSize gets the upright size and the orientation goes apart: a 297 x 210 mm page becomes 210
// x 297 with Landscape.
QPageLayout layoutOf(const TPreparedPage &page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

//! Paints pages [from, to] (0-based) on a paged device, each page with its own sheet.
void paintPages(const TPreparedReport &report, QPagedPaintDevice &device, QPainter &painter, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        // The device already has the first page's layout when painting begins. For the others the
        // layout is set before newPage(), since it applies to the sheet that follows.
        if (i > from) {
            device.setPageLayout(layoutOf(report.pages[i]));
            device.newPage();
        }
        TReportRenderer::PaintPage(painter, report.pages[i]);
    }
}

//! libharu's document written on a thread of its own while the layout goes on: the pages wait in a short
//! queue (a few, so that memory stays flat; the layout waits when it is full). The thread owns the
//! document and every Qt font object it makes (Qt keeps font engines per thread), and writes the file at
//! the end; the first error it meets stops it and reaches the caller at the next Add or at Finish.
class TPdfPageWriterThread
{
public:
    TPdfPageWriterThread(const QString &title, const QString &fileName, QIODevice &device)
        : m_title(title), m_fileName(fileName), m_device(device)
    {
        m_thread = std::thread([this] { run(); });
    }

    //! Stops the thread (without a Finish the document is dropped, the file never written).
    ~TPdfPageWriterThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    //! Queues a copy of the page (its items are shared with the caller's until the caller lets them go,
    //! so the copy costs no memory); waits while the queue is full.
    void Add(const TPreparedPage &page)
    {
        std::vector<TPreparedPage> written;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_error || m_ended || m_queue.size() < kQueued; });
        throwError();
        m_queue.push_back(page);
        written.swap(m_written);
        lock.unlock();
        m_changed.notify_all();
        // The pages written so far go here, on the thread that made them (it frees them fastest).
    }

    //! Writes what is queued and the file's end; rethrows the thread's error.
    void Finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finish = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        const std::lock_guard lock(m_mutex);
        throwError();
    }

private:
    static constexpr std::size_t kQueued = 8;

    void throwError()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

    void run()
    {
        try {
            TReportPdfDocument document(m_title);
            for (;;) {
                TPreparedPage page;
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_stop || m_finish || !m_queue.empty(); });
                    if (m_stop)
                        break;
                    if (m_queue.empty()) {
                        lock.unlock();
                        try {
                            document.Save(m_device);
                        } catch (const EInOutError &e) {
                            throw EInOutError(MensajeEscrituraFallida(m_fileName, e.Message()));
                        }
                        break;
                    }
                    page = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                m_changed.notify_all();
                document.AddPage(page);
                const std::lock_guard lock(m_mutex);
                m_written.push_back(std::move(page));
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            m_queue.clear();
        }
        m_changed.notify_all();
    }

    const QString m_title;
    const QString m_fileName;
    QIODevice &m_device;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TPreparedPage> m_queue;
    std::vector<TPreparedPage> m_written;  //!< written, to be let go by the caller at its next Add
    bool m_finish = false;
    bool m_stop = false;
    bool m_ended = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace

struct TPdfPageWriter::Estado
{
    // The file is whole or not there: pages go to a temporary file put in place by Finish().
    explicit Estado(const QString &fileName) : file(fileName) {}
    TArchivoCompleto file;
    // Qt's engine writes each page to the file as it comes, on the caller's thread.
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    // libharu holds the document on its own thread until Finish writes it (declared last: it stops
    // before the file goes).
    std::unique_ptr<TPdfPageWriterThread> library;
    int pages = 0;
};

TPdfPageWriter::TPdfPageWriter(const QString &fileName, TPdfWriterKind kind) : m_fileName(fileName), m_kind(kind) {}

// Defined here because unique_ptr needs the complete Estado to delete it.
TPdfPageWriter::~TPdfPageWriter() = default;

void TPdfPageWriter::empezar(const TPreparedReport &report, const TPreparedPage *first)
{
    // Kept only once it is whole: a writer that could not start fails again at the next call.
    auto estado = std::make_unique<Estado>(m_fileName);
    if (m_kind == TPdfWriterKind::Library) {
        estado->library = std::make_unique<TPdfPageWriterThread>(report.name, m_fileName, estado->file.Dispositivo());
        m_estado = std::move(estado);
        return;
    }
    estado->writer = std::make_unique<QPdfWriter>(&estado->file.Dispositivo());
    QPdfWriter &writer = *estado->writer;
    writer.setResolution(600);
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("Zelto"));
    if (first)
        writer.setPageLayout(layoutOf(*first));
    if (!estado->painter.begin(&writer))
        throw EInOutError(MensajeEscrituraFallida(m_fileName, QStringLiteral("no se pudo iniciar el documento PDF")));
    m_estado = std::move(estado);
}

void TPdfPageWriter::Add(const TPreparedReport &report, const TPreparedPage &page)
{
    const bool first = !m_estado;
    if (first)
        empezar(report, &page);
    if (m_estado->library) {
        m_estado->library->Add(page);
    } else {
        if (!first) {
            m_estado->writer->setPageLayout(layoutOf(page));
            m_estado->writer->newPage();
        }
        TReportRenderer::PaintPage(m_estado->painter, page);
    }
    ++m_estado->pages;
}

void TPdfPageWriter::Finish(const TPreparedReport &report)
{
    if (!m_estado)
        empezar(report, nullptr);
    if (m_estado->library)
        m_estado->library->Finish();
    else if (!m_estado->painter.end())
        throw EInOutError(MensajeEscrituraFallida(m_fileName, QStringLiteral("no se pudo terminar el documento PDF")));
    m_estado->file.Confirmar();
    m_estado.reset();
}

void TReportExport::ToPdf(const TPreparedReport &report, const QString &fileName, TPdfWriterKind kind)
{
    TPdfPageWriter pdf(fileName, kind);
    for (const TPreparedPage &page : report.pages)
        pdf.Add(report, page);
    pdf.Finish(report);
}

void TReportExport::Print(const TPreparedReport &report, QPrinter &printer)
{
    if (report.pages.isEmpty())
        return;
    int from = 0;
    int to = report.PageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, the list from 0. With 10 pages, 3 to 5 gives indexes 2
        // to 4; a last page of 0 means up to the end, and a last page before the first prints the
        // first alone.
        from = std::clamp(printer.fromPage() - 1, 0, to);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : to, from, to);
    }
    printer.setFullPage(true);
    printer.setDocName(report.name);
    printer.setPageLayout(layoutOf(report.pages[from]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EInOutError(QStringLiteral("No se pudo iniciar la impresión de \"%1\"").arg(report.name));
    paintPages(report, printer, painter, from, to);
    painter.end();
}

bool TReportExport::PrintWithDialog(const TPreparedReport &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, report.PageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Print(report, printer);
    return true;
}

} // namespace zelto
