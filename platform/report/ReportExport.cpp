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

namespace zelto {

namespace {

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
        if (i > from) {
            device.setPageLayout(layoutOf(report.pages[i]));
            device.newPage();
        }
        TReportRenderer::PaintPage(painter, report.pages[i]);
    }
}

} // namespace

struct TPdfPageWriter::Estado
{
    // The file is whole or not there: pages go to a temporary file put in place by Finish().
    explicit Estado(const QString &fileName) : file(fileName) {}
    TArchivoCompleto file;
    // Qt's engine writes each page to the file as it comes; libharu holds the document until Save.
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    std::unique_ptr<TReportPdfDocument> document;
    int pages = 0;
};

TPdfPageWriter::TPdfPageWriter(const QString &fileName, TPdfWriterKind kind) : m_fileName(fileName), m_kind(kind) {}

TPdfPageWriter::~TPdfPageWriter() = default;

void TPdfPageWriter::empezar(const TPreparedReport &report, const TPreparedPage *first)
{
    m_estado = std::make_unique<Estado>(m_fileName);
    if (m_kind == TPdfWriterKind::Library) {
        m_estado->document = std::make_unique<TReportPdfDocument>(report.name);
        return;
    }
    m_estado->writer = std::make_unique<QPdfWriter>(&m_estado->file.Dispositivo());
    QPdfWriter &writer = *m_estado->writer;
    writer.setResolution(600);
    writer.setTitle(report.name);
    writer.setCreator(QStringLiteral("Zelto"));
    if (first)
        writer.setPageLayout(layoutOf(*first));
    if (!m_estado->painter.begin(&writer))
        throw EInOutError(MensajeEscrituraFallida(m_fileName, QStringLiteral("no se pudo iniciar el documento PDF")));
}

void TPdfPageWriter::Add(const TPreparedReport &report, const TPreparedPage &page)
{
    const bool first = !m_estado;
    if (first)
        empezar(report, &page);
    if (m_estado->document) {
        m_estado->document->AddPage(page);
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
    if (m_estado->document) {
        try {
            m_estado->document->Save(m_estado->file.Dispositivo());
        } catch (const EInOutError &e) {
            throw EInOutError(MensajeEscrituraFallida(m_fileName, e.Message()));
        }
    } else if (!m_estado->painter.end()) {
        throw EInOutError(MensajeEscrituraFallida(m_fileName, QStringLiteral("no se pudo terminar el documento PDF")));
    }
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
