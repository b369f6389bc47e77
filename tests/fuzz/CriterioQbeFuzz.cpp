// Query-by-example criteria: a column type, an operator and two values as a user types them, to the
// SQL condition and to a saved query's line and back.
#include "FuzzComun.h"
#include "platform/ui/maker/QbeCriterio.h"

// Builds one criterion from the input, makes its SQL condition, and writes it as a saved value
// that is read back. Byte 0 picks the column type, byte 1 the operator, and the rest is cut at its
// first line end into the two values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const zelto::TFieldType tipos[] = {zelto::TFieldType::ftString, zelto::TFieldType::ftSmallint,
                                              zelto::TFieldType::ftInteger, zelto::TFieldType::ftFloat,
                                              zelto::TFieldType::ftBCD, zelto::TFieldType::ftDate,
                                              zelto::TFieldType::ftDateTime, zelto::TFieldType::ftBoolean};
    const QStringList operadores = zelto::QbeOperadores();
    zelto::QbeCriterio c;
    c.campo = QStringLiteral("NOM_EMPL");
    c.etiqueta = QStringLiteral("Nombre");
    // The remainder keeps the index in range: with eight types, byte 10 gives index 2, ftInteger.
    c.tipo = tipos[data[0] % (sizeof tipos / sizeof *tipos)];
    c.operador = operadores.at(data[1] % operadores.size());
    const QStringList partes = zelto::fuzz::Partes(data + 2, size - 2, 2);
    c.valor = partes[0];
    c.valor2 = partes[1];
    for (const QString &formato : {QStringLiteral("yyyy-mm-dd"), QStringLiteral("dd/mm/yyyy")}) {
        zelto::fuzz::Aceptando([&] { zelto::QbeCondicion(c, formato, QStringLiteral("B")); });
        zelto::fuzz::Aceptando([&] {
            const QString guardado = zelto::QbeValorGuardado(c, formato, QString());
            zelto::QbeCriterioGuardado(c, guardado, QString());
        });
    }
    // Feeds the reader raw text, which need not have the form that QbeValorGuardado writes.
    zelto::fuzz::Aceptando([&] { zelto::QbeCriterioGuardado(c, partes.join(QLatin1Char('\n')), QStringLiteral("B")); });
    // Called without a guard, so even a zelto::Exception from here ends the run as a fault.
    zelto::QbeNombreValido(partes[0]);
    return 0;
}
