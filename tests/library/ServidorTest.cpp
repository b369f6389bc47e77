// Services that reach the application server: ReConsultar on a client dataset, the political division
// (LocalQuerys, DiviPol) and the clean-up of a run's log, against the in-process server on a temporary
// SQLite file seeded with the demo data.

#include "library/GnLibre.h"

#include "BaseDePrueba.h"
#include "support/TestEnv.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/RemoteServer.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPreview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace zelto {
namespace {

const QString kClave = QStringLiteral("clave-de-prueba");

class Servidor : public ::testing::Test
{
protected:
    // Runs once, before the first login. The path must be set before the file is created, and
    // SetUp relies on both the file and the transport.
    static void SetUpTestSuite()
    {
        rutaBase() = test::privateRoot() + QStringLiteral("/servidor.db");
        db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave, 12));
        appserver::RegisterInProcessTransport();
    }
    // A static inside the function, returned by reference: the assignment in SetUpTestSuite is
    // seen by every later test object.
    static QString &rutaBase()
    {
        static QString ruta;
        return ruta;
    }

    void SetUp() override { appserver::LoginForTest(conn, rutaBase(), QStringLiteral("DEMO"), kClave, 1); }

    // Returns a closed dataset with two parameters, filled by position: the lower and the upper
    // country code, both included. The library object is its owner.
    SClientDataSet *consultaPaises()
    {
        auto *qry = new SClientDataSet(&lib);
        // The message about an unassigned parameter quotes this name.
        qry->SetName(QStringLiteral("QryPaisesPrueba"));
        qry->SetRemoteServer(&conn);
        qry->SetProviderName(QStringLiteral("DtsPTemporal"));
        qry->SetCommandText(QStringLiteral("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE "
                                           "WHERE COD_PAIS >= :PSM_DESDE AND COD_PAIS <= :PSM_HASTA ORDER BY COD_PAIS"));
        // Counts real openings, which is how the tests tell a new query from a reused result.
        qry->BeforeOpen = [this](TDataSet *) { ++aperturas; };
        return qry;
    }

    // Declared before lib and so destroyed after it: the datasets owned by lib keep a pointer to
    // this connection.
    SDCOMConnection conn;
    TDtmGnLibre lib;
    int aperturas = 0;
};

// ---- ReConsultar on a client dataset ---------------------------------------------------------------

TEST_F(Servidor, ReConsultarNoPreguntaDeNuevoConLosMismosValores)
{
    SClientDataSet *qry = consultaPaises();
    lib.ReConsultar(qry, {1, 3});
    EXPECT_EQ(aperturas, 1);
    EXPECT_EQ(qry->RecordCount(), 3);
    // Moves off the first record so that the next call's effect on the position can be seen.
    qry->Last();

    lib.ReConsultar(qry, {1, 3});
    EXPECT_EQ(aperturas, 1);
    // COLOMBIA is country 1, the first record: the repeated call sends no query but does go back
    // to the start.
    EXPECT_EQ(qry->FieldByName("NOM_PAIS").GetAsString().trimmed(), QStringLiteral("COLOMBIA"));

    // Variant equality: the text "1" equals the number 1.
    lib.ReConsultar(qry, {Variant("1"), 3.0});
    EXPECT_EQ(aperturas, 1);

    // The lower limit really changes here, so the query runs again and starts at country 2.
    lib.ReConsultar(qry, {Variant("2"), 3});
    EXPECT_EQ(aperturas, 2);
    EXPECT_EQ(qry->RecordCount(), 2);
    EXPECT_EQ(qry->FieldByName("NOM_PAIS").GetAsString().trimmed(), QStringLiteral("ECUADOR"));

    // The values equal the previous ones, and the last argument forces the opening all the same.
    lib.ReConsultar(qry, {2, 3}, true);
    EXPECT_EQ(aperturas, 3);
}

TEST_F(Servidor, ReConsultarConValorNuloConservaElAnterior)
{
    SClientDataSet *qry = consultaPaises();
    lib.ReConsultar(qry, {2, 2});
    // Null leaves the first parameter at 2, while the second goes from 2 to 3. That change is what
    // causes the second opening.
    lib.ReConsultar(qry, {Variant::Null(), 3});
    EXPECT_EQ(aperturas, 2);
    EXPECT_EQ(qry->RecordCount(), 2) << "2 to 3";
}

TEST_F(Servidor, ReConsultarSinValorParaUnParametro)
{
    SClientDataSet *qry = consultaPaises();
    try {
        // An Empty value for a parameter that never had one is an error, since there is no earlier
        // value to keep. The message counts parameters from 1.
        lib.ReConsultar(qry, {1, Variant()});
        FAIL() << "the second parameter never had a value";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryPaisesPrueba"));
    }
    EXPECT_FALSE(qry->Active());
    // BeforeOpen never ran, so the check comes before any attempt to open.
    EXPECT_EQ(aperturas, 0);
}

TEST_F(Servidor, ReConsultarPasaLosErroresDelServidor)
{
    SClientDataSet *qry = consultaPaises();
    // The replacement text has one parameter, so one value is enough and the failure comes from
    // the unknown column.
    qry->SetCommandText(QStringLiteral("SELECT NO_EXISTE FROM GN_PAISE WHERE COD_PAIS = :PSM_COD_PAIS"));
    EXPECT_THROW(lib.ReConsultar(qry, {1}), EDatabaseError);
    EXPECT_FALSE(qry->Active());
}

// ---- Political division ---------------------------------------------------------------------------

TEST_F(Servidor, LocalQuerysNombraCadaNivel)
{
    // Each level is searched under the codes above it: municipality 1 is MEDELLÍN under 1/5,
    // BOGOTÁ under 1/11 and QUITO under 2/17. A code that is not found gives NO EXISTE, but a
    // locality of 0 or Null means none was given and yields an empty name.
    const struct Caso
    {
        Variant pais, dpto, mpio, loca;
        const char *nomPais, *nomDpto, *nomMpio, *nomLoca;
    } casos[] = {
        {1, 5, 1, 2, "COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "LAURELES"},
        {1, 11, 1, 0, "COLOMBIA", "BOGOTÁ D.C.", "BOGOTÁ", ""},
        {1, 11, 1, 5, "COLOMBIA", "BOGOTÁ D.C.", "BOGOTÁ", "NO EXISTE"},
        {1, 5, 88, Variant::Null(), "COLOMBIA", "ANTIOQUIA", "BELLO", ""},
        {2, 17, 1, 0, "ECUADOR", "PICHINCHA", "QUITO", ""},
        {9, 5, 1, 1, "NO EXISTE", "NO EXISTE", "NO EXISTE", "NO EXISTE"},
        // The country 0 and the department rows are left out by the lookups' filters.
        {0, 0, 0, 0, "NO EXISTE", "NO EXISTE", "NO EXISTE", ""},
        {1, 5, 0, 0, "COLOMBIA", "ANTIOQUIA", "NO EXISTE", ""},
    };
    for (const Caso &c : casos) {
        // The outputs start as "x" so that one left unwritten cannot pass for an expected empty
        // name.
        QString pais = "x", dpto = "x", mpio = "x", loca = "x";
        lib.LocalQuerys(&conn, c.pais, c.dpto, c.mpio, c.loca, pais, dpto, mpio, loca);
        // The names are trimmed because padding is not under test, and the literals are read as
        // UTF-8 for their accents.
        EXPECT_EQ(pais.trimmed(), QString::fromUtf8(c.nomPais)) << c.pais.DisplayText().toStdString();
        EXPECT_EQ(dpto.trimmed(), QString::fromUtf8(c.nomDpto)) << c.dpto.DisplayText().toStdString();
        EXPECT_EQ(mpio.trimmed(), QString::fromUtf8(c.nomMpio)) << c.mpio.DisplayText().toStdString();
        EXPECT_EQ(loca.trimmed(), QString::fromUtf8(c.nomLoca)) << c.loca.DisplayText().toStdString();
    }
    // Opened once and kept, also for a call with another connection.
    EXPECT_TRUE(lib.QryPais->Active());
    EXPECT_EQ(lib.QryPais->RemoteServer(), &conn);
    QString pais, dpto, mpio, loca;
    // No connection is passed: the lookups are already open and still answer.
    lib.LocalQuerys(nullptr, 1, 5, 1, 1, pais, dpto, mpio, loca);
    EXPECT_EQ(loca.trimmed(), QStringLiteral("EL POBLADO"));
}

// A record in memory for DiviPol to write into, with one text field per level of the division.
class CamposDivision
{
public:
    CamposDivision()
    {
        for (const char *campo : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"})
            cds.AddField(QString::fromLatin1(campo), TFieldType::ftString, 40);
        cds.CreateDataSet();
        // The record stays in insert mode and is never posted, so its fields can be written by one
        // call after another.
        cds.Append();
    }
    QString valor(const char *campo) { return cds.FieldByName(QString::fromLatin1(campo)).GetAsString(); }
    TClientDataSet cds;
};

TEST_F(Servidor, DiviPolEscribeLosNombresEnLosCampos)
{
    CamposDivision d;
    // Codes and field names pair up by position, from country down to locality.
    lib.DiviPol(&conn, &d.cds, {1, 5, 1, 1}, {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"});
    EXPECT_EQ(d.valor("NOM_PAIS"), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(d.valor("NOM_DPTO"), QStringLiteral("ANTIOQUIA"));
    EXPECT_EQ(d.valor("NOM_MPIO"), QStringLiteral("MEDELLÍN"));
    EXPECT_EQ(d.valor("NOM_LOCA"), QStringLiteral("EL POBLADO"));

    // Null codes travel as 0: no department 0.
    lib.DiviPol(&conn, &d.cds, {1, Variant::Null(), 1}, {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"});
    EXPECT_EQ(d.valor("NOM_PAIS"), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(d.valor("NOM_DPTO"), QStringLiteral("NO EXISTE"));
    EXPECT_EQ(d.valor("NOM_MPIO"), QStringLiteral("NO EXISTE"));

    // Fewer fields than names: the first ones.
    lib.DiviPol(&conn, &d.cds, {2, 17, 1}, {"NOM_PAIS"});
    EXPECT_EQ(d.valor("NOM_PAIS"), QStringLiteral("ECUADOR"));
    // The answer for 2/17 would be PICHINCHA; the value of the previous call shows that this field
    // was not written.
    EXPECT_EQ(d.valor("NOM_DPTO"), QStringLiteral("NO EXISTE"));
}

TEST_F(Servidor, DiviPolConErrorNoTocaElRegistro)
{
    CamposDivision d;
    // Fills the record with known names, against which the failed calls below are judged.
    lib.DiviPol(&conn, &d.cds, {1, 5, 1, 1}, {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"});
    // The server's refusal (a code that is not a number) comes back as the message.
    try {
        lib.DiviPol(&conn, &d.cds, {"X", 5, 1}, {"NOM_PAIS"});
        FAIL();
    } catch (const Exception &e) {
        // The message has to quote the refused code, so the user can see which value was wrong.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"X\""))) << e.Message().toStdString();
    }
    // A field the dataset lacks fails before any field is written.
    EXPECT_THROW(lib.DiviPol(&conn, &d.cds, {2, 17, 1}, {"NOM_PAIS", "NO_HAY"}), EDatabaseError);
    // More fields than names.
    EXPECT_THROW(lib.DiviPol(&conn, &d.cds, {2, 17, 1}, {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"}),
                 EDatabaseError);
    // The failed calls asked for country 2, and NOM_PAIS was a valid first field in each. Writing
    // field by field before checking would have left ECUADOR here.
    EXPECT_EQ(d.valor("NOM_PAIS"), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(d.valor("NOM_LOCA"), QStringLiteral("EL POBLADO"));
}

// What the library sends: a server that records the call and answers as told.
class ServidorGrabador : public IAppServer, public IRemoteServer
{
public:
    // Opening and applying answer with nothing, since these tests look at call alone.
    DataPacket open(const QString &, const QString &, const ParamValues &) override { return {}; }
    QVector<ApplyError> apply(const QString &, const Delta &, int) override { return {}; }
    // The arguments are copied before the answers overwrite positions 1 and 2, so recibidos keeps
    // what the library sent. With fewer than three arguments there is nowhere to answer, and they
    // are left alone.
    Variant call(const QString &function, QVector<Variant> &args) override
    {
        funcion = function;
        recibidos = args;
        if (args.size() > 2) {
            args[1] = respuesta;
            args[2] = error;
        }
        return resultado;
    }
    // One object plays both the connection and the server behind it, so it can be passed wherever
    // the library expects a connection.
    IAppServer *AppServerInterface() override { return this; }

    QString funcion;
    QVector<Variant> recibidos;
    // The defaults describe a successful call: result 0, three names and no error text.
    Variant resultado = Variant(0);
    Variant respuesta = Variant(QVector<Variant>{"A", "B", "C"});
    QString error;
};

TEST(DiviPol, EnviaCeroEnLugarDeNuloYUsaElErrorDelServidor)
{
    TDtmGnLibre lib;
    ServidorGrabador servidor;
    CamposDivision d;
    // Covers three kinds of code at once: a number, a Null and a number held as text.
    lib.DiviPol(&servidor, &d.cds, {1, Variant::Null(), Variant("7")}, {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO"});
    EXPECT_EQ(servidor.funcion, QStringLiteral("DiviPol"));
    ASSERT_EQ(servidor.recibidos.size(), 3);
    const Variant codigos = servidor.recibidos[0];
    ASSERT_EQ(codigos.ArrayCount(), 3);
    // The type is checked as well as the value: Null must leave as an integer 0, while the text
    // "7" stays a text.
    EXPECT_EQ(codigos[1].VarType(), varInteger);
    EXPECT_EQ(codigos[1], Variant(0));
    EXPECT_EQ(codigos[2].VarType(), varString);
    // The slot for the names goes out as an empty array and not as Null.
    EXPECT_TRUE(servidor.recibidos[1].IsArray());
    EXPECT_EQ(servidor.recibidos[1].ArrayCount(), 0);
    EXPECT_EQ(d.valor("NOM_MPIO"), QStringLiteral("C"));

    // A result other than 0 marks a failure. Names are supplied as well, to show that they are
    // ignored in that case.
    servidor.resultado = Variant(1);
    servidor.respuesta = Variant(QVector<Variant>{"X", "Y", "Z"});
    servidor.error = QStringLiteral("Código de país inexistente");
    try {
        lib.DiviPol(&servidor, &d.cds, {1, 2, 3}, {"NOM_PAIS"});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), servidor.error);
    }
    // "A" comes from the first call; the "X" sent along with the error was not written.
    EXPECT_EQ(d.valor("NOM_PAIS"), QStringLiteral("A"));
}

// ---- Clean-up of a run's log ------------------------------------------------------------------------

TEST_F(Servidor, LimpiarLogErroresBorraElDetalleYElEncabezadoDeLaCorrida)
{
    const QString ruta = rutaBase();
    // Adds one row for a run to any of the three tables. GN_DLOGE has its own statement because it
    // also needs RMT_THRD and TXT_ERRO; the other two differ only in the column that holds the run
    // number, RMT_IPRO in GN_RGPRO and RMT_LOGP in GN_LOGPR.
    const auto fila = [&](const char *tabla, int logp, const char *usuario, const char *programa) {
        if (QString::fromLatin1(tabla) == QLatin1String("GN_DLOGE"))
            test::Ejecutar(ruta,
                           "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                           "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('DEMO', '2024-01-01 00:00:00', 'A', 1, ?, ?, "
                           "?, '2024-01-01 00:00:00', 0, 'x')",
                           {logp, usuario, programa});
        else
            test::Ejecutar(ruta,
                           QStringLiteral("INSERT INTO %1 (COD_EMPR, %2, COD_USUA, COD_PROG, FEC_PROC, ACT_USUA, "
                                          "ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, ?, '2024-01-01 00:00:00', 'DEMO', "
                                          "'2024-01-01 00:00:00', 'A')")
                               .arg(QString::fromLatin1(tabla),
                                    QString::fromLatin1(tabla) == QLatin1String("GN_RGPRO") ? "RMT_IPRO" : "RMT_LOGP"),
                           {logp, usuario, programa});
    };
    // Counts the whole table, not one run, so the expected figures rely on no other rows being
    // there. The report test, which adds rows to GN_DLOGE, is defined after this one.
    const auto cuenta = [&](const char *tabla) {
        return test::Filas(ruta, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(tabla)))
            .first()
            .first()
            .toInt();
    };
    // User and program are stored with differing case and trailing blanks, because the clean-up
    // has to match them regardless of both.
    fila("GN_DLOGE", 77, "demo  ", "ZNmDipre");
    fila("GN_DLOGE", 78, "DEMO", "ZNMDIPRE");
    fila("GN_LOGPR", 77, "DEMO", "znmdipre");
    fila("GN_LOGPR", 78, "DEMO", "ZNmDipre");
    fila("GN_RGPRO", 77, "DEMO", "ZNmDipre");
    fila("GN_RGPRO", 78, "DEMO", "ZNmDipre");

    // Run 77 must go from the detail and from the header, and run 78 must stay in each, which
    // leaves one row per table.
    lib.LimpiarLogErrores(&conn, 1, 77, QStringLiteral(" Demo "), QStringLiteral("ZNMDIPRE "));
    EXPECT_EQ(cuenta("GN_DLOGE"), 1);
    EXPECT_EQ(cuenta("GN_LOGPR"), 1);
    // The process register has a clean-up call of its own.
    lib.LimpiarRegistroProc(&conn, 1, 77, QStringLiteral("demo"), QStringLiteral("ZNmDipre"));
    EXPECT_EQ(cuenta("GN_RGPRO"), 1);
}

TEST_F(Servidor, GenerarRptErrorMuestraLasLineasGuardadasDeLaCorrida)
{
    // Two runs are stored so that the report has something to leave out. The first text carries
    // tags and a CR LF break, which must not appear as such in the preview.
    for (const auto &[logp, texto] : {std::pair{91, "<b>7</b>  primero\r\nsegundo"}, {92, "de otra corrida"}})
        test::Ejecutar(rutaBase(),
                       "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                       "FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('DEMO', '2024-01-01 00:00:00', 'A', 1, ?, 'DEMO', "
                       "'ZNmDipre', '2024-01-01 00:00:00', 0, ?)",
                       {logp, texto});
    SClientDataSet empresa;
    empresa.SetRemoteServer(&conn);
    empresa.SetProviderName(QStringLiteral("DtsPTemporal"));
    empresa.SetCommandText(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 1"));
    empresa.Open();
    lib.InicLog();
    // Matches the COD_EMPR of the rows inserted above.
    lib.gSmCodigoEmpresa = 1;

    QString mostrado;
    // The preview is modal and holds up GenerarRptError until it is closed. The timer is therefore
    // set beforehand; it fires inside the preview's event loop, reads the text and closes the
    // window. Without it the test would wait for a user.
    QTimer::singleShot(0, [&] {
        if (auto *vista = qobject_cast<TReportPreview *>(QApplication::activeModalWidget())) {
            // Each item adds a bar after its text, so the expected value also proves that there
            // was exactly one item on the first page.
            for (const TPreparedItem *item : vista->Report().pages.first().ItemsOf(QStringLiteral("MemErrorServidor")))
                mostrado += item->text + u'|';
            vista->reject();
        }
    });
    lib.GenerarRptError(91, &empresa, false);
    EXPECT_EQ(mostrado, QStringLiteral("7  primero\nsegundo|"));
    EXPECT_EQ(lib.QryGnDloge->RecordCount(), 1);
    // The report cannot do without the company dataset; a null pointer must raise before a preview
    // opens, as no timer is waiting to close one.
    EXPECT_THROW(lib.GenerarRptError(91, nullptr, false), Exception);
}

TEST_F(Servidor, LimpiarLogErroresComoAuditorEsRechazado)
{
    // A second login on the same file, under a user whose deletions the server refuses.
    SDCOMConnection auditor;
    appserver::LoginForTest(auditor, rutaBase(), QStringLiteral("AUDITOR"), kClave, 1);
    try {
        lib.LimpiarLogErrores(&auditor, 1, 5, QStringLiteral("AUDITOR"), QStringLiteral("ZNmDipre"));
        FAIL();
    } catch (const EDatabaseError &e) {
        // Only the library's own opening words are compared; what follows them is left free.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ")))
            << e.Message().toStdString();
    }
    try {
        // The other clean-up must fail in the same way but with its own wording, so the user can
        // tell which step was refused.
        lib.LimpiarRegistroProc(&auditor, 1, 5, QStringLiteral("AUDITOR"), QStringLiteral("ZNmDipre"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al Borrar el Registro del Proceso: ")));
    }
}

} // namespace
} // namespace zelto
