#include "prepension/ReporteProyeccionNmDipre.h"

#include "platform/report/DataSetReportSource.h"
#include "platform/report/MemoryReportDataSource.h"
#include "prepension/DNmDipre.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "prepension/ReporteNmDipre.h"
#include "prepension/ReporteNmDipreEjecucion.h"

#include <algorithm>

namespace zelto {

namespace {

// The way back for the report rows: a missing date becomes a null cell.
Variant valorFecha(const std::optional<TDateTime> &f) { return f ? Variant::FromDate(*f) : Variant::Null(); }

} // namespace

// Fills the regime part of `datos` for one row. An unknown regime leaves `regimen` unset and the
// list of weeks empty, and the caller still projects the row with that.
void TDtmNmDipre::LeerRegimenProyeccion(const Variant &codRegi, TDatosProyeccion &datos)
{
    const Variant empresa(CodigoEmpresa());
    // Both are cleared before the lookup, so the early return below cannot leave the requirements
    // of an earlier regime in `datos`.
    datos.regimen.reset();
    datos.semanasPorAno.clear();
    ReConsultar(QryNmRereg, {empresa, codRegi});
    if (QryNmRereg->IsEmpty())
        return;
    datos.regimen = TRequisitosRegimen{QryNmRereg->FieldByName(QStringLiteral("TOP_SEMA")).AsInteger,
                                       QryNmRereg->FieldByName(QStringLiteral("EDM_MINI")).AsInteger,
                                       QryNmRereg->FieldByName(QStringLiteral("EDH_MINI")).AsInteger};
    ReConsultar(QryNmSemre, {empresa, codRegi});
    SClientDataSet &semre = *QryNmSemre;
    // The column positions are found once, ahead of the loop, because RowValue takes a position
    // and not a name.
    const int ano = semre.Fields.IndexOf(QStringLiteral("ANO_VIGE"));
    const int sexo = semre.Fields.IndexOf(QStringLiteral("SEX_APLI"));
    const int semanas = semre.Fields.IndexOf(QStringLiteral("NRO_SEMA"));
    for (int i = 0; i < semre.RowCount(); ++i)
        datos.semanasPorAno.append({semre.RowValue(i, ano).ToInt(), semre.RowValue(i, sexo).DisplayText().trimmed(),
                                    semre.RowValue(i, semanas).ToInt()});
}

TProyeccionNmDipre CalcularProyeccionNmDipre(TDtmNmDipre &dtm, TDateTime corte, int horizonte)
{
    TProyeccionNmDipre r;
    r.corte = DateOf(corte);
    r.horizonte = horizonte;

    // The rows of the pre-pension report (active contracts under the register's filter), without
    // its row calculation: a projection records no consultation.
    dtm.gStWhere = CondicionReporte(dtm.QryNmDipre->CommandText(), dtm.CodigoEmpresa());
    SClientDataSet &rpt = *dtm.QryNmDipreRpt;
    rpt.Close();
    rpt.SetCommandText(QString());
    rpt.SetCommandText(TextoConsultaReporte(TTipoReporteNmDipre::Prepension, dtm.gStWhere));
    rpt.OnCalcFields = nullptr;
    rpt.Open();

    const TContadorDias dias = dtm.ContadorDiasComerciales();
    const Variant empresa(dtm.CodigoEmpresa());
    for (rpt.First(); !rpt.Eof(); rpt.Next()) {
        TFilaProyeccionNmDipre fila;
        fila.codEmpl = rpt.FieldByName(QStringLiteral("COD_EMPL")).Value();
        fila.nroCont = rpt.FieldByName(QStringLiteral("NRO_CONT")).AsString().trimmed();
        TDatosProyeccion datos;
        datos.semanasOtras = rpt.FieldByName(QStringLiteral("SEM_COTO")).AsCurrency();
        datos.inicioContrato = FechaDeCampo(rpt.FieldByName(QStringLiteral("fec_ingr")));

        dtm.ReConsultar(dtm.QryBiEmple, {empresa, fila.codEmpl});
        if (!dtm.QryBiEmple->IsEmpty()) {
            fila.apellidos = dtm.QryBiEmple->FieldByName(QStringLiteral("ape_empl")).AsString().trimmed();
            fila.nombres = dtm.QryBiEmple->FieldByName(QStringLiteral("nom_empl")).AsString().trimmed();
            fila.sexo = dtm.QryBiEmple->FieldByName(QStringLiteral("sex_empl")).AsString().trimmed();
            datos.nacimiento = FechaDeCampo(dtm.QryBiEmple->FieldByName(QStringLiteral("fec_naci")));
        }
        datos.sexo = fila.sexo;

        dtm.LeerRegimenProyeccion(rpt.FieldByName(QStringLiteral("COD_REGI")).Value(), datos);

        fila.proyeccion = ProyectarCumplimiento(dias, datos, r.corte);
        fila.dentroHorizonte = fila.proyeccion.fechaCumple && DentroDelHorizonte(r.corte, horizonte, *fila.proyeccion.fechaCumple);
        if (fila.dentroHorizonte)
            ++r.dentroHorizonte;
        r.filas.append(std::move(fila));
    }
    rpt.Close();

    std::stable_sort(r.filas.begin(), r.filas.end(), [](const TFilaProyeccionNmDipre &a, const TFilaProyeccionNmDipre &b) {
        const auto &fa = a.proyeccion.fechaCumple;
        const auto &fb = b.proyeccion.fechaCumple;
        if (fa.has_value() != fb.has_value())
            return fa.has_value();
        if (fa && *fa != *fb)
            return *fa < *fb;
        const double ca = a.codEmpl.IsClear() ? 0 : a.codEmpl.ToDouble();
        const double cb = b.codEmpl.IsClear() ? 0 : b.codEmpl.ToDouble();
        return ca != cb ? ca < cb : a.nroCont < b.nroCont;
    });
    return r;
}

std::unique_ptr<TReport> CrearReporteProyeccionNmDipre(TDtmNmDipre &dtm, const TProyeccionNmDipre &p,
                                                       const QString &captionFabricante)
{
    auto report = std::make_unique<TReport>(DisenoProyeccionNmDipre(captionFabricante));
    // AppendRow fills cells by position: the values below must keep the order of these names, and
    // a new column needs its value at the same place.
    auto filas = std::make_unique<TMemoryReportDataSource>(
        QStringList{"COD_EMPL", "NRO_CONT", "DtfApellidos", "DtfNombrePen", "SEX_EMPL", "DtfEdad", "DtfTOT_SEMA", "FEC_EDAD",
                    "FEC_SEMA", "FEC_CUMP", "ANO_FALT", "IND_HORI", "TXT_MOTI"});
    for (const TFilaProyeccionNmDipre &f : p.filas) {
        const TProyeccion &x = f.proyeccion;
        filas->AppendRow({f.codEmpl, Variant(f.nroCont), Variant(f.apellidos), Variant(f.nombres), Variant(f.sexo),
                          x.edad ? Variant(*x.edad) : Variant::Null(),
                          x.semanas ? Variant(x.semanas->ToDouble()) : Variant::Null(), valorFecha(x.fechaEdad),
                          valorFecha(x.fechaSemanas), valorFecha(x.fechaCumple),
                          x.fechaCumple ? Variant(AnosFaltantes(p.corte, *x.fechaCumple)) : Variant::Null(),
                          Variant(f.dentroHorizonte ? QStringLiteral("SI") : QString()), Variant(x.motivo)});
    }
    report->SetDataSource(FuentesReporteNmDipre::Proyeccion, std::move(filas));
    report->SetDataSource(FuentesReporteNmDipre::Empresa, FuenteEmpresaNmDipre(dtm));

    const QString usuario = dtm.CodigoUsuario();
    // The handler owns copies of the user and the projection, so the report can be prepared after
    // the caller's `p` is gone. A name that matches none of the four leaves `value` as it came.
    report->OnGetValue = [usuario, p](const QString &name, Variant &value) {
        if (name.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0)
            value = Variant(usuario);
        else if (name.compare(QLatin1String("FechaCorte"), Qt::CaseInsensitive) == 0)
            value = Variant::FromDate(p.corte);
        else if (name.compare(QLatin1String("Horizonte"), Qt::CaseInsensitive) == 0)
            value = Variant(p.horizonte);
        else if (name.compare(QLatin1String("DentroHorizonte"), Qt::CaseInsensitive) == 0)
            value = Variant(p.dentroHorizonte);
    };
    // The raw pointer avoids a report that owns itself through its own handler; it stays good when
    // the unique_ptr is returned, since the report does not move in memory.
    TReport *r = report.get();
    report->OnBeforePrintBand = [r](TReportBandPrintState &state) {
        // Bands of other data sources, or of none, keep the weight their layout gives them.
        if (state.band.dataSetName != FuentesReporteNmDipre::Proyeccion)
            return;
        const IReportDataSource *rows = r->DataSource(FuentesReporteNmDipre::Proyeccion);
        // Reads the mark of the row being printed: "SI" gives bold, and an empty mark sets it back
        // to normal.
        state.bold = rows && rows->value(QStringLiteral("IND_HORI")).DisplayText() == QLatin1String("SI");
    };
    return report;
}

} // namespace zelto
