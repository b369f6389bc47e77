/*
 * Builds the module's objects one at a time, links them to each other, undoes those links before a
 * release and limits the form's size. The functions keep no state: they work on the array of
 * guarded pointers that ModuleApplication owns and fills. The module data is the hub, and while it
 * is missing no link is made or undone. ModuleApplication calls Crear, stores the result and then
 * calls Enlazar; on release it calls Desenlazar before it deletes.
 */
#include "module/ModuleObjects.h"

#include "dialogs/DLLUFORM.h"
#include "framework/FormaMaestro.h"
#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "prepension/DNmDipre.h"
#include "prepension/UMenuReporte.h"
#include "prepension/UNmDipre.h"

#include <QWidget>
#include <QtGlobal>

namespace zelto {

namespace {

//! A maximum of 0 or less leaves the side free, as a zero constraint does in the forms.
int restriccion(int valor) { return valor > 0 ? valor : QWIDGETSIZE_MAX; }

} // namespace

// These names also appear in the diagnostic lists of Ciclo and Objetos, so renaming one changes
// what those report.
QString ModuleObjects::Nombre(TObjeto objeto)
{
    switch (objeto) {
    case DtmGnLibre: return QStringLiteral("DtmGnLibre");
    case DtmNmDipre: return QStringLiteral("DtmNmDipre");
    case FrmNmDipre: return QStringLiteral("FrmNmDipre");
    case Captura: return QStringLiteral("Captura");
    case FrmMenuReporte: return QStringLiteral("FrmMenuReporte");
    case FormaMaestro: return QStringLiteral("frmFormaMaestro");
    case Cantidad: break;
    }
    return QString();
}

QObject *ModuleObjects::Crear(TObjeto objeto, QObject *owner, const TObjetos &creados)
{
    switch (objeto) {
    case DtmGnLibre: return new TDtmGnLibre(owner);
    case DtmNmDipre:
        // Its creation installs the master dataset's record-scroll handler.
        return new TDtmNmDipre(owner);
    case FrmNmDipre: {
        // The module form presents the module data, which exists by now; shown, it starts the session.
        auto *datos = qobject_cast<TDtmNmDipre *>(creados[DtmNmDipre].data());
        // During a load the guard around each creation reports this error and goes on to the next
        // object, so the load ends without a form and answers handle 0.
        if (!datos)
            throw Exception(QStringLiteral("No se pudo crear la forma de pre-pensionados: falta el módulo de datos DtmNmDipre."));
        return new TFrmNmDipre(datos);
    }
    case Captura: return new TCaptura();
    case FrmMenuReporte: return new TFrmMenuReporte();
    case FormaMaestro:
        // The base form of PFormCreate: created, not shown (its session start-up runs on showing).
        return new TfrmFormaMaestro();
    case Cantidad: break;
    }
    return nullptr;
}

// Runs again after every creation, so links are set repeatedly and a missing partner is skipped
// until it exists.
void ModuleObjects::Enlazar(const TObjetos &objetos)
{
    auto *datos = qobject_cast<TDtmNmDipre *>(objetos[DtmNmDipre].data());
    if (!datos)
        return;
    if (auto *libreria = qobject_cast<TDtmGnLibre *>(objetos[DtmGnLibre].data()))
        datos->SetGnLibre(libreria);
    if (auto *maestro = qobject_cast<TfrmFormaMaestro *>(objetos[FrmNmDipre].data())) {
        if (maestro->DCOMCnction)
            datos->SetConexion(maestro->DCOMCnction);
        if (auto *contexto = dynamic_cast<INmDipreContexto *>(maestro))
            datos->SetContexto(contexto);
    }
    if (auto *reporte = qobject_cast<TFrmMenuReporte *>(objetos[FrmMenuReporte].data()))
        datos->SetReporteContexto(reporte);
    // Right after the form is created there is no Captura yet and this passes null; the run after
    // Captura's creation passes the real dialog.
    if (auto *forma = qobject_cast<TFrmNmDipre *>(objetos[FrmNmDipre].data()))
        forma->SetCaptura(qobject_cast<TCaptura *>(objetos[Captura].data()));
}

// Needs the slots still filled, which is why Liberar calls it before it clears the slot and
// deletes the object.
void ModuleObjects::Desenlazar(TObjeto objeto, const TObjetos &objetos)
{
    auto *datos = qobject_cast<TDtmNmDipre *>(objetos[DtmNmDipre].data());
    if (!datos)
        return;
    switch (objeto) {
    case DtmGnLibre: datos->SetGnLibre(nullptr); break;
    // The form supplies both the connection and the context, so the data must drop both together.
    case FrmNmDipre:
        datos->SetConexion(nullptr);
        datos->SetContexto(nullptr);
        break;
    case FrmMenuReporte: datos->SetReporteContexto(nullptr); break;
    case Captura:
        // Unloading releases Captura before the form, so the form is normally still there to be
        // told.
        if (auto *forma = qobject_cast<TFrmNmDipre *>(objetos[FrmNmDipre].data()))
            forma->SetCaptura(nullptr);
        break;
    default: break;
    }
}

// The form must not be null; ModuleApplication checks that first. For a plain widget 618 gives a
// maximum of 600, while 18 gives 0 and so leaves the height free.
void ModuleObjects::CambiarAltura(QWidget *form, int alto)
{
    if (auto *maestro = qobject_cast<TfrmFormaMaestro *>(form))
        maestro->CambiarAltura(alto);
    else
        form->setMaximumHeight(restriccion(alto - 18));
}

void ModuleObjects::CambiarTamano(QWidget *form, int alto, int ancho)
{
    if (auto *maestro = qobject_cast<TfrmFormaMaestro *>(form)) {
        maestro->CambiarTamano(alto, ancho);
    } else {
        // Each side is limited by itself: 10 by 802 gives -8, a free height, and a maximum width
        // of 800.
        form->setMaximumHeight(restriccion(alto - 18));
        form->setMaximumWidth(restriccion(ancho - 2));
    }
}

} // namespace zelto
