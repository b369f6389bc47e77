// Query helpers: clause cutting, engine tags, texts-file settings, the library's connection settings,
// grid columns, datasets of a second form instance, and ReConsultar on a direct query.

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"

#include "BaseDePrueba.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/ui/TDBGrid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace zelto {
namespace {

void EscribirTextos(const QStringList &lineas)
{
    const QString archivo = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Textos.ini"));
    // Opening a file for writing does not create missing directories, so the folder is made first.
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile f(archivo);
    // A fatal assertion leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Lines end in CR LF, the Windows form, so the reader of the settings has to cope with it.
    f.write((lineas.join("\r\n") + "\r\n").toUtf8());
}

// Removing a file that is not there merely returns false, so this may be called before anything
// has been written.
void BorrarTextos() { QFile::remove(ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Textos.ini"))); }

// ---- SentenciaWhere ----------------------------------------------------------------------------------

TEST(SentenciaWhere, CortaLaClausulaHastaElAgrupamientoOElOrden)
{
    const struct { const char *sentencia; const char *clausula; } casos[] = {
        {"SELECT * FROM NM_DIPRE", ""},
        {"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL", "WHERE COD_EMPR = 1"},
        {"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1\r\nORDER BY COD_EMPL", "WHERE COD_EMPR = 1\r"},
        {"SELECT COD_EMPR, COUNT(*) FROM NM_DIPRE where COD_EMPR > 0 GROUP BY COD_EMPR", "where COD_EMPR > 0"},
        // ORDER BY decides when both occur.
        {"SELECT A FROM T WHERE A > 0 GROUP BY A ORDER BY A", "WHERE A > 0 GROUP BY A"},
        {"select a from t Where a = 'x' order by a", "Where a = 'x'"},
        // A clause that ends the text keeps its last character, line breaks included.
        {"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1", "WHERE COD_EMPR = 1"},
        {"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1\r\n", "WHERE COD_EMPR = 1\r\n"},
        // An ORDER BY before the WHERE leaves nothing to cut.
        {"SELECT * FROM (SELECT A FROM T ORDER BY A) X WHERE A = 1", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(gnlibre::CortarWhere(QString::fromLatin1(c.sentencia)), QString::fromLatin1(c.clausula))
            << c.sentencia;
}

TEST(SentenciaWhere, LeeElTextoDeLaConsultaDelCliente)
{
    TDtmGnLibre lib;
    SClientDataSet qry;
    // The lines here end in a single LF, which is the one character dropped before ORDER BY, so
    // the clause comes out with no line break.
    qry.SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE\nWHERE COD_EMPR = :PSM_COD_EMPR\nORDER BY COD_EMPL"));
    EXPECT_EQ(lib.SentenciaWhere(&qry), QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"));
    // A null dataset gives an empty clause and no error.
    EXPECT_EQ(lib.SentenciaWhere(nullptr), QString());
}

// ---- Engine tags, settings of the texts file -----------------------------------------------------------

TEST(QuitarPrefijosMotor, QuitaLasEtiquetasSinTocarLoDemas)
{
    EXPECT_EQ(gnlibre::QuitarPrefijosMotor(QStringLiteral(
                  "[Microsoft][ODBC][SQL Server Native Client 11.0][SQL Server]Invalid object name 'dbo.GN_DLOGE'.")),
              QStringLiteral("Invalid object name 'GN_DLOGE'."));
    EXPECT_EQ(gnlibre::QuitarPrefijosMotor(QStringLiteral("[firedac][Phys] error en  DBO.tabla [otro]")),
              QStringLiteral(" error en  tabla [otro]"));
    EXPECT_EQ(gnlibre::QuitarPrefijosMotor(QStringLiteral("sin etiquetas")), QStringLiteral("sin etiquetas"));
}

class Textos : public ::testing::Test
{
protected:
    // The texts file is shared by everything under the test root, so it is deleted after each test
    // to keep one test's settings from reaching the next.
    void TearDown() override { BorrarTextos(); }
    TDtmGnLibre lib;
};

TEST_F(Textos, VersionMSSQLLeeLaClaveO65)
{
    // Starting without the file checks the default of 65 before any setting exists.
    BorrarTextos();
    EXPECT_EQ(lib.VersionMSSQL(), 65);
    // Surrounding blanks are tolerated, but an empty value, letters, a decimal or 99999 fall back
    // to 65 instead of raising an error.
    const struct { const char *valor; int version; } casos[] = {
        {"2019", 2019}, {" 80 ", 80}, {"", 65}, {"abc", 65}, {"12.5", 65}, {"99999", 65},
    };
    for (const auto &c : casos) {
        EscribirTextos({"[VERSION]", QStringLiteral("MSSQL=") + c.valor});
        // The same library object answers differently after each write, so the file is read on
        // each call and no earlier version is remembered.
        EXPECT_EQ(lib.VersionMSSQL(), c.version) << c.valor;
    }
    // The section exists here but the key does not, which also leads to the default.
    EscribirTextos({"[VERSION]", "ORA=11"});
    EXPECT_EQ(lib.VersionMSSQL(), 65);
}

TEST_F(Textos, FechaServidorConElFormatoConfigurado)
{
    // Day, month, hour, minute and second all differ, so a format that mixed up months and minutes
    // would be noticed.
    const TDateTime fecha = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0);
    BorrarTextos();
    try {
        lib.FechaServidor(fecha);
        FAIL() << "sin archivo de textos";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    }
    EscribirTextos({"[FormatoFechaServidor]", "Formato="});
    // An empty format counts as not configured, just like a missing file.
    EXPECT_THROW(lib.FechaServidor(fecha), Exception);
    EscribirTextos({"[FormatoFechaServidor]", "Formato=dd/mm/yyyy hh:nn:ss"});
    EXPECT_EQ(lib.FechaServidor(fecha), QStringLiteral("29/02/2024 13:05:09"));
    EscribirTextos({"[FormatoFechaServidor]", "Formato=yyyy-mm-dd"});
    EXPECT_EQ(lib.FechaServidor(fecha), QStringLiteral("2024-02-29"));
}

// ---- DBGnLibre ---------------------------------------------------------------------------------------

TEST(DBGnLibre, LaConexionSaleDelArchivoDeConfiguracion)
{
    // An earlier test may have left settings behind, and this first part needs the file to be
    // absent: the driver then defaults to MSSQL.
    QFile::remove(TDtmGnLibre::ArchivoConexion());
    {
        TDtmGnLibre lib;
        EXPECT_EQ(lib.DBGnLibre->DriverName(), QStringLiteral("MSSQL"));
        // Building the library object fills in the settings but does not connect; that waits for
        // the first use.
        EXPECT_FALSE(lib.DBGnLibre->Connected());
        EXPECT_EQ(lib.DBGnLibre->objectName(), QStringLiteral("DBGnLibre"));
    }
    test::EscribirConexion({"Server=db1", "Database=NOMINA", "User_Name=zelto", "Password=secreto", "DriverID=ORA"});
    {
        // Settings are read when the object is built, so each part writes the file first and then
        // creates a new library. DriverID becomes the driver name and the other keys are found in
        // the parameters under their own names.
        TDtmGnLibre lib;
        EXPECT_EQ(lib.DBGnLibre->DriverName(), QStringLiteral("ORA"));
        EXPECT_EQ(lib.DBGnLibre->Params.Value("Server"), QStringLiteral("db1"));
        EXPECT_EQ(lib.DBGnLibre->Params.Value("Database"), QStringLiteral("NOMINA"));
        EXPECT_EQ(lib.DBGnLibre->Params.Value("User_Name"), QStringLiteral("zelto"));
        EXPECT_EQ(lib.DBGnLibre->Params.Value("Password"), QStringLiteral("secreto"));
    }
    // A SQLite database written the Windows way lies under the Zelto root.
    test::EscribirConexion({"DriverID=SQLITE", "Database=C:\\Zelto\\Datos\\zelto.db"});
    TDtmGnLibre lib;
    EXPECT_EQ(lib.DBGnLibre->Params.Value("Database"), ZeltoPaths::Root() + QStringLiteral("/Datos/zelto.db"));
}

TEST(DBGnLibre, SentenciasDeSesionSegunElMotor)
{
    // The engine name is matched in any letter case. The statements make the server read dates
    // with the day first, so that 03/04/2024 means 3 April. For SQL Server, NOCOUNT OFF keeps the
    // counts of affected rows coming back. SQLITE and ODBC get no statements.
    const struct { const char *motor; QStringList sentencias; } casos[] = {
        {"MSSQL", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}},
        {"mssql", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}},
        {"ORA", {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"}},
        {"Pg", {"SET DateStyle = 'ISO, DMY'"}},
        {"SQLITE", {}},
        {"ODBC", {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(gnlibre::SentenciasAlConectar(QString::fromLatin1(c.motor)), c.sentencias) << c.motor;
}

TEST(DBGnLibre, LaConfiguracionDeDemostracionApuntaALaBaseDeLaRaiz)
{
    const QString archivo = TDtmGnLibre::ArchivoConexion();
    // QFile::copy does not overwrite an existing file, so leftovers of other tests have to go
    // first.
    QFile::remove(archivo);
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    // The demonstration settings come from the source tree, whose place is given by an environment
    // variable; if it is unset, the copy fails and the test stops here.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZELTO_TEST_SOURCE_DIR") + "/library/GnLibre.ini", archivo));
    TDtmGnLibre lib;
    EXPECT_EQ(lib.DBGnLibre->DriverName(), QStringLiteral("SQLITE"));
    EXPECT_EQ(lib.DBGnLibre->Params.Value("Database"), ZeltoPaths::Root() + QStringLiteral("/Datos/zelto.db"));
    // Left in place, the file would lead later library objects to the demonstration database.
    QFile::remove(archivo);
}

TEST(DBGnLibre, SeConectaEnElPrimerUsoConSuBase)
{
    // The base must exist before the library is built, because the settings written here carry its
    // path.
    const QString ruta = test::PrepararBaseLibreria();
    TDtmGnLibre lib;
    // Counting a table of the empty schema proves two things: the connection reaches the prepared
    // file, and the table is there with no rows.
    lib.QryTemporal->SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM GN_CORMT"));
    lib.QryTemporal->Open();
    EXPECT_TRUE(lib.DBGnLibre->Connected());
    EXPECT_EQ(lib.QryTemporal->FieldByName("N").GetValue().ToInt(), 0);
    // The statements of the other engines are not sent to SQLite.
    EXPECT_NO_THROW(lib.DBGnLibreAfterConnect(lib.DBGnLibre));
}

// ---- NumeroColumna, BuscarDataset --------------------------------------------------------------------

TEST(NumeroColumna, PrimeraColumnaDelCampoExacto)
{
    TDtmGnLibre lib;
    TDBGrid grilla;
    // COD_EMPL is added twice, at positions 0 and 2, to show that the search stops at the first
    // match.
    grilla.Columns().Add(QStringLiteral("COD_EMPL"));
    grilla.Columns().Add(QStringLiteral("NOM_EMPL"));
    grilla.Columns().Add(QStringLiteral("COD_EMPL"));
    EXPECT_EQ(lib.NumeroColumna(&grilla, QStringLiteral("COD_EMPL")), 0);
    EXPECT_EQ(lib.NumeroColumna(&grilla, QStringLiteral("NOM_EMPL")), 1);
    // Field names are compared exactly, so the lowercase name is as unknown as a missing one; both
    // raise an error and give no −1.
    EXPECT_THROW(lib.NumeroColumna(&grilla, QStringLiteral("nom_empl")), EListError);
    EXPECT_THROW(lib.NumeroColumna(&grilla, QStringLiteral("SEM_COTI")), EListError);
}

TEST(BuscarDataset, UnaSegundaInstanciaSeBuscaPorElNombreDeSuDueno)
{
    QObject aplicacion;
    // The library and the forms share one parent, whose children are the top-level components that
    // the search goes through.
    auto *lib = new TDtmGnLibre(&aplicacion);
    auto *forma = new QObject(&aplicacion);
    forma->setObjectName(QStringLiteral("FrmNmDipre_1"));
    auto *qry = new SClientDataSet(forma);
    qry->SetName(QStringLiteral("QryNmDipre"));
    // The form is itself the component found by its name, so the search leads back to the same
    // dataset.
    EXPECT_EQ(lib->BuscarDataset(qry), qry);

    auto *otraForma = new QObject(&aplicacion);
    otraForma->setObjectName(QStringLiteral("FrmNmDipre"));
    auto *otraQry = new SClientDataSet(otraForma);
    otraQry->SetName(QStringLiteral("QryNmDipre"));
    EXPECT_EQ(lib->BuscarDataset(otraQry), otraQry);  // no underscore: itself

    // A dataset whose owner is not itself the top-level component of that name: the one on that component.
    QObject marco;
    // This frame has the form's name but no parent, so looking up the name among the application's
    // children finds the form instead, and the copy leads to the form's dataset.
    marco.setObjectName(QStringLiteral("FrmNmDipre_1"));
    // Declared after its owner, the copy is destroyed first and detaches itself; in the opposite
    // order the owner would delete an object that lives on the stack.
    SClientDataSet copia(&marco);
    copia.SetName(QStringLiteral("QryNmDipre"));
    EXPECT_EQ(lib->BuscarDataset(&copia), qry);
    copia.SetName(QStringLiteral("QryOtra"));
    // The form has no dataset of this name, so the one passed in is returned and the caller still
    // has something to work with.
    EXPECT_EQ(lib->BuscarDataset(&copia), &copia);
    EXPECT_EQ(lib->BuscarDataset(nullptr), nullptr);
}

// ---- ReConsultar on a direct query --------------------------------------------------------------------

class ReConsultarDirecto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The base and its rows come first, because the library reads the connection settings
        // while it is being built.
        ruta = test::PrepararBaseLibreria();
        // The first pair fixes the element type as a number and a text; the plain braces after it
        // are converted to that type.
        for (const auto &[codigo, nombre] : {std::pair{1, "COLOMBIA"}, {2, "ECUADOR"}, {3, "PERU"}})
            test::Ejecutar(ruta,
                           "INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS, ACT_USUA, ACT_HORA, ACT_ESTA) "
                           "VALUES (?, ?, 'PRUEBA', '2024-01-01 00:00:00', 'A')",
                           {codigo, nombre});
        lib = std::make_unique<TDtmGnLibre>();
        // The library owns the query, so the raw pointer must not be deleted here; it goes away
        // with the library after each test.
        qry = new SQuery(lib.get());
        qry->SetName(QStringLiteral("QryPaises"));
        qry->SetDatabase(lib->DBGnLibre);
        // Both limits are inclusive, so the number of rows shows which values arrived: 1 and 3
        // give three countries, 2 and 3 give two. List values are assigned by position, the lower
        // limit first.
        qry->SetSQL(QStringLiteral("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE "
                                   "WHERE COD_PAIS >= :PSM_DESDE AND COD_PAIS <= :PSM_HASTA ORDER BY COD_PAIS"));
        // Fires each time the dataset opens, so the counter tells a real query from a call that
        // merely moved to the first record.
        qry->BeforeOpen = [this](TDataSet *) { ++aperturas; };
    }

    QString ruta;
    std::unique_ptr<TDtmGnLibre> lib;
    SQuery *qry = nullptr;
    int aperturas = 0;
};

TEST_F(ReConsultarDirecto, NoVuelveAConsultarConLosMismosValores)
{
    lib->ReConsultar(qry, {1, 3});
    EXPECT_EQ(aperturas, 1);
    EXPECT_EQ(qry->RecordCount(), 3);
    // Moves away from the first record; otherwise the position check below would hold even if
    // nothing had moved.
    qry->Last();
    lib->ReConsultar(qry, {1, 3});
    EXPECT_EQ(aperturas, 1);
    EXPECT_EQ(qry->RecNo(), 1) << "only back to the first record";

    lib->ReConsultar(qry, {2, 3});
    EXPECT_EQ(aperturas, 2);
    EXPECT_EQ(qry->RecordCount(), 2);
    // The values are the same as before, so only the third argument can cause this opening.
    lib->ReConsultar(qry, {2, 3}, true);
    EXPECT_EQ(aperturas, 3) << "forced";
    // With no values there is nothing to compare or assign: the parameters keep 2 and 3 and the
    // query runs again.
    lib->ReConsultar(qry, {});
    EXPECT_EQ(aperturas, 4) << "an empty list always queries again";
    qry->Close();
    // The values match those already assigned, but a closed query has no rows to go back to, so it
    // is opened.
    lib->ReConsultar(qry, {2, 3});
    EXPECT_EQ(aperturas, 5) << "closed";
}

TEST_F(ReConsultarDirecto, UnValorNuloConservaElDelParametro)
{
    lib->ReConsultar(qry, {1, 3});
    // The null keeps the lower limit at 1 and the upper one becomes 1, so only the first country
    // remains.
    lib->ReConsultar(qry, {Variant::Null(), 1});
    EXPECT_EQ(aperturas, 2) << "a null value fails the same-values test";
    EXPECT_EQ(qry->Params[0].GetValue(), Variant(1));
    EXPECT_EQ(qry->RecordCount(), 1);
    // An unassigned value is treated like a null: the lower limit stays at 1, and 1 to 2 gives two
    // rows.
    lib->ReConsultar(qry, {Variant(), 2});
    EXPECT_EQ(qry->RecordCount(), 2);
}

TEST_F(ReConsultarDirecto, ParametroSinValorNombraSuPosicion)
{
    try {
        // The query is new, so its second parameter has no earlier value to fall back on. The
        // message counts positions from 1, while the parameter list is indexed from 0.
        lib->ReConsultar(qry, {1});
        FAIL() << "the second parameter has no value";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryPaises"));
    }
    // The check comes before opening, so the query stays closed rather than running with half of
    // its values.
    EXPECT_FALSE(qry->Active());
    EXPECT_EQ(qry->Params[0].GetValue(), Variant(1)) << "values already assigned stay";

    // A null in the list means keep what the parameter has; once it is cleared there is nothing to
    // keep, and the error names position 1.
    qry->Params[0].Clear();
    try {
        lib->ReConsultar(qry, {Variant::Null(), 5});
        FAIL() << "the first parameter has no value";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 1 de la consulta QryPaises"));
    }
}

TEST_F(ReConsultarDirecto, MasValoresQueParametrosEsErrorDeIndice)
{
    lib->ReConsultar(qry, {1, 3});
    EXPECT_THROW(lib->ReConsultar(qry, {1, 3, 4}), EListError);
    // The query was open before the call, so it is closed before the values are assigned, and an
    // error on the way leaves it closed.
    EXPECT_FALSE(qry->Active());
}

TEST_F(ReConsultarDirecto, SalidasNoSeExigen)
{
    // As an output the second parameter need not have a value, so one value is enough and the
    // query opens. The upper limit is then null, a comparison with null is not true for any row,
    // and the result is empty.
    qry->Params[1].SetParamType(ptOutput);
    lib->ReConsultar(qry, {1});
    EXPECT_TRUE(qry->Active());
    EXPECT_TRUE(qry->IsEmpty());
}

// ---- Typed assignment --------------------------------------------------------------------------------

TEST(ReConsultarTipos, AsignaPorElTipoDeclaradoOElDelValor)
{
    // Each case gives the type declared beforehand and the value passed, then the type and value
    // expected in the parameter. A declared type decides the conversion: 70000 does not fit in a
    // Smallint and becomes 70000 − 65536 = 4464. Word and Byte end up as Integer, Currency as
    // Float, and Date loses its time of day. Only with an unknown type does the kind of the value
    // decide.
    const struct Caso { TFieldType declarado; Variant valor; TFieldType tipo; Variant esperado; } casos[] = {
        {TFieldType::ftString, Variant(12), TFieldType::ftString, Variant("12")},
        {TFieldType::ftSmallint, Variant(70000), TFieldType::ftSmallint, Variant(4464)},  // 16 bits
        {TFieldType::ftSmallint, Variant("7"), TFieldType::ftSmallint, Variant(7)},
        {TFieldType::ftWord, Variant(9), TFieldType::ftInteger, Variant(9)},
        {TFieldType::ftByte, Variant(2.0), TFieldType::ftInteger, Variant(2)},
        {TFieldType::ftCurrency, Variant(3), TFieldType::ftFloat, Variant(3.0)},
        {TFieldType::ftDate, Variant(45000.75), TFieldType::ftDate, Variant::FromDate(45000)},
        {TFieldType::ftDateTime, Variant(45000.75), TFieldType::ftDateTime, Variant::FromDate(45000.75)},
        // No declared type: the value's own.
        {TFieldType::ftUnknown, Variant::FromSmallint(5), TFieldType::ftSmallint, Variant(5)},
        {TFieldType::ftUnknown, Variant::FromByte(5), TFieldType::ftInteger, Variant(5)},
        {TFieldType::ftUnknown, Variant(std::uint64_t(7)), TFieldType::ftInteger, Variant(7)},
        {TFieldType::ftUnknown, Variant(2.5), TFieldType::ftFloat, Variant(2.5)},
        {TFieldType::ftUnknown, Variant::FromDate(45000), TFieldType::ftDateTime, Variant::FromDate(45000)},
        {TFieldType::ftUnknown, Variant("A"), TFieldType::ftString, Variant("A")},
    };
    test::PrepararBaseLibreria(QStringLiteral("tipos.db"));
    TDtmGnLibre lib;
    SQuery qry;
    qry.SetName(QStringLiteral("QryTipos"));
    qry.SetDatabase(lib.DBGnLibre);
    // Returns one row for any non-null value and has a single parameter, so values of all the
    // types can go through the same statement.
    qry.SetSQL(QStringLiteral("SELECT 1 AS X WHERE :P IS NOT NULL"));
    for (const Caso &c : casos) {
        // Each case starts from a closed query and a cleared parameter; otherwise the value or
        // type left by the case before could decide the outcome.
        qry.Close();
        qry.Params[0].Clear();
        // Declared after the clearing and before the call, because ReConsultar reads it to choose
        // the conversion.
        qry.Params[0].SetDataType(c.declarado);
        lib.ReConsultar(&qry, {c.valor});
        EXPECT_EQ(qry.Params[0].DataType(), c.tipo) << FieldTypeName(c.declarado).toStdString() << " "
                                                    << c.valor.DisplayText().toStdString();
        EXPECT_EQ(qry.Params[0].GetValue(), c.esperado) << FieldTypeName(c.declarado).toStdString() << " "
                                                        << c.valor.DisplayText().toStdString();
    }
    // A signed 64-bit value and a Boolean go as they are.
    for (const Variant &v : {Variant(std::int64_t(1) << 40), Variant(true)}) {
        qry.Close();
        qry.Params[0].Clear();
        qry.Params[0].SetDataType(TFieldType::ftUnknown);
        lib.ReConsultar(&qry, {v});
        EXPECT_EQ(qry.Params[0].GetValue().VarType(), v.VarType());
    }
}

// ---- VerOrden ----------------------------------------------------------------------------------------

TEST_F(ReConsultarDirecto, VerOrdenCambiaOQuitaElOrden)
{
    // VerOrden takes no list of values, so both limits are set here before it opens the query.
    qry->Params[0].SetValue(Variant(1));
    qry->Params[1].SetValue(Variant(3));
    lib->VerOrden(qry, QStringLiteral("NOM_PAIS DESC"));
    EXPECT_TRUE(qry->Active());
    EXPECT_TRUE(qry->SQL().endsWith(QStringLiteral(" ORDER BY NOM_PAIS DESC")));
    // The query already had an order, so a single ORDER BY shows that the old one was replaced and
    // not followed by a second.
    EXPECT_EQ(qry->SQL().count(QStringLiteral("ORDER BY")), 1);
    // With names in descending order PERU comes first, so the new order took effect in the data as
    // well as in the text.
    EXPECT_EQ(qry->FieldByName("NOM_PAIS").GetAsString(), QStringLiteral("PERU"));
    EXPECT_EQ(qry->Params[0].GetValue(), Variant(1)) << "the parameters keep their values";

    // Blanks count as no order: the clause is removed and the query opens again without it.
    lib->VerOrden(qry, QStringLiteral("  "));
    EXPECT_FALSE(qry->SQL().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive));
    EXPECT_TRUE(qry->Active());

    // A column may be given by name, with its table or by its position, each with an optional
    // direction; the text is kept as written.
    lib->VerOrden(qry, QStringLiteral("COD_PAIS, GN_PAISE.NOM_PAIS asc, 2"));
    EXPECT_TRUE(qry->SQL().endsWith(QStringLiteral(" ORDER BY COD_PAIS, GN_PAISE.NOM_PAIS asc, 2")));
}

TEST_F(ReConsultarDirecto, VerOrdenRechazaLoQueNoEsUnaListaDeColumnas)
{
    lib->ReConsultar(qry, {1, 3});
    const QString antes = qry->SQL();
    // Each text breaks the column list in its own way: a semicolon with a second statement, a
    // subquery in parentheses, a comment mark, and a comma with no column after it.
    for (const char *orden : {"1; DELETE FROM GN_PAISE", "NOM_PAIS, (SELECT 1)", "NOM_PAIS --", "COD_PAIS,"}) {
        EXPECT_THROW(lib->VerOrden(qry, QString::fromLatin1(orden)), EDatabaseError) << orden;
        // The order is checked before anything is touched, so after the error the query keeps its
        // old text and stays open with its rows.
        EXPECT_EQ(qry->SQL(), antes);
        EXPECT_TRUE(qry->Active());
    }
    // Counted through a separate connection: the three countries are still in the table, so the
    // DELETE in the first text did not run.
    EXPECT_EQ(test::Filas(ruta, "SELECT COUNT(*) FROM GN_PAISE").first().first().toInt(), 3);
}

} // namespace
} // namespace zelto
