// Number services of the general library: payroll rounding rules, number and date texts of a fixed shape,
// range intersection, type tests and word splitting.

#include "library/GnLibre.h"
#include "library/ErroresNumericos.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

#include <cmath>

namespace zelto {

namespace {

// Rounds amounts, turns numbers and dates into texts of a fixed shape, intersects ranges and
// splits phrases. The roundings check their operand with exigirFinito and return through
// comoDouble, so NaN or infinity ends in EInvalidOp and not in an amount. IntersecRangNum relies
// on compararVariantes for its order, and EsNumero and EsFecha decide by trying the conversion.
// The methods change no state of the object.
long double parteEntera(long double v) { return std::trunc(v); }
long double parteFraccion(long double v) { return v - std::trunc(v); }

// The processor would stop on these operands; here they fail the same way instead of spreading NaN.
long double exigirFinito(long double v)
{
    if (!std::isfinite(v))
        throw EInvalidOp();
    return v;
}

double comoDouble(long double v)
{
    // Tested after narrowing, because a finite long double can be too large for a double and
    // become infinite.
    const auto d = static_cast<double>(v);
    if (!std::isfinite(d))
        throw EInvalidOp();
    return d;
}

// Variant ordering for range ends: numbers (dates and Booleans included) by value, texts by their
// characters, a number and a text as numbers when the text reads as one. Empty and Null sort before any
// value, so an open end never narrows a range.
int compararVariantes(const Variant &a, const Variant &b)
{
    if (a.IsClear() || b.IsClear())
        return int(!a.IsClear()) - int(!b.IsClear());
    if (a.IsArray() || b.IsArray() || a.IsBlob() || b.IsBlob())
        throw EVariantError(QStringLiteral("Operación de variante no válida"));
    const auto esNumerico = [](const Variant &v) { return v.IsNumeric() || v.IsDate() || v.IsBoolean(); };
    double x = 0, y = 0;
    bool numeros = false;
    if (esNumerico(a) && esNumerico(b)) {
        // Whole numbers are compared as integers because a double is exact only up to 2^53:
        // 9007199254740993 and 9007199254740992 would look equal. Unsigned 64-bit values may not
        // fit the signed type and go on as doubles.
        if (a.IsOrdinal() && b.IsOrdinal() && a.VarType() != varUInt64 && b.VarType() != varUInt64) {
            const std::int64_t i = a.ToInt64(), j = b.ToInt64();
            return i < j ? -1 : (i > j ? 1 : 0);
        }
        x = a.ToDouble();
        y = b.ToDouble();
        numeros = true;
    } else if (esNumerico(a) && b.IsString()) {
        x = a.ToDouble();
        // The text "10" against the number 9 compares as 10 and 9; a text that is no number leaves
        // numeros false, and both are compared as texts.
        numeros = TryStrToFloat(b.ToString(), y);
    } else if (a.IsString() && esNumerico(b)) {
        y = b.ToDouble();
        numeros = TryStrToFloat(a.ToString(), x);
    }
    if (numeros)
        return x < y ? -1 : (x > y ? 1 : 0);
    // Two texts always reach this point, even when both read as numbers, so "10" sorts before "9".
    const int c = QString::compare(a.ToString(), b.ToString(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

// ---- Rounding ----------------------------------------------------------------------------------------

double TDtmGnLibre::RedondearFloat(double pExNumero, std::int16_t pSmPotenciaDiez) const
{
    // The factor is a single-precision value: 10^-2 is the float nearest to 0.01, as the stored amounts
    // have always been rounded.
    const float factor = static_cast<float>(std::pow(10.0L, static_cast<long double>(pSmPotenciaDiez)));
    // Extreme powers do not fit a float: -60 gives 0 and 60 gives infinity.
    if (factor == 0.0f || !std::isfinite(factor))
        throw EInvalidOp();
    long double q = exigirFinito(static_cast<long double>(pExNumero) / factor);
    // With power 2, 1250 becomes 12.5, then 13, and returns 1300. The fraction of a negative
    // quotient is negative and never reaches 0.5, so -1250 gives -1200.
    q = parteFraccion(q) >= 0.5L ? parteEntera(q) + 1 : parteEntera(q);
    return comoDouble(static_cast<long double>(factor) * q);
}

// Rounds to a multiple of pNumeroDeRedondeo. For 1240 and 100 the quotient is 12.4: trNormal and
// trPorAbajo give 1200, trPorArriba 1300.
double TDtmGnLibre::RedondearValor(double pNumeroARedondear, int pNumeroDeRedondeo, TTipoRedondeo pTipoRedondeo) const
{
    if (pNumeroDeRedondeo == 0)
        throw EZeroDivide();
    exigirFinito(pNumeroARedondear);
    double q = pNumeroARedondear / pNumeroDeRedondeo;
    const double fraccion = q - std::trunc(q);
    // Only a positive fraction is rounded; an exact multiple or a negative quotient keeps its
    // value in every mode.
    if (fraccion > 0) {
        switch (pTipoRedondeo) {
        case trNormal: q = fraccion >= 0.5 ? std::trunc(q) + 1 : std::trunc(q); break;
        case trPorArriba: q = std::trunc(q) + 1; break;
        case trPorAbajo: q = std::trunc(q); break;
        }
    }
    return comoDouble(static_cast<long double>(pNumeroDeRedondeo) * q);
}

double TDtmGnLibre::RedondearVenez(double pExNumero) const
{
    long double numero = exigirFinito(pExNumero);
    if (std::fabs(numero) >= 9.2e18L)  // the whole part is a 64-bit integer
        throw EInvalidOp();
    const auto entero = static_cast<std::int64_t>(parteEntera(numero));
    const long double centavos = (numero - entero) * 100;
    const auto fraccionCentavos = static_cast<double>(parteFraccion(centavos));
    // The third decimal is itself rounded before it decides: 12.3446 leaves 34.46 cents, 4.6
    // becomes 5, the cents go up to 35 and the result is 12.35.
    const long double tercerDecimal = gnlibre::RedondearAlPar(static_cast<long double>(fraccionCentavos) * 10);
    if (tercerDecimal >= 5)
        numero = entero + (parteEntera(centavos) + 1) / 100;
    const long double y = numero * 100;
    // Doubling the fraction and cutting it adds one from a half upwards. This also recovers a
    // value such as 1234.9999 left by binary division, which becomes 1235.
    return comoDouble((parteEntera(y) + parteEntera(parteFraccion(y) * 2)) / 100);
}

// ---- Number texts ------------------------------------------------------------------------------------

double TDtmGnLibre::FormatearFloat(const QString &pStFormato, double pExNumero) const
{
    // Rounds by writing and reading back, so the pattern must produce a text that StrToFloat
    // accepts.
    return StrToFloat(FormatFloat(pStFormato, pExNumero));
}

QString TDtmGnLibre::FormatFloatDef(const QString &Format, const Variant &Value, double Default) const
{
    return FormatFloat(Format, EsNumero(Value) ? Value.ToDouble() : Default);
}

QString TDtmGnLibre::FStFormatearFlotante(double PExValFlot) const
{
    QString texto = FloatToStr(PExValFlot);
    // The decimal separator of the format settings is replaced by a point, whatever the settings
    // say; a whole number has none and stays as it is.
    const int pos = texto.indexOf(FormatSettings().DecimalSeparator);
    if (pos >= 0)
        texto[pos] = QLatin1Char('.');
    return texto;
}

QString TDtmGnLibre::FormatearNumero(double pExNumero, const QString &pStSeparador, std::int16_t pSmDecimales) const
{
    exigirFinito(pExNumero);
    // Rounded once at the last shown place, so the whole part and the decimals always agree
    // (12.75 → 12 and 75; 12.999 with two places → 13 and 00).
    const int lugares = std::max<int>(0, pSmDecimales);
    // Two places give the pattern "0.00"; none, or a negative number, gives "0".
    const QString patron = lugares > 0 ? QStringLiteral("0.") + QString(lugares, QLatin1Char('0')) : QStringLiteral("0");
    const QString texto = FormatFloat(patron, pExNumero);
    if (lugares == 0)
        return texto;
    const int punto = texto.lastIndexOf(FormatSettings().DecimalSeparator);
    if (punto < 0)
        return texto + pStSeparador + QString(lugares, QLatin1Char('0'));
    return texto.left(punto) + pStSeparador + texto.mid(punto + 1);
}

// Cuts or pads a text to an exact length. Cutting "ABC" to 2 gives "AB" with D and "BC" with I;
// padding it to 5 with zeros gives "00ABC" with D and "ABC00" with I. Another letter gives an
// empty text, unless the length already fits, when the letters are not looked at.
QString gnlibre::CorregirLongitud(int pSmLongitud, const QString &pStCadena, QChar pChTruncamiento, QChar pChRelleno,
                                  QChar pChJustificacion)
{
    const int longitud = std::max<int>(0, pSmLongitud);  // a negative length keeps nothing
    const int actual = static_cast<int>(pStCadena.size());
    if (actual == longitud)
        return pStCadena;
    if (actual > longitud) {
        if (pChTruncamiento == u'D')
            return pStCadena.left(longitud);
        if (pChTruncamiento == u'I')
            return pStCadena.right(longitud);
        return QString();
    }
    const QString relleno(longitud - actual, pChRelleno);
    if (pChJustificacion == u'D')
        return relleno + pStCadena;
    if (pChJustificacion == u'I')
        return pStCadena + relleno;
    return QString();
}

QString TDtmGnLibre::CorregirLongitud(std::int16_t pSmLongitud, const QString &pStCadena, QChar pChTruncamiento,
                                      QChar pChRelleno, QChar pChJustificacion) const
{
    return gnlibre::CorregirLongitud(pSmLongitud, pStCadena, pChTruncamiento, pChRelleno, pChJustificacion);
}

// ---- Ranges and type tests ---------------------------------------------------------------------------

TArrayVar TDtmGnLibre::IntersecRangNum(const Variant &pVrRango1Izq, const Variant &pVrRango1Der,
                                       const Variant &pVrRango2Izq, const Variant &pVrRango2Der) const
{
    // The larger left end and the smaller right end bound the common part: 1 to 10 with 5 to 20
    // gives 5 to 10. Ranges that only touch give a single point.
    const Variant izquierda = compararVariantes(pVrRango1Izq, pVrRango2Izq) > 0 ? pVrRango1Izq : pVrRango2Izq;
    const Variant derecha = compararVariantes(pVrRango1Der, pVrRango2Der) < 0 ? pVrRango1Der : pVrRango2Der;
    // Ranges without a common part, such as 1 to 3 and 5 to 9, give Null at both ends.
    if (compararVariantes(izquierda, derecha) > 0)
        return {Variant::Null(), Variant::Null()};
    return {izquierda, derecha};
}

bool TDtmGnLibre::EsNumero(const Variant &pVrNumero) const
{
    try {
        pVrNumero.ToDouble();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Only the two conversion errors mean "not a date"; any other exception reaches the caller.
bool TDtmGnLibre::EsFecha(const Variant &pVrFecha) const
{
    try {
        pVrFecha.ToDateTime();
        return true;
    } catch (const EVariantError &) {
        return false;
    } catch (const EConvertError &) {  // a text that does not read as a date
        return false;
    }
}

// ---- Words and dates ---------------------------------------------------------------------------------

TArrayPalabras TDtmGnLibre::SepararPalabras(const QString &pStFrase) const
{
    TArrayPalabras palabras;
    QString actual;
    // Closes the current word; blank ones are dropped, so several spaces in a row add nothing.
    const auto cerrar = [&] {
        if (!Trim(actual).isEmpty())
            palabras << actual;
        actual.clear();
    };
    for (const QChar c : pStFrase) {
        // Only the space separates; a tab stays inside its word.
        if (c == u' ')
            cerrar();
        else
            actual += c;
    }
    // The last word has no space after it to close it.
    cerrar();
    return palabras;
}

QString TDtmGnLibre::FormatearFecha(TDateTime pTDFecha, const QString &pStFormato) const
{
    gnlibre::ValidarFechaHora(pTDFecha);
    // The pattern is lowered whole, so "YYYY" works like "yyyy", and literal text inside it is
    // lowered too.
    return FormatDateTime(pStFormato.toLower(), pTDFecha);
}

} // namespace zelto
