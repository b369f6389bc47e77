// The master form on the in-process server with the demo users: start-up, permissions, guards,
// company change, error display, help, menus and keys.
#include "framework/FormaMaestro.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/DynLib.h"
#include "platform/io/IniFile.h"
#include "platform/io/Registry.h"
#include "platform/io/Shell.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/maker/TFrmGnAcerc.h"
#include "platform/ui/maker/TZDatasetLog.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZsCmbCodigo.h"
#include "suite/db/DemoFixture.h"
#include "suite/siblings/BstrText.h"
#include "support/TestEnv.h"
#include "support/TextosRecortados.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelto;

#include "FormaMaestroFixture.h"

namespace {

// ---- Start-up ------------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, DemoUserStartsReadyWithTheCompanySelectorAndAnEmptyGrid)
{
    // The launch text splits at the user type letter: "1DSSSSSSSSS" gives company 1, type D and
    // nine permission letters. SetUp has already stored the hand-off value and the other launch
    // values are the fixture's defaults, so this is the plain successful start; several tests
    // below change a single input of it.
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"));
    // Stops the test when the start failed, because the checks below read state that a completed
    // start fills in. arrancar returns normally after a refusal too, so the failure text joins the
    // boxes closed by the fixture's timer with the last message of the error display.
    ASSERT_EQ(f.EstadoArranque(), TEstadoArranque::Listo) << cajas.join(QStringLiteral(" | ")).toStdString()
                                                           << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    EXPECT_EQ(Application().Title, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(f.cmbEmpresa->Codigos(), (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(f.cmbEmpresa->Codigo(), QStringLiteral("1"));
    EXPECT_EQ(Application().Tag, 1);
    EXPECT_EQ(f.pnlEmpresa->text(), QStringLiteral("INDANDINA"));
    EXPECT_EQ(f.pnlPrograma->text(), QStringLiteral("ZNmDipre"));
    EXPECT_TRUE(f.pnlUsuario->text().startsWith(QStringLiteral("DEMO:")));
    // The grid shows the company's structure without its rows until the user queries.
    EXPECT_TRUE(maestro->Active());
    EXPECT_EQ(maestro->RecordCount(), 0);
    // The start opens the master with a condition no row meets, so the dataset is active and its
    // fields are known while the count stays 0. The suffix begins with AND because a company
    // condition stands before it; company 0 has none and gets " WHERE 1=0" instead.
    EXPECT_TRUE(maestro->CommandText().endsWith(QStringLiteral(" AND 1=0")));
    EXPECT_EQ(f.Panel4->text(), QStringLiteral("0"));
    EXPECT_EQ(gStSqlBase, maestro->CommandText());
    EXPECT_EQ(f.MotivoArranque(), QString());
    // Permissions from the server's text.
    EXPECT_EQ(gStTipoUsua, QStringLiteral("D"));
    EXPECT_EQ(gStPermAdicionar, QStringLiteral("S"));
    EXPECT_FALSE(gBoAuditor);
    // Session details of the login result and the status line.
    EXPECT_EQ(f.InfoBde->text().left(17), QStringLiteral("    Motor :SQLITE"));
    EXPECT_TRUE(f.InfoBde->text().endsWith(QStringLiteral("     Protocolo: LOCAL")));
    EXPECT_FALSE(f.SvrVersion().isEmpty());
    // The server's clock, sent in its engine's form, is shown in the user's.
    TDateTime reloj = 0;
    EXPECT_TRUE(TryStrToDateTime(f.SvrDate(), reloj)) << f.SvrDate().toStdString();
    // Position 2 tells the two date orders apart: "15/01/2025" has a slash there, while the SQL
    // form "2025-01-15" has a digit.
    EXPECT_EQ(f.SvrDate().mid(2, 1), QStringLiteral("/")) << f.SvrDate().toStdString();
    EXPECT_EQ(f.CantHilos(), 1);
    EXPECT_FALSE(f.TrazaActiva());
    // The server's date form is for SQL texts; the user keeps reading and typing dd/MM/yyyy.
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(FormatSettings().SqlDateFormat, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(f.DBQbe1->FormatoFecha(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(CargaMaestro().FechaMenu, QStringLiteral("15/01/2025 08:30:00"));
    // The program's flag variables.
    EXPECT_EQ(gLsVariablesFlags, (QStringList{"CORTEPEN", "PREPENSI"}));
    // The alternative registration: no computer name (the in-process server), the second server's pair.
    EXPECT_TRUE(f.DCOMCnction->ComputerName.isEmpty());
    EXPECT_EQ(f.DCOMCnction->ServerGUID, QStringLiteral("{A94E07D2-58C1-4F3B-B6E2-7D10C5A9E831}"));
    EXPECT_EQ(f.DCOMCnction->SServerName, QStringLiteral("ZNmDipreBD.ZNmDipre"));
    EXPECT_EQ(f.DCOMCnction->SPublicKeyToken, QStringLiteral("3b9d07c4e2a16f58"));
    EXPECT_TRUE(f.MnuIGnNexof->isEnabled());
    // The hand-off value was consumed.
    TRegistry reg;
    reg.OpenKey(QStringLiteral("ZxCkuJknuUjy"), false);
    // Reading an empty value after a good start shows that one hand-off serves one launch. SetUp
    // writes it again before each test, otherwise the next start would be refused for lack of it.
    EXPECT_EQ(reg.ReadString(QStringLiteral("CusVerK")), QString());
    EXPECT_EQ(terminados, 0);
}

// The password is the one launch value that differs from the good start. The form is still created
// and shown, so the refusal has to be read from its start state and from the error display, not
// from an exception.
TEST_F(FormaMaestroTest, RefusedLoginStopsWithTheServerText)
{
    const int antes = erroresMostrados();
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"), QString(), QStringLiteral("otra"));
    EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::Detenido);
    // The counter belongs to the library, which the whole process shares through one handle, so
    // earlier tests may have raised it. Comparing with the value taken before the start keeps the
    // check independent of test order.
    EXPECT_EQ(erroresMostrados(), antes + 1);
    EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")), QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos."));
    // X is the kind for errors that are neither conversion errors (C) nor database errors (D). A
    // refused login therefore counts as a plain exception, although it comes from the server.
    EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QStringLiteral("X"));
    EXPECT_EQ(errorMostrado(QStringLiteral("Titulo")), QStringLiteral("Pre Pensionados"));
    EXPECT_FALSE(maestro->Active());
}

TEST_F(FormaMaestroTest, LaunchWithoutTheMenusHandOffIsRefused)
{
    // Overwrites the value SetUp stored, so it has to run before arrancar. Empty is also what a
    // finished launch leaves behind, so this start looks like one made with a hand-off that was
    // already used.
    entregaDelMenu(QString());
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"));
    EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::Detenido);
    EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")),
              QStringLiteral("No ha ejecutado el programa a través del Menú ZELTO HCM o el tiempo de sesión ha sido superado."));
    EXPECT_FALSE(maestro->Active());
    // The reason stays in the form.
    EXPECT_EQ(f.MotivoArranque(), errorMostrado(QStringLiteral("Mensaje")));
}

TEST_F(FormaMaestroTest, TheHandOffLibraryValueAloneLetsTheStartGoOnAndIsConsumed)
{
    // The session can be handed over in two ways: through the registry value or through the string
    // held by ZOpParams.dll. Emptying the registry value first makes sure that the start can
    // succeed through the library alone.
    entregaDelMenu(QString());
    DynLib *lib = LibreriaHermana(QStringLiteral("ZOpParams.dll"));
    ASSERT_NE(lib, nullptr);
    auto set = lib->Function<int32_t (*)(BSTR)>("SetParams");
    auto get = lib->Function<BSTR (*)()>("GetParams");
    BSTR valor = QStringToBstr(QStringLiteral("sesion-del-menu"));
    ASSERT_EQ(set(valor), 1);
    // The test made this BSTR and so frees it itself, as soon as SetParams has returned and before
    // the form starts.
    SysFreeString(valor);
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"));
    EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::Listo) << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    // A null result means the library holds no string any more: the start has used it up, just as
    // it empties the registry value in the ordinary launch.
    EXPECT_EQ(get(), nullptr);
}

TEST_F(FormaMaestroTest, TheDcomRegistrationReachesTheServerComputer)
{
    // DCOM takes the ServidorDCOM pair of the launch values, where LOCAL takes ServidorAlterno and
    // the public token. The computer name receives the launch's Servidor, which in this fixture is
    // the path of the demo file, so that path is what the next check expects.
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"), QString(), kClave, QStringLiteral("DCOM"));
    // Stopping is the expected end here. The connection's properties are filled in before the
    // connection is tried, so they can still be read after the failure.
    EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::Detenido);
    EXPECT_EQ(f.DCOMCnction->ComputerName, rutaBase());
    EXPECT_EQ(f.DCOMCnction->ServerGUID, QStringLiteral("{6C1F2A40-3B7E-4D21-9A5C-0E8F71B2C3D4}"));
    EXPECT_EQ(f.DCOMCnction->ServerName, QStringLiteral("ZNmDipre.ZNmDipreDmr"));
    // The properties with the S prefix belong to the alternative registration. They must stay
    // empty under DCOM, so that the two registrations are not mixed.
    EXPECT_TRUE(f.DCOMCnction->SServerGUID.isEmpty() && f.DCOMCnction->SPublicKeyToken.isEmpty());
    // This installation has no network transport: the connection's own error, as a database error.
    EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QStringLiteral("D"));
    EXPECT_FALSE(f.MotivoArranque().isEmpty());
}

TEST_F(FormaMaestroTest, BadLaunchPermissionTexts)
{
    struct Caso { const char *permisos; const char *mensaje; const char *tipo; };
    // "12" holds no type letter at all, so the user type is invalid and the kind is X. In
    // "1XDSSSSSSSSS" the letter found is the D, which leaves "1X" as the company number; that is
    // no integer, so the conversion error comes through with kind C.
    for (const Caso &c : {Caso{"12", "Tipo de Usuario Invalido", "X"},
                          Caso{"1XDSSSSSSSSS", "'1X' no es un valor entero válido", "C"}}) {
        TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QString::fromLatin1(c.permisos));
        EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::Detenido) << c.permisos;
        EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")), QString::fromUtf8(c.mensaje)) << c.permisos;
        EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QString::fromLatin1(c.tipo)) << c.permisos;
        // Ends the old form before the next round. Without this, arrancar would build the new form
        // while the old one still exists, since assigning to a unique_ptr destroys the old object
        // after the new one has been made.
        forma.reset();
    }
}

TEST_F(FormaMaestroTest, UserWithoutCompaniesKeepsTheFormWithoutData)
{
    // The login itself succeeds for this user; what is missing is a company to work on. That gives
    // a state of its own, SinEmpresas, and the message goes through the dialog service instead of
    // the error display.
    TfrmFormaMaestro &f = arrancar(QStringLiteral("SINEMPR"), QStringLiteral("1CSSSSSSSSS"));
    EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::SinEmpresas);
    ASSERT_FALSE(dialogs->Messages().isEmpty());
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("El Usuario \"SINEMPR\" no tiene permisos para la(s) empresa(s) del sistema."));
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Error);
    EXPECT_FALSE(maestro->Active());
    EXPECT_EQ(f.MotivoArranque(), dialogs->Last().text);
    // Having no company leaves the form open: OnTerminate, which the fixture counts here, is not
    // called. The access refusals of the next test do call it.
    EXPECT_EQ(terminados, 0);
}

TEST_F(FormaMaestroTest, AccessRefusalsTerminateTheApplication)
{
    // The form is built directly and not through arrancar, so no login takes place and
    // ValidarAcceso is tested by itself. The title has to be set by hand because the refusal uses
    // it as the caption of its message.
    forma = std::make_unique<TfrmFormaMaestro>();
    forma->NotasZelto->SetTituloForma(QStringLiteral("Pre Pensionados"));
    gStCodiUsua.clear();
    // An empty user is refused even with the flag false, and the text passed in is not shown; the
    // message is the form's own.
    EXPECT_FALSE(forma->ValidarAcceso(QStringLiteral("ignorado"), false));
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Zelto\rNo Existe Usuario de Conexión a Zelto!!"));
    EXPECT_EQ(terminados, 1);
    gStCodiUsua = QStringLiteral("BLOQUEO");
    // With a user present the flag decides: false lets the user in and the text goes unused, true
    // refuses and shows that text after "Zelto" and a carriage return. Of these two calls one
    // terminates, which takes the count from 1 to 2.
    EXPECT_TRUE(forma->ValidarAcceso(QStringLiteral("x"), false));
    EXPECT_FALSE(forma->ValidarAcceso(QStringLiteral("Usuario retirado."), true));
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Zelto\rUsuario retirado."));
    EXPECT_EQ(dialogs->Last().caption, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(terminados, 2);
}

// ---- Permissions ----------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, PermissionTextsAppliedToTheForm)
{
    struct Caso
    {
        // The launch text comes first and the rest is what the form must look like afterwards. The
        // order of the fields matters, because the table below fills them by position.
        const char *permiso;
        bool navegacion, insertar, eliminar, editar, grabar, qbe, imprimir, soloLectura, autoEdit;
        bool borrado, actualizacion;
    };
    // Traced for "1CSSNSS": type C, letters S, S, N, S, S. The third letter denies the delete
    // button and the missing letters six to nine hide both group menus. For type D the first five
    // letters are not applied, so "1DNNNNN" keeps its buttons, but the group letters still count:
    // in "1DNNNNNSNNN" the sixth is S and the update menu appears. Type A is read-only whatever
    // its letters say.
    const Caso casos[] = {
        {"1CSSSSSSSSS", true, true, true, true, true, true, true, false, true, true, true},
        {"1CSSNSS", true, true, false, true, true, true, true, false, true, false, false},      // C, five letters
        {"1DNNNNN", true, true, true, true, true, true, true, false, true, false, false},       // D, five letters
        {"1DNNNNNSNNN", true, true, true, true, true, true, true, false, true, false, true},    // D, nine letters
        {"1ASSSSSSSSS", true, false, false, false, false, true, true, true, false, false, false},  // A
        {"1CSSSNSSSSS", false, true, true, false, true, false, false, false, false, true, true}, // P4 = N
        {"1CNNNSSNNNN", true, false, false, false, false, true, true, true, false, false, false}, // P1-P3 = N
    };
    for (const Caso &c : casos) {
        // A new form for each case, so that buttons hidden by one case cannot influence the next.
        // The assignment destroys the previous form together with the master dataset it owns,
        // which is why maestro is created again right after it.
        forma = std::make_unique<TfrmFormaMaestro>();
        maestro = crearMaestro(forma.get());
        forma->dtsFrm->SetDataSet(maestro);
        gStPermiso = QString::fromLatin1(c.permiso);
        // The position of the type letter is kept in a global that DecodificarPermisos relies on,
        // so it must be set before the call. arrancar is not used here, so the test does this step
        // itself.
        gSmPosTipo = PosicionTipoUsuario(gStPermiso);
        forma->DecodificarPermisos();
        const TfrmFormaMaestro &f = *forma;
        const auto vis = [&](TNavigateBtn b) { return f.ZNvgdrFrm->IsVisibleButton(b); };
        SCOPED_TRACE(c.permiso);
        EXPECT_EQ(vis(nbFirst) && vis(nbLast), c.navegacion);
        EXPECT_EQ(vis(nbInsert), c.insertar);
        EXPECT_EQ(vis(nbDelete), c.eliminar);
        EXPECT_EQ(vis(nbEdit), c.editar);
        EXPECT_EQ(vis(nbPost) && vis(nbCancel), c.grabar);
        EXPECT_EQ(f.DBQbe1->isEnabled(), c.qbe);
        EXPECT_EQ(f.spbReporte->isEnabled() && f.SpExportaExcel->isEnabled() && f.spAccessExport->isEnabled()
                      && f.Imprimir1->isEnabled(),
                  c.imprimir);
        // With printing denied, the preview, the graph button and the menu item must be off
        // together; with printing allowed, one of them being enabled is enough for this check.
        EXPECT_EQ(f.spbPreview->isEnabled() || f.SpdBttnGraph->isEnabled() || f.PresentacionPreliminar1->isEnabled(), c.imprimir);
        EXPECT_EQ(maestro->ReadOnly(), c.soloLectura);
        EXPECT_EQ(f.dtsFrm->AutoEdit(), c.autoEdit);
        EXPECT_EQ(f.BorradoenGrupo1->menuAction()->isVisible(), c.borrado);
        EXPECT_EQ(f.ActualizacionenGrupo1->menuAction()->isVisible(), c.actualizacion);
        // The form keeps its own copy of the visible buttons. It has to agree with the navigator
        // once the permissions have been applied.
        EXPECT_EQ(f.BtnNavigator, f.ZNvgdrFrm->VisibleButtons());
    }
    // Group items by letter: L6 by record, L7 general (update); L8 by record, L9 general (delete).
    EXPECT_TRUE(forma->BorradoenGrupo1->menuAction()->isVisible() == false);
    // Letters six to nine are N, S, S, N here, which hides the update by record, shows the general
    // update, shows the delete by record and hides the general delete. The items ending in 2 are
    // the update ones, those ending in 1 the delete ones. The position of the type letter is not
    // computed again because C stands in the same place as in the last case of the loop.
    gStPermiso = QStringLiteral("1CSSSSSNSSN");
    forma->DecodificarPermisos();
    EXPECT_FALSE(forma->LogRegistro2->isVisible());
    EXPECT_TRUE(forma->LogGeneral2->isVisible());
    EXPECT_TRUE(forma->LogRegistro1->isVisible());
    EXPECT_FALSE(forma->LogGeneral1->isVisible());
}

TEST_F(FormaMaestroTest, DetailNavigatorsInTheFormViewFollowTheRules)
{
    forma = std::make_unique<TfrmFormaMaestro>();
    maestro = crearMaestro(forma.get());
    forma->dtsFrm->SetDataSet(maestro);
    auto *detalle = new TClientDataSet(forma.get());
    detalle->FieldDefs.Add(QStringLiteral("X"), TFieldType::ftInteger);
    auto *fuente = new TDataSource(forma.get());
    fuente->SetDataSet(detalle);
    // The navigator is only placed inside the form view and joined to its own data source. The
    // test registers it nowhere, so DecodificarPermisos has to find it there and apply the rules
    // to it, its dataset and its source.
    auto *nav = new TZNavegador(forma->ScBFrm->widget());
    nav->SetDataSource(fuente);
    gStPermiso = QStringLiteral("1CNNNSSNNNN");
    // Positions count from 1: in "1CNNNSSNNNN" the type letter C is the second character.
    gSmPosTipo = 2;
    forma->DecodificarPermisos();
    EXPECT_FALSE(nav->IsVisibleButton(nbInsert));
    EXPECT_FALSE(nav->IsVisibleButton(nbPost));
    EXPECT_TRUE(nav->IsVisibleButton(nbFirst));
    EXPECT_TRUE(detalle->ReadOnly());
    EXPECT_FALSE(fuente->AutoEdit());
}

TEST_F(FormaMaestroTest, AuditorSeesTheAuditColumnsAndCannotEdit)
{
    // All nine letters are S, yet type A decides: the master becomes read-only and the post button
    // disappears.
    TfrmFormaMaestro &f = arrancar(QStringLiteral("AUDITOR"), QStringLiteral("1ASSSSSSSSS"));
    ASSERT_EQ(f.EstadoArranque(), TEstadoArranque::Listo) << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    EXPECT_TRUE(gBoAuditor);
    EXPECT_TRUE(f.DBQbe1->Auditor());
    // The audit columns are looked up in lower case, although crearMaestro defines the fields in
    // upper case.
    for (const char *campo : {"act_usua", "act_hora", "act_esta"})
        EXPECT_NE(f.DBGFrm->Columns().Find(QString::fromLatin1(campo)), nullptr) << campo;
    EXPECT_TRUE(maestro->ReadOnly());
    EXPECT_FALSE(f.ZNvgdrFrm->IsVisibleButton(nbPost));
}

// ---- Launch conditions ----------------------------------------------------------------------------

TEST_F(FormaMaestroTest, LaunchConditionsThatMatchPositionTheMasterWithBoundValues)
{
    // The employee is read from the demo data so that the test does not depend on a fixed code.
    // COD_EMPL is a float field in the master, and the cast gives plain digits that can be
    // appended to the launch condition.
    const QString empleado = consultar(QStringLiteral("SELECT CAST(COD_EMPL AS INTEGER) FROM NM_DIPRE WHERE COD_EMPR = 1 LIMIT 1")).toString();
    ASSERT_FALSE(empleado.isEmpty());
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"), QStringLiteral("AND COD_EMPL = ") + empleado);
    ASSERT_EQ(f.EstadoArranque(), TEstadoArranque::Listo) << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    EXPECT_FALSE(gBoCondicionInicial);
    ASSERT_GE(maestro->RecordCount(), 1);
    // Walks through the rows one by one: the launch condition must narrow the result to the
    // employee without replacing the company condition.
    for (maestro->First(); !maestro->Eof(); maestro->Next()) {
        EXPECT_EQ(maestro->FieldByName(QStringLiteral("COD_EMPL")).GetAsFloat(), empleado.toDouble());
        EXPECT_EQ(maestro->FieldByName(QStringLiteral("COD_EMPR")).GetAsInteger(), 1);
    }
    // The condition arrives as "AND COD_EMPL = n" and leaves as "A.COD_EMPL = :PCOND_1": the
    // column gets the alias used in the master's SELECT and the value becomes a parameter. The
    // company number is still written into the text.
    EXPECT_TRUE(maestro->CommandText().contains(QStringLiteral("A.COD_EMPR = 1 AND A.COD_EMPL = :PCOND_1")));
    // The counterpart of the check above: the employee's digits travel as a parameter value and
    // must not appear in the SQL text.
    EXPECT_FALSE(maestro->CommandText().contains(empleado));
}

TEST_F(FormaMaestroTest, LaunchConditionsMatchingNothingLeaveANewRecordPrefilled)
{
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"),
                                   QStringLiteral("AND COD_EMPL = 99999999 AND NRO_CONT = 'X''1'"));
    ASSERT_EQ(f.EstadoArranque(), TEstadoArranque::Listo) << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    // No row matches, so the start opens a new record and copies the values of the conditions into
    // its fields, each converted to the type of its field.
    EXPECT_EQ(maestro->State(), dsInsert);
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("COD_EMPL")).GetAsFloat(), 99999999.0);
    // Inside a quoted value two quotes stand for one, so 'X''1' becomes X'1. The field is fixed at
    // 12 characters and may come back padded, hence the trim.
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed(), QStringLiteral("X'1"));
    // The record was never posted. Cancelling it brings the dataset out of insert state before
    // TearDown destroys the form.
    maestro->Cancel();
}

TEST_F(FormaMaestroTest, LaunchConditionsNamingNoColumnAreIgnored)
{
    // NOM_XXXX is not a column of the master, so the condition is dropped and the start continues
    // as if it had none: browsing, with the grid empty and no new record.
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"), QStringLiteral("AND NOM_XXXX = 5"));
    ASSERT_EQ(f.EstadoArranque(), TEstadoArranque::Listo);
    EXPECT_TRUE(maestro->Active());
    EXPECT_EQ(maestro->State(), dsBrowse);
    EXPECT_TRUE(maestro->CommandText().endsWith(QStringLiteral(" AND 1=0")));
}

TEST_F(FormaMaestroTest, ALaunchValueThatIsNoNumberForANumericColumnStopsWithAConversionError)
{
    // COD_EMPL is numeric, so the quoted value has to convert as a whole. "1 OR 1=1" begins with a
    // digit but is no number, and the start ends with a conversion error of kind C.
    TfrmFormaMaestro &f = arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"), QStringLiteral("AND COD_EMPL = '1 OR 1=1'"));
    EXPECT_EQ(f.EstadoArranque(), TEstadoArranque::Detenido);
    EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QStringLiteral("C"));
}

// ---- Status line ----------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, StatusLinePerEngine)
{
    forma = std::make_unique<TfrmFormaMaestro>();
    // EscribirLineaEstado receives the engine, the base and the server as arguments but takes the
    // protocol from the launch values. No launch happens in this test, so the protocol is set by
    // hand.
    CargaMaestro().Protocolo = QStringLiteral("DCOM");
    struct Caso { const char *motor; QColor color; };
    for (const Caso &c : {Caso{"ORA", QColor(255, 0, 0)}, Caso{"MSSQL", QColor(0, 0, 255)}, Caso{"PG", QColor(0, 0x80, 0)}}) {
        forma->EscribirLineaEstado(QString::fromLatin1(c.motor), QStringLiteral("NOMINA"), QStringLiteral("SRV"));
        EXPECT_EQ(TfrmFormaMaestro::ColorDePanel(forma->pnlMotor), c.color) << c.motor;
    }
    EXPECT_EQ(forma->InfoBde->text(), QStringLiteral("    Motor :PG  Base :NOMINA  Servidor : SRV     Protocolo: DCOM"));
    // With ORA the second argument is shown as the server and the base stays blank: the same
    // NOMINA and SRV that gave "Base :NOMINA  Servidor : SRV" for PG now give "Base :  Servidor :
    // NOMINA".
    forma->EscribirLineaEstado(QStringLiteral("ORA"), QStringLiteral("NOMINA"), QStringLiteral("SRV"));
    EXPECT_EQ(forma->InfoBde->text(), QStringLiteral("    Motor :ORA  Base :  Servidor : NOMINA     Protocolo: DCOM"));
}

// ---- Editing guards -------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, DeniedInsertEditAndDeleteAbortSilently)
{
    // Loads the company's rows as well; after a plain start the master is empty and there would be
    // nothing to edit or delete.
    ASSERT_TRUE(demoListo(true));
    const int registros = maestro->RecordCount();
    // The guards read these globals at the moment of the operation, so changing them after the
    // start is enough and DecodificarPermisos need not run again.
    gStPermAdicionar = gStPermModificar = gStPermEliminar = QStringLiteral("N");
    const int mensajes = dialogs->Messages().size();
    EXPECT_THROW(maestro->Insert(), EAbort);
    EXPECT_THROW(maestro->Edit(), EAbort);
    EXPECT_THROW(maestro->Delete(), EAbort);
    EXPECT_EQ(maestro->State(), dsBrowse);
    EXPECT_EQ(maestro->RecordCount(), registros);
    // An aborted operation must be silent: no message is added, not even the delete question,
    // because the permission is checked before asking.
    EXPECT_EQ(dialogs->Messages().size(), mensajes);
    // The fixture's own BeforeDelete handler on the master was not reached, so a module's delete
    // rules do not run for a delete that is denied.
    EXPECT_EQ(borradosPropios, 0);
}

TEST_F(FormaMaestroTest, TheDeleteQuestionAnsweredBothWays)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int registros = maestro->RecordCount();
    ASSERT_GT(registros, 0);
    // A record without consultation history, so that the database lets it go.
    const QString empleado = consultar(QStringLiteral(
        "SELECT CAST(D.COD_EMPL AS INTEGER) || '|' || D.NRO_CONT FROM NM_DIPRE D WHERE D.COD_EMPR = 1 AND NOT EXISTS (SELECT 1 FROM NM_DDIPR H "
        "WHERE H.COD_EMPR = D.COD_EMPR AND H.COD_EMPL = D.COD_EMPL AND H.NRO_CONT = D.NRO_CONT) LIMIT 1")).toString();
    ASSERT_FALSE(empleado.isEmpty());
    // The query returned the employee and the contract as "employee|contract". Both parts are
    // needed to find the row, because one employee may have several contracts. The first part is
    // converted to a number to match the type of COD_EMPL.
    ASSERT_TRUE(maestro->Locate(QStringLiteral("COD_EMPL;NRO_CONT"),
                                Variant(QVector<Variant>{empleado.section(QLatin1Char('|'), 0, 0).toDouble(),
                                                         empleado.section(QLatin1Char('|'), 1)})));
    // Answers are queued before the action, since Delete asks the question and waits for the reply
    // inside the call. Cancel turns into an EAbort, and the module's own handler has not run by
    // then.
    dialogs->QueueAnswer(IDCANCEL);
    EXPECT_THROW(maestro->Delete(), EAbort);
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Eliminar Registro ?"));
    EXPECT_EQ(dialogs->Last().caption, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Question);
    EXPECT_EQ(dialogs->Last().buttons, TMsgDlgButtons(mbOK | mbCancel));
    EXPECT_EQ(maestro->RecordCount(), registros);
    EXPECT_EQ(borradosPropios, 0);

    dialogs->QueueAnswer(IDOK);
    maestro->Delete();
    EXPECT_EQ(maestro->RecordCount(), registros - 1);
    EXPECT_EQ(borradosPropios, 1);   // the module's own delete rules ran after the question
    EXPECT_EQ(f.Panel4->text(), QString::number(registros - 1));   // the counter follows the delete
}

TEST_F(FormaMaestroTest, WithoutInsertPermissionDownOnTheLastRowAddsNoRow)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int registros = maestro->RecordCount();
    ASSERT_GT(registros, 2);
    // The permission is taken away after the start, so it is the key handler that has to stop the
    // new row, not the hidden insert button.
    gStPermAdicionar = QStringLiteral("N");
    f.DBGFrm->setFocus();
    maestro->Last();
    // Down on the last row would normally append a record. The handler has to swallow the key, so
    // the dataset keeps browsing on the same row with the same count.
    QTest::keyClick(f.DBGFrm, Qt::Key_Down);
    EXPECT_EQ(maestro->State(), dsBrowse);
    EXPECT_EQ(maestro->RecNo(), registros);
    EXPECT_EQ(maestro->RecordCount(), registros);
    maestro->First();
    // The key is stopped on the last row alone: from row 1 it still moves to row 2.
    QTest::keyClick(f.DBGFrm, Qt::Key_Down);
    EXPECT_EQ(maestro->RecNo(), 2);
    // A user who may insert gets the grid's own append.
    gStPermAdicionar = QStringLiteral("S");
    maestro->Last();
    // The handler takes the key by reference and sets it to 0 to swallow it. Calling it directly
    // shows its decision without letting the grid append a row: an unchanged VK_DOWN means the
    // grid goes on with its own action.
    int key = VK_DOWN;
    f.DBGFrmKeyDown(f.DBGFrm, key, {});
    EXPECT_EQ(key, VK_DOWN);
}

TEST_F(FormaMaestroTest, AnEmptyMasterSwitchesAutoEditOffUntilItHasRows)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    EXPECT_EQ(f.Panel4->text(), QStringLiteral("0"));
    // With no row to edit, AutoEdit is off and the edit button is disabled. Both depend on the row
    // count as well as on permissions, so they have to be worked out again whenever rows are
    // loaded.
    EXPECT_FALSE(f.dtsFrm->AutoEdit());
    EXPECT_FALSE(f.ZNvgdrFrm->Button(nbEdit)->isEnabled());
    traerRegistros();
    EXPECT_TRUE(f.dtsFrm->AutoEdit());
    EXPECT_EQ(f.Panel4->text(), QString::number(maestro->RecordCount()));
}

TEST_F(FormaMaestroTest, TheRecordCounterFollowsEveryInsertDeleteAndRefresh)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int registros = maestro->RecordCount();
    ASSERT_GT(registros, 0);
    EXPECT_EQ(f.Panel4->text(), QString::number(registros));

    maestro->Insert();
    EXPECT_EQ(f.Panel4->text(), QString::number(registros)) << "a row being typed is not counted yet";
    maestro->FieldByName(QStringLiteral("ACT_USUA")).AsString = QStringLiteral("DEMO");
    maestro->FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(Now());
    maestro->FieldByName(QStringLiteral("ACT_ESTA")).AsString = QStringLiteral("A");
    maestro->FieldByName(QStringLiteral("COD_EMPR")).AsInteger = 1;
    maestro->FieldByName(QStringLiteral("COD_EMPL")).AsFloat = 987654321;
    maestro->FieldByName(QStringLiteral("NRO_CONT")).AsString = QStringLiteral("CONTEO");
    maestro->Post();
    EXPECT_EQ(f.Panel4->text(), QString::number(registros + 1)) << "the stored insert is counted";

    // An allowed delete asks first, so the answer has to be waiting. The count goes up to
    // registros + 1 with the post and returns to registros here.
    dialogs->QueueAnswer(IDOK);
    maestro->Delete();
    EXPECT_EQ(f.Panel4->text(), QString::number(registros));

    // A refresh that brings fewer rows.
    forma->DBQbe1->AplicarCondicion(QStringLiteral("A.COD_EMPL = -1"));
    EXPECT_EQ(maestro->RecordCount(), 0);
    EXPECT_EQ(f.Panel4->text(), QStringLiteral("0"));
}

TEST_F(FormaMaestroTest, RegisteredDatasetsGetTheServerTimeOnPost)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    int anteriores = 0;
    // The dataset's own handler is in place before the registration. RegistrarBeforePost has to
    // keep it and call it too, which the counter shows: one post, one call.
    maestro->BeforePost = [&](TDataSet *) { ++anteriores; };
    f.RegistrarBeforePost(maestro);
    maestro->First();
    maestro->Edit();
    // An old date is planted on purpose. If the post left it alone, the value would stay in 2000
    // and fail the comparison with 2020; dates compare as day numbers, so a later date is a larger
    // one.
    maestro->FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(EncodeDate(2000, 1, 1));
    maestro->FieldByName(QStringLiteral("COD_INTE")).AsString = QStringLiteral("INT-PRUEBA");
    maestro->Post();
    EXPECT_EQ(anteriores, 1);
    EXPECT_GT(maestro->FieldByName(QStringLiteral("ACT_HORA")).GetAsFloat(), EncodeDate(2020, 1, 1));
    // A dataset without a registration is posted untouched.
    f.ListaBeforePost.clear();
    // The list decides at the time of the post. Once it is empty, the same dataset is stored as it
    // stands and the planted date of 2000 survives unchanged.
    maestro->Edit();
    maestro->FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(EncodeDate(2000, 1, 1));
    maestro->Post();
    EXPECT_EQ(maestro->FieldByName(QStringLiteral("ACT_HORA")).GetAsFloat(), EncodeDate(2000, 1, 1));
}

TEST_F(FormaMaestroTest, ExecRemoteFunctionPassesTheCallThrough)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    // Both output arguments start with a recognisable old text, so the checks can tell a value set
    // by the call from one that was simply left there.
    Variant salida = QStringLiteral("viejo");
    QString error = QStringLiteral("viejo");
    const int r = f.ExecRemoteFunction(QStringLiteral("EjecutarSQL"), Variant(QVector<Variant>{QStringLiteral("UPDATE NO_EXISTE SET X = 1")}),
                                       salida, error);
    // The statement names a table that does not exist. The failure comes back as result 1 with a
    // text in the error argument; no exception is thrown.
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, QStringLiteral("viejo"));
}

// ---- Company change -------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, CompanyZeroHidesInsertAndARealCompanyRestoresIt)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    const QColor normal = TfrmFormaMaestro::ColorDePanel(f.Panel4);
    ASSERT_TRUE(f.ZNvgdrFrm->IsVisibleButton(nbInsert));
    // Choosing a code and announcing the change are separate steps: SetCodigo selects the item,
    // and the explicit Change call runs the form's handler as a user's choice would.
    const auto elegir = [&](const QString &codigo) {
        ASSERT_TRUE(f.cmbEmpresa->SetCodigo(codigo));
        f.cmbEmpresa->Change();
    };
    elegir(QStringLiteral("0"));
    EXPECT_EQ(Application().Tag, 0);
    EXPECT_FALSE(f.ZNvgdrFrm->IsVisibleButton(nbInsert));
    // The navigator's Tag remembers whether insert was visible before company 0 hid it; 1 means
    // that it was.
    EXPECT_EQ(f.ZNvgdrFrm->Tag(), 1);
    EXPECT_TRUE(maestro->CommandText().endsWith(QStringLiteral(" WHERE 1=0")));
    elegir(QStringLiteral("0"));   // twice: the remembered visibility stays
    // Insert is already hidden at the second choice of company 0. Recording its visibility again
    // would store 0, and the next real company could no longer bring the button back.
    EXPECT_EQ(f.ZNvgdrFrm->Tag(), 1);
    elegir(QStringLiteral("2"));
    EXPECT_TRUE(f.ZNvgdrFrm->IsVisibleButton(nbInsert));
    EXPECT_EQ(Application().Tag, 2);
    EXPECT_EQ(gStCodiEmprSesion, QStringLiteral("2"));
    EXPECT_EQ(f.pnlEmpresa->text(), QStringLiteral("COMVALLE"));
    // These panels change colour while the selected company differs from the one the program was
    // launched with. Company 2 differs from launch company 1, and going back to 1 below restores
    // the palette's button colour.
    for (QLabel *p : {f.Panel4, f.PD, f.pnlUsuario, f.pnlPrograma, f.pnlEmpresa})
        EXPECT_EQ(TfrmFormaMaestro::ColorDePanel(p), clInfoBk()) << p->objectName().toStdString();
    // The grid stays empty until the user queries.
    EXPECT_EQ(maestro->RecordCount(), 0);
    EXPECT_TRUE(maestro->CommandText().contains(QStringLiteral("COD_EMPR = 2")));
    traerRegistros();
    EXPECT_GT(maestro->RecordCount(), 0);
    elegir(QStringLiteral("1"));   // back to the launch company: the normal colour
    EXPECT_EQ(TfrmFormaMaestro::ColorDePanel(f.Panel4), QApplication::palette().color(QPalette::Button));
    (void)normal;
}

TEST_F(FormaMaestroTest, AUserWithoutInsertPermissionKeepsInsertHidden)
{
    TfrmFormaMaestro &f = arrancar(QStringLiteral("ANALISTA"), QStringLiteral("2CSNNSNNNNN"));
    ASSERT_EQ(f.EstadoArranque(), TEstadoArranque::Listo) << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    ASSERT_EQ(f.cmbEmpresa->Codigo(), QStringLiteral("2"));
    EXPECT_FALSE(f.ZNvgdrFrm->IsVisibleButton(nbInsert));
    // The test adds company 0 to the selector itself so that it can be chosen for this user.
    f.cmbEmpresa->AddItem(QStringLiteral("CONSOLIDADO"), QStringLiteral("0"));
    f.cmbEmpresa->SetCodigo(QStringLiteral("0"));
    // The server refuses a company the user has no rights on; the navigator was adapted before.
    EXPECT_THROW(f.cmbEmpresaChange(), EDatabaseError);
    // The navigator's Tag is 0 because insert was not visible when company 0 was chosen. Choosing
    // a real company next therefore leaves the button hidden, where a Tag of 1 would have shown
    // it.
    EXPECT_EQ(f.ZNvgdrFrm->Tag(), 0);
    f.cmbEmpresa->SetCodigo(QStringLiteral("1"));
    f.cmbEmpresaChange();
    EXPECT_FALSE(f.ZNvgdrFrm->IsVisibleButton(nbInsert));
    // Print denied (company 2): the export and report tools are off, the others stay on.
    EXPECT_FALSE(gStPermImprimir == QLatin1String("S"));
    QStringList activos, inactivos;
    // Sorts the actions of the export and tools menus by their enabled state and leaves the
    // separators out. The texts keep their & shortcut marks, so the expected names must carry them
    // too.
    for (QAction *a : f.MnuExportar->actions() + f.Herramientas1->actions())
        if (!a->isSeparator())
            (a->isEnabled() ? activos : inactivos) << a->text();
    EXPECT_TRUE(inactivos.contains(QStringLiteral("&Exportar a Excel")));
    EXPECT_TRUE(inactivos.contains(QStringLiteral("Exportar a MS Acces&s")));
    EXPECT_TRUE(inactivos.contains(QStringLiteral("&Reportes")));
    EXPECT_TRUE(inactivos.contains(QStringLiteral("&Graficas")));
    for (const char *t : {"&Correo", "Combinacion con &Word", "&Sumatoria Columna", "Calculadora"})
        EXPECT_TRUE(activos.contains(QString::fromUtf8(t))) << t;
}

TEST_F(FormaMaestroTest, FlagsMenuFollowsTheProgramsRowsAndTheScratchDatasetIsCleanedOnError)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    ASSERT_TRUE(f.MnuIGnNexof->isEnabled());
    // The flag variables are looked up by program each time the company changes, so changing the
    // program code and running the handler again is enough to empty the list and disable the menu
    // item.
    gStCodiProg = QStringLiteral("ZBiEmple");   // a program without flag variables
    f.cmbEmpresaChange();
    EXPECT_TRUE(gLsVariablesFlags.isEmpty());
    EXPECT_FALSE(f.MnuIGnNexof->isEnabled());
    EXPECT_FALSE(f.CdsTemporal->Active());
    EXPECT_TRUE(f.CdsTemporal->CommandText().isEmpty());

    // A provider that does not exist makes the scratch dataset fail in the middle of the handler.
    // The exception must come out, but the dataset has to be left closed, without command text or
    // filter, because other queries of the form use it as well.
    f.CdsTemporal->SetProviderName(QStringLiteral("DtsPNoExiste"));
    EXPECT_THROW(f.cmbEmpresaChange(), EDatabaseError);
    EXPECT_FALSE(f.CdsTemporal->Active());
    EXPECT_TRUE(f.CdsTemporal->CommandText().isEmpty());
    EXPECT_FALSE(f.CdsTemporal->Filtered());
}

TEST_F(FormaMaestroTest, ACompanyCodeThatIsNoNumberChangesNothing)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    const QString sql = maestro->CommandText();
    f.cmbEmpresa->AddItem(QStringLiteral("MALA"), QStringLiteral("X1"));
    f.cmbEmpresa->SetCodigo(QStringLiteral("X1"));
    // The code is converted to a number before anything is touched. When "X1" fails, the
    // application's company, the query component's company and the SQL text still agree on company
    // 1.
    EXPECT_THROW(f.cmbEmpresaChange(), EConvertError);
    EXPECT_EQ(Application().Tag, 1);
    EXPECT_EQ(f.DBQbe1->Empresa(), QStringLiteral("1"));
    EXPECT_EQ(maestro->CommandText(), sql);
}

// ---- Error display --------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, ErrorsReachTheDisplayWithTheirKindAndTheLibraryLoadsOnce)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    // runGuarded catches what its function throws and passes it on to the error display, so the
    // errors below do not reach the test as exceptions and are read from the library instead.
    const int antes = erroresMostrados();
    // A text that is not an integer, through a guarded handler.
    runGuarded([] { StrToInt(QStringLiteral("doce")); });
    EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QStringLiteral("C"));
    EXPECT_EQ(errorMostrado(QStringLiteral("Clase")), QStringLiteral("EConvertError"));
    const DynLib *lib = f.LibreriaErrores();
    ASSERT_NE(lib, nullptr);
    // A dataset error.
    runGuarded([this] { maestro->FieldByName(QStringLiteral("NO_EXISTE")); });
    EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QStringLiteral("D"));
    // The same pointer after a second error shows that the library stays loaded and is not opened
    // again for each one.
    EXPECT_EQ(f.LibreriaErrores(), lib);
    EXPECT_EQ(erroresMostrados(), antes + 2);
    runGuarded([] { throw Exception(QStringLiteral("otra")); });
    EXPECT_EQ(errorMostrado(QStringLiteral("Tipo")), QStringLiteral("X"));
    // The silent abort is never shown.
    runGuarded([] { Abort(); });
    // Three errors were shown: the integer conversion, the missing field and the plain exception.
    // The Abort after them adds nothing to the count.
    EXPECT_EQ(erroresMostrados(), antes + 3);
    EXPECT_EQ(Application().Cursor(), crDefault);
}

TEST_F(FormaMaestroTest, ModalDialogsDisableTheFormAndItsGrids)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    // ModalBegin and ModalEnd are called by hand to stand for a dialog opening and closing. Each
    // begin needs its end, or the form would stay disabled for the rest of the test.
    Application().ModalBegin();
    EXPECT_FALSE(f.DBGFrm->isEnabled());
    EXPECT_FALSE(f.PnlMenu->isEnabled());
    Application().ModalEnd();
    EXPECT_TRUE(f.DBGFrm->isEnabled());
    EXPECT_TRUE(f.PnlMenu->isEnabled());
    // A dialog of the form stays usable while it is open.
    acercaDe.clear();
    // The about box is modal, so this call returns only because the fixture's timer finds the box,
    // stores its texts in acercaDe and accepts it.
    f.ImgZeltoClick();
    ASSERT_FALSE(acercaDe.isEmpty());
    EXPECT_TRUE(acercaDe.contains(QStringLiteral("Pre Pensionados")));
    EXPECT_TRUE(acercaDe.contains(QStringLiteral("Menú 5.2")));
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(f.DBGFrm->isEnabled());
}

TEST_F(FormaMaestroTest, AfterADialogNoButtonKeepsAHoverFrameAndTheAuditTimeLooksReadOnly)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    f.show();
    // The mouse was over a toolbar button when a dialog came up, and left it meanwhile.
    QToolButton *boton = f.SpeedButton2;
    ASSERT_NE(boton, nullptr);
    // The pointer is moved to the far corner and the button is then marked as under the mouse,
    // which recreates a missed leave event. The end of the dialog has to clear that mark, since no
    // mouse event will.
    QCursor::setPos(f.mapToGlobal(QPoint(f.width() - 5, f.height() - 5)));
    boton->setAttribute(Qt::WA_UnderMouse, true);
    Application().ModalBegin();
    Application().ModalEnd();
    EXPECT_FALSE(boton->underMouse());

    // "Fecha/Hora" is shown, never typed in, and looks so.
    ASSERT_NE(f.DBEdtActHora, nullptr);
    EXPECT_TRUE(f.DBEdtActHora->isReadOnly());
    // Compares the field's background with that of the window around it: equal colours make it
    // look like plain text and not like an input box.
    EXPECT_EQ(f.DBEdtActHora->palette().color(QPalette::Base), f.DBEdtActHora->palette().color(QPalette::Window));
}

TEST_F(FormaMaestroTest, AfterADialogTheFocusReturnsToTheControlThatHadItNotToTheHostsBox)
{
    ASSERT_TRUE(demoListo(true));
    // The form embedded as the menu application does, after the menu's own company box.
    QWidget anfitrion;
    auto *capa = new QVBoxLayout(&anfitrion);
    auto *empresa = new QComboBox(&anfitrion);
    empresa->addItems({QStringLiteral("1"), QStringLiteral("2")});
    capa->addWidget(empresa);
    // The form becomes a child of a host that lives on this function's stack, while the fixture's
    // unique_ptr still owns it. The last lines of the test must undo this before the host is
    // destroyed.
    forma->setParent(&anfitrion, Qt::Widget);
    capa->addWidget(forma.get());
    anfitrion.show();
    QApplication::setActiveWindow(&anfitrion);
    forma->DBGFrm->setFocus();
    // Asks the host window for its focus widget, which Qt remembers even while the window is not
    // the active one. This makes the check independent of whether the platform really activates
    // the window.
    ASSERT_EQ(anfitrion.focusWidget(), forma->DBGFrm);
    Application().ModalBegin();   // the lookup or the report options come up ...
    Application().ModalEnd();     // ... and go
    EXPECT_EQ(anfitrion.focusWidget(), forma->DBGFrm)
        << (anfitrion.focusWidget() ? anfitrion.focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(empresa->currentIndex(), 0);

    // An error shown while embedded leaves the form and the host without windows of their own: a
    // native window left in the host outlived the program and was drawn over the next one.
    const int mostrados = erroresMostrados();
    forma->AppException(nullptr, Exception(QStringLiteral("Ingrese Fecha Corte")));
    EXPECT_EQ(erroresMostrados(), mostrados + 1);
    // internalWinId reports the native handle without creating one, whereas winId would create it
    // and spoil the check. Zero means that the widget has no native window of its own.
    EXPECT_EQ(forma->internalWinId(), WId(0));
    EXPECT_FALSE(forma->testAttribute(Qt::WA_NativeWindow));
    for (QWidget *w : anfitrion.findChildren<QWidget *>())
        EXPECT_EQ(w->internalWinId(), WId(0)) << w->objectName().toStdString() << " " << w->metaObject()->className();
    capa->removeWidget(forma.get());
    // Takes the form out of the host before the host goes out of scope. A parent widget deletes
    // its children, so without this the form would be deleted once by the host and again by the
    // fixture's unique_ptr.
    forma->setParent(nullptr);
}

TEST_F(FormaMaestroTest, EveryTextOfTheFormFitsInBothViews)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    f.resize(1000, 700);
    f.show();
    // The helper returns the texts that do not fit, so an empty list is the good result, and the
    // failure output names the ones that were cut. The same is asked again with the form view in
    // front.
    QStringList recortados = test::TextosRecortados(f);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
    f.ScBFrm->show();
    f.ScBFrm->raise();
    recortados = test::TextosRecortados(f);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
}

// ---- Help -----------------------------------------------------------------------------------------

TEST_F(FormaMaestroTest, HelpOpensTheProgramsDocumentUnderTheConfiguredFolder)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    {
        // The braces end the TIniFile object before the help command reads the settings.
        TIniFile ini(QStringLiteral("C:\\Zelto\\Version\\help.ini"));
        ini.WriteString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), QStringLiteral("\\\\srv\\docs"));
    }
    urls.clear();
    f.Ayuda1Click();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().toString(), QStringLiteral("smb://srv/docs/Ayudas/ZNmDipre.pdf"));
    EXPECT_FALSE(f.CdsTemporal->Active());
    // Removes the setting, because a test that runs later would otherwise look for its help on
    // this made-up server.
    QFile::remove(ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\help.ini")));
}

TEST_F(FormaMaestroTest, HelpOpensADocumentOfThisMachineTheInstallationsOwnFirstElseTheShippedOne)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    QFile::remove(ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\help.ini")));
    // Without settings and without a copy of the installation: the document built with the module.
    const QString propia = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Ayuda\\ZNmDipre.pdf"));
    QFile::remove(propia);
    urls.clear();
    f.Ayuda1Click();
    ASSERT_EQ(urls.size(), 1);
    const QString incluida = urls.first().toLocalFile();
    EXPECT_TRUE(incluida.endsWith(QStringLiteral("/Ayuda/ZNmDipre.pdf"))) << incluida.toStdString();
    EXPECT_FALSE(incluida.contains(QLatin1Char('\\')));
    QFile pdf(incluida);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "the help document is not built beside the module";
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    pdf.close();
    // In Spanish, with the rules of the decision.
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {incluida, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QString palabras = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(palabras.contains(QStringLiteral("Cumple requisitos"))) << palabras.left(300).toStdString();
    EXPECT_TRUE(palabras.contains(QStringLiteral("Fecha Corte")));
    // Words read back as they were written: no ligature signs (ﬀ ﬁ ﬂ ﬃ ﬄ ﬅ ﬆ) in place of their letters.
    EXPECT_TRUE(palabras.contains(QStringLiteral("afiliación")));
    for (char16_t ligadura = 0xFB00; ligadura <= 0xFB06; ++ligadura)
        EXPECT_FALSE(palabras.contains(QChar(ligadura))) << int(ligadura);

    // The installation's own copy under the Zelto root comes first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(propia).path()));
    ASSERT_TRUE(QFile::copy(incluida, propia));
    urls.clear();
    f.Ayuda1Click();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().toLocalFile(), propia);
    QFile::remove(propia);

    // A document that is nowhere: the message names the file of this machine, not a Windows path.
    EXPECT_EQ(TfrmFormaMaestro::DocumentoAyuda(QStringLiteral("C:\\Zelto\\Ayuda"), QStringLiteral("NoExiste.pdf")),
              ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Ayuda\\NoExiste.pdf")));
}

TEST_F(FormaMaestroTest, HelpOnADesktopWithoutAPdfReaderSaysSoAndNamesTheDocument)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    QFile::remove(ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\help.ini")));
    Shell::TLauncher sinLector = Shell::SetLauncher({});
    Shell::TLauncher conRegistro = sinLector;
    conRegistro.HasHandler = [](const QUrl &) { return false; };
    Shell::SetLauncher(conRegistro);
    const auto restaurar = qScopeGuard([&] { Shell::SetLauncher(sinLector); });
    urls.clear();
    dialogs->Clear();
    f.Ayuda1Click();
    EXPECT_TRUE(urls.isEmpty());
    ASSERT_EQ(dialogs->Messages().size(), 1);
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Information);
    EXPECT_TRUE(dialogs->Last().text.contains(QStringLiteral("lector de documentos PDF"))) << dialogs->Last().text.toStdString();
    EXPECT_TRUE(dialogs->Last().text.contains(QStringLiteral("/Ayuda/ZNmDipre.pdf"))) << dialogs->Last().text.toStdString();
}

TEST_F(FormaMaestroTest, HelpWithoutADocumentWritesTheLocalErrorPage)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    gStCodiProg = QStringLiteral("ZNmContr");   // its help file name is empty
    const QString pagina = ZeltoPaths::Map(QStringLiteral("c:\\zelto\\zdblocal\\errayuda.html"));
    QFile::remove(pagina);
    // rmdir removes a folder only when it is empty, so the page has to be deleted first. The
    // folder must be gone for the input-output error that is expected next.
    QDir().rmdir(QFileInfo(pagina).path());
    // Without the folder: the input-output error, and no page.
    EXPECT_THROW(f.Ayuda1Click(), EInOutError);
    EXPECT_FALSE(QFile::exists(pagina));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pagina).path()));
    urls.clear();
    f.Ayuda1Click();
    QFile archivo(pagina);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(archivo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The file must hold exactly the lines that PaginaErrorAyuda builds for the maker's caption
    // and an empty document name, ignoring blank lines. The page is then opened through the same
    // launcher as a real document.
    EXPECT_EQ(lineas, PaginaErrorAyuda(CaptionFabricante(), QString()));
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().toLocalFile(), pagina);
}

// ---- Archivo: preview, page set-up and print of the grid ---------------------------------------

TEST_F(FormaMaestroTest, ArchivoPreviewsSetsUpAndPrintsTheGridAsItShows)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const QAbstractItemModel *modelo = f.DBGFrm->model();
    QStringList titulos, ocultos, primeraFila;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        // Visible and hidden headings go into separate lists, because the printout must show the
        // first and leave out the second. The first row is collected for visible columns only.
        const QString t = modelo->headerData(c, Qt::Horizontal).toString();
        (f.DBGFrm->isColumnHidden(c) ? ocultos : titulos) << t;
        if (!f.DBGFrm->isColumnHidden(c))
            primeraFila << modelo->data(modelo->index(0, c)).toString();
    }
    ASSERT_FALSE(titulos.isEmpty());
    const auto vistaPrevia = [&f] {
        std::unique_ptr<TPreparedReport> visto;
        // While this scope lives, the handler takes the place of the preview window: it keeps the
        // prepared pages and returns at once. The trigger runs the command to its end, so the
        // result is ready when the lambda returns it.
        TReportPreviewHandlerScope preview([&](TReport &report, QWidget *) {
            visto = report.Prepare();
            return 1;
        });
        f.PresentacionPreliminar1->trigger();
        return visto;
    };
    const auto textos = [](const TPreparedReport &r) {
        QStringList t;
        for (const TPreparedPage &page : r.pages)
            for (const TPreparedItem &item : page.items)
                if (item.kind == TPreparedItem::Kind::Text)
                    t << item.text;
        return t;
    };

    std::unique_ptr<TPreparedReport> visto = vistaPrevia();
    ASSERT_TRUE(visto);
    const QStringList impresos = textos(*visto);
    for (const QString &t : titulos)
        EXPECT_TRUE(impresos.contains(t)) << t.toStdString();
    for (const QString &t : ocultos) {
        // A hidden column may share its heading with a visible one. Such a text is rightly on the
        // page, so it proves nothing and is skipped.
        if (!titulos.contains(t)) {
            EXPECT_FALSE(impresos.contains(t)) << "hidden column printed: " << t.toStdString();
        }
    }
    // A cell may wrap over lines in its narrower paper column: compared without the breaks.
    const QString seguido = impresos.join(QString()).remove(QLatin1Char(' '));
    for (const QString &v : primeraFila) {
        if (!v.isEmpty()) {
            // A value such as "ANA MARIA" may be printed as two pieces, "ANA" and "MARIA". Joining
            // the printed texts and dropping the blanks on both sides gives "ANAMARIA" in each, so
            // the wrapping does not matter.
            EXPECT_TRUE(seguido.contains(QString(v).remove(QLatin1Char(' ')))) << v.toStdString();
        }
    }
    EXPECT_TRUE(impresos.contains(QStringLiteral("TOTAL REGISTROS : %1").arg(modelo->rowCount())));
    const QSizeF hoja = visto->pages.front().size;
    EXPECT_GT(hoja.width(), hoja.height()) << "the grid prints across a landscape page";

    // "Preparar Página ..." asks through the dialog service and the next preview follows it.
    dialogs->QueuePrinter([](QPrinter &p) { return p.setPageOrientation(QPageLayout::Portrait); });
    // The queued function plays the user's part in the dialog: it changes the printer to portrait
    // and returns true for accepted. The form has to keep that choice, since the preview is a
    // separate command.
    f.PrepararPagina1->trigger();
    EXPECT_EQ(dialogs->PageSetupsAsked(), 1);
    visto = vistaPrevia();
    ASSERT_TRUE(visto);
    EXPECT_LT(visto->pages.front().size.width(), visto->pages.front().size.height());

    // "Imprimir ...": the print dialog is offered the pages, and the printer gets them.
    const QString pdf = QDir(test::privateRoot()).filePath(QStringLiteral("grilla.pdf"));
    QFile::remove(pdf);
    // Sends the print job to a PDF file, so the test needs no printer and can check that something
    // was really written.
    dialogs->QueuePrinter([&pdf](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    f.Imprimir1->trigger();
    EXPECT_EQ(dialogs->PrintersAsked(), 1);
    // The last page offered equals the page count of the preview taken after the change to
    // portrait, so preview and print lay out the grid with the same page settings.
    EXPECT_EQ(dialogs->LastPageOffered(), static_cast<int>(visto->pages.size()));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // Cancelled: nothing is printed.
    QFile::remove(pdf);
    // No answer is queued this time, which the dialog service treats as cancelled. The dialog is
    // still counted as asked, but no file appears.
    f.Imprimir1->trigger();
    EXPECT_EQ(dialogs->PrintersAsked(), 2);
    EXPECT_FALSE(QFile::exists(pdf));
}

// ---- Menus, toolbar and keys ----------------------------------------------------------------------

TEST_F(FormaMaestroTest, RunTimeMenusAndTheirPlaces)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    const QList<QAction *> barra = f.MMnFrm->actions();
    const int parametros = barra.indexOf(f.MnuParametros->menuAction());
    EXPECT_EQ(barra.at(parametros + 1), f.MnuAyuda->menuAction());
    EXPECT_EQ(f.MnuParametros->title(), QStringLiteral("&Parámetros"));
    ASSERT_TRUE(gRntmComps);
    EXPECT_EQ(gRntmComps->Find(QStringLiteral("MnuIGnNexof")), f.MnuIGnNexof);
    EXPECT_EQ(gRntmComps->Find(QStringLiteral("MnuParametrosDependInfo")), f.MnuParametrosDependInfo);
    {
        // A second form of the module adds its own items; each finds its own, and its end forgets only them.
        TfrmFormaMaestro otra;
        // Both forms hold an item with the same name, so the search needs the owning form to pick
        // the right one.
        EXPECT_EQ(gRntmComps->Find(QStringLiteral("MnuIGnNexof"), &otra), otra.MnuIGnNexof);
        EXPECT_EQ(gRntmComps->Find(QStringLiteral("MnuIGnNexof"), &f), f.MnuIGnNexof);
    }
    ASSERT_TRUE(gRntmComps);
    // The second form has ended by now and its entries went with it. The three that remain belong
    // to the first form, whose items must still be found.
    EXPECT_EQ(gRntmComps->Count(), 3);
    EXPECT_FALSE(f.zzz1->isVisible());
    EXPECT_FALSE(f.N2->isVisible());
    QStringList herramientas;
    for (QAction *a : f.Herramientas1->actions())
        herramientas << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(herramientas, (QStringList{"&Correo", "-", "&Reportes", "&Graficas", "Combinacion con &Word", "-",
                                         "&Sumatoria Columna", "Calculadora"}));
    EXPECT_EQ(f.ZNvgdrFrm->height(), 28);
    EXPECT_EQ(f.ZNvgdrFrm->Hints(), TZNavegador::StandardHints());
}

TEST_F(FormaMaestroTest, TheHelpMenuHasASeparatorOnEachSideOfTheCalculator)
{
    const auto items = [](const QMenu *menu, bool soloVisibles) {
        QStringList l;
        for (QAction *a : menu->actions())
            if (!soloVisibles || a->isVisible())
                l << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The lambda lists a menu as text with "-" for a separator. With its flag set it leaves
        // out hidden actions, which is how the menu looks to the user.
        return l;
    };
    {
        // As the form defines it (a start-up that gives no company never builds the tools).
        TfrmFormaMaestro nueva;
        EXPECT_EQ(items(nueva.MnuAyuda, false), (QStringList{"Ayuda", "-", "Calculadora", "-", "Acerca de Zelto"}));
        // N2 is the separator before the calculator. It is the one hidden later; if it stayed, two
        // separators would stand next to each other once the calculator has gone.
        EXPECT_EQ(nueva.MnuAyuda->actions().indexOf(nueva.N2), 1);
    }
    // Once the calculator moved to the tools, it and the separator before it are hidden.
    ASSERT_TRUE(demoListo());
    EXPECT_EQ(items(forma->MnuAyuda, true), (QStringList{"Ayuda", "-", "Acerca de Zelto"}));
}

TEST_F(FormaMaestroTest, CommandsNotBuiltYetSaySoAndTheMailAndReportManagerLibrariesOpenTheirWindows)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    f.SBReglasClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("La opción \"Reglas\" todavía no está disponible en esta versión del programa."));
    // The report library is loaded on first use: the pointer is null until the report command runs
    // and set afterwards.
    EXPECT_EQ(f.LibreriaReportes(), nullptr);
    // The libraries' windows open modally (the fixture closes them and keeps their names).
    dialogos.clear();
    f.GenerarReportes1->trigger();
    EXPECT_NE(f.LibreriaReportes(), nullptr);
    f.SpdBttnCorreo->click();
    EXPECT_EQ(dialogos, (QStringList{QStringLiteral("TFrmManRepo"), QStringLiteral("TFrmCorreo")}));
    // The calculator: the program the settings name, or a clear message when there is none.
    {
        TIniFile ini(Shell::SettingsFile());
        ini.WriteString(Shell::SettingsSection(), QStringLiteral("Calc.exe"), QStringLiteral("calculadora-que-no-existe"));
    }
    EXPECT_NO_THROW(f.zzz1Click());
    EXPECT_TRUE(dialogs->Last().text.startsWith(QStringLiteral("No hay una calculadora instalada en este equipo."))) << dialogs->Last().text.toStdString();
    // The launcher installed by the fixture records programs without starting them. An empty list
    // shows that the missing program was noticed beforehand and the launcher was not called.
    EXPECT_TRUE(programas.isEmpty());
    {
        TIniFile ini(Shell::SettingsFile());
        // This path has to exist on the test machine, because the form checks for the program
        // before launching it. Nothing is really run; the launcher only notes the name.
        ini.WriteString(Shell::SettingsSection(), QStringLiteral("Calc.exe"), QStringLiteral("/bin/true"));
    }
    f.zzz1Click();
    EXPECT_EQ(programas, QStringList{QStringLiteral("/bin/true")});
}

TEST_F(FormaMaestroTest, HintLineViewSwitchKeysAndResize)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    f.ObjectMouseEnter(f.SpExportaExcel);
    EXPECT_EQ(f.PD->text(), QStringLiteral("Exportar Excel"));
    f.ObjectMouseLeave(f.SpExportaExcel);
    EXPECT_EQ(f.PD->text(), CaptionFabricante());
    auto *sinHint = new QToolButton(f.PnlMenu);
    // A known text is put in the hint line first. A control without a hint must leave it there
    // instead of blanking the line.
    f.PD->setText(QStringLiteral("antes"));
    f.ObjectMouseEnter(sinHint);
    EXPECT_EQ(f.PD->text(), QStringLiteral("antes"));

    // Grid / form view.
    EXPECT_FALSE(f.ScBFrm->isVisible());
    f.SpeedButton1Click();
    EXPECT_TRUE(f.ScBFrm->isVisible());
    // While the form view is in front the grid gives up its Tab stop, so that Tab does not lead
    // into the covered grid. Going back to the grid view restores it.
    EXPECT_FALSE(f.DBGFrm->focusPolicy() & Qt::TabFocus);
    f.DBGFrmDblClick();
    EXPECT_FALSE(f.ScBFrm->isVisible());
    EXPECT_TRUE(f.DBGFrm->focusPolicy() & Qt::TabFocus);
    f.Tabla1Click();
    EXPECT_TRUE(f.ScBFrm->isVisible());
    f.Tabla1Click();

    // Shift+Tab outside the grid goes backwards; Tab inside the grid is the grid's.
    auto *a = new QLineEdit(f.ScBFrm->widget());
    auto *b = new QLineEdit(f.ScBFrm->widget());
    a->move(0, 0);
    b->move(0, 30);
    f.ScBFrm->show();
    // Fixes the order as a, then b, so that going backwards from b has one right answer. The
    // events are processed next to let the focus settle before it is asserted.
    QWidget::setTabOrder(a, b);
    b->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), b);
    QChar tecla = QLatin1Char('\t');
    f.FormKeyPress(b, tecla, ssShift);
    // A null character means the form has dealt with the key itself. Inside the grid the Tab has
    // to come back unchanged, because there the grid moves between cells.
    EXPECT_TRUE(tecla.isNull());
    EXPECT_EQ(QApplication::focusWidget(), a);
    f.ScBFrm->hide();
    f.DBGFrm->setFocus();
    QApplication::processEvents();
    tecla = QLatin1Char('\t');
    f.FormKeyPress(f.DBGFrm, tecla, {});
    EXPECT_EQ(tecla, QLatin1Char('\t'));

    // A column whose field has the tag 1 types upper case.
    traerRegistros();
    maestro->FieldByName(QStringLiteral("COD_INTE")).SetTag(1);
    f.DBGFrm->SetSelectedField(&maestro->FieldByName(QStringLiteral("COD_INTE")));
    QChar letra = QLatin1Char('q');
    f.DBGFrmKeyPress(f.DBGFrm, letra);
    EXPECT_EQ(letra, QLatin1Char('Q'));
    // NRO_CONT was not given the tag, so its letter must come back as typed. This shows that the
    // upper case depends on the field and not on the grid.
    f.DBGFrm->SetSelectedField(&maestro->FieldByName(QStringLiteral("NRO_CONT")));
    letra = QLatin1Char('q');
    f.DBGFrmKeyPress(f.DBGFrm, letra);
    EXPECT_EQ(letra, QLatin1Char('q'));

    // The height comes first, then the width. The limits are a little smaller than the values
    // passed: 600 - 18 = 582 and 800 - 2 = 798; the height alone follows the same rule, 500 - 18 =
    // 482.
    f.CambiarTamano(600, 800);
    EXPECT_EQ(f.maximumHeight(), 582);
    EXPECT_EQ(f.maximumWidth(), 798);
    f.CambiarAltura(500);
    EXPECT_EQ(f.maximumHeight(), 482);
}

} // namespace

namespace {

TEST_F(FormaMaestroTest, CloseAsksAboutTheGridColoursAndRecordsTheExit)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    EXPECT_EQ(f.ZDtstLgFrm->DataSet(), maestro);
    EXPECT_EQ(f.ZDtstLgFrm->CodUsua(), QStringLiteral("DEMO"));
    EXPECT_TRUE(f.ZDtstLgFrm->Enabled());
    // Counts the entry log rows that already have an exit time. The demo file is shared by the
    // whole suite and earlier forms may have written theirs, so only the increase of one is
    // checked.
    const int salidasAntes = consultar(QStringLiteral("SELECT COUNT(*) FROM GN_INGRE WHERE FEC_SALI IS NOT NULL")).toInt();
    // The question about the colours is asked when this flag says they were changed. Setting it by
    // hand spares the test from changing a colour first.
    gBoCambioColorGrilla = true;
    dialogs->QueueAnswer(IDNO);
    f.close();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    EXPECT_EQ(dialogs->Last().buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM GN_INGRE WHERE FEC_SALI IS NOT NULL")).toInt(), salidasAntes + 1);
    // A server that is gone at close is no error.
    f.DCOMCnction->Close();
    const int errores = erroresMostrados();
    // The close handler runs a second time with the connection already closed. It can no longer
    // record the exit, and it has to finish without showing an error.
    f.FormClose();
    EXPECT_EQ(erroresMostrados(), errores);
}

TEST_F(FormaMaestroTest, FlagsDialogAndHintEvent)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    dialogos.clear();
    f.MnuIGnNexof->trigger();
    EXPECT_EQ(dialogos, QStringList{QStringLiteral("DlgNexoflags")});
    // The menu item stays enabled here, because only the list was emptied and the company was not
    // changed. The command itself has to notice the empty list and open no dialog.
    gLsVariablesFlags.clear();
    f.MnuIGnNexof->trigger();   // nothing to show: nothing happens
    EXPECT_EQ(dialogos.size(), 1);

    Application().SetHint(QStringLiteral("Query By Example"));
    EXPECT_EQ(f.PD->text(), QStringLiteral("Query By Example"));
    Application().SetHint(QString());
    EXPECT_EQ(f.PD->text(), CaptionFabricante());
}

} // namespace

namespace {

TEST_F(FormaMaestroTest, TabOnTheLastColumnAndTheQueryByExampleItem)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    // Without insert permission, Tab on the last column of the last row has to be swallowed, as it
    // would otherwise go on to a new row. Both conditions matter: the checks below change the
    // column and then the row, and each time the key passes through.
    gStPermAdicionar = QStringLiteral("N");
    maestro->Last();
    // Column indexes start at 0, so the last one is the column count minus 1.
    const int ultima = f.DBGFrm->Model()->columnCount() - 1;
    f.DBGFrm->SetSelectedIndex(ultima);
    int key = VK_TAB;
    f.DBGFrmKeyDown(f.DBGFrm, key, {});
    EXPECT_EQ(key, 0);
    f.DBGFrm->SetSelectedIndex(0);
    key = VK_TAB;
    f.DBGFrmKeyDown(f.DBGFrm, key, {});
    EXPECT_EQ(key, VK_TAB);   // not the last column: the grid moves to the next cell
    key = VK_TAB;
    f.DBGFrm->SetSelectedIndex(ultima);
    maestro->First();
    f.DBGFrmKeyDown(f.DBGFrm, key, {});
    // On the last column but in the first row the key is left to the grid. The handler itself
    // moves nothing, so the dataset is still on record 1.
    EXPECT_EQ(key, VK_TAB);
    EXPECT_EQ(maestro->RecNo(), 1);

    // "QBE" runs the button's query by example; its first use is the one that builds the tool menus.
    EXPECT_TRUE(f.Bandera);
    // The names of dialogs closed by the fixture are gathered here, so clearing the list first
    // ties whatever appears in it to the QBE command.
    dialogos.clear();
    f.QBE1->trigger();
    EXPECT_FALSE(dialogos.isEmpty());
    EXPECT_FALSE(f.Bandera);
}

} // namespace

namespace {

TEST_F(FormaMaestroTest, TypingIntoTheGridWithoutEditPermissionStartsNoEdit)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    gStPermModificar = QStringLiteral("N");
    // AutoEdit is still on, because the permission was changed after the start without applying it
    // again. The typing therefore reaches the dataset, and it is the edit guard that has to stop
    // it.
    ASSERT_TRUE(f.dtsFrm->AutoEdit());
    const int errores = erroresMostrados();
    f.DBGFrm->setFocus();
    f.DBGFrm->SetSelectedField(&maestro->FieldByName(QStringLiteral("COD_INTE")));
    QTest::keyClicks(f.DBGFrm, QStringLiteral("xyz"));
    // Return would commit an open cell editor. Pressing it and processing the events gives a
    // wrongly started edit the chance to reach the field before the value is checked.
    QTest::keyClick(f.DBGFrm, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(maestro->State(), dsBrowse);
    EXPECT_FALSE(maestro->FieldByName(QStringLiteral("COD_INTE")).GetAsString().contains(QStringLiteral("xyz")));
    EXPECT_EQ(erroresMostrados(), errores);   // a silent abort
}

} // namespace
