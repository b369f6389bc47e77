// zelto-avisos: see AvisosSinPantalla.h.

#include "platform/core/Exceptions.h"
#include "platform/io/ArranquePrograma.h"
#include "platform/io/ZeltoInstall.h"
#include "prepension/AvisosSinPantalla.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    zelto::PrepararProgramaSinPantalla();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelto-avisos"));
    auto fallo = [](const QString &mensaje) {
        std::fputs(qPrintable(QStringLiteral("zelto-avisos: ") + mensaje + QLatin1Char('\n')), stderr);
    };
    zelto::TOpcionesAvisos opciones;
    zelto::TAjustesAvisos ajustes;
    try {
        opciones = zelto::LeerOpcionesAvisos(QApplication::arguments());
        if (!opciones.ayuda.isEmpty()) {
            std::fputs(qPrintable(opciones.ayuda), stdout);
            return 0;
        }
        zelto::ZeltoInstall::InstallShippedSettings();
        ajustes = zelto::LeerAjustesAvisos(opciones.ajustes);
    } catch (const zelto::Exception &e) {
        fallo(e.Message());
        return zelto::kSalidaOpcionesInvalidas;
    }
    try {
        const zelto::TEnvioSmtp envio(ajustes.smtp, opciones.claveCorreo);
        const zelto::TResumenAvisos resumen =
            zelto::EjecutarAvisos(opciones, ajustes, [&envio](const zelto::TMensajeCorreo &m) { envio.Enviar(m); });
        std::fputs(qPrintable(zelto::TextoResumenAvisos(resumen, opciones.simular) + QLatin1Char('\n')), stdout);
        // A company that could not be told is a failed run: the timer's service shows it, and the
        // same changes go out at the next run.
        for (const zelto::TResultadoEmpresaAvisos &r : resumen.empresas)
            if (!r.error.isEmpty())
                fallo(QStringLiteral("empresa %1: %2").arg(r.empresa).arg(r.error));
        return resumen.Fallo() ? 1 : 0;
    } catch (const zelto::Exception &e) {
        fallo(e.Message());
    } catch (const std::exception &e) {
        fallo(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
