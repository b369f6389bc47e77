// The projection of the date on which each pre-pensioner meets the requirements of his regime.

#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"
#include "prepension/ProyeccionNmDipre.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TDateTime F(int y, int m, int d) { return EncodeDate(y, m, d); }

QString Texto(const std::optional<TDateTime> &dt)
{
    if (!dt)
        return QStringLiteral("-");
    return ToQDate(*dt).toString(QStringLiteral("yyyy-MM-dd"));
}

// Ley 100 as the demo holds it: women from 57, men from 62, 1300 weeks.
const TRequisitosRegimen kLey100{1300, 57, 62};
// Weeks for women from 2026: 1,250, 25 fewer each year, 1,000 from 2036.
QVector<TSemanasPorAno> CalendarioMujeres()
{
    QVector<TSemanasPorAno> filas;
    for (int ano = 2026; ano <= 2036; ++ano)
        filas.append({ano, QStringLiteral("F"), 1250 - 25 * (ano - 2026)});
    return filas;
}

class Proyeccion : public ::testing::Test
{
protected:
    TDtmGnLibre lib;
    TContadorDias dias = [this](TDateTime a, TDateTime b) { return lib.DiasEntre(a, b, QStringLiteral("C")); };
    const TDateTime corte = F(2026, 12, 31);

    TDatosProyeccion Datos(const QString &sexo, TDateTime nacimiento, TDateTime ingreso, int otras = 0,
                           QVector<TSemanasPorAno> calendario = {}) const
    {
        TDatosProyeccion d;
        d.sexo = sexo;
        d.nacimiento = nacimiento;
        d.inicioContrato = ingreso;
        d.semanasOtras = Currency::FromInt(otras);
        d.regimen = kLey100;
        d.semanasPorAno = std::move(calendario);
        return d;
    }

    //! A date found is the earliest one: the day before it does not meet its condition.
    void EsElPrimerDia(const TDatosProyeccion &d, const std::optional<TDateTime> &fecha,
                       const std::function<bool(TDateTime)> &condicion, const char *que)
    {
        ASSERT_TRUE(fecha.has_value()) << que;
        EXPECT_TRUE(condicion(*fecha)) << que << " " << qPrintable(Texto(fecha));
        if (*fecha > corte) {
            EXPECT_FALSE(condicion(*fecha - 1)) << que << " " << qPrintable(Texto(fecha));
        }
        (void)d;
    }
};

TEST_F(Proyeccion, DatesOfAgeWeeksAndBoth)
{
    const struct Caso {
        const char *nombre;
        TDatosProyeccion datos;
        const char *edad, *semanas, *cumple;
    } casos[] = {
        // Already met: the cut-off itself.
        {"ya cumple", Datos("F", F(1960, 1, 15), F(1990, 1, 1)), "2026-12-31", "2026-12-31", "2026-12-31"},
        // Only the age missing: 57 commercial years from the day after birth, on the birthday.
        {"falta la edad", Datos("F", F(1975, 6, 10), F(1995, 1, 1)), "2032-06-10", "2026-12-31", "2032-06-10"},
        // Only the weeks missing: 1,100 weeks of contract (7,700 commercial days) plus 200 of other employers.
        {"faltan semanas", Datos("M", F(1960, 3, 3), F(2010, 1, 1), 200), "2026-12-31", "2031-05-20", "2031-05-20"},
        // Both missing: the weeks first (1,000 + 300), then the age decides.
        {"faltan ambas", Datos("F", F(1980, 3, 1), F(2015, 1, 1), 300), "2037-03-01", "2034-06-10", "2037-03-01"},
        // The schedule's 1,200 weeks of 2028 are reached before the regime's 1,300.
        {"calendario", Datos("F", F(1965, 8, 8), F(2005, 1, 1), 0, CalendarioMujeres()), "2026-12-31", "2028-04-30", "2028-04-30"},
        // A man under the same schedule (it only names women) needs the regime's 1,300 weeks.
        {"hombre con calendario", Datos("M", F(1965, 8, 8), F(2005, 1, 1), 0, CalendarioMujeres()), "2027-08-08",
         "2030-04-10", "2030-04-10"},
    };
    for (const Caso &c : casos) {
        const TProyeccion p = ProyectarCumplimiento(dias, c.datos, corte);
        EXPECT_TRUE(p.Proyectada()) << c.nombre << ": " << qPrintable(p.motivo);
        EXPECT_EQ(Texto(p.fechaEdad), QString::fromLatin1(c.edad)) << c.nombre;
        EXPECT_EQ(Texto(p.fechaSemanas), QString::fromLatin1(c.semanas)) << c.nombre;
        EXPECT_EQ(Texto(p.fechaCumple), QString::fromLatin1(c.cumple)) << c.nombre;
        // The reports' own decision agrees with the date found, on it and on the day before.
        EsElPrimerDia(c.datos, p.fechaCumple, [&](TDateTime f) { return CumpleEn(dias, c.datos, f); }, c.nombre);
    }
}

TEST_F(Proyeccion, AtTheCutOffTheValuesOfTheReports)
{
    // 22 commercial years of contract at the cut-off: 7,920 days, 1,131.4 weeks, plus 100 of others.
    const TProyeccion p = ProyectarCumplimiento(dias, Datos("F", F(1965, 8, 8), F(2005, 1, 1), 100), corte);
    ASSERT_TRUE(p.edad && p.semanas);
    EXPECT_EQ(*p.edad, 61);
    EXPECT_EQ(*p.semanas, Currency::FromScaled(12314000));
}

TEST_F(Proyeccion, ALaterYearAskingMoreWeeksIsStillSearchedInOrder)
{
    // A schedule that lowers the requirement for one year only: met in that year, not before.
    QVector<TSemanasPorAno> calendario{{2028, QStringLiteral("M"), 1000}, {2029, QStringLiteral("M"), 1300}};
    const TDatosProyeccion d = Datos("M", F(1960, 1, 1), F(2005, 1, 1), 0, calendario);
    const TProyeccion p = ProyectarCumplimiento(dias, d, corte);
    EXPECT_EQ(Texto(p.fechaCumple), QStringLiteral("2028-01-01"));
}

TEST_F(Proyeccion, NoProjectionAndTheReason)
{
    TDatosProyeccion sinRegimen = Datos("F", F(1970, 1, 1), F(2000, 1, 1));
    sinRegimen.regimen.reset();
    TDatosProyeccion sinNacimiento = Datos("F", F(1970, 1, 1), F(2000, 1, 1));
    sinNacimiento.nacimiento.reset();
    TDatosProyeccion sinContrato = Datos("M", F(1970, 1, 1), F(2000, 1, 1));
    sinContrato.inicioContrato.reset();
    TDatosProyeccion inalcanzable = Datos("M", F(1990, 1, 1), F(2020, 1, 1));
    inalcanzable.regimen->semanasRequeridas = 9999;
    const struct Caso {
        const char *nombre;
        TDatosProyeccion datos;
        const char *motivo;
    } casos[] = {
        {"sin régimen", sinRegimen, "Sin régimen de pensión asignado"},
        {"sin nacimiento", sinNacimiento, "Sin fecha de nacimiento"},
        {"sexo X", Datos("X", F(1970, 1, 1), F(2000, 1, 1)), "Sexo no registrado como F o M"},
        {"sin contrato", sinContrato, "Sin fecha de ingreso del contrato"},
        // A contract of 1920: its day count at the cut-off does not fit 16 bits.
        {"contrato de 1920", Datos("M", F(1960, 1, 1), F(1920, 5, 1)), "Las fechas no se pueden contar (más de 32.767 días comerciales, 91 años"},
        // 32,768 commercial days to the cut-off: one more than the calendar counts.
        {"contrato de 91 años y 8 días", Datos("M", F(1960, 1, 1), F(1935, 12, 23)), "Las fechas no se pueden contar"},
        {"nunca alcanza", inalcanzable, "No cumple los requisitos antes del"},
    };
    for (const Caso &c : casos) {
        const TProyeccion p = ProyectarCumplimiento(dias, c.datos, corte);
        EXPECT_FALSE(p.Proyectada()) << c.nombre;
        EXPECT_FALSE(p.fechaCumple.has_value()) << c.nombre;
        EXPECT_TRUE(p.motivo.startsWith(QString::fromUtf8(c.motivo))) << c.nombre << ": " << qPrintable(p.motivo);
    }
    // The unreachable weeks still give the age date.
    EXPECT_EQ(Texto(ProyectarCumplimiento(dias, inalcanzable, corte).fechaEdad), QStringLiteral("2052-01-01"));
}

TEST_F(Proyeccion, SpansUpTo32767CommercialDaysStillCount)
{
    // From 24/12/1935 to 31/12/2026: 32,767 commercial days, the most the calendar counts.
    ASSERT_EQ(dias(F(1935, 12, 24), corte), 32767);
    const TProyeccion p = ProyectarCumplimiento(dias, Datos("M", F(1960, 1, 1), F(1935, 12, 24)), corte);
    EXPECT_FALSE(p.motivo.startsWith(QStringLiteral("Las fechas no se pueden contar"))) << qPrintable(p.motivo);
    EXPECT_TRUE(p.semanas.has_value());
}

TEST_F(Proyeccion, TheSearchStopsWhereTheCalendarDoes)
{
    // Born 1940: the age count from birth passes 32,767 days some years after the cut-off; nothing found
    // past that limit is reported, and the dates found before it are exact.
    TDatosProyeccion d = Datos("M", F(1940, 1, 1), F(2000, 1, 1));
    d.regimen->semanasRequeridas = 3000;
    const TProyeccion p = ProyectarCumplimiento(dias, d, corte);
    EXPECT_FALSE(p.Proyectada());
    EXPECT_EQ(Texto(p.fechaEdad), QStringLiteral("2026-12-31"));
    EXPECT_FALSE(p.fechaSemanas.has_value());
    EXPECT_TRUE(p.motivo.contains(QStringLiteral("2031"))) << qPrintable(p.motivo);
}

TEST(ProyeccionHorizonte, YearsLeftAndTheHorizon)
{
    const TDateTime corte = F(2026, 12, 31);
    EXPECT_DOUBLE_EQ(AnosFaltantes(corte, corte), 0.0);
    EXPECT_DOUBLE_EQ(AnosFaltantes(corte, F(2029, 12, 30)), 2.9);  // 1,095 days: 2.998 years, truncated
    EXPECT_DOUBLE_EQ(AnosFaltantes(corte, F(2029, 12, 31)), 3.0);
    EXPECT_DOUBLE_EQ(AnosFaltantes(corte, F(2036, 6, 30)), 9.4);
    EXPECT_TRUE(DentroDelHorizonte(corte, 3, F(2029, 12, 31)));
    EXPECT_FALSE(DentroDelHorizonte(corte, 3, F(2030, 1, 1)));
    EXPECT_TRUE(DentroDelHorizonte(F(2028, 2, 29), 1, F(2029, 2, 28)));
    for (const char *bueno : {"1", " 3 ", "10"})
        EXPECT_NO_THROW(LeerHorizonte(QString::fromLatin1(bueno))) << bueno;
    for (const char *malo : {"0", "11", "3.5", "tres", "", "-2"})
        EXPECT_THROW(LeerHorizonte(QString::fromLatin1(malo)), EConvertError) << malo;
}

} // namespace
} // namespace zelto
