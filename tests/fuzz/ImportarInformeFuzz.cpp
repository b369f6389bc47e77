// Report definitions imported from a .zrd file: the import's check, which reads the definition and
// makes the same parse of every expression that laying the report out makes, then a layout without rows.
#include "FuzzComun.h"
#include "platform/report/Report.h"
#include "suite/siblings/ZOpManRepo/ManRepo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelto::fuzz::Aplicacion();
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
