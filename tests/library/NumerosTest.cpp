// Number services: rounding rules and their half-way cases, number texts, ranges, type tests, words.

#include "library/ErroresNumericos.h"
#include "library/GnLibre.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelto {
namespace {

// Pins the numeric, text, range, type-test, word and date services of TDtmGnLibre to exact
// results, above all at half-way values and at the limits of the number types. Many tests run a
// table of cases through one library call and print the failing input. The session's format
// settings are shared state that several tests switch, so the fixture holds a guard for them next
// to the library object. NaN and infinity feed the error cases, where an exception must come
// instead of a NaN result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// GoogleTest builds a new fixture object for each test. The members are destroyed in reverse
// order, so the settings are put back before the library object goes.
class Numeros : public ::testing::Test
{
protected:
    TDtmGnLibre lib;
    FormatSettingsGuard guardia;  // tests that switch the decimal separator leave the session as it was
};

// ---- RedondearFloat ----------------------------------------------------------------------------------

TEST_F(Numeros, RedondearFloatAPotenciasDeDiez)
{
    // The results fit adding one half to the quotient and cutting toward zero: 1250 / 100 + 0.5 =
    // 13 gives 1300, while -2.7 + 0.5 = -2.2 gives -2. Negative numbers therefore do not mirror
    // the positive ones. The power 10 is the largest whose 10^p single precision holds exactly.
    const struct { double numero; int potencia; double esperado; } casos[] = {
        {1250, 2, 1300},  {1249.99, 2, 1200}, {2.5, 0, 3},     {-2.5, 0, -2},      {-2.7, 0, -2},
        {0.5, 0, 1},      {0.49999, 0, 0},    {150, 2, 200},   {149.999, 2, 100},  {-150, 2, -100},
        {1234, 0, 1234},  {0, 3, 0},          {5e9, 10, 1e10}, {4.9e9, 10, 0},     {-0.4, 0, 0},
    };
    // EXPECT_DOUBLE_EQ accepts a distance of 4 units in the last place and takes -0.0 as equal to
    // 0.0, so the sign of a zero result is not checked.
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(lib.RedondearFloat(c.numero, c.potencia), c.esperado) << c.numero << " a 10^" << c.potencia;
}

TEST_F(Numeros, RedondearFloatACentavosConFactorDeSimplePrecision)
{
    // The factor is the single-precision 10^p: 0.01f lies just below 0.01, so halves of a cent go up;
    // 0.1f lies just above 0.1, so halves of a tenth go down. The results are within a few millionths.
    EXPECT_NEAR(lib.RedondearFloat(1234.565, -2), 1234.57, 1e-4);
    EXPECT_NEAR(lib.RedondearFloat(1234.564, -2), 1234.56, 1e-4);
    EXPECT_NEAR(lib.RedondearFloat(0.125, -2), 0.13, 1e-6);
    // 0.25 / 0.1f is about 2.49999996; with one half added it stays below 3 and is cut to 2, hence
    // 0.2.
    EXPECT_NEAR(lib.RedondearFloat(0.25, -1), 0.2, 1e-6);
    EXPECT_NEAR(lib.RedondearFloat(0.26, -1), 0.3, 1e-6);
    EXPECT_NEAR(lib.RedondearFloat(-0.129, -2), -0.12, 1e-6);
    // 123457 times 0.01f falls about 0.00003 short of 1234.57. Callers see that difference, so a
    // change to a double factor would show here.
    EXPECT_NE(lib.RedondearFloat(1234.565, -2), 1234.57);
}

TEST_F(Numeros, RedondearFloatFueraDeRangoFallaSinNaN)
{
    // 39 and -46 are the first powers that single precision cannot hold: its maximum is about
    // 3.4e38, and 1e-46 rounds to zero. 32767 and -32768 are the ends of the 16-bit range.
    for (const int potencia : {39, 100, 32767, -46, -100, -32768})
        EXPECT_THROW(lib.RedondearFloat(1, potencia), EInvalidOp) << potencia;
    EXPECT_THROW(lib.RedondearFloat(kNaN, 0), EInvalidOp);
    EXPECT_THROW(lib.RedondearFloat(kInf, 2), EInvalidOp);
}

// ---- RedondearValor ----------------------------------------------------------------------------------

TEST_F(Numeros, RedondearValorAMultiplos)
{
    // The remainder decides: 17 leaves 2 of 5 and drops to 15, 17.5 leaves exactly half and rises
    // to 20. An exact multiple stays put in the three modes, and the rows with a negative number
    // or a negative multiple expect the number back unchanged. 1e15 + 1 is still exact in a
    // double, so its remainder of 1 must carry it up to the next thousand.
    const struct { double numero; int multiplo; TTipoRedondeo modo; double esperado; } casos[] = {
        {1250, 100, trNormal, 1300},     {1249, 100, trNormal, 1200},     {1201, 100, trPorArriba, 1300},
        {1299, 100, trPorAbajo, 1200},   {1250, 100, trPorAbajo, 1200},   {1200, 100, trNormal, 1200},
        {1200, 100, trPorArriba, 1200},  {1200, 100, trPorAbajo, 1200},   {-1250, 100, trNormal, -1250},
        {-1201, 100, trPorArriba, -1201}, {0.5, 1, trNormal, 1},          {0.4, 1, trPorArriba, 1},
        {17, 5, trNormal, 15},           {17.5, 5, trNormal, 20},         {7, -5, trNormal, 7},
        {1e15 + 1, 1000, trPorArriba, 1e15 + 1000},
    };
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(lib.RedondearValor(c.numero, c.multiplo, c.modo), c.esperado)
            << c.numero << " a " << c.multiplo << " modo " << int(c.modo);
}

TEST_F(Numeros, RedondearValorErroresDePuntoFlotante)
{
    EXPECT_THROW(lib.RedondearValor(1250, 0, trNormal), EZeroDivide);
    // Zero over zero must also report the division, not an invalid operation.
    EXPECT_THROW(lib.RedondearValor(0, 0, trNormal), EZeroDivide);
    EXPECT_THROW(lib.RedondearValor(kNaN, 100, trNormal), EInvalidOp);
    // Negative infinity must raise, although finite negative numbers come back unchanged.
    EXPECT_THROW(lib.RedondearValor(-kInf, 100, trPorAbajo), EInvalidOp);
}

// ---- RedondearVenez ----------------------------------------------------------------------------------

TEST_F(Numeros, RedondearVenezMiraElTercerDecimal)
{
    // The results fit two steps, first to thousandths and then to hundredths: 1.2349 becomes 1.235
    // and then 1.24, while 1.2345 gets no further than 1.23. 2.675 is stored slightly below its
    // decimal value and must still go up. Negative numbers mirror the positive ones here, unlike
    // in RedondearFloat.
    const struct { double numero, esperado; } casos[] = {
        {10.005, 10.01}, {10.004, 10.0}, {1.2349, 1.24}, {1.234, 1.23},  {1.2345, 1.23}, {2.675, 2.68},
        {10.015, 10.02}, {0.999, 1.0},   {7.0, 7.0},     {0.0, 0.0},     {123456789.125, 123456789.13},
        {-10.126, -10.13}, {-10.124, -10.12},
    };
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(lib.RedondearVenez(c.numero), c.esperado) << c.numero;
}

TEST_F(Numeros, RedondearVenezFueraDeRango)
{
    EXPECT_THROW(lib.RedondearVenez(kNaN), EInvalidOp);
    EXPECT_THROW(lib.RedondearVenez(kInf), EInvalidOp);
    // Finite, but beyond the signed 64-bit range, which ends near 9.22e18.
    EXPECT_THROW(lib.RedondearVenez(1e19), EInvalidOp);
    EXPECT_THROW(lib.RedondearVenez(-1e19), EInvalidOp);
}

// ---- Number texts ------------------------------------------------------------------------------------

TEST_F(Numeros, FormatearFloatRedondeaALosLugaresDelPatron)
{
    // The double nearest 1.005 lies just below it, so 1.01 shows that the rounding works on the
    // decimal digits and not on the exact binary value.
    EXPECT_DOUBLE_EQ(lib.FormatearFloat("0.00", 1.005), 1.01);
    EXPECT_DOUBLE_EQ(lib.FormatearFloat("0", 2.5), 3);
    EXPECT_DOUBLE_EQ(lib.FormatearFloat("0", -2.5), -3);
    EXPECT_DOUBLE_EQ(lib.FormatearFloat("0.0", 12.34), 12.3);
    // The result is a number, so the formatted text has to be readable as one; a thousands
    // separator or a currency sign in the pattern makes it unreadable.
    EXPECT_THROW(lib.FormatearFloat("#,##0.00", 1234.5), EConvertError);
    EXPECT_THROW(lib.FormatearFloat("'$'0.00", 12), EConvertError);
    EXPECT_THROW(lib.FormatearFloat("0.00", kNaN), EConvertError);
}

TEST_F(Numeros, FormatFloatDef)
{
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant(7), 3), "7.00");
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant("12.5"), 3), "12.50");
    // The default goes through the pattern as well, giving "3.00" and not "3".
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant("abc"), 3), "3.00");
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant::Null(), 3), "3.00");
}

TEST_F(Numeros, FStFormatearFlotanteSiempreConPunto)
{
    for (const QChar separador : {QChar(u'.'), QChar(u',')}) {
        FormatSettings().DecimalSeparator = separador;
        // The two separators are swapped together so that they never coincide.
        FormatSettings().ThousandSeparator = separador == u',' ? QChar(u'.') : QChar(u',');
        EXPECT_EQ(lib.FStFormatearFlotante(1234.5), "1234.5");
        EXPECT_EQ(lib.FStFormatearFlotante(-0.25), "-0.25");
        EXPECT_EQ(lib.FStFormatearFlotante(3), "3");
        // Fifteen significant digits are kept.
        EXPECT_EQ(lib.FStFormatearFlotante(1.0 / 3), "0.333333333333333");
    }
}

TEST_F(Numeros, FormatearNumero)
{
    // A carry must reach the integer part (12.999), the fraction keeps its leading zeros (12.05,
    // 0.07), and a negative number that rounds to zero loses its sign. With no decimals the
    // separator is left out, and a negative count of decimals acts as 0. 1e20 exceeds 64-bit
    // integers, so its integer part cannot pass through one.
    const struct { double numero; const char *separador; int decimales; const char *esperado; } casos[] = {
        {12.75, ",", 2, "12,75"},   {12.05, ",", 2, "12,05"},     {12.999, ",", 2, "13,00"},
        {12, ",", 2, "12,00"},      {-12.5, ".", 1, "-12.5"},     {0.5, ",", 0, "1"},
        {12.34, "", 3, "12340"},    {1.005, ",", 2, "1,01"},      {-0.001, ",", 2, "0,00"},
        {5, "|", -3, "5"},          {0.07, " y ", 2, "0 y 07"},   {1e20, ",", 2, "100000000000000000000,00"},
        {2.5, ",", 25, "2,5000000000000000000000000"},
    };
    // The separator argument alone decides the text, so both session settings must give the same
    // results.
    for (const QChar separador : {QChar(u'.'), QChar(u',')}) {
        FormatSettings().DecimalSeparator = separador;
        for (const auto &c : casos)
            EXPECT_EQ(lib.FormatearNumero(c.numero, c.separador, c.decimales), c.esperado) << c.numero;
    }
    EXPECT_THROW(lib.FormatearNumero(kNaN, ",", 2), EInvalidOp);
    EXPECT_THROW(lib.FormatearNumero(-kInf, ",", 2), EInvalidOp);
}

TEST_F(Numeros, CorregirLongitud)
{
    // Truncating with 'D' cuts on the right and with 'I' on the left; justifying with 'D' pads on
    // the left and with 'I' on the right. The letters are case-sensitive, and a wrong one gives an
    // empty text only if its step is needed: "abc" at length 3 needs neither and passes with 'X'
    // twice. A length of zero or less gives an empty text.
    const struct { int longitud; const char *cadena; char16_t trunc, relleno, just; const char *esperado; } casos[] = {
        {5, "123", u'D', u'0', u'D', "00123"},   {5, "123", u'D', u' ', u'I', "123  "},
        {2, "12345", u'D', u' ', u'D', "12"},     {2, "12345", u'I', u' ', u'D', "45"},
        {5, "123", u'D', u'0', u'X', ""},         {5, "123", u'D', u'0', u'd', ""},
        {2, "12345", u'x', u' ', u'D', ""},       {3, "abc", u'X', u'0', u'X', "abc"},
        {0, "abc", u'D', u'0', u'D', ""},         {-4, "abc", u'I', u'0', u'D', ""},
        {-4, "", u'D', u'0', u'D', ""},           {3, "", u'D', u'*', u'I', "***"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(lib.CorregirLongitud(c.longitud, c.cadena, c.trunc, c.relleno, c.just), c.esperado)
            << c.longitud << " " << c.cadena;
    EXPECT_EQ(lib.CorregirLongitud(32767, "x", u'D', u'0', u'D').size(), 32767);
}

// ---- Ranges ------------------------------------------------------------------------------------------

TEST_F(Numeros, IntersecRangNum)
{
    // The arguments are two ranges, a to b and c to d; the result runs from the greater start to
    // the smaller end.
    const auto R = [this](Variant a, Variant b, Variant c, Variant d) { return lib.IntersecRangNum(a, b, c, d); };
    EXPECT_EQ(R(1, 10, 5, 20), (TArrayVar {5, 10}));
    EXPECT_EQ(R(5, 20, 1, 10), (TArrayVar {5, 10}));
    // The ends belong to the ranges, so touching at 5 leaves a range of one point.
    EXPECT_EQ(R(1, 5, 5, 20), (TArrayVar {5, 5}));
    EXPECT_EQ(R(1, 10.5, 2.5, 20), (TArrayVar {2.5, 10.5}));
    EXPECT_EQ(R("a", "m", "f", "z"), (TArrayVar {"f", "m"}));
    EXPECT_EQ(R(Variant::FromDate(100), Variant::FromDate(200), Variant::FromDate(150), Variant::FromDate(300)),
              (TArrayVar {Variant::FromDate(150), Variant::FromDate(200)}));
    // An open left end does not narrow the range.
    EXPECT_EQ(R(Variant::Null(), 10, 5, 20), (TArrayVar {5, 10}));
    // Ranges that do not meet still give two elements, both Null.
    const TArrayVar vacio = R(1, 4, 5, 20);
    EXPECT_TRUE(vacio[0].IsNull());
    EXPECT_TRUE(vacio[1].IsNull());
    // Large integers compare exactly.
    const std::int64_t grande = 9007199254740993LL;
    // The value is 2^53 + 1, which a double cannot hold. Compared as doubles, it would equal
    // grande - 1, and the start could come out one too low.
    EXPECT_EQ(R(grande, grande + 10, grande - 1, grande + 5)[0].ToInt64(), grande);
}

// ---- Type tests --------------------------------------------------------------------------------------

TEST_F(Numeros, EsNumeroYEsFecha)
{
    EXPECT_TRUE(lib.EsNumero(Variant(5)));
    EXPECT_TRUE(lib.EsNumero(Variant(2.5)));
    EXPECT_TRUE(lib.EsNumero(Variant("12.5")));
    EXPECT_TRUE(lib.EsNumero(Variant()));   // Empty reads as 0
    EXPECT_FALSE(lib.EsNumero(Variant("abc")));
    // An empty text is not a number, although an Empty variant is.
    EXPECT_FALSE(lib.EsNumero(Variant("")));
    EXPECT_FALSE(lib.EsNumero(Variant::Null()));
    EXPECT_FALSE(lib.EsNumero(Variant(QVector<Variant> {1, 2})));
    // Number texts are read with the session's separators, so the comma counts only after this
    // switch. The date checks below run under it too.
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';
    EXPECT_TRUE(lib.EsNumero(Variant("12,5")));

    EXPECT_TRUE(lib.EsFecha(Variant::FromDate(EncodeDate(2019, 2, 1))));
    EXPECT_TRUE(lib.EsFecha(Variant("01/02/2019")));
    // A date is a count of days, so a plain number passes.
    EXPECT_TRUE(lib.EsFecha(Variant(45000)));
    EXPECT_FALSE(lib.EsFecha(Variant("abc")));
    // Shaped like a date, but February has no day 31.
    EXPECT_FALSE(lib.EsFecha(Variant("31/02/2019")));
    EXPECT_FALSE(lib.EsFecha(Variant::Null()));
    EXPECT_FALSE(lib.EsFecha(Variant(QVector<Variant> {1})));
}

// ---- Words and dates ---------------------------------------------------------------------------------

TEST_F(Numeros, SepararPalabras)
{
    // Leading, trailing and repeated blanks produce no empty words.
    EXPECT_EQ(lib.SepararPalabras("  uno  dos "), (TArrayPalabras {"uno", "dos"}));
    EXPECT_EQ(lib.SepararPalabras("uno"), (TArrayPalabras {"uno"}));
    EXPECT_TRUE(lib.SepararPalabras("    ").isEmpty());
    EXPECT_TRUE(lib.SepararPalabras("").isEmpty());
    // Only the blank separates; a word keeps its tabs, a word of tabs alone is dropped.
    EXPECT_EQ(lib.SepararPalabras("a\tb c"), (TArrayPalabras {"a\tb", "c"}));
    EXPECT_EQ(lib.SepararPalabras("\t x"), (TArrayPalabras {"x"}));
    // A no-break space is not the blank and stays inside the word.
    EXPECT_EQ(lib.SepararPalabras(QStringLiteral("a\u00A0b")), (TArrayPalabras {QStringLiteral("a\u00A0b")}));
}

TEST_F(Numeros, FormatearFechaEnMinusculas)
{
    // Day and month differ and most parts have one digit, so a swapped order or a lost leading
    // zero would show.
    const TDateTime d = EncodeDate(2019, 3, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(lib.FormatearFecha(d, "DD/MM/YYYY"), "05/03/2019");
    EXPECT_EQ(lib.FormatearFecha(d, "yyyymmdd"), "20190305");
    EXPECT_EQ(lib.FormatearFecha(d, "HH:NN:SS"), "14:07:09");
    // Even the quoted literal comes out in lower case, so the lowering covers the whole pattern.
    EXPECT_EQ(lib.FormatearFecha(d, "'DIA' DD"), "dia 05");
}

} // namespace
} // namespace zelto
