// zelto-report: see ReporteSinPantalla.h.

#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"
#include "prepension/ReporteSinPantalla.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Fonts and PDF need a GUI application; without a display it runs on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelto-report"));
    try {
        const zelto::TOpcionesReporteSinPantalla opciones = zelto::LeerOpcionesReporte(QApplication::arguments());
        if (!opciones.ayuda.isEmpty()) {
            std::fputs(qPrintable(opciones.ayuda), stdout);
            return 0;
        }
        zelto::ZeltoInstall::InstallShippedSettings();
        const zelto::TResumenReporte resumen = zelto::EjecutarReporteSinPantalla(opciones);
        std::fputs(qPrintable(zelto::TextoResumen(resumen) + QLatin1Char('\n')), stdout);
        return 0;
    } catch (const zelto::Exception &e) {
        std::fputs(qPrintable(QStringLiteral("zelto-report: ") + e.Message() + QLatin1Char('\n')), stderr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zelto-report: %s\n", e.what());
    }
    return 1;
}
