// TField values: what a typed text or a value becomes in each field type, what is refused, and the
// texts a grid shows.

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// Exercises typed fields of an in-memory client dataset by assigning to them and reading back the
// value, its variant type and its texts. The fixture builds one column per tested type and leaves
// the dataset on a freshly appended row, so tests write to fields directly and nothing is posted.
// Several tests change the global FormatSettings() first, because both parsing and display depend
// on it.
class FieldTest : public ::testing::Test
{
protected:
    FieldTest()
    {
        // Size counts only for the two bounded text columns, ST (5) and FX (3); the others pass 0.
        const struct
        {
            const char *name;
            TFieldType type;
            int size;
        } defs[] = {
            {"SM", TFieldType::ftSmallint, 0}, {"IN", TFieldType::ftInteger, 0},  {"LG", TFieldType::ftLargeint, 0},
            {"FL", TFieldType::ftFloat, 0},    {"CU", TFieldType::ftCurrency, 0}, {"DT", TFieldType::ftDate, 0},
            {"DTT", TFieldType::ftDateTime, 0}, {"BO", TFieldType::ftBoolean, 0}, {"ST", TFieldType::ftString, 5},
            {"FX", TFieldType::ftFixedChar, 3}, {"ME", TFieldType::ftMemo, 0},    {"BL", TFieldType::ftBlob, 0},
            {"BY", TFieldType::ftByte, 0},
        };
        for (const auto &d : defs)
            ds.FieldDefs.Add(QString::fromLatin1(d.name), d.type, d.size);
        ds.CreateDataSet();
        // Opens a new row for editing. Without it the tests would have no row to assign to, and
        // NullReadsAsEmptyAndZero relies on its fields starting out null.
        ds.Append();
    }

    TField &F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }

    TClientDataSet ds;
    FormatSettingsGuard guard;
};

TEST_F(FieldTest, TypedTextBecomesTheFieldsValue)
{
    // Must come before the first assignment: the cases are written with a decimal comma and
    // day-first dates, so "1234,5" has to parse as 1234.5.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    struct Case
    {
        const char *field;
        const char *text;
        int varType;
        const char *asString;   // what AsString reads back
    };
    // Mostly limits: the lowest smallint, the highest integer and byte, a leap day, and the
    // smallest currency step. 9007199254740993 is 2^53 + 1, which a double cannot represent, so a
    // detour through floating point would read back a different number. "abcdefgh" is cut to the 5
    // characters of ST without an error.
    const Case cases[] = {
        {"SM", " 12 ", varSmallint, "12"},
        {"SM", "-32768", varSmallint, "-32768"},
        {"IN", "2147483647", varInteger, "2147483647"},
        {"LG", "9007199254740993", varInt64, "9007199254740993"},
        {"FL", "1234,5", varDouble, "1234,5"},
        {"CU", "0,0001", varCurrency, "0,0001"},
        {"DT", "29/02/2020", varDate, "29/02/2020"},
        {"DTT", "01/03/2021 14:05:00", varDate, "01/03/2021 14:05:00"},
        {"BO", "S", varBoolean, "True"},
        {"BO", "false", varBoolean, "False"},
        {"ST", "abcdefgh", varString, "abcde"},
        {"FX", "x", varString, "x"},
        {"BY", "255", varByte, "255"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- '%2'").arg(QString::fromLatin1(c.field), QString::fromLatin1(c.text)).toStdString());
        F(c.field).AsString = QString::fromUtf8(c.text);
        // The variant type is checked besides the text, since a number kept as a string could read
        // back the same.
        EXPECT_EQ(F(c.field).Value().VarType(), c.varType);
        EXPECT_EQ(F(c.field).AsString(), QString::fromUtf8(c.asString));
    }
}

TEST_F(FieldTest, ValuesThatCannotBeHeldAreRefusedAndTheOldOneStays)
{
    // Gives SM, BY and DT a value that a refused assignment could destroy. BO is left null, so its
    // case checks that null survives too.
    F("SM").AsInteger = 7;
    F("BY").AsInteger = 7;
    F("DT").AsDateTime = EncodeDate(2020, 1, 1);
    struct Case
    {
        const char *field;
        std::function<void(TField &)> set;
    };
    // Covers a value out of range (40000 is above 32767, -1 below a byte's 0), a fraction in an
    // integer field, words, a day that April lacks, and a variant of the wrong type.
    const Case cases[] = {
        {"SM", [](TField &f) { f.AsInteger = 40000; }},
        {"SM", [](TField &f) { f.AsString = QStringLiteral("1,5"); }},
        {"SM", [](TField &f) { f.AsString = QStringLiteral("doce"); }},
        {"BY", [](TField &f) { f.AsInteger = -1; }},
        {"DT", [](TField &f) { f.AsString = QStringLiteral("31/04/2020"); }},
        {"DT", [](TField &f) { f.AsString = QStringLiteral("mañana"); }},
        {"DT", [](TField &f) { f.Value = Variant(true); }},
        {"BO", [](TField &f) { f.AsString = QStringLiteral("quizás"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // A copy taken before the failing assignment; comparing type and value afterwards shows
        // that nothing was half written.
        const Variant before = F(c.field).Value();
        EXPECT_THROW(c.set(F(c.field)), EConvertError);
        EXPECT_EQ(F(c.field).Value().VarType(), before.VarType());
        EXPECT_TRUE(F(c.field).Value() == before);
    }
    // The loop has already proved that this assignment throws; here only the message matters,
    // which must name the field.
    try {
        F("SM").AsInteger = 40000;
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'SM'"))) << qPrintable(e.Message());
    }
}

TEST_F(FieldTest, NullReadsAsEmptyAndZero)
{
    for (TField *f : ds.Fields) {
        SCOPED_TRACE(qPrintable(f->FieldName()));
        EXPECT_TRUE(f->IsNull());
        EXPECT_EQ(f->AsString(), QString());
        EXPECT_EQ(f->DisplayText(), QString());
    }
    // Numeric and boolean reads of a null give 0 and false instead of throwing, so callers that
    // care must ask IsNull().
    EXPECT_EQ(F("IN").AsInteger(), 0);
    EXPECT_EQ(F("FL").AsFloat(), 0.0);
    EXPECT_FALSE(F("BO").AsBoolean());
    F("IN").AsInteger = 5;
    F("IN").AsString = QStringLiteral("  ");   // blank clears a number
    EXPECT_TRUE(F("IN").IsNull());
    F("ST").AsString = QString();
    EXPECT_FALSE(F("ST").IsNull());            // an empty text is a value
}

TEST_F(FieldTest, DisplayTexts)
{
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    F("FL").AsFloat = 1234.5;
    F("CU").AsFloat = 1234.5;
    F("DTT").AsDateTime = EncodeDate(2021, 3, 1) + EncodeTime(14, 5, 0, 0);
    F("BO").AsBoolean = true;
    // The length is passed explicitly so that the array holds exactly these two raw bytes.
    F("BL").AsBytes = QByteArray("\x01\x02", 2);
    F("ME").AsString = QStringLiteral("línea");
    EXPECT_EQ(F("FL").DisplayText(), QStringLiteral("1234,5"));
    EXPECT_EQ(F("CU").DisplayText(), QStringLiteral("1.234,50"));
    // In a format string the comma and the point are placeholders, replaced by the current
    // separators: 1234.5 comes out as 1.234,50 here.
    F("FL").SetDisplayFormat(QStringLiteral("#,###.00"));
    EXPECT_EQ(F("FL").DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(F("FL").Text(), QStringLiteral("1234,5"));   // editing shows the plain number
    F("FL").SetEditFormat(QStringLiteral("0.0"));
    EXPECT_EQ(F("FL").Text(), QStringLiteral("1234,5"));
    EXPECT_EQ(F("DTT").DisplayText(), QStringLiteral("01/03/2021 14:05:00"));
    // In display formats mm is the month and nn the minutes, so 14:05 needs hh:nn.
    F("DTT").SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    EXPECT_EQ(F("DTT").DisplayText(), QStringLiteral("01/03/2021 14:05"));
    EXPECT_EQ(F("BO").DisplayText(), QStringLiteral("True"));
    EXPECT_EQ(F("BL").DisplayText(), QStringLiteral("(BLOB)"));
    EXPECT_EQ(F("ME").DisplayText(), QStringLiteral("línea"));
    // Assigning Text goes through this handler, which stores the result through AsString. That
    // inner assignment must not lead back to OnSetText, or the handler would call itself without
    // end.
    F("ST").OnSetText = [](TField *f, const QString &text) { f->AsString = text.trimmed().toUpper(); };
    F("ST").Text = QStringLiteral(" ab ");
    EXPECT_EQ(F("ST").AsString(), QStringLiteral("AB"));
}

TEST_F(FieldTest, ValidationSeesTheNewValueAndChangeRunsAfter)
{
    QStringList seen;
    // Assigned before the handlers exist, so it leaves no entry in the log.
    F("IN").AsInteger = 1;
    F("IN").OnValidate = [&](TField *f) {
        // While validating, the field already reads as the new value (50, not 1). OldValue() is
        // still null, logged as -1, because the row was never posted and the earlier 1 does not
        // count as old.
        seen << QStringLiteral("validate %1 (old %2)").arg(f->AsInteger()).arg(f->OldValue().IsNull() ? -1 : 0);
        if (f->AsInteger() > 100)
            throw EDatabaseError(QStringLiteral("Máximo 100"));
    };
    F("IN").OnChange = [&](TField *f) { seen << QStringLiteral("change %1").arg(f->AsInteger()); };
    F("IN").AsInteger = 50;
    // The throw comes after validation and before the change event: 500 is logged by validate
    // only, and the field goes back to 50.
    EXPECT_THROW(F("IN").AsInteger = 500, EDatabaseError);
    EXPECT_EQ(F("IN").AsInteger(), 50);
    EXPECT_EQ(seen, (QStringList{"validate 50 (old -1)", "change 50", "validate 500 (old -1)"}));
}

} // namespace
} // namespace zelto
