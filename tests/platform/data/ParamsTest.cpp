// TParams: markers of a command text, re-parsing that keeps values, typed setters, by name and position.

#include "platform/core/Exceptions.h"
#include "platform/data/Params.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// Checks how TParams derives parameters from a command text and how values get in and out of them.
// Markers are found by scanning the text, ParseSQL turns them into a parameter list, and values
// are then set one at a time, by a list of names, or from a transferable ParamValues list. Names
// match without regard to case throughout. Each test builds its own objects, so their order does
// not matter.
TEST(Params, MarkersOfACommandText)
{
    struct Case
    {
        const char *sql;
        const char *names;   // distinct, in order of first appearance
    };
    // A colon starts a marker only outside quotes and comments, and not when it is doubled
    // (x::text) or followed by a digit (12:30). The doubled quote in 'it''s :NO' does not end the
    // literal, so NO stays text. :A and :a count as one name, listed as first spelled.
    const Case cases[] = {
        {"select * from nm_dipre where cod_empr = :PSM_COD_EMPR and cod_empl = :P_COD_EMPL", "PSM_COD_EMPR,P_COD_EMPL"},
        {"where a = :A or b = :a or c = :B", "A,B"},
        {"where nom = ':NO' and x = \"col:NO\" and y = :SI", "SI"},
        {"where a = 'it''s :NO' and b = :SI", "SI"},
        {"select x::text, :P1 -- :COMENTARIO\nfrom t /* :OTRO */ where h = '12:30'", "P1"},
        {"where hora = 12:30 and f = :F", "F"},
        {"where a = :$X and b=:Y1", "$X,Y1"},
        {"no markers here", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(TParams::ParamNames(QString::fromLatin1(c.sql)).join(QLatin1Char(',')), QString::fromLatin1(c.names));
    }
    // Unlike ParamNames, FindMarkers reports repeated names again. Positions count from 0 and
    // point at the colon, which the length includes: the second :X starts at 15 and is 2 long.
    const QVector<TParamMarker> m = TParams::FindMarkers(QStringLiteral("a = :X and b = :X"));
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[1].position, 15);
    EXPECT_EQ(m[1].length, 2);
}

TEST(Params, ReparsingKeepsSameNamedParameters)
{
    TParams p;
    p.ParseSQL(QStringLiteral("where a = :A and b = :B"));
    p.ParamByName(QStringLiteral("A")).AsSmallInt = 7;
    p.ParamByName(QStringLiteral("B")).AsString = QStringLiteral("x");
    // The list follows the new text: C comes first and is null, A keeps its type and value
    // although now written :a, and B is dropped.
    p.ParseSQL(QStringLiteral("where c = :C and a = :a"));
    ASSERT_EQ(p.Count(), 2);
    EXPECT_EQ(p[0].Name(), QStringLiteral("C"));
    EXPECT_TRUE(p[0].IsNull());
    EXPECT_EQ(p[1].DataType(), TFieldType::ftSmallint);
    EXPECT_EQ(p[1].AsInteger(), 7);
    EXPECT_EQ(p.FindParam(QStringLiteral("B")), nullptr);
    try {
        p.ParamByName(QStringLiteral("B"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parámetro 'B' no encontrado"));
    }
    EXPECT_THROW(p[2], EListError);
}

TEST(Params, TypedSettersDeclareTheType)
{
    TParams p;
    p.CreateParam(TFieldType::ftUnknown, QStringLiteral("X"));
    // The setters below capture this reference, so the parameter list must not be rebuilt while
    // they are in use.
    TParam &x = p[0];
    struct Case
    {
        std::function<void()> set;
        TFieldType type;
    };
    // All cases act on the same parameter, so each setter must also replace the type left by the
    // one before.
    const Case cases[] = {
        {[&] { x.AsSmallInt = 70000; }, TFieldType::ftSmallint},
        {[&] { x.AsInteger = 5; }, TFieldType::ftInteger},
        {[&] { x.AsFloat = 1.5; }, TFieldType::ftFloat},
        {[&] { x.AsCurrency = Currency::FromInt(3); }, TFieldType::ftCurrency},
        {[&] { x.AsDate = EncodeDate(2020, 1, 2) + 0.5; }, TFieldType::ftDate},
        {[&] { x.AsDateTime = EncodeDate(2020, 1, 2) + 0.5; }, TFieldType::ftDateTime},
        {[&] { x.AsBoolean = true; }, TFieldType::ftBoolean},
        {[&] { x.AsString = QStringLiteral("s"); }, TFieldType::ftString},
    };
    for (const Case &c : cases) {
        c.set();
        EXPECT_EQ(x.DataType(), c.type);
    }
    x.AsSmallInt = 70000;
    EXPECT_EQ(x.AsInteger(), 70000 - 65536);   // cut to 16 bits, as Delphi does
    // The half day is noon; a date parameter drops it and reads back as midnight.
    x.AsDate = EncodeDate(2020, 1, 2) + 0.5;
    EXPECT_EQ(x.AsDateTime(), EncodeDate(2020, 1, 2));

    // Without a declared type the parameter takes it from the first value, a double here, and
    // Clear() removes the value but keeps that type.
    TParam undeclared(QStringLiteral("U"));
    undeclared.Value = Variant(2.5);
    EXPECT_EQ(undeclared.DataType(), TFieldType::ftFloat);
    undeclared.Clear();
    EXPECT_TRUE(undeclared.IsNull());
    EXPECT_EQ(undeclared.DataType(), TFieldType::ftFloat);
}

TEST(Params, ValuesByNameListsAndComparison)
{
    TParams a, b;
    a.ParseSQL(QStringLiteral(":E :C :N"));
    // Names and array elements pair up by position: E gets 1, C gets "A-1", N gets null.
    a.SetParamValues(QStringLiteral("E;C;N"), Variant(QVector<Variant>{Variant(1), Variant("A-1"), Variant::Null()}));
    const Variant v = a.ParamValuesOf(QStringLiteral("E;C"));
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v[1].ToString(), QStringLiteral("A-1"));
    b.Assign(a);
    EXPECT_TRUE(a.IsEqual(b));
    // Names ignore case but values do not: "A-1" and "a-1" make the lists differ.
    b.ParamByName(QStringLiteral("C")).AsString = QStringLiteral("a-1");
    EXPECT_FALSE(a.IsEqual(b));
    const ParamValues wire = a.ToParamValues();
    ASSERT_EQ(wire.size(), 3);
    EXPECT_EQ(wire[0].name, QStringLiteral("E"));
    EXPECT_TRUE(wire[2].value.IsNull());
    b.AssignParamValues({ParamValue{QStringLiteral("n"), TFieldType::ftInteger, Variant(9)}});
    EXPECT_EQ(b.ParamByName(QStringLiteral("N")).AsInteger(), 9);
}

} // namespace
} // namespace zelto
