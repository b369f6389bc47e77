/*
 * Exercises TIniFile against real files: lookups that follow Windows rules, typed reads with
 * defaults, edits that leave the rest of the text alone, and the choice of text encoding. Each
 * fixture test gets its own folder, writes exact bytes into it, works through a TIniFile and then
 * looks at the raw bytes or opens a second TIniFile on the same path. That second look matters
 * because it shows what reached the disk and not just what the first object holds in memory.
 * Writes show up on disk without a call to UpdateFile.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = test::privateRoot() + "/ini/" + info->name();
        // Leftovers of an earlier run go first; MissingFileReadsAsEmptyAndIsNotCreated, for one,
        // would fail if an old file were still there.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // Writes the bytes as given, with no text mode, so line ends and encodings are just what the
    // test spells out. The QFile closes on return, which puts the content on disk before a
    // TIniFile opens the path.
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = folder + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QString folder;
};

// One sample serves several tests, so a change here moves their expected lists. It holds on
// purpose a key repeated in another case, blanks around a value, both kinds of quotes, quotes in
// the middle of a value, a number with trailing text and a section with no entries.
const QByteArray kSample = "; comentario\n"
                           "[GRILLA]\n"
                           "ColorFilaA=clWhite\n"
                           "colorfilaa=segundo\n"
                           "ColorFoco = $00FFCC00 \n"
                           "Citado=\"  entre comillas  \"\n"
                           "Simple='S'\n"
                           "Medio=a \"b\" c\n"
                           "\n"
                           "[Numeros]\n"
                           "Entero=42\n"
                           "Hex=0x1F\n"
                           "Dolar=$10\n"
                           "Malo=12a\n"
                           "Real=3.5\n"
                           "Verdad=1\n"
                           "Falso=0\n"
                           "Fecha=15/03/2024 10:30:00\n"
                           "[Vacia]\n";

} // namespace

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated)
{
    TIniFile ini(folder + "/nada.ini");
    EXPECT_EQ(ini.ReadString("A", "B", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("A", "B", 7), 7);
    EXPECT_TRUE(ini.ReadSection("A").isEmpty());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists("A"));
    // With nothing changed, an explicit flush must not leave an empty file behind.
    ini.UpdateFile();
    EXPECT_FALSE(QFile::exists(folder + "/nada.ini"));
}

TEST_F(IniFileTest, ReadsTheWayWindowsDoes)
{
    TIniFile ini(write("a.ini", kSample));
    struct Case { const char *section, *key, *expected; };
    const Case cases[] = {
        {"GRILLA", "ColorFilaA", "clWhite"},     // the first of duplicate keys wins
        {"grilla", "COLORFILAA", "clWhite"},     // sections and keys case-insensitive
        {"GRILLA", "ColorFoco", "$00FFCC00"},    // blanks around the value dropped
        {"GRILLA", "Citado", "  entre comillas  "},
        {"GRILLA", "Simple", "S"},
        {"GRILLA", "Medio", "a \"b\" c"},
        {" GRILLA ", " ColorFoco ", "$00FFCC00"},
        {"GRILLA", "NoEsta", "<def>"},
        {"NoEsta", "ColorFoco", "<def>"},
    };
    // A default that appears nowhere in the sample tells a missing entry apart from one that was
    // found with an empty value.
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;

    // The repeated key is listed once, in the spelling of its first appearance, and the order is
    // that of the file.
    EXPECT_EQ(ini.ReadSection("grilla"), QStringList({"ColorFilaA", "ColorFoco", "Citado", "Simple", "Medio"}));
    EXPECT_EQ(ini.ReadSections(), QStringList({"GRILLA", "Numeros", "Vacia"}));
    EXPECT_EQ(ini.ReadSectionValues("Numeros").first(), "Entero=42");
    // Values come back here with their quotes already removed, as ReadString gives them: the line
    // Simple='S' is listed as Simple=S. Index 3 counts after the duplicate key is dropped.
    EXPECT_EQ(ini.ReadSectionValues("GRILLA").at(3), "Simple=S");
    EXPECT_TRUE(ini.SectionExists("vacia"));
    EXPECT_TRUE(ini.ValueExists("numeros", "ENTERO"));
    EXPECT_FALSE(ini.ValueExists("numeros", "Nada"));
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault)
{
    TIniFile ini(write("a.ini", kSample));
    EXPECT_EQ(ini.ReadInteger("Numeros", "Entero", -1), 42);
    // Both hexadecimal spellings are accepted: 0x1F is 1 * 16 + 15 = 31, and the Pascal form $10
    // is 16.
    EXPECT_EQ(ini.ReadInteger("Numeros", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("Numeros", "Dolar", -1), 16);
    // The whole value has to be a number: 12a gives the default, not the leading 12.
    EXPECT_EQ(ini.ReadInteger("Numeros", "Malo", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Numeros", "Nada", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Numeros", "Real", -1), 3.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Numeros", "Malo", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Numeros", "Verdad", false));
    EXPECT_FALSE(ini.ReadBool("Numeros", "Falso", true));
    // The default is true here, so text that is no number must hand back the default rather than
    // count as false. Any nonzero number is true, as the 42 on the next line shows.
    EXPECT_TRUE(ini.ReadBool("Numeros", "Malo", true));
    EXPECT_TRUE(ini.ReadBool("Numeros", "Entero", false));
    // The text is read day first, and the result is a day count with the time as its fraction:
    // 10:30 adds 10.5 / 24 = 0.4375.
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("Numeros", "Fecha", 0), EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("Numeros", "Malo", 5.0), 5.0);
}

TEST_F(IniFileTest, WritesKeepOrderCommentsAndOtherEntries)
{
    const QString path = write("a.ini", kSample);
    TIniFile ini(path);
    // The key is given in another case than in the file. The write has to find the existing line,
    // replace its value and keep its spelling, not append a second entry.
    ini.WriteString("grilla", "COLORFILAA", "clRed");
    ini.WriteInteger("Numeros", "Nuevo", -5);
    // The section does not exist yet, so it is created after the last one, and true is stored as
    // 1.
    ini.WriteBool("Otra", "Activo", true);
    EXPECT_EQ(ini.ReadString("GRILLA", "ColorFilaA", ""), "clRed");
    EXPECT_EQ(ini.ReadSection("GRILLA").first(), "ColorFilaA");
    EXPECT_EQ(ini.ReadSections(), QStringList({"GRILLA", "Numeros", "Vacia", "Otra"}));

    const QByteArray bytes = read(path);
    EXPECT_TRUE(bytes.startsWith("; comentario")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("ColorFilaA=clRed\n"));
    EXPECT_TRUE(bytes.contains("Nuevo=-5\n"));
    EXPECT_TRUE(bytes.contains("[Otra]\nActivo=1\n"));

    // A fresh object parses the file from disk, which shows that the edits are readable and that
    // the quoted blanks of an untouched entry survived the rewrite.
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger("numeros", "nuevo", 0), -5);
    EXPECT_EQ(again.ReadString("GRILLA", "Citado", ""), "  entre comillas  ");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    const QString path = write("a.ini", kSample);
    TIniFile ini(path);
    ini.DeleteKey("GRILLA", "colorfoco");
    ini.EraseSection("numeros");
    // Deleting from a section that does not exist is a quiet no-op, not an error.
    ini.DeleteKey("Nada", "Nada");
    EXPECT_FALSE(ini.ValueExists("GRILLA", "ColorFoco"));
    EXPECT_FALSE(ini.SectionExists("Numeros"));
    TIniFile again(path);
    EXPECT_EQ(again.ReadSections(), QStringList({"GRILLA", "Vacia"}));
    EXPECT_FALSE(again.ValueExists("GRILLA", "ColorFoco"));
}

TEST_F(IniFileTest, ReadsAndKeepsWindows1252)
{
    // "Gestión Año €" and a curly quote, as Windows writes them.
    const QString path = write("t.ini", "[MONTO]\r\nPalabra=Gesti\xF3n A\xF1o \x80 \x93x\x94\r\n");
    // Bytes such as F3 followed by a plain letter are not valid UTF-8, which lets the file be told
    // apart from a UTF-8 one. In Windows-1252, 80 is the euro sign and 93 and 94 are the curly
    // quotes.
    TIniFile ini(path);
    EXPECT_EQ(ini.Encoding(), TIniFile::TEncoding::Cp1252);
    EXPECT_EQ(ini.ReadString("MONTO", "Palabra", ""), QString::fromUtf8("Gestión Año € “x”"));
    ini.WriteString("MONTO", "Otra", QString::fromUtf8("Señor œ"));
    const QByteArray bytes = read(path);
    // The untouched line must keep its very bytes, and the new one must use the same encoding and
    // the file's CRLF ends: ñ goes out as F1 and œ as 9C.
    EXPECT_TRUE(bytes.contains("Palabra=Gesti\xF3n A\xF1o \x80 \x93x\x94\r\n")) << bytes.toHex().constData();
    EXPECT_TRUE(bytes.contains("Otra=Se\xF1or \x9C\r\n"));
    EXPECT_EQ(TIniFile(path).ReadString("monto", "otra", ""), QString::fromUtf8("Señor œ"));
}

TEST_F(IniFileTest, A1252FileTakesUtf8RatherThanLoseACharacter)
{
    const QString path = write("t.ini", "[S]\nA=Gesti\xF3n\n");
    TIniFile ini(path);
    // Windows-1252 has no arrow, so this write moves the whole file to UTF-8. The older value must
    // be converted along with it: ó, the single byte F3 before, has to read back as ó afterwards.
    ini.WriteString("S", "B", QString::fromUtf8("flecha → ok"));
    TIniFile again(path);
    EXPECT_EQ(again.Encoding(), TIniFile::TEncoding::Utf8);
    EXPECT_EQ(again.ReadString("S", "A", ""), QString::fromUtf8("Gestión"));
    EXPECT_EQ(again.ReadString("S", "B", ""), QString::fromUtf8("flecha → ok"));
}

TEST_F(IniFileTest, ReadsAndKeepsUtf8WithOrWithoutSignature)
{
    const QString plain = write("u.ini", QString::fromUtf8("[S]\nA=Gestión €\n").toUtf8());
    // The three bytes EF BB BF are the UTF-8 signature. The two files differ in having it or not,
    // and a write must neither add it to the first nor drop it from the second.
    const QString signed_ = write("b.ini", "\xEF\xBB\xBF" + QString::fromUtf8("[S]\nA=Añadir\n").toUtf8());
    TIniFile a(plain), b(signed_);
    EXPECT_EQ(a.Encoding(), TIniFile::TEncoding::Utf8);
    EXPECT_EQ(b.Encoding(), TIniFile::TEncoding::Utf8Bom);
    EXPECT_EQ(a.ReadString("s", "a", ""), QString::fromUtf8("Gestión €"));
    EXPECT_EQ(b.ReadString("s", "a", ""), QString::fromUtf8("Añadir"));
    a.WriteString("S", "B", QString::fromUtf8("ñ"));
    b.WriteString("S", "B", QString::fromUtf8("ñ"));
    EXPECT_TRUE(read(plain).contains(QString::fromUtf8("B=ñ\n").toUtf8()));
    EXPECT_FALSE(read(plain).startsWith("\xEF\xBB\xBF"));
    // The section header must follow the signature directly; a signature taken as text would
    // become part of the first line and hide the section.
    EXPECT_TRUE(read(signed_).startsWith("\xEF\xBB\xBF[S]"));
}

TEST_F(IniFileTest, AValueWrittenIsReadBackWhateverTheFileHeld)
{
    // Found by fuzzing: bytes that are no UTF-8, with a UTF-8 signature inside a line.
    const QString path = write("raro.ini", QByteArray::fromBase64("77s3pLKwCu+7v1tNT05LPWE9VA=="));
    // Separate temporary objects write and read, so the value has to pass through the file and the
    // encoding chosen for it.
    TIniFile(path).WriteString("FUZZ", "Clave", QStringLiteral("valor ñ"));
    EXPECT_EQ(TIniFile(path).ReadString("FUZZ", "Clave", "nada"), QStringLiteral("valor ñ"));
}

TEST_F(IniFileTest, ASecondWriterIsSeen)
{
    const QString path = folder + "/compartido.ini";
    // Both objects are made before the file exists, and two reads it once as missing, so an object
    // that kept its first answer would still say nada after the other one writes.
    TIniFile one(path), two(path);
    EXPECT_EQ(two.ReadString("S", "K", "nada"), "nada");
    one.WriteString("S", "K", "uno");
    EXPECT_EQ(two.ReadString("S", "K", "nada"), "uno");
    // This write must start from what one left on disk; written from an older copy, it would wipe
    // out K=uno.
    two.WriteString("S", "Otra", "dos");
    EXPECT_EQ(one.ReadSectionValues("S"), QStringList({"K=uno", "Otra=dos"}));
}

TEST_F(IniFileTest, AFailedWriteSaysWhyAndChangesNothing)
{
    // The folder of the file is a plain file: nothing can be written there.
    write("bloqueo", "x");
    TIniFile ini(folder + "/bloqueo/a.ini");
    try {
        ini.WriteString("S", "K", "v");
        FAIL() << "the write should fail";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().startsWith("No se pudo escribir el archivo")) << e.Message().toStdString();
    }
    // The refused value must not linger in memory either, or later reads would report an entry
    // that was never stored.
    EXPECT_FALSE(ini.ValueExists("S", "K"));
}

TEST_F(IniFileTest, ValuesThatWouldBreakTheFileAreRefused)
{
    const QString path = write("a.ini", "[S]\nK=1\n");
    TIniFile ini(path);
    // Each of these would change how the file reads: a line break starts a new line, an equals
    // sign in a key moves the split between key and value, a closing bracket ends the section name
    // early, and a blank key cannot be looked up.
    EXPECT_THROW(ini.WriteString("S", "K", "dos\nlineas"), EInOutError);
    EXPECT_THROW(ini.WriteString("S", "a=b", "x"), EInOutError);
    EXPECT_THROW(ini.WriteString("S]", "K", "x"), EInOutError);
    EXPECT_THROW(ini.WriteString("S", " ", "x"), EInOutError);
    // A refusal comes before anything is written, so the file is byte for byte the same.
    EXPECT_EQ(read(path), QByteArray("[S]\nK=1\n"));
}

TEST_F(IniFileTest, SystemPathsAreMappedUnderTheRoot)
{
    const QString root = ZeltoPaths::Root();
    QDir().mkpath(root + "/Version");
    QFile f(root + "/Version/Textos.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[VERSION]\nMSSQL=80\n");
    // Closed before the TIniFile opens it, since buffered bytes might otherwise not be on disk
    // yet.
    f.close();
    TIniFile ini("c:\\Zelto\\Version\\textos.ini");
    // The drive and its Zelto folder map to the root, and textos.ini is matched to the Textos.ini
    // on disk regardless of case, which a case-sensitive file system would not do by itself.
    EXPECT_EQ(ini.FileName(), root + "/Version/Textos.ini");
    EXPECT_EQ(ini.ReadInteger("VERSION", "MSSQL", 65), 80);
    // A path that climbs out of the mapped folder with two dots is refused in the constructor.
    EXPECT_THROW(TIniFile("c:\\Zelto\\..\\x.ini"), EInOutError);
}
