#pragma once
// zelto-report: the pre-pension report without a screen. It logs in to the in-process application
// server on a SQLite file, or with --equipo to the network server of a site (the same log-in and rights
// as the module's window there), picks a company, filters the register with query-by-example criteria (or not), runs
// report 0, 1 or 2 as of a cut-off date (recording the consultations when asked), writes the PDF and
// returns a short summary. The password never comes from the command line: the demo settings file or
// the environment variable ZELTO_CLAVE gives it.

#include "platform/core/DateTime.h"
#include "platform/report/ReportExport.h"
#include "platform/ui/maker/QbeCriterio.h"
#include "prepension/ReporteNmDipre.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelto {

struct TOpcionesReporteSinPantalla
{
    //! --help: nothing runs, the text is printed.
    QString ayuda;
    bool demo = false;
    QString baseDatos;   //!< the SQLite file (empty: the demo's, else the server's default file)
    //! The network server(s): "equipo[:puerto]", several separated by commas (empty: in-process).
    QString equipo;
    QString usuario;
    QString clave;
    int empresa = -1;    //!< -1: the demo's company, else the user's first
    TTipoReporteNmDipre reporte = TTipoReporteNmDipre::Prepension;
    TDateTime corte = 0; //!< the cut-off date (reports 1 and 2)
    bool actualizar = false;
    //! The projection's horizon in years (report 3).
    int horizonte = 3;
    //! Criteria over the register's columns ("CAMPO:operador:valor" on the command line).
    QList<QbeCriterio> filtro;
    //! The PDF, or an Excel workbook when it ends in ".xlsx" (empty: "<Zelto root>/Reportes/prepensionados<report>.pdf")
    QString salida;
    //! An Excel workbook as the pages print (each text in a cell) instead of a data sheet of the rows.
    bool excelPaginas = false;
    //! Which writer makes the PDF (not a command-line option: Qt's is kept to compare the two).
    TPdfWriterKind escritorPdf = TPdfWriterKind::Library;
    //! Rows of reports 1 and 2 read at a time, 0 for the reader's own (not a command-line option: the
    //! tests make blocks small).
    int filasPorBloque = 0;
};

//! Reads the command line (`argumentos` includes the program name) and, for --demo, the demo
//! settings. Fails with Exception and a Spanish message for an unknown option, a report other than 0,
//! 1 or 2, a date that is not a date, a criterion that is not "CAMPO:operador:valor", a missing user or
//! password.
TOpcionesReporteSinPantalla LeerOpcionesReporte(const QStringList &argumentos);

struct TResumenReporte
{
    TTipoReporteNmDipre reporte = TTipoReporteNmDipre::Prepension;
    int empresa = 0;
    TDateTime corte = 0;
    int filas = 0;       //!< rows of the report
    int cumplen = -1;    //!< rows that meet the requirements (-1: the standard report decides nothing)
    int dentroHorizonte = -1;  //!< report 3: rows whose date falls within the horizon
    int paginas = 0;
    QString archivo;
    QStringList sinCalcular;  //!< rows whose dates could not be counted ("employee-contract")
};

//! Runs the report and writes the PDF (or the workbook). Errors of the login, the filter, the server and the file pass
//! through as Exception with their message; no PDF is left half-written.
TResumenReporte EjecutarReporteSinPantalla(const TOpcionesReporteSinPantalla &opciones);

//! The lines printed after a run.
QString TextoResumen(const TResumenReporte &resumen);

//! The condition the criteria (their types set) add to the master query after "COD_EMPR = n AND ".
//! A criterion whose text the report's condition rewriting would change (a range, a day of a date-time
//! column, "AND " or "NM_DIPRE" inside a value) is refused with a clear message.
QString CondicionFiltroReporte(const QList<QbeCriterio> &filtro, const QString &formatoFecha);

} // namespace zelto
