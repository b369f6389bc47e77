#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>

namespace zelto::gnlibre {

namespace {
// 1 January 0001 and the day after 31 December 9999, in days from 30 December 1899.
constexpr double kPrimerDia = -693593.0;
constexpr double kDiaTrasUltimo = 2958466.0;
} // namespace

long double RedondearAlPar(long double valor)
{
    const long double piso = std::floor(valor);
    const long double resto = valor - piso;
    if (resto > 0.5L)
        return piso + 1;
    if (resto < 0.5L)
        return piso;
    return std::fmod(piso, 2.0L) == 0 ? piso : piso + 1;
}

void ValidarFechaHora(TDateTime valor)
{
    // Dates before the first day keep their time as a fraction above the day, so the day itself counts.
    if (!std::isfinite(valor) || valor <= kPrimerDia - 1.0 || valor >= kDiaTrasUltimo)
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(valor));
}

FechaDecodificada Decodificar(TDateTime valor)
{
    ValidarFechaHora(valor);
    FechaDecodificada f;
    DecodeDate(valor, f.ano, f.mes, f.dia);
    return f;
}

std::int16_t A16Bits(std::int64_t valor)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(valor) & 0xFFFFu));
}

QString NombreProgramaEjecutable()
{
    QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    nombre.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    return nombre;
}

} // namespace zelto::gnlibre
