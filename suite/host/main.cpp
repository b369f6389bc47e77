// zelto: the suite's menu application.
#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"
#include "platform/io/ZeltoPaths.h"
#include "suite/host/ArranqueMenu.h"
#include "suite/host/DlgIngreso.h"
#include "suite/host/FrmMenuZelto.h"
#include "suite/host/SesionMenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>
#include <memory>

using namespace zelto;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelto HCM"));

    TOpcionesMenu opciones;
    TDatosDemo demo;
    try {
        opciones = LeerOpciones(QApplication::arguments());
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
            if (opciones.BaseDatos.isEmpty())
                opciones.BaseDatos = demo.BaseDatos;
            if (opciones.Empresa < 0)
                opciones.Empresa = demo.Empresa;
            if (opciones.Programa.isEmpty())
                opciones.Programa = demo.Programa;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "zelto: %s\n", qUtf8Printable(e.Message()));
        if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            QMessageBox::critical(nullptr, QStringLiteral("Zelto HCM"), e.Message());
        return 2;
    }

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
    if (opciones.Empresa >= 0)
        menu.SeleccionarEmpresa(opciones.Empresa);
    menu.show();
    if (!opciones.Programa.isEmpty())
        menu.AbrirPrograma(opciones.Programa);
    return app.exec();
}
