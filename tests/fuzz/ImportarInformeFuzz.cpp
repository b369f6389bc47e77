// Report definitions imported from a .zrd file: the import's check, which reads the definition and
// makes the same parse of every expression that laying the report out makes, then a layout without rows.
#include "FuzzComun.h"
#include "platform/report/Report.h"
#include "suite/siblings/ZOpManRepo/ManRepo.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Laying the report out measures text: fonts need the GUI application (offscreen). It is a static
    // object, so that it is destroyed at exit and frees the font caches before the leak check.
    static int argc = 1;
    static char nombre[] = "fuzz";
    static char *argv[] = {nombre, nullptr};
    static QGuiApplication aplicacion(argc, argv);
    zelto::fuzz::Aceptando([&] {
        const QByteArray plano = zelto::fuzz::Bytes(data, size);
        zelto::TManejadorReportes::ComprobarDefinicion(plano, QStringLiteral("El archivo \"fuzz.zrd\""));
        // What passed the check lays out.
        zelto::TReport reporte;
        reporte.LoadFromBytes(plano);
        reporte.Prepare();
    });
    return 0;
}
