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

    //! The current company code as decimal text (renewed at every company change).
    virtual QString gStCodEmpr() const = 0;
    //! The code of the user working on the form (written into the audit columns).
    virtual QString CodiUsua() const = 0;
    //! The form's scratch client dataset on the free-query provider "DtsPTemporal".
    virtual SClientDataSet *CdsTemporal() = 0;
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
};

} // namespace zelto
