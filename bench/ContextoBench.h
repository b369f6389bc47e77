#pragma once
// What the pre-pensioner rules read of the module form and of the report dialog, as fixed values for
// the benchmarks: the company, the user DEMO, a cut-off date, no history recorded.

#include "platform/core/DateTime.h"
#include "platform/core/Formatting.h"
#include "prepension/INmDipreContexto.h"

#include <QString>

namespace zelto::bench {

struct ContextoBench : INmDipreContexto, INmDipreReporteContexto
{
    ContextoBench(int empresa, TDateTime corte) : m_empresa(empresa), m_corte(corte) {}

    QString CodigoEmpresaActual() const override { return QString::number(m_empresa); }
    QString CodiUsua() const override { return QStringLiteral("DEMO"); }
    SClientDataSet *ConsultaTemporal() override { return nullptr; }
    bool ChkActualizarMarcado() const override { return false; }
    QString EdtFechaTexto() const override { return DateToStr(m_corte); }
    TDateTime gDtFecha() const override { return m_corte; }

private:
    int m_empresa;
    TDateTime m_corte;
};

} // namespace zelto::bench
