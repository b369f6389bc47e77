// The XML data-packet format: what is written, and that every type comes back as it went.

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacketXml.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace zelto {
namespace {

// Builds the two rows shared by the writing, round-trip and file tests. Values are placed by
// position, so a new entry in defs needs a value at the same place in the first row.
DataPacket samplePacket()
{
    DataPacket p;
    const struct
    {
        const char *name;
        TFieldType type;
        int size;
    } defs[] = {
        {"COD_EMPR", TFieldType::ftSmallint, 0},    {"NRO_CONT", TFieldType::ftFixedChar, 12},
        {"NOMBRE", TFieldType::ftString, 40},       {"OBS", TFieldType::ftMemo, 0},
        {"FOTO", TFieldType::ftBlob, 0},            {"SUELDO", TFieldType::ftCurrency, 0},
        {"FACTOR", TFieldType::ftFloat, 0},         {"ACTIVO", TFieldType::ftBoolean, 0},
        {"FEC_INGR", TFieldType::ftDate, 0},        {"HORA", TFieldType::ftTime, 0},
        {"MODIF", TFieldType::ftDateTime, 0},       {"TOTAL", TFieldType::ftLargeint, 0},
        {"NOTA_UNI", TFieldType::ftWideMemo, 0},    {"PESO", TFieldType::ftBCD, 0},
    };
    for (const auto &d : defs)
        p.fields.append(FieldDef{QString::fromLatin1(d.name), d.type, d.size, false});
    p.fields[0].required = true;

    QByteArray blob;
    // Holds all 256 byte values, including zero and others that XML text cannot carry, so the
    // content comes back intact just if it is encoded.
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    // The values are those that a careless writer loses: trailing spaces, quotes, angle brackets,
    // a line break inside an attribute, and milliseconds. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, and the last currency is -0.0001, one unit of its smallest decimal.
    p.rows.append({Variant::FromSmallint(1), Variant("A-1         "),
                   Variant(QStringLiteral("Peñalolén \"ñandú\" <ü> & 'x'\nsegunda línea")),
                   Variant(QStringLiteral("Observación larga: áéíóú")), Variant(blob),
                   Variant(Currency::FromScaled(12345678)), Variant(0.1), Variant(true),
                   Variant::FromDate(EncodeDate(2019, 5, 10)), Variant::FromDate(EncodeTime(7, 5, 3, 9)),
                   Variant::FromDate(EncodeDate(2019, 5, 10) + EncodeTime(14, 30, 5, 123)),
                   Variant(std::int64_t(9007199254740993LL)), Variant(QStringLiteral("日本 ñ")),
                   Variant(Currency::FromScaled(-1))});
    // Second row: every column Null except the key, and an empty text.
    QVector<Variant> nulls(p.fields.size(), Variant::Null());
    nulls[0] = Variant::FromSmallint(-2);
    // An empty text beside the Nulls, because the two must stay different after reading.
    nulls[2] = Variant(QString());
    p.rows.append(nulls);
    return p;
}

TEST(DataPacketXml, WritesTheClientDataSetFormat)
{
    const QString xml = QString::fromUtf8(DataPacketToXml(samplePacket()));
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>")));
    // The last piece shows how the second row is told apart: a Null column has no attribute at
    // all, an empty text has an empty one. Times put three digits of milliseconds right after the
    // seconds, so 3 s and 9 ms become 03009, and scaled 12345678 is written as 1234.5678 with a
    // point.
    for (const char *piece : {
             "<DATAPACKET Version=\"2.0\">", "<METADATA>", "<FIELDS>",
             "<FIELD attrname=\"COD_EMPR\" fieldtype=\"i2\" required=\"true\"/>",
             "<FIELD attrname=\"NRO_CONT\" fieldtype=\"string\" SUBTYPE=\"FixedChar\" WIDTH=\"12\"/>",
             "<FIELD attrname=\"OBS\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>",
             "<FIELD attrname=\"SUELDO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>",
             "<FIELD attrname=\"MODIF\" fieldtype=\"dateTime\"/>", "<PARAMS/>", "<ROWDATA>",
             "COD_EMPR=\"1\"", "NRO_CONT=\"A-1         \"", "SUELDO=\"1234.5678\"", "ACTIVO=\"TRUE\"",
             "FEC_INGR=\"20190510\"", "HORA=\"07:05:03009\"", "MODIF=\"20190510T14:30:05123\"",
             "Peñalolén", "<ROW COD_EMPR=\"-2\" NOMBRE=\"\"/>"}) {
        EXPECT_TRUE(xml.contains(QString::fromUtf8(piece))) << piece;
    }
    // A declaration without an encoding means UTF-8 by the XML standard, which is how the bytes
    // are decoded above.
    EXPECT_FALSE(xml.contains(QStringLiteral("encoding=")));
}

TEST(DataPacketXml, RoundTripKeepsEveryValue)
{
    const DataPacket in = samplePacket();
    const DataPacket out = DataPacketFromXml(DataPacketToXml(in));
    ASSERT_EQ(out.fields.size(), in.fields.size());
    for (int i = 0; i < in.fields.size(); ++i) {
        SCOPED_TRACE(qPrintable(in.fields[i].name));
        EXPECT_EQ(out.fields[i].name, in.fields[i].name);
        EXPECT_EQ(out.fields[i].type, in.fields[i].type);
        EXPECT_EQ(out.fields[i].size, in.fields[i].size);
        EXPECT_EQ(out.fields[i].required, in.fields[i].required);
    }
    ASSERT_EQ(out.rows.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < in.fields.size(); ++c) {
            SCOPED_TRACE(qPrintable(QStringLiteral("row %1 %2").arg(r).arg(in.fields[c].name)));
            const Variant &a = in.rows[r][c], &b = out.rows[r][c];
            EXPECT_EQ(a.IsNull(), b.IsNull());
            if (!a.IsNull()) {
                // Equality alone would not do, since a number equals its text across types; the
                // type code must match as well.
                EXPECT_EQ(a.VarType(), b.VarType());
                EXPECT_TRUE(a == b) << qPrintable(a.DisplayText()) << " / " << qPrintable(b.DisplayText());
            }
        }
    // Columns 4 and 10 are FOTO and MODIF. The bytes are compared directly, and the date-time must
    // match exactly, without a tolerance.
    EXPECT_EQ(out.rows[0][4].ToBytes(), in.rows[0][4].ToBytes());
    EXPECT_EQ(out.rows[0][10].ToDateTime(), in.rows[0][10].ToDateTime());
}

TEST(DataPacketXml, ReadsTheLenientForms)
{
    // These spellings differ from what the writer produces: dates with dashes, a point before the
    // milliseconds and 1 for true. The unknown type cosa.rara is read as text, and RowState has no
    // field of its own, so it must not disturb the columns.
    const QByteArray xml =
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"F\" fieldtype=\"date\"/><FIELD attrname=\"T\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"B\" fieldtype=\"boolean\"/><FIELD attrname=\"X\" fieldtype=\"cosa.rara\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" F=\"2019-05-10\" T=\"2019-05-10T14:30:05.250\" B=\"1\" X=\"texto\"/>"
        "</ROWDATA></DATAPACKET>";
    const DataPacket p = DataPacketFromXml(xml);
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.rows[0][0].ToDateTime(), EncodeDate(2019, 5, 10));
    // Date-times count in days, so 1e-9 is about 0.09 ms, enough to catch an error of one
    // millisecond.
    EXPECT_NEAR(p.rows[0][1].ToDateTime(), EncodeDate(2019, 5, 10) + EncodeTime(14, 30, 5, 250), 1e-9);
    EXPECT_TRUE(p.rows[0][2].ToBool());
    EXPECT_EQ(p.fields[3].type, TFieldType::ftString);
    EXPECT_EQ(p.rows[0][3].ToString(), QStringLiteral("texto"));
}

TEST(DataPacketXml, MalformedInputIsRefused)
{
    // In order: no content, elements left open, a wrong root element, and well-formed XML whose
    // value is not a number for its i4 column.
    const char *bad[] = {
        "",
        "<DATAPACKET><METADATA>",
        "<OTRO/>",
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW N=\"doce\"/></ROWDATA></DATAPACKET>",
    };
    for (const char *x : bad) {
        SCOPED_TRACE(x);
        try {
            DataPacketFromXml(QByteArray(x));
            FAIL();
        } catch (const EDatabaseError &e) {
            // Syntax errors and bad values share one prefix, so a caller sees a single kind of
            // error whatever the cause.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Paquete de datos XML inválido: "))) << qPrintable(e.Message());
        }
    }
}

TEST(DataPacketXml, ClientDataSetSavesAndLoadsFiles)
{
    const QString file = QDir(test::privateRoot()).filePath(QStringLiteral("empleados.xml"));
    TClientDataSet out;
    out.LoadFromPacket(samplePacket());
    EXPECT_EQ(out.RecordCount(), 2);
    // The edit is left open on purpose: SaveToFile has to post it, or the file would hold the old
    // name.
    out.Edit();
    out.FieldByName(QStringLiteral("NOMBRE")).AsString = QStringLiteral("Ñuñoa");   // posted by the save
    out.SaveToFile(file);
    EXPECT_EQ(out.State(), dsBrowse);

    // Fields defined in code take the columns by name; the others are not loaded.
    TClientDataSet in;
    // Defined in the opposite order to the file, so a match by position would put the wrong column
    // into each field.
    in.AddField(QStringLiteral("NOMBRE"), TFieldType::ftString, 40);
    in.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
    in.LoadFromFile(file);
    EXPECT_EQ(in.FieldCount(), 2);
    EXPECT_EQ(in.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Ñuñoa"));
    EXPECT_EQ(in.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 1);
    // Rows read from a file count as original data, not as pending inserts.
    EXPECT_EQ(in.ChangeCount(), 0);

    try {
        in.LoadFromFile(file + QStringLiteral(".nada"));
        FAIL();
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede abrir el archivo ") + file + QStringLiteral(".nada"));
    }
    // Writing reports a path it cannot open with the same exception type as reading.
    EXPECT_THROW(SaveDataPacketToFile(samplePacket(), QStringLiteral("/no/existe/x.xml")), EInOutError);
}

} // namespace
} // namespace zelto
