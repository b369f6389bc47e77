// Commands of the toolbar and menus whose features (graphs, Word merges, rules, the Access
// export) come in later versions. Each one says so to the user; none pretends to have done its work.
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

void TfrmFormaMaestro::spAccessExportClick() { ComandoPendiente(QStringLiteral("Exportar a MS Access")); }
void TfrmFormaMaestro::SpdBttnGraphClick() { ComandoPendiente(QStringLiteral("Cubo / Gráficas")); }
void TfrmFormaMaestro::SpBAyudaClick() { ComandoPendiente(QStringLiteral("Combinación con Word")); }
void TfrmFormaMaestro::SBReglasClick() { ComandoPendiente(QStringLiteral("Reglas")); }

void TfrmFormaMaestro::Eliminar2Click() { ComandoPendiente(QStringLiteral("Graficas - Eliminar")); }
void TfrmFormaMaestro::EditarGraficaDinamicaClick() { ComandoPendiente(QStringLiteral("Graficas - Editar")); }
void TfrmFormaMaestro::ClickGraficaDinamica(const QString &) { ComandoPendiente(QStringLiteral("Graficas")); }
void TfrmFormaMaestro::EliminarCombinacionWord1Click() { ComandoPendiente(QStringLiteral("Combinacion con Word - Eliminar")); }
void TfrmFormaMaestro::EditarCombinacionWord1Click() { ComandoPendiente(QStringLiteral("Combinacion con Word - Editar")); }
void TfrmFormaMaestro::ClickCombinacionWord(const QString &) { ComandoPendiente(QStringLiteral("Combinacion con Word")); }


} // namespace zelto
