#include "suite/siblings/ZOprGrafica.h"

#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/siblings/BstrText.h"
#include "suite/siblings/grafica/AlmacenGraficas.h"
#include "suite/siblings/grafica/DlgGraficas.h"
#include "suite/siblings/grafica/FrmGrafica.h"
#include "suite/siblings/grafica/FuenteDataSet.h"

#include <QApplication>
#include <QInputDialog>
#include <algorithm>
#include <QTimer>
#include <QWidget>
#include <cstdio>

using namespace zelto;
using namespace zelto::grafica;

namespace {

// Climbs to the top-level window, so a dialog belongs to the whole form even when the id is that
// of an inner control. An id of 0 or one unknown to this process gives no parent.
QWidget *ventanaDe(uintptr_t ventana)
{
    QWidget *w = ventana ? QWidget::find(static_cast<WId>(ventana)) : nullptr;
    return w ? w->window() : nullptr;
}

//! Runs an entry: nothing escapes into the caller, an error reaches the user as a message.
template<typename F>
void entrada(uintptr_t ventana, F &&cuerpo)
{
    // A plain QCoreApplication is not enough for widgets, and without them the notice can only go
    // to stderr.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "ZOprGrafica: sin pantalla no se pueden mostrar gráficas\n");
        return;
    }
    // EAbort ends the entry silently. Handlers are tried in order, so it has to stay ahead of the
    // general ones.
    try {
        cuerpo(ventanaDe(ventana));
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        AvisarGrafica(ventanaDe(ventana), e.Message());
    } catch (const std::exception &e) {
        AvisarGrafica(ventanaDe(ventana), QString::fromLocal8Bit(e.what()));
    }
}

SDCOMConnection *conexionDe(void *conexion)
{
    if (!conexion)
        throw EDatabaseError(QStringLiteral("Falta la conexión con el servidor de aplicaciones."));
    // A void pointer carries no type, so the caller must hand over the address of the
    // SDCOMConnection itself; nothing here can detect another object.
    return static_cast<SDCOMConnection *>(conexion);
}

TDataSet *datosDe(void *dataSet)
{
    auto *d = static_cast<TDataSet *>(dataSet);
    // A missing dataset and a closed one get the same message, as the user's remedy is the same:
    // run the query first.
    if (!d || !d->Active())
        throw EDatabaseError(QStringLiteral("La selección de registros no está abierta: consulte primero los registros."));
    return d;
}

//! "Guardar gráfica" of a new graph: asks the name, saves under the next number.
void guardarNueva(FrmGrafica &ventana, AlmacenGraficas &almacen, const DefinicionGrafica &d)
{
    QInputDialog pregunta(&ventana);
    pregunta.setWindowTitle(QStringLiteral("Guardar gráfica"));
    pregunta.setLabelText(QStringLiteral("Nombre de la gráfica:"));
    pregunta.setTextValue(d.titulo);
    pregunta.setOkButtonText(QStringLiteral("&Aceptar"));
    pregunta.setCancelButtonText(QStringLiteral("&Cancelar"));
    // The box is as wide as a long name needs (the names are read whole, in the menus too).
    pregunta.resize(std::max(460, pregunta.fontMetrics().horizontalAdvance(d.titulo) + 120), pregunta.sizeHint().height());
    if (pregunta.exec() != QDialog::Accepted)
        return;
    const QString nombre = pregunta.textValue();
    const int numero = almacen.Insertar(nombre, d.ToJson());
    InformarGrafica(&ventana, QStringLiteral("La gráfica quedó guardada con el número %1.").arg(numero));
}

} // namespace

extern "C" {

void FGenerarGrafica(uintptr_t Ventana, void *Conexion, void *DataSet, const char16_t *Programa, const char16_t *Usuario)
{
    entrada(Ventana, [&](QWidget *padre) {
        AlmacenGraficas almacen(conexionDe(Conexion), WideToQString(Programa), WideToQString(Usuario));
        FuenteDataSet fuente(datosDe(DataSet));
        FrmGrafica ventana(fuente, padre);
        // Every save here inserts: saving twice asks for a name twice and stores two graphs.
        ventana.AlGuardar = [&](const DefinicionGrafica &d) { guardarNueva(ventana, almacen, d); };
        ventana.exec();
    });
}

void FEliminarGraficaDinamica(uintptr_t Ventana, void *Conexion, const char16_t *Programa)
{
    entrada(Ventana, [&](QWidget *padre) {
        AlmacenGraficas almacen(conexionDe(Conexion), WideToQString(Programa));
        // No dataset is needed, as the dialog works on the stored definitions alone.
        DlgGraficas dialogo(almacen, DlgGraficas::Modo::Eliminar, padre);
        dialogo.exec();
    });
}

void FEditarGraficaDinamica(uintptr_t Ventana, void *Conexion, const char16_t *Programa)
{
    entrada(Ventana, [&](QWidget *padre) {
        AlmacenGraficas almacen(conexionDe(Conexion), WideToQString(Programa));
        DlgGraficas dialogo(almacen, DlgGraficas::Modo::Editar, padre);
        dialogo.exec();
    });
}

void FAbrirGraficaDinamica(uintptr_t Ventana, void *Conexion, int16_t Numero, const char16_t *Programa, void *DataSet)
{
    entrada(Ventana, [&](QWidget *padre) {
        AlmacenGraficas almacen(conexionDe(Conexion), WideToQString(Programa));
        const GraficaGuardada g = almacen.Leer(Numero);
        FuenteDataSet fuente(datosDe(DataSet));
        FrmGrafica ventana(fuente, padre);
        ventana.setWindowTitle(QStringLiteral("%1 %2").arg(g.numero).arg(g.nombre));
        const DefinicionGrafica d = g.definicion.isEmpty() ? DefinicionGrafica() : DefinicionGrafica::FromJson(g.definicion);
        // Saving from a saved graph keeps it up to date under its own number and name.
        ventana.AlGuardar = [&](const DefinicionGrafica &nueva) {
            almacen.Actualizar(g.numero, g.nombre, nueva.ToJson());
            InformarGrafica(&ventana, QStringLiteral("La gráfica %1 quedó actualizada.").arg(g.numero));
        };
        const QStringList faltan = ventana.SetDefinicion(d);
        if (!faltan.isEmpty()) {
            QTimer::singleShot(0, &ventana, [&ventana, faltan] {
                AvisarGrafica(&ventana, (faltan.size() == 1 ? QStringLiteral("La selección actual no tiene la columna %1 que usa la gráfica guardada; se muestra el resto de la gráfica.")
                                                            : QStringLiteral("La selección actual no tiene las columnas %1 que usa la gráfica guardada; se muestra el resto de la gráfica."))
                                            .arg(QStringLiteral("\"") + faltan.join(QStringLiteral("\", \"")) + QStringLiteral("\"")));
            });
        }
        ventana.exec();
    });
}

} // extern "C"
