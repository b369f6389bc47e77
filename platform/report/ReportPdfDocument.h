#pragma once
// A laid-out report written as PDF through libharu with the report's own primitives: each text cell's
// lines placed once at the positions the layout measured, one path per frame, each picture embedded
// once per document, and fonts as the layout measured them (the PDF's standard fonts where the layout's
// font has their metrics, the layout's own TrueType file embedded otherwise).

#include "platform/report/PreparedReport.h"

#include <QIODevice>
#include <QString>

#include <memory>

namespace zelto {

class TReportPdfDocument
{
public:
    explicit TReportPdfDocument(const QString &title);
    ~TReportPdfDocument();
    TReportPdfDocument(const TReportPdfDocument &) = delete;
    TReportPdfDocument &operator=(const TReportPdfDocument &) = delete;

    //! Writes the next page. Fails with EInOutError when the library refuses it (no memory, a broken
    //! image).
    void AddPage(const TPreparedPage &page);
    //! The pages so far.
    int PageCount() const;
    //! Writes the whole document to `device` (one blank page when no page came); EInOutError on failure.
    void Save(QIODevice &device);

private:
    struct Estado;
    std::unique_ptr<Estado> m_estado;
};

} // namespace zelto
