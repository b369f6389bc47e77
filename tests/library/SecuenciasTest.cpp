// Sequence numbers from GN_CORMT on the library's own database, numbered and random file names, files
// held by another program.

#include "library/GnLibre.h"

#include "BaseDePrueba.h"
#include "support/TestEnv.h"

#include "platform/core/Exceptions.h"
#include "platform/data/direct/SDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelto {
namespace {

// Checks how TDtmGnLibre hands out sequence numbers and output file names, judging by the rows and
// files left behind as well as by the returned values. Secuencias prepares a database, then builds
// the library, and its helpers seed and read the tables by file path instead of through the
// library object. Archivos gives each test an empty folder named after it, where files are
// created, locked or blocked before a name is asked for. Neither naming service creates the file
// it names.
class Secuencias : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruta = test::PrepararBaseLibreria(QStringLiteral("secuencias.db"));
        // Built here and not as a plain member, because a member would be constructed before SetUp
        // has prepared the database.
        lib = std::make_unique<TDtmGnLibre>();
    }
    // Packs the request in the order GenerarRMT reads it: company, table, numbered column.
    static Variant Solicitud(int empresa, const char *tabla, const char *columna)
    {
        return Variant(QVector<Variant>{empresa, tabla, columna});
    }
    // The fixed order lets a test compare the whole table with a literal list, which also exposes
    // a stray or duplicate counter row.
    QList<QVariantList> Contadores()
    {
        return test::Filas(ruta, "SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT ORDER BY COD_EMPR, NOM_TABL");
    }
    // Adds a numbered row without going through GenerarRMT, so the table can run ahead of its
    // counter.
    void Bandera(int empresa, int numero)
    {
        test::Ejecutar(ruta,
                       "INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                       "FEC_PROC, RMT_FLAG, TXT_FLAG) VALUES ('X', '2024-01-01 00:00:00', 'A', ?, 1, 'X', 'X', "
                       "'2024-01-01 00:00:00', ?, 'x')",
                       {empresa, numero});
    }

    QString ruta;
    std::unique_ptr<TDtmGnLibre> lib;
};

TEST_F(Secuencias, PrimerNumeroCreaElContador)
{
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "gn_dlogf", "RMT_FLAG")), 1);
    // The table name was passed in lower case and is stored in upper case, which is why the next
    // call finds the same counter.
    EXPECT_EQ(Contadores(), (QList<QVariantList>{{1, "GN_DLOGF", 1}}));
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")), 2) << "table names match without case";
    EXPECT_EQ(lib->GenerarRMT(Solicitud(2, "GN_DLOGF", "RMT_FLAG")), 1) << "per company";
    EXPECT_EQ(Contadores(), (QList<QVariantList>{{1, "GN_DLOGF", 2}, {2, "GN_DLOGF", 1}}));
    // GenerarRMT has to close the transaction it works in; one left open could hold up other users
    // of the counter.
    EXPECT_FALSE(lib->DBGnLibre->InTransaction());
}

// The next number is one more than the greater of the stored counter and the highest number in the
// table: 4 with no counter gives 5, 10 against 15 gives 16, and 40 against 15 gives 41.
TEST_F(Secuencias, ElContadorNoSeQuedaAtrasDeLaTabla)
{
    // No counter yet, rows numbered by other means.
    Bandera(1, 4);
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")), 5);
    // A counter at 10 while the table already holds 15.
    test::Ejecutar(ruta, "UPDATE GN_CORMT SET RMT_MAXI = 10");
    Bandera(1, 15);
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")), 16);
    // The counter is stored with the number just given, so the gap from 10 to 15 is closed for
    // good.
    EXPECT_EQ(Contadores(), (QList<QVariantList>{{1, "GN_DLOGF", 16}}));
    // A counter ahead of the table wins.
    test::Ejecutar(ruta, "UPDATE GN_CORMT SET RMT_MAXI = 40");
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")), 41);
}

// A Null maximum counts as no number: the 7 in the table decides, and the existing row is filled
// in instead of a second one being added.
TEST_F(Secuencias, UnContadorSinNumeroSeCompleta)
{
    test::Ejecutar(ruta, "INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (3, 'GN_DLOGF', NULL)");
    Bandera(3, 7);
    EXPECT_EQ(lib->GenerarRMT(Solicitud(3, "GN_DLOGF", "RMT_FLAG")), 8);
    EXPECT_EQ(Contadores(), (QList<QVariantList>{{3, "GN_DLOGF", 8}}));
}

TEST_F(Secuencias, ErroresDejanElContadorComoEstaba)
{
    // One good call first, so that the failures below have a counter they could damage.
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")), 1);
    // The column does not exist, so the error comes while the table is being looked at and the
    // counter must keep its value.
    EXPECT_THROW(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "NO_EXISTE")), EDatabaseError);
    EXPECT_THROW(lib->GenerarRMT(Solicitud(1, "GN_NOHAY", "RMT_FLAG")), EDatabaseError);
    // Names go into the statement: anything but a plain name is refused before the database sees it.
    EXPECT_THROW(lib->GenerarRMT(Solicitud(1, "GN_DLOGF; DROP TABLE GN_CORMT", "RMT_FLAG")), EDatabaseError);
    EXPECT_THROW(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG) FROM GN_CORMT --")), EDatabaseError);
    // The request must be an array with its three parts; two elements or a bare number are
    // refused.
    EXPECT_THROW(lib->GenerarRMT(Variant(QVector<Variant>{1, "GN_DLOGF"})), EDatabaseError);
    EXPECT_THROW(lib->GenerarRMT(Variant(1)), EDatabaseError);
    // The company has to be a number: neither Null nor a text that does not convert may select a
    // counter.
    EXPECT_THROW(lib->GenerarRMT(Variant(QVector<Variant>{Variant::Null(), "GN_DLOGF", "RMT_FLAG"})), EDatabaseError);
    EXPECT_THROW(lib->GenerarRMT(Variant(QVector<Variant>{"uno", "GN_DLOGF", "RMT_FLAG"})), EDatabaseError);
    EXPECT_FALSE(lib->DBGnLibre->InTransaction());
    // No row was left for GN_NOHAY and the count is still 1, so the next good call returns 2 and
    // the failures use up no number.
    EXPECT_EQ(Contadores(), (QList<QVariantList>{{1, "GN_DLOGF", 1}}));
    EXPECT_EQ(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")), 2);
}

TEST_F(Secuencias, DosBibliotecasNoRecibenElMismoNumero)
{
    // A second library object on the same database. If either one remembered its last number
    // instead of reading the stored counter, both would return 1 in the first round.
    TDtmGnLibre otra;
    QSet<int> numeros;
    for (int i = 0; i < 10; ++i) {
        numeros.insert(lib->GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")));
        numeros.insert(otra.GenerarRMT(Solicitud(1, "GN_DLOGF", "RMT_FLAG")));
    }
    EXPECT_EQ(numeros.size(), 20);
    // Twenty calls counting from 1 end exactly at 20, so no number was skipped.
    EXPECT_TRUE(numeros.contains(20));
}

// ---- File names ------------------------------------------------------------------------------------

class Archivos : public ::testing::Test
{
protected:
    // The folder is removed before it is made, since files from an earlier run would shift the
    // expected numbers.
    void SetUp() override
    {
        carpeta = test::privateRoot() + QStringLiteral("/salida-") + QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(carpeta).removeRecursively();
        QDir().mkpath(carpeta);
    }
    // The file is closed when f goes out of scope, so it exists but nobody holds it. A failed
    // ASSERT leaves this helper only; the calling test goes on.
    void Crear(const QString &nombre)
    {
        QFile f(carpeta + u'/' + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QString carpeta;
    TDtmGnLibre lib;
};

TEST_F(Archivos, NumeraElNombreHastaUnoLibre)
{
    const QString nombre = carpeta + QStringLiteral("/nomina.txt");
    // With the flag false, an existing file rules its name out; with true, only a file in use
    // does. In an empty folder both give _001.
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nombre, false), carpeta + QStringLiteral("/nomina_001.txt"));
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nombre, true), carpeta + QStringLiteral("/nomina_001.txt"));
    Crear("nomina_001.txt");
    Crear("nomina_002.txt");
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nombre, false), carpeta + QStringLiteral("/nomina_003.txt"));
    // An existing file that nobody holds may be reused.
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(nombre, true), carpeta + QStringLiteral("/nomina_001.txt"));
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("/nomina_003.txt"))) << "only a name is chosen";
}

TEST_F(Archivos, ConservaElNombreSinExtensionYLaCarpeta)
{
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(carpeta + QStringLiteral("/nomina"), false),
              carpeta + QStringLiteral("/nomina_001"));
    // Only the part after the last dot is the extension, so the number goes behind "2024".
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(carpeta + QStringLiteral("/nomina.2024.txt"), false),
              carpeta + QStringLiteral("/nomina.2024_001.txt"));
    // A name of the system keeps its own spelling.
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(QStringLiteral("C:\\Zelto\\Salidas\\nomina.txt"), false),
              QStringLiteral("C:\\Zelto\\Salidas\\nomina_001.txt"));
}

TEST_F(Archivos, UnArchivoRetenidoNoSeReutiliza)
{
    Crear("nomina_001.txt");
    Crear("nomina_002.txt");
    // The lock belongs to this open descriptor. Another open of the same file conflicts with it
    // even within one process, so the test can play the other program.
    const int fd = ::open(QFile::encodeName(carpeta + QStringLiteral("/nomina_001.txt")).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that cannot be had fail at once instead of blocking the test run.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(lib.ArchivoenUso(carpeta + QStringLiteral("/nomina_001.txt")));
    EXPECT_FALSE(lib.ArchivoenUso(carpeta + QStringLiteral("/nomina_002.txt")));
    // The first file is held and the second exists but is free, so reuse moves on to _002. The
    // descriptor must stay open up to here, because closing it releases the lock.
    EXPECT_EQ(lib.GenerarSecuenciaArchivo(carpeta + QStringLiteral("/nomina.txt"), true),
              carpeta + QStringLiteral("/nomina_002.txt"));
    ::close(fd);
    EXPECT_FALSE(lib.ArchivoenUso(carpeta + QStringLiteral("/nomina_001.txt")));
}

TEST_F(Archivos, ArchivoenUsoDeUnArchivoQueNoExisteOAbiertoPorLaSuite)
{
    // A missing file counts as not in use.
    EXPECT_FALSE(lib.ArchivoenUso(carpeta + QStringLiteral("/no-existe.xls")));
    Crear("informe.docx");
    EXPECT_FALSE(lib.ArchivoenUso(carpeta + QStringLiteral("/informe.docx")));
    // This marker beside the document, named after it, is enough: the document itself is not
    // locked, and the marker is empty.
    Crear(".~lock.informe.docx#");
    EXPECT_TRUE(lib.ArchivoenUso(carpeta + QStringLiteral("/informe.docx")));
}

TEST_F(Archivos, NombreAlAzarDeTresCifras)
{
    const QString base = carpeta + QStringLiteral("/errores");
    QString archivo;
    // This overload takes the extension without its dot and returns the name through the last
    // argument.
    lib.GenerarSecuenciaArchivo(base, QStringLiteral("txt"), archivo);
    // The three digits begin with 0, so there are a hundred candidates, 000 to 099. The path is
    // escaped because characters such as the dot have a meaning in a pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(base) +
                                   QStringLiteral("0[0-9]{2}\\.txt$"))
                    .match(archivo)
                    .hasMatch())
        << archivo.toStdString();
    EXPECT_FALSE(QFile::exists(archivo));
}

TEST_F(Archivos, NombreAlAzarSinNingunoLibreEsUnError)
{
    // Folders of those names exist and cannot be opened for writing, whoever runs the test.
    for (int n = 0; n < 100; ++n)
        QDir().mkpath(carpeta + QStringLiteral("/errores%1.txt").arg(n, 3, 10, QChar(u'0')));
    // A known text shows whether a failed call wrote to the output argument.
    QString archivo = QStringLiteral("sin cambio");
    EXPECT_THROW(lib.GenerarSecuenciaArchivo(carpeta + QStringLiteral("/errores"), QStringLiteral("txt"), archivo),
                 EInOutError);
    EXPECT_EQ(archivo, QStringLiteral("sin cambio"));
    // An existing file that can be written is chosen.
    QDir(carpeta + QStringLiteral("/errores042.txt")).removeRecursively();
    // One usable name among a hundred: the random choice can succeed reliably only if the search
    // gets round to each candidate.
    Crear(QStringLiteral("errores042.txt"));
    lib.GenerarSecuenciaArchivo(carpeta + QStringLiteral("/errores"), QStringLiteral("txt"), archivo);
    EXPECT_EQ(archivo, carpeta + QStringLiteral("/errores042.txt"));
}

} // namespace
} // namespace zelto
