#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

using namespace zelto;

TEST(FormatFloat, PatternsTable)
{
    FormatSettingsGuard guard;
    struct Case { const char *pattern; double value; const char *expected; };
    const Case cases[] = {
        {"#,###.00", 1234567.891, "1,234,567.89"},
        {"#,###.00", 0.5, ".50"},
        {"#,###.00", 0, ".00"},
        {"#,###.00", -1300.05, "-1,300.05"},
        {"#,###.00", 2.675, "2.68"},          // half away from zero on the written value
        {"#,###.##", 1300.1, "1,300.1"},
        {"#,###.##", 1300, "1,300"},
        {"#,###.##", 0.004, ""},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"0", -0.4, "0"},                     // no minus sign on a value that rounds to zero
        {"00#", 5, "005"},
        {"00#", 1234, "1234"},
        {"0.0", 51.35, "51.4"},
        {"0.00", 1e15, "1000000000000000.00"},
        {"#,##0.00;(#,##0.00)", -12.5, "(12.50)"},
        {"0.00;-0.00;'cero'", 0, "cero"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"'$ '#,##0", 1500, "$ 1,500"},
        // Whole numbers, on both sides of the 15 digits read exactly.
        {"0.00", 70000123, "70000123.00"},
        {"#,##0", -999999999999999.0, "-999,999,999,999,999"},
        {"0", 1234567890123456.0, "1234567890123460"},
        {"#,###.00", -0.0, ".00"},
        {"0.0;-0.0;'cero'", -0.0, "cero"},
        {"00#", 0, "000"},
        {"0.00E+00", 70000000, "7.00E+07"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
}

TEST(FormatFloat, SessionSeparators)
{
    // The separators set below are shared by all conversions. The guard keeps them from reaching
    // other tests, which expect a decimal point.
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatFloat("#,###.00", 1234567.891), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(FloatToStr(12.75), QStringLiteral("12,75"));
    // The binary sum is slightly above 0.3; at 15 significant digits the excess disappears.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(FloatToStr(1e20), QStringLiteral("1E20"));
}

TEST(FloatToStr, GeneralFormatTable)
{
    FormatSettingsGuard guard;
    struct Case { double value; const char *expected; };
    // The exponent form begins where the plain one would need more than 15 digits before the
    // point, or below 0.0001: 123456789012345 stays plain and 1e15 does not, 0.0001 stays plain
    // and 0.00001 becomes "1E-5".
    const Case cases[] = {
        {0.0001, "0.0001"},        {0.00012345, "0.00012345"}, {0.00001, "1E-5"},
        {-0.000012, "-1.2E-5"},    {0.5, "0.5"},               {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},            {-2.5e17, "-2.5E17"},       {1234.5, "1234.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(Format, DelphiStyle)
{
    struct Case { const char *format; QVector<Variant> args; const char *expected; };
    // For an integer the precision is the least number of digits and the sign is not counted, so
    // -7 gives "-007". A "*" takes its number from the arguments before the value itself, and "1:"
    // picks an argument by its position from zero.
    const Case cases[] = {
        {"%.3d", {7}, "007"},
        {"%.3d", {1234}, "1234"},
        {"%.3d", {-7}, "-007"},
        {"%s-%s", {"a", "b"}, "a-b"},
        {"%5s|%-5s|", {"ab", "cd"}, "   ab|cd   |"},
        {"%d%%", {50}, "50%"},
        {"%.2f", {2.675}, "2.68"},
        {"%n", {1234.5}, "1,234.50"},
        {"%1:s %0:s", {"mundo", "hola"}, "hola mundo"},
        {"%*d|", {5, 42}, "   42|"},           // the width from the argument list
        {"%-*s|%s", {4, "ab", "cd"}, "ab  |cd"},
        {"%.*d", {3, 7}, "007"},
        {"No se ha asignado el parámetro %d de la consulta %s", {2, "QryBiEmple"},
         "No se ha asignado el parámetro 2 de la consulta QryBiEmple"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
    // The three ways to fail are an argument of the wrong type, too few arguments and a pattern
    // that ends after the percent sign.
    EXPECT_THROW(Format("%d", {"texto"}), EConvertError);
    EXPECT_THROW(Format("%s %s", {"uno"}), EConvertError);
    EXPECT_THROW(Format("%", {}), EConvertError);
    // A width past any use is a wrong pattern (found by fuzzing: its count overflowed an int).
    EXPECT_THROW(Format("%.2517230050d", {42}), EConvertError);
    EXPECT_THROW(Format("%99999999999:s", {"x"}), EConvertError);
    // A width or precision from the arguments has the same bound (found by fuzzing: 2 GB of blanks).
    EXPECT_THROW(Format("%-*g", {666666666, 1.5}), EConvertError);
    EXPECT_THROW(Format("%.*d", {1000000, 7}), EConvertError);
}

TEST(FormatDateTime, Patterns)
{
    FormatSettingsGuard guard;
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    struct Case { const char *format; const char *expected; };
    // Every part of the value has a different number, so a mix-up of month and minute (3 and 7)
    // shows in the text. Quoted words such as 'de' are copied and not read as pattern letters.
    const Case cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"yyyy-MM-dd", "2024-03-05"},
        {"yyyymmdd", "20240305"},
        {"hh:nn:ss", "14:07:09"},
        {"hh:mm", "14:07"},                  // m after h means minutes
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},          // the marks keep the format's case
        {"h A/P", "2 P"},
        {"dddd d 'de' mmmm", "martes 5 de marzo"},
        {"mmm", "mar"},
        {"zzz", "045"},
        {"c", "05/03/2024 14:07:09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.expected)) << c.format;
    // A value at midnight is written as the date alone, unlike the "c" row above, which has a time
    // to show.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    // Milliseconds alone do not bring the time in; a hair before midnight is the next day.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(0, 0, 0, 250)), QStringLiteral("05/03/2024"));
    // 1e-10 of a day is less than a hundredth of a millisecond, so the value rounds up to midnight
    // of the 6th.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 6) - 1e-10), QStringLiteral("06/03/2024"));
}

TEST(StrToDate, SessionFormatTable)
{
    FormatSettingsGuard guard;
    struct Case { const char *shortFormat; const char *text; bool ok; int y, m, d; };
    // The format fixes the order of the parts, so "2024/02/01" fails under the day-first format.
    // The separator is less strict: the same text is read under "yyyy-MM-dd" although that one is
    // written with dashes.
    const Case cases[] = {
        {"dd/MM/yyyy", "29/02/2024", true, 2024, 2, 29},
        {"dd/MM/yyyy", "1/2/2024", true, 2024, 2, 1},
        {"dd/MM/yyyy", " 01/02/2024 ", true, 2024, 2, 1},
        {"dd/MM/yyyy", "29/02/2023", false, 0, 0, 0},
        {"dd/MM/yyyy", "31/04/2024", false, 0, 0, 0},
        {"dd/MM/yyyy", "2024/02/01", false, 0, 0, 0},
        {"dd/MM/yyyy", "01/02/2024 10:00", false, 0, 0, 0},
        {"dd/MM/yyyy", "", false, 0, 0, 0},
        {"dd/MM/yyyy", "aa/bb/cccc", false, 0, 0, 0},
        {"dd/MM/yyyy", "01//2024", false, 0, 0, 0},
        {"yyyy-MM-dd", "2024-02-01", true, 2024, 2, 1},
        {"yyyy-MM-dd", "2024/02/01", true, 2024, 2, 1},
        {"MM/dd/yyyy", "02/01/2024", true, 2024, 2, 1},
    };
    for (const Case &c : cases) {
        FormatSettings().ShortDateFormat = QString::fromUtf8(c.shortFormat);
        if (c.ok)
            EXPECT_DOUBLE_EQ(StrToDate(QString::fromUtf8(c.text)), EncodeDate(c.y, c.m, c.d)) << c.text;
        else
            EXPECT_THROW(StrToDate(QString::fromUtf8(c.text)), EConvertError) << c.text;
    }
    FormatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    // EXPECT_THROW would not give access to the message, so the exception is caught here; FAIL
    // covers the case that nothing is thrown.
    try {
        StrToDate(QStringLiteral("30/02/2024"));
        FAIL();
    } catch (const EConvertError &e) {
        // The pattern is shown with the user's letters, "aaaa" for the year, and not as it is
        // stored in the settings.
        EXPECT_EQ(e.Message(), QStringLiteral("'30/02/2024' no es una fecha válida (dd/mm/aaaa)"));
    }
    EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 14:07"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
    // With pm the hour 2 becomes 2 + 12 = 14.
    EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 2:07:09 pm"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0));
    EXPECT_THROW(StrToDateTime("05/03/2024 25:00"), EConvertError);
}

TEST(StrToNumber, Table)
{
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    struct Case { const char *text; bool okFloat; double f; bool okInt; int i; };
    // With the comma as decimal mark a point is refused, even as a thousands mark in "1.234,5".
    // 2147483647 is the largest int, so one more is read only as a float. "$1A" is hexadecimal, 16
    // + 10 = 26, and only for integers. Digits of other scripts are refused.
    const Case cases[] = {
        {"12,5", true, 12.5, false, 0}, {"-0,25", true, -0.25, false, 0}, {"  7 ", true, 7, true, 7},
        {"12.5", false, 0, false, 0},   {"1.234,5", false, 0, false, 0},  {"1e3", true, 1000, false, 0},
        {"", false, 0, false, 0},       {"-", false, 0, false, 0},        {"1 2", false, 0, false, 0},
        {"2147483647", true, 2147483647.0, true, 2147483647}, {"2147483648", true, 2147483648.0, false, 0},
        {"$1A", false, 0, true, 26}, {"+5", true, 5, true, 5}, {"١٢", false, 0, false, 0},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.okFloat)
            EXPECT_DOUBLE_EQ(StrToFloat(text), c.f) << c.text;
        else
            EXPECT_THROW(StrToFloat(text), EConvertError) << c.text;
        if (c.okInt)
            EXPECT_EQ(StrToInt(text), c.i) << c.text;
        else
            EXPECT_THROW(StrToInt(text), EConvertError) << c.text;
    }
    EXPECT_EQ(QuotedStr("O'Brien"), QStringLiteral("'O''Brien'"));
    // Reading a quoted text back: doubled quotes become one, the position moves past the closing quote.
    const QString quoted = QStringLiteral("x = 'O''Brien' AND \"a\"\"b\"");
    // The opening quote is at index 4 and the quoted text takes 10 characters with its doubled
    // quote, which puts the position after it at 14.
    qsizetype pos = 4;
    EXPECT_EQ(ExtractQuotedStr(quoted, pos), std::optional<QString>(QStringLiteral("O'Brien")));
    EXPECT_EQ(pos, 14);
    pos = quoted.indexOf(QLatin1Char('"'));
    EXPECT_EQ(ExtractQuotedStr(quoted, pos), std::optional<QString>(QStringLiteral("a\"b")));
    EXPECT_EQ(pos, quoted.size());
    // The two quotes at the end are one doubled quote and close nothing, so there is no result and
    // the position stays where it was.
    const QString open = QStringLiteral("'sin cerrar''");
    pos = 0;
    EXPECT_EQ(ExtractQuotedStr(open, pos), std::nullopt);
    EXPECT_EQ(pos, 0);
    // A position outside the text (an empty text) reads nothing (found by fuzzing: it read past the end).
    for (qsizetype fuera : {qsizetype(0), qsizetype(-1), open.size()}) {
        pos = fuera;
        EXPECT_EQ(ExtractQuotedStr(fuera == 0 ? QString() : open, pos), std::nullopt);
        EXPECT_EQ(pos, fuera);
    }
    EXPECT_EQ(Trim(QStringLiteral("\t a b \n")), QStringLiteral("a b"));
}

TEST(FormatosUsuarioYServidor, TheUsersDateFormatAndTheServersLiteralAreKeptApart)
{
    FormatSettingsGuard guard;
    EXPECT_EQ(FormatoFechaUsuario(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(FormatoFechaUsuarioTexto(), QStringLiteral("dd/mm/aaaa"));
    // Day 31 cannot be taken for a month, so an exchange of day and month would fail and not pass
    // unnoticed.
    const TDateTime fecha = EncodeDate(2026, 12, 31) + EncodeTime(8, 5, 9, 0);
    struct Case { const char *servidor; const char *literal; const char *conHora; };
    for (const Case &c : {Case{"yyyy-MM-dd", "'2026-12-31'", "'2026-12-31 08:05:09'"},
                          Case{"dd/MM/yyyy", "'31/12/2026'", "'31/12/2026 08:05:09'"},
                          Case{"yyyy/mm/dd", "'2026/12/31'", "'2026/12/31 08:05:09'"}}) {
        FormatSettings().SqlDateFormat = QString::fromLatin1(c.servidor);
        EXPECT_EQ(LiteralFechaSql(fecha), QString::fromLatin1(c.literal)) << c.servidor;
        EXPECT_EQ(LiteralFechaSql(fecha, true), QString::fromLatin1(c.conHora)) << c.servidor;
        // The screen's form does not follow the server's.
        EXPECT_EQ(DateToStr(fecha), QStringLiteral("31/12/2026")) << c.servidor;
        EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy"), fecha), QStringLiteral("31/12/2026")) << c.servidor;
        TDateTime leida = 0;
        ASSERT_TRUE(TryLeerFechaUsuario(QStringLiteral("31/12/2026"), leida)) << c.servidor;
        EXPECT_EQ(leida, EncodeDate(2026, 12, 31));
        // mid(1, 10) takes the date out of its quotes. The user's reader has to accept the
        // server's form too, whatever order that one has.
        ASSERT_TRUE(TryLeerFechaUsuario(QString::fromLatin1(c.literal).mid(1, 10), leida)) << "a saved literal reads back";
        EXPECT_EQ(leida, EncodeDate(2026, 12, 31));
        ASSERT_TRUE(TryLeerFechaSql(QString::fromLatin1(c.conHora).mid(1, 19), leida)) << c.servidor;
        // The time is added as a binary fraction, so the values are compared within 1e-6 of a day,
        // about 86 milliseconds.
        EXPECT_NEAR(leida, fecha, 1e-6);
    }
}

TEST(FormatosUsuarioYServidor, TypedNumbersTakeEitherDecimalMarkWhereItCannotBeAThousandsMark)
{
    FormatSettingsGuard guard;
    struct Case { QChar decimal; QChar miles; const char *texto; bool ok; double valor; };
    // One digit after the mark cannot be a group of thousands, so "120,5" is read as 120.5 under
    // either setting. "1,234" with the comma as thousands mark could mean two numbers and is
    // refused, and so is a text with more than one mark.
    const Case cases[] = {
        {'.', ',', "120.5", true, 120.5}, {'.', ',', "120,5", true, 120.5}, {'.', ',', "-0,25", true, -0.25},
        {'.', ',', "1,234", false, 0},    {'.', ',', "1,2,3", false, 0},    {'.', ',', "1.5,2", false, 0},
        {',', '.', "120,5", true, 120.5}, {',', '.', "120.5", true, 120.5}, {',', '.', "1.234", false, 0},
        {',', '.', "1234", true, 1234},   {',', '.', "abc", false, 0},
    };
    for (const Case &c : cases) {
        FormatSettings().DecimalSeparator = c.decimal;
        FormatSettings().ThousandSeparator = c.miles;
        double v = 0;
        EXPECT_EQ(TryLeerNumeroUsuario(QString::fromLatin1(c.texto), v), c.ok) << c.texto << " with " << c.decimal.toLatin1();
        // The number is compared only after a success; what a refused text leaves in it is not
        // part of the check.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.valor) << c.texto;
        }
    }
}

TEST(TextoNumero, OneWayOfWritingNumbersWithTheSessionsSeparators)
{
    struct
    {
        double valor;
        int decimales;
        const char *esperado;
    } casos[] = {
        {1665, 2, "1,665.00"}, {0.1, 2, "0.10"}, {0, 2, "0.00"}, {1837.4, 2, "1,837.40"}, {37598.1, 2, "37,598.10"},
        {2550, 0, "2,550"},    {-1234567.891, 2, "-1,234,567.89"}, {0.005, 2, "0.01"}, {1, 0, "1"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TextoNumero(c.valor, c.decimales), QString::fromLatin1(c.esperado)) << c.valor;

    // The same numbers under separators the other way round; the Qt locale widgets get follows them.
    FormatSettingsGuard guard;
    EXPECT_EQ(LocaleNumeros().toString(1234.5, 'f', 2), QStringLiteral("1,234.50"));
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    EXPECT_EQ(TextoNumero(37598.1, 2), QStringLiteral("37.598,10"));
    EXPECT_EQ(TextoNumero(0, 2), QStringLiteral("0,00"));
    EXPECT_EQ(LocaleNumeros().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
}
