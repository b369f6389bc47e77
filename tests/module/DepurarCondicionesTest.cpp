// The reduction of the launch conditions, as a table of texts the menu may hand over.
#include "module/DepurarCondiciones.h"
#include "module/ParametrosCarga.h"

#include <gtest/gtest.h>

using namespace zelto;

namespace {

struct Caso
{
    const char *condiciones;
    const char *esperado;
};

class DepurarCondicionesTabla : public ::testing::TestWithParam<Caso>
{
};

TEST_P(DepurarCondicionesTabla, KeepsTheFirstTermBeginningWithAnd)
{
    const Caso &c = GetParam();
    EXPECT_EQ(DepurarCondiciones(QString::fromUtf8(c.condiciones)), QString::fromUtf8(c.esperado)) << c.condiciones;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DepurarCondicionesTabla,
    ::testing::Values(
        // Two quoted phrases: the first, without its quotes.
        Caso{R"("AND COD_EMPL = 123" "AND NRO_CONT = 7")", "AND COD_EMPL = 123"},
        // No term begins with AND.
        Caso{"COD_EMPL = 123", ""},
        Caso{R"("COD_EMPL = 123")", ""},
        // Leading blanks, a quoted phrase in lower case: kept as written.
        Caso{R"(  "and cod_empl = 5")", "and cod_empl = 5"},
        Caso{"   AND", "AND"},
        // An unquoted word such as ANDRADE counts as a term beginning with AND.
        Caso{"ANDRADE", "ANDRADE"},
        Caso{"COD_EMPL = 1 ANDRADE", "ANDRADE"},
        Caso{"andres", "andres"},
        // Several AND terms: only the first stays; unquoted, each word is its own term.
        Caso{R"("COD = 1" "and x = 2" "AND y = 3")", "and x = 2"},
        Caso{"AND COD_EMPL = 5 AND NRO_CONT = 2", "AND"},
        // An unterminated quote gives an empty term; the words after the quote are read on.
        Caso{R"("AND COD_EMPL = 5)", "AND"},
        Caso{R"(x "AND A = 1)", "AND"},
        Caso{R"(COD_EMPL = 5 ")", ""},
        // An empty phrase, then a word.
        Caso{R"("" AND x)", "AND"},
        // A quote inside a word drops the first character of the rest, as the menu's text is read.
        Caso{R"(ab"AND c")", "AND"},
        Caso{"", ""}));

TEST(TerminosCondiciones, SplitsWordsPhrasesAndEmptyTerms)
{
    EXPECT_EQ(TerminosCondiciones(QStringLiteral(R"(  "and cod_empl = 5" X)")),
              (QStringList{QString(), QStringLiteral("and cod_empl = 5"), QStringLiteral("X")}));
    EXPECT_EQ(TerminosCondiciones(QStringLiteral(R"(A "B)")), (QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")}));
    EXPECT_TRUE(TerminosCondiciones(QStringLiteral("   ")).isEmpty());
}

TEST(SepararInfoMenu, SecondPartMissingIsEmpty)
{
    struct
    {
        const char *info, *version, *fecha;
    } casos[] = {
        {"Zelto 1.0;22/12/2026 10:15:00", "Zelto 1.0", "22/12/2026 10:15:00"},
        {"Zelto 1.0", "Zelto 1.0", ""},
        {"", "", ""},
        {";", "", ""},
        {"a;b;c", "a", "b;c"},
    };
    for (const auto &c : casos) {
        QString version = QStringLiteral("x");
        QString fecha = QStringLiteral("x");
        SepararInfoMenu(QString::fromUtf8(c.info), version, fecha);
        EXPECT_EQ(version, QString::fromUtf8(c.version)) << c.info;
        EXPECT_EQ(fecha, QString::fromUtf8(c.fecha)) << c.info;
    }
}

} // namespace
