// Rules of the consultation history: the consecutive number, new rows from the grid (QryNmDdipr) and
// from the reports (QryNmDdiprIns), the weeks contributed up to the consultation date, and the
// report-time update of the history.

#include "prepension/DNmDipre.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

namespace zelto {

namespace {

//! Fills and posts the record being inserted or edited; on any error it is cancelled, so a half-filled
//! row is not left to be posted by the next scroll, and the error goes on to stop the report.
template <typename Llenar>
void grabarOCancelar(TDataSet *ds, Llenar llenar)
{
    try {
        llenar();
        ds->Post();
    } catch (...) {
        if (ds->State() == dsInsert || ds->State() == dsEdit)
            ds->Cancel();
        throw;
    }
}

} // namespace

std::int32_t TDtmNmDipre::CalculaRMT(double pCodEmpr, const QString &pNroCont)
{
    SClientDataSet *cds = contexto().ConsultaTemporal();
    if (!cds)
        throw Exception(QStringLiteral("El formulario de pre-pensionados no tiene su consulta temporal"));
    cds->Close();
    cds->SetCommandText(QString());
    // Values go in as quoted SQL strings (inner quotes doubled) and a checked plain number.
    cds->SetCommandText(QStringLiteral(" SELECT MAX(RMT_EMPL) AS RMT_EMPL FROM NM_DDIPR  WHERE COD_EMPR = ")
                        + QuotedStr(contexto().CodigoEmpresaActual()) + QStringLiteral("   AND COD_EMPL = ") + NumeroSql(pCodEmpr)
                        + QStringLiteral("   AND NRO_CONT = ") + QuotedStr(pNroCont));
    cds->Open();
    TField &maximo = cds->FieldByName(QStringLiteral("RMT_EMPL"));
    if (cds->IsEmpty() || maximo.IsNull())
        return 1;
    const std::int64_t valor = maximo.AsLargeInt();
    return valor > 0 ? static_cast<std::int32_t>(valor + 1) : 1;
}

void TDtmNmDipre::nuevoHistorico(TDataSet *historico, TDataSet *origen)
{
    historico->FieldByName(QStringLiteral("COD_EMPR")).AsInteger = CodigoEmpresa();
    marcarAuditoria(historico, QStringLiteral("A"));
    TField &codEmpl = origen->FieldByName(QStringLiteral("COD_EMPL"));
    TField &nroCont = origen->FieldByName(QStringLiteral("NRO_CONT"));
    historico->FieldByName(QStringLiteral("COD_EMPL")).Value = codEmpl.Value();
    historico->FieldByName(QStringLiteral("NRO_CONT")).Value = nroCont.Value();
    historico->FieldByName(QStringLiteral("RMT_EMPL")).AsInteger = CalculaRMT(codEmpl.AsFloat(), nroCont.AsString());
    historico->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency = origen->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency();
}

void TDtmNmDipre::QryNmDdiprNewRecord(TDataSet *DataSet)
{
    nuevoHistorico(DataSet, QryNmDipre);
}

void TDtmNmDipre::QryNmDdiprInsNewRecord(TDataSet *DataSet)
{
    nuevoHistorico(DataSet, QryNmDipreRpt);
}

void TDtmNmDipre::QryNmDdiprAfterEdit(TDataSet *DataSet)
{
    marcarAuditoria(DataSet, QStringLiteral("M"));
}

void TDtmNmDipre::QryNmDdiprInsAfterEdit(TDataSet *DataSet)
{
    marcarAuditoria(DataSet, QStringLiteral("M"));
}

void TDtmNmDipre::calcularSemanas(TField *fecCons)
{
    if (fecCons->IsNull())
        return;
    TDataSet *ds = fecCons->DataSet();
    TField &codEmpl = ds->FieldByName(QStringLiteral("COD_EMPL"));
    TField &nroCont = ds->FieldByName(QStringLiteral("NRO_CONT"));
    ReConsultar(QryNmContr, {Variant(CodigoEmpresa()), codEmpl.Value(), nroCont.Value()});
    // Counting from day 0 of the date system would store nonsense weeks: the date is refused instead.
    if (QryNmContr->IsEmpty())
        throw Exception(QStringLiteral("No existe el contrato %1 del empleado %2; no se pueden calcular las semanas cotizadas")
                            .arg(nroCont.AsString().trimmed(), codEmpl.AsString()));
    const std::optional<TDateTime> inicio = FechaDeCampo(QryNmContr->FieldByName(QStringLiteral("fec_ingr")));
    if (!inicio)
        throw Exception(QStringLiteral("El contrato %1 del empleado %2 no tiene una fecha de ingreso válida; no se pueden calcular las semanas cotizadas")
                            .arg(nroCont.AsString().trimmed(), codEmpl.AsString()));
    ds->FieldByName(QStringLiteral("SEM_COZE")).AsCurrency = SemanasCotizadas(*inicio, fecCons->AsDateTime());
}

void TDtmNmDipre::QryNmDdiprFEC_CONSValidate(TField *Sender)
{
    calcularSemanas(Sender);
}

void TDtmNmDipre::QryNmDdiprInsFEC_CONSValidate(TField *Sender)
{
    calcularSemanas(Sender);
}

void TDtmNmDipre::QryNmDdiprCalcFields(TDataSet *DataSet)
{
    const Currency total = DataSet->FieldByName(QStringLiteral("SEM_COZE")).AsCurrency()
                           + DataSet->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency();
    DataSet->FieldByName(QStringLiteral("DtfTotalSemanas")).AsFloat = total.ToDouble();
}

void TDtmNmDipre::Actualizarhistorico()
{
    if (!m_reporte || !m_reporte->ChkActualizarMarcado() || m_reporte->EdtFechaTexto().trimmed().isEmpty())
        return;
    const TDateTime corte = m_reporte->gDtFecha();
    // ReConsultar opens the dataset when it is closed, and re-queries only when a value differs.
    ReConsultar(QryNmDdiprIns, {Variant(CodigoEmpresa()), QryNmDipreRpt->FieldByName(QStringLiteral("COD_EMPL")).Value(),
                                QryNmDipreRpt->FieldByName(QStringLiteral("NRO_CONT")).Value(), Variant::FromDate(corte)});
    if (QryNmDdiprIns->IsEmpty()) {
        QryNmDdiprIns->Insert();
        grabarOCancelar(QryNmDdiprIns, [&] {
            QryNmDdiprIns->FieldByName(QStringLiteral("FEC_CONS")).AsDateTime = corte;
            // A contract that starts after the cut-off has contributed nothing by then: the report
            // records no weeks for it, never a negative number (a date typed by hand keeps the sign).
            TField &semanas = QryNmDdiprIns->FieldByName(QStringLiteral("SEM_COZE"));
            if (!semanas.IsNull() && semanas.AsCurrency() < Currency())
                semanas.AsCurrency = Currency();
            QryNmDdiprIns->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency =
                QryNmDipreRpt->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency();
        });
    } else {
        // Only the audit columns are renewed (by the edit rule); the weeks stay as recorded.
        QryNmDdiprIns->Edit();
        grabarOCancelar(QryNmDdiprIns, [] {});
    }
}

} // namespace zelto
