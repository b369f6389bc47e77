/*
 * Opens the report manager dialog for a C caller, turning the raw texts and window id into Qt
 * objects and showing standard and platform exceptions in a message box instead of letting them
 * cross the C boundary.
 */
#include "suite/siblings/ZOpManRepo/ZOpManRepo.h"

#include "platform/core/Exceptions.h"
#include "platform/remote/RemoteServer.h"
#include "platform/ui/Dialogs.h"
#include "suite/siblings/ZOpManRepo/FrmManRepo.h"

#include <QApplication>
#include <QWidget>

namespace {
QString texto(const char16_t *t) { return t ? QString::fromUtf16(t) : QString(); }
} // namespace

extern "C" {

void MostrarPantalla(uintptr_t Ventana, void *Conexion, const char16_t *Usuario, int16_t Empresa, const char16_t *Titulo)
{
    if (!qApp)
        return;
    const QString titulo = texto(Titulo);
    try {
        // QWidget::find knows only this process's widgets; for an unknown id the dialog simply has
        // no parent.
        QWidget *padre = Ventana ? QWidget::find(static_cast<WId>(Ventana)) : nullptr;
        zelto::TFrmManRepo ventana(static_cast<zelto::IRemoteServer *>(Conexion), texto(Usuario), Empresa, titulo, padre);
        ventana.exec();
    } catch (const zelto::Exception &e) {
        zelto::MessageBox(e.Message(), titulo, zelto::MB_OK | zelto::MB_ICONERROR);
    } catch (const std::exception &e) {
        zelto::MessageBox(QString::fromLocal8Bit(e.what()), titulo, zelto::MB_OK | zelto::MB_ICONERROR);
    }
}

} // extern "C"
