#pragma once
// Dynamic reports: the template every automatic layout starts from (frxRptInicial), the automatic
// layout itself (FormaQuickDesigner), the variables and the function offered to report authors, and the
// small rules of the designer dialog (columns offered, the default number of a new report).
// Positions and sizes are given in the older designer's report units (96 to the inch) and kept in
// millimetres by our engine.

#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QVector>
#include <memory>

namespace zelto {

class SClientDataSet;
class TDataSet;
class TField;

inline const QString kDsQryGnEmpre = QStringLiteral("QryGnEmpre");
inline const QString kDsQryDatos = QStringLiteral("QryDatos");
inline const QString kBandaMasterData1 = QStringLiteral("MasterData1");
inline const QString kBandaHeader1 = QStringLiteral("Header1");
//! RUT_DREP of the reports made by the designer dialog.
inline const QString kRutaPlantillaDinamica = QStringLiteral("PLANTILLA DINAMICA FASTREPORTS");
//! The most columns the automatic layout places.
constexpr int kMaximoCamposAutomaticos = 13;
//! Above this many columns the page turns landscape.
constexpr int kMaximoCamposVertical = 9;
//! Height of the heading and data cells, report units.
constexpr double kAltoCeldaAutomatica = 15.12;

//! Report units (96 to the inch) from millimetres.
constexpr double UnidadesDesdeMm(double mm) { return mm / 25.4 * 96.0; }
//! Font points from the older designer's pixel heights (96 to the inch).
constexpr double PuntosDesdePixeles(double pixels) { return pixels * 72.0 / 96.0; }

//! A column chosen for the layout: its display label and its field name.
struct TColumnaDinamica
{
    QString etiqueta;
    QString campo;
};

//! The template frxRptInicial: letter page with 10 mm margins, the company heading, the silver column
//! header, the empty data band and the footer; the report variables declared in their two groups.
std::unique_ptr<TReportDefinition> CrearPlantillaInicial();
//! Landscape above nine columns.
TPageOrientation OrientacionAutomatica(int columnas);
//! The printable width of the page in report units, divided among the columns.
double AnchoColumnaAutomatica(const TReportPage &page, int columnas);
//! The automatic layout: a copy of the template with one heading cell in "Header1" and one data cell
//! in "MasterData1" per column. Fails with the 13-column message, building nothing.
std::unique_ptr<TReportDefinition> FormaQuickDesigner(const TReportDefinition &plantilla,
                                                      const QVector<TColumnaDinamica> &columnas);
//! A name no object of the definition has yet: the prefix followed by the first free number.
QString NombreObjetoUnico(const TReportDefinition &definition, const QString &prefijo);

//! The fields of the dataset a report may list: visible (unless `soloVisibles` is false: Word merges
//! offer hidden ones too), never CAS_CONT, and the company and audit columns only for auditors. In
//! field order.
QList<TField *> CamposReporteDinamico(const TDataSet &dataSet, bool usuarioAuditor, bool soloVisibles = true);
//! The number a new report gets by default: the count of reports + 1, raised past numbers in use.
int NumeroReporteSugerido(const QList<int> &numerosExistentes);
//! The number a definition saved for a form gets: one above the highest stored, 1 when there is none.
//! `sql` selects that highest as MAXIMO for the form given in the parameter `parametro`; it runs on
//! `consulta`, which is left closed.
int SiguienteNumeroForma(SClientDataSet &consulta, const QString &sql, const QString &parametro, const QString &forma);
//! "Reporte Dinámico " followed by the number.
QString NombreReporteSugerido(int numero);

//! What the value handler answers, by the exact variable name.
struct TValoresReporteDinamico
{
    QString codigoUsuario;
    QString codigoPrograma;
    QString tituloModulo;
};
//! User functions of the dynamic reports (frxRptDesignUserFunction): "ValorEscrito", in any case, gives
//! MontoALetras of its first argument as a real number; other names give Empty.
Variant ValorFuncionDinamica(const QString &nombre, const QVector<Variant> &argumentos);
//! The function "ValorEscrito" (category "Funciones Zelto"), evaluated by ValorFuncionDinamica.
TReportFunction FuncionValorEscrito();
//! Value handler of the report variables (frxRptDesignGetValue); names not its own stay Empty.
void ValorVariableDinamica(const TValoresReporteDinamico &valores, const QString &nombre, Variant &valor);
//! Registers "ValorEscrito" and installs the value handler on a report.
void PrepararReporteDinamico(TReport &report, const TValoresReporteDinamico &valores);

} // namespace zelto
