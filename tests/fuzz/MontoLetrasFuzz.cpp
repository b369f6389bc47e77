// The amount in words: a number from the bytes, and the bytes as the digits text.
#include "FuzzComun.h"
#include "library/MontoEscrito.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double valor = 0;
    std::memcpy(&valor, data, std::min(size, sizeof valor));
    zelto::fuzz::Aceptando([&] { zelto::MontoALetras(valor); });
    zelto::fuzz::Aceptando([&] { zelto::CifraALetras(zelto::fuzz::Texto(data, size)); });
    return 0;
}
