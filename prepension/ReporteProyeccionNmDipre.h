#pragma once
// "Proyección de Cumplimiento": for each pre-pensioner with an active contract under the register's
// filter, the date on which he will meet his regime's requirements, the dates of the age and of the
// weeks alone, the years left and whether that date falls within a horizon of years from the cut-off
// (the employees that labour law protects as pre-pensioners). It records nothing.

#include "platform/core/DateTime.h"
#include "platform/report/Report.h"
#include "prepension/ProyeccionNmDipre.h"

#include <QString>
#include <QVector>
#include <memory>

namespace zelto {

class TDtmNmDipre;

struct TFilaProyeccionNmDipre
{
    Variant codEmpl;
    QString nroCont;
    QString apellidos;
    QString nombres;
    QString sexo;
    TProyeccion proyeccion;
    bool dentroHorizonte = false;
};

struct TProyeccionNmDipre
{
    TDateTime corte = 0;
    int horizonte = 3;
    //! Sorted by the date on which each meets the requirements; those without one last.
    QVector<TFilaProyeccionNmDipre> filas;
    int dentroHorizonte = 0;
};

//! Reads the rows of the master's filter with an active contract and projects each one as of `corte`
//! (the company's lookups through the data module, each once per key). The master query must be open.
//! The server's errors pass through.
TProyeccionNmDipre CalcularProyeccionNmDipre(TDtmNmDipre &dtm, TDateTime corte, int horizonte);

//! The report of a projection, ready to prepare: layout, the company row, the rows, and the variables
//! "Usuario", "FechaCorte", "Horizonte" and "DentroHorizonte"; the rows within the horizon print bold.
std::unique_ptr<TReport> CrearReporteProyeccionNmDipre(TDtmNmDipre &dtm, const TProyeccionNmDipre &proyeccion,
                                                       const QString &captionFabricante);

} // namespace zelto
