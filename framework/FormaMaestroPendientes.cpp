// Commands of the toolbar and menus whose features (grid clipboard and colours, exports, filters,
// group changes, dynamic reports, Word merges, mail, rules) come in later versions. Each one
// says so to the user; none pretends to have done its work.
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
void TfrmFormaMaestro::LogRegistro1Click() { ComandoPendiente(QStringLiteral("Borrado en Grupo - Log Registro")); }
void TfrmFormaMaestro::LogGeneral1Click() { ComandoPendiente(QStringLiteral("Borrado en Grupo - Log General")); }
void TfrmFormaMaestro::LogRegistro2Click() { ComandoPendiente(QStringLiteral("Actualizacion en Grupo - Log Registro")); }
void TfrmFormaMaestro::LogGeneral2Click() { ComandoPendiente(QStringLiteral("Actualizacion en Grupo - Log General")); }
void TfrmFormaMaestro::Correo2Click() { ComandoPendiente(QStringLiteral("Correo Electrónico")); }
void TfrmFormaMaestro::SpdBttnReportesClick() { ComandoPendiente(QStringLiteral("Reportes Dinámicos")); }
void TfrmFormaMaestro::SpBAyudaClick() { ComandoPendiente(QStringLiteral("Combinación con Word")); }
void TfrmFormaMaestro::SBReglasClick() { ComandoPendiente(QStringLiteral("Reglas")); }

void TfrmFormaMaestro::HerramientaClick(const QString &herramienta, const QString &accion)
{
    ComandoPendiente(herramienta + QStringLiteral(" - ") + accion);
}

void TfrmFormaMaestro::EliminarReportesDinamicos1Click() { ComandoPendiente(QStringLiteral("Reportes - Eliminar")); }
void TfrmFormaMaestro::EditarReporteDinamicos1Click() { ComandoPendiente(QStringLiteral("Reportes - Editar")); }
void TfrmFormaMaestro::ClickReporteDinamico(const QString &) { ComandoPendiente(QStringLiteral("Reportes")); }
void TfrmFormaMaestro::EliminarCombinacionWord1Click() { ComandoPendiente(QStringLiteral("Combinacion con Word - Eliminar")); }
void TfrmFormaMaestro::EditarCombinacionWord1Click() { ComandoPendiente(QStringLiteral("Combinacion con Word - Editar")); }
void TfrmFormaMaestro::ClickCombinacionWord(const QString &) { ComandoPendiente(QStringLiteral("Combinacion con Word")); }

// Start-up steps of those features: until they exist there is nothing to prepare.
void TfrmFormaMaestro::LlenarListaActualizacion() {}
void TfrmFormaMaestro::ConstruirMenusHerramientas() {}
void TfrmFormaMaestro::CrearMenuReportes() {}
void TfrmFormaMaestro::CrearMenuGraficas() {}
void TfrmFormaMaestro::CrearMenuWord() {}
void TfrmFormaMaestro::CrearMenuReglas() {}

} // namespace zelto
