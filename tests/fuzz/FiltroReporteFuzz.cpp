// zelto-report's --filtro argument: read as the command line does, then turned into the report's
// condition for columns of each kind.
#include "FuzzComun.h"
#include "prepension/ReporteSinPantalla.h"

// Makes each line of the input a --filtro argument, reads the arguments as options and builds the
// report's condition from them. The initializer runs once beforehand and puts the Qt application
// object and the ZELTO_CLAVE variable in place.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelto::fuzz::Aplicacion();
    qputenv("ZELTO_CLAVE", "clave");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList filtros = zelto::fuzz::Texto(data, size).split(QLatin1Char('\n'));
    QStringList argumentos{QStringLiteral("zelto-report"), QStringLiteral("--usuario"), QStringLiteral("demo")};
    for (const QString &f : filtros)
        argumentos << QStringLiteral("--filtro") << f;
    zelto::fuzz::Aceptando([&] {
        zelto::TOpcionesReporteSinPantalla o = zelto::LeerOpcionesReporte(argumentos);
        static const zelto::TFieldType tipos[] = {zelto::TFieldType::ftString, zelto::TFieldType::ftFloat,
                                                  zelto::TFieldType::ftDateTime, zelto::TFieldType::ftSmallint};
        // The same filters are tried under each of the four types by overwriting the type of the
        // parsed criteria. The inner guard lets the next type run after one is refused.
        for (const zelto::TFieldType tipo : tipos) {
            for (zelto::QbeCriterio &c : o.filtro)
                c.tipo = tipo;
            zelto::fuzz::Aceptando([&] { zelto::CondicionFiltroReporte(o.filtro, QStringLiteral("yyyy-mm-dd")); });
        }
    });
    return 0;
}
