#pragma once
// When an employee will meet the requirements of his pension regime, assuming he keeps the contract he
// has: the earliest date on or after a cut-off at which he has the regime's minimum age and the weeks
// the regime asks for in that date's year — the regime's table of weeks by year and sex (NM_SEMRE) where
// it has a row for that year or an earlier one, else the regime's TOP_SEMA. Where there is no table this
// is the date at which the decision of the pre-pension reports, computed with that date as the cut-off,
// reads "SI"; where the table asks for other weeks than TOP_SEMA the two differ (the reports compare with
// TOP_SEMA only). Beside it the dates on which he reaches the age alone and the weeks alone. The
// reports' own decision is not changed by any of this.

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "prepension/ReporteNmDipre.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <optional>

namespace zelto {

//! The general library's commercial day count (`DiasEntre` with calendar "C"), 16-bit as it is.
using TContadorDias = std::function<std::int16_t(TDateTime desde, TDateTime hasta)>;

//! The age in whole commercial years at `fecha` (days from the day after birth / 360); nothing when the
//! 16-bit day count cannot hold the span; no weeks (0) when the contract starts after `fecha`.
std::optional<int> EdadComercialEn(const TContadorDias &dias, TDateTime nacimiento, TDateTime fecha);

//! The weeks of a contract up to `fecha`, in tenths truncated toward zero (days / 7); nothing when the
//! 16-bit day count cannot hold the span. Signed: a date before the start gives negative weeks (the
//! consultation typed in the history keeps that rule).
std::optional<Currency> SemanasCotizadasEn(const TContadorDias &dias, TDateTime inicioContrato, TDateTime fecha);
//! The weeks a report counts up to its cut-off: as SemanasCotizadasEn, but a contract that starts after
//! the cut-off has contributed nothing by then and counts 0, never fewer.
std::optional<Currency> SemanasAlCorteEn(const TContadorDias &dias, TDateTime inicioContrato, TDateTime corte);

//! One row of the optional schedule of weeks a regime requires per year and sex (`NM_SEMRE`).
struct TSemanasPorAno
{
    int ano = 0;
    QString sexo;     //!< "F" or "M"
    int semanas = 0;
};

//! What the projection reads of one pre-pensioner.
struct TDatosProyeccion
{
    std::optional<TDateTime> nacimiento;       //!< BI_EMPLE.FEC_NACI
    QString sexo;                              //!< BI_EMPLE.SEX_EMPL
    std::optional<TDateTime> inicioContrato;   //!< NM_CONTR.FEC_INGR
    Currency semanasOtras;                     //!< NM_DIPRE.SEM_COTO
    std::optional<TRequisitosRegimen> regimen; //!< NM_REREG of the assignment
    QVector<TSemanasPorAno> semanasPorAno;     //!< the regime's schedule, if it has one
};

struct TProyeccion
{
    //! Empty when the date on which he meets the requirements was found; otherwise why there is none
    //! (shown to the user). The age and weeks dates may still be there on their own.
    QString motivo;
    std::optional<int> edad;                 //!< at the cut-off
    std::optional<Currency> semanas;         //!< at the cut-off (contract + other employers)
    std::optional<TDateTime> fechaEdad;      //!< reaches the minimum age
    std::optional<TDateTime> fechaSemanas;   //!< reaches the required weeks
    std::optional<TDateTime> fechaCumple;    //!< meets both (the weeks of the table where it applies)
    bool Proyectada() const { return motivo.isEmpty(); }
};

//! The weeks the projection requires on `fecha`: the schedule's latest row of that sex whose year is
//! not after the date's year, else (before the schedule starts, or without one) the regime's `TOP_SEMA`.
int SemanasRequeridasEn(const TDatosProyeccion &datos, TDateTime fecha);

//! The decision of the reports at `fecha` with the schedule's weeks where it has a row.
bool CumpleEn(const TContadorDias &dias, const TDatosProyeccion &datos, TDateTime fecha);

//! The projection from the cut-off date (whole days). Each date found is the earliest at which its
//! condition holds, searched up to the last date the 16-bit day counts can reach; a condition that
//! holds already gives the cut-off itself, one that is never reached in that range leaves its date empty.
TProyeccion ProyectarCumplimiento(const TContadorDias &dias, const TDatosProyeccion &datos, TDateTime corte);

//! Years from the cut-off to the date, in tenths (actual calendar: days / 365.25, truncated).
double AnosFaltantes(TDateTime corte, TDateTime fecha);

//! Whether the date falls no later than the cut-off plus the horizon's whole years.
bool DentroDelHorizonte(TDateTime corte, int horizonteAnos, TDateTime fecha);

//! A horizon typed by the user: a whole number from 1 to 10, else EConvertError with a clear message.
int LeerHorizonte(const QString &texto);

} // namespace zelto
