// The dynamic report dialogs on the in-process server with the demo data: default name and number,
// generate and save, run, the save the server refuses, a definition the engine cannot read, delete,
// rename and the design button, and the edit dialog on a server without its own provider.
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportSerializer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZsListCodigo.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"
#include "tests/library/BaseDePrueba.h"
#include "tools/ReporteDinamico.h"
#include "tools/UDRepor.h"
#include "tools/UEditarDRepo.h"
#include "tools/UEliminarDRepo.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

//! Closes the report designer as soon as it opens (without changes it asks nothing) and keeps its class.
struct CierreDisenador
{
    // Stays empty if no designer was found, so comparing it with the class name also proves that
    // one opened.
    QString abierto;
    QTimer timer;
    CierreDisenador()
    {
        // The check follows click() directly, so this lambda has to run while the click handler is
        // still busy inside the designer. That is why the object is created before the click: the
        // timer must already be ticking when the designer's own event loop starts.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("TReportDesigner")) {
                    // The window is found by its object name, but the name kept here comes from
                    // the meta-object and carries the namespace, as in "zelto::TReportDesigner".
                    abierto = QString::fromLatin1(w->metaObject()->className());
                    // Stopped before close() so that a later tick can't handle the same window
                    // again.
                    timer.stop();
                    w->close();
                }
        });
        timer.start(10);
    }
};

// Used both to create the demo file and to log in; the two must agree or SetUp can't connect.
const QString kClave = QStringLiteral("clave-de-prueba");
const QString kPrograma = QStringLiteral("ZNmDipre");

// SetUp deletes and recreates this file, and sql() opens the same path, so checks see what the
// server really wrote.
QString rutaBase() { return test::privateRoot() + QStringLiteral("/reportes.db"); }

//! Runs statements on the demo file directly (fixtures and checks).
QVariantList sql(const QString &texto, const QVariantList &valores = {})
{
    // Gives back the first row alone, or an empty list when there is none. Callers read cells with
    // value(i), which yields an invalid QVariant on an empty list instead of failing.
    const QList<QVariantList> filas = test::Filas(rutaBase(), texto, valores);
    return filas.isEmpty() ? QVariantList() : filas.first();
}

// Writes a report row past the dialogs. The user 'OTRO', the state 'A' and the hour in 2020 are
// fixed so that a test can tell whether a dialog stamped the row afterwards. An empty plano gives
// a report without a definition.
void insertarReporte(const QString &programa, int numero, const QString &nombre, const QByteArray &plano)
{
    sql(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN) "
                       "VALUES ('OTRO', '2020-01-01 00:00:00', 'A', ?, ?, ?, ?, ?)"),
        {programa, numero, nombre, kRutaPlantillaDinamica, plano});
}

// Makes a REP_PLAN the engine can read back: the automatic layout of those columns on a fresh
// template, in its saved form.
QByteArray planoDe(const QVector<TColumnaDinamica> &columnas)
{
    return TReportSerializer::ToBytes(*FormaQuickDesigner(*CrearPlantillaInicial(), columnas));
}

//! The real server, except that a provider may be missing from it.
class ServidorSinProveedor : public IRemoteServer, public IAppServer
{
public:
    // Keeps a reference to the real server without owning it, so that server must outlive this
    // object.
    ServidorSinProveedor(IRemoteServer &real, QString falta) : m_real(real), m_falta(std::move(falta)) {}
    // Returns itself rather than the real interface; otherwise the opens would bypass the check in
    // open().
    IAppServer *AppServerInterface() override { return this; }
    DataPacket open(const QString &provider, const QString &commandText, const ParamValues &params) override
    {
        // The absence shows up as an exception on opening, with the name compared in any case.
        // apply() and call() pass straight through, so saving by another provider still works.
        if (provider.compare(m_falta, Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("El proveedor ") + provider + QStringLiteral(" no existe."));
        return m_real.AppServerInterface()->open(provider, commandText, params);
    }
    QVector<ApplyError> apply(const QString &provider, const Delta &delta, int maxErrors) override
    {
        return m_real.AppServerInterface()->apply(provider, delta, maxErrors);
    }
    Variant call(const QString &function, QVector<Variant> &byRefArgs) override
    {
        return m_real.AppServerInterface()->call(function, byRefArgs);
    }

private:
    IRemoteServer &m_real;
    QString m_falta;
};

// A new fixture object is built for each test. Members are destroyed in reverse order, so the
// master dataset goes before the connection it points to.
class ReporteDinamicoDatos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from a new file so that reports, triggers and renamed rows of an earlier test
        // can't change the numbers and counts expected here.
        QFile::remove(rutaBase());
        db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave));
        appserver::LoginForTest(conn, rutaBase(), QStringLiteral("DEMO"), kClave, 1);
        maestro = std::make_unique<SClientDataSet>();
        maestro->setObjectName(QStringLiteral("QryNmDipre"));
        maestro->SetProviderName(QStringLiteral("DtsPNmDipre"));
        maestro->SetRemoteServer(&conn);
        // The ORDER BY matters to the test that runs a report, which compares the printed texts
        // with the first row of this dataset.
        maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1 ORDER BY A.COD_EMPL"));
        maestro->Open();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a master
        // without enough rows.
        ASSERT_GT(maestro->RecordCount(), 2);
    }

    // Opens the dialog's session on the master dataset and then loads the columns on offer,
    // without showing the window. The fixture keeps ownership of the master; the dialog gets a
    // bare pointer and must not outlive it.
    void iniciar(TFrmUDRepor &d, bool auditor = false)
    {
        d.IniciarReporteDinamico(&conn, 1, kPrograma, QStringLiteral("DEMO"), QStringLiteral("FrmNmDipre"),
                                 QStringLiteral("Pre Pensionados"), auditor, maestro.get());
        d.CargarCampos(maestro.get());
    }

    //! Moves the available columns of those field names to the selection.
    static void seleccionar(TFrmUDRepor &d, const QStringList &campos)
    {
        // Sets each item to true or false, so an item left selected earlier is not moved along
        // with the wanted ones. Names must match the list's codes exactly, capitals included.
        for (int i = 0; i < d.ZLCDisp->Count(); ++i)
            d.ZLCDisp->SetSelected(i, campos.contains(d.ZLCDisp->CodigoAt(i)));
        d.SpeedButton1Click();
    }

    SDCOMConnection conn;
    std::unique_ptr<SClientDataSet> maestro;
    ScriptedDialogScope dialogs;
};

} // namespace

TEST_F(ReporteDinamicoDatos, DefaultNameAndNumberFollowTheProgramsReportsInAnyCase)
{
    {
        TFrmUDRepor d;
        iniciar(d);
        d.FormShow();
        EXPECT_EQ(d.EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 1"));
        // Despite its name, the result is the number for the next report, not the highest in use:
        // it is 1 while the table is empty.
        EXPECT_EQ(d.MaximoForma(kPrograma), 1);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Zelto - Pre Pensionados"));
    }
    insertarReporte(kPrograma, 1, QStringLiteral("Uno"), {});
    // Stored in lower case, yet it counts for the same program. With 1 and 3 in use the next
    // number is 4, while the 9 of the other program below has no effect.
    insertarReporte(QStringLiteral("znmdipre"), 3, QStringLiteral("Tres"), {});
    insertarReporte(QStringLiteral("ZOtro"), 9, QStringLiteral("De otro programa"), {});
    TFrmUDRepor d;
    iniciar(d);
    d.FormShow();
    EXPECT_EQ(d.EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 4"));
    EXPECT_EQ(d.MaximoForma(kPrograma), 4);
}

TEST_F(ReporteDinamicoDatos, AGeneratedReportIsSavedWithItsStampsAndRunsAgainFromItsNumber)
{
    TFrmUDRepor d;
    iniciar(d);
    d.FormShow();
    EXPECT_FALSE(d.BitBtnPreview->isEnabled());
    try {
        // Generating with an empty selection throws, and the flag checked below stays false.
        // FAIL() leaves the test if no exception came.
        d.BitBtn5Click();
        FAIL() << "generated without columns";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No Ha Seleccionado ningún Campo."));
    }
    EXPECT_FALSE(d.gBoGeneroReporte);
    seleccionar(d, {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")});
    // An ASSERT because the layout, the saved row and the printed texts below all depend on
    // exactly these two columns in this order.
    ASSERT_EQ(d.ZLCSele->Codigos(), (QStringList{"COD_EMPL", "NRO_CONT"}));
    d.BitBtn5Click();
    EXPECT_TRUE(d.gBoGeneroReporte);
    for (QPushButton *b : {d.BitBtnPreview, d.BitBtnDiseno, d.BitBtnGuardar})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // "&Diseño" opens the engine's designer on the generated layout; leaving it unchanged keeps the layout.
    const QByteArray generado = d.frxRptDesign.SaveToBytes();
    CierreDisenador cierre;
    d.BitBtnDiseno->click();
    EXPECT_EQ(cierre.abierto, QStringLiteral("zelto::TReportDesigner"));
    EXPECT_EQ(d.frxRptDesign.SaveToBytes(), generado);

    // Answering No saves nothing.
    dialogs->QueueAnswer(IDNO);
    // The answer is queued before the call because the question is asked and answered inside it.
    d.GuardarReporte();
    EXPECT_FALSE(d.CreoReporte());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM GN_DREPO")).value(0).toInt(), 0);

    d.EdtNomRepo->setText(QStringLiteral("Contratos del grupo"));
    dialogs->QueueAnswer(IDYES);
    d.BitBtnGuardarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Desea Guardar Este Diseño de Reporte?"));
    EXPECT_EQ(dialogs->Last().caption, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Question);
    EXPECT_TRUE(d.CreoReporte());
    // A save puts the dialog back to its starting state: the selection is emptied and the three
    // buttons are disabled until another report is generated.
    EXPECT_EQ(d.ZLCSele->Count(), 0);
    for (QPushButton *b : {d.BitBtnPreview, d.BitBtnDiseno, d.BitBtnGuardar})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    const QVariantList fila = sql(QStringLiteral("SELECT ACT_USUA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN, "
                                                 "ACT_HORA FROM GN_DREPO"));
    // Guards the fixed indexes below, which follow the order of the columns in the SELECT.
    ASSERT_EQ(fila.size(), 8);
    EXPECT_EQ(fila[0].toString().trimmed(), QStringLiteral("DEMO"));
    EXPECT_EQ(fila[1].toString(), QStringLiteral("A"));
    EXPECT_EQ(fila[2].toString(), kPrograma);
    // The table was empty, so the saved report takes number 1; the run further down asks for it by
    // that number.
    EXPECT_EQ(fila[3].toInt(), 1);
    EXPECT_EQ(fila[4].toString(), QStringLiteral("Contratos del grupo"));
    EXPECT_EQ(fila[5].toString(), QStringLiteral("PLANTILLA DINAMICA FASTREPORTS"));
    // The hour depends on the clock, so it is checked just for being filled.
    EXPECT_FALSE(fila[7].toString().isEmpty());
    // REP_PLAN is the engine's saved form.
    auto definicion = TReportSerializer::FromBytes(fila[6].toByteArray());
    EXPECT_TRUE(definicion->FindBand(kBandaMasterData1));

    // Run from another dialog, as the menu does: the rows of the master dataset, its cursor kept.
    QStringList textos;
    int mostrados = 0;
    // Takes the place of the preview window while it is in scope. It counts the openings and
    // prepares the report itself, collecting the texts of the pages for the checks below.
    TReportPreviewHandlerScope preview([&](TReport &r, QWidget *) {
        ++mostrados;
        const auto preparado = r.Prepare();
        for (const TPreparedPage &p : preparado->pages)
            textos << p.Texts();
        return 1;
    });
    TFrmUDRepor otro;
    iniciar(otro);
    // Puts the cursor on record 1, which gives both the value to look for and the position to
    // compare after the run.
    maestro->First();
    const QString primero = maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed();
    otro.AbrirReporteDinamico(1);
    EXPECT_EQ(mostrados, 1);
    EXPECT_TRUE(textos.contains(primero)) << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Reporte Dinámico Pre Pensionados")));
    EXPECT_TRUE(textos.contains(QStringLiteral("INDUSTRIAS ANDINAS DEL CENTRO S.A.")));
    EXPECT_EQ(maestro->RecNo(), 1);  // the report reads the master and leaves its cursor where it was
    // A number without a report shows nothing.
    otro.AbrirReporteDinamico(2);
    EXPECT_EQ(mostrados, 1);
}

TEST_F(ReporteDinamicoDatos, ARefusedSaveCarriesThePrefixAndAnUnreadableDefinitionShowsNothing)
{
    // Makes the database reject every insert into the table, so the failure comes from the server
    // side after the user has answered Yes.
    sql(QStringLiteral("CREATE TRIGGER NO_REPORTES BEFORE INSERT ON GN_DREPO BEGIN "
                       "SELECT RAISE(ABORT, 'reportes bloqueados'); END"));
    {
        TFrmUDRepor d;
        iniciar(d);
        seleccionar(d, {QStringLiteral("COD_EMPL")});
        d.BitBtn5Click();
        dialogs->QueueAnswer(IDYES);
        try {
            d.GuardarReporte();
            FAIL() << "the refused save was reported as done";
        } catch (const Exception &e) {
            // The message keeps both parts: the dialog's prefix first and the database's own text
            // after it.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al guardar el Reporte Dinámico: "))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("reportes bloqueados"))) << e.what();
        }
        EXPECT_FALSE(d.CreoReporte());
        // A failed save must not leave the dataset halfway through an insert.
        EXPECT_NE(d.QrDRepo->State(), dsInsert);
    }
    // Has to go before the next two rows are added: insertarReporte() uses INSERT on the same
    // table and the trigger would abort it too.
    sql(QStringLiteral("DROP TRIGGER NO_REPORTES"));

    insertarReporte(kPrograma, 1, QStringLiteral("Roto"), QByteArray("esto no es un reporte"));
    insertarReporte(kPrograma, 2, QStringLiteral("Vacío"), QByteArray());
    int mostrados = 0;
    TReportPreviewHandlerScope preview([&](TReport &, QWidget *) { return ++mostrados; });
    TFrmUDRepor d;
    iniciar(d);
    // The two bad definitions behave differently. Bytes that can't be read raise EConvertError,
    // while an empty plan returns quietly; in neither case is the preview opened.
    EXPECT_THROW(d.AbrirReporteDinamico(1), EConvertError);
    d.AbrirReporteDinamico(2);
    EXPECT_EQ(mostrados, 0);
}

TEST_F(ReporteDinamicoDatos, TheDeleteDialogDeletesTheSelectedRowsAfterTheQuestion)
{
    insertarReporte(kPrograma, 1, QStringLiteral("Uno"), {});
    insertarReporte(kPrograma, 2, QStringLiteral("Dos"), {});
    // Runs the dialog once with a scripted action. EliminarReporteDinamico() blocks while the
    // dialog is open, so the action is queued first and runs when the dialog's event loop starts.
    const auto eliminar = [&](const std::function<void(TFrmEliminarDRepo &)> &accion) {
        TFrmEliminarDRepo d;
        // Starts as true so that a false result proves the method wrote it.
        bool elimino = true;
        QTimer::singleShot(0, &d, [&] { accion(d); });
        d.EliminarReporteDinamico(&conn, 1, kPrograma, QStringLiteral("DEMO"), QString(), QString(),
                                  QStringLiteral("Pre Pensionados"), elimino);
        EXPECT_FALSE(d.QrDRepo->Active());
        return elimino;
    };
    // Without a selected row: no question, nothing deleted, closed.
    const int preguntas = dialogs->Messages().size();
    EXPECT_FALSE(eliminar([](TFrmEliminarDRepo &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Eliminar Reportes Dinámicos"));
        EXPECT_EQ(d.DBGrid1->Model()->rowCount(), 2);
        d.DBGrid1->clearSelection();
        d.BitBtn1->click();
    }));
    EXPECT_EQ(dialogs->Messages().size(), preguntas);
    // The answer No keeps them.
    dialogs->QueueAnswer(IDNO);
    EXPECT_FALSE(eliminar([](TFrmEliminarDRepo &d) {
        // Rows count from zero, so this is the second report, "Dos"; deleting it leaves "Uno".
        d.DBGrid1->selectRow(1);
        d.BitBtn1->click();
    }));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM GN_DREPO")).value(0).toInt(), 2);
    dialogs->QueueAnswer(IDYES);
    EXPECT_TRUE(eliminar([](TFrmEliminarDRepo &d) {
        d.DBGrid1->selectRow(1);
        d.BitBtn1->click();
    }));
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"));
    EXPECT_EQ(sql(QStringLiteral("SELECT NOM_DREP FROM GN_DREPO")), (QVariantList{QStringLiteral("Uno")}));
}

TEST_F(ReporteDinamicoDatos, RenamingStampsTheRowAndTheDesignButtonFollowsThePlan)
{
    insertarReporte(kPrograma, 1, QStringLiteral("Con plano"), planoDe({{"Código", "COD_EMPL"}}));
    insertarReporte(kPrograma, 2, QStringLiteral("Sin plano"), {});
    TFrmEditarDRepo d;
    d.Preparar(&conn, maestro.get(), 1, kPrograma, QStringLiteral("DEMO"), QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Zelto - Pre Pensionados"));
    EXPECT_EQ(d.QrDRepo->ProviderName(), QStringLiteral("DtsPDRepo"));
    EXPECT_FALSE(d.BitBtnDiseno->isHidden());
    ASSERT_TRUE(d.QrDRepo->Locate(QStringLiteral("RMT_DREP"), Variant(1)));
    EXPECT_TRUE(d.BitBtnDiseno->isEnabled());
    // Without a design saved in the designer the row is left as it was.
    CierreDisenador cierre;
    d.BitBtnDiseno->click();
    EXPECT_EQ(cierre.abierto, QStringLiteral("zelto::TReportDesigner"));
    EXPECT_EQ(d.QrDRepo->State(), dsBrowse);
    EXPECT_EQ(d.QrDRepo->ChangeCount(), 0);
    ASSERT_TRUE(d.QrDRepo->Locate(QStringLiteral("RMT_DREP"), Variant(2)));
    EXPECT_FALSE(d.BitBtnDiseno->isEnabled());

    // A blank name is refused and the row stays in edit.
    d.QrDRepo->Edit();
    d.QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).AsString = QStringLiteral("   ");
    try {
        d.DBEdtNomDrepExit();
        FAIL() << "a blank name was posted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    }
    EXPECT_EQ(d.QrDRepo->State(), dsEdit);

    d.QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).AsString = QStringLiteral("Renombrado");
    d.DBEdtNomDrepExit();
    // Nothing reaches the server before "&Aceptar"; No keeps the dialog open, and the list shows the
    // stored name again.
    EXPECT_EQ(sql(QStringLiteral("SELECT NOM_DREP FROM GN_DREPO WHERE RMT_DREP = 2")).value(0).toString(), QStringLiteral("Sin plano"));
    dialogs->QueueAnswer(IDNO);
    d.BitBtnAceptarClick();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.QrDRepo->ChangeCount(), 0);
    ASSERT_TRUE(d.QrDRepo->Locate(QStringLiteral("RMT_DREP"), Variant(2)));
    EXPECT_EQ(d.QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).GetAsString().trimmed(), QStringLiteral("Sin plano"));
    QStringList lista;
    for (int r = 0; r < d.DBGrid1->model()->rowCount(); ++r)
        lista << d.DBGrid1->model()->index(r, 0).data().toString().trimmed();
    EXPECT_TRUE(lista.contains(QStringLiteral("Sin plano"))) << lista.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(lista.contains(QStringLiteral("Renombrado")));
    EXPECT_EQ(d.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre del Reporte"));
    d.QrDRepo->Edit();
    d.QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).AsString = QStringLiteral("Renombrado");
    d.DBEdtNomDrepExit();
    dialogs->QueueAnswer(IDYES);
    d.BitBtnAceptarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.\r"
                                                   "Los cambios realizados al diseño serán irreversibles y solo podrán "
                                                   "modificarse mediante la opción de Edición."));
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    const QVariantList fila = sql(QStringLiteral("SELECT NOM_DREP, ACT_ESTA, ACT_USUA, ACT_HORA FROM GN_DREPO WHERE RMT_DREP = 2"));
    EXPECT_EQ(fila.value(0).toString(), QStringLiteral("Renombrado"));
    EXPECT_EQ(fila.value(1).toString(), QStringLiteral("M"));
    EXPECT_EQ(fila.value(2).toString().trimmed(), QStringLiteral("DEMO"));
    EXPECT_NE(fila.value(3).toString(), QStringLiteral("2020-01-01 00:00:00"));
    EXPECT_EQ(sql(QStringLiteral("SELECT NOM_DREP, ACT_ESTA FROM GN_DREPO WHERE RMT_DREP = 1")),
              (QVariantList{QStringLiteral("Con plano"), QStringLiteral("A")}));
}

TEST_F(ReporteDinamicoDatos, CancellingAsksBeforeDroppingChangesAndAServerWithoutTheProviderStillRenames)
{
    insertarReporte(kPrograma, 1, QStringLiteral("Con plano"), planoDe({{"Código", "COD_EMPL"}}));
    // Declared before the dialog so that it is destroyed after it.
    ServidorSinProveedor sinProveedor(conn, QStringLiteral("DtsPDRepo"));
    TFrmEditarDRepo d;
    d.Preparar(&sinProveedor, maestro.get(), 1, kPrograma, QStringLiteral("DEMO"), QStringLiteral("Pre Pensionados"));
    // With its own provider missing, the dialog falls back to the general one and hides the design
    // button, but the report is still listed and its name can be changed.
    EXPECT_EQ(d.QrDRepo->ProviderName(), QStringLiteral("DtsPTemporal"));
    EXPECT_TRUE(d.BitBtnDiseno->isHidden());
    EXPECT_EQ(d.QrDRepo->RecordCount(), 1);

    d.QrDRepo->Edit();
    d.QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).AsString = QStringLiteral("Otro nombre");
    d.QrDRepo->Post();
    // No to the cancel question keeps the posted change, so the same dialog can go on and accept
    // it below.
    dialogs->QueueAnswer(IDNO);
    d.BitBtnCancelarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Ésto realizará la cancelación de todos las actualizaciones realizadas e "
                                                   "incluso las modificaciones realizadas a los diseños se perderán.\r"
                                                   "Desea continuar?."));
    EXPECT_EQ(d.QrDRepo->ChangeCount(), 1);
    dialogs->QueueAnswer(IDYES);
    d.BitBtnAceptarClick();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(sql(QStringLiteral("SELECT NOM_DREP, ACT_ESTA FROM GN_DREPO")),
              (QVariantList{QStringLiteral("Otro nombre"), QStringLiteral("M")}));

    // Pending changes dropped on Yes; nothing reaches the server.
    TFrmEditarDRepo otro;
    // Uses the complete server this time and starts from the name saved above, "Otro nombre",
    // which must survive the cancel.
    otro.Preparar(&conn, maestro.get(), 1, kPrograma, QStringLiteral("DEMO"), QStringLiteral("Pre Pensionados"));
    otro.QrDRepo->Edit();
    otro.QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).AsString = QStringLiteral("Perdido");
    otro.QrDRepo->Post();
    dialogs->QueueAnswer(IDYES);
    otro.BitBtnCancelarClick();
    EXPECT_EQ(otro.result(), int(QDialog::Rejected));
    // Rejected equals a dialog's starting result, so the empty change log is the real proof that
    // Yes dropped the edit.
    EXPECT_EQ(otro.QrDRepo->ChangeCount(), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT NOM_DREP FROM GN_DREPO")).value(0).toString(), QStringLiteral("Otro nombre"));
}
