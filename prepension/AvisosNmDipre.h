#pragma once
// The notices of the projection: what changed for each pre-pensioner since the notification job last
// told the payroll department about him (entered or left the protection horizon, meets the requirements
// from the cut-off, his date moved, or no date can be computed), the text and the data sheet of one
// company's message, and what the job recorded (table NM_AVISO, provider "DtsPNmAviso").

#include "platform/core/DateTime.h"
#include "prepension/ReporteProyeccionNmDipre.h"

#include <QString>
#include <QVector>
#include <memory>
#include <optional>

namespace zelto {

class TClientDataSet;
class IRemoteServer;
class TDtmNmDipre;
class TReport;

//! What a pre-pensioner's row of NM_AVISO holds: his state as last told.
struct TEstadoAvisoNmDipre
{
    double codEmpl = 0;
    QString nroCont;                          //!< trimmed
    bool dentro = false;                      //!< inside the protection horizon
    std::optional<TDateTime> desde;           //!< since when the job found him inside
    std::optional<TDateTime> fechaCumple;     //!< the date on which he meets the requirements
    bool cumple = false;                      //!< he met them at the cut-off
    QString motivo;                           //!< why there is no date
};

//! The kinds of notice, in the order a message lists them; the letter is NM_AVISO.TIP_AVIS.
enum class TTipoAvisoNmDipre : char { Cumple = 'C', Entra = 'E', Sale = 'S', FechaMovida = 'F', SinCalcular = 'M' };

struct TAvisoNmDipre
{
    TTipoAvisoNmDipre tipo = TTipoAvisoNmDipre::Entra;
    QString apellidos;
    QString nombres;
    std::optional<TDateTime> fechaAnterior;   //!< the date told before (a moved date)
    //! The state to record once the notice was sent (key, dates, reason).
    TEstadoAvisoNmDipre estado;
};

//! What a company's pre-pensioners' rows lost when they are no longer in the register with an
//! active contract.
QString MotivoFueraDelRegistro();

//! The notices of a projection against the states last told (`anterior`, any order): a row meets the
//! requirements from the cut-off, entered the horizon, left it (also by leaving the register), his date
//! moved by more than `diasCambio` days (or he no longer meets them), or his reason for having no date is
//! new; one notice per row, the first kind that applies. Rows never told about that are outside the
//! horizon with a date say nothing. Sorted by kind, then as the projection.
QVector<TAvisoNmDipre> CompararAvisosNmDipre(const TProyeccionNmDipre &proyeccion, const QVector<TEstadoAvisoNmDipre> &anterior,
                                             int diasCambio);

//! The heading of a kind in a message ("Entran al horizonte de protección").
QString TituloTipoAviso(TTipoAvisoNmDipre tipo);
//! What a notice says of its employee, with its dates (dd/MM/yyyy).
QString DetalleAviso(const TAvisoNmDipre &aviso, TDateTime corte);
//! "Avisos de pre-pensionados - <company> - dd/MM/yyyy".
QString AsuntoAvisos(const QString &nombreEmpresa, TDateTime corte);
//! The message's text: the company, the cut-off and the horizon, each kind with its rows.
QString CuerpoAvisos(const QString &nombreEmpresa, int empresa, TDateTime corte, int horizonte,
                     const QVector<TAvisoNmDipre> &avisos, const QString &adjunto);
//! The same list as a data sheet: one heading row, then one row per notice with typed cells (numbers,
//! dates). Written whole or not at all.
void EscribirLibroAvisos(const QString &archivo, const QVector<TAvisoNmDipre> &avisos, TDateTime corte);

//! The provider of the job's table, and the statement of one company's rows.
QString ProveedorAvisos();
QString ConsultaAvisos();

//! Opens the company's rows of NM_AVISO on `datos` (provider "DtsPNmAviso", not stored at once) and
//! reads them as states.
QVector<TEstadoAvisoNmDipre> LeerEstadosAvisos(TClientDataSet &datos, IRemoteServer *conexion, int empresa);

//! Writes the notices' states into the open rows of `datos` (updated or appended) with the run's
//! time (in whole seconds, later than every run recorded before) and user, and stores them in one delta (one transaction). Fails with EDatabaseError with the
//! server's message; then nothing of it is stored.
void GuardarAvisos(TClientDataSet &datos, int empresa, const QVector<TAvisoNmDipre> &avisos, TDateTime corte,
                   TDateTime hora, const QString &usuario);

//! The option of the report dialog that prints the last notices.
constexpr int kOpcionUltimosAvisos = 4;

//! The kind of a notice by its letter (NM_AVISO.TIP_AVIS); nothing for another letter.
std::optional<TTipoAvisoNmDipre> TipoAvisoDeLetra(const QString &letra);

//! The report of the notices of the job's latest run on the data module's company: kind, employee,
//! dates and what was told, sorted by kind and employee. Fails with Exception when the job has told
//! nothing about the company yet.
std::unique_ptr<TReport> CrearReporteAvisosNmDipre(TDtmNmDipre &dtm, const QString &captionFabricante);

} // namespace zelto
