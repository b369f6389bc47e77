#pragma once
// TFrmInfoP50 (unit UINFOP50): the progress window of long operations. It only displays: the calling
// process starts it with Inicializar, reports each item (NombreItemActual or EmpleadoActual, then
// ItemActualTerminado), its messages and errors, polls ContinuarProceso after each item and ends with
// Finalizar. The bar turns from green through yellow to red as the work advances, and blue at the end.
//
//   TFrmInfoP50 info(owner);
//   info.Inicializar(total, true);
//   for (...) { info.NombreItemActual(nombre); ...; info.ItemActualTerminado(); if (!info.ContinuarProceso()) break; }
//   info.Finalizar();

#include "platform/core/DateTime.h"

#include <QColor>
#include <QDialog>
#include <functional>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace Ui {
class TFrmInfoP50;
}

namespace zelto {

class TFrmInfoP50 : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmInfoP50(QWidget *owner = nullptr);
    ~TFrmInfoP50() override;

    //! Prepares the run of `pCantidadDeRegistros` items and shows the window. With `pResetAll` false the
    //! error count, the last error, the stop request and the run's start time of the previous run stay.
    void Inicializar(int pCantidadDeRegistros, bool pResetAll);
    //! Starts the next item (numbered automatically), or item number `pInRegActu`.
    void NombreItemActual(const QString &Value);
    void NombreItemActual(const QString &Value, int pInRegActu);
    //! Starts an item named "identification   name".
    void EmpleadoActual(double pIdentificacion, const QString &pNombre);
    void EmpleadoActual(double pIdentificacion, const QString &pNombre, int pInRegActu);
    //! The current item is done: times, the bar (by one, or to `pInRegActu`) and its colour advance.
    void ItemActualTerminado();
    void EmpleadoActualTerminado();
    void EmpleadoActualTerminado(int pInRegActu);
    //! Shows a process message (ignored once a stop was requested).
    void MensajeDelProceso(const QString &Value);
    //! Shows an error of the current item and counts it; an empty text clears the line.
    void UltimoError(const QString &Value);
    //! The run is over: exit available, stop not, the bar blue.
    void Finalizar();
    //! False once the user asked to stop.
    bool ContinuarProceso() const { return FContinuarProceso; }

    int ItemActual() const { return FItemActual; }
    int ItemsAProcesar() const { return FItemsAProcesar; }
    int NumeroDeErroresProducidos() const { return FNumeroDeErroresProducidos; }
    bool VerDetalles() const { return FVerDetalles; }
    QColor ColorBarra() const { return m_colorBarra; }
    //! The clock the times are read from (the current time unless replaced, e.g. by a test).
    void SetReloj(std::function<TDateTime()> reloj);

    // Components, by their names.
    QFrame *PSuperior() const;
    QGroupBox *GBTiempos() const;
    QWidget *PSuperior1() const;
    QLabel *LNombreItemActual() const;
    QLabel *LItemActual() const;
    QLabel *LMensajeDelProceso() const;
    QLabel *LUltimoError() const;
    QLabel *LNumeroDeErroresProducidos() const;
    QLabel *LUltimoTiempo() const;
    QLabel *LTiempoTranscurrido() const;
    QProgressBar *GBarraDeAvance() const;
    QToolButton *SBVerDetalles() const;
    QToolButton *BDetenerProceso() const;
    QToolButton *BSalir() const;

    // Handlers of the buttons.
    void BDetenerProcesoClick();
    void BSalirClick();
    void SBVerDetallesClick();

    //! "2m:5s:30ms": minutes (hours dropped), seconds and milliseconds of a span of milliseconds.
    static QString TextoTiempoItem(qint64 milisegundos);
    //! "0h:02m:05s": hours, minutes and seconds of a span of milliseconds.
    static QString TextoTiempoTotal(qint64 milisegundos);

private:
    void iniciarItem(const QString &nombre, int numero);
    void terminarItem(int posicion);
    void mostrarNumero();
    void pintarBarra(const QColor &color);
    qint64 milisegundosDesde(TDateTime inicio) const;

    std::unique_ptr<Ui::TFrmInfoP50> ui;
    std::function<TDateTime()> m_reloj;
    QColor m_colorBarra;

    bool FContinuarProceso = true;
    int FItemActual = 0;
    int FItemsAProcesar = 0;
    bool FHoraDeInicioTransAsignada = false;
    TDateTime FHoraDeInicioTrans = 0;
    TDateTime FHoraDeInicioItem = 0;
    int FNumeroDeErroresProducidos = 0;
    bool FVerDetalles = true;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
};

} // namespace zelto
