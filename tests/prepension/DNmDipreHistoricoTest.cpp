// Rules of the consultation history (QryNmDdipr, QryNmDdiprIns) against the in-process server.

#include "NmDipreFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Turns decimal text into the scaled integer behind Currency, so the tests compare exact amounts
// and not doubles.
Currency Semanas(const char *decimal)
{
    // A value such as 51.4 has no exact binary form, so the product may land just beside a whole
    // number. Rounding brings it back to the intended unit, while a plain cast could lose one.
    // Negative text such as "-0.5" works the same way.
    return Currency::FromScaled(std::llround(QString::fromUtf8(decimal).toDouble() * Currency::Scale));
}

class HistoricoTest : public NmDipreFixture
{
protected:
    // Finds the field anew on each call and returns a reference, so one expression serves for
    // reading and for assigning on the current history row.
    TField &H(const char *nombre) { return m_dtm->QryNmDdipr->FieldByName(QString::fromUtf8(nombre)); }
};

TEST_F(HistoricoTest, ConsecutivoUnoYSiguienteAlMayor)
{
    Maestro(1, QStringLiteral("C1"));
    Maestro(2, QStringLiteral("C2"));
    Maestro(3, QStringLiteral("O'3"));   // a quote in the contract number reaches the SQL doubled
    // The numbers leave a gap on purpose: with 1, 2 and 5 stored, the highest plus one is 6, while
    // counting the rows would give 4.
    for (int rmt : {1, 2, 5})
        Historia(2, QStringLiteral("C2"), rmt, QDate(2019, 1, rmt));
    Historia(3, QStringLiteral("O'3"), 4, QDate(2019, 1, 1));

    // With no history at all the numbering starts at 1.
    EXPECT_EQ(m_dtm->CalculaRMT(1, QStringLiteral("C1")), 1);
    EXPECT_EQ(m_dtm->CalculaRMT(2, QStringLiteral("C2")), 6);
    EXPECT_EQ(m_dtm->CalculaRMT(3, QStringLiteral("O'3")), 5);
    // The whole text is taken as one contract number that no row has, hence 1. Were the quote to
    // end the SQL literal, the condition could reach the rows stored for C2.
    EXPECT_EQ(m_dtm->CalculaRMT(2, QStringLiteral("C2' OR '1'='1")), 1);
    // The company is read from the context at the time of the call. Company 2 has no history, so
    // the same employee and contract start again at 1.
    m_ctx.empresa = QStringLiteral("2");
    EXPECT_EQ(m_dtm->CalculaRMT(2, QStringLiteral("C2")), 1);
}

TEST_F(HistoricoTest, NuevaFilaDesdeLaGrillaCopiaElMaestro)
{
    // The history row needs this start date: assigning FEC_CONS counts the weeks from it.
    Contrato(2, QStringLiteral("C2"), QDate(2019, 1, 1));
    Maestro(2, QStringLiteral("C2"), QStringLiteral("C"), 1248.6);
    Historia(2, QStringLiteral("C2"), 1, QDate(2019, 6, 1));
    AbrirMaestro();
    m_dtm->QryNmDdipr->Append();

    EXPECT_EQ(H("COD_EMPR").AsInteger(), 1);
    EXPECT_EQ(H("COD_EMPL").AsFloat(), 2.0);
    EXPECT_EQ(H("NRO_CONT").AsString().trimmed(), QStringLiteral("C2"));
    // Number 1 is already stored for this contract, so the new row is given 2 as soon as it is
    // appended.
    EXPECT_EQ(H("RMT_EMPL").AsInteger(), 2);
    EXPECT_EQ(H("SEM_COTO").AsCurrency(), Semanas("1248.6"));
    EXPECT_EQ(H("ACT_ESTA").AsString(), QStringLiteral("A"));
    EXPECT_EQ(H("ACT_USUA").AsString(), QStringLiteral("DEMO"));

    // The assignment itself fills SEM_COZE. From 1 January to 31 December 2019 there are 360 days
    // in months of 30, and 360 / 7 = 51.42, cut to 51.4.
    H("FEC_CONS").AsDateTime = EncodeDate(2019, 12, 31);
    m_dtm->QryNmDdipr->Post();
    EXPECT_EQ(H("SEM_COZE").AsCurrency(), Semanas("51.4"));
    // 1248.6 + 51.4 is exactly 1300, not a float sum just below it.
    EXPECT_EQ(H("DtfTotalSemanas").AsFloat(), 1300.0);
    // Asks the table and not the dataset, which proves that Post alone has already stored the row.
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE RMT_EMPL = 2 AND SEM_COZE = 51.4")).toInt(), 1);

    // Edit marks the row M at once, before anything is changed; Cancel then drops that mark.
    m_dtm->QryNmDdipr->Edit();
    EXPECT_EQ(H("ACT_ESTA").AsString(), QStringLiteral("M"));
    m_dtm->QryNmDdipr->Cancel();
}

struct CasoSemanas
{
    const char *nombre;
    QDate inicio;
    QDate consulta;
    const char *semanas;
};

// GoogleTest finds this function through the namespace of the parameter type, so it has to stay
// beside the struct. Without it a failure would show the raw bytes of the case.
void PrintTo(const CasoSemanas &c, std::ostream *os) { *os << c.nombre; }

class SemanasTest : public HistoricoTest, public ::testing::WithParamInterface<CasoSemanas>
{
};

TEST_P(SemanasTest, SemanasTruncadasADecimas)
{
    const CasoSemanas &c = GetParam();
    Contrato(1, QStringLiteral("C1"), c.inicio);
    Maestro(1, QStringLiteral("C1"));
    AbrirMaestro();
    m_dtm->QryNmDdipr->Append();
    // No Post is needed, as the weeks are ready when the assignment returns.
    H("FEC_CONS").AsDateTime = FromQDate(c.consulta);
    EXPECT_EQ(H("SEM_COZE").AsCurrency(), Semanas(c.semanas)) << H("SEM_COZE").AsCurrency().ToPlainString().toStdString();
}

// Both ends count, so the same day is 1 / 7 = 0.14, cut to 0.1, and 100 days give 14.28, cut to
// 14.2. From the 10th back to the 5th is -5 + 1 = -4 days, or -0.57: cutting toward zero gives
// -0.5, where rounding or flooring would give -0.6. The case names become test names, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, SemanasTest,
    ::testing::Values(CasoSemanas{"dias360", QDate(2019, 1, 1), QDate(2019, 12, 31), "51.4"},
                      CasoSemanas{"dias100", QDate(2019, 1, 1), QDate(2019, 4, 10), "14.2"},
                      CasoSemanas{"el_mismo_dia", QDate(2019, 1, 1), QDate(2019, 1, 1), "0.1"},
                      CasoSemanas{"siete_dias", QDate(2019, 1, 1), QDate(2019, 1, 7), "1"},
                      CasoSemanas{"menos_cuatro_dias", QDate(2019, 1, 10), QDate(2019, 1, 5), "-0.5"}),
    [](const ::testing::TestParamInfo<CasoSemanas> &i) { return std::string(i.param.nombre); });

TEST_F(HistoricoTest, SinContratoSeRechazaLaFechaDeConsulta)
{
    // The master names a contract that is not stored. Appending still works; the refusal comes
    // only with the date.
    Maestro(1, QStringLiteral("BORRADO"));
    AbrirMaestro();
    m_dtm->QryNmDdipr->Append();
    try {
        H("FEC_CONS").AsDateTime = EncodeDate(2019, 12, 31);
        ADD_FAILURE() << "a date was accepted without a contract";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("BORRADO"))) << e.Message().toStdString();
    }
    // The refused date does not stay in the field, so the row cannot show a date without its
    // weeks.
    EXPECT_TRUE(H("FEC_CONS").IsNull());
    EXPECT_TRUE(H("SEM_COZE").IsNull());
}

TEST_F(HistoricoTest, UnaConsultaFueraDelConteoDeDiasSeRechaza)
{
    // 120 years of 360 days make 43200 days, more than the 32767 a signed 16-bit count can hold.
    // The assignment must throw and not store a wrapped number of weeks.
    Contrato(1, QStringLiteral("C1"), QDate(1900, 1, 1));
    Maestro(1, QStringLiteral("C1"));
    AbrirMaestro();
    m_dtm->QryNmDdipr->Append();
    EXPECT_THROW(H("FEC_CONS").AsDateTime = EncodeDate(2019, 12, 31), EConvertError);
    EXPECT_TRUE(H("SEM_COZE").IsNull());
}

// ---- Report-time update ---------------------------------------------------------------------------

class ActualizarHistoricoTest : public HistoricoTest
{
protected:
    // Leaves one employee with contract, master and regime, and the report query open on that row.
    // Each test then starts from a context that would register a consultation.
    void SetUp() override
    {
        HistoricoTest::SetUp();
        Ejecutar(QStringLiteral("INSERT INTO NM_REREG (COD_EMPR, COD_REGI, NOM_REGI, EDM_MINI, EDH_MINI, TOP_SEMA, ACT_USUA, "
                                "ACT_HORA, ACT_ESTA) VALUES (1, 1, 'LEY 100', 57, 62, 1300, 'X', '2020-01-01 00:00:00', 'A')"));
        Empleado(1, QStringLiteral("UNO"), QStringLiteral("ANA"), QString(), QDate(1960, 1, 1));
        Contrato(1, QStringLiteral("C1"), QDate(2019, 1, 1));
        Maestro(1, QStringLiteral("C1"), QStringLiteral("C"), 100.5);
        Ejecutar(QStringLiteral("INSERT INTO NM_EMREG (COD_EMPR, COD_EMPL, NRO_CONT, COD_REGI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                "VALUES (1, 1, 'C1', 1, 'X', '2020-01-01 00:00:00', 'A')"));
        m_dtm->QryNmDipreRpt->Open();
        // A fatal failure here keeps GoogleTest from running the test body, which would have no
        // report row to work on.
        ASSERT_EQ(m_dtm->QryNmDipreRpt->RecordCount(), 1);
        m_ctx.fechaCorte = EncodeDate(2019, 12, 31);
        m_ctx.textoFecha = DateToStr(m_ctx.fechaCorte);
        m_ctx.actualizar = true;
    }

    // Counts the whole table without a filter, so a row written for a wrong key would show up too.
    int Filas() { return Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR")).toInt(); }
};

TEST_F(ActualizarHistoricoTest, SinMarcaOSinFechaNoRegistraNada)
{
    // Each condition is tried alone: first the mark is off with a valid date, then the mark is on
    // with a date text of blanks only.
    m_ctx.actualizar = false;
    m_dtm->Actualizarhistorico();
    m_ctx.actualizar = true;
    m_ctx.textoFecha = QStringLiteral("  ");
    m_dtm->Actualizarhistorico();
    EXPECT_EQ(Filas(), 0);
}

TEST_F(ActualizarHistoricoTest, DosVecesLaMismaFechaInsertaUnaVezYLuegoRenuevaLaAuditoria)
{
    m_dtm->Actualizarhistorico();
    ASSERT_EQ(Filas(), 1);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT RMT_EMPL FROM NM_DDIPR")).toInt(), 1);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT ACT_ESTA FROM NM_DDIPR")).toString(), QStringLiteral("A"));
    EXPECT_EQ(Escalar(QStringLiteral("SELECT SEM_COZE FROM NM_DDIPR")).toDouble(), 51.4);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT SEM_COTO FROM NM_DDIPR")).toDouble(), 100.5);
    // Kept to compare with the second run. The check below accepts an equal time, since both runs
    // may fall within the same second.
    const QString hora = Escalar(QStringLiteral("SELECT ACT_HORA FROM NM_DDIPR")).toString();

    // The second run renews the audit columns only: the weeks are not counted again even though the
    // contract start changed meanwhile.
    Ejecutar(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = '2018-01-01 00:00:00'"));
    // The state and user are read back joined, so M plus OTRO gives MOTRO. Counting again from
    // 2018 would give 720 / 7 = 102.8 weeks, so finding 51.4 shows that the old count was kept.
    m_ctx.usuario = QStringLiteral("OTRO");
    m_dtm->Actualizarhistorico();
    EXPECT_EQ(Filas(), 1);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT ACT_ESTA || ACT_USUA FROM NM_DDIPR")).toString(), QStringLiteral("MOTRO"));
    EXPECT_GE(Escalar(QStringLiteral("SELECT ACT_HORA FROM NM_DDIPR")).toString(), hora);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT SEM_COZE FROM NM_DDIPR")).toDouble(), 51.4);

    // A later report run finds the row in the database again.
    m_dtm->QryNmDdiprIns->Close();
    m_dtm->Actualizarhistorico();
    EXPECT_EQ(Filas(), 1);

    // Another cut-off date is another consultation.
    m_ctx.fechaCorte = EncodeDate(2020, 6, 30);
    // Only fechaCorte changed and textoFecha still holds the old date, so the consultation date
    // comes from fechaCorte. The new row takes the next number, 2.
    m_dtm->Actualizarhistorico();
    EXPECT_EQ(Filas(), 2);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT MAX(RMT_EMPL) FROM NM_DDIPR")).toInt(), 2);
}

TEST_F(ActualizarHistoricoTest, UnErrorDetieneElReporteSinDejarUnaFilaAMedias)
{
    // The contract goes away between the report query and the update: the weeks cannot be counted.
    Ejecutar(QStringLiteral("DELETE FROM NM_CONTR"));
    EXPECT_THROW(m_dtm->Actualizarhistorico(), Exception);
    // Back in browse state, the failed insert has been cancelled and the dataset can be used
    // again.
    EXPECT_EQ(m_dtm->QryNmDdiprIns->State(), dsBrowse);
    EXPECT_EQ(Filas(), 0);
    // Nothing is left in the dataset for a later post to store.
    EXPECT_EQ(m_dtm->QryNmDdiprIns->RecordCount(), 0);
    EXPECT_EQ(m_dtm->QryNmDdiprIns->ChangeCount(), 0);
}

} // namespace
