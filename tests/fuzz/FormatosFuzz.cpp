// Number and date patterns and the StrTo... conversions: the first line is a pattern, the rest a text
// to convert; the bytes also give a number and a date to format.
#include "FuzzComun.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formatting.h"
#include "platform/core/Variant.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double numero = 0;
    std::memcpy(&numero, data, std::min(size, sizeof numero));
    const QStringList partes = zelto::fuzz::Partes(data, size, 2);
    const QString &patron = partes[0];
    const QString &texto = partes[1];
    zelto::fuzz::Aceptando([&] { zelto::FormatFloat(patron, numero); });
    zelto::fuzz::Aceptando([&] { zelto::FormatFloat(patron, zelto::StrToFloatDef(texto, 1234.5678)); });
    zelto::fuzz::Aceptando([&] { zelto::FormatDateTime(patron, numero); });
    zelto::fuzz::Aceptando([&] { zelto::FormatDateTime(patron, 45657.75); });
    zelto::fuzz::Aceptando([&] { zelto::Format(patron, {zelto::Variant(texto), zelto::Variant(numero), zelto::Variant(42)}); });
    zelto::fuzz::Aceptando([&] { zelto::StrToInt(texto); });
    zelto::fuzz::Aceptando([&] { zelto::StrToInt64(texto); });
    zelto::fuzz::Aceptando([&] { zelto::StrToFloat(texto); });
    zelto::fuzz::Aceptando([&] { zelto::StrToDate(texto); });
    zelto::fuzz::Aceptando([&] { zelto::StrToDateTime(texto); });
    zelto::fuzz::Aceptando([&] {
        qsizetype pos = 0;
        zelto::ExtractQuotedStr(texto, pos);
    });
    zelto::fuzz::Aceptando([&] { zelto::DateToStr(numero); });
    return 0;
}
