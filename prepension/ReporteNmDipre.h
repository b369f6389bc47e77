#pragma once
// The rules of the pre-pension reports that need no screen and no server: the condition part taken
// from the master query, the report query's text and the "CUMPLE REQUISITOS" decision.

#include "platform/core/Currency.h"
#include "platform/core/Variant.h"

#include <QString>
#include <optional>

namespace zelto {

//! The items of the report dialog, in its order; the projection comes after the three reports.
enum class TTipoReporteNmDipre { Estandar = 0, Prepension = 1, PenCompartido = 2, Proyeccion = 3 };

//! The condition part (`gStWhere`) of the master query's command text: "AND " and what follows the
//! first WHERE (the word and the character after it skipped), with "AND " turned into "AND D." and
//! "NM_DIPRE" into "D". A text without WHERE gives the company condition alone, so that a report never
//! reads the rows of every company.
QString CondicionReporte(const QString &commandText, int codigoEmpresa);

//! Whether a condition part sorts the rows itself (an ORDER BY outside quotes, from a sorted master).
bool CondicionOrdena(const QString &condicion);
//! The report query's base text as stored: the first form ends in "AND C.ind_acti = ", the second
//! (`compartido`) in "AND C.ind_acti in (".
QString TextoBaseReporte(bool compartido);

//! The report query of item 1 or 2: the base text, the contract states and the condition part.
QString TextoConsultaReporte(TTipoReporteNmDipre tipo, const QString &condicion);

//! What the decision reads of a pension regime (`NM_REREG`).
struct TRequisitosRegimen
{
    int semanasRequeridas = 0;  //!< TOP_SEMA
    int edadMinimaMujer = 0;    //!< EDM_MINI
    int edadMinimaHombre = 0;   //!< EDH_MINI
};

//! "SI" or "NO": no regime, fewer weeks than required, a sex other than "F" or "M", or an age below the
//! minimum of the sex give "NO". An empty age counts as 0.
QString CumpleRequisitos(const std::optional<TRequisitosRegimen> &regimen, const QString &sexo,
                         const Variant &edad, Currency totalSemanas);

} // namespace zelto
