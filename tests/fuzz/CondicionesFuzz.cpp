// The launch conditions the menu hands over: the module's reduction and the master form's splitter.
#include "FuzzComun.h"
#include "framework/Ugnnorma.h"
#include "module/DepurarCondiciones.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString texto = zelto::fuzz::Texto(data, size);
    zelto::fuzz::Aceptando([&] {
        const QString reducida = zelto::DepurarCondiciones(texto);
        // The reduction is one of the terms, as written.
        if (!reducida.isEmpty() && !zelto::TerminosCondiciones(texto).contains(reducida))
            __builtin_trap();
        for (const zelto::TCondicionInicial &c : zelto::SepararCondiciones(reducida.isEmpty() ? texto : reducida))
            if (c.Columna != c.Columna.toUpper())
                __builtin_trap();
    });
    return 0;
}
