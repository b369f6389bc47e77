// The maker's components around the master form: date button, code combo and list, lookup buttons,
// notes, change log, label information, flags and About dialogs.
#include "FakeAppServer.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/io/Shell.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TAdjButton.h"
#include "platform/ui/maker/TDlgNexoflags.h"
#include "platform/ui/maker/TFrmGnAcerc.h"
#include "platform/ui/maker/TZDatasetLog.h"
#include "platform/ui/maker/TZInfoAyuda.h"
#include "platform/ui/maker/TZNotas.h"
#include "support/TextosRecortados.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZPQuery.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZsCmbCodigo.h"
#include "platform/ui/maker/TZsFecha.h"
#include "platform/ui/maker/TZsListCodigo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMessageBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

using F = TFieldType;
// Marks the columns that identify a row. In the change log test the key text is built from the
// columns that carry it, giving "COD_EMPR=5;COD_EMPL=15".
constexpr ProviderFlags kClave = ProviderFlags(ProviderFlag::pfInUpdate) | ProviderFlag::pfInWhere | ProviderFlag::pfInKey;

//! A master dataset on the fake server, with one employee, and the suite's notes and log tables.
struct MakerTest : ::testing::Test
{
    // Stands in for the real dialogs while the fixture lives. Answers are queued ahead of the
    // action that asks for them, and with an empty queue a calendar counts as cancelled.
    ScriptedDialogScope dialogs;
    // Declared before `forma` because members are destroyed in reverse order: the dataset is a
    // child of the form, so it is deleted while its server still exists.
    FakeAppServer server;
    QWidget forma;
    SClientDataSet *ds = nullptr;
    TDataSource *fuente = nullptr;
    QStringList errores;

    void SetUp() override
    {
        // Errors thrown inside event handlers cannot be caught around a simulated click, so they
        // are gathered here. Tests end by checking that the list is empty or holds just the
        // expected message.
        Application().OnException = [this](QObject *, const Exception &e) { errores << e.Message(); };
        // The company number. The lookup query test gives its component no company, yet expects
        // the parameter P_COD_EMPR to be sent as 5.
        Application().Tag = 5;
        auto &m = server.tabla("DtsPNmDipre");
        // Rows are lists of values in this same column order, so a column added here needs a value
        // at the same place in each row below.
        m.campos = {{"COD_EMPR", F::ftSmallint, 0, true, kClave}, {"COD_EMPL", F::ftInteger, 0, true, kClave},
                    {"NOM_EMPL", F::ftString, 20}, {"FEC_INGR", F::ftDate}, {"ACT_USUA", F::ftString, 8}};
        // The second employee has an apostrophe in the name, to prove that quotes are doubled in
        // built SQL, and a null date. ACT_USUA starts as X so that a stamp of ADMIN counts as a
        // change.
        m.filas = {{Variant::FromSmallint(5), Variant(15), Variant("Ana"), Variant::FromDate(EncodeDate(2001, 2, 3)), Variant("X")},
                   {Variant::FromSmallint(5), Variant(16), Variant("O'Hara"), Variant::Null(), Variant("X")}};
        auto &n = server.tabla("DtsPGnNotas");
        // FEC_NOTA must stay at position 5 and RMT_NOTA at position 0, because the notes test
        // reads those two cells by index to compare a raw time and a null.
        n.campos = {{"RMT_NOTA", F::ftInteger, 0, false, kClave}, {"COD_EMPR", F::ftSmallint}, {"COD_PROG", F::ftString, 20},
                    {"TXT_LLAV", F::ftString, 255}, {"COD_USUA", F::ftString, 8}, {"FEC_NOTA", F::ftDateTime},
                    {"TXT_NOTA", F::ftMemo}};
        auto &l = server.tabla("DtsPGnLogds");
        // FEC_CAMB must stay at position 4, where the log test reads it by index.
        l.campos = {{"RMT_LOGD", F::ftInteger, 0, false, kClave}, {"COD_EMPR", F::ftSmallint}, {"COD_PROG", F::ftString, 20},
                    {"COD_USUA", F::ftString, 8}, {"FEC_CAMB", F::ftDateTime}, {"NOM_TABL", F::ftString, 30},
                    {"TXT_LLAV", F::ftString, 255}, {"TIP_ACCI", F::ftFixedChar, 1}, {"VAL_ANTE", F::ftMemo},
                    {"VAL_NUEV", F::ftMemo}};
        // The components take this object name as the program name, which ends up in COD_PROG and
        // in what Programa() returns.
        forma.setObjectName("FrmNmDipre");
        // The form owns the dataset and the data source, so neither is deleted by hand.
        ds = new SClientDataSet(&forma);
        ds->SetName("QryNmDipre");
        ds->SetProviderName("DtsPNmDipre");
        // The change log reports this name as the changed table.
        ds->SetSMainTable("NM_DIPRE");
        ds->SetRemoteServer(&server);
        ds->SetCommandText("SELECT * FROM NM_DIPRE");
        // Opened last, once provider, server and command text are known. The first record,
        // employee 15, is then current.
        ds->Open();
        fuente = new TDataSource(&forma);
        fuente->SetDataSet(ds);
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it has to go before the fixture does. The
        // application object is shared by the tests, and a leftover Tag would give the next one
        // company 5.
        Application().OnException = nullptr;
        Application().Tag = 0;
    }

    //! Runs `cuerpo` on the modal dialog the next action opens.
    static void EnDialogo(const std::function<void(QDialog &)> &cuerpo)
    {
        // The zero timer is queued before the dialog opens and fires inside the dialog's own event
        // loop. EnDialogo has returned by then, which is why `cuerpo` is captured by copy. Call it
        // before the action that opens the dialog.
        QTimer::singleShot(0, [cuerpo] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A failed assertion leaves just this lambda, not the test that queued it.
            ASSERT_NE(d, nullptr);
            cuerpo(*d);
            // Ends the modal loop. Without it the action that opened the dialog would not return
            // and the test would hang.
            d->reject();
        });
    }

    // Reads a stored cell by column name, as display text. Numbers therefore compare as strings,
    // such as "5", and the tests check nulls and times on the raw Variant instead.
    QString Celda(const QString &provider, int fila, const QString &columna)
    {
        const auto &t = server.tabla(provider);
        return t.filas.at(fila).at(FakeAppServer::indexIn(t.campos, columna)).DisplayText();
    }
};

} // namespace

// Covers the button first without a field and then bound to FEC_INGR, where a chosen date goes
// through the dataset's edit state.
TEST_F(MakerTest, TheDateButtonHoldsUnknownUntilADateIsChosenAndWritesItIntoItsField)
{
    TZsFecha fecha(&forma);
    EXPECT_EQ(fecha.Text(), "Unknown");
    // Text that is no date is ignored without an exception, and the button keeps showing its
    // unknown state.
    fecha.SetText("no es fecha");
    EXPECT_EQ(fecha.Text(), "Unknown");
    fecha.SetText(DateToStr(EncodeDate(2024, 1, 31)));
    EXPECT_TRUE(fecha.HasDate());

    fecha.SetDataSource(fuente);
    fecha.SetDataField("FEC_INGR");
    int clics = 0;
    fecha.OnClick = [&](QObject *) { ++clics; };
    // Queued before the click, since the click asks for the date at once.
    dialogs->QueueDate(QDate(2024, 5, 2));
    QTest::mouseClick(&fecha, Qt::LeftButton);
    // Choosing a date starts an edit but does not post it, so the record can still be cancelled.
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName("FEC_INGR").GetAsDateTime(), EncodeDate(2024, 5, 2));
    EXPECT_EQ(fecha.Text(), DateToStr(EncodeDate(2024, 5, 2)));
    EXPECT_EQ(clics, 1);

    // Undoes the pending date so that the next step starts from the stored 3 February 2001. The
    // date queue is empty by now, so the following Click() behaves as a cancelled calendar and
    // returns false.
    ds->Cancel();
    EXPECT_FALSE(fecha.Click()) << "a cancelled calendar chooses nothing";
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("FEC_INGR").GetAsDateTime(), EncodeDate(2001, 2, 3));
    // OnClick runs even when no date was chosen, so a handler cannot take the call as proof of a
    // new value.
    EXPECT_EQ(clics, 2);

    // With AutoEdit off, the button may not put a browsing dataset into edit state. The chosen
    // date is then dropped without an error.
    fuente->SetAutoEdit(false);
    dialogs->QueueDate(QDate(2024, 6, 1));
    QTest::mouseClick(&fecha, Qt::LeftButton);
    EXPECT_EQ(ds->FieldByName("FEC_INGR").GetAsDateTime(), EncodeDate(2001, 2, 3)) << "no edit mode, nothing written";
    EXPECT_TRUE(errores.isEmpty());
}

TEST_F(MakerTest, CodeComboAndCodeListKeepAHiddenCodePerItem)
{
    TZsCmbCodigo combo(&forma);
    int cambios = 0;
    combo.OnChange = [&](QObject *) { ++cambios; };
    // Two texts for three codes: the number of codes decides the number of items, and code 9 gets
    // an empty text.
    combo.SetItems({"Empresa Uno", "Empresa Dos"}, {"0", "5", "9"});
    EXPECT_EQ(combo.Items(), QStringList({"Empresa Uno", "Empresa Dos", ""}));
    EXPECT_TRUE(combo.SetCodigo("5"));
    EXPECT_EQ(combo.Codigo(), "5");
    // An unknown code returns false and leaves the selection on 5 instead of clearing it.
    EXPECT_FALSE(combo.SetCodigo("7"));
    EXPECT_EQ(combo.Codigo(), "5");
    EXPECT_EQ(cambios, 0) << "choices made by code are no user change";
    // The combo needs a visible form to take the focus. The Down key then moves from the second
    // item, code 5, to the third, code 9, and counts as a user change.
    forma.show();
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.Codigo(), "9");
    EXPECT_EQ(cambios, 1);

    TZsListCodigo disp(&forma), sele(&forma);
    disp.AddItem("Identificación", "COD_EMPL");
    disp.AddItem("Nombre", "NOM_EMPL");
    disp.AddItem("Semanas", "SEM_COTO");
    EXPECT_TRUE(disp.MultiSelect());
    // Selects the first and third items, so the move below has to take items from both sides of
    // one that stays.
    disp.SetSelected(0, true);
    disp.SetSelected(2, true);
    EXPECT_EQ(disp.CodigosSeleccionados(), QStringList({"COD_EMPL", "SEM_COTO"}));
    // Moved items keep their relative order and take their codes along.
    disp.MoverSeleccionados(sele);
    EXPECT_EQ(disp.Codigos(), QStringList({"NOM_EMPL"}));
    EXPECT_EQ(sele.Items(), QStringList({"Identificación", "Semanas"}));
    // The selection does not travel with the items, so a second move started at once would take
    // nothing.
    EXPECT_EQ(sele.SelCount(), 0);
    // Arriving items go to the end. The list comes back as NOM_EMPL, COD_EMPL, SEM_COTO and not in
    // the order it was first filled.
    sele.MoverTodos(disp);
    EXPECT_EQ(disp.Codigos(), QStringList({"NOM_EMPL", "COD_EMPL", "SEM_COTO"}));
    // Codes are found without regard to case.
    EXPECT_EQ(disp.IndexOfCodigo("sem_coto"), 2);
}

// A note belongs to a program and a record key. The key is built from the current row, so moving
// the dataset changes which notes the button reports.
TEST_F(MakerTest, NotesAreStoredPerRecordAndTheButtonShowsWhetherThereAreAny)
{
    TZNotas notas(&forma);
    notas.SetRemoteServer(&server);
    notas.SetTituloForma("Datos Iniciales Pre-Pensionados");
    notas.SetForma("FrmNmDipre");
    notas.SetCampo("COD_EMPL");
    notas.SetDataSource(fuente);
    // The field name and its value from the current record, employee 15, form the text that is
    // stored in TXT_LLAV.
    EXPECT_EQ(notas.Llave(), "COD_EMPL=15");
    EXPECT_FALSE(notas.HayNotas());
    // A note needs a user and some text other than blanks. Both refusals come before anything is
    // sent, as the empty table below confirms.
    EXPECT_THROW(notas.AgregarNota("Sin usuario"), Exception);
    notas.SetCodUsua("ADMIN");
    EXPECT_THROW(notas.AgregarNota("   "), Exception);
    EXPECT_TRUE(server.tabla("DtsPGnNotas").filas.isEmpty());

    // The apostrophe must be stored as typed, with no SQL quoting left in the text.
    notas.AgregarNota("Llamar a O'Hara");
    ASSERT_EQ(server.tabla("DtsPGnNotas").filas.size(), 1);
    EXPECT_EQ(Celda("DtsPGnNotas", 0, "TXT_LLAV"), "COD_EMPL=15");
    EXPECT_EQ(Celda("DtsPGnNotas", 0, "COD_PROG"), "FrmNmDipre");
    EXPECT_EQ(Celda("DtsPGnNotas", 0, "COD_USUA"), "ADMIN");
    EXPECT_EQ(Celda("DtsPGnNotas", 0, "COD_EMPR"), "5");
    EXPECT_TRUE(server.tabla("DtsPGnNotas").filas[0][0].IsNull()) << "the database numbers the note";
    EXPECT_EQ(server.tabla("DtsPGnNotas").filas[0][5].ToDateTime(), server.reloj) << "the server's time";
    EXPECT_TRUE(notas.HayNotas());
    ASSERT_EQ(notas.Notas().size(), 1);
    EXPECT_EQ(notas.Notas()[0].texto, "Llamar a O'Hara");

    ds->Next();
    EXPECT_FALSE(notas.HayNotas()) << "another record has its own notes";
    // Prepared before the click that opens the dialog. It works through the real controls, so
    // their object names are part of what this test relies on.
    EnDialogo([](QDialog &d) {
        const QStringList recortados = test::TextosRecortados(d);
        EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
        // The record's key is for support: in the tip, not in the clerk's sight.
        const QLabel *registro = d.findChild<QLabel *>("LblRegistro");
        ASSERT_NE(registro, nullptr);
        EXPECT_FALSE(registro->text().contains("COD_EMPL="));
        EXPECT_TRUE(registro->toolTip().contains("COD_EMPL="));
        QTest::keyClicks(d.findChild<QPlainTextEdit *>("MemNota"), "Segunda nota");
        QTest::mouseClick(d.findChild<QPushButton *>("BtnAgregar"), Qt::LeftButton);
        // Employee 16 had no notes, so a count of one proves both that the new note appears at
        // once and that the note of employee 15 is left out.
        EXPECT_EQ(d.findChild<QListWidget *>("LstNotas")->count(), 1);
    });
    // The click returns once the prepared steps have run and the dialog is closed, so the lines
    // below see the stored note.
    QTest::mouseClick(&notas, Qt::LeftButton);
    // The button's picture has followed the note added in the dialog, though the dialog was
    // rejected: adding a note stores it immediately.
    EXPECT_TRUE(notas.MuestraNotas());
    EXPECT_EQ(Celda("DtsPGnNotas", 1, "TXT_LLAV"), "COD_EMPL=16");
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

TEST_F(MakerTest, TheChangeLogWritesEveryStoredInsertEditAndDelete)
{
    QStringList orden;
    // These handlers are set before the log attaches, so the log has to chain them. The stamp on
    // ACT_USUA also shows that the log reads the new values after this handler ran, since ADMIN
    // appears in VAL_NUEV.
    ds->BeforePost = [&](TDataSet *d) {
        orden << "antes";
        d->FieldByName("ACT_USUA").SetAsString("ADMIN");
    };
    ds->AfterPost = [&](TDataSet *) { orden << "despues"; };
    TZDatasetLog log(&forma);
    log.SetDataSet(ds);
    log.SetCodUsua("ADMIN");
    // Short enough to run out during the wait of 60 milliseconds further down.
    log.SetCloseTime(20);
    EXPECT_EQ(log.Tabla(), "NM_DIPRE");
    EXPECT_EQ(log.Programa(), "FrmNmDipre");

    // Changes the name from Ana to Bea, and the handler changes ACT_USUA from X to ADMIN. An edit
    // logs the changed columns alone, so the old and new texts hold two lines each.
    ds->Edit();
    ds->FieldByName("NOM_EMPL").SetAsString("Bea");
    ds->Post();
    EXPECT_EQ(orden, QStringList({"antes", "despues"})) << "the handlers found keep running";
    // FEC_INGR is left unset on purpose: an insert logs all columns, and the empty one is written
    // as "FEC_INGR=".
    ds->Append();
    ds->FieldByName("COD_EMPR").SetAsInteger(5);
    ds->FieldByName("COD_EMPL").SetAsInteger(20);
    ds->FieldByName("NOM_EMPL").SetAsString("Carla");
    ds->Post();
    ds->First();
    // The handler stamps ADMIN again, but the first edit already stored ADMIN in this record, so
    // no value differs and the post leaves no log row.
    ds->Edit();
    ds->Post();   // nothing changed: nothing logged
    ds->Delete();

    // A reference to the server's own table, so the counts taken further down see later rows
    // without fetching it again.
    const auto &t = server.tabla("DtsPGnLogds");
    // One row each for the edit, the insert and the delete, in the order they happened: M, A and
    // B.
    ASSERT_EQ(t.filas.size(), 3);
    EXPECT_EQ(Celda("DtsPGnLogds", 0, "TIP_ACCI"), "M");
    EXPECT_EQ(Celda("DtsPGnLogds", 0, "TXT_LLAV"), "COD_EMPR=5;COD_EMPL=15");
    EXPECT_EQ(Celda("DtsPGnLogds", 0, "VAL_ANTE"), "NOM_EMPL=Ana\nACT_USUA=X");
    EXPECT_EQ(Celda("DtsPGnLogds", 0, "VAL_NUEV"), "NOM_EMPL=Bea\nACT_USUA=ADMIN");
    EXPECT_EQ(Celda("DtsPGnLogds", 0, "NOM_TABL"), "NM_DIPRE");
    EXPECT_EQ(Celda("DtsPGnLogds", 0, "COD_USUA"), "ADMIN");
    EXPECT_EQ(t.filas[0][4].ToDateTime(), server.reloj);
    EXPECT_EQ(Celda("DtsPGnLogds", 1, "TIP_ACCI"), "A");
    EXPECT_EQ(Celda("DtsPGnLogds", 1, "TXT_LLAV"), "COD_EMPR=5;COD_EMPL=20");
    EXPECT_EQ(Celda("DtsPGnLogds", 1, "VAL_NUEV"), "COD_EMPR=5\nCOD_EMPL=20\nNOM_EMPL=Carla\nFEC_INGR=\nACT_USUA=ADMIN");
    EXPECT_EQ(Celda("DtsPGnLogds", 2, "TIP_ACCI"), "B");
    // A delete logs the record as it last stood, so the name is Bea and not the original Ana.
    EXPECT_TRUE(Celda("DtsPGnLogds", 2, "VAL_ANTE").startsWith("COD_EMPR=5\nCOD_EMPL=15\nNOM_EMPL=Bea"));
    EXPECT_TRUE(log.TablaAbierta());
    // Waits with the event loop running, which the closing timer needs in order to fire.
    QTest::qWait(60);
    EXPECT_FALSE(log.TablaAbierta()) << "closed once its closing time passed";

    // A change the server refuses is not logged; a disabled log writes nothing.
    server.rechazo = "violación de llave";
    ds->Edit();
    ds->FieldByName("NOM_EMPL").SetAsString("Dora");
    // The error must reach the caller unchanged, and the count of three further down proves that
    // the refused change left no log row.
    EXPECT_THROW(ds->Post(), EDatabaseError);
    // Drops the refused name so that the next edit starts from the stored record.
    ds->Cancel();
    server.rechazo.clear();
    log.SetEnabled(false);
    ds->Edit();
    ds->FieldByName("NOM_EMPL").SetAsString("Eva");
    ds->Post();
    EXPECT_EQ(t.filas.size(), 3);

    // Detached, it leaves the dataset's own handlers working.
    log.SetEnabled(true);
    // The log is enabled again first, so that being detached is the one reason why the next post
    // is not logged.
    log.SetDataSet(nullptr);
    orden.clear();
    ds->Edit();
    ds->FieldByName("NOM_EMPL").SetAsString("Flor");
    ds->Post();
    // One call of each handler: detaching has put them back without losing or doubling them.
    EXPECT_EQ(orden, QStringList({"antes", "despues"}));
    EXPECT_EQ(t.filas.size(), 3);
}

TEST_F(MakerTest, AChangeLogThatCannotWriteSaysSoAndTheRecordStaysStored)
{
    // The server keeps its tables under upper-case names, hence the spelling. Opening the log
    // table fails from here on.
    server.tablas.remove("DTSPGNLOGDS");
    TZDatasetLog log(&forma);
    log.SetDataSet(ds);
    log.SetCodUsua("ADMIN");
    ds->Edit();
    ds->FieldByName("NOM_EMPL").SetAsString("Bea");
    // A plain catch instead of EXPECT_THROW, because the start of the message matters: it must
    // tell the user that the change itself was saved.
    try {
        ds->Post();
        FAIL() << "the missing log must be reported";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith("El cambio se guardó, pero no fue posible registrarlo")) << e.Message().toStdString();
    }
    // The record is stored before the log is written, so a failed log leaves the dataset browsing
    // with the new name and undoes nothing.
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("NOM_EMPL").GetAsString(), "Bea");
}

TEST_F(MakerTest, ALabelPressOffersTheEntriesAndOpensOneWithTheRecordKeys)
{
    QLabel ident("Identificación", &forma), contrato("Nro Contrato", &forma);
    TZInfoAyuda info(&forma);
    info.SetDataSet(ds);
    // Each entry is a code and a path joined by an equals sign, and empty ones are skipped. The
    // entries are not matched to the labels: both labels offer the same two.
    info.AsignarEventosMouseDown({&ident, &contrato},
                                 VarArrayOf({Variant("ZBiEmple=/opt/zelto/ZBiEmple"), Variant(""), Variant("ZNmContr=/opt/zelto/ZNmContr")}));
    info.CrearLlavesInformacion(&ident, "cod_empl", "COD_EMPL");
    // The two lists are matched by position: names for the condition on the left, dataset fields
    // that supply the values on the right, separated by semicolons.
    info.CrearLlavesInformacion(&contrato, "cod_empl;nom_empl", "COD_EMPL;NOM_EMPL");
    EXPECT_EQ(info.Entradas(), QStringList({"ZBiEmple", "ZNmContr"}));
    ds->Next();
    // Built from the record that is current now. The number stays bare, while the text is quoted
    // with its apostrophe doubled.
    EXPECT_EQ(info.Condicion(&contrato), "cod_empl = 16 AND nom_empl = 'O''Hara'");

    QStringList abiertos;
    info.OnAbrir = [&](const QString &codigo, const QString &ruta, const QString &condicion) {
        abiertos << codigo + "|" + ruta + "|" + condicion;
    };
    forma.show();
    QTest::mouseClick(&ident, Qt::LeftButton);
    ASSERT_NE(info.Menu(), nullptr);
    ASSERT_EQ(info.Menu()->actions().size(), 2);
    // The second action is ZNmContr, but the condition comes from the pressed label. `ident` has
    // one key, so nom_empl does not appear.
    info.Menu()->actions()[1]->trigger();
    // Closes the popup so that it does not hold on to mouse input meant for later widgets.
    info.Menu()->close();
    EXPECT_EQ(abiertos, QStringList({"ZNmContr|/opt/zelto/ZNmContr|cod_empl = 16"}));
    // A code that is not among the entries throws to the caller.
    EXPECT_THROW(info.Abrir(&ident, "ZOtro"), Exception);

    // Without a handler the shell opens the entry's path; a program that is not there is named.
    info.OnAbrir = nullptr;
    try {
        info.Abrir(&ident, "ZBiEmple");
        FAIL() << "the program does not exist here";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "No se encontró el programa de información \"ZBiEmple\" (/opt/zelto/ZBiEmple).");
    }
    EXPECT_TRUE(errores.isEmpty());
}

TEST_F(MakerTest, LookupButtonsCarryTheirSettingsAndRunTheirHandlers)
{
    TZPField campo(&forma);
    campo.SetDataSet(ds);
    campo.SetTitulo(" Lista de Pensionados");
    campo.SetVariables({"cod_empl", "nro_cont"});
    campo.SetDestino({"COD_EMPL", "NRO_CONT"});
    int clics = 0;
    // The counter goes up before the test, so the first click passes and the second one throws.
    campo.OnClick = [&](QObject *sender) {
        EXPECT_EQ(sender, &campo);
        if (++clics == 2)
            throw EConvertError("valor no válido");
    };
    QTest::mouseClick(&campo, Qt::LeftButton);
    // The exception must not escape through the event loop. The component passes it to the
    // application's handler, and the click returns normally.
    QTest::mouseClick(&campo, Qt::LeftButton);
    EXPECT_EQ(clics, 2);
    EXPECT_EQ(errores, QStringList({"valor no válido"})) << "a handler's error reaches the exception event";
    EXPECT_EQ(campo.DataSet(), ds);

    // The lookup query reads through this provider without being told its name, so the table must
    // be registered before Click().
    server.tabla("DtsPTemporal").campos = {{"COD_EMPL", F::ftInteger}, {"NOM_EMPL", F::ftString, 20}};
    server.tabla("DtsPTemporal").filas = {{Variant(15), Variant("Ana")}, {Variant(16), Variant("Luis")}};
    TZPQuery consulta(&forma);
    consulta.SetRemoteServer(&server);
    consulta.SetCodigoPrograma("ZNmDipre");
    // The lines are joined into one statement. Its parameter is filled by the component, not by
    // the caller.
    consulta.SetSQL({"SELECT COD_EMPL, NOM_EMPL FROM NM_DIPRE", "WHERE COD_EMPR = :P_COD_EMPR"});
    consulta.SetTitulos({"Identificación", "Nombre"});
    EnDialogo([](QDialog &d) {
        auto *grid = d.findChild<TDBGrid *>("DBGConsulta");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->Model()->rowCount(), 2);
        EXPECT_EQ(grid->Model()->headerData(0, Qt::Horizontal).toString(), "Identificación");
        // The grid is for choosing a row, so its cells must not be editable.
        EXPECT_FALSE(grid->Model()->flags(grid->Model()->index(0, 0)) & Qt::ItemIsEditable);
    });
    consulta.Click();
    // Looks at the parameters sent with the last command, which is the lookup's own query.
    ASSERT_EQ(server.parametros.last().size(), 1);
    EXPECT_EQ(server.parametros.last()[0].name, "P_COD_EMPR");
    EXPECT_EQ(server.parametros.last()[0].value.ToInt(), 5);

    TAdjButton adjuntos(&forma);
    // The button starts disabled, as it has neither a server nor a user yet.
    EXPECT_FALSE(adjuntos.isEnabled());
    adjuntos.SetRemoteServer(&server);
    adjuntos.SetCodUsua("ADMIN");
    EXPECT_TRUE(adjuntos.isEnabled());
}

TEST_F(MakerTest, ComponentsNameTheFormTheyAreOnAlsoWhenItIsEmbedded)
{
    QWidget host;
    host.setObjectName("ZeltoHost");
    // The form is neither the top window nor the direct parent of the components. Asking for the
    // window would give ZeltoHost, and asking for the parent would give PnlMenu.
    auto *form = new QWidget(&host);
    form->setObjectName("FrmNmDipre");
    auto *panel = new QWidget(form);
    panel->setObjectName("PnlMenu");
    auto *notas = new TZNotas(panel);
    auto *qbe = new TZSDBQbe(panel);
    EXPECT_EQ(notas->Programa(), "FrmNmDipre");
    // Separators are made uniform so that the comparison holds on Windows too. The folder name has
    // a T in front of the form's name.
    EXPECT_TRUE(QDir::fromNativeSeparators(qbe->CarpetaConsultas()).endsWith("/Consultas/TFrmNmDipre"))
        << qbe->CarpetaConsultas().toStdString();
}

TEST_F(MakerTest, FlagsAndAboutDialogsShowWhatTheyAreGiven)
{
    // Names are trimmed and empty ones dropped, so three inputs leave two variables.
    TDlgNexoflags flags(&forma, &server, {" IND_PRUE ", "", "IND_CALC"});
    EXPECT_EQ(flags.Variables(), QStringList({"IND_PRUE", "IND_CALC"}));
    TFrmGnAcerc acerca(&forma);
    acerca.PGn_Acercade("Pre Pensionados", "ZNmDipre", "24.0", "15/03/2024", "24.1", "01/03/2024");
    EXPECT_EQ(acerca.Textos(), QStringList({"Pre Pensionados", "ZNmDipre", "24.0", "15/03/2024", "24.1", "01/03/2024"}));
    for (QWidget *ventana : std::initializer_list<QWidget *>{&acerca, &flags}) {
        const QStringList recortados = test::TextosRecortados(*ventana);
        EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
        ventana->hide();
    }
    for (const char *name : {"NOTAS", "NOTASB", "ZPFIELD", "Fecha", "ZPQUERY", "QBE", "EJECFILTRO", "FECHA1"})
        EXPECT_FALSE(ZeltoBitmap(name).isNull()) << name;
}

// Uses no scripted scope, so real Qt dialogs open and are answered by timers that fire in their
// event loops.
TEST(QtDialogs, TheRealMessageBoxAndCalendarAnswerWhatTheUserClicks)
{
    int modales = 0;
    // Counts modal openings: one message box and two calendars give the three expected at the end.
    Application().OnModalBegin = [&] { ++modales; };
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Eliminar Registro ?");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        QStringList textos;
        for (QAbstractButton *b : box->buttons())
            textos << b->text();
        EXPECT_EQ(textos.size(), 2);
        EXPECT_TRUE(textos.contains("Cancelar"));
        for (QAbstractButton *b : box->buttons())
            if (b->text() == "Cancelar")
                b->click();
    });
    EXPECT_EQ(MessageBox("Eliminar Registro ?", "Pre Pensionados", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);

    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto *cal = d->findChild<QCalendarWidget *>("Calendario");
        ASSERT_NE(cal, nullptr);
        // The calendar must open on the date it was given. The leap day and the move to 1 March
        // also cross a month boundary.
        EXPECT_EQ(cal->selectedDate(), QDate(2024, 2, 29));
        // The months read in Spanish.
        EXPECT_EQ(cal->locale().monthName(2), QStringLiteral("febrero"));
        cal->setSelectedDate(QDate(2024, 3, 1));
        d->accept();
    });
    EXPECT_EQ(ChooseDate(QDate(2024, 2, 29), "Fecha"), std::optional<QDate>(QDate(2024, 3, 1)));
    // Closing the window takes the same way out as cancelling, so the result is empty and not the
    // initial date.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(ChooseDate(QDate(2024, 2, 29)).has_value()) << "closing the calendar chooses nothing";
    EXPECT_EQ(modales, 3);
    // The handler refers to a local counter and must not outlive this test.
    Application().OnModalBegin = nullptr;
}
