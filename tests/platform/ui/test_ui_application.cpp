// The application object, guarded slots and the dialog service.
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/SinDialogos.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TraduccionesQt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdlib>
#include <new>
#include <stdexcept>

using namespace zelto;

namespace {

// Keeps each reported error as "Class:Message", so one list comparison checks the types, the texts
// and their order.
struct ApplicationFixture : ::testing::Test
{
    ScriptedDialogScope dialogs;
    QStringList caught;
    QObject *lastSender = nullptr;

    void SetUp() override
    {
        Application().Title = "Pre Pensionados";
        Application().OnException = [this](QObject *sender, const Exception &e) {
            lastSender = sender;
            caught << e.ClassName() + ":" + e.Message();
        };
    }
    void TearDown() override
    {
        // The application object outlives the test, while these handlers capture the fixture or
        // locals of a test body; left in place they would write to dead objects.
        Application().OnException = nullptr;
        Application().OnModalBegin = nullptr;
        Application().OnModalEnd = nullptr;
        Application().OnHint = nullptr;
        Application().SetCursor(crDefault);
    }
};

} // namespace

TEST_F(ApplicationFixture, GuardedSlotsSendEveryKindOfErrorToTheExceptionEvent)
{
    QPushButton button;
    int thrown = 0;
    // Five kinds of throw: a library exception, an abort, a failed allocation, a standard
    // exception and a plain int.
    const std::function<void()> throwers[] = {
        [] { throw EConvertError("'abc' no es un valor entero válido"); },
        [] { Abort(); },
        [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("disco lleno"); },
        [] { throw 42; },
    };
    // The index advances before the chosen lambda runs, so a click that ends in a throw still
    // leaves the next click on the next lambda.
    QObject::connect(&button, &QPushButton::clicked, guarded([&] { throwers[thrown++](); }, &button));
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(thrown, 5);
    // Five throws leave four entries because Abort is silent. The failed allocation is reported as
    // EOutOfResources, while the standard exception and the int both arrive as Exception, the int
    // with a general text.
    EXPECT_EQ(caught, QStringList({"EConvertError:'abc' no es un valor entero válido",
                                   "EOutOfResources:Memoria insuficiente", "Exception:disco lleno",
                                   "Exception:Error desconocido"}));
    // The sender is the object given to guarded as its second argument.
    EXPECT_EQ(lastSender, &button);
}

TEST_F(ApplicationFixture, GuardedSlotTakesOnlyTheSignalArgumentsItWants)
{
    QPushButton button;
    // Only a checkable button sends true with its first click; otherwise seen would stay false
    // whether or not the argument arrived.
    button.setCheckable(true);
    bool seen = false;
    int calls = 0;
    QObject::connect(&button, &QPushButton::clicked, guarded([&](bool checked) { seen = checked; }));
    QObject::connect(&button, &QPushButton::clicked, guarded([&] { ++calls; }));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(calls, 1);
}

TEST_F(ApplicationFixture, WithoutAnExceptionEventTheErrorIsShownWithTheTitle)
{
    // Takes away the handler set in SetUp, so the error has to reach the user through a message
    // box.
    Application().OnException = nullptr;
    // False tells the caller that the guarded code threw; the exception itself does not come out
    // of runGuarded.
    EXPECT_FALSE(runGuarded([] { throw EDatabaseError("Tabla no existe"); }));
    ASSERT_EQ(dialogs->Messages().size(), 1);
    EXPECT_EQ(dialogs->Last().text, "Tabla no existe");
    EXPECT_EQ(dialogs->Last().caption, "Pre Pensionados");
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Error);
}

TEST_F(ApplicationFixture, AFailingExceptionEventStillShowsTheOriginalError)
{
    // The handler fails while handling. The box must then carry the first error, not "roto", or
    // the real cause would be lost.
    Application().OnException = [](QObject *, const Exception &) { throw std::runtime_error("roto"); };
    runGuarded([] { throw EInOutError("No se puede escribir"); });
    ASSERT_EQ(dialogs->Messages().size(), 1);
    EXPECT_EQ(dialogs->Last().text, "No se puede escribir");
}

TEST_F(ApplicationFixture, MessageBoxesAreAnsweredByTheService)
{
    struct Case
    {
        int flags;
        int answer;
        MessageIcon icon;
        TMsgDlgButtons buttons;
    };
    // Each row pairs the flags with the answer to give and with the icon and buttons the service
    // must have been asked for.
    const Case cases[] = {
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, MessageIcon::Question, mbOK | mbCancel},
        {MB_YESNO | MB_ICONWARNING, IDYES, MessageIcon::Warning, mbYes | mbNo},
        {MB_OK | MB_ICONINFORMATION, IDOK, MessageIcon::Information, TMsgDlgButtons(mbOK)},
        {MB_OK | MB_ICONERROR, IDOK, MessageIcon::Error, TMsgDlgButtons(mbOK)},
    };
    for (const Case &c : cases) {
        // The box is answered during the call, so its answer has to be waiting in the queue
        // beforehand.
        dialogs->QueueAnswer(c.answer);
        EXPECT_EQ(MessageBox("Eliminar Registro ?", "", c.flags), c.answer);
        EXPECT_EQ(dialogs->Last().icon, c.icon);
        EXPECT_EQ(dialogs->Last().buttons, c.buttons);
        EXPECT_EQ(dialogs->Last().caption, "Pre Pensionados");   // empty caption: the title
    }
    dialogs->QueueAnswer(mrNo);
    EXPECT_EQ(MessageDlg("¿Guardar colores?", mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Question);
    ShowMessage("Listo");
    EXPECT_EQ(dialogs->Texts().back(), "Listo");
    // The four cases and MessageDlg each used up a queued answer; ShowMessage ran with the queue
    // empty and is the one counted here.
    EXPECT_EQ(dialogs->Unanswered(), 1);
}

TEST_F(ApplicationFixture, FileDialogsTakeTheirOptionsAndAddTheDefaultExtension)
{
    // The queued names are used in order: the first call gets a path without extension and the
    // second an empty name, which means the user cancelled.
    dialogs->QueueFileName("/tmp/salida");
    dialogs->QueueFileName("");
    TFileDialogOptions o{"Exportar", "xls", "Excel (*.xls)|*.xls|Todos|*.*", "", ""};
    // The name has no extension, so "xls" from the options is added; the cancelled call below must
    // stay empty and not turn into ".xls".
    EXPECT_EQ(SaveFileName(o), "/tmp/salida.xls");
    EXPECT_EQ(SaveFileName(o), "");   // cancelled
    EXPECT_EQ(dialogs->FileDialogs().front().Title, "Exportar");
    EXPECT_EQ(QtFilterOf(o.Filter), "Excel (*.xls);;Todos (*.*)");
    // An extension already typed wins over the default one, even when they differ.
    EXPECT_EQ(WithDefaultExtension("a.txt", "xls"), "a.txt");

    dialogs->QueueColor(QColor(0, 128, 255));
    // An invalid colour plays the part of a cancelled dialog and comes back as an empty optional,
    // not as the white passed in.
    dialogs->QueueColor(QColor());
    EXPECT_EQ(ChooseColor(Qt::white), QColor(0, 128, 255));
    EXPECT_FALSE(ChooseColor(Qt::white).has_value());
}

TEST_F(ApplicationFixture, ModalDialogsRunBetweenModalBeginAndEnd)
{
    QStringList events;
    Application().OnModalBegin = [&] { events << "begin"; };
    Application().OnModalEnd = [&] { events << "end"; };
    QDialog dialog;
    // ExecModal does not return until the dialog closes, so the closing is scheduled first. The
    // timer fires inside the dialog's own event loop, which puts "shown" between the two events.
    QTimer::singleShot(0, &dialog, [&] {
        events << "shown";
        dialog.accept();
    });
    EXPECT_EQ(Application().ExecModal(dialog), QDialog::Accepted);
    EXPECT_EQ(events, QStringList({"begin", "shown", "end"}));
}

TEST_F(ApplicationFixture, CursorGuardRestoresTheCursorAlsoOnError)
{
    try {
        TCursorGuard wait(crSQLWait);
        EXPECT_EQ(Application().Cursor(), crSQLWait);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        {
            // Guards nest like a stack: the inner one shows its own shape and, at the closing
            // brace, gives back the busy cursor of the outer one.
            TCursorGuard inner(crHourGlass);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // Leaves the block by an exception, so only the destructor of wait can restore the cursor.
        throw EDatabaseError("x");
    } catch (const EDatabaseError &) {
    }
    EXPECT_EQ(Application().Cursor(), crDefault);
    // Null means that Qt's stack of override cursors is empty again; one restore too few would
    // leave a cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ApplicationFixture, HintFollowsTheMouseOverWidgetsWithATip)
{
    QStringList hints;
    Application().OnHint = [&] { hints << Application().Hint(); };
    Application().TrackHints(true);
    QWidget window;
    auto *button = new QPushButton("Q", &window);
    button->setToolTip("Query By Example");
    window.show();
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // The events are sent straight to the button, so the test does not depend on where the real
    // mouse is.
    QApplication::sendEvent(button, &enter);
    QApplication::sendEvent(button, &leave);
    Application().TrackHints(false);
    // Leaving the widget raises the event a second time with an empty hint, which lets a status
    // line clear itself.
    EXPECT_EQ(hints, QStringList({"Query By Example", ""}));
}

TEST(UiBitmaps, EveryNamedBitmapExistsWhateverItsCase)
{
    // "qbe" and "QBE" are both listed to show that the lookup ignores case.
    for (const char *name : {"copiar", "pegar", "cortar", "qbe", "QBE", "lista", "presentacion", "confprint",
                             "printer", "ayuda", "excel", "TZAccessExport", "correo", "reportes", "graficas",
                             "word", "sumatoria", "calculadora", "ZPFIELD", "Fecha", "ZPQUERY", "ZsDivPol",
                             "ZsHora", "ZNivel", "NOTAS", "NOTASB", "EJECFILTRO", "FECHA1"}) {
        EXPECT_TRUE(HasBitmap(name)) << name;
        EXPECT_FALSE(ZeltoBitmap(name).isNull()) << name;
    }
    EXPECT_FALSE(HasBitmap("noexiste"));
    // An unknown name gives a null bitmap instead of an exception.
    EXPECT_TRUE(ZeltoBitmap("noexiste").isNull());
}

TEST(TraduccionesQt, QtsOwnButtonsAndMenusSpeakSpanish)
{
    // The test programs load them as the host and the module do; a second call changes nothing.
    ASSERT_TRUE(InstalarTraduccionesQt()) << "no qtbase_es in " << CarpetaTraduccionesQt().toStdString();
    EXPECT_TRUE(InstalarTraduccionesQt());
    QDialogButtonBox botones(QDialogButtonBox::Close | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    // The ampersand marks the shortcut letter; it is removed so that only the word is compared.
    EXPECT_EQ(botones.button(QDialogButtonBox::Close)->text().remove(QLatin1Char('&')), QStringLiteral("Cerrar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Guardar"));
    // The edit boxes' context menu: no "Copy" or "Paste" in a Spanish screen.
    QLineEdit edit;
    // Qt leaves the deletion of this menu to the caller. Declared after edit, it is destroyed
    // before it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList textos;
    for (QAction *a : menu->actions())
        textos << a->text();
    EXPECT_FALSE(textos.join(QLatin1Char(' ')).contains(QStringLiteral("Copy"))) << textos.join(QLatin1Char('|')).toStdString();
}

// A program without anyone at the screen does not wait on a dialog: its texts are printed and the
// program ends with exit code 1.
TEST(NoEsperarDialogosDeathTest, AMessageBoxEndsTheProgramWithItsTextPrinted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            zelto::NoEsperarDialogos("prueba");
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Zelto"), QStringLiteral("No se encontró el archivo de seguridad"));
            box.exec();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "prueba: una ventana esperaba respuesta[^\n]*\nZelto\n.*No se encontró el archivo de seguridad");
}
