#pragma once
// The merged letters as a PDF that looks like the merged .docx: through LibreOffice's headless
// conversion where it is installed, otherwise laid out here from the document itself (its page size
// and margins, the fonts, sizes and styles of its runs, the alignment, spacing and indents of its
// paragraphs, its page breaks), with nothing the document does not have (no page numbers).

#include <QByteArray>
#include <QString>

namespace zelto {

//! The PDF of a .docx written at `rutaDocx`; `documento` and `estilos` are its word/document.xml and
//! word/styles.xml (empty when it has none), for the layout of our own. Fails with EInOutError.
QByteArray PdfDeDocx(const QString &rutaDocx, const QByteArray &documento, const QByteArray &estilos);

//! The layout of our own, whatever is installed.
QByteArray PdfPropioDeDocx(const QByteArray &documento, const QByteArray &estilos);

} // namespace zelto
