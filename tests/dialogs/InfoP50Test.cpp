// The progress window: the bar's colours through a run, the stop request, a second run without reset,
// the times it shows and the details toggle.
#include "dialogs/UINFOP50.h"

#include "platform/core/DateTime.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// One millisecond as a fraction of a day, the unit in which TDateTime counts; a day has 86400000
// of them.
constexpr double kMs = 1.0 / 86400000.0;

// Walks a complete run in the order a caller uses: Inicializar, then for each item its name, a
// message and its end, and last Finalizar. The two buttons swap roles at the end: stopping is
// possible during the run, leaving after it.
TEST(InfoP50Test, FourItemsTurnTheBarFromGreenThroughYellowToRedAndBlueAtTheEnd)
{
    TFrmInfoP50 info;
    info.Inicializar(4, true);
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Información del Proceso"));
    EXPECT_EQ(info.LItemActual()->text(), QStringLiteral("0 de 4"));
    EXPECT_EQ(info.ColorBarra(), QColor(0, 255, 0));
    EXPECT_TRUE(info.BDetenerProceso()->isEnabled());
    EXPECT_FALSE(info.BSalir()->isEnabled());
    // Red rises during the first half and green falls during the second. After 1 of 4 items red is
    // at half of 255, cut to 127; after 2 both are full, which is yellow; after 4 only red is
    // left.
    const QColor esperados[] = {QColor(127, 255, 0), QColor(255, 255, 0), QColor(255, 127, 0), QColor(255, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        info.NombreItemActual(QStringLiteral("Registro %1").arg(i + 1));
        EXPECT_EQ(info.LItemActual()->text(), QStringLiteral("%1 de 4").arg(i + 1));
        EXPECT_EQ(info.LNombreItemActual()->text(), QStringLiteral("Registro %1").arg(i + 1));
        info.MensajeDelProceso(QStringLiteral("trabajando"));
        info.ItemActualTerminado();
        EXPECT_EQ(info.ColorBarra(), esperados[i]) << i;
        EXPECT_EQ(info.GBarraDeAvance()->value(), i + 1);
    }
    EXPECT_EQ(info.LMensajeDelProceso()->text(), QStringLiteral("trabajando"));
    info.Finalizar();
    EXPECT_EQ(info.LMensajeDelProceso()->text(), QStringLiteral("PROCESO TERMINADO"));
    EXPECT_EQ(info.ColorBarra(), QColor(0, 0, 255));
    EXPECT_FALSE(info.BDetenerProceso()->isEnabled());
    EXPECT_TRUE(info.BSalir()->isEnabled());
    QTest::mouseClick(info.BSalir(), Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
}

// An item number may be given or left out. After item 5 was named explicitly, the next call
// without a number has to continue at 6.
TEST(InfoP50Test, ExplicitItemNumbersAndEmployeeNames)
{
    TFrmInfoP50 info;
    info.Inicializar(120, true);
    // The identification is passed as a double and must appear as whole digits, with no decimals
    // or exponent.
    info.EmpleadoActual(79123456.0, QStringLiteral("ANA PÉREZ"), 5);
    EXPECT_EQ(info.LNombreItemActual()->text(), QStringLiteral("79123456   ANA PÉREZ"));
    EXPECT_EQ(info.LItemActual()->text(), QStringLiteral("5 de 120"));
    info.EmpleadoActualTerminado(5);
    EXPECT_EQ(info.GBarraDeAvance()->value(), 5);
    info.EmpleadoActual(7, QStringLiteral("LUIS"));
    EXPECT_EQ(info.LItemActual()->text(), QStringLiteral("6 de 120"));
    info.UltimoError(QStringLiteral("sin contrato"));
    EXPECT_EQ(info.LUltimoError()->text(), QStringLiteral("7   LUIS: sin contrato"));
    EXPECT_EQ(info.LNumeroDeErroresProducidos()->text(), QStringLiteral("1"));
    // An empty text clears the error shown without counting as a new one, so the total stays at 1.
    info.UltimoError(QString());
    EXPECT_EQ(info.LUltimoError()->text(), QString());
    EXPECT_EQ(info.NumeroDeErroresProducidos(), 1);
}

// Once a stop is requested, neither a later message nor Finalizar may replace the stopping text,
// though Finalizar still enables the exit button.
TEST(InfoP50Test, AStopRequestFreezesTheMessagesAndOutlivesFinalizar)
{
    TFrmInfoP50 info;
    info.Inicializar(3, true);
    info.NombreItemActual(QStringLiteral("uno"));
    QTest::mouseClick(info.BDetenerProceso(), Qt::LeftButton);
    EXPECT_FALSE(info.ContinuarProceso());
    EXPECT_EQ(info.LMensajeDelProceso()->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
    info.MensajeDelProceso(QStringLiteral("otro mensaje"));
    info.ItemActualTerminado();
    info.Finalizar();
    EXPECT_EQ(info.LMensajeDelProceso()->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
    EXPECT_TRUE(info.BSalir()->isEnabled());
}

// The second argument decides what a new run inherits. With false the error count, the last error
// and the stop request survive, while the item counter, the bar's colour and the message start
// afresh; with true everything checked here is cleared.
TEST(InfoP50Test, InicializarWithoutResetKeepsTheErrorsAndTheStopOfThePreviousRun)
{
    TFrmInfoP50 info;
    info.Inicializar(2, true);
    info.NombreItemActual(QStringLiteral("uno"));
    info.UltimoError(QStringLiteral("falló"));
    info.BDetenerProcesoClick();
    info.Finalizar();

    info.Inicializar(5, false);
    EXPECT_EQ(info.NumeroDeErroresProducidos(), 1);
    EXPECT_EQ(info.LNumeroDeErroresProducidos()->text(), QStringLiteral("1"));
    EXPECT_EQ(info.LUltimoError()->text(), QStringLiteral("uno: falló"));
    // The earlier stop still holds, so a caller's loop that tests ContinuarProceso would end at
    // once.
    EXPECT_FALSE(info.ContinuarProceso());
    EXPECT_EQ(info.LItemActual()->text(), QStringLiteral("0 de 5"));
    EXPECT_EQ(info.ColorBarra(), QColor(0, 255, 0));
    EXPECT_EQ(info.LMensajeDelProceso()->text(), QString());
    // Still finished: the exit button stays as the last run left it.
    EXPECT_TRUE(info.BSalir()->isEnabled());

    info.Inicializar(5, true);
    EXPECT_EQ(info.NumeroDeErroresProducidos(), 0);
    EXPECT_EQ(info.LUltimoError()->text(), QString());
    EXPECT_TRUE(info.ContinuarProceso());
    EXPECT_FALSE(info.BSalir()->isEnabled());
    EXPECT_EQ(info.LUltimoTiempo()->text(), QStringLiteral("00m:00s:00ms"));
    EXPECT_EQ(info.LTiempoTranscurrido()->text(), QStringLiteral("0h:00m:00s"));
}

TEST(InfoP50Test, TimesOfTheItemAndOfTheRun)
{
    TFrmInfoP50 info;
    TDateTime ahora = EncodeDate(2025, 3, 4) + EncodeTime(8, 0, 0, 0);
    // The clock is replaced by one that reads `ahora` by reference, so the test moves time by
    // changing the variable and needs no waiting.
    info.SetReloj([&] { return ahora; });
    info.Inicializar(2, true);
    info.NombreItemActual(QStringLiteral("largo"));
    // An item of more than an hour shows only its minutes, seconds and milliseconds.
    ahora += (3600000 + 2 * 60000 + 5000 + 30) * kMs;
    // The item took 1 h 2 min 5 s 30 ms. Its own text leaves the hour out, and the run's total
    // keeps it.
    info.ItemActualTerminado();
    EXPECT_EQ(info.LUltimoTiempo()->text(), QStringLiteral("2m:5s:30ms"));
    EXPECT_EQ(info.LTiempoTranscurrido()->text(), QStringLiteral("1h:02m:05s"));
    info.NombreItemActual(QStringLiteral("corto"));
    ahora += 7 * kMs;
    info.ItemActualTerminado();
    EXPECT_EQ(info.LUltimoTiempo()->text(), QStringLiteral("0m:0s:7ms"));
    ahora += 59000 * kMs;
    info.Finalizar();
    // The total runs up to Finalizar and includes the time after the last item: 3725030 + 7 +
    // 59000 = 3784037 ms, which is 1 h 3 min 4 s with the rest cut off.
    EXPECT_EQ(info.LTiempoTranscurrido()->text(), QStringLiteral("1h:03m:04s"));
}

// The starting heights are kept so that a second click can be checked to restore them exactly.
TEST(InfoP50Test, TheDetailsButtonHidesAndShowsBothPanels)
{
    TFrmInfoP50 info;
    info.Inicializar(1, true);
    const int alto = info.height();
    const int altoTiempos = info.GBTiempos()->height();
    EXPECT_EQ(alto, 181);
    EXPECT_EQ(info.width(), 507);
    EXPECT_TRUE(info.VerDetalles());
    QTest::mouseClick(info.SBVerDetalles(), Qt::LeftButton);
    EXPECT_FALSE(info.VerDetalles());
    EXPECT_FALSE(info.PSuperior()->isVisible());
    EXPECT_FALSE(info.PSuperior1()->isVisible());
    // The window loses 89 and the height of PSuperior1, whereas the times box below loses the
    // latter alone.
    EXPECT_EQ(info.height(), alto - 89 - info.PSuperior1()->maximumHeight());
    EXPECT_EQ(info.GBTiempos()->maximumHeight(), altoTiempos - info.PSuperior1()->maximumHeight());
    QTest::mouseClick(info.SBVerDetalles(), Qt::LeftButton);
    EXPECT_TRUE(info.PSuperior()->isVisible());
    EXPECT_EQ(info.height(), alto);
    EXPECT_EQ(info.GBTiempos()->maximumHeight(), altoTiempos);
}

// With no items there is no proportion to compute, yet the run must still finish in blue like any
// other.
TEST(InfoP50Test, ARunOfNoItemsNeitherDividesByZeroNorSpins)
{
    TFrmInfoP50 info;
    info.Inicializar(0, true);
    EXPECT_EQ(info.LItemActual()->text(), QStringLiteral("0 de 0"));
    // A range of 0 to 0 would be Qt's busy indicator.
    EXPECT_GT(info.GBarraDeAvance()->maximum(), 0);
    info.Finalizar();
    EXPECT_EQ(info.ColorBarra(), QColor(0, 0, 255));
}

TEST(InfoP50Test, TimeTexts)
{
    struct Caso { qint64 ms; const char *item, *total; };
    // The item text has no padding and drops whole hours: 3659999 ms gives 0m:59s:999ms. The total
    // pads minutes and seconds, cuts the milliseconds and does not turn hours into days, so 25
    // hours stay 25h.
    for (const Caso &c : {Caso{0, "0m:0s:0ms", "0h:00m:00s"}, Caso{125030, "2m:5s:30ms", "0h:02m:05s"},
                          Caso{3600000 + 59999, "0m:59s:999ms", "1h:00m:59s"}, Caso{25 * 3600000LL, "0m:0s:0ms", "25h:00m:00s"}}) {
        EXPECT_EQ(TFrmInfoP50::TextoTiempoItem(c.ms), QString::fromLatin1(c.item)) << c.ms;
        EXPECT_EQ(TFrmInfoP50::TextoTiempoTotal(c.ms), QString::fromLatin1(c.total)) << c.ms;
    }
}

} // namespace
