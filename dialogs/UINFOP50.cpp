// TFrmInfoP50: the progress window (layout in UINFOP50.ui).
#include "dialogs/UINFOP50.h"

#include "ui_UINFOP50.h"

#include "platform/core/Formatting.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"

#include <QScreen>
#include <QStyle>
#include <cmath>

namespace zelto {

// The clock defaults to Now and is read only through m_reloj, so a replaced clock governs the item
// time and the run time alike. The last line paints the bar green, the colour Inicializar also
// starts from.
TFrmInfoP50::TFrmInfoP50(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFrmInfoP50>()), m_reloj([] { return Now(); })
{
    ui->setupUi(this);
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so there is no close box; BSalir takes its place, and Inicializar and Finalizar
    // decide when it is enabled.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(507, 181);
    ui->SBVerDetalles->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->BDetenerProceso->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    ui->BSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(ui->BDetenerProceso, &QToolButton::clicked, this, guarded([this] { BDetenerProcesoClick(); }, ui->BDetenerProceso));
    connect(ui->BSalir, &QToolButton::clicked, this, guarded([this] { BSalirClick(); }, ui->BSalir));
    connect(ui->SBVerDetalles, &QToolButton::clicked, this, guarded([this] { SBVerDetallesClick(); }, ui->SBVerDetalles));
    pintarBarra(QColor(0, 255, 0));
}

TFrmInfoP50::~TFrmInfoP50() = default;

QFrame *TFrmInfoP50::PSuperior() const { return ui->PSuperior; }
QGroupBox *TFrmInfoP50::GBTiempos() const { return ui->GBTiempos; }
QWidget *TFrmInfoP50::PSuperior1() const { return ui->PSuperior1; }
QLabel *TFrmInfoP50::LNombreItemActual() const { return ui->LNombreItemActual; }
QLabel *TFrmInfoP50::LItemActual() const { return ui->LItemActual; }
QLabel *TFrmInfoP50::LMensajeDelProceso() const { return ui->LMensajeDelProceso; }
QLabel *TFrmInfoP50::LUltimoError() const { return ui->LUltimoError; }
QLabel *TFrmInfoP50::LNumeroDeErroresProducidos() const { return ui->LNumeroDeErroresProducidos; }
QLabel *TFrmInfoP50::LUltimoTiempo() const { return ui->LUltimoTiempo; }
QLabel *TFrmInfoP50::LTiempoTranscurrido() const { return ui->LTiempoTranscurrido; }
QProgressBar *TFrmInfoP50::GBarraDeAvance() const { return ui->GBarraDeAvance; }
QToolButton *TFrmInfoP50::SBVerDetalles() const { return ui->SBVerDetalles; }
QToolButton *TFrmInfoP50::BDetenerProceso() const { return ui->BDetenerProceso; }
QToolButton *TFrmInfoP50::BSalir() const { return ui->BSalir; }

// An empty function brings back the current time. It must not be stored as it comes, because
// m_reloj is called without a check and an empty std::function throws.
void TFrmInfoP50::SetReloj(std::function<TDateTime()> reloj)
{
    m_reloj = reloj ? std::move(reloj) : std::function<TDateTime()>([] { return Now(); });
}

// A TDateTime counts days, hence the factor of 86400000 milliseconds: a difference of 0.00002 days
// gives 1728. Rounding absorbs the inexact fraction, and a clock set back during the run gives 0,
// not a negative span.
qint64 TFrmInfoP50::milisegundosDesde(TDateTime inicio) const
{
    return std::max<qint64>(0, std::llround((m_reloj() - inicio) * 86400000.0));
}

// Each unit is cut down to its own remainder: 3725250 ms is 62 minutes, shown as 2, then 5 seconds
// and 250 milliseconds, "2m:5s:250ms".
QString TFrmInfoP50::TextoTiempoItem(qint64 milisegundos)
{
    const qint64 minutos = (milisegundos / 60000) % 60;
    const qint64 segundos = (milisegundos / 1000) % 60;
    return QStringLiteral("%1m:%2s:%3ms").arg(minutos).arg(segundos).arg(milisegundos % 1000);
}

// Hours are not wrapped, so a run of 90000 seconds reads "25h:00m:00s". Milliseconds are cut off,
// not rounded: 3725250 gives "1h:02m:05s".
QString TFrmInfoP50::TextoTiempoTotal(qint64 milisegundos)
{
    const qint64 segundos = milisegundos / 1000;
    return QStringLiteral("%1h:%2m:%3s")
        .arg(segundos / 3600)
        .arg((segundos / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

// Keeps the colour for ColorBarra, since the style sheet holds it only as text such as "#00ff00".
void TFrmInfoP50::pintarBarra(const QColor &color)
{
    m_colorBarra = color;
    ui->GBarraDeAvance->setStyleSheet(QStringLiteral("QProgressBar { border: 0px; background: palette(window); }"
                                                     "QProgressBar::chunk { background-color: %1; }")
                                          .arg(color.name()));
}

void TFrmInfoP50::mostrarNumero()
{
    ui->LItemActual->setText(QStringLiteral("%1 de %2").arg(FItemActual).arg(FItemsAProcesar));
}

void TFrmInfoP50::Inicializar(int pCantidadDeRegistros, bool pResetAll)
{
    // 1
    NombreItemActual(QString());
    FItemsAProcesar = pCantidadDeRegistros;
    // The nameless item started above was counted as one; going back to 0 makes the first real
    // item number 1.
    FItemActual = 0;
    mostrarNumero();
    // 2
    if (pResetAll) {
        FNumeroDeErroresProducidos = 0;
        ui->LNumeroDeErroresProducidos->setText(QStringLiteral("0"));
        ui->LUltimoError->clear();
        ui->LUltimoTiempo->setText(QStringLiteral("00m:00s:00ms"));
        ui->LTiempoTranscurrido->setText(QStringLiteral("0h:00m:00s"));
        ui->BSalir->setEnabled(false);
        ui->BDetenerProceso->setEnabled(true);
        // The nameless item above may already have taken a start time. Clearing the flag lets the
        // first real item start the run's clock.
        FHoraDeInicioTransAsignada = false;
        FContinuarProceso = true;
    }
    // 3
    ui->LMensajeDelProceso->clear();
    // A bar of no items would show Qt's busy animation: it keeps one step, never reached.
    ui->GBarraDeAvance->setRange(0, std::max(pCantidadDeRegistros, 1));
    ui->GBarraDeAvance->setValue(0);
    // 4: without items there is no half way; the first step already reaches red.
    FColorRojo = 0;
    FColorVerde = 255;
    pintarBarra(QColor(int(FColorRojo), int(FColorVerde), 0));
    // Each half of the run moves one colour through its 255 levels. With 10 items the step is 51:
    // items 1 to 5 raise red from 0 to 255, items 6 to 10 lower green from 255 to 0.
    FPasosDeColor = pCantidadDeRegistros > 0 ? 255.0 / (pCantidadDeRegistros / 2.0) : 255.0;
    // 5
    if (!isVisible()) {
        // The window is centred only when it opens; a later Inicializar leaves a visible one where
        // the user put it.
        if (QScreen *pantalla = screen())
            move(pantalla->availableGeometry().center() - rect().center());
        show();
    }
    raise();
    // Paints at once, because the calling process goes on working without returning to the event
    // loop.
    repaint();
}

void TFrmInfoP50::iniciarItem(const QString &nombre, int numero)
{
    ui->LNombreItemActual->setText(nombre);
    FItemActual = numero;
    mostrarNumero();
    // One reading serves both start times, so the first item and the run begin at the same
    // instant.
    const TDateTime ahora = m_reloj();
    if (!FHoraDeInicioTransAsignada) {
        FHoraDeInicioTrans = ahora;
        FHoraDeInicioTransAsignada = true;
    }
    FHoraDeInicioItem = ahora;
    // The stop button can be pressed between items.
    Application().ProcessMessages();
}

// The automatic number follows the last one given: after item 7 was started by number, the next is
// 8.
void TFrmInfoP50::NombreItemActual(const QString &Value) { iniciarItem(Value, FItemActual + 1); }
void TFrmInfoP50::NombreItemActual(const QString &Value, int pInRegActu) { iniciarItem(Value, pInRegActu); }

void TFrmInfoP50::EmpleadoActual(double pIdentificacion, const QString &pNombre)
{
    // This text also heads the item's errors, since UltimoError reads it back from the label.
    NombreItemActual(FormatFloat(QStringLiteral("0"), pIdentificacion) + QStringLiteral("   ") + pNombre);
}

void TFrmInfoP50::EmpleadoActual(double pIdentificacion, const QString &pNombre, int pInRegActu)
{
    NombreItemActual(FormatFloat(QStringLiteral("0"), pIdentificacion) + QStringLiteral("   ") + pNombre, pInRegActu);
}

void TFrmInfoP50::terminarItem(int posicion)
{
    ui->LUltimoTiempo->setText(TextoTiempoItem(milisegundosDesde(FHoraDeInicioItem)));
    ui->LTiempoTranscurrido->setText(TextoTiempoTotal(milisegundosDesde(FHoraDeInicioTrans)));
    QProgressBar *barra = ui->GBarraDeAvance;
    // QProgressBar ignores a value outside its range, so without the clamp item 12 of 10 would
    // leave the bar where it was instead of full.
    barra->setValue(std::clamp(posicion, barra->minimum(), barra->maximum()));
    // The maximum cannot be 0 here because Inicializar keeps it at 1 or more.
    const double avance = double(barra->value()) / double(barra->maximum());
    // The colour moves one step per call, however far the position jumped. Exactly half, such as 5
    // of 10, still belongs to the red side.
    if (avance > 0.5)
        FColorVerde = std::max(0.0, FColorVerde - FPasosDeColor);
    else
        FColorRojo = std::min(255.0, FColorRojo + FPasosDeColor);
    pintarBarra(QColor(int(FColorRojo), int(FColorVerde), 0));
}

void TFrmInfoP50::ItemActualTerminado() { terminarItem(ui->GBarraDeAvance->value() + 1); }
void TFrmInfoP50::EmpleadoActualTerminado() { ItemActualTerminado(); }
void TFrmInfoP50::EmpleadoActualTerminado(int pInRegActu) { terminarItem(pInRegActu); }

void TFrmInfoP50::MensajeDelProceso(const QString &Value)
{
    // After a stop request the stopping notice stays on screen.
    if (FContinuarProceso)
        ui->LMensajeDelProceso->setText(Value);
}

void TFrmInfoP50::UltimoError(const QString &Value)
{
    if (Value.isEmpty()) {
        ui->LUltimoError->clear();
        return;
    }
    ui->LUltimoError->setText(ui->LNombreItemActual->text() + QStringLiteral(": ") + Value);
    ++FNumeroDeErroresProducidos;
    ui->LNumeroDeErroresProducidos->setText(QString::number(FNumeroDeErroresProducidos));
}

void TFrmInfoP50::Finalizar()
{
    // Without a started item there is no start time to measure from, so the total is shown as
    // zero.
    ui->LTiempoTranscurrido->setText(TextoTiempoTotal(FHoraDeInicioTransAsignada ? milisegundosDesde(FHoraDeInicioTrans) : 0));
    if (FContinuarProceso)
        ui->LMensajeDelProceso->setText(QStringLiteral("PROCESO TERMINADO"));
    ui->BSalir->setEnabled(true);
    ui->BDetenerProceso->setEnabled(false);
    pintarBarra(QColor(0, 0, 255));
}

void TFrmInfoP50::BDetenerProcesoClick()
{
    // This only records the request. The work ends when the caller next polls ContinuarProceso,
    // and events reach this handler while iniciarItem processes messages.
    ui->LMensajeDelProceso->setText(QStringLiteral("DETENIENDO EL PROCESO..."));
    FContinuarProceso = false;
}

void TFrmInfoP50::BSalirClick() { close(); }

void TFrmInfoP50::SBVerDetallesClick()
{
    FVerDetalles = !FVerDetalles;
    // The heights come from maximumHeight, which hiding a panel does not change, so unfolding adds
    // back exactly what folding took. The details start visible, so the first click folds them.
    const int alto = ui->PSuperior->maximumHeight() + ui->PSuperior1->maximumHeight();
    const int altoTiempos = ui->PSuperior1->maximumHeight();
    const int signo = FVerDetalles ? 1 : -1;
    ui->PSuperior->setVisible(FVerDetalles);
    ui->PSuperior1->setVisible(FVerDetalles);
    ui->GBTiempos->setFixedHeight(ui->GBTiempos->maximumHeight() + signo * altoTiempos);
    // The dialog has a fixed size, so a plain resize would be held to the old height.
    setFixedHeight(height() + signo * alto);
}

} // namespace zelto
