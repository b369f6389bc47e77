#include "suite/siblings/ZOpCorreo/ZOpCorreo.h"

#include "platform/remote/RemoteServer.h"
#include "platform/ui/Dialogs.h"
#include "suite/siblings/ZOpCorreo/FrmCorreo.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace {
QString texto(const char16_t *t) { return t ? QString::fromUtf16(t) : QString(); }
} // namespace

extern "C" {

void FGenerarCorreo(uintptr_t Ventana, void *Conexion, const char16_t *Programa, const char16_t *Usuario,
                    const char16_t *Clave, const char16_t *Comando)
{
    (void)Clave;
    if (!qApp)
        return;
    try {
        QWidget *padre = Ventana ? QWidget::find(static_cast<WId>(Ventana)) : nullptr;
        zelto::TFrmCorreo ventana(padre);
        std::optional<QVariantMap> etiquetas;
        if (const QVariant publicadas = padre ? padre->property(ZOPCORREO_ETIQUETAS) : QVariant();
            publicadas.typeId() == QMetaType::QVariantMap)
            etiquetas = publicadas.toMap();
        ventana.Iniciar(static_cast<zelto::IRemoteServer *>(Conexion), texto(Programa), texto(Usuario), texto(Comando), etiquetas);
        ventana.exec();
    } catch (const zelto::Exception &e) {
        zelto::MessageBox(e.Message(), QStringLiteral("Correo Electrónico"), zelto::MB_OK | zelto::MB_ICONERROR);
    } catch (const std::exception &e) {
        zelto::MessageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Correo Electrónico"), zelto::MB_OK | zelto::MB_ICONERROR);
    }
}

} // extern "C"
