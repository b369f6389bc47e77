// zelto: the suite's menu application.
#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/io/ArranquePrograma.h"
#include "suite/host/ArranqueMenu.h"
#include "suite/host/DlgIngreso.h"
#include "suite/host/FrmMenuZelto.h"
#include "suite/host/SesionMenu.h"
#include "platform/ui/TraduccionesQt.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>
#include <memory>

using namespace zelto;

// Starts the menu in stages: read the options, prepare the settings and, on request, the demo
// data, log the user in, then show the menu window and run the event loop. A single TSesionMenu
// carries the login from the dialog or the demo credentials to the window, which keeps a reference
// to it. The stages before the window can end the program early, with 0 when the user declines or
// only text was asked for, and with an error code when options or preparation fail.
int main(int argc, char **argv)
{
    PrepararCarpetaEjecucion();
    QCoreApplication::setApplicationName(QStringLiteral("zelto"));
    TOpcionesMenu opciones;
    // The options are read first without the window system, so that --help, --version and a wrong
    // option need no display; an option that only the window system knows (-platform, -style...) is
    // read again once it is up.
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QString error;
    try {
        opciones = LeerOpciones(QCoreApplication::arguments());
    } catch (const Exception &e) {
        error = e.Message();
    }
    if (error.isEmpty() && !opciones.Texto.isEmpty()) {
        std::fputs(qUtf8Printable(opciones.Texto), stdout);
        return 0;
    }
    // Creating QApplication without a display aborts the process, so a wrong option is reported
    // first when none of these signs of a window system is present.
    const bool pantalla = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                          || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                          || QCoreApplication::arguments().contains(QStringLiteral("-platform"));
    if (!error.isEmpty() && !pantalla) {
        std::fprintf(stderr, "zelto: %s\n", qUtf8Printable(error));
        return kSalidaOpcionesInvalidas;
    }
    // Qt allows one application object at a time; assigning directly would build the second before
    // the first was destroyed.
    app.reset();
    app = std::make_unique<QApplication>(argc, argv);
    if (!error.isEmpty()) {
        try {
            // QApplication has taken the options it knows out of the arguments, so only the
            // remaining ones are judged now.
            opciones = LeerOpciones(QCoreApplication::arguments());
        } catch (const Exception &e) {
            std::fprintf(stderr, "zelto: %s\n", qUtf8Printable(e.Message()));
            return kSalidaOpcionesInvalidas;
        }
    }
    QApplication::setApplicationName(QStringLiteral("zelto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelto HCM"));
    InstalarTraduccionesQt();

    TDatosDemo demo;
    try {
        // A user's first run: the root and the settings shipped with the installation.
        ZeltoInstall::InstallShippedSettings();
        if (opciones.Demo && !HayDatosDemo()) {
            const auto respuesta = QMessageBox::question(
                nullptr, QStringLiteral("Zelto HCM"),
                QStringLiteral("No hay base de datos de demostración en %1.\n¿Desea crearla ahora?").arg(ZeltoPaths::Root()));
            if (respuesta != QMessageBox::Yes)
                return 0;
            CrearDatosDemo();
        }
        if (opciones.Demo) {
            demo = LeerDatosDemo();
            // The command line wins and the demo data only fill gaps: an Empresa of -1 takes the
            // demo company, while 0 or more stays.
            if (opciones.BaseDatos.isEmpty())
                opciones.BaseDatos = demo.BaseDatos;
            if (opciones.Empresa < 0)
                opciones.Empresa = demo.Empresa;
            if (opciones.Programa.isEmpty())
                opciones.Programa = demo.Programa;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "zelto: %s\n", qUtf8Printable(e.Message()));
        // With only QT_QPA_PLATFORM set there may be nobody to close a dialog, so the message goes
        // to stderr alone.
        if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            QMessageBox::critical(nullptr, QStringLiteral("Zelto HCM"), e.Message());
        return 1;
    }

    // Declared before the dialog and the window, so that it is destroyed after both.
    TSesionMenu sesion(opciones.BaseDatos, opciones.Equipo);
    bool ingresado = false;
    TDlgIngreso ingreso(sesion);
    if (opciones.Demo) {
        try {
            sesion.Ingresar(demo.Usuario, demo.Clave);
            ingresado = true;
        } catch (const Exception &e) {
            // The demo credentials did not work: the user may still log in by hand.
            QMessageBox::warning(nullptr, QStringLiteral("Zelto HCM"), e.Message());
            ingreso.EdtUsuario()->setText(demo.Usuario);
        }
        demo.Clave.fill(QChar(u'\0'));
        demo.Clave.clear();
    }
    if (!ingresado && ingreso.exec() != QDialog::Accepted)
        return 0;

    TFrmMenuZelto menu(sesion, opciones.CarpetaProgramas);
    menu.SetCondiciones(opciones.Condiciones);
    // Chosen before AbrirPrograma, which opens on the selected company. The answer is not used, so
    // the start goes on even with an unknown code.
    if (opciones.Empresa >= 0)
        menu.SeleccionarEmpresa(opciones.Empresa);
    menu.show();
    if (!opciones.Programa.isEmpty())
        menu.AbrirPrograma(opciones.Programa);
    return QApplication::exec();
}
