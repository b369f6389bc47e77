#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <functional>

using namespace zelto;

TEST(Variant, EmptyAndNullAreDistinct)
{
    const Variant empty, null = Variant::Null();
    EXPECT_EQ(empty.VarType(), varEmpty);
    EXPECT_EQ(null.VarType(), varNull);
    EXPECT_TRUE(empty == Variant());
    EXPECT_TRUE(null == Variant::Null());
    EXPECT_FALSE(empty == null);
    EXPECT_FALSE(null == Variant(0));
    // Empty takes the blank value of the other side's type, so it equals both 0 and a blank text,
    // while Null equals neither 0 nor Empty.
    EXPECT_TRUE(empty == Variant(0));
    EXPECT_TRUE(empty == Variant(QString()));
    // Empty reads as zero or blank; Null refuses every conversion.
    EXPECT_EQ(empty.ToInt(), 0);
    EXPECT_EQ(empty.ToString(), QString());
    EXPECT_THROW(null.ToInt(), EVariantError);
    EXPECT_THROW(null.ToDouble(), EVariantError);
    EXPECT_THROW(null.ToString(), EVariantError);
    EXPECT_EQ(null.DisplayText(), QString());
}

TEST(Variant, TypeCodes)
{
    struct Case { Variant v; int code; };
    // 200, 60000 and 4000000000 lie above the signed limits of 8, 16 and 32 bits (127, 32767 and
    // 2147483647), so they belong to the unsigned type of that width.
    const Case cases[] = {
        {Variant::FromSmallint(5), 2}, {Variant(5), 3}, {Variant(2.5), 5}, {Variant(Currency::FromInt(3)), 6},
        {Variant::FromDate(45000), 7}, {Variant(true), 11}, {Variant::FromShortInt(-3), 16},
        {Variant::FromByte(200), 17}, {Variant::FromWord(60000), 18}, {Variant::FromLongWord(4000000000u), 19},
        {Variant(std::int64_t(1) << 40), 20}, {Variant(std::uint64_t(7)), 21}, {Variant("texto"), 256},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.v.VarType(), c.code) << Variant::TypeName(c.code).toStdString();
    // A value outside the range of the requested code is refused, not wrapped: a smallint ends at
    // 32767 and a byte starts at 0.
    EXPECT_THROW(Variant::FromIntegerCode(varSmallint, 40000), EVariantError);
    EXPECT_THROW(Variant::FromIntegerCode(varByte, -1), EVariantError);
}

TEST(Variant, ConversionsTable)
{
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // The two flags are separate because one conversion can fail alone: 1e20 fits a double but no
    // int. With a flag false, the number beside it is ignored and the call must throw.
    struct Case { Variant v; bool okInt; int asInt; bool okDouble; double asDouble; };
    // Halves go to the even neighbour for numbers and texts alike: 2.5 gives 2, while scaled
    // 35000, which is 3.5 at four decimals, gives 4. True converts to -1, not 1.
    const Case cases[] = {
        {Variant("12"), true, 12, true, 12.0},
        {Variant(" 12 "), true, 12, true, 12.0},
        {Variant("12,5"), true, 12, true, 12.5},     // banker's rounding: 12.5 -> 12
        {Variant("13,5"), true, 14, true, 13.5},
        {Variant("12.5"), false, 0, false, 0},        // not the session's separator
        {Variant("abc"), false, 0, false, 0},
        {Variant(""), false, 0, false, 0},
        {Variant(2.5), true, 2, true, 2.5},
        {Variant(-2.5), true, -2, true, -2.5},
        {Variant(true), true, -1, true, -1.0},
        {Variant(Currency::FromScaled(35000)), true, 4, true, 3.5},
        {Variant(1e20), false, 0, true, 1e20},
    };
    for (const Case &c : cases) {
        const std::string label = c.v.DisplayText().toStdString();
        if (c.okInt)
            EXPECT_EQ(c.v.ToInt(), c.asInt) << label;
        else
            EXPECT_THROW(c.v.ToInt(), EVariantError) << label;
        if (c.okDouble)
            EXPECT_DOUBLE_EQ(c.v.ToDouble(), c.asDouble) << label;
        else
            EXPECT_THROW(c.v.ToDouble(), EVariantError) << label;
    }
}

TEST(Variant, TextsOfValues)
{
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    EXPECT_EQ(Variant(12.5).ToString(), QStringLiteral("12,5"));
    // The four stored decimals are not padded out: 1300.1 prints as 1300,1 and not as 1300,1000.
    EXPECT_EQ(Variant(Currency::FromDouble(1300.1)).ToString(), QStringLiteral("1300,1"));
    EXPECT_EQ(Variant(true).ToString(), QStringLiteral("True"));
    EXPECT_EQ(Variant::FromDate(EncodeDate(2024, 2, 29)).ToString(), QStringLiteral("29/02/2024"));
    EXPECT_DOUBLE_EQ(Variant("29/02/2024").ToDateTime(), EncodeDate(2024, 2, 29));
    // A day the month lacks is an error; it does not roll over into March.
    EXPECT_THROW(Variant("31/02/2024").ToDateTime(), EVariantError);
}

TEST(Variant, EqualityAcrossTypes)
{
    struct Case { Variant a, b; bool equal; };
    // 0.1 + 0.2 is slightly above 0.3 as a double, so the Currency row would fail if both sides
    // were compared as plain doubles. The byte arrays pass their length because the leading zero
    // byte would otherwise end the text at once.
    const Case cases[] = {
        {Variant(3), Variant::FromSmallint(3), true},
        {Variant(3), Variant(3.0), true},
        {Variant(3), Variant("3"), true},
        {Variant("abc"), Variant("ABC"), false},
        {Variant("abc"), Variant("abc"), true},
        {Variant("x"), Variant(1), false},
        {Variant(Currency::FromDouble(0.3)), Variant(0.1 + 0.2), true},
        {Variant(QVector<Variant>{1, "a"}), Variant(QVector<Variant>{1, "a"}), true},
        {Variant(QVector<Variant>{1, "a"}), Variant(QVector<Variant>{1, "b"}), false},
        {Variant(QByteArray("\x00\x01", 2)), Variant(QByteArray("\x00\x01", 2)), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.DisplayText().toStdString() << " vs " << c.b.DisplayText().toStdString();
        // Both orders are checked because the operands may have different types, and the answer
        // must not depend on which one stands on the left.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Variant, ConversionErrorsNameBothTypes)
{
    struct Case { Variant value; std::function<void(const Variant &)> convert; const char *message; };
    const Case cases[] = {
        {Variant::Null(), [](const Variant &v) { v.ToInt(); }, "(Null) al tipo (Integer)"},
        {Variant("abc"), [](const Variant &v) { v.ToInt(); }, "(String) al tipo (Integer)"},
        {Variant("abc"), [](const Variant &v) { v.ToInt64(); }, "(String) al tipo (Int64)"},
        {Variant("abc"), [](const Variant &v) { v.ToDouble(); }, "(String) al tipo (Double)"},
        {Variant::Null(), [](const Variant &v) { v.ToString(); }, "(Null) al tipo (String)"},
        {Variant::Null(), [](const Variant &v) { v.ToBool(); }, "(Null) al tipo (Boolean)"},
    };
    for (const Case &c : cases) {
        try {
            c.convert(c.value);
            // ADD_FAILURE records the missing exception and lets the loop go on, where FAIL would
            // leave the test.
            ADD_FAILURE() << c.message;
        } catch (const EVariantError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No se pudo convertir la variante de tipo ") + QString::fromUtf8(c.message));
        }
    }
}

TEST(Variant, ArraysAreValues)
{
    // The argument is a count, so 3 elements have the indexes 0 to 2 and a[3] below is out of
    // range.
    Variant a = Variant::VarArrayCreate(3);
    EXPECT_EQ(a.ArrayHighBound(), 2);
    a[0] = Variant("uno");
    // Writing to b must not reach a, even if both share storage until the first write.
    Variant b = a;
    b[0] = Variant("dos");
    EXPECT_EQ(a[0].ToString(), QStringLiteral("uno"));
    EXPECT_EQ(b[0].ToString(), QStringLiteral("dos"));
    EXPECT_THROW(a[3], EVariantError);
    EXPECT_TRUE(a[1].IsEmpty());
}

TEST(Currency, ExactTenths)
{
    // 13000 additions of 0.1 weeks: a double drifts, the currency sum is exact.
    Currency sum;
    double drift = 0;
    for (int i = 0; i < 13000; ++i) {
        // 0.1 is held as 1000 ten-thousandths, so 13000 additions give 13000000, exactly 1300
        // units.
        sum += Currency::FromDouble(0.1);
        drift += 0.1;
    }
    EXPECT_EQ(sum, Currency::FromInt(1300));
    EXPECT_NE(drift, 1300.0);
    EXPECT_EQ(Currency::FromDouble(2.00005).scaled, 20001);   // half away from zero
    EXPECT_EQ(Currency::FromDouble(-2.00005).scaled, -20001);
    EXPECT_EQ(Currency::FromDouble(51.4).ToPlainString(), QStringLiteral("51.4"));
    EXPECT_THROW(Currency::FromDouble(1e300), EConvertError);
}

TEST(Currency, FromDoubleReadsEveryValueAsItsFifteenDigitsSay)
{
    // The reading by its 15 significant digits, rounded half away from zero at the fourth place, against
    // which a quicker path must give the same on values near and away from a whole ten-thousandth.
    const auto porTexto = [](double v) {
        const double limpio = QString::number(v, 'g', 15).toDouble() * 10000;
        return static_cast<std::int64_t>(limpio < 0 ? -std::floor(-limpio + 0.5) : std::floor(limpio + 0.5));
    };
    std::mt19937_64 azar(20270103);
    std::uniform_int_distribution<std::int64_t> escalado(-99999999999999, 99999999999999);
    std::uniform_real_distribution<double> ruido(-1e-7, 1e-7);
    for (int i = 0; i < 200000; ++i) {
        const std::int64_t n = escalado(azar) >> (i % 40);
        for (double v : {n / 10000.0, n / 10000.0 + ruido(azar), (n + 0.5) / 10000.0, n / 1000.0 + 0.00004999999,
                         std::nextafter(n / 10000.0, 1e300), std::nextafter(n / 10000.0, -1e300)}) {
            if (std::fabs(v) >= 922337203685477.0)
                continue;
            ASSERT_EQ(Currency::FromDouble(v).scaled, porTexto(v)) << QString::number(v, 'g', 17).toStdString();
        }
    }
}
