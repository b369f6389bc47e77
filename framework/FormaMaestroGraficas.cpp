// The graph commands of the master form: the suite's graphs library (libZOprGrafica), loaded on first use
// and kept for the life of the form, is handed the connection, the master dataset and the program code;
// the graphs menu is built again after a new, delete or edit command.
#include "framework/FormaMaestro.h"

#include "platform/data/ClientDataSet.h"
#include "platform/io/DynLib.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/siblings/ZOprGrafica.h"

namespace zelto {

namespace {

using FGenerarGraficaFn = void (*)(uintptr_t, void *, void *, const char16_t *, const char16_t *);
//! FEliminarGraficaDinamica and FEditarGraficaDinamica: the program's list of graphs.
using FListaGraficasFn = void (*)(uintptr_t, void *, const char16_t *);
using FAbrirGraficaDinamicaFn = void (*)(uintptr_t, void *, int16_t, const char16_t *, void *);

const char16_t *utf16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

} // namespace

DynLib *TfrmFormaMaestro::LibreriaGraficas()
{
    if (!gHZOprGrafica) {
        gHZOprGrafica = LibreriaHermana(QStringLiteral("ZOprGrafica.dll"));
        // The handle stays empty, so the next command tries again.
        if (!gHZOprGrafica)
            throw EInOutError(QStringLiteral("No se ha sido posible cargar la librería Gráficos: ZOprGrafica.dll."));
    }
    return gHZOprGrafica;
}

SDCOMConnection *TfrmFormaMaestro::ConexionMaestro() const
{
    // The master dataset's own connection; the form's when the dataset has none of that kind.
    if (auto *cds = qobject_cast<TClientDataSet *>(Maestro()))
        if (auto *conexion = dynamic_cast<SDCOMConnection *>(cds->RemoteServer()))
            return conexion;
    return DCOMCnction;
}

void TfrmFormaMaestro::SpdBttnGraphClick()
{
    const CursorNormalAlSalir cursor;
    auto generar = LibreriaGraficas()->Function<FGenerarGraficaFn>("FGenerarGrafica");
    if (!generar)
        return;
    generar(static_cast<uintptr_t>(VentanaDialogos()), ConexionMaestro(), Maestro(), utf16(gStCodiProg), utf16(gStCodiUsua));
    CrearMenuGraficas();
}

void TfrmFormaMaestro::ComandoListaGraficas(const char *entrada)
{
    const CursorNormalAlSalir cursor;
    auto comando = LibreriaGraficas()->Function<FListaGraficasFn>(entrada);
    if (!comando)
        return;
    comando(static_cast<uintptr_t>(VentanaDialogos()), ConexionMaestro(), utf16(gStCodiProg));
    CrearMenuGraficas();
}

void TfrmFormaMaestro::Eliminar2Click() { ComandoListaGraficas("FEliminarGraficaDinamica"); }

void TfrmFormaMaestro::EditarGraficaDinamicaClick() { ComandoListaGraficas("FEditarGraficaDinamica"); }

void TfrmFormaMaestro::ClickGraficaDinamica(const QString &pStCaption)
{
    const CursorNormalAlSalir cursor;
    auto abrir = LibreriaGraficas()->Function<FAbrirGraficaDinamicaFn>("FAbrirGraficaDinamica");
    if (!abrir)
        return;
    const int numero = NumeroDeMenu(pStCaption);
    if (numero < -32768 || numero > 32767)
        throw EConvertError(QStringLiteral("'%1' no es un número de gráfica válido").arg(numero));
    abrir(static_cast<uintptr_t>(VentanaDialogos()), ConexionMaestro(), static_cast<int16_t>(numero), utf16(gStCodiProg), Maestro());
}

} // namespace zelto
