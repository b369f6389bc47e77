// Commands of the toolbar and menus whose features (rules) come in later versions. Each one says so
// to the user; none pretends to have done its work.
#include "framework/FormaMaestro.h"

#include "platform/ui/Dialogs.h"

namespace zelto {

void TfrmFormaMaestro::ComandoPendiente(const QString &comando)
{
    QString nombre = comando;
    nombre.remove(QLatin1Char('&'));
    MessageBox(QStringLiteral("La opción \"") + nombre + QStringLiteral("\" todavía no está disponible en esta versión del programa."),
               Application().Title, MB_OK | MB_ICONINFORMATION);
}

void TfrmFormaMaestro::SBReglasClick() { ComandoPendiente(QStringLiteral("Reglas")); }

} // namespace zelto
