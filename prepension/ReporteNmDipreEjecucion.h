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

//! Items 1 and 2 read in blocks, for a run without the screen: the report's rows in key order
//! (employee, contract), `filasPorBloque` at a time, each block with the lookups of its own employees,
//! so that what the run holds does not grow with the rows. A condition that sorts the rows itself (a
//! sorted register) is read whole, as on screen. The rows and those that meet the requirements are
//! counted as they are computed. Cuts `gStWhere` as AbrirConsultaReporte does.
class TLectorReporteNmDipre
{
public:
    static constexpr int kFilasPorBloque = 2000;
    TLectorReporteNmDipre(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo, int filasPorBloque = kFilasPorBloque);
    ~TLectorReporteNmDipre();
    TLectorReporteNmDipre(const TLectorReporteNmDipre &) = delete;
    TLectorReporteNmDipre &operator=(const TLectorReporteNmDipre &) = delete;

    //! Opens QryNmDipreRpt on the first block (`primero`) or on the one after the rows read so far, with
    //! its lookups, and computes its rows; true when another block may follow. The server's errors pass
    //! through.
    bool Cargar(bool primero);
    //! The rows as the report reads them (QryNmDipreRpt, a block at a time); this reader must outlive it.
    std::unique_ptr<IReportDataSource> Fuente();

    int Filas() const { return m_filas; }
    int Cumplen() const { return m_cumplen; }
    //! False when the condition sorts the rows itself and they were read in one block.
    bool EnBloques() const { return m_enBloques; }

private:
    void contar();

    TDtmNmDipre &m_dtm;
    TTipoReporteNmDipre m_tipo;
    int m_filasPorBloque;
    bool m_enBloques = true;
    int m_filas = 0;
    int m_cumplen = 0;
    Variant m_ultimoEmpleado;
    Variant m_ultimoContrato;
};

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
