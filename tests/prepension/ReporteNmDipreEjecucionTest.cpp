// The report run on the in-process server: which rows the reports list, the requirement decision on
// real rows, the consultations recorded, the history reloaded, and a server error that stops the run.

#include "NmDipreFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTestSupport.h"
#include "prepension/ReporteNmDipreEjecucion.h"

#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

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
