// zelto-report: see ReporteSinPantalla.h.

#include "platform/ui/SinDialogos.h"
#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"
#include "platform/io/ArranquePrograma.h"
#include "prepension/ReporteSinPantalla.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    zelto::PrepararProgramaSinPantalla();
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("zelto-report");
    QApplication::setApplicationName(QStringLiteral("zelto-report"));
    auto fallo = [](const QString &mensaje) {
        std::fputs(qPrintable(QStringLiteral("zelto-report: ") + mensaje + QLatin1Char('\n')), stderr);
    };
    zelto::TOpcionesReporteSinPantalla opciones;
    try {
        opciones = zelto::LeerOpcionesReporte(QApplication::arguments());
    } catch (const zelto::Exception &e) {
        fallo(e.Message());
        return zelto::kSalidaOpcionesInvalidas;
    }
    if (!opciones.ayuda.isEmpty()) {
        std::fputs(qPrintable(opciones.ayuda), stdout);
        return 0;
    }
    try {
        zelto::ZeltoInstall::InstallShippedSettings();
        const zelto::TResumenReporte resumen = zelto::EjecutarReporteSinPantalla(opciones);
        std::fputs(qPrintable(zelto::TextoResumen(resumen) + QLatin1Char('\n')), stdout);
        return 0;
    } catch (const zelto::Exception &e) {
        fallo(e.Message());
    } catch (const std::exception &e) {
        fallo(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
