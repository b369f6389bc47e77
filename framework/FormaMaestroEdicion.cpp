// The guards of the master dataset's editing: permissions before insert, edit and delete, the delete
// question, the record counter and auto-edit, the grid keys of users who may not insert, the post hook
// that stamps the server's time, and the generic remote call.
#include "framework/FormaMaestro.h"

#include "platform/data/DataSource.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZeltoDBgrid.h"

#include <QLabel>

namespace zelto {

namespace {

bool negado(const QString &permiso) { return permiso == QLatin1String("N"); }

void llamar(const TDataSetNotifyEvent &handler, TDataSet *dataSet)
{
    if (handler)
        handler(dataSet);
}

} // namespace

void TfrmFormaMaestro::BeforeInsertMaestro(TDataSet *dataSet)
{
    if (negado(gStPermAdicionar))
        Abort();
    llamar(m_prevBeforeInsert, dataSet);
}

void TfrmFormaMaestro::BeforeEditMaestro(TDataSet *dataSet)
{
    if (negado(gStPermModificar))
        Abort();
    llamar(m_prevBeforeEdit, dataSet);
}

void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet *dataSet)
{
    if (negado(gStPermEliminar))
        Abort();
    if (MessageBox(QStringLiteral("Eliminar Registro ?"), Application().Title, MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
        Abort();
    llamar(m_prevBeforeDelete, dataSet);
}

void TfrmFormaMaestro::deshabilitarEdicionVacia(bool vacio)
{
    dtsFrm->SetAutoEdit(!vacio);
    if (vacio)
        ZNvgdrFrm->Button(nbEdit)->setEnabled(false);
}

void TfrmFormaMaestro::AfterOpenMaestro(TDataSet *dataSet)
{
    const int registros = dataSet->RecordCount();
    deshabilitarEdicionVacia(registros == 0);
    Panel4->setText(QString::number(registros));
    llamar(m_prevAfterOpen, dataSet);
}

void TfrmFormaMaestro::dtsFrmDataChange(TDataSource *sender, TField *field)
{
    (void)field;
    TDataSet *ds = sender ? sender->DataSet() : nullptr;
    deshabilitarEdicionVacia(ds && ds->Active() && ds->RecordCount() == 0);
    // The counter follows every stored insert, every delete and every refresh, not only the opening.
    Panel4->setText(QString::number(ds && ds->Active() ? ds->RecordCount() : 0));
}

void TfrmFormaMaestro::DBGFrmKeyDown(QObject *sender, int &key, TShiftState shift)
{
    (void)sender;
    (void)shift;
    TDataSet *ds = Maestro();
    if (!negado(gStPermAdicionar) || !ds || !ds->Active())
        return;
    const int columnas = DBGFrm->Columns().Count() > 0 ? DBGFrm->Columns().Count() : DBGFrm->Model()->columnCount();
    const bool ultimaColumna = DBGFrm->SelectedIndex() == columnas - 1;
    if (key != VK_DOWN && !(key == VK_TAB && ultimaColumna))
        return;
    ControlesDeshabilitados controles(ds);
    ds->Next();
    // At the end the grid would append a new row: the key goes no further.
    if (ds->Eof())
        key = 0;
    else
        ds->Prior();
}

void TfrmFormaMaestro::RegistrarBeforePost(TDataSet *dataSet)
{
    ListaBeforePost.append({dataSet, dataSet->BeforePost});
    dataSet->BeforePost = [this](TDataSet *ds) { BeforePostMaestro(ds); };
}

void TfrmFormaMaestro::BeforePostMaestro(TDataSet *dataSet)
{
    for (const TRegistroBeforePost &r : std::as_const(ListaBeforePost)) {
        if (r.DataSet.data() != dataSet)
            continue;
        if (TField *hora = dataSet->FindField(QStringLiteral("ACT_HORA")))
            hora->Value = Variant::FromDate(FechaServidor(DCOMCnction));
        llamar(r.Anterior, dataSet);
        return;
    }
}

int TfrmFormaMaestro::ExecRemoteFunction(const QString &FunctionName, const Variant &pDataIn, Variant &pDataOut,
                                         QString &pStError)
{
    pDataOut = Variant();
    pStError.clear();
    return LlamarFuncionRemota(DCOMCnction, FunctionName, pDataIn, pDataOut, pStError);
}

} // namespace zelto
