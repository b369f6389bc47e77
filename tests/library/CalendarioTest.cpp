// Calendar services: day counts, month ends, date and time arithmetic, names, elapsed time, stopwatches.

#include "library/GnLibre.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelto {
namespace {

TDateTime F(int y, int m, int d) { return EncodeDate(y, m, d); }
// The parameter n is the minutes, as in the format letters; m is already the month.
TDateTime FH(int y, int m, int d, int h, int n, int s = 0) { return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0); }

// Turns a date into year-month-day text so that a failed comparison prints a readable date and not
// a day number. The time of day is left out, which means two values that differ only in their
// hours give the same text.
QString Texto(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return QStringLiteral("%1-%2-%3").arg(y).arg(m, 2, 10, QChar(u'0')).arg(d, 2, 10, QChar(u'0'));
}

class Calendario : public ::testing::Test
{
protected:
    // The framework builds a new fixture for each test, so stopwatches started in one test are not
    // running in the next.
    TDtmGnLibre lib;
};

TEST_F(Calendario, ElModuloSeLlamaDtmGnLibre) { EXPECT_EQ(lib.objectName(), "DtmGnLibre"); }

// ---- DiasEntre / DiasEntreConsol ---------------------------------------------------------------------

struct CasoDias
{
    // Both dates belong to the span: the same day twice counts as 1. Under "A" real days are
    // counted, under "C" months of 30 days.
    TDateTime ini, fin;
    const char *calendario;
    // The two counts agree on ordinary spans. They part when the end comes before the start under
    // "A", where only diasEntre takes the absolute value, and in the February case.
    int diasEntre, consol;
};

// Under "C" the count is 30 for each month apart, plus end day minus start day, plus 1, after both
// days have been moved to their commercial limits. From 31 January to 1 March 2019 the start
// becomes 30, so 2 × 30 + 1 − 30 + 1 = 32. From 28 February to 31 March 2019 the start stays at 28
// and the end becomes 30, so 30 + 30 − 28 + 1 = 33.
TEST_F(Calendario, DiasEntreTablaDeCasos)
{
    const CasoDias casos[] = {
        {F(2019, 1, 1), F(2019, 12, 31), "C", 360, 360},
        {F(2019, 1, 1), F(2019, 12, 31), "A", 365, 365},
        {F(2020, 1, 1), F(2020, 12, 31), "A", 366, 366},
        {F(2019, 2, 1), F(2019, 2, 28), "C", 30, 30},
        {F(2020, 2, 1), F(2020, 2, 28), "C", 28, 28},
        {F(2020, 2, 1), F(2020, 2, 29), "C", 30, 30},
        {F(2019, 1, 15), F(2019, 2, 14), "C", 30, 30},
        {F(2019, 1, 31), F(2019, 3, 1), "C", 32, 32},
        {F(2019, 2, 28), F(2019, 3, 31), "C", 33, 33},
        {F(2019, 3, 31), F(2019, 4, 30), "C", 31, 31},
        {F(2019, 4, 1), F(2019, 4, 30), "C", 30, 30},
        {F(2019, 5, 1), F(2019, 5, 31), "C", 30, 30},
        {F(2019, 6, 5), F(2019, 6, 5), "C", 1, 1},
        {F(2019, 6, 5), F(2019, 6, 5), "A", 1, 1},
        {F(2019, 3, 31), F(2019, 3, 31), "C", 1, 1},
        // February case: a whole number of commercial months, no extra day; the consolidated count
        // keeps the 28 of the start.
        {F(2019, 2, 28), F(2020, 2, 28), "C", 360, 362},
        {F(2020, 2, 29), F(2021, 2, 27), "C", 360, 361},
        // Not the February case (the end is the last day itself).
        {F(2019, 2, 28), F(2020, 2, 29), "C", 363, 363},
        // Century years are leap years for the commercial month end.
        {F(2100, 2, 1), F(2100, 2, 28), "C", 28, 28},
        {F(1900, 2, 1), F(1900, 2, 28), "C", 28, 28},
        // End before start.
        {F(2019, 3, 10), F(2019, 3, 1), "A", 10, -8},
        {F(2019, 3, 10), F(2019, 3, 1), "C", -8, -8},
        {F(2019, 3, 2), F(2019, 3, 1), "A", 2, 0},
        // Only the first character counts, compared exactly.
        {F(2019, 1, 1), F(2019, 12, 31), "Comercial", 360, 360},
        {F(2019, 1, 1), F(2019, 12, 31), "c", 0, 0},
        {F(2019, 1, 1), F(2019, 12, 31), "a", 0, 0},
        {F(2019, 1, 1), F(2019, 12, 31), "X", 0, 0},
        {F(2019, 1, 1), F(2019, 12, 31), "", 0, 0},
    };
    for (const CasoDias &c : casos) {
        // Names the case in the failure output, since both checks run from the same line for the
        // whole table.
        SCOPED_TRACE(QStringLiteral("%1 a %2 en %3").arg(Texto(c.ini), Texto(c.fin), c.calendario).toStdString());
        EXPECT_EQ(lib.DiasEntre(c.ini, c.fin, c.calendario), c.diasEntre);
        EXPECT_EQ(lib.DiasEntreConsol(c.ini, c.fin, c.calendario), c.consol);
    }
}

TEST_F(Calendario, DiasEntreActualCuentaLaHora)
{
    // 1.75 days apart: the fraction is dropped after the absolute value.
    EXPECT_EQ(lib.DiasEntre(FH(2019, 1, 1, 6, 0), FH(2019, 1, 2, 18, 0), "A"), 2);
    // The start is 1.5 days after the end: the absolute value 1.5 drops to 1, and the inclusive
    // day makes 2.
    EXPECT_EQ(lib.DiasEntre(FH(2019, 1, 2, 12, 0), F(2019, 1, 1), "A"), 2);
    // Consolidated: end − start + 1 truncated toward zero: 1.5 − 2 + 1 = 0.5 → 0 and −0.5 → 0.
    EXPECT_EQ(lib.DiasEntreConsol(FH(2019, 1, 1, 12, 0), F(2019, 1, 1), "A"), 0);
    // 0 − 2.5 + 1 = −1.5, which truncates toward zero to −1; rounding down would give −2.
    EXPECT_EQ(lib.DiasEntreConsol(FH(2019, 1, 3, 12, 0), F(2019, 1, 1), "A"), -1);
}

TEST_F(Calendario, FebreroConHoraNoEsElCasoDeFebrero)
{
    // The February case needs both dates at midnight.
    EXPECT_EQ(lib.DiasEntre(F(2019, 2, 28), F(2020, 2, 28), "C"), 360);
    // Eight hours on the start are enough to leave the special case: the ordinary rule applies and
    // its inclusive day returns, 360 + 28 − 28 + 1 = 361.
    EXPECT_EQ(lib.DiasEntre(FH(2019, 2, 28, 8, 0), F(2020, 2, 28), "C"), 361);
}

TEST_F(Calendario, ResultadoDe16Bits)
{
    // 1 January 1900 to 31 December 1999 is 36524 days: stored in 16 bits it wraps to 36524 − 65536.
    EXPECT_EQ(lib.DiasEntre(F(1900, 1, 1), F(1999, 12, 31), "A"), std::int16_t(36524 - 65536));
    // A hundred commercial years are 100 × 360 = 36000 days, which also pass 32767 and wrap, to
    // −29536.
    EXPECT_EQ(lib.DiasEntre(F(1900, 1, 1), F(1999, 12, 31), "C"), std::int16_t(36000 - 65536));
    // The signed count is −36523 + 1 = −36522, below −32768, so it wraps upward to 29014: a
    // reversed span can come out positive.
    EXPECT_EQ(lib.DiasEntreConsol(F(1999, 12, 31), F(1900, 1, 1), "A"), std::int16_t(65536 - 36522));
    // The largest span that fits.
    EXPECT_EQ(lib.DiasEntre(F(2000, 1, 1), F(2000, 1, 1) + 32766, "A"), 32767);
    // 32767 days apart plus the inclusive day is 32768, one more than a signed 16-bit number
    // holds, so the sign flips.
    EXPECT_EQ(lib.DiasEntre(F(2000, 1, 1), F(2000, 1, 1) + 32767, "A"), -32768);
}

TEST_F(Calendario, FechasImposiblesFallanConErrorDeConversion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with any limit, so a plain range test would let it through; the
    // infinities and ±1e12 lie beyond both ends of the calendar.
    for (const double malo : {nan, inf, -inf, 1e12, -1e12}) {
        EXPECT_THROW(lib.DiasEntre(malo, F(2019, 1, 1), "A"), EConvertError);
        EXPECT_THROW(lib.DiasEntre(F(2019, 1, 1), malo, "C"), EConvertError);
        EXPECT_THROW(lib.DiasEntreConsol(malo, malo, "C"), EConvertError);
        EXPECT_THROW(lib.Year(malo), EConvertError);
        EXPECT_THROW(lib.SumaAFecha(1, u'D', malo, false), EConvertError);
        EXPECT_THROW(lib.SumaATiempo(1, u'H', malo), EConvertError);
        EXPECT_THROW(lib.TimeEllapsed(malo, 0), EConvertError);
        EXPECT_THROW(lib.FormatearFecha(malo, "dd/mm/yyyy"), EConvertError);
    }
    // Any calendar letter other than A and C is no error, whatever the dates.
    EXPECT_EQ(lib.DiasEntre(nan, nan, "X"), 0);
}

// ---- Month ends --------------------------------------------------------------------------------------

struct CasoLimite
{
    int y, m, d;
    // com is the day expected from the general limit and inic the one from the limit for a start
    // date. Both lower 31 to 30, but only com raises the last day of February to 30.
    int com, inic;
};

// The limits work on loose year, month and day numbers, which need not form a real date: 31 April
// is accepted and becomes 30. The last day of February depends on the year, so 28 becomes 30 in
// 2019 but stays 28 in 2020, where 29 is the last.
TEST_F(Calendario, LimitesDeMesComercial)
{
    const CasoLimite casos[] = {
        {2019, 1, 31, 30, 30},  {2019, 4, 30, 30, 30},  {2019, 4, 31, 30, 30}, {2019, 2, 28, 30, 28},
        {2020, 2, 28, 28, 28},  {2020, 2, 29, 30, 29},  {2100, 2, 29, 30, 29}, {2100, 2, 28, 28, 28},
        {2019, 3, 15, 15, 15},  {2019, 12, 31, 30, 30}, {2019, 2, 27, 27, 27},
    };
    for (const CasoLimite &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.y).arg(c.m).arg(c.d).toStdString());
        // The methods change their arguments in place, so the case is copied into 16-bit variables
        // that can be passed by reference.
        std::uint16_t y = c.y, m = c.m, d = c.d;
        lib.ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, c.com);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        // The first call may have changed the day, so it is restored before the second limit is
        // tried on the same date.
        d = c.d;
        lib.ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, c.inic);
    }
}

// Divisibility by 4 is the whole rule: 1900, 2100 and even year 0 pass, and 65535, the largest
// 16-bit year, leaves a remainder of 3.
TEST_F(Calendario, BisiestoSinExcepcionDeSiglo)
{
    for (const int y : {1900, 2000, 2020, 2100, 0, 4})
        EXPECT_TRUE(lib.EsBisiesto(y)) << y;
    for (const int y : {2019, 2021, 1901, 65535})
        EXPECT_FALSE(lib.EsBisiesto(y)) << y;
}

// ---- EncodeDateC -------------------------------------------------------------------------------------

struct CasoCodificar
{
    // The month may be zero, negative or above 12; it is carried into the year. The day has to lie
    // between 1 and 31.
    int ano, mes, dia;
    TDateTime esperado;
};

// The month is carried first and the day is lowered afterwards, against the month actually
// reached. Month 14 of 2019 is February 2020, so day 30 becomes 29 and not 28. Going back, month 0
// is December of the year before, and month −13 is 13 months before that December: November 2017.
TEST_F(Calendario, EncodeDateCLlevaMesesYAjustaDias)
{
    const CasoCodificar casos[] = {
        {2019, 13, 31, F(2020, 1, 31)}, {2019, 0, 15, F(2018, 12, 15)},  {2019, -1, 31, F(2018, 11, 30)},
        {2019, -13, 5, F(2017, 11, 5)}, {2019, -12, 5, F(2017, 12, 5)},  {2019, 2, 30, F(2019, 2, 28)},
        {2020, 2, 31, F(2020, 2, 29)},  {2019, 4, 31, F(2019, 4, 30)},   {2019, 11, 31, F(2019, 11, 30)},
        {2019, 25, 1, F(2021, 1, 1)},   {2019, 24, 1, F(2020, 12, 1)},   {2019, 12, 31, F(2019, 12, 31)},
        {2019, 1, 31, F(2019, 1, 31)},  {2019, 14, 30, F(2020, 2, 29)},
    };
    for (const CasoCodificar &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.ano).arg(c.mes).arg(c.dia).toStdString());
        EXPECT_EQ(lib.EncodeDateC(c.ano, c.mes, c.dia), c.esperado);
    }
}

TEST_F(Calendario, EncodeDateCDiaImposibleFalla)
{
    // Lowering to the month's end is only for days up to 31; outside 1 to 31 the day is rejected,
    // even in May, which has all 31.
    for (const int dia : {0, 32, -1, 32767, -32768})
        EXPECT_THROW(lib.EncodeDateC(2019, 5, dia), EConvertError) << dia;
    EXPECT_THROW(lib.EncodeDateC(0, 1, 1), EConvertError);
    // The month carries 2730 years, giving year 35497, far past the last year a date can hold. The
    // next call leaves the calendar at the other end.
    EXPECT_THROW(lib.EncodeDateC(32767, 32767, 1), EConvertError);
    EXPECT_THROW(lib.EncodeDateC(-32768, -32768, 1), EConvertError);
    // 1900 is a leap year for the library, not for the platform calendar: 29 February does not exist.
    EXPECT_THROW(lib.EncodeDateC(1900, 2, 30), EConvertError);
}

// ---- SumaAFecha / SumaAFechaComerc -------------------------------------------------------------------

struct CasoSuma
{
    int cantidad;
    // D is days, S weeks, M months, and A or Y years, in either case.
    char16_t unidad;
    TDateTime fecha;
    // Adds one more day: 0 days from 1 March with the adjustment gives 2 March.
    bool ajuste;
    TDateTime esperado;
};

// Months and years keep the day number where they can and lower it where the target month is
// shorter: 31 January plus one month is 28 February in 2019 and 29 February in 2020. Weeks are 7
// days. Going back works in the same way, so −32768 months, which are 2730 years and 8 months,
// lead from January 5000 to May 2269.
TEST_F(Calendario, SumaAFechaTablaDeCasos)
{
    const CasoSuma casos[] = {
        {1, u'm', F(2019, 1, 31), false, F(2019, 2, 28)},
        {1, u'M', F(2020, 1, 31), false, F(2020, 2, 29)},
        {1, u'M', F(2019, 1, 31), true, F(2019, 3, 1)},
        {-1, u'M', F(2019, 3, 31), false, F(2019, 2, 28)},
        {12, u'M', F(2019, 5, 15), false, F(2020, 5, 15)},
        {-13, u'M', F(2019, 1, 15), false, F(2017, 12, 15)},
        {1, u'A', F(2020, 2, 29), false, F(2021, 2, 28)},
        {1, u'y', F(2020, 2, 29), false, F(2021, 2, 28)},
        {-2, u'Y', F(2019, 6, 30), false, F(2017, 6, 30)},
        {10, u'D', F(2019, 12, 25), false, F(2020, 1, 4)},
        {-1, u'd', F(2019, 3, 1), false, F(2019, 2, 28)},
        {0, u'D', F(2019, 3, 1), true, F(2019, 3, 2)},
        {2, u'S', F(2019, 12, 25), false, F(2020, 1, 8)},
        {-1, u's', F(2019, 1, 3), false, F(2018, 12, 27)},
        // Months beyond the 16-bit month field: 32767 months are 2730 years and 7 months.
        {32767, u'M', F(5000, 1, 10), false, F(7730, 8, 10)},
        {-32768, u'M', F(5000, 1, 10), false, F(2269, 5, 10)},
    };
    for (const CasoSuma &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 desde %3").arg(c.cantidad).arg(QChar(c.unidad)).arg(Texto(c.fecha)).toStdString());
        // The text comparison gives a readable failure; the exact one that follows also catches a
        // leftover time of day.
        EXPECT_EQ(Texto(lib.SumaAFecha(c.cantidad, c.unidad, c.fecha, c.ajuste)), Texto(c.esperado));
        EXPECT_EQ(lib.SumaAFecha(c.cantidad, c.unidad, c.fecha, c.ajuste), c.esperado);
    }
}

// Days and weeks are added to the value itself, so 15:30 stays. Months and years build a new date
// from its parts, and the result is at midnight.
TEST_F(Calendario, SumaAFechaConservaOPierdeLaHora)
{
    const TDateTime conHora = FH(2019, 1, 10, 15, 30);
    EXPECT_EQ(lib.SumaAFecha(3, u'D', conHora, false), conHora + 3);
    EXPECT_EQ(lib.SumaAFecha(1, u'S', conHora, false), conHora + 7);
    EXPECT_EQ(lib.SumaAFecha(1, u'M', conHora, false), F(2019, 2, 10));
    EXPECT_EQ(lib.SumaAFecha(1, u'A', conHora, false), F(2020, 1, 10));
}

TEST_F(Calendario, UnidadInvalida)
{
    // H is valid for SumaATiempo but not here, and the others check digits, blanks, the null
    // character and characters beyond ASCII.
    for (const char16_t u : {u'X', u'H', u'0', u' ', u'\0', u'\xff', u'\x2603'}) {
        try {
            lib.SumaAFecha(1, u, F(2019, 1, 1), false);
            ADD_FAILURE() << "sin error para " << int(u);
        } catch (const EConvertError &) {
            ADD_FAILURE() << "error de conversion para la unidad";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Unidad de Tiempo inválida para la función SumaAFecha");
        }
        try {
            lib.SumaAFechaComerc(1, u, F(2019, 1, 1), false, u'C');
            ADD_FAILURE() << "sin error para " << int(u);
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Unidad de Tiempo inválida para la función SumaAFecha");
        }
    }
}

// The days from the start to the start plus the amount are looked through, both ends included, and
// each 31st found adds one day to the result. 30 January plus 3 is 2 February; 31 January lies
// between, so the answer is 3 February. From 1 July, 61 days end on 31 August, which counts
// together with 31 July: 2 September. Weeks and months do not look for 31sts, so one week from 28
// January is 4 February.
TEST_F(Calendario, SumaAFechaComercSaltaLosDias31)
{
    const CasoSuma casos[] = {
        {3, u'D', F(2019, 1, 30), false, F(2019, 2, 3)},
        {0, u'D', F(2019, 1, 31), false, F(2019, 2, 1)},
        {0, u'd', F(2019, 1, 30), false, F(2019, 1, 30)},
        {1, u'D', F(2019, 1, 30), false, F(2019, 2, 1)},
        {40, u'D', F(2019, 7, 1), false, F(2019, 8, 11)},
        // Through two 31sts (July and August); the days added for them are not examined again.
        {62, u'D', F(2019, 7, 1), false, F(2019, 9, 3)},
        {61, u'D', F(2019, 7, 1), false, F(2019, 9, 2)},
        // The adjustment moves the start onto the 31st.
        {0, u'D', F(2019, 1, 30), true, F(2019, 2, 1)},
        // A negative amount gives an empty range: plain days.
        {-5, u'D', F(2019, 2, 2), false, F(2019, 1, 28)},
        // Other units as SumaAFecha.
        {1, u'M', F(2019, 1, 31), false, F(2019, 2, 28)},
        {1, u'S', F(2019, 1, 28), false, F(2019, 2, 4)},
    };
    for (const CasoSuma &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 desde %3").arg(c.cantidad).arg(QChar(c.unidad)).arg(Texto(c.fecha)).toStdString());
        // The last argument is the calendar letter; with "C" the 31sts are skipped.
        EXPECT_EQ(Texto(lib.SumaAFechaComerc(c.cantidad, c.unidad, c.fecha, c.ajuste, u'C')), Texto(c.esperado));
    }
    // Calendar letter compared exactly: anything but "C" adds plain days.
    EXPECT_EQ(lib.SumaAFechaComerc(3, u'D', F(2019, 1, 30), false, u'c'), F(2019, 2, 2));
    EXPECT_EQ(lib.SumaAFechaComerc(3, u'D', F(2019, 1, 30), false, u'A'), F(2019, 2, 2));
}

// ---- SumaATiempo -------------------------------------------------------------------------------------

TEST_F(Calendario, SumaATiempo)
{
    // Milliseconds default to zero because only the L unit needs them.
    const auto T = [](int h, int m, int s, int ms = 0) { return EncodeTime(h, m, s, ms); };
    EXPECT_EQ(lib.SumaATiempo(90, u'M', T(10, 45, 0)), T(12, 15, 0));
    EXPECT_EQ(lib.SumaATiempo(90, u'm', T(10, 45, 0)), T(12, 15, 0));
    EXPECT_EQ(lib.SumaATiempo(2, u'H', T(10, 45, 0)), T(12, 45, 0));
    EXPECT_EQ(lib.SumaATiempo(75, u'S', T(10, 45, 0)), T(10, 46, 15));
    // 59.800 seconds plus 1.500 are 61.300, so a minute is carried and 1.300 remain.
    EXPECT_EQ(lib.SumaATiempo(1500, u'L', T(10, 45, 59, 800)), T(10, 46, 1, 300));
    EXPECT_EQ(lib.SumaATiempo(-15, u'M', T(10, 45, 0)), T(10, 30, 0));
    // Any other unit adds nothing; the date part is dropped.
    EXPECT_EQ(lib.SumaATiempo(5, u'X', F(2019, 5, 5) + T(8, 0, 0)), T(8, 0, 0));
    EXPECT_EQ(lib.SumaATiempo(1, u'H', F(2019, 5, 5) + T(8, 0, 0)), T(9, 0, 0));
    // Hours are not carried into days; a field below zero is impossible.
    EXPECT_THROW(lib.SumaATiempo(30, u'S', T(23, 59, 45)), EConvertError);
    EXPECT_THROW(lib.SumaATiempo(1, u'H', T(23, 0, 0)), EConvertError);
    EXPECT_THROW(lib.SumaATiempo(-1, u'H', T(0, 30, 0)), EConvertError);
    // Five seconds less ten falls before midnight, and there is no earlier hour to take from.
    EXPECT_THROW(lib.SumaATiempo(-10, u'S', T(0, 0, 5)), EConvertError);
    EXPECT_THROW(lib.SumaATiempo(-1, u'L', T(0, 0, 0)), EConvertError);
    // 32767 minutes are 546 hours and 7 minutes; the hour is out of range.
    EXPECT_THROW(lib.SumaATiempo(32767, u'M', T(0, 0, 0)), EConvertError);
}

// ---- First and last days -----------------------------------------------------------------------------

TEST_F(Calendario, PrimerosYUltimosDias)
{
    // An afternoon in a leap February shows two things at once: the results are at midnight, and
    // the month end is the 29th.
    const TDateTime d = FH(2020, 2, 10, 13, 0);
    EXPECT_EQ(lib.EneroPrimero(d), F(2020, 1, 1));
    EXPECT_EQ(lib.DiciembreUltimo(d), F(2020, 12, 31));
    EXPECT_EQ(lib.PrimerDiaDelMes(d), F(2020, 2, 1));
    EXPECT_EQ(lib.UltimoDiaDelMes(d), F(2020, 2, 29));
    // Real month ends follow the platform calendar, so February 1900 ends on the 28th, although
    // EsBisiesto calls 1900 a leap year.
    const struct { TDateTime fecha, ultimo; } casos[] = {
        {F(2019, 2, 1), F(2019, 2, 28)},  {F(2019, 1, 31), F(2019, 1, 31)}, {F(2019, 4, 15), F(2019, 4, 30)},
        {F(2019, 12, 31), F(2019, 12, 31)}, {F(1900, 2, 10), F(1900, 2, 28)}, {F(2000, 2, 10), F(2000, 2, 29)},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Texto(lib.UltimoDiaDelMes(c.fecha)), Texto(c.ultimo));
    EXPECT_EQ(lib.Year(d), 2020);
    EXPECT_EQ(lib.Month(d), 2);
    EXPECT_EQ(lib.Day(d), 10);
}

// ---- Names and elapsed time --------------------------------------------------------------------------

TEST_F(Calendario, NombreMes)
{
    EXPECT_EQ(lib.NombreMes(9, u'C'), "SEPTIEMBRE");
    EXPECT_EQ(lib.NombreMes(9, u'c'), "SEP");
    EXPECT_EQ(lib.NombreMes(1, u'C'), "ENERO");
    EXPECT_EQ(lib.NombreMes(12, u'X'), "DIC");
    EXPECT_EQ(lib.NombreMes(8, u'\0'), "AGO");
    for (const int m : {0, 13, -1, 32767, -32768})
        EXPECT_EQ(lib.NombreMes(m, u'C'), "") << m;
}

TEST_F(Calendario, TimeEllapsed)
{
    const TDateTime t0 = FH(2019, 1, 1, 8, 0);
    EXPECT_EQ(lib.TimeEllapsed(t0, t0), "0D:0H:0M:0S.");
    EXPECT_EQ(lib.TimeEllapsed(t0, FH(2019, 1, 1, 9, 5, 3)), "0D:1H:5M:3S.");
    EXPECT_EQ(lib.TimeEllapsed(t0, FH(2019, 1, 3, 10, 0, 59)), "2D:2H:0M:59S.");
    // Each part carries its own sign, so a reversed span prints a minus on hours, minutes and
    // seconds, while zero days stay unsigned.
    EXPECT_EQ(lib.TimeEllapsed(FH(2019, 1, 1, 9, 5, 3), t0), "0D:-1H:-5M:-3S.");
    // Fractions of a second are dropped, not rounded: 0.9 seconds still reads as 0S.
    EXPECT_EQ(lib.TimeEllapsed(t0, t0 + 0.9 / 86400), "0D:0H:0M:0S.");
}

// ---- Stopwatches -------------------------------------------------------------------------------------

TEST_F(Calendario, CronometrosEnTodoElRangoDeByte)
{
    const TDateTime antes = Now();
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int n = 0; n <= 255; ++n) {
        const TDateTime inicio = lib.Cronometro(std::uint8_t(n), u'I');
        EXPECT_GE(inicio, antes);
        EXPECT_LE(inicio, Now());
    }
    // A second pass over all 256 proves that each start was kept: a stopwatch still at zero would
    // read as tens of thousands of days, not less than an hour.
    for (int n = 0; n <= 255; ++n) {
        const TDateTime transcurrido = lib.GetTiempoCronometro(std::uint8_t(n));
        EXPECT_GE(transcurrido, 0);
        EXPECT_LT(transcurrido, 1.0 / 24);
    }
}

TEST_F(Calendario, CronometroNuncaIniciadoLeeDesdeCero)
{
    TDtmGnLibre otro;
    // An unstarted stopwatch counts from date zero, so its elapsed time is the present date
    // itself; the hour of margin covers the moment between the two clock readings.
    EXPECT_GE(otro.Cronometro(7, u'R'), Now() - 1.0 / 24);
    otro.IniciarCronometro(7);
    EXPECT_LT(otro.GetTiempoCronometro(7), 1.0 / 24);
    // Stopwatches are independent.
    EXPECT_GT(otro.GetTiempoCronometro(8), 1000);
}

TEST_F(Calendario, CronometroAccionInvalida)
{
    for (const char16_t a : {u'i', u'r', u'X', u'\0'}) {
        try {
            lib.Cronometro(1, a);
            ADD_FAILURE() << "sin error para " << int(a);
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Accion inválida para la función Cronometro");
        }
    }
}

} // namespace
} // namespace zelto
