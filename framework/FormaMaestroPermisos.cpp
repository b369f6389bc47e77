// The user's permissions: decoded from the permission text of the session and applied to the
// navigators, the query by example, the print commands and the group menus.
#include "framework/FormaMaestro.h"

#include "platform/data/DataSource.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZSDBQbe.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace zelto {

void TfrmFormaMaestro::DecodificarPermisos()
{
    gBoAuditor = false;
    const TPermisos permisos = DecodificarPermisosTexto(gStPermiso, gSmPosTipo);
    gBoAuditor = permisos.Auditor;
    AplicarPermisos(permisos);
}

void TfrmFormaMaestro::aplicarReglasNavegador(TDBNavigator *nav, TDataSource *source, const TEfectoPermisos &e)
{
    TNavButtonSet visibles = nav->VisibleButtons();
    if (e.OcultarNavegacion)
        for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast})
            visibles.remove(b);
    if (e.SinAutoEdit && source)
        source->SetAutoEdit(false);
    if (e.OcultarEditar)
        visibles.remove(nbEdit);
    if (e.OcultarInsertar)
        visibles.remove(nbInsert);
    if (e.OcultarEliminar)
        visibles.remove(nbDelete);
    if (e.SoloLectura) {
        visibles.remove(nbPost);
        visibles.remove(nbCancel);
        if (source && source->DataSet())
            source->DataSet()->SetReadOnly(true);
    }
    nav->SetVisibleButtons(visibles);
}

void TfrmFormaMaestro::AplicarPermisos(const TPermisos &permisos)
{
    const TEfectoPermisos e = EfectoPermisos(permisos);
    aplicarReglasNavegador(ZNvgdrFrm, dtsFrm, e);
    if (e.DeshabilitarQbe)
        DBQbe1->setEnabled(false);
    if (e.DeshabilitarImpresion) {
        for (QToolButton *b : {spbReporte, spbPreview, SpdBttnGraph, SpdBttnReportes, SpExportaExcel, spAccessExport})
            b->setEnabled(false);
        PresentacionPreliminar1->setEnabled(false);
        Imprimir1->setEnabled(false);
    }
    // The detail navigators of the form view follow the same rules on their own datasets.
    for (TZNavegador *nav : ScBFrm->findChildren<TZNavegador *>()) {
        if (nav->metaObject() != &TZNavegador::staticMetaObject)
            continue;
        try {
            aplicarReglasNavegador(nav, nav->DataSource(), e);
        } catch (const Exception &) {
            // A detail that cannot take the rules keeps its own.
        }
    }
    BorradoenGrupo1->menuAction()->setVisible(e.BorradoGrupo);
    LogRegistro1->setVisible(e.BorradoGrupoRegistro);
    LogGeneral1->setVisible(e.BorradoGrupoGeneral);
    ActualizacionenGrupo1->menuAction()->setVisible(e.ActualizacionGrupo);
    LogRegistro2->setVisible(e.ActualizacionGrupoRegistro);
    LogGeneral2->setVisible(e.ActualizacionGrupoGeneral);
    const TPermisos &p = e.Efectivos;
    gStPermEliminar = p[3];
    gStPermModificar = p[1];
    gStPermAdicionar = p[2];
    gStPermConsultar = p[4];
    gStPermImprimir = p[5];
    BtnNavigator = ZNvgdrFrm->VisibleButtons();
}

} // namespace zelto
