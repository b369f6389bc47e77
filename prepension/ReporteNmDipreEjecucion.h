#pragma once
// The run of the pre-pension reports over the data module's datasets: the report query of items 1
// and 2, the report with its data sources and variables, and the row calculation (the members
// GenerarReporte, QryNmDipreRptCalcFields and frx...GetValue of TDtmNmDipre live in the .cpp).

#include "platform/core/DateTime.h"
#include "platform/report/Report.h"
#include "prepension/DNmDipre.h"
#include "prepension/ReporteNmDipre.h"

#include <functional>
#include <memory>
#include <optional>

namespace zelto {

//! Items 1 and 2: cuts `gStWhere` from the master query's command text, rebuilds the report query and
//! opens it with the row calculation wired. The server's errors pass through; the query stays closed.
void AbrirConsultaReporte(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo);

//! The report of an item over the data module's datasets, ready to prepare: layout, data sources
//! (the company row is looked up when it is not loaded), and the variables of the item's handler.
std::unique_ptr<TReport> CrearReporteNmDipre(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo,
                                             const QString &captionFabricante);

//! The company row the layouts read ("QryGnEmpre"), looked up when the module form has not loaded it.
std::unique_ptr<IReportDataSource> FuenteEmpresaNmDipre(TDtmNmDipre &dtm);

//! The mark of a row whose dates the calendar could not count, in place of its decision ("SI"/"NO").
extern const QString kSinCalcular;

//! The summary line of the rows left uncounted ("employee-contract", ...); empty when there are none.
QString TextoSinCalcular(const QStringList &filas);

//! Position and pension fund of a contract into `destino`'s DtfNmbCargo and DtfNmbFondoAFP: the
//! position of the contract's cod_carg, the fund of the newest "AFP" affiliation (branch 0). Reads
//! `contrato`, the row's contract (the lookup's or its copy in memory).
void CargoYFondoNmDipre(TDtmNmDipre &dtm, TDataSet &destino, TDataSet &contrato, const Variant &codEmpl,
                        const Variant &nroCont);

//! The employee's columns of a row of the register or of the report: DtfNombrePen, DtfApellidos,
//! DtfEdad (his commercial age at `fechaEdad()`, asked only when he has a birth date; empty when the
//! birth date is none) and, where the row has it, DtfSEX_EMPL. Reads his lookup (the report's copy in
//! memory while a report runs); answers his row and his birth date, or null when there is none.
TDataSet *EmpleadoNmDipre(TDtmNmDipre &dtm, TDataSet &destino, const Variant &codEmpl,
                          const std::function<TDateTime()> &fechaEdad, std::optional<TDateTime> &nacimiento);

} // namespace zelto
