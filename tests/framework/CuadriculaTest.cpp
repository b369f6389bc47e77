// The master grid's pop-up (colours and the column list), the saving of its colours, the column sum and
// the record clipboard: the text rules alone, then the form on the in-process server with the demo user.
#include "framework/FormaMaestro.h"
#include "framework/FormaMaestroCuadricula.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/IniFile.h"
#include "platform/io/Registry.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZsCmbCodigo.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// ---- Text rules ------------------------------------------------------------------------------------

TEST(CuadriculaTextos, SumStatementCutsTheOrderAndKeepsTheConditions)
{
    // The rows cover an empty alias, a bare one and one that already holds a dot. "a" is
    // upper-cased with the field and gains its dot, giving A.COD_EMPL, while "NM_DIPRE.A" is
    // joined as it stands, giving NM_DIPRE.ASEM_COTO. Cutting at ORDER BY leaves the blank before
    // it, but a statement without ORDER BY loses its trailing blanks; both endings are part of the
    // expected text.
    struct Caso { const char *sql, *alias, *campo, *esperado; };
    const Caso casos[] = {
        {"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL", "", "COD_EMPL",
         " SELECT SUM(COD_EMPL)\r\nFROM NM_DIPRE WHERE COD_EMPR = 1 "},
        {"  select a.* from nm_dipre a where a.cod_empr = :P1  ", "a", "cod_empl",
         " SELECT SUM(A.COD_EMPL)\r\nfrom nm_dipre a where a.cod_empr = :P1"},
        // A literal keeps its letter case: the sum covers the rows the grid shows.
        {"SELECT A.* FROM NM_DIPRE A WHERE A.COD_INTE = 'e01' order by 1", "NM_DIPRE.A", "SEM_COTO",
         " SELECT SUM(NM_DIPRE.ASEM_COTO)\r\nFROM NM_DIPRE A WHERE A.COD_INTE = 'e01' "},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(SentenciaSumaColumna(QString::fromLatin1(c.sql), QString::fromLatin1(c.alias), QString::fromLatin1(c.campo)),
                  QString::fromLatin1(c.esperado)) << c.sql;
    // A bare alias is trimmed, upper-cased and given its dot. Blanks alone give an empty prefix,
    // so the field stands unqualified in the sum. A text that already holds a dot comes back
    // untouched, even in lower case.
    EXPECT_EQ(PrefijoAliasSuma(QStringLiteral(" d ")), QStringLiteral("D."));
    EXPECT_EQ(PrefijoAliasSuma(QStringLiteral("  ")), QString());
    EXPECT_EQ(PrefijoAliasSuma(QStringLiteral("x.")), QStringLiteral("x."));
}

TEST(CuadriculaTextos, OnlySmallIntegersIntegersAndFloatsAreSummed)
{
    using FT = TFieldType;
    for (FT t : {FT::ftSmallint, FT::ftInteger, FT::ftFloat})
        EXPECT_TRUE(TipoSumable(t)) << FieldTypeName(t).toStdString();
    // Currency, BCD, large integers and words are numeric, yet they are refused like the texts and
    // dates. The form test on SEM_COTO, a currency column, meets the same refusal as an exception.
    for (FT t : {FT::ftCurrency, FT::ftBCD, FT::ftLargeint, FT::ftWord, FT::ftString, FT::ftDateTime, FT::ftSingle})
        EXPECT_FALSE(TipoSumable(t)) << FieldTypeName(t).toStdString();
}

TEST(CuadriculaTextos, ColumnCaptionsShowTitlesAsTheyAreAndReadBack)
{
    // The order ignores case and accents. By plain character codes the list would be Codigo,
    // cedula, semanas, Área, with the accented title last.
    EXPECT_EQ(TitulosOrdenados({"semanas", "Codigo", "Área", "cedula"}), (QStringList{"Área", "cedula", "Codigo", "semanas"}));
    // The round trip must lose no ampersand: "A&&B" holds two real ones and both have to come
    // back, and the leading one of "&Inicio" must not be taken for an accelerator mark.
    for (const char *titulo : {"Codigo", "Salud & Pension", "A&&B", "&Inicio"})
        EXPECT_EQ(TituloDeCaption(CaptionDeTitulo(QString::fromUtf8(titulo))), QString::fromUtf8(titulo)) << titulo;
    // A caption that gained an accelerator, or blanks, still names its column.
    EXPECT_EQ(TituloDeCaption(QStringLiteral(" &Codigo ")), QStringLiteral("Codigo"));
}

// ---- The form ----------------------------------------------------------------------------------------

const QString kClave = QStringLiteral("clave-de-prueba");

// The fixture creates this file, ejecutar changes it and arrancar names it as the server, so all
// three have to get the path from here.
QString rutaBase() { return test::privateRoot() + QStringLiteral("/zelto.db"); }

//! Changes the demo database behind the server's back (the server reads it afresh at each open).
void ejecutar(const QString &sql)
{
    {
        // The connection has its own name so that it cannot replace another one in the process.
        // The handle and the query live in this inner block because Qt requires them to be gone
        // before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cambio-cuadricula"));
        db.setDatabaseName(rutaBase());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cambio-cuadricula"));
}

// The demo database is made once for the whole suite, while the form is built anew by each call of
// arrancar. A row changed through ejecutar therefore stays changed for the tests that run later,
// and a test must not count on the original values of such a column.
class CuadriculaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave)); }

    void SetUp() override
    {
        // The session state and the application's title and tag are global to the process, so what
        // an earlier test left there would reach this form's start-up.
        RestablecerSesionMaestro();
        Application().Title.clear();
        Application().Tag = 0;
        // A grid reads its colours from this file when it is created. Left over from an earlier
        // test, it would spoil the comparisons with the default colours and the check that no file
        // is written.
        QFile::remove(textos());
        // A modal window (the error display) would wait for a user: close it and fail the test instead.
        cerrador.setInterval(5);
        // A modal dialog runs its own event loop, in which this timer still fires. Each tick
        // rejects the active dialog, so the blocked call returns within about 5 ms, and keeps its
        // object name for TearDown to report.
        QObject::connect(&cerrador, &QTimer::timeout, [this] {
            if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                modales << w->objectName();
                w->reject();
            }
        });
        cerrador.start();
    }

    void TearDown() override
    {
        // The timer stops first so that nothing is added to the list while it is checked. The form
        // is then destroyed before the session state is reset, not after it.
        cerrador.stop();
        EXPECT_TRUE(modales.isEmpty()) << modales.join(QStringLiteral(", ")).toStdString();
        forma.reset();
        RestablecerSesionMaestro();
    }

    static QString textos() { return ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Textos.ini")); }

    //! The demo user on company 1 with the company's rows in the grid (or, with launch conditions, the
    //! rows they select). The master's fields start with two that are no audit fields; COD_INTE's title
    //! carries an "&".
    void arrancar(const QString &condiciones = QString())
    {
        // The menu's hand-off, consumed by each start-up.
        TRegistry reg;
        reg.OpenKey(QStringLiteral("ZxCkuJknuUjy"), true);
        reg.WriteString(QStringLiteral("CusVerK"), QStringLiteral("menu"));
        TCargaMaestro c;
        c.Protocolo = QStringLiteral("LOCAL");
        c.Servidor = rutaBase();
        c.Usuario = QStringLiteral("DEMO");
        c.Clave = kClave;
        // The letter after the leading 1 is the user type, here D.
        c.Permisos = QStringLiteral("1DSSSSSSSSS");
        c.Condiciones = condiciones;
        // The load data and the program code must both be in place before the form starts up; set
        // later, they would come too late for the state that is checked after show().
        EstablecerCargaMaestro(c);
        gStCodiProg = QStringLiteral("ZNmDipre");
        forma = std::make_unique<TfrmFormaMaestro>();
        // The form is passed as the owner, so no test deletes the dataset. Once forma is reset
        // this pointer must not be used until arrancar has set it again.
        maestro = new SClientDataSet(forma.get());
        maestro->setObjectName(QStringLiteral("QryNmDipre"));
        maestro->SetProviderName(QStringLiteral("DtsPNmDipre"));
        maestro->SetSMainTable(QStringLiteral("NM_DIPRE"));
        maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A"));
        // The order of the fields matters: the clipboard tests read copied values by position, 1
        // for COD_EMPL and 5 for SEM_COTO. A field inserted before them shifts those indexes. The
        // labels matter too, as they become the captions of the column menu.
        maestro->AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
        maestro->AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat).SetDisplayLabel(QStringLiteral("Empleado"));
        maestro->AddField(QStringLiteral("NRO_CONT"), TFieldType::ftFixedChar, 12);
        maestro->AddField(QStringLiteral("COD_INTE"), TFieldType::ftString, 20).SetDisplayLabel(QStringLiteral("Código & Interno"));
        maestro->AddField(QStringLiteral("REG_AFIL"), TFieldType::ftFixedChar, 1);
        maestro->AddField(QStringLiteral("SEM_COTO"), TFieldType::ftCurrency);
        maestro->AddField(QStringLiteral("CAS_CONT"), TFieldType::ftInteger).SetDisplayLabel(QStringLiteral("Casos"));
        maestro->AddField(QStringLiteral("ACT_USUA"), TFieldType::ftString, 8);
        maestro->AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
        maestro->AddField(QStringLiteral("ACT_ESTA"), TFieldType::ftFixedChar, 1);
        maestro->SetRemoteServer(forma->DCOMCnction);
        // The default gives the paste tests something to look for: a field that the clipboard does
        // not reach must keep this "X".
        maestro->OnNewRecord = [](TDataSet *ds) { ds->FieldByName(QStringLiteral("REG_AFIL")).AsString = QStringLiteral("X"); };
        forma->dtsFrm->SetDataSet(maestro);
        forma->DBQbe1->SetDataset(maestro);
        forma->DBQbe1->SetTag(0);
        forma->NotasZelto->SetTituloForma(QStringLiteral("Pre Pensionados"));
        forma->show();
        // A failed ASSERT here leaves only arrancar, not the test that called it. The reason for a
        // failed start-up is printed with it.
        ASSERT_EQ(forma->EstadoArranque(), TEstadoArranque::Listo) << forma->MotivoArranque().toStdString();
        // With launch conditions the start-up itself has already brought the rows. Without them
        // the grid is still to be filled, which the empty condition below does.
        if (!condiciones.isEmpty())
            return;
        forma->DBQbe1->AplicarCondicion(QString());
        ASSERT_GT(maestro->RecordCount(), 2);
    }

    //! Focuses the grid on a column, as the user does before "&Sumatoria Columna".
    void enfocar(const QString &campo)
    {
        // The focus is needed as well as the selected field, because the active column depends on
        // the control that has the focus: a data edit gives its own field and a combo gives none.
        forma->DBGFrm->setFocus();
        forma->DBGFrm->SetSelectedField(maestro->FindField(campo));
        ASSERT_EQ(forma->CampoColumnaActiva(), maestro->FindField(campo));
    }

    // The text is compared exactly as the menu holds it, so a title with an ampersand is looked up
    // with the ampersand doubled. The tests trigger the result without checking it, and a caption
    // that is not in the menu would be a null pointer there.
    QAction *entrada(const QString &texto) const
    {
        for (QAction *a : forma->PpMGrilla->actions())
            if (a->text() == texto)
                return a;
        return nullptr;
    }

    std::unique_ptr<TfrmFormaMaestro> forma;
    SClientDataSet *maestro = nullptr;
    // Answers are queued before the action that opens the dialog, and the messages shown are kept
    // in order. The tests therefore compare the number of messages before and after to show that
    // nothing was asked.
    ScriptedDialogScope dialogs;
    FormatSettingsGuard formato;
    QTimer cerrador;
    // Object names of the dialogs that the timer had to close; a single entry fails the test in
    // TearDown.
    QStringList modales;
};

TEST_F(CuadriculaTest, PopupListsTheColumnsSortedAndSelectsTheOneChosen)
{
    arrancar();
    QStringList textosMenu;
    const QList<QAction *> acciones = forma->PpMGrilla->actions();
    for (QAction *a : acciones)
        textosMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Five colour commands and a separator come first, then the ten columns by caption. A field
    // without a label is listed by its field name, so "Casos" sorts between ACT_USUA and COD_EMPR
    // although its field is CAS_CONT.
    EXPECT_EQ(textosMenu, (QStringList{"Color Foco", "Desactivar Colores", "Colores Default", "Color Fila A", "Color Fila B", "-",
                                       "ACT_ESTA", "ACT_HORA", "ACT_USUA", "Casos", "COD_EMPR", "Código && Interno", "Empleado",
                                       "NRO_CONT", "REG_AFIL", "SEM_COTO"}));
    // A title holding "&" still finds its column.
    entrada(QStringLiteral("Código && Interno"))->trigger();
    EXPECT_EQ(forma->DBGFrm->SelectedField(), maestro->FindField(QStringLiteral("COD_INTE")));
    entrada(QStringLiteral("Casos"))->trigger();
    EXPECT_EQ(forma->DBGFrm->SelectedField(), maestro->FindField(QStringLiteral("CAS_CONT")));
    // Another start-up of the same form lists the columns once.
    forma->CrearMenuColumnas();
    // Only the size of the earlier list is used: sixteen entries before and after. Appending the
    // columns a second time would give twenty-six.
    EXPECT_EQ(forma->PpMGrilla->actions().size(), acciones.size());
}

TEST_F(CuadriculaTest, ColourCommandsChangeTheGridAndSetTheFlag)
{
    arrancar();
    TZeltoDBgrid *g = forma->DBGFrm;
    EXPECT_FALSE(gBoCambioColorGrilla);
    // A cancelled dialog changes nothing.
    dialogs->QueueColor(QColor());
    // An invalid QColor queued in the script stands for the user cancelling the colour dialog.
    forma->ColorFoco1->trigger();
    EXPECT_FALSE(gBoCambioColorGrilla);
    EXPECT_EQ(g->ColorFoco(), TZeltoDBgrid::DefaultColorFoco());

    // The pointer to the getter lets one loop check three commands, each against the property it
    // should change.
    struct Caso { QAction *item; QColor color; QColor (TZeltoDBgrid::*leer)() const; };
    for (const Caso &c : {Caso{forma->ColorFoco1, QColor(0x11, 0x22, 0x33), &TZeltoDBgrid::ColorFoco},
                          Caso{forma->ColorFilaA1, QColor(0xFF, 0xFF, 0xFF), &TZeltoDBgrid::ColorFilaA},
                          Caso{forma->ColorFilaB1, QColor(0xC0, 0xDC, 0xC0), &TZeltoDBgrid::ColorFilaB}}) {
        // The flag is lowered before each command; otherwise the first one would satisfy the check
        // for those that follow.
        gBoCambioColorGrilla = false;
        dialogs->QueueColor(c.color);
        c.item->trigger();
        EXPECT_EQ((g->*c.leer)(), c.color) << c.item->text().toStdString();
        EXPECT_TRUE(gBoCambioColorGrilla);
    }
    gBoCambioColorGrilla = false;
    forma->DesactivarColores1->trigger();
    EXPECT_FALSE(g->ColoresActivos());
    EXPECT_TRUE(gBoCambioColorGrilla);
    gBoCambioColorGrilla = false;
    // The focus colour is still 0x112233 from the loop and the colours are switched off, so this
    // command has to undo both.
    forma->ColoresDefault1->trigger();
    EXPECT_TRUE(g->ColoresActivos());
    EXPECT_EQ(g->ColorFilaA(), TZeltoDBgrid::DefaultColorFilaA());
    EXPECT_EQ(g->ColorFoco(), TZeltoDBgrid::DefaultColorFoco());
    EXPECT_TRUE(gBoCambioColorGrilla);
}

TEST_F(CuadriculaTest, CloseSavesTheColoursOnlyWhenChangedAndConfirmed)
{
    arrancar();
    // No change: no question, no file.
    const int mensajes = dialogs->Messages().size();
    // FormClose is called directly and the form stays alive, which lets one test go through
    // several closings.
    forma->FormClose();
    EXPECT_EQ(dialogs->Messages().size(), mensajes);
    EXPECT_FALSE(QFile::exists(textos()));

    dialogs->QueueColor(QColor(0x11, 0x22, 0x33));
    forma->ColorFoco1->trigger();
    // Answering No does not settle the change. The next FormClose asks again although no colour is
    // touched in between.
    dialogs->QueueAnswer(IDNO);
    forma->FormClose();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    EXPECT_FALSE(QFile::exists(textos()));

    // The file gets a foreign section before the save to show that the colours are merged into it
    // rather than written over it. The inner block ends the life of the TIniFile before FormClose
    // works on the same file.
    QDir().mkpath(QFileInfo(textos()).path());
    {
        TIniFile ini(textos());
        ini.WriteString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("80"));
    }
    dialogs->QueueAnswer(IDYES);
    forma->FormClose();
    TIniFile ini(textos());
    // The colour is written as blue, green, red after a zero byte, so red 0x11, green 0x22 and
    // blue 0x33 become $00332211. A colour with a system name is written by that name, as clInfoBk
    // below.
    EXPECT_EQ(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("ColorFoco"), QString()), QStringLiteral("$00332211"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("ColorFilaA"), QString()),
              ColorToString(TZeltoDBgrid::DefaultColorFilaA()));
    EXPECT_EQ(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("ColorFilaB"), QString()), QStringLiteral("clInfoBk"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QString()), QStringLiteral("80"));
    // A new grid reads what was saved.
    TZeltoDBgrid otra;
    EXPECT_EQ(otra.ColorFoco(), QColor(0x11, 0x22, 0x33));

    // A texts file that cannot be written: the file error reaches the caller of the close.
    QFile::remove(textos());
    // A folder with the name of the file makes it impossible to open for writing. It is removed at
    // the end of the test because the QFile::remove in SetUp deletes files only.
    ASSERT_TRUE(QDir().mkpath(textos()));
    dialogs->QueueAnswer(IDYES);
    EXPECT_THROW(forma->FormClose(), EInOutError);
    QDir(textos()).removeRecursively();
}

TEST_F(CuadriculaTest, ColumnSumShowsTheLabelAndTheFormattedSum)
{
    arrancar();
    // The rows the grid holds are the rows the server sums.
    double esperado = 0;
    // The walk leaves the master past its last record. That does no harm to the sum, which covers
    // the whole query and not the current row.
    for (maestro->First(); !maestro->Eof(); maestro->Next())
        esperado += maestro->FieldByName(QStringLiteral("COD_EMPL")).GetAsFloat();
    ASSERT_GT(esperado, 0);
    enfocar(QStringLiteral("COD_EMPL"));
    forma->SumarColumna();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Empleado : ") + FormatFloat(QStringLiteral("#,###.##"), esperado));
    EXPECT_EQ(dialogs->Last().caption, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Information);
    EXPECT_FALSE(forma->CdsTemporal->Active());

    // A sum of zero prints an empty number.
    ejecutar(QStringLiteral("UPDATE NM_DIPRE SET CAS_CONT = 0 WHERE COD_EMPR = 1"));
    // The master is not queried again after the update, so its rows may still hold the old values;
    // the zero has to come from the server's own sum.
    enfocar(QStringLiteral("CAS_CONT"));
    forma->SumarColumna();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Casos : "));

    // A currency column is refused; a text edit on a text field too.
    enfocar(QStringLiteral("SEM_COTO"));
    const int mensajes = dialogs->Messages().size();
    // The exception is caught by hand because its message is checked as well as its type. The
    // count of messages afterwards shows that SumarColumna leaves the display to its caller.
    try {
        forma->SumarColumna();
        ADD_FAILURE() << "sin error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    }
    EXPECT_EQ(dialogs->Messages().size(), mensajes);
}

TEST_F(CuadriculaTest, ColumnSumCarriesTheMastersParameters)
{
    arrancar();
    // The value is copied out before the form is reset, since the master goes with it.
    const double empleado = maestro->FieldByName(QStringLiteral("COD_EMPL")).GetAsFloat();
    forma.reset();
    arrancar(QStringLiteral("AND COD_EMPL = ") + QString::number(qint64(empleado)));
    const int registros = maestro->RecordCount();
    ASSERT_GE(registros, 1);
    // The literal of the launch condition has become a parameter of the command. The sum reuses
    // that text and so needs the parameter's value too.
    ASSERT_TRUE(maestro->CommandText().contains(QStringLiteral(":PCOND_1")));
    enfocar(QStringLiteral("COD_EMPL"));
    forma->SumarColumna();
    // The condition fixes COD_EMPL, so all the rows hold the same number and the sum is that
    // number times the rows.
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Empleado : ") + FormatFloat(QStringLiteral("#,###.##"), empleado * registros));
    EXPECT_TRUE(forma->CdsTemporal->CommandText().contains(QStringLiteral(":PCOND_1")));
}

TEST_F(CuadriculaTest, ColumnSumOfADataEditAndCasesWithNothingToSum)
{
    arrancar();
    auto *edit = new TDBEdit(forma->ScBFrm->widget());
    edit->SetDataSource(forma->dtsFrm);
    edit->SetDataField(QStringLiteral("CAS_CONT"));
    edit->setFocus();
    ASSERT_EQ(forma->CampoColumnaActiva(), maestro->FindField(QStringLiteral("CAS_CONT")));
    // This count is the base for the rest of the test: one message for the edit's sum, and still
    // only one after the two cases that have nothing to sum.
    const int mensajes = dialogs->Messages().size();
    forma->SumarColumna();
    EXPECT_EQ(dialogs->Messages().size(), mensajes + 1);
    EXPECT_TRUE(dialogs->Last().text.startsWith(QStringLiteral("Casos : ")));

    // Another control, or a master without rows: nothing happens.
    forma->cmbEmpresa->setFocus();
    EXPECT_EQ(forma->CampoColumnaActiva(), nullptr);
    forma->SumarColumna();
    enfocar(QStringLiteral("COD_EMPL"));
    // A condition that is never true empties the master while the column stays active, so the
    // missing rows alone must stop the sum.
    forma->DBQbe1->Zquery(QStringLiteral(" AND 1=0"));
    ASSERT_EQ(maestro->RecordCount(), 0);
    forma->SumarColumna();
    EXPECT_EQ(dialogs->Messages().size(), mensajes + 1);
}

TEST_F(CuadriculaTest, CopyThenPasteInsertsTheCopiedValuesWithTheAuditStamp)
{
    arrancar();
    maestro->First();
    maestro->Next();
    // The values are kept apart from the clipboard, in field order, so that the paste is compared
    // with the record and not with what the copy stored. The second record is used because a copy
    // that took the first one would otherwise go unnoticed.
    QVector<Variant> copiados;
    for (TField *f : maestro->Fields)
        copiados << f->GetValue();
    forma->SpeedButton2->click();
    EXPECT_TRUE(forma->gBoCopyPaste);
    EXPECT_EQ(gArRegistroCopia.size(), maestro->FieldCount());

    // A change being typed is given up for the paste.
    maestro->Edit();
    maestro->FieldByName(QStringLiteral("COD_INTE")).AsString = QStringLiteral("CAMBIADO");
    const int registros = maestro->RecordCount();
    const TDateTime antes = Now();
    forma->PegarRegistro1->trigger();
    EXPECT_EQ(maestro->State(), dsInsert);
    // The three ACT_ fields are left out of the comparison: the paste stamps them with the current
    // user, time and state instead of the copied values.
    for (const char *campo : {"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_INTE", "REG_AFIL", "SEM_COTO", "CAS_CONT"}) {
        const int i = maestro->Fields.IndexOf(QString::fromLatin1(campo));
        EXPECT_EQ(maestro->Fields[i].GetValue(), copiados[i]) << campo;
    }
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("ACT_USUA")).GetAsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("ACT_ESTA")).GetAsString(), QStringLiteral("A"));
    // A TDateTime counts days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(maestro->FieldByName(QStringLiteral("ACT_HORA")).GetAsDateTime(), antes, 1.0 / 24);
    maestro->Cancel();
    // The pasted record is only inserted, not posted, so cancelling it brings the count back. The
    // search that follows returns to the copied record to show that the text typed before the
    // paste was dropped.
    EXPECT_EQ(maestro->RecordCount(), registros);
    maestro->Locate(QStringLiteral("COD_EMPL"), copiados[1]);
    EXPECT_NE(maestro->FieldByName(QStringLiteral("COD_INTE")).GetAsString(), QStringLiteral("CAMBIADO"));
}

TEST_F(CuadriculaTest, PasteBeforeAnyCopyAndFieldsThatRefuseTheirValue)
{
    arrancar();
    // Before any copy the clipboard holds two nulls: they reach the first two fields only.
    maestro->FieldByName(QStringLiteral("NRO_CONT")).SetReadOnly(true);
    // NRO_CONT has just been made read-only and stays so for both pastes of this test. REG_AFIL,
    // the fifth field, lies beyond the two nulls and keeps the default of the new record.
    forma->SpbPegarClick();
    ASSERT_EQ(maestro->State(), dsInsert);
    EXPECT_TRUE(maestro->FieldByName(QStringLiteral("COD_EMPR")).IsNull());
    EXPECT_TRUE(maestro->FieldByName(QStringLiteral("COD_EMPL")).IsNull());
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("REG_AFIL")).GetAsString(), QStringLiteral("X"));
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("ACT_USUA")).GetAsString(), QStringLiteral("DEMO"));
    EXPECT_FALSE(forma->gBoCopyPaste);
    maestro->Cancel();

    // A copied value a field refuses leaves the rest pasted.
    maestro->First();
    forma->CopiarRegistro1->trigger();
    // COD_INTE now refuses every value by throwing, and NRO_CONT is still read-only. Both end
    // null, while SEM_COTO, which comes after them in field order, must still get its copied
    // value.
    maestro->FieldByName(QStringLiteral("COD_INTE")).OnValidate = [](TField *) { throw Exception(QStringLiteral("no")); };
    forma->SpbPegarClick();
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("COD_EMPL")).GetValue(), gArRegistroCopia[1]);
    EXPECT_TRUE(maestro->FieldByName(QStringLiteral("COD_INTE")).IsNull());
    EXPECT_TRUE(maestro->FieldByName(QStringLiteral("NRO_CONT")).IsNull());
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("SEM_COTO")).GetValue(), gArRegistroCopia[5]);
    maestro->Cancel();
}

TEST_F(CuadriculaTest, CutCopiesTheRecordAndClearsItsFields)
{
    arrancar();
    maestro->First();
    const Variant empleado = maestro->FieldByName(QStringLiteral("COD_EMPL")).GetValue();
    forma->SpbCortarClick();
    EXPECT_EQ(maestro->State(), dsEdit);
    EXPECT_TRUE(forma->gBoCopyPaste);
    EXPECT_EQ(gArRegistroCopia[1], empleado);
    // The cut clears every field, the audit ones included, but neither posts nor deletes. The
    // record stays in edit state, so Cancel restores it.
    for (TField *f : maestro->Fields)
        EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString();
    maestro->Cancel();
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("COD_EMPL")).GetValue(), empleado);
}

} // namespace
