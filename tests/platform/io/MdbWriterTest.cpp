// The Access (Jet 4) writer, read back with mdbtools' own readers: the table is listed, its schema has
// the mapped types, and mdb-export gives back every value.
#include "platform/io/MdbWriter.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// Result of one command: on success texto is its standard output, on failure its error output is
// added so that a failed check can print it.
struct Salida
{
    bool ok = false;
    QString texto;
};

// Takes the program as the first element and its arguments as the rest, with no shell between, so
// tabs and percent signs in arguments arrive unchanged.
Salida mdb(const QStringList &args)
{
    QProcess p;
    p.start(args.first(), args.mid(1));
    Salida s;
    // All three conditions count: the program started and ended within 60000 ms, it did not crash,
    // and it returned 0. A tool that is not installed fails the first one.
    s.ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    s.texto = QString::fromUtf8(p.readAllStandardOutput());
    if (!s.ok)
        s.texto += QString::fromUtf8(p.readAllStandardError());
    return s;
}

//! The table's rows as mdb-export gives them: tab-separated, unquoted, nulls as "NULL", blobs in hex,
//! date-times in full.
QList<QStringList> exportar(const QString &archivo, const QString &tabla)
{
    const Salida s = mdb({QStringLiteral("mdb-export"), QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"),
                          QStringLiteral("\t"), QStringLiteral("-0"), QStringLiteral("NULL"), QStringLiteral("-b"),
                          QStringLiteral("hex"), QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), archivo, tabla});
    EXPECT_TRUE(s.ok) << s.texto.toStdString();
    QList<QStringList> filas;
    // Skipping empty parts drops the piece after the last newline. Splitting this way relies on
    // test values that contain no tabs or line breaks.
    for (const QString &linea : s.texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        filas << linea.split(QLatin1Char('\t'));
    return filas;
}

// One column of each kind. The rows of EveryTypeReadsBackWithMdbtools list their values in this
// same order, and the result checks use the position, such as 8 for the text and 10 for the blob,
// so a new column belongs at the end.
QList<MdbColumn> todosLosTipos()
{
    return {{QStringLiteral("IND_ACTI"), MdbType::Boolean},  {QStringLiteral("NRO_BYTE"), MdbType::Byte},
            {QStringLiteral("NRO_CORT"), MdbType::Integer},  {QStringLiteral("NRO_LARG"), MdbType::Long},
            {QStringLiteral("VAL_MONE"), MdbType::Currency}, {QStringLiteral("VAL_SIMP"), MdbType::Single},
            {QStringLiteral("VAL_DOBL"), MdbType::Double},   {QStringLiteral("FEC_HORA"), MdbType::DateTime},
            {QStringLiteral("NOM_EMPL"), MdbType::Text, 255}, {QStringLiteral("OBS_LARG"), MdbType::Memo},
            {QStringLiteral("IMG_FOTO"), MdbType::Ole}};
}

class MdbWriterTest : public ::testing::Test
{
protected:
    // Must stay declared before archivo, whose initializer calls it; members are initialized in
    // order of declaration.
    QTemporaryDir dir;
    QString archivo = dir.filePath(QStringLiteral("exportado.mdb"));
};

} // namespace

TEST_F(MdbWriterTest, EveryTypeReadsBackWithMdbtools)
{
    MdbWriter w(QStringLiteral("NM_DIPRE"), todosLosTipos());
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const QByteArray blob("\x00\x01\x7f\x80\xff", 5);
    // The pattern takes on all 256 byte values, since 7 is odd, and at 10000 bytes the blob is
    // longer than two 4096-byte pages.
    QByteArray blobLargo(10000, '\0');
    for (int i = 0; i < blobLargo.size(); ++i)
        blobLargo[i] = char(i * 7);
    const QString memoLargo = QString(3000, QChar(0xF1)) + QStringLiteral("fin");       // one LVAL row
    const QString memoEncadenado = QString(9000, QChar('x')) + QStringLiteral("Ü");    // chained over pages
    // 2049-07-18 08:00: after 2038; 45000.5 = 2023-03-15 12:00.
    w.AddRow({true, qint64(255), qint64(-32768), qint64(-2147483648LL), qint64(-9223372036854775807LL), 1.5,
              9007199254740992.0, 54622.0 + 1.0 / 3.0, QStringLiteral("Ñandú “€” áéíóú"), QStringLiteral("corto"), blob},
             1);
    // A row of nulls, except for the yes/no column, which gets false: the schema below lists it as
    // NOT NULL, and the export shows it as 0.
    w.AddRow({false, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QVariant()},
             2);
    // Upper limits of the integer types. Currency is passed as a whole number of ten-thousandths,
    // so 9223372036854775807 must come back as 922337203685477.5807.
    w.AddRow({true, qint64(0), qint64(32767), qint64(2147483647), qint64(9223372036854775807LL), -3.25e30,
              -1.0 / 3.0, 45000.5, QString(255, QChar(0xE9)), memoLargo, blobLargo},
             3);
    // Zeros and empty values: a stored 0 must not be confused with a null, and the memo here is
    // the one long enough to be chained.
    w.AddRow({true, qint64(7), qint64(0), qint64(0), qint64(0), 0.0, 1e300, 0.0, QStringLiteral(""), memoEncadenado, QByteArray()}, 4);
    w.Save(archivo);

    EXPECT_EQ(mdb({QStringLiteral("mdb-ver"), archivo}).texto.trimmed(), QStringLiteral("JET4"));
    // Exactly one name is expected, so the writer's system tables must not be listed as user
    // tables.
    EXPECT_EQ(mdb({QStringLiteral("mdb-tables"), QStringLiteral("-1"), archivo}).texto.trimmed(), QStringLiteral("NM_DIPRE"));
    const Salida esquema = mdb({QStringLiteral("mdb-schema"), archivo});
    ASSERT_TRUE(esquema.ok) << esquema.texto.toStdString();
    for (const char *linea : {"[IND_ACTI]\t\t\tBoolean NOT NULL", "[NRO_BYTE]\t\t\tByte", "[NRO_CORT]\t\t\tInteger",
                              "[NRO_LARG]\t\t\tLong Integer", "[VAL_MONE]\t\t\tCurrency", "[VAL_SIMP]\t\t\tSingle",
                              "[VAL_DOBL]\t\t\tDouble", "[FEC_HORA]\t\t\tDateTime", "[NOM_EMPL]\t\t\tText (255)",
                              "[OBS_LARG]\t\t\tMemo/Hyperlink", "[IMG_FOTO]\t\t\tOLE"})
        EXPECT_TRUE(esquema.texto.contains(QString::fromUtf8(linea))) << linea << "\n" << esquema.texto.toStdString();

    const QList<QStringList> filas = exportar(archivo, QStringLiteral("NM_DIPRE"));
    ASSERT_EQ(filas.size(), 4);
    // Lower limits and mixed text. 54622 and a third is 2049-07-18 at 08:00, a third of a day
    // being eight hours, and 9007199254740992 is 2 to the 53rd, so a loss of precision in the
    // double would show.
    EXPECT_EQ(filas[0], (QStringList{"1", "255", "-32768", "-2147483648", "-922337203685477.5807", "1.5", "9007199254740992",
                                     "2049-07-18 08:00:00", QStringLiteral("Ñandú “€” áéíóú"), "corto", "00017F80FF"}));
    EXPECT_EQ(filas[1], (QStringList{"0", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}));
    // The short fields are compared as a group; the long text, memo and blob follow one by one, so
    // a mismatch points at a single field.
    EXPECT_EQ(filas[2].mid(0, 8), (QStringList{"1", "0", "32767", "2147483647", "922337203685477.5807", "-3.25e+30",
                                               "-0.3333333333333333", "2023-03-15 12:00:00"}));
    EXPECT_EQ(filas[2][8], QString(255, QChar(0xE9)));
    EXPECT_EQ(filas[2][9], memoLargo);
    EXPECT_EQ(filas[2][10], QString::fromLatin1(blobLargo.toHex().toUpper()));
    EXPECT_EQ(filas[3][6], QStringLiteral("1e+300"));
    EXPECT_EQ(filas[3][8], QStringLiteral("NULL")); // mdbtools shows a zero-length text as a null
    EXPECT_EQ(filas[3][9], memoEncadenado);
}

TEST_F(MdbWriterTest, DatesBefore1900AreStoredAsJetKeepsThem)
{
    // mdbtools shows no date before 30 December 1899 (its reader stops at negative day counts), so the
    // stored value is read from the row itself: a table of one date column has its first row at the end
    // of its first data page, after the column count.
    MdbWriter w(QStringLiteral("FECHAS"), {{QStringLiteral("FEC_NACI"), MdbType::DateTime}});
    // A quarter is exact in binary, so the value read back can be compared for equality and not
    // just for closeness.
    const double d1850 = -18204.25; // 1 March 1850, 06:00, as the day count keeps it
    w.AddRow({d1850}, 1);
    w.Save(archivo);
    // The row must be counted even though its date is not shown, which tells a missing row apart
    // from a date the reader leaves out.
    ASSERT_EQ(exportar(archivo, QStringLiteral("FECHAS")).size(), 1);
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray todo = f.readAll();
    // Pages are 4096 bytes and numbered from zero, so this is the start of page 5. Its first byte
    // must be 1, the mark of a data page; if the writer's page layout changes, that check fails
    // before a wrong place is read as a date.
    const qsizetype pagina = 5 * 4096;
    ASSERT_EQ(todo[pagina], '\x01');
    double leido = 0;
    // Rows fill a page from its end. This one takes 11 bytes: 2 for the column count, 8 for the
    // double and 1 for the null mask. The double therefore starts 9 bytes before the end of the
    // page, at 20480 + 4087 = 24567. Copying the bytes avoids an unaligned read.
    std::memcpy(&leido, todo.constData() + pagina + 4096 - 11 + 2, sizeof leido);
    EXPECT_EQ(leido, d1850);
}

TEST_F(MdbWriterTest, TenThousandRowsReadBackEqual)
{
    MdbWriter w(QStringLiteral("NM_DDIPR"), {{QStringLiteral("RMT_CONS"), MdbType::Long},
                                             {QStringLiteral("NOM_EMPL"), MdbType::Text, 60},
                                             {QStringLiteral("NOM_RELL"), MdbType::Text, 255},
                                             {QStringLiteral("VAL_SALA"), MdbType::Currency},
                                             {QStringLiteral("OBS_CONS"), MdbType::Memo}});
    QList<QStringList> esperadas;
    for (int i = 1; i <= 10000; ++i) {
        // Names long enough that the table passes the 512 pages an inline usage map covers.
        const QString nombre = QStringLiteral("Empleado %1 Núñez de la Peña y Ávila").arg(i);
        // Every hundredth row gets a memo of 1500 characters and the others a short one, so both
        // sizes are mixed among the same pages.
        const QString obs = i % 100 == 0 ? QString(1500, QChar('a' + i % 26)) : QStringLiteral("obs %1").arg(i);
        const QString relleno = QString(200, QChar('a' + i % 26));
        w.AddRow({qint64(i), nombre, relleno, qint64(i) * 12345, obs}, i);
        // Builds the decimal text from whole numbers, with no rounding. Row 13 stores 13 * 12345 =
        // 160485, which is 16 and a remainder of 485, padded to four digits as 16.0485. The
        // largest product, 123450000, still fits an int.
        esperadas << QStringList{QString::number(i), nombre, relleno, QStringLiteral("%1.%2").arg(i * 12345 / 10000).arg(i * 12345 % 10000, 4, 10, QLatin1Char('0')), obs};
    }
    EXPECT_EQ(w.RowCount(), 10000);
    w.Save(archivo);
    // Makes sure the data really passed the 512-page mark; with shorter rows the test would go on
    // passing without reaching that case.
    EXPECT_GT(QFileInfo(archivo).size(), 600 * 4096);
    const QList<QStringList> filas = exportar(archivo, QStringLiteral("NM_DDIPR"));
    ASSERT_EQ(filas.size(), esperadas.size());
    // Asserting inside the loop stops at the first wrong row instead of printing thousands of
    // differences.
    for (int i = 0; i < filas.size(); ++i)
        ASSERT_EQ(filas[i], esperadas[i]) << "row " << i + 1;
}

TEST_F(MdbWriterTest, ValuesTheFormatCannotHoldAreRefusedNamingColumnAndRow)
{
    // Each case is a column, a value it cannot hold and the reason expected in the message.
    // Several sit just past the limit: 11 characters where 10 fit, -1 for a byte, and 1 shifted by
    // 31 bits, which is 2147483648, one more than a Long can hold. Access dates run from the year
    // 100 to 9999, which both day counts miss.
    const struct
    {
        MdbColumn columna;
        QVariant valor;
        const char *mensaje;
    } casos[] = {
        {{QStringLiteral("NOM_EMPL"), MdbType::Text, 10}, QString(11, QChar('a')), "el texto tiene 11 caracteres y la columna admite 10"},
        {{QStringLiteral("FEC_NACI"), MdbType::DateTime}, -700000.0, "la fecha está fuera del rango de MS Access"},
        {{QStringLiteral("FEC_NACI"), MdbType::DateTime}, 3000000.0, "la fecha está fuera del rango de MS Access"},
        {{QStringLiteral("NRO_CORT"), MdbType::Integer}, qint64(40000), "40000 está fuera del rango de un entero"},
        {{QStringLiteral("NRO_LARG"), MdbType::Long}, qint64(1) << 31, "2147483648 está fuera del rango de un entero largo"},
        {{QStringLiteral("NRO_BYTE"), MdbType::Byte}, qint64(-1), "-1 está fuera del rango de un byte"},
        {{QStringLiteral("VAL_DOBL"), MdbType::Double}, std::numeric_limits<double>::infinity(), "el valor no es un número"},
    };
    for (const auto &c : casos) {
        MdbWriter w(QStringLiteral("T"), {c.columna});
        // A good row goes in first, so the error has to name record 2, and the count afterwards
        // shows that the refused row was not kept.
        w.AddRow({QVariant()}, 1);
        try {
            w.AddRow({c.valor}, 2);
            // Reports the missing exception but lets the remaining cases run, which a fatal
            // failure would not.
            ADD_FAILURE() << c.mensaje;
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se puede exportar a MS Access el registro 2, columna \"%1\": ")
                                                   .arg(c.columna.name)))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.mensaje))) << e.Message().toStdString();
        }
        EXPECT_EQ(w.RowCount(), 1);
    }
}

TEST_F(MdbWriterTest, ARowTooLongForAPageIsRefusedNamingItsWidestText)
{
    QList<MdbColumn> columnas;
    QList<QVariant> valores;
    for (int i = 0; i < 9; ++i) {
        columnas << MdbColumn{QStringLiteral("TXT_%1").arg(i), MdbType::Text, 255};
        // Each text is within its own limit of 255, but together they have 8 * 230 + 255 = 2095
        // characters, or 4190 bytes at two bytes each, more than a 4096-byte page. Column 4 is the
        // widest, so it is the one the message must name.
        valores << QString(i == 4 ? 255 : 230, QChar('x'));
    }
    MdbWriter w(QStringLiteral("ANCHA"), columnas);
    // The inner handler checks the message and throws again, so the outer macro still sees the
    // exception and its type; a row that is accepted fails the test too.
    EXPECT_THROW(
        {
            try {
                w.AddRow(valores, 7);
            } catch (const EConvertError &e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("registro 7, columna \"TXT_4\""))) << e.Message().toStdString();
                throw;
            }
        },
        EConvertError);
    EXPECT_EQ(w.RowCount(), 0);
}

TEST_F(MdbWriterTest, AFailedSaveLeavesTheOldFileAsItWas)
{
    MdbWriter w(QStringLiteral("T"), {{QStringLiteral("A"), MdbType::Long}});
    w.AddRow({qint64(1)}, 1);
    // The folder no does not exist, and Save is expected to fail rather than create it.
    EXPECT_THROW(w.Save(dir.filePath(QStringLiteral("no/existe.mdb"))), EInOutError);
    // An existing file keeps its contents when saving fails.
    QFile viejo(archivo);
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("anterior");
    viejo.close();
    // Without write permission on the folder no new file can be created in it, though the old file
    // itself stays writable. Save must therefore fail instead of falling back to overwriting that
    // file in place.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(dir.path()).isWritable()) // root writes anyway; the check needs a folder it cannot
        GTEST_SKIP() << "running with rights over every folder";
    EXPECT_THROW(w.Save(archivo), EInOutError);
    // Permissions are given back so that the temporary folder can be removed when the fixture
    // ends.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(viejo.open(QIODevice::ReadOnly));
    EXPECT_EQ(viejo.readAll(), QByteArray("anterior"));
}

TEST_F(MdbWriterTest, ManyColumnsSpanSeveralDefinitionPages)
{
    QList<MdbColumn> columnas;
    QList<QVariant> valores;
    QStringList esperados;
    for (int i = 0; i < 120; ++i) {
        // Each name has 28 characters, 56 bytes in the two-byte text of Jet 4, so 120 names take
        // 6720 bytes and the table definition cannot fit in one page of 4096.
        columnas << MdbColumn{QStringLiteral("COLUMNA_CON_NOMBRE_LARGO_%1").arg(i, 3, 10, QLatin1Char('0')), MdbType::Long};
        valores << qint64(i * 1000);
        esperados << QString::number(i * 1000);
    }
    MdbWriter w(QStringLiteral("ANCHA"), columnas);
    w.AddRow(valores, 1);
    w.Save(archivo);
    const QList<QStringList> filas = exportar(archivo, QStringLiteral("ANCHA"));
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0], esperados);
}

TEST(MdbWriter, NamesAccessRefusesAreRefused)
{
    // The checks happen in the constructor, before there is a row or a file: the MSys prefix
    // belongs to system tables, a period is not allowed in a name, A and a are the same column to
    // Access, and a table needs at least one column.
    EXPECT_THROW(MdbWriter(QStringLiteral("MSysCosa"), {{QStringLiteral("A"), MdbType::Long}}), EConvertError);
    EXPECT_THROW(MdbWriter(QStringLiteral("T"), {{QStringLiteral("A.B"), MdbType::Long}}), EConvertError);
    EXPECT_THROW(MdbWriter(QStringLiteral("T"), {{QStringLiteral("A"), MdbType::Long}, {QStringLiteral("a"), MdbType::Text}}),
                 EConvertError);
    EXPECT_THROW(MdbWriter(QStringLiteral("T"), {}), EConvertError);
}
