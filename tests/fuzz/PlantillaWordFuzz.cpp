// Word templates (.docx packages from the user's disk): opened, their document and settings parts read
// and merged with two records, and the package written back in memory read again.
#include "FuzzComun.h"
#include "tools/CombinacionWord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelto::fuzz::Aceptando([&] {
        zelto::TDatosCombinacion datos;
        datos.titulos = {QStringLiteral("NOM_EMPL"), QStringLiteral("COD_EMPL")};
        datos.registros = {{QStringLiteral("Peña"), QStringLiteral("1")}, {QStringLiteral("Ruiz")}};
        const QByteArray combinado = zelto::CombinarPaqueteWord(zelto::fuzz::Bytes(data, size), datos, QStringLiteral("fuzz.docx"));
        // What the merge wrote reads again.
        zelto::CombinarPaqueteWord(combinado, datos, QStringLiteral("combinado.docx"));
    });
    return 0;
}
