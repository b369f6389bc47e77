// The report rules that need no server: the condition part, the report query's text and the
// "CUMPLE REQUISITOS" decision.

#include "prepension/ReporteNmDipre.h"

#include <gtest/gtest.h>

using namespace zelto;

namespace {

struct CondicionCaso
{
    const char *comando;
    const char *esperada;
};

class CondicionReporteCasos : public ::testing::TestWithParam<CondicionCaso>
{
};

TEST_P(CondicionReporteCasos, CutsAndRewritesTheMasterCondition)
{
    EXPECT_EQ(CondicionReporte(QString::fromUtf8(GetParam().comando), 7), QString::fromUtf8(GetParam().esperada));
}

INSTANTIATE_TEST_SUITE_P(
    Reporte, CondicionReporteCasos,
    ::testing::Values(
        CondicionCaso{"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_EMPL = 5", "AND D.COD_EMPR = 1 AND D.COD_EMPL = 5"},
        // The framework's text comes in lines; the character after WHERE is skipped whatever it is.
        CondicionCaso{"SELECT * FROM NM_DIPRE\nWHERE\nCOD_EMPR = '1'\nAND REG_AFIL = 'C'", "AND D.COD_EMPR = '1'\nAND D.REG_AFIL = 'C'"},
        // The word is found in any case; the rest keeps its own case, and only "AND " in capitals moves.
        CondicionCaso{"select * from NM_DIPRE where cod_empr = 1 and cod_empl = 5", "AND D.cod_empr = 1 and cod_empl = 5"},
        CondicionCaso{"SELECT * FROM NM_DIPRE WHERE NM_DIPRE.COD_EMPR = 1", "AND D.D.COD_EMPR = 1"},
        CondicionCaso{"SELECT * FROM NM_DIPRE WHERE (COD_EMPR = 1) AND (SEM_COTO > 10)", "AND D.(COD_EMPR = 1) AND D.(SEM_COTO > 10)"},
        // The master kept empty after a company change: the literal is not a column.
        CondicionCaso{"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 AND 1=0", "AND D.COD_EMPR = 1 AND 1=0"},
        // A sort the query by example added names the master's bare columns: they become D.'s, so the
        // joined report query is not ambiguous; qualified ones and quoted text stay as they are.
        CondicionCaso{"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL DESC, NRO_CONT",
                      "AND D.COD_EMPR = 1 ORDER BY D.COD_EMPL DESC, D.NRO_CONT"},
        CondicionCaso{"SELECT * FROM NM_DIPRE WHERE COD_INTE = ' order by x' ORDER BY NM_DIPRE.SEM_COTO",
                      "AND D.COD_INTE = ' order by x' ORDER BY D.SEM_COTO"},
        // Without WHERE nothing can be cut: the company alone keeps the report to its own rows.
        CondicionCaso{"SELECT * FROM NM_DIPRE", "AND D.COD_EMPR = 7"}));

TEST(TextoConsultaReporte, ItemsEndInTheirContractStatesAndTheCondition)
{
    const QString where = QStringLiteral("AND D.COD_EMPR = 1");
    const QString activos = TextoConsultaReporte(TTipoReporteNmDipre::Prepension, where);
    EXPECT_TRUE(activos.startsWith(QStringLiteral("  SELECT D.COD_EMPL, D.NRO_CONT, D.COD_INTE, D.REG_AFIL, D.SEM_COTO, E.COD_REGI,c.ind_acti,")));
    EXPECT_TRUE(activos.endsWith(QStringLiteral("  AND C.ind_acti = 'A'AND D.COD_EMPR = 1"))) << activos.toStdString();
    const QString compartidos = TextoConsultaReporte(TTipoReporteNmDipre::PenCompartido, where);
    EXPECT_TRUE(compartidos.endsWith(QStringLiteral("  AND C.ind_acti in ('P','J','B')AND D.COD_EMPR = 1")))
        << compartidos.toStdString();
    EXPECT_EQ(activos.left(activos.indexOf(QStringLiteral("C.ind_acti ="))),
              compartidos.left(compartidos.indexOf(QStringLiteral("C.ind_acti in"))));
}

struct DecisionCaso
{
    const char *nombre;
    bool conRegimen;
    const char *sexo;
    Variant edad;
    std::int64_t decimasSemanas;
    const char *esperado;
};

class CumpleRequisitosCasos : public ::testing::TestWithParam<DecisionCaso>
{
};

TEST_P(CumpleRequisitosCasos, Decides)
{
    const DecisionCaso &c = GetParam();
    std::optional<TRequisitosRegimen> regimen;
    if (c.conRegimen)
        regimen = TRequisitosRegimen{1300, 57, 62};
    const Currency semanas = Currency::FromScaled(c.decimasSemanas * 1000);
    EXPECT_EQ(CumpleRequisitos(regimen, QString::fromLatin1(c.sexo), c.edad, semanas), QLatin1String(c.esperado)) << c.nombre;
}

INSTANTIATE_TEST_SUITE_P(
    Reporte, CumpleRequisitosCasos,
    ::testing::Values(DecisionCaso{"mujer de 57 con las semanas justas", true, "F", Variant(57), 13000, "SI"},
                      DecisionCaso{"una décima de menos", true, "F", Variant(57), 12999, "NO"},
                      DecisionCaso{"mujer de 56", true, "F", Variant(56), 13000, "NO"},
                      DecisionCaso{"hombre a la edad de mujer", true, "M", Variant(57), 13000, "NO"},
                      DecisionCaso{"hombre de 62 con más semanas", true, "M", Variant(62), 15000, "SI"},
                      DecisionCaso{"sexo en minúscula", true, "f", Variant(60), 14000, "NO"},
                      DecisionCaso{"sexo vacío", true, "", Variant(60), 14000, "NO"},
                      DecisionCaso{"edad vacía cuenta cero", true, "F", Variant::Null(), 14000, "NO"},
                      DecisionCaso{"sin régimen", false, "F", Variant(70), 20000, "NO"}));

TEST(CumpleRequisitos, WeeksAddedInTenthsMeetTheRequirementExactly)
{
    // 0.1 added 13,000 times is not 1300 in floating point; in tenths it is.
    Currency total;
    double flotante = 0.0;
    for (int i = 0; i < 13000; ++i) {
        total += Currency::FromScaled(1000);
        flotante += 0.1;
    }
    ASSERT_NE(flotante, 1300.0);
    EXPECT_EQ(CumpleRequisitos(TRequisitosRegimen{1300, 57, 62}, QStringLiteral("F"), Variant(57), total), "SI");
    // An age of 0 meets a regime that asks for none; weeks still decide.
    EXPECT_EQ(CumpleRequisitos(TRequisitosRegimen{0, 0, 0}, QStringLiteral("M"), Variant(), Currency()), "SI");
}

} // namespace
