#pragma once
// What the pre-pensioner rules read from the screens around them. The module form and the report
// dialog implement these, so the rules of TDtmNmDipre run (and are tested) without any window.

#include "platform/core/DateTime.h"

#include <QString>

namespace zelto {

class SClientDataSet;

//! The module form as the rules see it.
class INmDipreContexto
{
public:
    virtual ~INmDipreContexto() = default;

    // Named apart from the form's own field gStCodEmpr and component CdsTemporal, which implement them.

    //! The form's gStCodEmpr: the current company code as decimal text (renewed at every company change).
    virtual QString CodigoEmpresaActual() const = 0;
    //! The code of the user working on the form (written into the audit columns).
    virtual QString CodiUsua() const = 0;
    //! The form's scratch client dataset CdsTemporal, on the free-query provider "DtsPTemporal".
    virtual SClientDataSet *ConsultaTemporal() = 0;
};

//! The report options dialog as the report-time history update sees it.
class INmDipreReporteContexto
{
public:
    virtual ~INmDipreReporteContexto() = default;

    //! The check box "Actualizar Históricos" is ticked.
    virtual bool ChkActualizarMarcado() const = 0;
    //! The text of the cut-off date edit (empty: no date was given).
    virtual QString EdtFechaTexto() const = 0;
    //! The cut-off date accepted by the dialog.
    virtual TDateTime gDtFecha() const = 0;
    //! Shows the dialog modally; true when it closed with OK (without a dialog: no report runs).
    virtual bool MostrarDialogo() { return false; }
    //! The report chosen: 0 standard, 1 pre-pension, 2 shared pension, 3 the projection, 4 the
    //! notification job's last notices.
    virtual int OpcionReporte() const { return 0; }
    //! The projection's horizon in whole years (1 to 10).
    virtual int HorizonteAnos() const { return 3; }
};

} // namespace zelto
