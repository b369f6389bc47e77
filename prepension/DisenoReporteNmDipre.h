#pragma once
// The three layouts of the pre-pension reports, built in code, and what a run hangs on them: the
// variables "Usuario" and "FechaCorte" and the bold rows of the employees who meet the requirements.

#include "platform/core/DateTime.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"
#include "prepension/ReporteNmDipre.h"

#include <QString>
#include <memory>

namespace zelto {

//! The data set names the layouts read.
namespace FuentesReporteNmDipre {
inline const QString Empresa = QStringLiteral("QryGnEmpre");
inline const QString Maestro = QStringLiteral("QryNmDipre");
inline const QString Historico = QStringLiteral("QryNmDdipr");
inline const QString Reporte = QStringLiteral("QryNmDipreRpt");
inline const QString Proyeccion = QStringLiteral("QryProyeccion");
inline const QString Avisos = QStringLiteral("QryAvisos");
} // namespace FuentesReporteNmDipre

//! The layout of a report: the standard listing (letter, portrait) or the pre-pension and shared-pension
//! tables (letter, landscape). `captionFabricante` is the maker's caption printed in the footer.
std::unique_ptr<TReportDefinition> DisenoReporteNmDipre(TTipoReporteNmDipre tipo, const QString &captionFabricante);

//! The layout of the projection of when each pre-pensioner meets the requirements (letter, landscape,
//! the same header and footer; the variables "FechaCorte", "Horizonte" and "DentroHorizonte").
std::unique_ptr<TReportDefinition> DisenoProyeccionNmDipre(const QString &captionFabricante);

//! The layout of the notification job's last notices of a company (letter, landscape, the same
//! header and footer; "FechaCorte" is that run's cut-off, "FechaAvisos" its time, "TotalAvisos").
std::unique_ptr<TReportDefinition> DisenoAvisosNmDipre(const QString &captionFabricante);

//! Sets the layout of the report and its callbacks: "Usuario" gives the user code in every report,
//! "FechaCorte" the cut-off date in reports 1 and 2, "SinCalcular" (reports 1 and 2) the summary's
//! line of rows left uncounted, empty here (other names are left to the engine); in reports 1
//! and 2 a row whose "CUMPLE REQUISITOS" is "SI" prints bold in every cell. Data sources are bound by
//! the caller under the names above.
void PrepararReporteNmDipre(TReport &report, TTipoReporteNmDipre tipo, const QString &captionFabricante,
                            const QString &usuario, TDateTime fechaCorte);

} // namespace zelto
