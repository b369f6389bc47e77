#pragma once
// Amounts in words, in Spanish capitals, followed by the currency and a closing filler:
// 1234.56 → "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE *****".
// Reports offer MontoALetras as their function "ValorEscrito".

#include <QString>
#include <cstdint>

namespace zelto {

class TDataSet;

//! The currency number choosing the texts file section ("MONTO" for 1, else "MONTO<n>"); starts at 0.
extern std::int16_t gSmMoneda;

//! The amount in words. Fails with EConvertError for amounts of 10^15 or more (either sign) and for
//! values that are not finite numbers.
QString MontoALetras(double pExValor);

//! Loads the five currency words: from the company record when a dataset is given, else (or when that
//! fails) from the section of the texts file. Without the file the words loaded last stay (the defaults
//! "PESO", "PESOS", "CENTAVOS", "MCTE", "$U" before any load).
void CargarMoneda(int pInCodiEmpr, TDataSet *pDataset);

//! The whole number given as decimal digits (up to 15, no sign or separators), every word followed by one
//! blank; "" for 0. Fails with EConvertError for any other text.
QString CifraALetras(const QString &pStCifra);

} // namespace zelto
