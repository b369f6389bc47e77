#include "prepension/ReporteNmDipreEjecucion.h"
#include "prepension/ReporteProyeccionNmDipre.h"

#include "platform/core/Exceptions.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/ReportPreview.h"
#include "framework/Ugnnorma.h"
#include "prepension/DisenoReporteNmDipre.h"

namespace zelto {

const QString kSinCalcular = QStringLiteral("SIN CALCULAR");

namespace {

bool vacio(const TField &campo) { return campo.IsNull() || campo.AsString().trimmed().isEmpty(); }

void limpiar(TDataSet &ds, std::initializer_list<const char *> campos)
{
    for (const char *campo : campos)
        ds.FieldByName(QString::fromLatin1(campo)).Clear();
}

void texto(TDataSet &ds, const char *campo, const QString &valor)
{
    TField &field = ds.FieldByName(QString::fromLatin1(campo));
    if (valor.isEmpty())
        field.Clear();
    else
        field.AsString = valor;
}

INmDipreReporteContexto &dialogo(const TDtmNmDipre &dtm)
{
    if (!dtm.ReporteContexto())
        throw EDatabaseError(QStringLiteral("Falta el diálogo de informes del módulo"));
    return *dtm.ReporteContexto();
}

//! "Usuario" for every report, "FechaCorte" for reports 1 and 2.
void valorReporte(const TDtmNmDipre &dtm, bool conCorte, const QString &VarName, Variant &Value)
{
    if (VarName.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0)
        Value = Variant(dtm.CodigoUsuario());
    else if (conCorte && VarName.compare(QLatin1String("FechaCorte"), Qt::CaseInsensitive) == 0)
        Value = Variant::FromDate(dialogo(dtm).gDtFecha());
    else if (conCorte && VarName.compare(QLatin1String("SinCalcular"), Qt::CaseInsensitive) == 0)
        Value = Variant(TextoSinCalcular(dtm.gSlSinCalcular));
}

} // namespace

void CargoYFondoNmDipre(TDtmNmDipre &dtm, TDataSet &destino, const Variant &codEmpl, const Variant &nroCont)
{
    const Variant empresa(dtm.CodigoEmpresa());
    TField &codCarg = dtm.QryNmContr->FieldByName(QStringLiteral("cod_carg"));
    QString cargo;
    if (!vacio(codCarg)) {
        dtm.ReConsultar(dtm.QryBiCargo, {empresa, codCarg.Value()});
        if (!dtm.QryBiCargo->IsEmpty())
            cargo = dtm.QryBiCargo->FieldByName(QStringLiteral("nom_carg")).AsString;
    }
    texto(destino, "DtfNmbCargo", cargo);

    QString fondo;
    dtm.ReConsultar(dtm.QryNmCuent, {empresa, codEmpl, nroCont});
    if (!dtm.QryNmCuent->IsEmpty()) {
        dtm.ReConsultar(dtm.QryNmEntid, {empresa, dtm.QryNmCuent->FieldByName(QStringLiteral("cod_enti")).Value(), Variant(0)});
        if (!dtm.QryNmEntid->IsEmpty())
            fondo = dtm.QryNmEntid->FieldByName(QStringLiteral("nom_enti")).AsString;
    }
    texto(destino, "DtfNmbFondoAFP", fondo);
}

QString TextoSinCalcular(const QStringList &filas)
{
    if (filas.isEmpty())
        return QString();
    return QStringLiteral("SIN CALCULAR (fechas que el calendario no cuenta) : %1 (%2)").arg(filas.size()).arg(filas.join(QStringLiteral(", ")));
}

void AbrirConsultaReporte(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo)
{
    dtm.gSlSinCalcular.clear();
    dtm.gStWhere = CondicionReporte(dtm.QryNmDipre->CommandText(), dtm.CodigoEmpresa());
    SClientDataSet &rpt = *dtm.QryNmDipreRpt;
    rpt.Close();
    rpt.SetCommandText(QString());
    rpt.SetCommandText(TextoConsultaReporte(tipo, dtm.gStWhere));
    rpt.OnCalcFields = [&dtm](TDataSet *DataSet) { dtm.QryNmDipreRptCalcFields(DataSet); };
    rpt.Open();
}

std::unique_ptr<IReportDataSource> FuenteEmpresaNmDipre(TDtmNmDipre &dtm)
{
    // The module form looks the company up at every change; a run without the form does it here.
    if (!dtm.QryGnEmpre->Active())
        dtm.ReConsultar(dtm.QryGnEmpre, {Variant(dtm.CodigoEmpresa())});
    return std::make_unique<TDataSetReportSource>(dtm.QryGnEmpre);
}

std::unique_ptr<TReport> CrearReporteNmDipre(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo, const QString &captionFabricante)
{
    auto report = std::make_unique<TReport>();
    const bool conCorte = tipo != TTipoReporteNmDipre::Estandar;
    PrepararReporteNmDipre(*report, tipo, captionFabricante, dtm.CodigoUsuario(), conCorte ? dialogo(dtm).gDtFecha() : 0.0);
    switch (tipo) {
    case TTipoReporteNmDipre::Estandar:
        report->OnGetValue = [&dtm](const QString &n, Variant &v) { dtm.frxRptEstandarGetValue(n, v); };
        break;
    case TTipoReporteNmDipre::Prepension:
        report->OnGetValue = [&dtm](const QString &n, Variant &v) { dtm.frxRptPrepensionGetValue(n, v); };
        break;
    case TTipoReporteNmDipre::Proyeccion:  // built by CrearReporteProyeccionNmDipre
    case TTipoReporteNmDipre::PenCompartido:
        report->OnGetValue = [&dtm](const QString &n, Variant &v) { dtm.frxRptPenCompartidoGetValue(n, v); };
        break;
    }

    namespace F = FuentesReporteNmDipre;
    report->SetDataSource(F::Empresa, FuenteEmpresaNmDipre(dtm));
    if (conCorte) {
        report->SetDataSource(F::Reporte, std::make_unique<TDataSetReportSource>(dtm.QryNmDipreRpt));
    } else {
        report->SetDataSource(F::Maestro, std::make_unique<TDataSetReportSource>(dtm.QryNmDipre));
        report->SetDataSource(F::Historico, std::make_unique<TDataSetReportSource>(dtm.QryNmDdipr));
    }
    return report;
}

// ---- TDtmNmDipre: the report members -------------------------------------------------------------

void TDtmNmDipre::GenerarReporte()
{
    INmDipreReporteContexto &dlg = dialogo(*this);
    if (!dlg.MostrarDialogo())
        return;
    const int opcion = dlg.OpcionReporte();
    if (opcion < 0 || opcion > 3)
        return;
    const auto tipo = static_cast<TTipoReporteNmDipre>(opcion);
    if (tipo == TTipoReporteNmDipre::Proyeccion) {
        const TProyeccionNmDipre proyeccion = CalcularProyeccionNmDipre(*this, dlg.gDtFecha(), dlg.HorizonteAnos());
        const auto report = CrearReporteProyeccionNmDipre(*this, proyeccion, CaptionFabricante());
        TReportPreview::Show(*report);
        return;
    }
    if (tipo == TTipoReporteNmDipre::Estandar) {
        const auto report = CrearReporteNmDipre(*this, tipo, CaptionFabricante());
        TReportPreview::Show(*report);
        return;
    }

    // The history on screen shows what the report recorded, also when the report stopped halfway.
    auto recargar = [this] {
        if (QryNmDipre->Active() && !QryNmDipre->IsEmpty())
            QryNmDipreAfterScroll(QryNmDipre);
    };
    try {
        AbrirConsultaReporte(*this, tipo);
        const auto report = CrearReporteNmDipre(*this, tipo, CaptionFabricante());
        TReportPreview::Show(*report);
    } catch (...) {
        try {
            recargar();
        } catch (...) {
            // The report's own error is the one the user must see.
        }
        throw;
    }
    recargar();
}

void TDtmNmDipre::QryNmDipreRptCalcFields(TDataSet *DataSet)
{
    TDataSet &ds = *DataSet;
    TField &codEmpl = ds.FieldByName(QStringLiteral("COD_EMPL"));
    if (!codEmpl.IsNull()) {
        const TDateTime corte = dialogo(*this).gDtFecha();
        const Variant empresa(CodigoEmpresa());

        ReConsultar(QryBiEmple, {empresa, codEmpl.Value()});
        if (QryBiEmple->IsEmpty()) {
            limpiar(ds, {"DtfNombrePen", "DtfApellidos", "DtfEdad", "DtfSEX_EMPL"});
        } else {
            ds.FieldByName(QStringLiteral("DtfNombrePen")).AsString = QryBiEmple->FieldByName(QStringLiteral("nom_empl")).AsString;
            ds.FieldByName(QStringLiteral("DtfApellidos")).AsString = QryBiEmple->FieldByName(QStringLiteral("ape_empl")).AsString;
            ds.FieldByName(QStringLiteral("DtfSEX_EMPL")).AsString = QryBiEmple->FieldByName(QStringLiteral("sex_empl")).AsString;
            TField &nacimiento = QryBiEmple->FieldByName(QStringLiteral("fec_naci"));
            if (nacimiento.IsNull())
                ds.FieldByName(QStringLiteral("DtfEdad")).Clear();
            else
                ds.FieldByName(QStringLiteral("DtfEdad")).Value = EdadComercial(nacimiento.AsDateTime(), corte);
        }

        TField &nroCont = ds.FieldByName(QStringLiteral("NRO_CONT"));
        QString cumple = QStringLiteral("NO");
        if (vacio(nroCont)) {
            limpiar(ds, {"DtfFec_ingr", "DtfNmbFondoAFP", "DtfNmbCargo"});
        } else {
            Currency total;
            ReConsultar(QryNmContr, {empresa, codEmpl.Value(), nroCont.Value()});
            if (QryNmContr->IsEmpty()) {
                limpiar(ds, {"DtfFec_ingr", "DtfNmbFondoAFP", "DtfNmbCargo"});
            } else {
                TField &ingreso = QryNmContr->FieldByName(QStringLiteral("fec_ingr"));
                ds.FieldByName(QStringLiteral("DtfFec_ingr")).Value = ingreso.Value();
                CargoYFondoNmDipre(*this, ds, codEmpl.Value(), nroCont.Value());
                try {
                    // Weeks are added in tenths (currency), so that exactly the required weeks meet them.
                    total = ds.FieldByName(QStringLiteral("SEM_COTO")).AsCurrency() + SemanasCotizadas(ingreso.AsDateTime(), corte);
                } catch (const EConvertError &) {
                    // Dates the calendar cannot count: this row prints without weeks or decision, is
                    // listed in the summary, records no consultation, and the run goes on.
                    const QString fila = codEmpl.AsString().trimmed() + QLatin1Char('-') + nroCont.AsString().trimmed();
                    if (!gSlSinCalcular.contains(fila))
                        gSlSinCalcular.append(fila);
                    ds.FieldByName(QStringLiteral("DtfTOT_SEMA")).Clear();
                    ds.FieldByName(QStringLiteral("DtfCUMPLE")).AsString = kSinCalcular;
                    texto(ds, "DtfREF_AFIL", TextoRegimen(ds.FieldByName(QStringLiteral("REG_AFIL")).AsString));
                    return;
                }
            }
            ds.FieldByName(QStringLiteral("DtfTOT_SEMA")).AsFloat = total.ToDouble();

            Actualizarhistorico();

            std::optional<TRequisitosRegimen> requisitos;
            ReConsultar(QryNmRereg, {empresa, ds.FieldByName(QStringLiteral("COD_REGI")).Value()});
            if (!QryNmRereg->IsEmpty())
                requisitos = TRequisitosRegimen{QryNmRereg->FieldByName(QStringLiteral("TOP_SEMA")).AsInteger,
                                                QryNmRereg->FieldByName(QStringLiteral("EDM_MINI")).AsInteger,
                                                QryNmRereg->FieldByName(QStringLiteral("EDH_MINI")).AsInteger};
            cumple = CumpleRequisitos(requisitos, ds.FieldByName(QStringLiteral("DtfSEX_EMPL")).AsString,
                                      ds.FieldByName(QStringLiteral("DtfEdad")).Value(), total);
        }
        ds.FieldByName(QStringLiteral("DtfCUMPLE")).AsString = cumple;
    }
    texto(ds, "DtfREF_AFIL", TextoRegimen(ds.FieldByName(QStringLiteral("REG_AFIL")).AsString));
}

void TDtmNmDipre::frxRptEstandarGetValue(const QString &VarName, Variant &Value)
{
    valorReporte(*this, false, VarName, Value);
}

void TDtmNmDipre::frxRptPrepensionGetValue(const QString &VarName, Variant &Value)
{
    valorReporte(*this, true, VarName, Value);
}

void TDtmNmDipre::frxRptPenCompartidoGetValue(const QString &VarName, Variant &Value)
{
    valorReporte(*this, true, VarName, Value);
}

} // namespace zelto
