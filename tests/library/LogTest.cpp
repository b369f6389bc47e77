// The process error log and the flags log on a SQLite file with the suite's schema.

#include "library/GnLibre.h"

#include "BaseDePrueba.h"
#include "support/TestEnv.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/report/PreparedReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace zelto {
namespace {

// Checks the error log and the flags of TDtmGnLibre from the outside: a message goes in through
// the module, and the test reads back the table row, dataset, file or report page it should
// produce. SetUp prepares the database file and a new module, and Abrir then opens the log in
// direct or cached mode. In direct mode a message reaches GN_DLOGE at once, in cached mode it
// waits for a batch, and the client calls fill a dataset with no database involved. Textos reads
// the stored side by file path and Cliente reads the dataset, so one test can compare what was
// sent with what arrived. The log must be opened before messages are written, because opening sets
// the company, process, user and program they carry.
class Log : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruta = test::PrepararBaseLibreria(QStringLiteral("log.db"));
        // The master holds the program in mixed case while Abrir passes it in lower case, so a
        // test can tell which of the two spellings the log keeps.
        test::Ejecutar(ruta, "INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, ACT_ESTA) "
                             "VALUES ('ZNmDipre', 'Pre - Pensionados', 'X', '2024-01-01 00:00:00', 'A')");
        base.SetDriverName(QStringLiteral("SQLITE"));
        base.Params.SetValue(QStringLiteral("Database"), ruta);
        lib = std::make_unique<TDtmGnLibre>();
    }
    // Opens the log for company 1 and process 77. Textos filters on the same two numbers, so
    // change them together. A test may call this again with another hilo to start a separate row
    // within the same process.
    void Abrir(bool cache = false, int hilo = 0)
    {
        const TDateTime fecha = EncodeDate(2024, 3, 31);
        if (cache)
            lib->InicLogCache(QStringLiteral("znmdipre"), 1, 77, &base, QStringLiteral("DEMO"), fecha, QString(), hilo);
        else
            lib->InicLog(QStringLiteral("znmdipre"), 1, 77, &base, QStringLiteral("DEMO"), fecha, QString(), hilo);
    }
    // Rows come back in RMT_ERRO order, and the tests rely on this when they take last() as the
    // newest message.
    QStringList Textos()
    {
        QStringList textos;
        for (const QVariantList &fila :
             test::Filas(ruta, "SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = 77 ORDER BY RMT_ERRO"))
            textos << fila.first().toString();
        return textos;
    }
    // Walks the module's own dataset, so its cursor is left at the end afterwards.
    QStringList Cliente()
    {
        QStringList textos;
        TClientDataSet *cds = lib->CdsRptErrores;
        for (cds->First(); !cds->Eof(); cds->Next())
            textos << cds->FieldByName("TXT_ERRO").GetAsString();
        return textos;
    }

    QString ruta;
    SDatabase base;
    // Declared after base so that it is destroyed first: the module's queries hold a pointer to
    // that connection.
    std::unique_ptr<TDtmGnLibre> lib;
};

TEST_F(Log, ElContextoTomaElProgramaDelMaestro)
{
    Abrir();
    // Passed as znmdipre, kept as the master spells it.
    EXPECT_EQ(lib->gStCodProg, QStringLiteral("ZNmDipre"));
    EXPECT_EQ(lib->gStCodUsua, QStringLiteral("DEMO"));
    EXPECT_EQ(lib->gSmCodigoEmpresa, 1);
    EXPECT_EQ(lib->gInRmtLogP, 77);
    EXPECT_FALSE(lib->gBoIndErro);
    // The addresses are compared: the module works on the caller's connection, not on a copy of
    // it.
    EXPECT_EQ(lib->QryGnDlogeIns->Database(), &base);
    EXPECT_EQ(lib->QryTemporal->Database(), &base);

    // A user once set stays; a program the master does not know is left empty.
    lib->InicLog(QStringLiteral("ZOTRO"), 2, 5, &base, QStringLiteral("OTRO"), 0, QString(), 0);
    EXPECT_EQ(lib->gStCodUsua, QStringLiteral("DEMO"));
    EXPECT_EQ(lib->gStCodProg, QString());
    // A null database is refused when the log is opened, not at the first message.
    EXPECT_THROW(lib->InicLog(QStringLiteral("X"), 1, 1, nullptr, QString(), 0, QString(), 0), EDatabaseError);
}

TEST_F(Log, ModoDirectoAcumulaLosMensajesEnUnaFila)
{
    Abrir();
    lib->GrabarLog(12.0, QStringLiteral("Empleado sin contrato"));
    EXPECT_TRUE(lib->gBoIndErro);
    // The bracketed driver prefixes and the dbo. owner are stripped before storing, which leaves
    // "Tabla NM_CONTR bloqueada".
    lib->GrabarLog(Variant("A-3"), QStringLiteral("[Microsoft][ODBC][SQL Server]Tabla dbo.NM_CONTR bloqueada"));
    lib->GrabarLogQ2(QStringLiteral("Fin"));
    // Three calls give one row, with CRLF between messages. A code is set in bold and followed by
    // two spaces; GrabarLogQ2 takes no code and adds its text bare.
    EXPECT_EQ(Textos(), QStringList{QStringLiteral("<b>12</b>  Empleado sin contrato\r\n<b>A-3</b>  Tabla NM_CONTR "
                                                   "bloqueada\r\nFin")});
    // Each thread number keeps a row of its own.
    Abrir(false, 2);
    // A null code still writes its empty bold pair, so the layout of the line does not change.
    lib->GrabarLog(Variant::Null(), QStringLiteral("otro hilo"));
    EXPECT_EQ(Textos().size(), 2);
    EXPECT_EQ(Textos().last(), QStringLiteral("<b></b>  otro hilo"));
    const auto filas = test::Filas(ruta, "SELECT ACT_USUA, ACT_ESTA, COD_USUA, COD_PROG, RMT_THRD FROM GN_DLOGE "
                                         "ORDER BY RMT_ERRO");
    EXPECT_EQ(filas.last(), (QVariantList{"DEMO", "A", "DEMO", "ZNmDipre", 2}));
}

TEST_F(Log, LosCodigosNumericosSeEscribenEnteros)
{
    // A numeric code loses its decimals by rounding: 12.5 gives 13, where rounding to even would
    // give 12. Text codes pass through unchanged and null becomes an empty string.
    const struct { Variant codigo; const char *texto; } casos[] = {
        {12.0, "12"}, {12.5, "13"}, {-3, "-3"}, {Variant("7"), "7"}, {Variant("A-3"), "A-3"}, {Variant::Null(), ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(lib->TextoCodigo(c.codigo), QString::fromLatin1(c.texto)) << c.texto;
}

TEST_F(Log, ElMensajeLargoSeCortaAlInsertarYNoAlAgregar)
{
    Abrir();
    const QString largo(1100, u'x');
    lib->GrabarLog(1, largo);
    ASSERT_EQ(Textos().size(), 1);
    // The limit covers the whole line, code included: 10 characters of prefix plus 1100 of message
    // make 1110, cut to 1024.
    EXPECT_EQ(Textos().first().size(), 1024);
    lib->GrabarLog(2, largo);
    // Appending adds the full text to the 1024 already stored: 2 for CRLF, 10 for "<b>2</b>  " and
    // 1100 for the message.
    EXPECT_EQ(Textos().first().size(), 1024 + 2 + 10 + 1100);
    // A plain message is never cut.
    Abrir(false, 1);
    lib->GrabarLogQ2(largo);
    EXPECT_EQ(Textos().last().size(), 1100);
}

TEST_F(Log, ModoCacheUnaFilaPorMensajeYEnLotesDeCincuenta)
{
    Abrir(true);
    EXPECT_TRUE(lib->gBoCacheLogErrores);
    lib->GrabarLog(1, QStringLiteral("uno"));
    lib->GrabarLog(2, QStringLiteral("dos"));
    EXPECT_TRUE(Textos().isEmpty()) << "collected until applied";
    lib->AplicarLogCache();
    EXPECT_EQ(Textos(), (QStringList{QStringLiteral("<b>1</b>  uno"), QStringLiteral("<b>2</b>  dos")}));
    // A second apply must not send the same rows again.
    lib->AplicarLogCache();
    EXPECT_EQ(Textos().size(), 2) << "nothing pending";

    // One short of a full batch: m0 to m48 wait in memory and the table keeps its two earlier
    // rows.
    for (int i = 0; i < 49; ++i)
        lib->GrabarLogQ2(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(Textos().size(), 2);
    lib->GrabarLogQ2(QStringLiteral("m49"));
    EXPECT_EQ(Textos().size(), 52) << "the fiftieth row sends the batch";
    // Cached rows are cut as well, so the prefix and the 1100 characters end up as 1024.
    lib->GrabarLog(3, QString(1100, u'y'));
    lib->AplicarLogCache();
    EXPECT_EQ(Textos().last().size(), 1024);
}

TEST_F(Log, UnLoteRechazadoQuedaPendiente)
{
    Abrir(true);
    lib->GrabarLogQ2(QStringLiteral("uno"));
    // Renaming the table makes the insert fail while leaving the structure intact, so the same
    // batch can succeed once the name is restored.
    test::Ejecutar(ruta, "ALTER TABLE GN_DLOGE RENAME TO GN_DLOGX");
    // In cached mode a failed batch does not stop the process being logged. The rows stay pending
    // and the next apply sends them.
    EXPECT_NO_THROW(lib->AplicarLogCache());
    EXPECT_TRUE(lib->QryInsGnDlogeCache->UpdatesPending());
    test::Ejecutar(ruta, "ALTER TABLE GN_DLOGX RENAME TO GN_DLOGE");
    lib->AplicarLogCache();
    EXPECT_FALSE(lib->QryInsGnDlogeCache->UpdatesPending());
    EXPECT_EQ(Textos(), QStringList{QStringLiteral("uno")});
}

TEST_F(Log, ErrorDeLaBaseEnModoDirecto)
{
    Abrir();
    test::Ejecutar(ruta, "DROP TABLE GN_DLOGE");
    // Direct mode lets the failure reach the caller, unlike the cached batch, with the name of the
    // failing call put before the database text.
    try {
        lib->GrabarLog(1, QStringLiteral("uno"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error GrabarLog: "))) << e.Message().toStdString();
    }
}

TEST_F(Log, ListaDelClienteSinBaseDeDatos)
{
    lib->InicLog();
    // Both the driver prefix and the outer blanks go, although the blanks stand before the
    // bracket.
    lib->GrabarLogCli(5, QStringLiteral("  [ODBC]Mensaje  "));
    lib->GrabarLogQ2Cli(QStringLiteral("  Otro  "));
    // The client list cuts plain messages to 1024 too, while the direct table mode stores them
    // whole.
    lib->GrabarLogQ2Cli(QString(2000, u'z'));
    EXPECT_TRUE(lib->gBoIndErro);
    const QStringList textos = Cliente();
    ASSERT_EQ(textos.size(), 3);
    EXPECT_EQ(textos[0], QStringLiteral("<b>5</b>  Mensaje"));
    EXPECT_EQ(textos[1], QStringLiteral("Otro"));
    EXPECT_EQ(textos[2].size(), 1024);
    // Opening again empties the list and lowers the error flag, so one run's messages do not show
    // up in the next.
    lib->InicLog();
    EXPECT_TRUE(Cliente().isEmpty());
    EXPECT_FALSE(lib->gBoIndErro);
}

TEST_F(Log, CopiarErroresDeUnPaquete)
{
    TClientDataSet origen;
    // The packet names its text field TEX_EROR, while the client list keeps it in TXT_ERRO.
    // CopiarErrores has to carry the text from one name to the other.
    origen.AddField(QStringLiteral("TEX_EROR"), TFieldType::ftMemo);
    origen.CreateDataSet();
    for (const QString &texto : {QStringLiteral("primero"), QString(1500, u'w')}) {
        origen.Append();
        origen.FieldByName("TEX_EROR").SetAsString(texto);
        origen.Post();
    }
    lib->InicLog();
    lib->GrabarLogQ2Cli(QStringLiteral("propio"));
    // The copied rows go after the list's own message, so "propio" stays first and the
    // 1500-character text arrives cut to 1024.
    lib->CopiarErrores(QString::fromUtf8(origen.XMLData()));
    const QStringList textos = Cliente();
    ASSERT_EQ(textos.size(), 3);
    EXPECT_EQ(textos[1], QStringLiteral("primero"));
    EXPECT_EQ(textos[2].size(), 1024);
    EXPECT_ANY_THROW(lib->CopiarErrores(QStringLiteral("<no es un paquete")));
}

TEST_F(Log, VariablesDelReporte)
{
    Abrir();
    // Asks for a variable the way the report does: by name, with the answer left in the Variant.
    const auto valor = [&](const char *nombre) {
        Variant v;
        lib->RptErroresGetValue(QString::fromLatin1(nombre), v);
        return v.DisplayText();
    };
    // A single blank asks for the default title, while an empty string is kept as an empty title.
    lib->gStTituloRpt = QStringLiteral(" ");
    EXPECT_EQ(valor("gStTituloReporte"), QStringLiteral("Reporte Errores"));
    lib->gStTituloRpt = QString();
    EXPECT_EQ(valor("gStTituloReporte"), QString());
    lib->gStTituloRpt = QStringLiteral("Liquidación");
    lib->gStRptDefinicion = QStringLiteral("Marzo");
    EXPECT_EQ(valor("gStTituloReporte"), QStringLiteral("Liquidación"));
    EXPECT_EQ(valor("gStRptDefinicion"), QStringLiteral("Marzo"));
    EXPECT_EQ(valor("gStCodUsua"), QStringLiteral("DEMO"));
    // The value is the program code, not the descriptive NOM_PROG stored in the master.
    EXPECT_EQ(valor("gStNomProg"), QStringLiteral("ZNmDipre"));
}

TEST_F(Log, TitulosEnElArchivoDeErrores)
{
    Abrir();
    lib->GrabarTitulo(QStringLiteral("Proceso de marzo"));
    lib->GrabarTitulo(QStringLiteral("Empresa 1"));
    TDateTime fin = 0;
    lib->CerrarLog(0, fin);
    EXPECT_GT(fin, 0);
    // Closing the stream puts any buffered titles on disk before the file is read back.
    lib->gTxArcErro.close();
    QFile f(lib->ArchivoErrores());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each title is written with a blank before the line feed.
    EXPECT_EQ(f.readAll(), QByteArray("Proceso de marzo \nEmpresa 1 \n"));
}

TEST_F(Log, ReporteDeErroresConLasLineasDelCliente)
{
    lib->InicLog();
    lib->gStCodUsua = QStringLiteral("DEMO");
    lib->gStTituloRpt = QStringLiteral(" ");
    lib->gStRptDefinicion = QStringLiteral("Corrida de marzo");
    lib->GrabarLogCli(12, QStringLiteral("Empleado sin contrato"));
    lib->GrabarLogQ2Cli(QStringLiteral("Segunda línea"));
    lib->GrabarLogQ2Cli(QStringLiteral("Tercera línea"));
    TClientDataSet empresa;
    empresa.AddField(QStringLiteral("NOM_EMPR"), TFieldType::ftString, 80);
    empresa.AddField(QStringLiteral("NIT_EMPR"), TFieldType::ftFloat);
    empresa.AddField(QStringLiteral("BMP_REPO"), TFieldType::ftBlob);
    empresa.CreateDataSet();
    // The tax number is a float but must print without decimals or separators, and the null image
    // stands for a company with no logo.
    empresa.AppendRecord({"ZELTO DEMOSTRACIÓN S.A.", 900123456.0, Variant::Null()});

    const std::unique_ptr<TPreparedReport> rpt = lib->PrepararRptErrores(&empresa);
    ASSERT_EQ(rpt->PageCount(), 1);
    const TPreparedPage &pagina = rpt->pages.first();
    // Gives an empty string when the page lacks the object, so a missing memo fails the comparison
    // instead of crashing the test.
    const auto texto = [&](const char *objeto) {
        const auto items = pagina.ItemsOf(QString::fromLatin1(objeto));
        return items.isEmpty() ? QString() : items.first()->text;
    };
    EXPECT_EQ(texto("MemEmpresa"), QStringLiteral("ZELTO DEMOSTRACIÓN S.A."));
    EXPECT_EQ(texto("MemNit"), QStringLiteral("NIT: 900123456"));
    EXPECT_EQ(texto("MemTitulo"), QStringLiteral("Reporte Errores"));
    EXPECT_EQ(texto("MemDefinicion"), QStringLiteral("Corrida de marzo"));
    EXPECT_EQ(texto("MemUsuario"), QStringLiteral("Usuario: DEMO"));
    const auto lineas = pagina.ItemsOf(QStringLiteral("MemErrorCliente"));
    ASSERT_EQ(lineas.size(), 3);
    // The plain text drops the bold tags; the runs checked below keep that information.
    EXPECT_EQ(lineas[0]->text, QStringLiteral("12  Empleado sin contrato"));
    // The code prints in bold, the message in regular type.
    ASSERT_EQ(lineas[0]->richLines.size(), 1);
    const TReportTextLine &corrida = lineas[0]->richLines.first();
    ASSERT_EQ(corrida.size(), 2);
    EXPECT_EQ(corrida[0].text, QStringLiteral("12"));
    EXPECT_TRUE(corrida[0].bold);
    EXPECT_EQ(corrida[1].text, QStringLiteral("  Empleado sin contrato"));
    EXPECT_FALSE(corrida[1].bold);
    EXPECT_EQ(lineas[1]->text, QStringLiteral("Segunda línea"));
    // Shading alternates from the first line, so the first and third are filled and the second is
    // not.
    EXPECT_TRUE(lineas[0]->fill.isValid());
    EXPECT_FALSE(lineas[1]->fill.isValid());
    EXPECT_TRUE(lineas[2]->fill.isValid());
    EXPECT_TRUE(pagina.ItemsOf(QStringLiteral("MemErrorServidor")).isEmpty()) << "nothing stored was asked for";
}

// ---- Flags --------------------------------------------------------------------------------------------

TEST_F(Log, BanderasEnElArchivoYNumeradasEnLaTabla)
{
    Abrir();
    // Flag 9 belongs to process 1, yet the new flags of process 77 continue at 10: numbering does
    // not restart for each process.
    test::Ejecutar(ruta, "INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                         "FEC_PROC, RMT_FLAG, TXT_FLAG) VALUES ('X', '2024-01-01 00:00:00', 'A', 1, 1, 'X', 'X', "
                         "'2024-01-01 00:00:00', 9, 'de otro proceso')");
    const QString archivo = test::privateRoot() + QStringLiteral("/banderas/nueva/corrida.txt");
    // With the folders gone, InicBanderas has to create the whole path before it can open the
    // file.
    QDir(test::privateRoot() + QStringLiteral("/banderas")).removeRecursively();
    // The user OTRO has no effect here, since Abrir already set DEMO and the stored rows carry
    // that.
    lib->InicBanderas(archivo, &base, QStringLiteral("OTRO"), EncodeDate(2024, 3, 31));
    EXPECT_TRUE(lib->gBoBanderasAbierto);
    // Flags are written through the module's own connection, not the one passed in.
    EXPECT_EQ(lib->gQrTemporalB->Database(), lib->DBGnLibre);
    lib->GenerarBandera(QStringLiteral("Empleado 100"));
    lib->GenerarBandera(QStringLiteral("Empleado 200"));
    lib->CerrarBanderas(0, 0);
    // Closing twice must do no harm: the second call finds nothing open.
    lib->CerrarBanderas(0, 0);
    EXPECT_FALSE(lib->gBoBanderasAbierto);
    EXPECT_TRUE(lib->gQrTemporalB.isNull());

    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Empleado 100\nEmpleado 200\n"));
    const auto filas = test::Filas(ruta, "SELECT RMT_FLAG, TXT_FLAG, COD_USUA, COD_PROG, RMT_LOGP FROM GN_DLOGF "
                                         "WHERE COD_EMPR = 1 AND RMT_FLAG > 9 ORDER BY RMT_FLAG");
    EXPECT_EQ(filas, (QList<QVariantList>{{10, "Empleado 100", "DEMO", "ZNmDipre", 77},
                                          {11, "Empleado 200", "DEMO", "ZNmDipre", 77}}));
    // Once closed, a flag raises an error instead of being lost silently.
    EXPECT_THROW(lib->GenerarBandera(QStringLiteral("tarde")), EInOutError);
}

} // namespace
} // namespace zelto
