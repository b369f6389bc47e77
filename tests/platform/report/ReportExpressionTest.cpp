// Texts of cells: literal parts, "[...]" expressions, operators and display formats.

#include "ReportTestSupport.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExpression.h"

#include <gtest/gtest.h>
#include <limits>

using namespace zelto;
using namespace zelto::test;

namespace {

//! The text one cell prints on a one-row data band over Qry (COD 7, NOMBRE "O'Neil", FECHA 2024-02-29,
//! VALOR 1234.5, VACIO Null).
QString printed(const QString &text, const TReportDisplayFormat &format = {}, bool allowExpressions = true)
{
    // Each call builds its own report and prepares it in full, so a case exercises expression
    // parsing, evaluation and formatting together and leaves nothing behind for the next one.
    TReport report;
    TReportBand &master = report.Definition().AddPage().AddBand(TBandKind::MasterData, "MasterData1", 10);
    // Must equal the name given to SetDataSource below, since that name ties the band to its row.
    // The expressions use it as their prefix too, as in [Qry.COD].
    master.dataSetName = "Qry";
    TReportMemo &memo = AddMemo(master, "Celda", {0, 0, 190, 10}, text);
    memo.displayFormat = format;
    memo.allowExpressions = allowExpressions;
    // Keeps a long text from being broken to the width of the cell before it is read back.
    memo.wordWrap = false;
    report.SetDataSource("Qry", Rows({"COD", "NOMBRE", "FECHA", "VALOR", "VACIO"},
                                     {{7, "O'Neil", Variant::FromDate(EncodeDate(2024, 2, 29)), 1234.5, Variant::Null()}}));
    // One row prints the band once, so the first text found under the name is the whole result.
    return ObjectTexts(report.Prepare()->pages[0], "Celda").value(0);
}

struct TextCase
{
    const char *text;
    const char *expected;
};

class ReportCellText : public ::testing::TestWithParam<TextCase>
{
};

// Both strings are decoded as UTF-8, which the accented cases such as "Código" and 'ñu' depend on.
TEST_P(ReportCellText, PrintsAsExpected)
{
    EXPECT_EQ(printed(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected));
}

// Several cases pin down evaluation order. With COD 7, [-Qry.COD + 1] gives -6 because the minus
// binds before the sum; negating the sum would give -8. In the IIF case 7 > 5 selects 'alto', and
// the 1 / 0 branch must stay unevaluated or the cell would raise an error. Null carries through
// the addition and prints as empty text. A bracket inside quotes doesn't end the expression, while
// "[]" and an unclosed "[" remain literal text.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ReportCellText,
    ::testing::Values(TextCase{"Sin corchetes", "Sin corchetes"}, TextCase{"Código [Qry.\"COD\"] fin", "Código 7 fin"},
                      TextCase{"[Qry.NOMBRE]", "O'Neil"}, TextCase{"[qry.\"nombre\"]", "O'Neil"},
                      TextCase{"[Qry.COD][Qry.COD]", "77"}, TextCase{"[Qry.FECHA]", "29/02/2024"},
                      TextCase{"[Qry.VALOR]", "1234.5"}, TextCase{"<[Qry.VACIO]>", "<>"},
                      TextCase{"[1 + 2 * 3]", "7"}, TextCase{"[(1 + 2) * 3]", "9"}, TextCase{"[10 / 4]", "2.5"},
                      TextCase{"[-Qry.COD + 1]", "-6"}, TextCase{"['a' + 'b' + Qry.COD]", "ab7"},
                      TextCase{"['It''s']", "It's"}, TextCase{"[Qry.\"VACIO\" + 1]", ""},
                      TextCase{"[IIF(Qry.COD > 5, 'alto', 1 / 0)]", "alto"}, TextCase{"[Qry.COD = 7]", "True"},
                      TextCase{"[UpperCase('ñu')]", "ÑU"}, TextCase{"[FormatFloat('000', Qry.COD)]", "007"},
                      TextCase{"[]", "[]"}, TextCase{"a [sin cerrar", "a [sin cerrar"},
                      TextCase{"['con ] dentro']", "con ] dentro"}));

TEST(ReportCellText, DisplayFormatsApplyToNumbersAndDates)
{
    EXPECT_EQ(printed("[Qry.VALOR]", {TDisplayFormatKind::Number, "#,##0.00"}), "1,234.50");
    // The format applies to each expression's value separately, not to the joined text: 7 becomes
    // 7.0 and the literal parts stay as written.
    EXPECT_EQ(printed("Total: [Qry.VALOR] / [Qry.COD]", {TDisplayFormatKind::Number, "0.0"}), "Total: 1234.5 / 7.0");
    // The month name comes from the current format settings, so the expected text is built from
    // them. The list counts from zero, which makes index 1 February.
    EXPECT_EQ(printed("[Qry.FECHA]", {TDisplayFormatKind::DateTime, "dd-mmm-yyyy"}),
              "29-" + FormatSettings().ShortMonthNames.value(1) + "-2024");
    // Texts pass a number format untouched.
    EXPECT_EQ(printed("[Qry.NOMBRE]", {TDisplayFormatKind::Number, "0.00"}), "O'Neil");
}

TEST(ReportCellText, WithoutExpressionsBracketsPrintAsTheyStand)
{
    EXPECT_EQ(printed("[Qry.COD]", {}, false), "[Qry.COD]");
}

TEST(ReportCellText, SystemValuesOfDateAndTime)
{
    const QString today = DateToStr(Date());
    EXPECT_EQ(printed("[DATE]"), today);
    // A format can still reach the year, so [DATE] has to arrive at formatting as a date value
    // rather than as finished text.
    EXPECT_EQ(printed("[DATE]", {TDisplayFormatKind::DateTime, "yyyy"}), QString::number(ToQDate(Date()).year()));
    EXPECT_TRUE(printed("Hora: [TIME]").contains(QRegularExpression("^Hora: \\d{1,2}:\\d{2}:\\d{2}$"))) << printed("Hora: [TIME]").toStdString();
}

TEST(ReportCellText, BadExpressionsFailWithTheObjectAndTheText)
{
    const char *bad[] = {"[Qry.]", "[1 +]", "['sin cerrar]", "[Foo(1,]", "[1 2]", "[Qry.\"COD\" ? 2]", "[\"COD\"]",
                         "[SUM()]", "[COUNT(1)]"};
    // Only EConvertError counts as the expected failure, and its message must name the cell.
    // Another exception type would leave the loop and fail the test.
    for (const char *text : bad) {
        try {
            printed(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const EConvertError &error) {
            EXPECT_TRUE(error.Message().contains("Celda")) << text << ": " << error.Message().toStdString();
        }
    }
}

TEST(ReportCellText, DivisionByZeroIsAClearError)
{
    // The expression parses correctly and fails only when evaluated, unlike the malformed texts
    // above.
    EXPECT_THROW(printed("[Qry.COD / 0]"), EConvertError);
}

TEST(ReportCellText, WholeNumbersThatLeave64BitsBecomeReal)
{
    // Found by fuzzing: the 64-bit product overflowed.
    const Variant a(std::int64_t(55551555555)), b(std::int64_t(-5555115115));
    // The product is about -3.1e20, far beyond the 64-bit limit of about 9.2e18, so the result has
    // to be computed as a real.
    EXPECT_DOUBLE_EQ(ReportBinaryOperation("*", a, b).ToDouble(), 55551555555.0 * -5555115115.0);
    const Variant max(std::numeric_limits<std::int64_t>::max()), uno(std::int64_t(1));
    // The expected value is 2^63, one above the largest 64-bit integer. Wrapping around would give
    // the same magnitude with a negative sign.
    EXPECT_DOUBLE_EQ(ReportBinaryOperation("+", max, uno).ToDouble(), 9223372036854775808.0);
    EXPECT_DOUBLE_EQ(ReportBinaryOperation("-", Variant(std::numeric_limits<std::int64_t>::min()), uno).ToDouble(),
                     -9223372036854775809.0);
    // A product that fits must still be correct when read as an integer.
    EXPECT_EQ(ReportBinaryOperation("*", Variant(std::int64_t(6)), Variant(std::int64_t(7))).ToInt64(), 42);
}

// Expressions made to exhaust the stack: deep brackets, nested calls, long sign chains and long sums
// are refused with the reason, the text cut in the message; what stays within the limits prints.
TEST(ReportCellText, DeepOrHugeExpressionsAreRefusedWithTheReason)
{
    const auto repetido = [](const QString &pieza, int veces) {
        QString t;
        for (int i = 0; i < veces; ++i)
            t += pieza;
        return t;
    };
    struct Caso
    {
        const char *caso;
        QString texto;
        const char *motivo;
    };
    const Caso casos[] = {
        {"10.000 paréntesis", "[" + repetido("(", 10000) + "1" + repetido(")", 10000) + "]",
         "anida más de 100 niveles de paréntesis, funciones o signos"},
        {"5.000 TRIM(", "[" + repetido("TRIM(", 5000) + "'x'" + repetido(")", 5000) + "]",
         "anida más de 100 niveles de paréntesis, funciones o signos"},
        {"signos", "[" + repetido("-", 5000) + "1]", "anida más de 100 niveles de paréntesis, funciones o signos"},
        {"suma de 300 términos", "[1" + repetido(" + 1", 300) + "]", "anida más de 200 operaciones"},
        {"40.000 caracteres", "['" + QString(40000, QLatin1Char('x')) + "']", "tiene 40.002 caracteres y el máximo es 32.768"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            printed(c.texto);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError &error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.motivo))) << error.Message().toStdString();
            EXPECT_LT(error.Message().size(), 400) << "the text is cut in the message";
        }
    }
    EXPECT_EQ(printed("[" + repetido("(", 90) + "1 + 1" + repetido(")", 90) + "]"), "2");
    EXPECT_EQ(printed("[1" + repetido(" + 1", 150) + "]"), "151");
}

} // namespace
