// TDtmNmDipre: the datasets, their fields and the event wiring; the helpers every rule shares.

#include "prepension/DNmDipre.h"

#include "prepension/ProyeccionNmDipre.h"

#include "library/ConsultaEnMemoria.h"
#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/MotivosSistema.h"
#include "platform/remote/RemoteServer.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zelto {

namespace {

using FT = TFieldType;

//! One field as the dataset defines it.
struct Campo
{
    // Rows are filled by position and the trailing members have defaults, so {"cod_empl",
    // FT::ftFloat} is a complete row. A calculated field has to spell out every member before
    // clase. Changing the order of the members would silently shift the values in the tables
    // below.
    const char *nombre;
    TFieldType tipo;
    int tamano = 0;
    bool requerido = false;
    // A null label or format leaves the field's own setting untouched.
    const char *etiqueta = nullptr;
    const char *formato = nullptr;
    bool llave = false;
    // fkData is a column of the query; fkCalculated is a field the dataset's OnCalcFields handler
    // has to fill.
    TFieldKind clase = fkData;
};

constexpr const char *FormatoSemanas = "#,###.00";
//! A total of weeks, written as the program writes numbers (a digit before the decimal point).
constexpr const char *FormatoTotalSemanas = "#,##0.00";

//! Key columns locate the stored row; the others are only written.
ProviderFlags banderasDe(bool llave)
{
    // A key column is also written, so it carries pfInUpdate beside the two flags that locate the
    // row.
    if (llave)
        return ProviderFlags(ProviderFlag::pfInUpdate) | ProviderFlag::pfInWhere | ProviderFlag::pfInKey;
    return ProviderFlags(ProviderFlag::pfInUpdate);
}

// Fields are added in the order of the list, and a dataset may be passed more than once to append
// further fields. With conBanderas false the provider flags are left alone, as for the lookups,
// which are only read.
void definirCampos(TDataSet *ds, std::initializer_list<Campo> campos, bool conBanderas)
{
    for (const Campo &c : campos) {
        TField &f = ds->AddField(QString::fromUtf8(c.nombre), c.tipo, c.tamano, c.clase);
        f.SetRequired(c.requerido);
        if (c.etiqueta)
            f.SetDisplayLabel(QString::fromUtf8(c.etiqueta));
        if (c.formato)
            f.SetDisplayFormat(QString::fromUtf8(c.formato));
        // Calculated fields are skipped because no stored column stands behind them to be updated.
        if (conBanderas && c.clase == fkData)
            f.SetProviderFlags(banderasDe(c.llave));
    }
}

//! Command text lines joined with line breaks.
QString lineas(std::initializer_list<const char *> partes)
{
    // Breaks go between the lines only. Text appended to the result must therefore start with its
    // own break, as the FEC_CONS condition of QryNmDdiprIns does.
    QStringList l;
    for (const char *p : partes)
        l << QString::fromUtf8(p);
    return l.join(QLatin1Char('\n'));
}

//! Parameter types of this module's lookups, by name.
TFieldType tipoParametro(const QString &nombre)
{
    // Matching ignores case. Any name not listed becomes a string parameter, so a new lookup with
    // a numeric or date parameter needs its name added here.
    const QString n = nombre.toUpper();
    if (n == u"COD_EMPR" || n == u"COD_ENTI" || n == u"COD_SUCU" || n == u"COD_REGI")
        return FT::ftSmallint;
    if (n == u"COD_EMPL")
        return FT::ftFloat;
    if (n == u"FEC_CONS")
        return FT::ftDateTime;
    return FT::ftString;   // NRO_CONT, COD_CARG
}

// Columns of NM_DDIPR with their labels (the report-time twin keeps the columns without labels).
struct ColumnaHistorico
{
    // One row describes a column for both history datasets, so the two cannot drift apart in name,
    // type, size or key.
    const char *nombre;
    TFieldType tipo;
    int tamano;
    const char *etiqueta;
    const char *formato;
    bool llave;
};

// Four columns form the key: COD_EMPR, COD_EMPL, NRO_CONT and RMT_EMPL. FEC_CONS is not part of
// it, although QryNmDdiprIns selects by that date; a change of date is written to the row found by
// the other four.
const ColumnaHistorico ColumnasHistorico[] = {
    {"ACT_USUA", FT::ftString, 8, "Usuario", nullptr, false},
    {"ACT_HORA", FT::ftDateTime, 0, "Proceso", nullptr, false},
    {"ACT_ESTA", FT::ftFixedChar, 1, "Estado", nullptr, false},
    {"COD_EMPR", FT::ftSmallint, 0, "Empresa", nullptr, true},
    {"COD_EMPL", FT::ftFloat, 0, "Identificación", nullptr, true},
    {"NRO_CONT", FT::ftFixedChar, 12, "Nro Contrato", nullptr, true},
    {"RMT_EMPL", FT::ftInteger, 0, "Consecutivo", nullptr, true},
    {"FEC_CONS", FT::ftDateTime, 0, "Fecha Consulta", nullptr, false},
    {"SEM_COZE", FT::ftCurrency, 0, "Semanas Cotizadas", FormatoSemanas, false},
    {"SEM_COTO", FT::ftCurrency, 0, "Semanas Cotizadas Otras Empresas", FormatoSemanas, false},
};

void definirHistorico(TDataSet *ds, bool conEtiquetas)
{
    for (const ColumnaHistorico &c : ColumnasHistorico) {
        TField &f = ds->AddField(QString::fromUtf8(c.nombre), c.tipo, c.tamano);
        // Every stored history column is required, so a new row must have all of them filled
        // before it is posted.
        f.SetRequired(true);
        f.SetProviderFlags(banderasDe(c.llave));
        if (conEtiquetas) {
            f.SetDisplayLabel(QString::fromUtf8(c.etiqueta));
            if (c.formato)
                f.SetDisplayFormat(QString::fromUtf8(c.formato));
        }
    }
}

//! The contract columns both contract lookups read.
void definirCamposContrato(TDataSet *ds)
{
    definirCampos(ds,
                  {
                      {"cod_empl", FT::ftFloat},
                      {"nro_cont", FT::ftFixedChar, 12},
                      {"fec_ingr", FT::ftDateTime},
                      {"cod_carg", FT::ftFixedChar, 6},
                      {"cod_ccos", FT::ftSmallint},
                      {"ind_acti", FT::ftFixedChar, 1},
                  },
                  false);
}

// The part both history queries share: all rows of one contract. QryNmDdiprIns adds its date
// condition after the last line.
const char *const TextoHistorico[] = {
    "SELECT * FROM NM_DDIPR ",
    "WHERE COD_EMPR  =:COD_EMPR",
    "    AND  COD_EMPL  =:COD_EMPL",
    "    AND  NRO_CONT =:NRO_CONT",
};

} // namespace

TDtmNmDipre::TDtmNmDipre(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmNmDipre"));
    // The order matters: conectarEventos dereferences the datasets and looks up fields by name, so
    // both must exist by then. DataModuleCreate comes last and finds the module fully wired.
    crearDatasets();
    conectarEventos();
    DataModuleCreate(this);
}

TDtmNmDipre::~TDtmNmDipre() = default;

void TDtmNmDipre::crearDatasets()
{
    auto crear = [this](const char *nombre, const char *proveedor, const QString &texto) {
        auto *ds = new SClientDataSet(this);
        ds->SetName(QString::fromUtf8(nombre));
        ds->SetProviderName(QString::fromUtf8(proveedor));
        ds->SetCommandText(texto);
        for (int i = 0; i < ds->Params.Count(); ++i)
            ds->Params[i].SetDataType(tipoParametro(ds->Params[i].Name()));
        return ds;
    };

    QryNmDipre = crear("QryNmDipre", "DtsPNmDipre", QStringLiteral("SELECT * FROM NM_DIPRE"));
    QryNmDipre->SetSMainTable(QStringLiteral("NM_DIPRE"));
    definirCampos(QryNmDipre,
                  {
                      {"ACT_USUA", FT::ftString, 8, true, "Usuario"},
                      {"ACT_HORA", FT::ftDateTime, 0, true, "Fecha"},
                      {"ACT_ESTA", FT::ftFixedChar, 1, true, "Estado"},
                      {"COD_EMPR", FT::ftSmallint, 0, true, "Empresa", nullptr, true},
                      {"COD_EMPL", FT::ftFloat, 0, true, "Identificación", nullptr, true},
                      {"NRO_CONT", FT::ftFixedChar, 12, true, "Nro Contrato", nullptr, true},
                      {"COD_INTE", FT::ftString, 20, false, "Código Interno"},
                      {"REG_AFIL", FT::ftFixedChar, 1, false, "Régimen de Afiliación"},
                      {"SEM_COTO", FT::ftCurrency, 0, false, "Semanas Cotizadas Otras Empresas", FormatoSemanas},
                      {"CAS_CONT", FT::ftInteger, 0, false, "Word Flow"},
                      {"DtfNmbCargo", FT::ftString, 40, false, "Nombre Cargo", nullptr, false, fkCalculated},
                      {"DtfFec_Ingr", FT::ftDate, 0, false, "Fecha Ingreso", nullptr, false, fkCalculated},
                      {"DtfEdad", FT::ftSmallint, 0, false, "Edad", nullptr, false, fkCalculated},
                      {"DtfNmbFondoAFP", FT::ftString, 40, false, "Fondo de Pensiones", nullptr, false, fkCalculated},
                      {"DtfNombrePen", FT::ftString, 25, false, "Nombres", nullptr, false, fkCalculated},
                      {"DtfApellidos", FT::ftString, 40, false, "Apellidos", nullptr, false, fkCalculated},
                      {"DtfREF_AFIL", FT::ftString, 30, false, "Régimen Afiliación", nullptr, false, fkCalculated},
                      {"DtfFecCumple", FT::ftDate, 0, false, "Fecha Cumplimiento", nullptr, false, fkCalculated},
                      {"DtfAnosFalta", FT::ftFloat, 0, false, "Años Faltantes", "0.0", false, fkCalculated},
                      {"DtfHorizonteDesde", FT::ftDate, 0, false, "En Horizonte Desde", nullptr, false, fkCalculated},
                      {"DtfMotivoProy", FT::ftString, 120, false, "Motivo sin Fecha", nullptr, false, fkCalculated},
                  },
                  true);
    // The workflow case is the framework's: hidden, so that no chooser offers it (its label is English).
    QryNmDipre->FieldByName(QStringLiteral("CAS_CONT")).SetVisible(false);

    const QString textoHistorico = lineas({TextoHistorico[0], TextoHistorico[1], TextoHistorico[2], TextoHistorico[3]});
    QryNmDdipr = crear("QryNmDdipr", "DtsPNmDdipr", textoHistorico);
    QryNmDdipr->SetSMainTable(QStringLiteral("NM_DDIPR"));
    definirHistorico(QryNmDdipr, true);
    definirCampos(QryNmDdipr,
                  {{"DtfTotalSemanas", FT::ftFloat, 0, false, "Total Semanas Cotizadas", FormatoTotalSemanas, false, fkCalculated}},
                  false);

    QryNmDdiprIns = crear("QryNmDdiprIns", "DtsPNmDdiprIns",
                          textoHistorico + QStringLiteral("\n    AND  FEC_CONS  =:FEC_CONS"));
    QryNmDdiprIns->SetSMainTable(QStringLiteral("NM_DDIPR"));
    definirHistorico(QryNmDdiprIns, false);

    QryNmContr = crear("QryNmContr", "DtsPNmContr",
                       lineas({"select cod_empl,nro_cont,fec_ingr,cod_carg,cod_ccos, ind_acti  ",
                               "from nm_contr ",
                               "where cod_empr =:COD_EMPR",
                               "  and cod_empl =:COD_EMPL",
                               "  and nro_cont =:NRO_CONT"}));
    definirCamposContrato(QryNmContr);

    QryNmContrNro = crear("QryNmContrNro", "DtsPNmContrNro",
                          lineas({"select n.cod_empl,n.nro_cont,n.fec_ingr,n.cod_carg,n.cod_ccos, n.ind_acti, b.cod_inte  ",
                                  "from nm_contr n, bi_emple b ",
                                  "where n.cod_empr = b.cod_empr",
                                  "  and n.cod_empl = b.cod_empl",
                                  "  and ((n.ind_acti = 'A') or (n.ind_acti = 'P') or (n.ind_acti = 'J') or (n.ind_acti = 'B')) ",
                                  "  and n.cod_empr =:COD_EMPR",
                                  "  and n.cod_empl =:COD_EMPL"}));
    definirCamposContrato(QryNmContrNro);
    definirCampos(QryNmContrNro, {{"cod_inte", FT::ftString, 20}}, false);

    QryNmCuent = crear("QryNmCuent", "DtsPNmCuent",
                       lineas({"select cod_enti,fec_inic,cod_sucu ",
                               "from nm_cuent ",
                               "where cod_empr =:COD_EMPR",
                               "  and cod_empl =:COD_EMPL",
                               "  and nro_cont =:NRO_CONT",
                               "  and tip_enti='AFP'",
                               "  order by fec_inic desc"}));
    definirCampos(QryNmCuent, {{"cod_enti", FT::ftSmallint}, {"fec_inic", FT::ftDateTime}, {"cod_sucu", FT::ftSmallint}},
                  false);

    QryNmEntid = crear("QryNmEntid", "DtsPNmEntid",
                       lineas({"select nom_enti, nit_enti from nm_entid ",
                               "where cod_empr =:COD_EMPR",
                               "  and tip_enti = 'AFP'",
                               "  and cod_enti =:COD_ENTI",
                               "  and cod_sucu =:COD_SUCU"}));
    definirCampos(QryNmEntid, {{"nom_enti", FT::ftFixedChar, 40}, {"nit_enti", FT::ftFloat}}, false);

    QryBiEmple = crear("QryBiEmple", "DtsPBiEmple",
                       lineas({"select cod_empl,ape_empl, nom_empl, cod_inte, fec_naci, sex_empl  ",
                               "from bi_emple ",
                               "where cod_empr =:COD_EMPR",
                               "  and cod_empl =:COD_EMPL"}));
    definirCampos(QryBiEmple,
                  {
                      {"cod_empl", FT::ftFloat},
                      {"ape_empl", FT::ftFixedChar, 40},
                      {"nom_empl", FT::ftFixedChar, 25},
                      {"cod_inte", FT::ftString, 20},
                      {"fec_naci", FT::ftDateTime},
                      {"sex_empl", FT::ftFixedChar, 1},
                  },
                  false);

    QryBiCargo = crear("QryBiCargo", "DtsPBiCargo",
                       lineas({"select cod_carg, nom_carg from bi_cargo ",
                               "where cod_empr  =:COD_EMPR ",
                               "  and   cod_carg  =:COD_CARG"}));
    definirCampos(QryBiCargo, {{"cod_carg", FT::ftFixedChar, 6}, {"nom_carg", FT::ftFixedChar, 40}}, false);

    QryGnEmpre = crear("QryGnEmpre", "DtsPGnEmprel",
                       lineas({"select cod_empr, nom_empr, nit_empr, bmp_repo",
                               "from gn_empre",
                               "where cod_empr  =:COD_EMPR"}));
    definirCampos(QryGnEmpre,
                  {{"cod_empr", FT::ftSmallint}, {"nom_empr", FT::ftFixedChar, 80}, {"nit_empr", FT::ftFloat},
                   {"bmp_repo", FT::ftBlob}},
                  false);

    QryNmRereg = crear("QryNmRereg", "DtsPQryNmRereg",
                       lineas({"SELECT * FROM NM_REREG ",
                               " WHERE COD_EMPR  =:COD_EMPR",
                               "   AND COD_REGI  =:COD_REGI"}));
    definirCampos(QryNmRereg,
                  {
                      {"COD_REGI", FT::ftSmallint},
                      {"NOM_REGI", FT::ftString, 40},
                      {"PRI_REGI", FT::ftSmallint},
                      {"FEC_VALI", FT::ftDateTime},
                      {"VIN_FEVA", FT::ftFixedChar, 1},
                      {"EDM_MINI", FT::ftSmallint},
                      {"EDH_MINI", FT::ftSmallint},
                      {"TIE_MINI", FT::ftSmallint},
                      {"TIP_TISE", FT::ftFixedChar, 1},
                      {"TIP_COND", FT::ftFixedChar, 1},
                      {"ANO_PHOM", FT::ftSmallint},
                      {"ANO_PMUJ", FT::ftSmallint},
                      {"TIP_PSER", FT::ftFixedChar, 1},
                      {"TIE_PSER", FT::ftSmallint},
                      {"TOP_SEMA", FT::ftSmallint},
                  },
                  false);

    // The regime a contract is assigned to: read by the projection beside the record.
    QryNmEmreg = crear("QryNmEmreg", "DtsPNmEmreg",
                       lineas({"SELECT COD_REGI FROM NM_EMREG ",
                               " WHERE COD_EMPR  =:COD_EMPR",
                               "   AND COD_EMPL  =:COD_EMPL",
                               "   AND NRO_CONT  =:NRO_CONT"}));
    definirCampos(QryNmEmreg, {{"COD_REGI", FT::ftSmallint}}, false);

    // What the notification job last told about a contract: since when it found him inside the
    // protection horizon.
    QryNmAviso = crear("QryNmAviso", "DtsPNmAviso",
                       lineas({"SELECT IND_HORI, FEC_HORI FROM NM_AVISO ",
                               " WHERE COD_EMPR  =:COD_EMPR",
                               "   AND COD_EMPL  =:COD_EMPL",
                               "   AND NRO_CONT  =:NRO_CONT"}));
    definirCampos(QryNmAviso, {{"IND_HORI", FT::ftFixedChar, 1}, {"FEC_HORI", FT::ftDateTime}}, false);

    // The weeks a regime asks for from a year on, by sex: read by the projection only.
    QryNmSemre = crear("QryNmSemre", "DtsPNmSemre",
                       lineas({"SELECT ANO_VIGE, SEX_APLI, NRO_SEMA FROM NM_SEMRE ",
                               " WHERE COD_EMPR  =:COD_EMPR",
                               "   AND COD_REGI  =:COD_REGI",
                               " ORDER BY SEX_APLI, ANO_VIGE"}));
    definirCampos(QryNmSemre,
                  {{"ANO_VIGE", FT::ftSmallint}, {"SEX_APLI", FT::ftFixedChar, 1}, {"NRO_SEMA", FT::ftSmallint}},
                  false);

    // The run-time text is built by the report run; this one documents the join and opens as well.
    QryNmDipreRpt = crear(
        "QryNmDipreRpt", "DtsPNmDipreRpt",
        lineas({"SELECT D.COD_EMPL, D.NRO_CONT, D.COD_INTE, D.REG_AFIL, D.SEM_COTO, E.COD_REGI, C.ind_acti, C.cod_carg, C.fec_ingr",
                "FROM NM_DIPRE D, NM_EMREG E, nm_contr C",
                "WHERE D.COD_EMPR = E.COD_EMPR AND D.COD_EMPL = E.COD_EMPL AND D.NRO_CONT = E.NRO_CONT",
                "  AND D.COD_EMPR = C.COD_EMPR AND D.COD_EMPL = C.COD_EMPL AND D.NRO_CONT = C.NRO_CONT",
                "  AND C.ind_acti = 'A'"}));
    definirCampos(QryNmDipreRpt,
                  {
                      {"COD_EMPL", FT::ftFloat, 0, true},
                      {"NRO_CONT", FT::ftFixedChar, 12, true},
                      {"COD_INTE", FT::ftString, 20},
                      {"REG_AFIL", FT::ftFixedChar, 1},
                      {"SEM_COTO", FT::ftCurrency},
                      {"COD_REGI", FT::ftSmallint, 0, true},
                      {"ind_acti", FT::ftFixedChar, 1},
                      {"cod_carg", FT::ftFixedChar, 6},
                      {"fec_ingr", FT::ftDateTime},
                      {"DtfNombrePen", FT::ftString, 25, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfApellidos", FT::ftString, 40, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfNmbCargo", FT::ftString, 40, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfFec_ingr", FT::ftDateTime, 0, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfEdad", FT::ftSmallint, 0, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfNmbFondoAFP", FT::ftString, 40, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfREF_AFIL", FT::ftString, 30, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfCUMPLE", FT::ftString, 12, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfSEX_EMPL", FT::ftString, 1, false, nullptr, nullptr, false, fkCalculated},
                      {"DtfTOT_SEMA", FT::ftFloat, 0, false, nullptr, nullptr, false, fkCalculated},
                  },
                  false);

    DtsNmDDipr = new TDataSource(this);
    DtsNmDDipr->setObjectName(QStringLiteral("DtsNmDDipr"));
    DtsNmDDipr->SetDataSet(QryNmDdipr);
}

void TDtmNmDipre::conectarEventos()
{
    // The handlers are lambdas that forward to methods of this module, so the rules can be read
    // and called by name. They capture this and must not run once the module is gone.
    QryNmDipre->AfterEdit = [this](TDataSet *d) { QryNmDipreAfterEdit(d); };
    QryNmDipre->BeforeDelete = [this](TDataSet *d) { QryNmDipreBeforeDelete(d); };
    QryNmDipre->OnCalcFields = [this](TDataSet *d) { QryNmDipreCalcFields(d); };
    QryNmDipre->OnNewRecord = [this](TDataSet *d) { QryNmDipreNewRecord(d); };
    QryNmDipre->OnReconcileError = [this](TDataSet *d, const EReconcileError &e, TUpdateKind k, TReconcileAction &a) {
        QryNmDipreReconcileError(d, e, k, a);
    };
    // These two handlers sit on the field, not on the dataset, so defining COD_EMPL again would
    // lose them.
    TField &codEmpl = QryNmDipre->FieldByName(QStringLiteral("COD_EMPL"));
    codEmpl.OnValidate = [this](TField *f) { QryNmDipreCOD_EMPLValidate(f); };
    codEmpl.OnChange = [this](TField *f) { QryNmDipreCOD_EMPLChange(f); };

    QryNmDdipr->AfterEdit = [this](TDataSet *d) { QryNmDdiprAfterEdit(d); };
    QryNmDdipr->OnCalcFields = [this](TDataSet *d) { QryNmDdiprCalcFields(d); };
    QryNmDdipr->OnNewRecord = [this](TDataSet *d) { QryNmDdiprNewRecord(d); };
    QryNmDdipr->FieldByName(QStringLiteral("FEC_CONS")).OnValidate = [this](TField *f) { QryNmDdiprFEC_CONSValidate(f); };

    // There is no OnCalcFields here because this dataset has no calculated field. Its date has a
    // validation of its own, separate from the one of QryNmDdipr.
    QryNmDdiprIns->AfterEdit = [this](TDataSet *d) { QryNmDdiprInsAfterEdit(d); };
    QryNmDdiprIns->OnNewRecord = [this](TDataSet *d) { QryNmDdiprInsNewRecord(d); };
    QryNmDdiprIns->FieldByName(QStringLiteral("FEC_CONS")).OnValidate = [this](TField *f) {
        QryNmDdiprInsFEC_CONSValidate(f);
    };
    // QryNmDipreRpt.OnCalcFields belongs to the report run, which wires it (ReporteNmDipreEjecucion.cpp).
}

void TDtmNmDipre::SetConexion(IRemoteServer *conexion)
{
    m_conexion = conexion;
    // Reaches every dataset that crearDatasets made, because each is a direct child; one added
    // there needs no change here. Datasets created after this call do not get the connection.
    for (SClientDataSet *ds : findChildren<SClientDataSet *>(QString(), Qt::FindDirectChildrenOnly))
        ds->SetRemoteServer(conexion);
}

TDtmGnLibre *TDtmNmDipre::GnLibre() const
{
    // A library set explicitly wins. Otherwise it is searched for by object name among the direct
    // children of this module's parent, again on every call, since the result is not kept.
    // Renaming that object would break the search, and without a parent there is nothing to
    // search.
    if (m_gnLibre)
        return m_gnLibre;
    if (parent())
        if (auto *lib = parent()->findChild<TDtmGnLibre *>(QStringLiteral("DtmGnLibre"), Qt::FindDirectChildrenOnly))
            return lib;
    throw Exception(QStringLiteral("La biblioteca general (DtmGnLibre) no está disponible para el módulo de pre-pensionados"));
}

INmDipreContexto &TDtmNmDipre::contexto() const
{
    // The company and user codes are both read through here, so using either before a context is
    // set ends in this error and not in a null access.
    if (!m_contexto)
        throw Exception(QStringLiteral("El formulario de pre-pensionados no está enlazado con sus datos"));
    return *m_contexto;
}

int TDtmNmDipre::CodigoEmpresa() const
{
    const QString texto = contexto().CodigoEmpresaActual().trimmed();
    bool ok = false;
    const int codigo = texto.toInt(&ok);
    if (!ok || codigo < -32768 || codigo > 32767)
        throw EConvertError(texto.isEmpty()
                                ? QStringLiteral("No se ha seleccionado una empresa")
                                : QStringLiteral("El código de empresa '%1' no es válido").arg(ValorParaMensaje(texto)));
    return codigo;
}

QString TDtmNmDipre::CodigoUsuario() const
{
    return contexto().CodiUsua();
}

// Asks the application server, so that stamps do not depend on the clock of the user's machine.
// Each call is a separate request, so code that needs the same moment twice should keep the
// result.
TDateTime TDtmNmDipre::FechaServidor()
{
    if (!m_conexion)
        throw EDatabaseError(QStringLiteral("Falta la conexión remota"));
    QVector<Variant> argumentos;
    const Variant fecha = m_conexion->AppServerInterface()->call(QStringLiteral("BuscarFechaServidor"), argumentos);
    // An empty answer is an error; converting it could pass off a meaningless date as the current
    // one.
    if (fecha.IsClear())
        throw EDatabaseError(QStringLiteral("El servidor de aplicaciones no devolvió su fecha y hora"));
    return fecha.ToDateTime();
}

void TDtmNmDipre::ReConsultar(SClientDataSet *pDataset, const QVector<Variant> &pVaParametros)
{
    GnLibre()->ReConsultar(pDataset, pVaParametros);
}

// The dataset must accept writes at this point and have all three ACT_ fields, as QryNmDipre and
// both history datasets do. If the server's date cannot be read, the exception leaves ACT_HORA and
// ACT_ESTA as they were.
void TDtmNmDipre::marcarAuditoria(TDataSet *dataSet, const QString &estado)
{
    dataSet->FieldByName(QStringLiteral("ACT_USUA")).AsString = CodigoUsuario();
    dataSet->FieldByName(QStringLiteral("ACT_HORA")).AsDateTime = FechaServidor();
    dataSet->FieldByName(QStringLiteral("ACT_ESTA")).AsString = estado;
}

TContadorDias TDtmNmDipre::ContadorDiasComerciales() const
{
    // The library is looked up when days are counted, not when the counter is made, so a missing
    // one shows up as an exception in the middle of a calculation. The counter holds this and must
    // not outlive the module.
    return [this](TDateTime desde, TDateTime hasta) { return GnLibre()->DiasEntre(desde, hasta, QStringLiteral("C")); };
}

// Returns Null when no age can be worked out, which leaves a calculated age field blank. The
// smallint matches the type of DtfEdad.
Variant TDtmNmDipre::EdadComercial(TDateTime fechaNacimiento, TDateTime fecha) const
{
    const std::optional<int> edad = EdadComercialEn(ContadorDiasComerciales(), fechaNacimiento, fecha);
    if (!edad)
        return Variant::Null();
    return Variant::FromSmallint(static_cast<std::int16_t>(*edad));
}

// Unlike EdadComercial, a count that cannot be made is an error here, with both dates in the
// message, so that no blank or zero number of weeks is taken for a real one.
Currency TDtmNmDipre::SemanasCotizadas(TDateTime inicioContrato, TDateTime fecha) const
{
    const std::optional<Currency> semanas = SemanasCotizadasEn(ContadorDiasComerciales(), inicioContrato, fecha);
    if (!semanas)
        throw EConvertError(QStringLiteral("La fecha de consulta %1 está demasiado lejos del inicio del contrato (%2) "
                                           "para contar los días cotizados")
                                .arg(DateToStr(fecha), DateToStr(inicioContrato)));
    return *semanas;
}

Currency TDtmNmDipre::SemanasAlCorte(TDateTime inicioContrato, TDateTime corte) const
{
    return std::max(Currency(), SemanasCotizadas(inicioContrato, corte));
}

// The comparison is exact: a lower-case "c", an empty code or any other letter gives an empty
// text, not an error.
QString TDtmNmDipre::TextoRegimen(const QString &regAfil)
{
    if (regAfil == u"C")
        return QStringLiteral("Ley 100");
    if (regAfil == u"E")
        return QStringLiteral("Pensionado Empresa");
    return QString();
}

QString NumeroSql(double valor)
{
    // Infinity and NaN would otherwise be written as words into the SQL text.
    if (!std::isfinite(valor))
        throw EConvertError(QStringLiteral("La identificación del empleado no es un número válido"));
    // The 'f' format avoids exponents: 1234567890 is written as "1234567890", where the default
    // format would give "1.23457e+09". The shortest precision adds no needless decimals, and the
    // decimal point does not depend on the locale.
    return QString::number(valor, 'f', QLocale::FloatingPointShortest);
}

std::optional<TDateTime> FechaDeCampo(const TField &campo)
{
    if (campo.IsNull())
        return std::nullopt;
    // A date as the database gave it needs no reading (the text test is for texts).
    const Variant valor = campo.Value();
    if (valor.IsDate())
        return valor.ToDateTime();
    if (campo.AsString().trimmed().isEmpty())
        return std::nullopt;
    try {
        return campo.AsDateTime();
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

} // namespace zelto
