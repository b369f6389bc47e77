#include "prepension/ReporteNmDipreEjecucion.h"
#include "prepension/ReporteProyeccionNmDipre.h"
#include "prepension/AvisosNmDipre.h"

#include "library/ConsultaEnMemoria.h"
#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"

#include <QSet>

#include <cmath>
#include <optional>
#include "platform/report/DataSetReportSource.h"
#include "platform/report/ReportPreview.h"
#include "framework/Ugnnorma.h"
#include "prepension/DisenoReporteNmDipre.h"

namespace zelto {

// Takes the place of "SI" or "NO" in DtfCUMPLE when the weeks of a row could not be counted.
const QString kSinCalcular = QStringLiteral("SIN CALCULAR");

namespace {

// Text made of blanks counts as empty too, so a blank contract number or position code is not
// looked up.
bool vacio(const TField &campo) { return campo.IsNull() || campo.AsString().trimmed().isEmpty(); }

void limpiar(TDataSet &ds, std::initializer_list<const char *> campos)
{
    for (const char *campo : campos)
        ds.FieldByName(QString::fromLatin1(campo)).Clear();
}

// An empty value is stored as null rather than as empty text, which also wipes whatever an earlier
// calculation left in the field.
void texto(TDataSet &ds, const char *campo, const QString &valor)
{
    TField &field = ds.FieldByName(QString::fromLatin1(campo));
    if (valor.isEmpty())
        field.Clear();
    else
        field.AsString = valor;
}

// Gives the dialog as a reference, so callers need no null check: a module without one stops here
// with a message.
INmDipreReporteContexto &dialogo(const TDtmNmDipre &dtm)
{
    if (!dtm.ReporteContexto())
        throw EDatabaseError(QStringLiteral("Falta el diálogo de informes del módulo"));
    return *dtm.ReporteContexto();
}

//! "Usuario" for every report, "FechaCorte" for reports 1 and 2.
void valorReporte(const TDtmNmDipre &dtm, bool conCorte, const QString &VarName, Variant &Value)
{
    // Names are compared without regard to case, and a name that matches none of these leaves
    // Value as the caller passed it. The summary text is built when the report asks for it, so it
    // holds the rows listed up to that moment.
    if (VarName.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0)
        Value = Variant(dtm.CodigoUsuario());
    else if (conCorte && VarName.compare(QLatin1String("FechaCorte"), Qt::CaseInsensitive) == 0)
        Value = Variant::FromDate(dialogo(dtm).gDtFecha());
    else if (conCorte && VarName.compare(QLatin1String("SinCalcular"), Qt::CaseInsensitive) == 0)
        Value = Variant(TextoSinCalcular(dtm.gSlSinCalcular));
}

} // namespace

// Writes the position and pension fund names of one contract into the row. Each name is found
// through a chain of searches, and a break anywhere in the chain (no code, no account, no entity)
// leaves that name null without affecting the other.
void CargoYFondoNmDipre(TDtmNmDipre &dtm, TDataSet &destino, TDataSet &contrato, const Variant &codEmpl,
                        const Variant &nroCont)
{
    const Variant empresa(dtm.CodigoEmpresa());
    TField &codCarg = contrato.FieldByName(QStringLiteral("cod_carg"));
    QString cargo;
    if (!vacio(codCarg))
        if (TDataSet *c = dtm.BuscarReporte(dtm.QryBiCargo, {empresa, codCarg.Value()}))
            cargo = c->FieldByName(QStringLiteral("nom_carg")).AsString;
    texto(destino, "DtfNmbCargo", cargo);

    QString fondo;
    // The account gives the entity code, and the entity is then searched with 0 as its cod_sucu,
    // the second key of that lookup.
    if (TDataSet *cuenta = dtm.BuscarReporte(dtm.QryNmCuent, {empresa, codEmpl, nroCont}))
        if (TDataSet *e = dtm.BuscarReporte(dtm.QryNmEntid, {empresa, cuenta->FieldByName(QStringLiteral("cod_enti")).Value(), Variant(0)}))
            fondo = e->FieldByName(QStringLiteral("nom_enti")).AsString;
    texto(destino, "DtfNmbFondoAFP", fondo);
}

TDataSet *EmpleadoNmDipre(TDtmNmDipre &dtm, TDataSet &destino, const Variant &codEmpl,
                          const std::function<TDateTime()> &fechaEdad, std::optional<TDateTime> &nacimiento)
{
    nacimiento.reset();
    TField *sexo = destino.FindField(QStringLiteral("DtfSEX_EMPL"));
    TDataSet *empleado = dtm.BuscarReporte(dtm.QryBiEmple, {Variant(dtm.CodigoEmpresa()), codEmpl});
    if (!empleado) {
        limpiar(destino, {"DtfNombrePen", "DtfApellidos", "DtfEdad"});
        if (sexo)
            sexo->Clear();
        return nullptr;
    }
    destino.FieldByName(QStringLiteral("DtfNombrePen")).AsString = empleado->FieldByName(QStringLiteral("nom_empl")).AsString;
    destino.FieldByName(QStringLiteral("DtfApellidos")).AsString = empleado->FieldByName(QStringLiteral("ape_empl")).AsString;
    if (sexo)
        sexo->AsString = empleado->FieldByName(QStringLiteral("sex_empl")).AsString;
    // A birth date that is no date gives no age, as an empty one does.
    nacimiento = FechaDeCampo(empleado->FieldByName(QStringLiteral("fec_naci")));
    if (!nacimiento)
        destino.FieldByName(QStringLiteral("DtfEdad")).Clear();
    else
        destino.FieldByName(QStringLiteral("DtfEdad")).Value = dtm.EdadComercial(*nacimiento, fechaEdad());
    return empleado;
}

// No rows give an empty text, so nothing is announced. Two rows "12-1" and "15-2" give "SIN
// CALCULAR (fechas que el calendario no cuenta) : 2 (12-1, 15-2)".
QString TextoSinCalcular(const QStringList &filas)
{
    if (filas.isEmpty())
        return QString();
    return QStringLiteral("SIN CALCULAR (fechas que el calendario no cuenta) : %1 (%2)").arg(filas.size()).arg(filas.join(QStringLiteral(", ")));
}

// Opens the query behind reports 1 and 2. The handler is set before Open so that no row is read
// without it, and the lookups are loaded after Open because they need the query active.
void AbrirConsultaReporte(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo)
{
    dtm.gSlSinCalcular.clear();
    // The report covers the master's own selection and order: "WHERE COD_EMPR = 5 ORDER BY
    // COD_EMPL" becomes "AND D.COD_EMPR = 5 ORDER BY D.COD_EMPL", ready to follow the base text.
    dtm.gStWhere = CondicionReporte(dtm.QryNmDipre->CommandText(), dtm.CodigoEmpresa());
    SClientDataSet &rpt = *dtm.QryNmDipreRpt;
    rpt.Close();
    rpt.SetCommandText(QString());
    rpt.SetCommandText(TextoConsultaReporte(tipo, dtm.gStWhere));
    rpt.OnCalcFields = [&dtm](TDataSet *DataSet) { dtm.QryNmDipreRptCalcFields(DataSet); };
    rpt.Open();
    dtm.CargarBusquedasReporte();
}

// ---- Items 1 and 2 in blocks --------------------------------------------------------------------

TLectorReporteNmDipre::TLectorReporteNmDipre(TDtmNmDipre &dtm, TTipoReporteNmDipre tipo, int filasPorBloque)
    : m_dtm(dtm), m_tipo(tipo), m_filasPorBloque(std::max(1, filasPorBloque))
{
}

TLectorReporteNmDipre::~TLectorReporteNmDipre() = default;

bool TLectorReporteNmDipre::Cargar(bool primero)
{
    TDtmNmDipre &dtm = m_dtm;
    SClientDataSet &rpt = *dtm.QryNmDipreRpt;
    if (primero) {
        m_filas = 0;
        m_cumplen = 0;
        dtm.SoltarBusquedasReporte();
        dtm.gStWhere = CondicionReporte(dtm.QryNmDipre->CommandText(), dtm.CodigoEmpresa());
        m_enBloques = !CondicionOrdena(dtm.gStWhere);
        if (!m_enBloques) {
            AbrirConsultaReporte(dtm, m_tipo);
            contar();
            return false;
        }
        dtm.gSlSinCalcular.clear();
    } else if (!m_enBloques) {
        return false;
    }
    // The report's own query, its rows in key order and a block at a time: each block starts after the
    // last key of the one before, so no row is read twice or left out, whatever the block size.
    QString texto = QStringLiteral("SELECT * FROM (%1) R").arg(TextoConsultaReporte(m_tipo, dtm.gStWhere));
    if (!primero)
        texto += QStringLiteral(" WHERE (R.COD_EMPL, R.NRO_CONT) > (:ULT_EMPL, :ULT_CONT)");
    texto += QStringLiteral(" ORDER BY R.COD_EMPL, R.NRO_CONT LIMIT %1").arg(m_filasPorBloque);
    rpt.Close();
    // The rows are computed once the block's lookups are read, not the first one as it opens.
    rpt.OnCalcFields = nullptr;
    rpt.SetCommandText(QString());
    rpt.SetCommandText(texto);
    if (!primero) {
        TParam &empleado = rpt.ParamByName(QStringLiteral("ULT_EMPL"));
        empleado.SetDataType(TFieldType::ftFloat);
        empleado.Value = m_ultimoEmpleado;
        TParam &contrato = rpt.ParamByName(QStringLiteral("ULT_CONT"));
        contrato.SetDataType(TFieldType::ftFixedChar);
        contrato.Value = m_ultimoContrato;
    }
    rpt.Open();
    rpt.OnCalcFields = [&dtm](TDataSet *DataSet) { dtm.QryNmDipreRptCalcFields(DataSet); };
    dtm.CargarBusquedasBloque();
    rpt.InvalidateCalcFields();
    contar();
    const int filas = rpt.RowCount();
    if (filas > 0) {
        m_ultimoEmpleado = rpt.RowValue(filas - 1, rpt.Fields.IndexOf(QStringLiteral("COD_EMPL")));
        m_ultimoContrato = rpt.RowValue(filas - 1, rpt.Fields.IndexOf(QStringLiteral("NRO_CONT")));
    }
    return filas >= m_filasPorBloque;
}

void TLectorReporteNmDipre::contar()
{
    SClientDataSet &rpt = *m_dtm.QryNmDipreRpt;
    const int campo = rpt.Fields.IndexOf(QStringLiteral("DtfCUMPLE"));
    // Every row computed now, in order (each keeps its computed columns, and records its consultation
    // when the run records them).
    for (int fila = 0; fila < rpt.RowCount(); ++fila) {
        ++m_filas;
        if (rpt.RowValue(fila, campo).DisplayText().trimmed() == QLatin1String("SI"))
            ++m_cumplen;
    }
}

std::unique_ptr<IReportDataSource> TLectorReporteNmDipre::Fuente()
{
    return std::make_unique<TDataSetBlockReportSource>(m_dtm.QryNmDipreRpt, [this](bool primero) { return Cargar(primero); });
}

// A company query that is already open is used as it stands, without being read again.
std::unique_ptr<IReportDataSource> FuenteEmpresaNmDipre(TDtmNmDipre &dtm)
{
    // The module form looks the company up at every change; a run without the form does it here.
    if (!dtm.QryGnEmpre->Active())
        dtm.ReConsultar(dtm.QryGnEmpre, {Variant(dtm.CodigoEmpresa())});
    return std::make_unique<TDataSetReportSource>(dtm.QryGnEmpre);
}

// Builds the report without showing it. Reports 1 and 2 need the dialog for the cut-off date and
// read QryNmDipreRpt, so AbrirConsultaReporte comes first; the standard report needs neither and
// passes 0.0 as its date. The handlers hold dtm by reference, so the report must not outlive it.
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
        // The standard report prints the master and history datasets directly instead of the
        // joined query.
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
    if (opcion == kOpcionUltimosAvisos) {
        const auto report = CrearReporteAvisosNmDipre(*this, CaptionFabricante());
        TReportPreview::Show(*report);
        return;
    }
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
        SoltarBusquedasReporte();
    } catch (...) {
        SoltarBusquedasReporte();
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

        std::optional<TDateTime> nacimiento;
        EmpleadoNmDipre(*this, ds, codEmpl.Value(), [corte] { return corte; }, nacimiento);

        TField &nroCont = ds.FieldByName(QStringLiteral("NRO_CONT"));
        QString cumple = QStringLiteral("NO");
        if (vacio(nroCont)) {
            limpiar(ds, {"DtfFec_ingr", "DtfNmbFondoAFP", "DtfNmbCargo"});
        } else {
            Currency total;
            TDataSet *contrato = BuscarReporte(QryNmContr, {empresa, codEmpl.Value(), nroCont.Value()});
            if (!contrato) {
                limpiar(ds, {"DtfFec_ingr", "DtfNmbFondoAFP", "DtfNmbCargo"});
            } else {
                TField &ingreso = contrato->FieldByName(QStringLiteral("fec_ingr"));
                // A start that is empty or no date at all is a row the calendar cannot count, as one
                // too far back is: the row shows no start date and is marked below.
                const std::optional<TDateTime> inicio = FechaDeCampo(ingreso);
                if (inicio)
                    ds.FieldByName(QStringLiteral("DtfFec_ingr")).Value = ingreso.Value();
                else
                    ds.FieldByName(QStringLiteral("DtfFec_ingr")).Clear();
                CargoYFondoNmDipre(*this, ds, *contrato, codEmpl.Value(), nroCont.Value());
                try {
                    if (!inicio)
                        throw EConvertError(QStringLiteral("El contrato no tiene una fecha de ingreso válida"));
                    // Weeks are added in tenths (currency), so that exactly the required weeks meet them.
                    total = ds.FieldByName(QStringLiteral("SEM_COTO")).AsCurrency() + SemanasAlCorte(*inicio, corte);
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
            if (TDataSet *regimen = BuscarReporte(QryNmRereg, {empresa, ds.FieldByName(QStringLiteral("COD_REGI")).Value()}))
                requisitos = TRequisitosRegimen{regimen->FieldByName(QStringLiteral("TOP_SEMA")).AsInteger,
                                                regimen->FieldByName(QStringLiteral("EDM_MINI")).AsInteger,
                                                regimen->FieldByName(QStringLiteral("EDH_MINI")).AsInteger};
            cumple = CumpleRequisitos(requisitos, ds.FieldByName(QStringLiteral("DtfSEX_EMPL")).AsString,
                                      ds.FieldByName(QStringLiteral("DtfEdad")).Value(), total);
        }
        ds.FieldByName(QStringLiteral("DtfCUMPLE")).AsString = cumple;
    }
    texto(ds, "DtfREF_AFIL", TextoRegimen(ds.FieldByName(QStringLiteral("REG_AFIL")).AsString));
}

// Finds one lookup row by company and key, or gives null. Held rows are matched by the address of
// the lookup dataset, so callers name the same dataset either way. When it re-queries, the result
// is that dataset itself: read its fields before searching it again.
TDataSet *TDtmNmDipre::BuscarReporte(SClientDataSet *pDataset, const QVector<Variant> &pVaParametros)
{
    for (const auto &b : m_busquedas)
        if (&b->Consulta() == pDataset)
            return b->Buscar(pVaParametros);
    ReConsultar(pDataset, pVaParametros);
    return pDataset->IsEmpty() ? nullptr : pDataset;
}

void TDtmNmDipre::CargarBusquedasReporte()
{
    SClientDataSet &rpt = *QryNmDipreRpt;
    // The employees, contracts and affiliations are read for the report's employees only (its own
    // statement, when it has no parameters of its own); a key outside them is asked of the lookup.
    const bool restringir = rpt.Active() && rpt.Params.Count() == 0;
    cargarBusquedas(restringir ? QStringLiteral(" and cod_empl in (select COD_EMPL from (%1) R)").arg(rpt.CommandText()) : QString(),
                    restringir, false);
}

void TDtmNmDipre::CargarBusquedasBloque()
{
    SClientDataSet &rpt = *QryNmDipreRpt;
    const int campo = rpt.Fields.IndexOf(QStringLiteral("COD_EMPL"));
    // The block's employees as numbers written out: the engine finds each by the key's index. A code
    // that is no finite number (the column holds numbers only) reads the whole company instead.
    QStringList codigos;
    QSet<double> vistos;
    bool numeros = campo >= 0;
    for (int fila = 0; numeros && fila < rpt.RowCount(); ++fila) {
        const Variant v = rpt.RowValue(fila, campo);
        const double d = v.IsNumeric() ? v.ToDouble() : 0.0;
        numeros = v.IsNumeric() && std::isfinite(d);
        if (numeros && !vistos.contains(d)) {
            vistos.insert(d);
            codigos << QString::number(d, 'g', 17);
        }
    }
    if (!numeros)
        cargarBusquedas(QString(), false, true);
    else
        cargarBusquedas(codigos.isEmpty() ? QStringLiteral(" and 1 = 0")
                                          : QStringLiteral(" and cod_empl in (%1)").arg(codigos.join(QLatin1Char(','))),
                        true, true);
}

void TDtmNmDipre::cargarBusquedas(const QString &deLasFilas, bool cubrir, bool bloque)
{
    TDtmGnLibre *lib = GnLibre();
    SClientDataSet &rpt = *QryNmDipreRpt;
    if (!lib || !rpt.Active()) {
        SoltarBusquedasReporte();
        return;
    }
    // Each text is its lookup's without the key conditions, ordered so that a key's first row is the
    // lookup's own first row.
    const QString empleados = "select cod_empl,ape_empl, nom_empl, cod_inte, fec_naci, sex_empl from bi_emple where cod_empr =:COD_EMPR" + deLasFilas;
    const QString contratos = "select cod_empl,nro_cont,fec_ingr,cod_carg,cod_ccos, ind_acti from nm_contr where cod_empr =:COD_EMPR" + deLasFilas;
    const QString cuentas = "select cod_empl, nro_cont, cod_enti, fec_inic, cod_sucu from nm_cuent where cod_empr =:COD_EMPR and tip_enti='AFP'"
                            + deLasFilas + " order by cod_empl, nro_cont, fec_inic desc";
    // A later block of the same run reads again only what belongs to its rows.
    const bool siguienteBloque = bloque && m_busquedas.size() == 6;
    if (!siguienteBloque) {
        SoltarBusquedasReporte();
        const auto agregar = [&](SClientDataSet *qry, const QString &texto, QStringList claves, QStringList orden = {}) {
            m_busquedas.push_back(std::make_unique<TConsultaEnMemoria>(*lib, *qry, texto, claves, orden));
        };
        agregar(QryBiEmple, empleados, {"cod_empl"});
        agregar(QryNmContr, contratos, {"cod_empl", "nro_cont"});
        agregar(QryBiCargo, QStringLiteral("select cod_carg, nom_carg from bi_cargo where cod_empr =:COD_EMPR"), {"cod_carg"});
        agregar(QryNmCuent, cuentas, {"cod_empl", "nro_cont"}, {"fec_inic"});
        agregar(QryNmEntid,
                QStringLiteral("select cod_enti, cod_sucu, nom_enti, nit_enti from nm_entid where cod_empr =:COD_EMPR and tip_enti = 'AFP'"),
                {"cod_enti", "cod_sucu"});
        agregar(QryNmRereg, QStringLiteral("SELECT * FROM NM_REREG WHERE COD_EMPR =:COD_EMPR"), {"COD_REGI"});
    }
    TConsultaEnMemoria &bEmpleados = *m_busquedas[0];
    TConsultaEnMemoria &bContratos = *m_busquedas[1];
    TConsultaEnMemoria &bCuentas = *m_busquedas[3];
    try {
        const Variant empresa(CodigoEmpresa());
        if (siguienteBloque) {
            bEmpleados.CambiarTexto(empleados);
            bCuentas.CambiarTexto(cuentas);
            for (TConsultaEnMemoria *b : {&bEmpleados, &bCuentas})
                b->Cargar(empresa);
        } else {
            for (const auto &b : m_busquedas)
                if (!bloque || b.get() != &bContratos)
                    b->Cargar(empresa);
        }
        // A block's contracts are its own rows' (the report query reads each row's contract by its
        // key): no query of their own.
        if (bloque)
            bContratos.CargarDeFilas(empresa, rpt);
        if (cubrir) {
            bEmpleados.Cubrir(rpt, {"COD_EMPL"});
            if (!bloque)
                bContratos.Cubrir(rpt, {"COD_EMPL", "NRO_CONT"});
            bCuentas.Cubrir(rpt, {"COD_EMPL", "NRO_CONT"});
        }
    } catch (const Exception &) {
        // Only a shortcut: without it every row asks its lookups, and they report what fails.
        SoltarBusquedasReporte();
    }
}

void TDtmNmDipre::SoltarBusquedasReporte() { m_busquedas.clear(); }

// With conCorte false only "Usuario" is answered; the cut-off date is not asked of the dialog.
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
