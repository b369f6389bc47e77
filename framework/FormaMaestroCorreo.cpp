// Mail to the selection: handed to the suite's mail library (libZOpCorreo), loaded on first use,
// with the form's connection so that what it reads runs under the user's session.
#include "framework/FormaMaestro.h"

#include "framework/FrmCliAncestro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/ExportarLibro.h"
#include "platform/io/DynLib.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/siblings/ZOpCorreo/ZOpCorreo.h"

#include <QPointer>
#include <QVariant>

namespace zelto {

namespace {
using FGenerarCorreoFn = void (*)(uintptr_t, void *, const char16_t *, const char16_t *, const char16_t *, const char16_t *);
const char16_t *utf16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }
} // namespace

void TfrmFormaMaestro::Correo2Click() { SpdBttnCorreoClick(); }

void TfrmFormaMaestro::SpdBttnCorreoClick()
{
    const CursorNormalAlSalir cursor;
    if (!gHZOpCorreo) {
        gHZOpCorreo = LibreriaHermana(QStringLiteral("ZOpCorreo.dll"));
        if (!gHZOpCorreo)
            throw Exception(QStringLiteral("No se ha sido posible cargar la librería de Correos: ZOpCorreo.dll."));
    }
    auto generar = gHZOpCorreo->Function<FGenerarCorreoFn>("FGenerarCorreo");
    if (!generar)
        return;
    auto *maestro = qobject_cast<TClientDataSet *>(Maestro());
    const QString comando = maestro ? maestro->CommandText() : QString();
    IRemoteServer *conexion = DCOMCnction;
    const WId ventana = VentanaDialogos();
    // The command text has no display labels: the library reads the grid's headings off the window.
    struct Etiquetas
    {
        QPointer<QWidget> ventana;
        ~Etiquetas()
        {
            if (ventana)
                ventana->setProperty(ZOPCORREO_ETIQUETAS, QVariant());
        }
    } publicadas{QWidget::find(ventana)};
    if (publicadas.ventana && Maestro())
        publicadas.ventana->setProperty(ZOPCORREO_ETIQUETAS, EtiquetasVisibles(*Maestro()));
    generar(static_cast<uintptr_t>(ventana), conexion, utf16(gStCodiProg), utf16(gStCodiUsua), utf16(gStClaveUsua),
            utf16(comando));
}

} // namespace zelto
