// Calendar services of the general library: day counts in the actual and commercial calendars, date and
// time arithmetic, month names, elapsed time and stopwatches.

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"

#include <cmath>

namespace zelto {

using gnlibre::A16Bits;
using gnlibre::Decodificar;
using gnlibre::FechaDecodificada;
using gnlibre::ValidarFechaHora;

namespace {

constexpr std::int64_t kMsPorDia = 86400000;

bool esBisiestoLibreria(int ano) { return ano % 4 == 0; }

int ultimoDiaComercial(int ano, int mes)
{
    if (mes == 2)
        return esBisiestoLibreria(ano) ? 29 : 28;
    return 31;
}

// The encoding behind EncodeDateC, on plain integers so that callers adding large amounts of months or
// years never see a 16-bit wrap-around land on a valid but wrong date.
TDateTime codificarFechaC(std::int64_t ano, std::int64_t mes, std::int64_t dia)
{
    if (mes < 1 || mes > 12) {
        // Same result as stepping a year at a time, without a loop bounded only by the input.
        const std::int64_t desplazamiento = mes >= 1 ? (mes - 1) / 12 : -((12 - mes) / 12);
        ano += desplazamiento;
        mes -= 12 * desplazamiento;
    }
    if (mes == 2) {
        if (dia >= 29 && dia <= 31)
            dia = esBisiestoLibreria(static_cast<int>(ano)) ? 29 : 28;
    } else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31) {
        dia = 30;
    }
    // The parts are bounded by the 16-bit inputs, so they fit; EncodeDate refuses what is impossible.
    return EncodeDate(static_cast<int>(ano), static_cast<int>(mes), static_cast<int>(dia));
}

const QString kUnidadInvalida = QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha");

} // namespace

// ---- Month ends --------------------------------------------------------------------------------------

void TDtmGnLibre::ValidarLimFecCalCom(std::uint16_t &pWoYear, std::uint16_t &pWoMonth, std::uint16_t &pWoDay) const
{
    if (pWoDay == ultimoDiaComercial(pWoYear, pWoMonth))
        pWoDay = 30;
}

void TDtmGnLibre::ValidarLimFecCalComInic(std::uint16_t &, std::uint16_t &, std::uint16_t &pWoDay) const
{
    if (pWoDay == 31)
        pWoDay = 30;
}

// ---- Day counts --------------------------------------------------------------------------------------

std::int16_t TDtmGnLibre::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                    const QString &pStTipoDeCalentario) const
{
    return contarDias(pDTFechaIni, pDTFechaFin, pStTipoDeCalentario, false);
}

std::int16_t TDtmGnLibre::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                          const QString &pStTipoDeCalentario) const
{
    return contarDias(pDTFechaIni, pDTFechaFin, pStTipoDeCalentario, true);
}

std::int16_t TDtmGnLibre::contarDias(TDateTime ini, TDateTime fin, const QString &calendario, bool consolidado) const
{
    const QChar tipo = calendario.isEmpty() ? QChar() : calendario.at(0);
    if (tipo != u'A' && tipo != u'C')
        return 0;
    ValidarFechaHora(ini);
    ValidarFechaHora(fin);

    if (tipo == u'A') {
        if (consolidado)
            return A16Bits(static_cast<std::int64_t>(std::trunc(fin - ini + 1)));
        return A16Bits(static_cast<std::int64_t>(std::trunc(std::fabs(fin - ini))) + 1);
    }

    const FechaDecodificada a = Decodificar(ini);
    const FechaDecodificada b = Decodificar(fin);
    std::uint16_t y1 = a.ano, m1 = a.mes, d1 = a.dia;
    std::uint16_t y2 = b.ano, m2 = b.mes, d2 = b.dia;

    // Both in February, the start on its last day and the end on the day before the last: the span is a
    // whole number of commercial months, so the extra day is not added.
    const bool casoFebrero = m1 == 2 && m2 == 2 && ini == UltimoDiaDelMes(ini) && fin + 1 == UltimoDiaDelMes(fin);
    std::int64_t extra = 1;
    if (casoFebrero) {
        ++d2;
        extra = 0;
        if (consolidado)
            ValidarLimFecCalComInic(y1, m1, d1);
        else
            ValidarLimFecCalCom(y1, m1, d1);
    } else if (consolidado) {
        ValidarLimFecCalComInic(y1, m1, d1);
    } else if (m1 != 2) {
        ValidarLimFecCalCom(y1, m1, d1);
    }
    ValidarLimFecCalCom(y2, m2, d2);
    const std::int64_t dias = 360 * (std::int64_t(y2) - y1) + 30 * (std::int64_t(m2) - m1) + (std::int64_t(d2) - d1);
    return A16Bits(dias + extra);
}

// ---- Date arithmetic ---------------------------------------------------------------------------------

TDateTime TDtmGnLibre::EncodeDateC(std::int16_t pSmAno, std::int16_t pSmMes, std::int16_t pSmDia) const
{
    return codificarFechaC(pSmAno, pSmMes, pSmDia);
}

TDateTime TDtmGnLibre::SumaAFecha(std::int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                  bool pBoAjusteUnDia) const
{
    return SumaAFechaComerc(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia, u'A');
}

TDateTime TDtmGnLibre::SumaAFechaComerc(std::int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                        bool pBoAjusteUnDia, QChar pChTipoCalen) const
{
    const QChar unidad = pChUnidad.toUpper();
    if (unidad != u'A' && unidad != u'Y' && unidad != u'M' && unidad != u'D' && unidad != u'S')
        throw Exception(kUnidadInvalida);
    ValidarFechaHora(pTDFecha);
    TDateTime fecha = pTDFecha;
    if (pBoAjusteUnDia)
        fecha += 1;

    if (unidad == u'A' || unidad == u'Y' || unidad == u'M') {
        const FechaDecodificada f = Decodificar(fecha);
        if (unidad == u'M')
            return codificarFechaC(f.ano, std::int64_t(f.mes) + pSmCantidad, f.dia);
        return codificarFechaC(std::int64_t(f.ano) + pSmCantidad, f.mes, f.dia);
    }
    if (unidad == u'S')
        return fecha + 7.0 * pSmCantidad;

    const TDateTime fin = fecha + pSmCantidad;
    if (pChTipoCalen != u'C')
        return fin;
    // Commercial days: every 31st met on the way is skipped, so it is added on top.
    int dias31 = 0;
    for (TDateTime d = fecha; d <= fin; d += 1) {
        if (Decodificar(d).dia == 31)
            ++dias31;
    }
    return fin + dias31;
}

TDateTime TDtmGnLibre::SumaATiempo(std::int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) const
{
    ValidarFechaHora(pTDTiempo);
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(pTDTiempo, h, m, s, ms);
    switch (pChUnidad.toUpper().unicode()) {
    case u'H': h += pSmCantidad; break;
    case u'M': m += pSmCantidad; break;
    case u'S': s += pSmCantidad; break;
    case u'L': ms += pSmCantidad; break;
    default: break;
    }
    // A field taken below zero is an impossible time: it fails instead of borrowing from the next field.
    if (h >= 0 && m >= 0 && s >= 0 && ms >= 0) {
        s += ms / 1000;
        ms %= 1000;
        m += s / 60;
        s %= 60;
        h += m / 60;
        m %= 60;
    }
    return EncodeTime(h, m, s, ms);
}

// ---- First and last days -----------------------------------------------------------------------------

TDateTime TDtmGnLibre::EneroPrimero(TDateTime pDTFecha) const { return EncodeDate(Year(pDTFecha), 1, 1); }

TDateTime TDtmGnLibre::DiciembreUltimo(TDateTime pDTFecha) const { return EncodeDate(Year(pDTFecha), 12, 31); }

TDateTime TDtmGnLibre::PrimerDiaDelMes(TDateTime pDTFecha) const
{
    const FechaDecodificada f = Decodificar(pDTFecha);
    return EncodeDate(f.ano, f.mes, 1);
}

TDateTime TDtmGnLibre::UltimoDiaDelMes(TDateTime pDTFecha) const
{
    return PrimerDiaDelMes(SumaAFecha(1, u'M', pDTFecha, false)) - 1;
}

bool TDtmGnLibre::EsBisiesto(std::uint16_t Year) const { return esBisiestoLibreria(Year); }

std::uint16_t TDtmGnLibre::Year(TDateTime pTDFecha) const { return Decodificar(pTDFecha).ano; }

std::uint16_t TDtmGnLibre::Month(TDateTime pTDFecha) const { return Decodificar(pTDFecha).mes; }

std::uint16_t TDtmGnLibre::Day(TDateTime pTDFecha) const { return Decodificar(pTDFecha).dia; }

// ---- Names and texts ---------------------------------------------------------------------------------

QString TDtmGnLibre::NombreMes(std::int16_t pSmMes, QChar pChTipo) const
{
    static const char *const kNombres[12] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                             "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    if (pSmMes < 1 || pSmMes > 12)
        return QString();
    const QString nombre = QString::fromLatin1(kNombres[pSmMes - 1]);
    return pChTipo == u'C' ? nombre : nombre.left(3);
}

QString TDtmGnLibre::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) const
{
    ValidarFechaHora(pDtHorInic);
    ValidarFechaHora(pDtHorFina);
    // To the nearest millisecond: date-times hold milliseconds, and truncating the floating-point
    // difference would read an exact 3 seconds as 2.999 and show 2.
    const auto total = static_cast<std::int64_t>(std::llround((pDtHorFina - pDtHorInic) * double(kMsPorDia)));
    const std::int64_t dias = total / kMsPorDia;
    std::int64_t resto = total - dias * kMsPorDia;
    const std::int64_t horas = resto / 3600000;
    resto -= horas * 3600000;
    const std::int64_t minutos = resto / 60000;
    resto -= minutos * 60000;
    const std::int64_t segundos = resto / 1000;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(dias).arg(horas).arg(minutos).arg(segundos);
}

// ---- Stopwatches -------------------------------------------------------------------------------------

TDateTime TDtmGnLibre::Cronometro(std::uint8_t pByCronometro, QChar pChAccion)
{
    if (pChAccion == u'I') {
        m_cronometros[pByCronometro] = Now();
        return m_cronometros[pByCronometro];
    }
    if (pChAccion == u'R')
        return Now() - m_cronometros[pByCronometro];
    throw Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

void TDtmGnLibre::IniciarCronometro(std::uint8_t pByCronometro) { Cronometro(pByCronometro, u'I'); }

TDateTime TDtmGnLibre::GetTiempoCronometro(std::uint8_t pByCronometro) { return Cronometro(pByCronometro, u'R'); }

} // namespace zelto
