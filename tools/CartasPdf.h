#pragma once
// The merged letters as a PDF that looks like the merged .docx: through LibreOffice's headless
// conversion where it is installed, otherwise laid out here from the document itself (its page size
// and margins, the fonts, sizes and styles of its runs, the alignment, spacing and indents of its
// paragraphs, its page breaks, its header and footer), with nothing the document does not have (no page
// numbers unless its header or footer has them).

#include <QByteArray>
#include <QString>
#include <functional>

namespace zelto {

//! A part of the .docx by its name in the package ("word/document.xml"); empty when it has none.
using TPartesDocx = std::function<QByteArray(const QString &nombre)>;

//! The PDF of a .docx written at `rutaDocx`, whose parts `partes` gives for the layout of our own (the
//! body, its styles, the default header and footer of its section). Fails with EInOutError.
QByteArray PdfDeDocx(const QString &rutaDocx, const TPartesDocx &partes);

//! The layout of our own, whatever is installed.
QByteArray PdfPropioDeDocx(const TPartesDocx &partes);

} // namespace zelto
