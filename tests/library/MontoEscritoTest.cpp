// Amounts in words: number words group by group, cents, signs, currency words from the texts file.

#include "library/MontoEscrito.h"

#include "platform/core/Exceptions.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/ZeltoPaths.h"

#include "BaseDePrueba.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <limits>

namespace zelto {
namespace {

// Writes <Zelto root>/<carpeta>/<archivo> with the given lines; removes every texts file on tear-down.
class MontoEscrito : public ::testing::Test
{
protected:
    // The currency number and the loaded words outlive a test, so each one starts from currency 0
    // and a file that spells out all five words. Otherwise the words of an earlier test could show
    // up here.
    void SetUp() override
    {
        gSmMoneda = 0;
        EscribirTextos({"[MONTO0]", "unidad=PESO", "unidades=PESOS", "Centavos=CENTAVOS", "terminal=MCTE",
                        "formato_centavo=$U"});
    }
    void TearDown() override
    {
        gSmMoneda = 0;
        QDir(ZeltoPaths::Root()).removeRecursively();
    }

    // Clears the whole root before writing, so anything else kept there, such as a company
    // database, must be created after this call. A new file takes effect at the next conversion.
    static void EscribirTextos(const QStringList &lineas, const QString &carpeta = "Version",
                               const QString &archivo = "Textos.ini")
    {
        QDir(ZeltoPaths::Root()).removeRecursively();
        QDir().mkpath(ZeltoPaths::Root() + "/" + carpeta);
        QFile f(ZeltoPaths::Root() + "/" + carpeta + "/" + archivo);
        // A failed ASSERT returns only from this helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lineas.join("\r\n") + "\r\n").toUtf8());
    }
};

struct Caso
{
    // A double holds whole numbers of up to 15 digits exactly, enough for the largest amounts in
    // the tables.
    double monto;
    const char *letras;
};

TEST_F(MontoEscrito, MontosHastaNueveDigitos)
{
    // The spacing is part of the contract: two blanks after CIENTO and before the closing word,
    // which is followed by asterisks, but a plain "CERO PESOS MCTE" for zero. DE appears only when
    // nothing follows the millions: 1000000 has it, 1000005 does not. Below one unit no number
    // word is written, so 0.25 begins with PESOS. Rounding comes before the words are chosen:
    // 20.999 becomes 21 with no cents, and -0.004 becomes zero and loses its MENOS.
    const Caso casos[] = {
        {0, "CERO PESOS MCTE"},
        {21, "VEINTIUN PESOS  MCTE *****"},
        {100, "CIEN PESOS  MCTE *****"},
        {101, "CIENTO  UN PESOS  MCTE *****"},
        {115, "CIENTO  QUINCE PESOS  MCTE *****"},
        {110, "CIENTO  DIEZ PESOS  MCTE *****"},
        {200, "DOSCIENTOS PESOS  MCTE *****"},
        {10, "DIEZ PESOS  MCTE *****"},
        {16, "DIECISEIS PESOS  MCTE *****"},
        {20, "VEINTE PESOS  MCTE *****"},
        {29, "VEINTINUEVE PESOS  MCTE *****"},
        {30, "TREINTA PESOS  MCTE *****"},
        {31, "TREINTA Y UN PESOS  MCTE *****"},
        {99, "NOVENTA Y NUEVE PESOS  MCTE *****"},
        {1000, "UN MIL PESOS  MCTE *****"},
        {2000, "DOS MIL PESOS  MCTE *****"},
        {21000, "VEINTIUN MIL PESOS  MCTE *****"},
        {100001, "CIEN MIL UN PESOS  MCTE *****"},
        {1000000, "UN MILLON DE PESOS  MCTE *****"},
        {1000005, "UN MILLON CINCO PESOS  MCTE *****"},
        {1001000, "UN MILLON UN MIL PESOS  MCTE *****"},
        {2500000, "DOS MILLONES QUINIENTOS MIL PESOS  MCTE *****"},
        {3000000, "TRES MILLONES DE PESOS  MCTE *****"},
        {21000000, "VEINTIUN MILLONES DE PESOS  MCTE *****"},
        {999999999, "NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
                    "NUEVE PESOS  MCTE *****"},
        {1234.56, "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE *****"},
        {0.25, "PESOS CON VEINTICINCO CENTAVOS  MCTE *****"},
        {-5.05, "MENOS CINCO PESOS CON CINCO CENTAVOS  MCTE *****"},
        {-2000, "MENOS DOS MIL PESOS  MCTE *****"},
        // One unit takes the singular.
        {1, "UN PESO  MCTE *****"},
        {1.5, "UN PESO CON CINCUENTA CENTAVOS  MCTE *****"},
        {-1, "MENOS UN PESO  MCTE *****"},
        // Cents round to the even neighbour on a tie; 100 cents are one more unit; nothing left is zero.
        {0.125, "PESOS CON DOCE CENTAVOS  MCTE *****"},
        {0.135, "PESOS CON CATORCE CENTAVOS  MCTE *****"},
        {0.999, "UN PESO  MCTE *****"},
        {20.999, "VEINTIUN PESOS  MCTE *****"},
        {0.001, "CERO PESOS MCTE"},
        {-0.004, "CERO PESOS MCTE"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(MontoALetras(c.monto), c.letras) << c.monto;
}

TEST_F(MontoEscrito, MontosDeDiezAQuinceDigitos)
{
    // Each group of three digits carries its own scale name, so 12345678901 splits into 12, 345,
    // 678 and 901 and MILLONES appears twice. An empty group is skipped: 2000500000 goes from DOS
    // MIL MILLONES straight to QUINIENTOS MIL, without DE because thousands follow.
    const Caso casos[] = {
        {12345678901, "DOCE MIL MILLONES TRESCIENTOS CUARENTA Y CINCO MILLONES SEISCIENTOS SETENTA Y OCHO MIL "
                      "NOVECIENTOS UN PESOS  MCTE *****"},
        {1000000000, "UN MIL MILLONES DE PESOS  MCTE *****"},
        {1500000000, "UN MIL MILLONES QUINIENTOS MILLONES DE PESOS  MCTE *****"},
        {2000500000, "DOS MIL MILLONES QUINIENTOS MIL PESOS  MCTE *****"},
        {5000000001, "CINCO MIL MILLONES UN PESOS  MCTE *****"},
        {1001001001, "UN MIL MILLONES UN MILLON UN MIL UN PESOS  MCTE *****"},
        {1000000000000, "UN BILLON DE PESOS  MCTE *****"},
        {2001000000000, "DOS BILLONES UN MIL MILLONES DE PESOS  MCTE *****"},
        {7000000000021, "SIETE BILLONES VEINTIUN PESOS  MCTE *****"},
        {3000000000000.5, "TRES BILLONES DE PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
        {999999999999999, "NOVECIENTOS NOVENTA Y NUEVE BILLONES NOVECIENTOS NOVENTA Y NUEVE MIL MILLONES NOVECIENTOS "
                          "NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS  "
                          "MCTE *****"},
        {-100000000000000, "MENOS CIEN BILLONES DE PESOS  MCTE *****"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(MontoALetras(c.monto), c.letras) << c.monto;
}

TEST_F(MontoEscrito, MontosFueraDeRangoSeRechazan)
{
    // 1e15 is the first whole amount refused, as 999999999999999 still converts. NaN is listed on
    // its own because it compares false with every bound, so a simple magnitude test would let it
    // pass.
    for (const double malo : {1e15, -1e15, 1e300, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(MontoALetras(malo), EConvertError) << malo;
    }
}

TEST_F(MontoEscrito, CifraALetras)
{
    EXPECT_EQ(CifraALetras(""), "");
    // Zero gives an empty string here, not CERO, however many digits it is written with.
    EXPECT_EQ(CifraALetras("0"), "");
    EXPECT_EQ(CifraALetras("000"), "");
    EXPECT_EQ(CifraALetras("7"), "SIETE ");
    EXPECT_EQ(CifraALetras("0021"), "VEINTIUN ");
    // Leading zeros do not count towards the length: this has 19 digits but a value of 1. The
    // trailing blank belongs to the result.
    EXPECT_EQ(CifraALetras("0000000000000000001"), "UN ");
    EXPECT_EQ(CifraALetras("101"), "CIENTO  UN ");
    EXPECT_EQ(CifraALetras("4000"), "CUATRO MIL ");
    // Only plain ASCII digits are accepted, so signs, points and blanks are refused. The last
    // entry is a digit of another script, which a Unicode digit test would accept. The one before
    // it has 16 significant digits, one too many.
    for (const char *malo : {"1x", "-5", "1.5", " 5", "1000000000000000", "\xd9\xa3"})
        EXPECT_THROW(CifraALetras(QString::fromUtf8(malo)), EConvertError) << malo;
}

TEST_F(MontoEscrito, FormatosDeCentavos)
{
    // Exactly $U spells the cents in words. In a longer format the U becomes the figure and the
    // rest, the dollar sign included, is copied as it stands.
    EscribirTextos({"[MONTO0]", "formato_centavo=$U/100"});
    EXPECT_EQ(MontoALetras(10.25), "DIEZ PESOS CON $25/100 CENTAVOS  MCTE *****");
    EscribirTextos({"[MONTO0]", "formato_centavo=U/100"});
    // The figure is not padded: five cents print as 5, not 05.
    EXPECT_EQ(MontoALetras(0.05), "PESOS CON 5/100 CENTAVOS  MCTE *****");
    EXPECT_EQ(MontoALetras(3), "TRES PESOS  MCTE *****");
    EscribirTextos({"[MONTO0]", "formato_centavo=CTVS"});
    // With no U to replace, the format text is left out and the figure stands directly against the
    // cents word.
    EXPECT_EQ(MontoALetras(10.25), "DIEZ PESOS CON 25CENTAVOS  MCTE *****");
    // Only the first U is replaced.
    EscribirTextos({"[MONTO0]", "formato_centavo=U-U"});
    EXPECT_EQ(MontoALetras(0.5), "PESOS CON 50-U CENTAVOS  MCTE *****");
}

TEST_F(MontoEscrito, SeccionSegunLaMoneda)
{
    // Currency 1 reads [MONTO] without a number, while 0 and 2 read the section ending in their
    // number. Section and key names match in any case. A word missing from a section takes its
    // default, as the cents and closing words of [MONTO0] do.
    EscribirTextos({"[MONTO]", "unidad=DOLAR", "unidades=DOLARES", "Centavos=CENTAVOS DE DOLAR", "terminal=USD",
                    "[MONTO0]", "unidades=PESOS COLOMBIANOS", "[monto2]", "UNIDADES=EUROS", "TERMINAL=EUR",
                    "centavos=CENTIMOS"});
    EXPECT_EQ(MontoALetras(2.5), "DOS PESOS COLOMBIANOS CON CINCUENTA CENTAVOS  MCTE *****");
    gSmMoneda = 1;
    EXPECT_EQ(MontoALetras(2.5), "DOS DOLARES CON CINCUENTA CENTAVOS DE DOLAR  USD *****");
    EXPECT_EQ(MontoALetras(1), "UN DOLAR  USD *****");
    EXPECT_EQ(MontoALetras(0), "CERO DOLARES USD");
    gSmMoneda = 2;
    EXPECT_EQ(MontoALetras(2.5), "DOS EUROS CON CINCUENTA CENTIMOS  EUR *****");
    // A section that does not exist gives the defaults.
    gSmMoneda = -7;
    EXPECT_EQ(MontoALetras(2.5), "DOS PESOS CON CINCUENTA CENTAVOS  MCTE *****");
}

TEST_F(MontoEscrito, SinArchivoQuedanLasPalabrasAnteriores)
{
    EscribirTextos({"[MONTO0]", "unidades=SOLES", "terminal=PEN"});
    EXPECT_EQ(MontoALetras(3), "TRES SOLES  PEN *****");
    // Without a file the last words loaded stay in force; they do not fall back to the defaults.
    QDir(ZeltoPaths::Root()).removeRecursively();
    EXPECT_EQ(MontoALetras(3), "TRES SOLES  PEN *****");
}

TEST_F(MontoEscrito, RutaDelArchivoSinDistinguirMayusculas)
{
    // Folder and file differ in case from the usual names, which matters on file systems that tell
    // them apart.
    EscribirTextos({"[MONTO0]", "unidades=BOLIVARES"}, "VERSION", "textos.INI");
    EXPECT_EQ(MontoALetras(3), "TRES BOLIVARES  MCTE *****");
}

TEST_F(MontoEscrito, CargarMonedaSinDatasetLeeElArchivo)
{
    EscribirTextos({"[MONTO0]", "unidades=QUETZALES"});
    CargarMoneda(15, nullptr);
    // Deleting the file shows that CargarMoneda itself loaded the words, since the conversion has
    // nothing left to read.
    QDir(ZeltoPaths::Root()).removeRecursively();
    EXPECT_EQ(MontoALetras(4), "CUATRO QUETZALES  MCTE *****");
}

// ---- Currency words from the company record ---------------------------------------------------------

class MonedaEmpresa : public MontoEscrito
{
protected:
    // A company table holding the currency columns, on a direct connection.
    void Empresas(const QString &columnas, const QString &valores)
    {
        // SQLite creates a missing database file but not a missing folder.
        QDir().mkpath(ZeltoPaths::Root());
        ruta = ZeltoPaths::Root() + "/empresas.db";
        QFile::remove(ruta);
        // The company code is the first column, so valores must begin with it and then follow the
        // order of columnas.
        test::Ejecutar(ruta, "CREATE TABLE GN_EMPRE (COD_EMPR SMALLINT PRIMARY KEY, " + columnas + ")");
        test::Ejecutar(ruta, "INSERT INTO GN_EMPRE VALUES (" + valores + ")");
        base.SetDriverName("SQLITE");
        base.Params.SetValue("Database", ruta);
        qry.SetDatabase(&base);
    }
    QString ruta;
    SDatabase base;
    // Declared after base, so the query goes away before the connection it points to.
    SQuery qry;
};

TEST_F(MonedaEmpresa, LeeLasPalabrasDeLaEmpresaConSusOmisiones)
{
    // The closing word is left null on purpose: it must come out as the default MCTE while the
    // other four come from the record.
    Empresas("UNI_DADE VARCHAR(20), UNI_DADS VARCHAR(20), CEN_TAVO VARCHAR(20), TER_MINA VARCHAR(20), "
             "FOR_CTVO VARCHAR(20)",
             "5, 'SOL', 'SOLES', 'CENTIMOS', NULL, 'U/100'");
    CargarMoneda(5, &qry);
    EXPECT_TRUE(qry.SQL().endsWith("FROM GN_EMPRE WHERE COD_EMPR = 5"));
    // The conversion reads the texts file whenever there is one, so the file from SetUp has to go
    // or its PESOS would replace the company's words.
    QFile::remove(ZeltoPaths::Map("C:\\Zelto\\Version\\Textos.ini"));
    EXPECT_EQ(MontoALetras(2.05), "DOS SOLES CON 5/100 CENTIMOS  MCTE *****");
    EXPECT_EQ(MontoALetras(1), "UN SOL  MCTE *****");
}

TEST_F(MonedaEmpresa, SinLasColumnasLeeElArchivoDeTextos)
{
    EscribirTextos({"[MONTO0]", "unidades=QUETZALES"});  // (it clears the root first)
    // This table has none of the currency columns, so CargarMoneda must turn to the texts file
    // without failing.
    Empresas("NOM_EMPR VARCHAR(20)", "5, 'EMPRESA'");
    CargarMoneda(5, &qry);
    // Removed after loading, so the QUETZALES below can only come from the words CargarMoneda
    // kept.
    QFile::remove(ZeltoPaths::Map("C:\\Zelto\\Version\\Textos.ini"));
    EXPECT_EQ(MontoALetras(4), "CUATRO QUETZALES  MCTE *****");
}

} // namespace
} // namespace zelto
