// The report run on the in-process server: which rows the reports list, the requirement decision on
// real rows, the consultations recorded, the history reloaded, and a server error that stops the run.

#include "NmDipreFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTestSupport.h"
#include "library/ConsultaEnMemoria.h"
#include "prepension/ReporteNmDipreEjecucion.h"

#include <algorithm>
#include "suite/db/DemoFixture.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

//! Every column of every row QryNmDipreRpt holds (type and text), as computed so far.
QStringList FilasDelBloque(SClientDataSet &rpt)
{
    QStringList filas;
    for (int fila = 0; fila < rpt.RowCount(); ++fila) {
        QStringList celdas;
        for (int campo = 0; campo < rpt.Fields.Count(); ++campo) {
            const Variant v = rpt.RowValue(fila, campo);
            celdas << QStringLiteral("%1:%2").arg(v.VarType()).arg(v.DisplayText());
        }
        filas << celdas.join(QLatin1Char('|'));
    }
    return filas;
}

//! The report dialog as the run sees it: the answer, the item and the cut-off values.
struct DialogoPrueba : INmDipreReporteContexto
{
    bool aceptar = true;
    int opcion = 1;
    bool actualizar = false;
    QString textoFecha = QStringLiteral("31/12/2025");
    TDateTime fecha = EncodeDate(2025, 12, 31);
    int mostrado = 0;

    bool ChkActualizarMarcado() const override { return actualizar; }
    QString EdtFechaTexto() const override { return textoFecha; }
    TDateTime gDtFecha() const override { return fecha; }
    bool MostrarDialogo() override
    {
        ++mostrado;
        return aceptar;
    }
    int OpcionReporte() const override { return opcion; }
    int horizonte = 3;
    int HorizonteAnos() const override { return horizonte; }
};

class ReporteEjecucion : public NmDipreFixture
{
protected:
    void SetUp() override
    {
        NmDipreFixture::SetUp();
        m_dtm->SetReporteContexto(&m_dialogo);
        Ejecutar(QStringLiteral("INSERT INTO NM_REREG (COD_EMPR, COD_REGI, NOM_REGI, EDM_MINI, EDH_MINI, TOP_SEMA, ACT_USUA, "
                                "ACT_HORA, ACT_ESTA) VALUES (1, 1, 'Ley 100', 57, 62, 1300, 'SEMILLA', '2020-01-01 00:00:00', 'A')"));
        m_semanasContrato = m_dtm->SemanasCotizadas(FromQDate(kIngreso), m_dialogo.fecha);
    }

    //! An employee with a master row whose weeks with other employers bring the total to `total`
    //! (in tenths) at the cut-off date; `regimen` false leaves the contract without a regime.
    void Prepensionado(double cod, const QString &apellidos, const QString &sexo, QDate nacimiento, std::int64_t decimas,
                       const QString &estado = QStringLiteral("A"), bool regimen = true)
    {
        const QString nro = QStringLiteral("C%1").arg(cod);
        Empleado(cod, apellidos, QStringLiteral("ANA"), QString(), nacimiento, sexo);
        Contrato(cod, nro, kIngreso, estado);
        const Currency otras = Currency::FromScaled(decimas * 1000) - m_semanasContrato;
        Maestro(cod, nro, QStringLiteral("C"), otras.ToDouble());
        if (regimen)
            Ejecutar(QStringLiteral("INSERT INTO NM_EMREG (COD_EMPR, COD_EMPL, NRO_CONT, COD_REGI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                    "VALUES (1, ?, ?, 1, 'SEMILLA', '2020-01-01 00:00:00', 'A')"),
                     {cod, nro});
    }

    //! The master rows as the framework filters them (its command text holds the WHERE the report cuts).
    void AbrirMaestroFiltrado(const QString &commandText)
    {
        m_dtm->QryNmDipre->Close();
        m_dtm->QryNmDipre->SetCommandText(commandText);
        m_dtm->QryNmDipre->Open();
    }

    //! Runs GenerarReporte and lays out what the preview would show.
    std::unique_ptr<TPreparedReport> Generar()
    {
        std::unique_ptr<TPreparedReport> shown;
        TReportPreviewHandlerScope preview([&](TReport &report, QWidget *) {
            shown = report.Prepare();
            return 1;
        });
        m_dtm->GenerarReporte();
        return shown;
    }

    QStringList Columna(const TPreparedReport &report, const QString &objeto)
    {
        QStringList all;
        for (const TPreparedPage &page : report.pages)
            all += ObjectTexts(page, objeto);
        return all;
    }

    //! Every column of every report row (type and text), the calculated ones computed afresh.
    QStringList FilasCalculadas()
    {
        m_dtm->QryNmDipreRpt->InvalidateCalcFields();
        return FilasDelBloque(*m_dtm->QryNmDipreRpt);
    }

    //! The report rows computed with the lookups held in memory and again with one lookup per row.
    void CompararAmbosCaminos(TTipoReporteNmDipre tipo)
    {
        AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));
        m_contado->Reiniciar();
        AbrirConsultaReporte(*m_dtm, tipo);
        const QStringList enMemoria = FilasCalculadas();
        ASSERT_FALSE(enMemoria.isEmpty());
        // The first row is computed as the report opens, before the lookups are read: at most its own
        // lookup and the one read.
        EXPECT_LE(m_contado->Aperturas(QStringLiteral("DtsPBiEmple")), 2);
        EXPECT_LE(m_contado->Aperturas(QStringLiteral("DtsPNmContr")), 2);
        m_dtm->SoltarBusquedasReporte();
        const QStringList unaPorFila = FilasCalculadas();
        EXPECT_GT(m_contado->Aperturas(QStringLiteral("DtsPBiEmple")), 1);
        ASSERT_EQ(enMemoria.size(), unaPorFila.size());
        for (int i = 0; i < enMemoria.size(); ++i)
            EXPECT_EQ(enMemoria[i], unaPorFila[i]) << "row " << i;
    }

    inline static const QDate kIngreso{2016, 1, 1};
    inline static const QDate kNacida57{1968, 6, 1};
    DialogoPrueba m_dialogo;
    Currency m_semanasContrato;
};

TEST_F(ReporteEjecucion, PrepensionListsActiveContractsWithARegimeAndDecidesOnExactTenths)
{
    Prepensionado(101, "JUSTA", "F", kNacida57, 13000);
    Prepensionado(102, "CORTA", "F", kNacida57, 12999);
    Prepensionado(103, "JOVEN", "F", QDate(1969, 6, 1), 14000);
    Prepensionado(104, "OTRO", "X", kNacida57, 14000);
    Prepensionado(105, "SINREGIMEN", "F", kNacida57, 14000, "A", false);
    Prepensionado(106, "PENSIONADA", "F", kNacida57, 14000, "P");
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));

    const auto report = Generar();
    ASSERT_TRUE(report);
    EXPECT_EQ(m_dtm->gStWhere, "AND D.COD_EMPR = 1");
    EXPECT_EQ(Columna(*report, "Val1"), (QStringList{"101", "102", "103", "104"}));
    EXPECT_EQ(Columna(*report, "Val10"), (QStringList{"SI", "NO", "NO", "NO"}));
    EXPECT_EQ(Columna(*report, "Val8"), (QStringList{"1,300.00", "1,299.90", "1,400.00", "1,400.00"}));
    EXPECT_EQ(Columna(*report, "Val9"), (QStringList{"57", "57", "56", "57"}));
    EXPECT_EQ(Columna(*report, "Val6").value(0), "Ley 100");
    EXPECT_EQ(Columna(*report, "MemTotalRegistros"), QStringList{"TOTAL REGISTROS : 4"});
    EXPECT_EQ(Columna(*report, "MemFechaCorte"), QStringList{"Fecha Corte  :  31/12/2025"});
    EXPECT_EQ(Columna(*report, "MemUsuario"), QStringList{"DEMO"});
    const TPreparedItem *si = report->pages[0].ItemsOf("Val3").value(0);
    const TPreparedItem *no = report->pages[0].ItemsOf("Val3").value(1);
    ASSERT_TRUE(si && no);
    EXPECT_TRUE(si->font.bold);
    EXPECT_FALSE(no->font.bold);
    // The header carries the company's logo (the demo companies have one).
    const TPreparedItem *logo = report->pages[0].ItemsOf("ImgLogo").value(0);
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->image.isNull());

    // Item 2 reads the contracts of pensioners, retirees and beneficiaries instead.
    m_dialogo.opcion = 2;
    EXPECT_EQ(Columna(*Generar(), "Val1"), QStringList{"106"});
}

TEST_F(ReporteEjecucion, TheProjectionListsWhoMeetsTheRequirementsWhenSortedByThatDate)
{
    // 1,300.0 weeks at the cut-off and 57: already; 56 today: on her 57th birthday; a man of 57 meets
    // the age of 62 only in five years; the pensioner's contract is not active.
    Prepensionado(201, "YA", "F", kNacida57, 13000);
    Prepensionado(202, "CUMPLEANOS", "F", QDate(1969, 6, 1), 14000);
    Prepensionado(203, "HOMBRE", "M", kNacida57, 14000);
    Prepensionado(204, "PENSIONADA", "F", kNacida57, 14000, "P");
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));
    const int consultas = Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR")).toInt();
    m_dialogo.opcion = 3;
    m_dialogo.horizonte = 3;
    const auto report = Generar();
    ASSERT_TRUE(report);
    EXPECT_EQ(Columna(*report, "Val1"), (QStringList{"201", "202", "203"}));
    EXPECT_EQ(Columna(*report, "Val8"), (QStringList{"31/12/2025", "01/06/2026", "01/06/2030"}));
    EXPECT_EQ(Columna(*report, "Val10"), (QStringList{"SI", "SI", ""}));
    EXPECT_EQ(Columna(*report, "MemDentroHorizonte"), QStringList{"DENTRO DEL HORIZONTE : 2"});
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR")).toInt(), consultas) << "nothing recorded";
}

TEST_F(ReporteEjecucion, RecordingConsultationsTwiceInsertsOnceAndTheHistoryOnScreenShowsThem)
{
    Prepensionado(101, "JUSTA", "F", kNacida57, 13000);
    Prepensionado(102, "CORTA", "F", kNacida57, 12999);
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));
    ASSERT_TRUE(m_dtm->QryNmDdipr->IsEmpty());
    m_dialogo.actualizar = true;

    Generar();
    Generar();
    EXPECT_EQ(Escalar("SELECT COUNT(*) FROM NM_DDIPR WHERE FEC_CONS = ?", {Iso(QDate(2025, 12, 31))}).toInt(), 2);
    EXPECT_EQ(Escalar("SELECT ACT_ESTA FROM NM_DDIPR WHERE COD_EMPL = 101").toString(), "M");
    // The history of the row on screen was read again after the run.
    EXPECT_EQ(m_dtm->QryNmDdipr->RecordCount(), 1);
    EXPECT_EQ(m_dtm->QryNmDdipr->FieldByName("COD_EMPL").AsFloat(), m_dtm->QryNmDipre->FieldByName("COD_EMPL").AsFloat());

    // Without the box ticked nothing more is recorded.
    m_dialogo.actualizar = false;
    m_dialogo.fecha = EncodeDate(2026, 1, 31);
    Generar();
    EXPECT_EQ(Escalar("SELECT COUNT(*) FROM NM_DDIPR").toInt(), 2);
}

TEST_F(ReporteEjecucion, StandardFollowsTheMasterAsFilteredAndPrintsNoHistoryForARowWithout)
{
    Prepensionado(101, "CONHISTORIA", "F", kNacida57, 13000);
    Prepensionado(102, "SINHISTORIA", "F", kNacida57, 13000);
    Prepensionado(103, "FUERADELFILTRO", "F", kNacida57, 13000);
    Historia(101, "C101", 1, QDate(2024, 1, 15), 10, 20);
    Historia(101, "C101", 2, QDate(2024, 6, 15), 12, 20);
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_EMPL < 103"));
    m_dtm->QryNmDipre->Next();  // the user stands on the second row
    m_dialogo.opcion = 0;

    const auto report = Generar();
    ASSERT_TRUE(report);
    EXPECT_EQ(Columna(*report, "ValMaestro1"), (QStringList{"101", "102"}));
    EXPECT_EQ(Columna(*report, "ValHistorico1"), (QStringList{"1", "2"}));
    EXPECT_EQ(Columna(*report, "ValHistorico5"), (QStringList{"30.00", "32.00"}));
    EXPECT_EQ(Columna(*report, "TitHistorico1").size(), 1);
    EXPECT_EQ(Columna(*report, "MemTotalRegistros"), QStringList{"TOTAL REGISTROS : 2"});
    EXPECT_TRUE(Columna(*report, "MemFechaCorte").isEmpty());
    // The user is back on the row he was on, with its (empty) history.
    EXPECT_EQ(m_dtm->QryNmDipre->FieldByName("COD_EMPL").AsFloat(), 102.0);
    EXPECT_TRUE(m_dtm->QryNmDdipr->IsEmpty());
}

TEST_F(ReporteEjecucion, ACancelledDialogRunsNothingAndAServerErrorStopsTheReport)
{
    Prepensionado(101, "JUSTA", "F", kNacida57, 13000);
    AbrirMaestro();
    m_dialogo.aceptar = false;
    EXPECT_FALSE(Generar());
    EXPECT_EQ(m_dialogo.mostrado, 1);
    EXPECT_FALSE(m_dtm->QryNmDipreRpt->Active());

    m_dialogo.aceptar = true;
    Ejecutar(QStringLiteral("DROP TABLE NM_EMREG"));
    bool shown = false;
    {
        TReportPreviewHandlerScope preview([&](TReport &, QWidget *) {
            shown = true;
            return 1;
        });
        EXPECT_THROW(m_dtm->GenerarReporte(), EDatabaseError);
    }
    EXPECT_FALSE(shown);
    EXPECT_FALSE(m_dtm->QryNmDipreRpt->Active());
    EXPECT_TRUE(m_dtm->QryNmDipre->Active());
}

} // namespace

TEST_F(ReporteEjecucion, LookupsHeldInMemoryGiveEveryRowWhatItsOwnLookupsGive)
{
    Cargo(QStringLiteral("C01"), QStringLiteral("ANALISTA"));
    Entidad(1, 0, QStringLiteral("FONDO UNO"));
    Entidad(2, 0, QStringLiteral("FONDO DOS"));
    Entidad(2, 1, QStringLiteral("FONDO DOS SUCURSAL"));
    Entidad(3, 1, QStringLiteral("SOLO SUCURSAL"));
    const auto fila = [&](double cod, bool empleado, const QString &cargo, int regimen) {
        const QString nro = QStringLiteral("C%1").arg(cod);
        if (empleado)
            Empleado(cod, QStringLiteral("APELLIDO %1").arg(cod), QStringLiteral("ANA"), QString(), kNacida57, "F");
        Contrato(cod, nro, kIngreso, QStringLiteral("A"), cargo);
        Maestro(cod, nro, QStringLiteral("C"), 800);
        Ejecutar(QStringLiteral("INSERT INTO NM_EMREG (COD_EMPR, COD_EMPL, NRO_CONT, COD_REGI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                "VALUES (1, ?, ?, ?, 'SEMILLA', '2020-01-01 00:00:00', 'A')"),
                 {cod, nro, regimen});
        return nro;
    };
    // Several AFP affiliations: the newest start names the fund.
    const QString varias = fila(201, true, QStringLiteral("C01"), 1);
    Afiliacion(201, varias, 1, QDate(2010, 1, 1), 0);
    Afiliacion(201, varias, 2, QDate(2018, 1, 1), 0);
    Afiliacion(201, varias, 1, QDate(2014, 1, 1), 0);
    fila(202, false, QStringLiteral("C01"), 1);                  // no employee
    const QString sucursal = fila(203, true, QString(), 1);      // the fund only under branch 1
    Afiliacion(203, sucursal, 3, QDate(2012, 1, 1), 1);
    fila(204, true, QStringLiteral("C01"), 9);                   // a regime the company does not have
    const QString otroCargo = fila(205, true, QStringLiteral("ZZ"), 1);   // a position not found
    Afiliacion(205, otroCargo, 1, QDate(2015, 1, 1), 0);
    const QString nuevo = fila(206, true, QStringLiteral("C01"), 1);
    Afiliacion(206, nuevo, 2, QDate(2019, 1, 1), 1);

    Empleado(301, QStringLiteral("FUERA DEL INFORME"), QStringLiteral("LUIS"), QString(), kNacida57, "M");

    CompararAmbosCaminos(TTipoReporteNmDipre::Prepension);
    const QStringList filas = FilasCalculadas();
    ASSERT_EQ(filas.size(), 6);
    EXPECT_TRUE(filas[0].contains(QLatin1String("FONDO DOS|"))) << filas[0].toStdString();
    EXPECT_FALSE(filas[2].contains(QLatin1String("SUCURSAL"))) << filas[2].toStdString();

    // In memory: a contract or an employee that is not there is not found, as by the lookup itself; a
    // missing value or another company is left to the lookup.
    m_dtm->CargarBusquedasReporte();
    const Variant empresa(1);
    EXPECT_EQ(m_dtm->BuscarReporte(m_dtm->QryNmContr, {empresa, Variant(202.0), Variant(QStringLiteral("NINGUNO"))}), nullptr);
    EXPECT_EQ(m_dtm->BuscarReporte(m_dtm->QryBiEmple, {empresa, Variant(202.0)}), nullptr);
    // Only the report's employees are read: another one is found by the lookup itself.
    EXPECT_EQ(m_dtm->BuscarReporte(m_dtm->QryBiEmple, {empresa, Variant(301.0)}), m_dtm->QryBiEmple);
    EXPECT_EQ(m_dtm->QryBiEmple->FieldByName(QStringLiteral("nom_empl")).AsString().trimmed(), "LUIS");
    TDataSet *cuenta = m_dtm->BuscarReporte(m_dtm->QryNmCuent, {empresa, Variant(205.0), Variant(otroCargo)});
    ASSERT_NE(cuenta, nullptr);
    EXPECT_NE(cuenta, m_dtm->QryNmCuent);
    EXPECT_EQ(m_dtm->BuscarReporte(m_dtm->QryNmEntid, {empresa, Variant::Null(), Variant(0)}), m_dtm->QryNmEntid);
    TDataSet *otra = m_dtm->BuscarReporte(m_dtm->QryBiEmple, {Variant(2), Variant(201.0)});
    EXPECT_TRUE(otra == nullptr || otra == m_dtm->QryBiEmple);   // another company: the lookup answers
    m_dtm->SoltarBusquedasReporte();
}

TEST_F(ReporteEjecucion, LookupsHeldInMemoryMatchTheRowLookupsOnTheDemoData)
{
    const QString demo = QDir(privateRoot()).filePath(QStringLiteral("demo-busquedas.db"));
    if (!QFile::exists(demo))
        db::CreateDemoFile(demo, db::FixtureOptions(QStringLiteral("clave-demo"), 80));
    Ejecutar(QStringLiteral("ATTACH DATABASE ? AS demo"), {demo});
    Ejecutar(QStringLiteral("DELETE FROM main.NM_REREG"));
    for (const char *tabla : {"BI_CARGO", "BI_EMPLE", "NM_CONTR", "NM_ENTID", "NM_CUENT", "NM_REREG", "NM_SEMRE", "NM_EMREG", "NM_DIPRE"})
        Ejecutar(QStringLiteral("INSERT INTO main.%1 SELECT * FROM demo.%1").arg(QLatin1String(tabla)));
    Ejecutar(QStringLiteral("DETACH DATABASE demo"));
    CompararAmbosCaminos(TTipoReporteNmDipre::Prepension);
    CompararAmbosCaminos(TTipoReporteNmDipre::PenCompartido);
}


TEST_F(ReporteEjecucion, ReadInBlocksTheRowsAreTheWholeRunsInKeyOrderWhateverTheBlockSize)
{
    Cargo(QStringLiteral("C01"), QStringLiteral("ANALISTA"));
    Entidad(1, 0, QStringLiteral("FONDO UNO"));
    // Employees with two contracts, so that a block may end between an employee's contracts; seeded
    // out of order.
    for (double cod : {305.0, 101.0, 204.0, 102.0, 999.0, 150.0}) {
        Prepensionado(cod, QStringLiteral("APELLIDO %1").arg(cod), cod > 200 ? "F" : "M", kNacida57, 13000 + int(cod));
        const QString nro = QStringLiteral("C%1").arg(cod);
        Afiliacion(cod, nro, 1, QDate(2014, 1, 1), 0);
        if (int(cod) % 2 == 0) {
            const QString segundo = QStringLiteral("D%1").arg(cod);
            Contrato(cod, segundo, kIngreso, QStringLiteral("A"), QStringLiteral("C01"));
            Maestro(cod, segundo, QStringLiteral("E"), 100);
            Ejecutar(QStringLiteral("INSERT INTO NM_EMREG (COD_EMPR, COD_EMPL, NRO_CONT, COD_REGI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                    "VALUES (1, ?, ?, 1, 'SEMILLA', '2020-01-01 00:00:00', 'A')"),
                     {cod, segundo});
        }
    }
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));
    AbrirConsultaReporte(*m_dtm, TTipoReporteNmDipre::Prepension);
    QStringList entero = FilasCalculadas();
    m_dtm->SoltarBusquedasReporte();
    ASSERT_EQ(entero.size(), 9);
    // Key order: the identification as a number, then the contract.
    std::sort(entero.begin(), entero.end(), [](const QString &a, const QString &b) {
        const double ea = a.section('|', 0, 0).section(':', 1).toDouble();
        const double eb = b.section('|', 0, 0).section(':', 1).toDouble();
        return ea != eb ? ea < eb : a.section('|', 1, 1) < b.section('|', 1, 1);
    });
    int cumplen = 0;
    for (const QString &f : entero)
        cumplen += f.contains(QRegularExpression(QStringLiteral("\\|\\d+:SI(\\||$)")));
    ASSERT_GT(cumplen, 0);

    for (int tamano : {1, 2, 4, 9, 10, 2000}) {
        SCOPED_TRACE(tamano);
        m_contado->Reiniciar();
        TLectorReporteNmDipre lector(*m_dtm, TTipoReporteNmDipre::Prepension, tamano);
        QStringList leidas;
        int bloques = 0;
        for (bool otro = lector.Cargar(true);; otro = lector.Cargar(false)) {
            ++bloques;
            const QStringList filas = FilasDelBloque(*m_dtm->QryNmDipreRpt);
            EXPECT_LE(filas.size(), tamano);
            leidas += filas;
            if (!otro)
                break;
        }
        EXPECT_TRUE(lector.EnBloques());
        EXPECT_EQ(leidas, entero);
        EXPECT_EQ(lector.Filas(), 9);
        EXPECT_EQ(lector.Cumplen(), cumplen);
        // One read of the employees per block, not one per row.
        EXPECT_EQ(m_contado->Aperturas(QStringLiteral("DtsPBiEmple")), bloques);
        EXPECT_EQ(bloques, 9 / tamano + 1);
    }
    m_dtm->SoltarBusquedasReporte();
}

TEST_F(ReporteEjecucion, ASortedRegisterIsReadWholeInItsOwnOrderAndTheSourceReadsEveryBlock)
{
    for (double cod : {101.0, 102.0, 103.0})
        Prepensionado(cod, QStringLiteral("APELLIDO %1").arg(cod), "F", kNacida57, 13000);
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL DESC"));
    TLectorReporteNmDipre ordenado(*m_dtm, TTipoReporteNmDipre::Prepension, 1);
    EXPECT_FALSE(ordenado.Cargar(true));
    EXPECT_FALSE(ordenado.EnBloques());
    const QStringList filas = FilasDelBloque(*m_dtm->QryNmDipreRpt);
    ASSERT_EQ(filas.size(), 3);
    EXPECT_TRUE(filas[0].contains(QLatin1String(":103|")));
    EXPECT_TRUE(filas[2].contains(QLatin1String(":101|")));

    // The report reads block after block through its source, and nothing of an earlier block stays.
    AbrirMaestroFiltrado(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));
    TLectorReporteNmDipre lector(*m_dtm, TTipoReporteNmDipre::Prepension, 2);
    const auto fuente = lector.Fuente();
    QStringList codigos;
    fuente->BeginRead();
    for (fuente->First(); !fuente->Eof(); fuente->Next()) {
        codigos << fuente->value(QStringLiteral("COD_EMPL")).DisplayText();
        EXPECT_LE(m_dtm->QryNmDipreRpt->RowCount(), 2);
        EXPECT_EQ(fuente->value(QStringLiteral("DtfCUMPLE")).DisplayText(), "SI");
    }
    fuente->EndRead();
    EXPECT_EQ(codigos, (QStringList{"101", "102", "103"}));
    EXPECT_EQ(lector.Filas(), 3);
}
