#pragma once
// Helpers shared by the library's own sources; not part of its public interface.

#include "platform/core/DateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelto {
class TParam;
class Variant;
}

namespace zelto::gnlibre {

//! A value into a parameter as ReConsultar binds it: by the parameter's declared type, else the value's.
void AsignarParametro(TParam &p, const Variant &v);

//! Nearest whole number, a half going to the even neighbour (the processor's default rounding).
long double RedondearAlPar(long double valor);

//! Fails with EConvertError when the value is not a date-time the calendar can hold (years 1 to 9999,
//! finite), so that no decoding works on garbage.
void ValidarFechaHora(TDateTime valor);

//! The date decoded as the calendar services use it (after ValidarFechaHora).
struct FechaDecodificada
{
    int ano = 0;
    int mes = 0;
    int dia = 0;
};
FechaDecodificada Decodificar(TDateTime valor);

//! Wraps a whole number to 16 bits the way a signed 16-bit result stores it.
std::int16_t A16Bits(std::int64_t valor);

//! The WHERE clause of a command text up to (not including) the character before its GROUP BY or
//! ORDER BY (ORDER BY decides), or to its end; "" without WHERE.
QString CortarWhere(const QString &sentencia);

//! Whether the text is a list of columns (names, alias.name or positions, each optionally ASC or DESC).
bool OrdenValido(const QString &orden);

//! The message without the tags the database engines and drivers put in their errors.
QString QuitarPrefijosMotor(const QString &mensaje);

//! CorregirLongitud of the library, for the units that have no library instance at hand.
QString CorregirLongitud(int pSmLongitud, const QString &pStCadena, QChar pChTruncamiento, QChar pChRelleno,
                         QChar pChJustificacion);

//! The session statements DBGnLibre runs after connecting, by driver name (any case).
QStringList SentenciasAlConectar(const QString &motor);

//! The running program's file name without ".exe" (every occurrence, any case).
QString NombreProgramaEjecutable();

} // namespace zelto::gnlibre
