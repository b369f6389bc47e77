#include "prepension/ProyeccionNmDipre.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zelto {

namespace {

//! Commercial days between two dates counted in 64 bits, without the month-end corrections; it stays
//! within a few days of the library's count, so a larger gap means the 16-bit count wrapped around.
std::int64_t diasComercialesAproximados(TDateTime ini, TDateTime fin)
{
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(ini, y1, m1, d1);
    DecodeDate(fin, y2, m2, d2);
    return 360 * std::int64_t(y2 - y1) + 30 * std::int64_t(m2 - m1) + (d2 - d1) + 1;
}

bool cuentaDesbordada(TDateTime ini, TDateTime fin, std::int16_t dias)
{
    return std::llabs(diasComercialesAproximados(ini, fin) - dias) > 100;
}

int edadMinima(const TDatosProyeccion &datos)
{
    if (datos.sexo == QLatin1String("F"))
        return datos.regimen->edadMinimaMujer;
    return datos.regimen->edadMinimaHombre;
}

// Wider than any span the 16-bit day counts can hold (about 91 commercial years).
constexpr int kDiasDeBusqueda = 40000;

//! The earliest whole day in [desde, hasta] where `cumple` holds. Within one calendar year the
//! required weeks do not change and age and weeks only grow, so the condition, once true, stays true
//! until the year ends; the years are taken in order and the first one whose last day meets it is
//! searched by halves. A schedule that asks for more weeks in a later year is handled too.
std::optional<TDateTime> primerDia(TDateTime desde, TDateTime hasta, const std::function<bool(TDateTime)> &cumple)
{
    if (cumple(desde))
        return desde;
    int ano, mes, dia;
    DecodeDate(desde, ano, mes, dia);
    for (TDateTime inicio = desde; inicio <= hasta; inicio = EncodeDate(++ano, 1, 1)) {
        const TDateTime fin = std::min(hasta, EncodeDate(ano, 12, 31));
        if (!cumple(fin))
            continue;
        if (cumple(inicio))
            return inicio;
        double no = inicio, si = fin;  // cumple(no) is false, cumple(si) true
        while (si - no > 1) {
            const double medio = std::floor((no + si) / 2);
            (cumple(medio) ? si : no) = medio;
        }
        return si;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> EdadComercialEn(const TContadorDias &dias, TDateTime nacimiento, TDateTime fecha)
{
    const TDateTime desde = nacimiento + 1;
    const std::int16_t cuenta = dias(desde, fecha);
    if (cuentaDesbordada(desde, fecha, cuenta))
        return std::nullopt;
    return cuenta / 360;
}

std::optional<Currency> SemanasCotizadasEn(const TContadorDias &dias, TDateTime inicioContrato, TDateTime fecha)
{
    const std::int16_t cuenta = dias(inicioContrato, fecha);
    if (cuentaDesbordada(inicioContrato, fecha, cuenta))
        return std::nullopt;
    // Tenths of a week, truncated toward zero: D / 7 × 10 in whole numbers.
    const std::int64_t decimas = std::int64_t(cuenta) * 10 / 7;
    return Currency::FromScaled(decimas * (Currency::Scale / 10));
}

std::optional<Currency> SemanasAlCorteEn(const TContadorDias &dias, TDateTime inicioContrato, TDateTime corte)
{
    const std::optional<Currency> semanas = SemanasCotizadasEn(dias, inicioContrato, corte);
    if (semanas && *semanas < Currency())
        return Currency();
    return semanas;
}

int SemanasRequeridasEn(const TDatosProyeccion &datos, TDateTime fecha)
{
    // A row stands from its year until the next row of the same sex ("1,000 weeks from 2036").
    int ano, mes, dia;
    DecodeDate(fecha, ano, mes, dia);
    const TSemanasPorAno *vigente = nullptr;
    for (const TSemanasPorAno &fila : datos.semanasPorAno) {
        if (fila.sexo == datos.sexo && fila.ano <= ano && (!vigente || fila.ano > vigente->ano))
            vigente = &fila;
    }
    if (vigente)
        return vigente->semanas;
    return datos.regimen ? datos.regimen->semanasRequeridas : 0;
}

bool CumpleEn(const TContadorDias &dias, const TDatosProyeccion &datos, TDateTime fecha)
{
    if (!datos.regimen || !datos.nacimiento || !datos.inicioContrato)
        return false;
    const std::optional<int> edad = EdadComercialEn(dias, *datos.nacimiento, fecha);
    const std::optional<Currency> semanas = SemanasCotizadasEn(dias, *datos.inicioContrato, fecha);
    if (!edad || !semanas)
        return false;
    TRequisitosRegimen requisitos = *datos.regimen;
    requisitos.semanasRequeridas = SemanasRequeridasEn(datos, fecha);
    return CumpleRequisitos(requisitos, datos.sexo, Variant(*edad), datos.semanasOtras + *semanas)
           == QLatin1String("SI");
}

TProyeccion ProyectarCumplimiento(const TContadorDias &dias, const TDatosProyeccion &datos, TDateTime corte)
{
    TProyeccion p;
    corte = DateOf(corte);
    if (!datos.regimen) {
        p.motivo = QStringLiteral("Sin régimen de pensión asignado");
        return p;
    }
    if (!datos.nacimiento) {
        p.motivo = QStringLiteral("Sin fecha de nacimiento");
        return p;
    }
    if (datos.sexo != QLatin1String("F") && datos.sexo != QLatin1String("M")) {
        p.motivo = QStringLiteral("Sexo no registrado como F o M");
        return p;
    }
    if (!datos.inicioContrato) {
        p.motivo = QStringLiteral("Sin fecha de ingreso del contrato");
        return p;
    }
    const TDateTime nacimiento = *datos.nacimiento;
    const TDateTime inicio = *datos.inicioContrato;
    const auto contable = [&](TDateTime fecha) {
        return EdadComercialEn(dias, nacimiento, fecha).has_value() && SemanasCotizadasEn(dias, inicio, fecha).has_value();
    };
    if (!contable(corte)) {
        // The calendar counts commercial days in 16 bits: at most 32,767 (91 years and 7 days).
        p.motivo = QStringLiteral("Las fechas no se pueden contar (más de 32.767 días comerciales, 91 años, entre ellas)");
        return p;
    }
    p.edad = EdadComercialEn(dias, nacimiento, corte);
    p.semanas = datos.semanasOtras + *SemanasAlCorteEn(dias, inicio, corte);

    // The last day both counts still hold: past it the 16-bit day counts wrap around.
    TDateTime limite = corte + kDiasDeBusqueda;
    if (!contable(limite)) {
        double si = corte, no = limite;
        while (no - si > 1) {
            const double medio = std::floor((si + no) / 2);
            (contable(medio) ? si : no) = medio;
        }
        limite = si;
    }
    const int minima = edadMinima(datos);
    p.fechaEdad = primerDia(corte, limite, [&](TDateTime f) { return *EdadComercialEn(dias, nacimiento, f) >= minima; });
    p.fechaSemanas = primerDia(corte, limite, [&](TDateTime f) {
        return datos.semanasOtras + *SemanasCotizadasEn(dias, inicio, f) >= Currency::FromInt(SemanasRequeridasEn(datos, f));
    });
    p.fechaCumple = primerDia(corte, limite, [&](TDateTime f) { return CumpleEn(dias, datos, f); });
    if (!p.fechaCumple)
        p.motivo = QStringLiteral("No cumple los requisitos antes del %1, la última fecha que el calendario puede contar")
                       .arg(ToQDate(limite).toString(QStringLiteral("dd/MM/yyyy")));
    return p;
}

double AnosFaltantes(TDateTime corte, TDateTime fecha)
{
    const double dias = DateOf(fecha) - DateOf(corte);
    return std::trunc(dias / 365.25 * 10) / 10;
}

bool DentroDelHorizonte(TDateTime corte, int horizonteAnos, TDateTime fecha)
{
    return DateOf(fecha) <= FromQDate(ToQDate(DateOf(corte)).addYears(horizonteAnos));
}

int LeerHorizonte(const QString &texto)
{
    bool ok = false;
    const int anos = texto.trimmed().toInt(&ok);
    if (!ok || anos < 1 || anos > 10)
        throw EConvertError(QStringLiteral("El horizonte \"%1\" no es válido: escriba un número entero de años de 1 a 10.").arg(ValorParaMensaje(texto.trimmed())));
    return anos;
}

} // namespace zelto
