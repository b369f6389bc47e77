// Rules of the master dataset QryNmDipre: new rows, audit, the identification and its contract, the
// history that follows the current row, the delete guard and the columns shown beside each row.

#include "prepension/DNmDipre.h"
#include "prepension/ReporteNmDipreEjecucion.h"

#include "platform/core/Exceptions.h"

namespace zelto {

namespace {

const QString SinContrato = QStringLiteral(
    "El Empleado NO tiene Contrato en los Estados Áctivo, Pensionado, Beneficiario ò Jubilado");
const QString ConDetalle = QStringLiteral("El Registro tiene Detalle, se deben borrar antes del Registro");

// A text of blanks counts as empty just like null, so a contract number of "   " is looked up
// nowhere and can be filled in from the employee's contract.
bool vacio(const TField &campo)
{
    return campo.IsNull() || campo.AsString().trimmed().isEmpty();
}

void limpiar(TDataSet *ds, std::initializer_list<const char *> campos)
{
    for (const char *c : campos)
        ds->FieldByName(QString::fromUtf8(c)).Clear();
}

} // namespace

// The handler is attached here in code and captures this, so the module must live as long as the
// dataset can still scroll.
void TDtmNmDipre::DataModuleCreate(QObject *)
{
    QryNmDipre->AfterScroll = [this](TDataSet *d) { QryNmDipreAfterScroll(d); };
}

// SEM_COTO starts from a default Currency instead of null, since the projection in
// QryNmDipreCalcFields reads it as a number. The audit mark is "A" for a new row and "M" once
// QryNmDipreAfterEdit runs.
void TDtmNmDipre::QryNmDipreNewRecord(TDataSet *DataSet)
{
    DataSet->FieldByName(QStringLiteral("COD_EMPR")).AsInteger = CodigoEmpresa();
    marcarAuditoria(DataSet, QStringLiteral("A"));
    DataSet->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency = Currency();
}

void TDtmNmDipre::QryNmDipreAfterEdit(TDataSet *DataSet)
{
    marcarAuditoria(DataSet, QStringLiteral("M"));
}

// Leaves QryNmContrNro open on its first row, and both identification handlers read nro_cont and
// cod_inte from there right after a true result. Another call in between would replace that row.
bool TDtmNmDipre::buscarContratos(const Variant &codEmpl)
{
    ReConsultar(QryNmContrNro, {Variant(CodigoEmpresa()), codEmpl});
    return !QryNmContrNro->IsEmpty();
}

// Fills the contract only while it is still blank. With a contract already in the row it returns
// without a lookup, and QryNmDipreCOD_EMPLChange does the search instead. The exception refuses an
// identification for which no contract is found.
void TDtmNmDipre::QryNmDipreCOD_EMPLValidate(TField *Sender)
{
    TDataSet *ds = Sender->DataSet();
    // A cleared identification has nothing to look up; the required check refuses it at the post.
    if (Sender->IsNull() || !vacio(ds->FieldByName(QStringLiteral("NRO_CONT"))))
        return;
    if (!buscarContratos(Sender->Value()))
        throw Exception(SinContrato);
    ds->FieldByName(QStringLiteral("NRO_CONT")).AsString = QryNmContrNro->FieldByName(QStringLiteral("nro_cont")).AsString;
    ds->FieldByName(QStringLiteral("COD_INTE")).Value = QryNmContrNro->FieldByName(QStringLiteral("cod_inte")).Value();
}

// Unlike the validation, this replaces the contract whatever NRO_CONT held, so a row moved from
// one employee to another does not keep the first one's contract number and COD_INTE.
void TDtmNmDipre::QryNmDipreCOD_EMPLChange(TField *Sender)
{
    if (Sender->IsNull())
        return;
    TDataSet *ds = Sender->DataSet();
    if (!buscarContratos(Sender->Value()))
        throw Exception(SinContrato);
    ds->FieldByName(QStringLiteral("NRO_CONT")).AsString = QryNmContrNro->FieldByName(QStringLiteral("nro_cont")).AsString;
    ds->FieldByName(QStringLiteral("COD_INTE")).Value = QryNmContrNro->FieldByName(QStringLiteral("cod_inte")).Value();
}

void TDtmNmDipre::cargarHistorico(TDataSet *maestro)
{
    // Closed first so that Open runs the query again with the three values set below. Otherwise
    // the rows of the previous employee could stay in view.
    QryNmDdipr->Close();
    QryNmDdipr->Params.ParamByName(QStringLiteral("COD_EMPR")).AsSmallInt = CodigoEmpresa();
    QryNmDdipr->Params.ParamByName(QStringLiteral("COD_EMPL")).Value = maestro->FieldByName(QStringLiteral("COD_EMPL")).Value();
    QryNmDdipr->Params.ParamByName(QStringLiteral("NRO_CONT")).Value = maestro->FieldByName(QStringLiteral("NRO_CONT")).Value();
    QryNmDdipr->Open();
}

void TDtmNmDipre::QryNmDipreAfterScroll(TDataSet *DataSet)
{
    // A new row shows no history.
    if (DataSet->FieldByName(QStringLiteral("COD_EMPL")).IsNull()) {
        QryNmDdipr->Close();
        return;
    }
    cargarHistorico(DataSet);
}

// The history is loaded again instead of relying on what the last scroll left, so the check sees
// the detail as it stands now. The exception stops the deletion.
void TDtmNmDipre::QryNmDipreBeforeDelete(TDataSet *DataSet)
{
    cargarHistorico(DataSet);
    if (!QryNmDdipr->IsEmpty())
        throw Exception(ConDetalle);
}

void TDtmNmDipre::QryNmDipreCalcFields(TDataSet *DataSet)
{
    TField &codEmpl = DataSet->FieldByName(QStringLiteral("COD_EMPL"));
    TDatosProyeccion proyeccion;
    // The server's date, asked once per row for the age and the projection.
    std::optional<TDateTime> servidor;
    const auto hoy = [&] {
        if (!servidor)
            servidor = FechaServidor();
        return *servidor;
    };
    if (!codEmpl.IsNull()) {
        const Variant empresa(CodigoEmpresa());

        std::optional<TDateTime> nacimiento;
        if (TDataSet *empleado = EmpleadoNmDipre(*this, *DataSet, codEmpl.Value(), hoy, nacimiento)) {
            proyeccion.sexo = empleado->FieldByName(QStringLiteral("sex_empl")).AsString().trimmed();
            if (nacimiento)
                proyeccion.nacimiento = *nacimiento;
        }

        TField &nroCont = DataSet->FieldByName(QStringLiteral("NRO_CONT"));
        TDataSet *contrato = vacio(nroCont) ? nullptr : BuscarReporte(QryNmContr, {empresa, codEmpl.Value(), nroCont.Value()});
        if (!contrato) {
            limpiar(DataSet, {"DtfFec_Ingr", "DtfNmbFondoAFP", "DtfNmbCargo"});
        } else {
            // A start that is no date shows empty, and the row is not projected (as one without a start).
            TField &ingreso = contrato->FieldByName(QStringLiteral("fec_ingr"));
            const std::optional<TDateTime> inicio = FechaDeCampo(ingreso);
            if (inicio) {
                DataSet->FieldByName(QStringLiteral("DtfFec_Ingr")).Value = ingreso.Value();
                proyeccion.inicioContrato = *inicio;
            } else {
                DataSet->FieldByName(QStringLiteral("DtfFec_Ingr")).Clear();
            }

            CargoYFondoNmDipre(*this, *DataSet, *contrato, codEmpl.Value(), nroCont.Value());
        }
    }

    // When he meets his regime's requirements, from today on (the server's date), as the projection
    // report computes it; nothing when it cannot be projected.
    TField &fecCumple = DataSet->FieldByName(QStringLiteral("DtfFecCumple"));
    TField &anosFalta = DataSet->FieldByName(QStringLiteral("DtfAnosFalta"));
    fecCumple.Clear();
    anosFalta.Clear();
    // Without a date, why not: the reason the projection report prints.
    TField &motivo = DataSet->FieldByName(QStringLiteral("DtfMotivoProy"));
    motivo.Clear();
    TField &nroContrato = DataSet->FieldByName(QStringLiteral("NRO_CONT"));
    if (!vacio(codEmpl) && !vacio(nroContrato)) {
        ReConsultar(QryNmEmreg, {Variant(CodigoEmpresa()), codEmpl.Value(), nroContrato.Value()});
        if (!QryNmEmreg->IsEmpty())
            LeerRegimenProyeccion(QryNmEmreg->FieldByName(QStringLiteral("COD_REGI")).Value(), proyeccion);
        proyeccion.semanasOtras = DataSet->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency();
        const TDateTime corte = DateOf(hoy());
        const TProyeccion p = ProyectarCumplimiento(ContadorDiasComerciales(), proyeccion, corte);
        if (p.fechaCumple) {
            fecCumple.AsDateTime = *p.fechaCumple;
            anosFalta.AsFloat = AnosFaltantes(corte, *p.fechaCumple);
        } else if (!p.motivo.isEmpty()) {
            motivo.AsString = p.motivo.left(motivo.Size());
        }
    }

    // Since when the notification job found him inside the protection horizon (its last notice).
    TField &horizonteDesde = DataSet->FieldByName(QStringLiteral("DtfHorizonteDesde"));
    horizonteDesde.Clear();
    if (!codEmpl.IsNull() && !vacio(nroContrato)) {
        try {
            ReConsultar(QryNmAviso, {Variant(CodigoEmpresa()), codEmpl.Value(), nroContrato.Value()});
            if (!QryNmAviso->IsEmpty() && QryNmAviso->FieldByName(QStringLiteral("IND_HORI")).AsString().trimmed() == QLatin1String("S")
                && !QryNmAviso->FieldByName(QStringLiteral("FEC_HORI")).IsNull())
                horizonteDesde.AsDateTime = DateOf(QryNmAviso->FieldByName(QStringLiteral("FEC_HORI")).AsDateTime());
        } catch (const EDatabaseError &) {
            // A database made before the job's table existed: the register works, this field stays empty.
        }
    }

    TField &regimen = DataSet->FieldByName(QStringLiteral("DtfREF_AFIL"));
    const QString texto = TextoRegimen(DataSet->FieldByName(QStringLiteral("REG_AFIL")).AsString);
    if (texto.isEmpty())
        regimen.Clear();
    else
        regimen.AsString = texto;
}

void TDtmNmDipre::QryNmDipreReconcileError(TDataSet *DataSet, const EReconcileError &E, TUpdateKind UpdateKind,
                                           TReconcileAction &Action)
{
    QryNmDipre->SevenReconcileError(DataSet, E, UpdateKind, Action);
}

} // namespace zelto
