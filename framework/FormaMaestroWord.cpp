// The Word merges of the "Combinacion con &Word" submenu: create, run a saved one, delete and edit.
// Each command wraps its errors with the message that names it; the menu is rebuilt after every
// command that may have changed the program's merges.
#include "framework/FormaMaestro.h"
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TApplication.h"
#include "tools/UCrearWord.h"
#include "tools/UEditarWord.h"
#include "tools/UEliminarWord.h"

namespace zelto {

namespace {

//! Runs a command; an error leaves it with `prefijo` before its message (EAbort stays silent).
template <typename F>
void ConPrefijo(const QString &prefijo, F &&comando)
{
    // Handlers are tried in order, so `EAbort` has to come first to escape the prefix. Any other
    // `Exception` is replaced by a plain one holding the joined message; callers can no longer
    // tell its original type. Exceptions outside that family pass through unchanged.
    try {
        comando();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(prefijo + e.Message());
    }
}

} // namespace

// Hands the dialog the session, the program and the master query it works on. It must run before
// any of the dialog's opening calls, and it resets both result flags, so what `SpBAyudaClick`
// reads afterwards comes from this run.
void TfrmFormaMaestro::prepararCombinacionWord(TFrmCrearWord &dlg)
{
    dlg.gSmCodiEmpr = static_cast<std::int16_t>(Application().Tag);
    dlg.gStCodiUsua = gStCodiUsua;
    dlg.gStNombProg = gStCodiProg;
    dlg.gBoUsuaAudi = gBoAuditor;
    dlg.gStForma = objectName();
    dlg.gQrPrinc = Maestro();
    dlg.gBoGeneroReporte = false;
    dlg.gBoCreoReporte = false;
    dlg.setWindowTitle(QStringLiteral("Zelto - ") + Application().Title);
}

// The dialog lives only inside the lambda, so its flag is copied to `creo`. The flag decides, not
// the result of `exec()`. The menu is rebuilt outside `ConPrefijo`, so an error there is not
// reported as a failed creation.
void TfrmFormaMaestro::SpBAyudaClick()
{
    bool creo = false;
    ConPrefijo(QStringLiteral("Se produjo un error durante la creación de la combinación de correspondencia: "), [&] {
        TFrmCrearWord dlg(this, DCOMCnction);
        prepararCombinacionWord(dlg);
        dlg.AbrirCombinaciones();
        dlg.CargarCampos();
        dlg.exec();
        creo = dlg.gBoCreoReporte;
    });
    if (creo)
        CrearMenuWord();
}

void TfrmFormaMaestro::ClickCombinacionWord(const QString &pStCaption)
{
    ConPrefijo(QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: "), [&] {
        TFrmCrearWord dlg(this, DCOMCnction);
        prepararCombinacionWord(dlg);
        // The caption of the clicked item is the only link to the saved merge: `NumeroDeMenu`
        // turns it into the number to open, so the captions made for the menu must stay readable
        // by it.
        dlg.AbrirCombinacion(NumeroDeMenu(pStCaption));
    });
}

void TfrmFormaMaestro::EliminarCombinacionWord1Click()
{
    QStringList quedan;
    ConPrefijo(QStringLiteral("Se produjo un error durante la eliminación de la combinación de correspondencia: "), [&] {
        TFrmEliminarWord dlg(this, DCOMCnction);
        dlg.CargarCombinaciones(gStCodiProg);
        dlg.setWindowTitle(QStringLiteral("Zelto - ") + Application().Title);
        if (dlg.exec() != QDialog::Accepted || !dlg.EliminoPlantilla())
            return;
        try {
            quedan = dlg.EliminarSeleccionadas();
        } catch (...) {
            // Some merges may already be gone when the error arrives, so the menu is rebuilt
            // before passing it on.
            CrearMenuWord();
            throw;
        }
        CrearMenuWord();
    });
    // Reached only without an error; the files that were kept are listed one per line, after the
    // menu is already up to date.
    if (!quedan.isEmpty())
        MessageBox(QStringLiteral("No se eliminaron estos archivos, porque no son archivos de datos (.txt) ni plantillas de "
                                  "Word (.docx):")
                       + QLatin1Char('\r') + quedan.join(QLatin1Char('\r')),
                   Application().Title, MB_OK | MB_ICONWARNING);
}

void TfrmFormaMaestro::EditarCombinacionWord1Click()
{
    ConPrefijo(QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: "), [&] {
        TFrmEditarWord dlg(this, DCOMCnction);
        dlg.setWindowTitle(QStringLiteral("Zelto - ") + Application().Title);
        try {
            dlg.CargarCombinaciones(gStCodiProg);
            dlg.exec();
        } catch (...) {
            // An error from the rebuild is dropped here on purpose of order: letting it out would
            // replace the one that caused it, which is the one the user has to see.
            try {
                CrearMenuWord();
            } catch (...) {
            }
            throw;
        }
        // The result of `exec()` is not consulted, so the menu is rebuilt however the dialog was
        // closed.
        CrearMenuWord();
    });
}

} // namespace zelto
