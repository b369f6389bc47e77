#pragma once
// The "Archivo" menu's preview, page set-up and print of the grid the user works in: a report of
// the grid's visible columns and rows, as the grid shows them, through the report engine.

#include <QPageLayout>
#include <QString>
#include <memory>

class QTableView;

namespace zelto {

class TReport;

//! The page the grid prints on until the user sets up another: letter, landscape, 10 mm margins.
QPageLayout DisenoPaginaGrilla();

//! A report of the grid's visible columns (their titles as headings, widths in proportion to the
//! screen's) and of every row of its model, each cell as the grid displays it, on `pagina`, under
//! `titulo`, with the page number and the date in the footer.
std::unique_ptr<TReport> ReporteDeGrilla(const QTableView &grilla, const QString &titulo, const QPageLayout &pagina);

} // namespace zelto
