/*
 * Checks how SQL command texts are taken apart before they reach a database. One group compares a
 * text with its prepared form, where named parameters have become question marks and the names are
 * listed beside it. Another expects EDatabaseError for texts that do not hold exactly one complete
 * statement. The last covers the helpers that read keywords, table names and plain identifiers
 * straight from the text.
 */
#include "suite/appserver/SqlText.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace zelto;

namespace {

struct PrepareCase
{
    const char *text;
    const char *prepared;
    // Names in the order of their markers, spelled as in the text, so the nth name belongs to the
    // nth question mark.
    QStringList parameters;
};

TEST(SqlText, ParametersBecomeMarkersOutsideQuotesAndComments)
{
    const PrepareCase cases[] = {
        {"SELECT * FROM NM_DDIPR WHERE COD_EMPR  =:COD_EMPR AND COD_EMPL=:COD_EMPL",
         "SELECT * FROM NM_DDIPR WHERE COD_EMPR  =? AND COD_EMPL=?", {"COD_EMPR", "COD_EMPL"}},
        // A name used twice is bound twice.
        {"select :P_A, :p_a", "select ?, ?", {"P_A", "p_a"}},
        // Colons inside quoted texts, comments, casts and times are no parameters.
        {"SELECT ':NO', \":NI\" FROM T -- :NADA\nWHERE X = :SI", "SELECT ':NO', \":NI\" FROM T -- :NADA\nWHERE X = ?", {"SI"}},
        {"SELECT 1::INTEGER, '10:30' /* :X */ FROM T", "SELECT 1::INTEGER, '10:30' /* :X */ FROM T", {}},
        {"SELECT 'O''Brien' FROM T WHERE A = :A;", "SELECT 'O''Brien' FROM T WHERE A = ?", {"A"}},
        {"  DELETE FROM T WHERE A = :A ;  -- fin\n", "DELETE FROM T WHERE A = ?", {"A"}},
    };
    for (const PrepareCase &c : cases) {
        const PreparedText p = PrepareCommandText(QString::fromUtf8(c.text));
        EXPECT_EQ(p.text, QString::fromUtf8(c.prepared)) << c.text;
        EXPECT_EQ(p.parameters, c.parameters) << c.text;
    }
    // Names that differ only in case count as one here, and the first spelling is kept: A, B, a
    // gives A, B.
    EXPECT_EQ(PrepareCommandText("select :A, :B, :a").distinctNames(), QStringList({"A", "B"}));
}

TEST(SqlText, RefusesSecondStatementsEmptyTextsAndOpenQuotes)
{
    // Anything but blanks and comments after the semicolon counts as a second statement, even a
    // lone quoted text. Texts with no statement at all are refused too.
    const char *const bad[] = {
        "DELETE FROM NM_DIPRE; DELETE FROM NM_DDIPR",
        "SELECT 1; SELECT 2;",
        "SELECT 1;'x'",
        "SELECT 'abierta FROM T",
        "SELECT 1 /* sin cerrar",
        "   ",
        "; ",
        "-- solo un comentario",
    };
    for (const char *text : bad)
        EXPECT_THROW(PrepareCommandText(QString::fromUtf8(text)), EDatabaseError) << text;
    // A semicolon inside a quoted text does not end the statement.
    EXPECT_NO_THROW(PrepareCommandText("SELECT 'a;b' FROM T"));
    try {
        PrepareCommandText("DELETE FROM T; DROP TABLE T");
        FAIL();
    } catch (const EDatabaseError &e) {
        // The full wording is compared, so changing the message means changing this test.
        EXPECT_EQ(e.Message(), QStringLiteral("La sentencia SQL contiene más de una instrucción; solo se permite una por llamada."));
    }
}

TEST(SqlText, KeywordsTablesAndIdentifiers)
{
    EXPECT_EQ(FirstKeyword("  -- x\n (select 1)"), "SELECT");
    EXPECT_EQ(FirstKeyword("/* c */ with a as (select 1) select * from a"), "WITH");
    EXPECT_EQ(FirstTableOf("select n.cod_empl from nm_contr n, bi_emple b"), "NM_CONTR");
    // The FROM inside the quoted text is skipped, and the schema prefix dbo is dropped from the
    // result.
    EXPECT_EQ(FirstTableOf("SELECT 'FROM X' FROM dbo.NM_DIPRE D"), "NM_DIPRE");
    EXPECT_EQ(FirstTableOf("SELECT 1"), "");
    // The order is not that of the text: BI_EMPLE, named after a comma, comes behind the
    // subquery's GN_EMPRE.
    EXPECT_EQ(TablesOf("select n.cod_empl from nm_contr n, bi_emple b where n.x = (select 1 from gn_empre)"),
              QStringList({"NM_CONTR", "GN_EMPRE", "BI_EMPLE"}));
    EXPECT_EQ(TablesOf("SELECT * FROM NM_DIPRE D JOIN NM_EMREG E ON 1=1 LEFT JOIN nm_contr C ON 1=1"),
              QStringList({"NM_DIPRE", "NM_EMREG", "NM_CONTR"}));
    EXPECT_EQ(TablesOf("UPDATE GN_CORMT SET RMT_MAXI = 1"), QStringList({"GN_CORMT"}));
    // The first keyword is not enough here: a statement that opens with WITH can still delete
    // rows.
    EXPECT_TRUE(ChangesData("with x as (delete from t returning *) select * from x"));
    EXPECT_FALSE(ChangesData("SELECT 'DELETE' FROM T -- UPDATE"));
    EXPECT_TRUE(IsPlainIdentifier("NM_DIPRE"));
    EXPECT_FALSE(IsPlainIdentifier("NM_DIPRE; DROP"));
    EXPECT_FALSE(IsPlainIdentifier("1ABC"));
    // A letter outside ASCII is enough to be refused.
    EXPECT_FALSE(IsPlainIdentifier("AÑO"));
}

} // namespace
