#pragma once
// TDtmNmDipre: the pre-pensioner register's data module. It holds the client datasets of the master
// table NM_DIPRE, its consultation history NM_DDIPR and their lookups, and the rules that act on them
// as dataset and field event handlers.
//
// The datasets reach the application server through the module form's connection (SetConexion); the
// company, the user, the scratch dataset and the report dialog's values come through the two
// interfaces of INmDipreContexto.h; every lookup of a single row goes through DtmGnLibre's ReConsultar.
//
// Files: DNmDipre.cpp (datasets and wiring), DNmDipreMaestro.cpp (master rules),
// DNmDipreHistorico.cpp (history rules); the report run and report rows live with the reports
// (ReporteNmDipreEjecucion.cpp).

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "prepension/INmDipreContexto.h"
#include "prepension/ProyeccionNmDipre.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zelto {

class IRemoteServer;
class TConsultaEnMemoria;
class TDtmGnLibre;

class TDtmNmDipre : public QObject
{
    Q_OBJECT

public:
    //! Builds the datasets with their fields and events (closed), then runs DataModuleCreate.
    explicit TDtmNmDipre(QObject *owner = nullptr);
    ~TDtmNmDipre() override;

    // ---- What the module wires in ----------------------------------------------------------------

    //! The module form's connection, given to every dataset of this module. Not owned.
    void SetConexion(IRemoteServer *conexion);
    IRemoteServer *Conexion() const { return m_conexion; }
    //! The general library. Not owned. When none was given, the sibling "DtmGnLibre" of the same owner.
    void SetGnLibre(TDtmGnLibre *gnLibre) { m_gnLibre = gnLibre; }
    TDtmGnLibre *GnLibre() const;
    //! The module form. Not owned.
    void SetContexto(INmDipreContexto *contexto) { m_contexto = contexto; }
    INmDipreContexto *Contexto() const { return m_contexto; }
    //! The report options dialog. Not owned.
    void SetReporteContexto(INmDipreReporteContexto *reporte) { m_reporte = reporte; }
    INmDipreReporteContexto *ReporteContexto() const { return m_reporte; }

    // ---- Components (owned by the data module; objectName = component name) ----------------------

    SClientDataSet *QryNmDipre = nullptr;      //!< master rows (DtsPNmDipre)
    SClientDataSet *QryNmDdipr = nullptr;      //!< history of the current master row (DtsPNmDdipr)
    SClientDataSet *QryNmDdiprIns = nullptr;   //!< the history row of one date (DtsPNmDdiprIns)
    SClientDataSet *QryNmContr = nullptr;      //!< one contract (DtsPNmContr)
    SClientDataSet *QryNmContrNro = nullptr;   //!< an employee's contracts in states A, P, J, B (DtsPNmContrNro)
    SClientDataSet *QryNmCuent = nullptr;      //!< a contract's pension-fund affiliations (DtsPNmCuent)
    SClientDataSet *QryNmEntid = nullptr;      //!< one pension fund (DtsPNmEntid)
    SClientDataSet *QryBiEmple = nullptr;      //!< one employee (DtsPBiEmple)
    SClientDataSet *QryBiCargo = nullptr;      //!< one position (DtsPBiCargo)
    SClientDataSet *QryGnEmpre = nullptr;      //!< the current company (DtsPGnEmprel)
    SClientDataSet *QryNmRereg = nullptr;      //!< one pension regime (DtsPQryNmRereg)
    SClientDataSet *QryNmSemre = nullptr;      //!< a regime's weeks per year and sex (DtsPNmSemre)
    SClientDataSet *QryNmEmreg = nullptr;      //!< the regime of a contract (DtsPNmEmreg)
    SClientDataSet *QryNmAviso = nullptr;      //!< what the notification job told of a contract (DtsPNmAviso)
    SClientDataSet *QryNmDipreRpt = nullptr;   //!< report rows (DtsPNmDipreRpt)
    TDataSource *DtsNmDDipr = nullptr;         //!< presents QryNmDdipr to the detail grid

    //! The condition part of the report query, cut from the master query's command text.
    QString gStWhere;
    //! Rows of the last report run whose dates the calendar could not count ("employee-contract"), in
    //! report order; they print without weeks and decision.
    QStringList gSlSinCalcular;

    // ---- Master rules (DNmDipreMaestro.cpp) -------------------------------------------------------

    //! Installs QryNmDipreAfterScroll as the master dataset's AfterScroll handler.
    void DataModuleCreate(QObject *Sender);
    void QryNmDipreNewRecord(TDataSet *DataSet);
    void QryNmDipreAfterEdit(TDataSet *DataSet);
    void QryNmDipreAfterScroll(TDataSet *DataSet);
    //! Refuses to delete a master row that still has history.
    void QryNmDipreBeforeDelete(TDataSet *DataSet);
    void QryNmDipreCalcFields(TDataSet *DataSet);
    //! A new identification on a row without contract number must have a qualifying contract.
    void QryNmDipreCOD_EMPLValidate(TField *Sender);
    //! A changed identification brings in the contract number and internal code of its first contract.
    void QryNmDipreCOD_EMPLChange(TField *Sender);
    void QryNmDipreReconcileError(TDataSet *DataSet, const EReconcileError &E, TUpdateKind UpdateKind,
                                  TReconcileAction &Action);

    // ---- History rules (DNmDipreHistorico.cpp) ----------------------------------------------------

    //! The next consecutive number of a master row's history: the stored maximum plus 1, or 1.
    std::int32_t CalculaRMT(double pCodEmpr, const QString &pNroCont);
    void QryNmDdiprNewRecord(TDataSet *DataSet);
    void QryNmDdiprInsNewRecord(TDataSet *DataSet);
    void QryNmDdiprAfterEdit(TDataSet *DataSet);
    void QryNmDdiprInsAfterEdit(TDataSet *DataSet);
    void QryNmDdiprCalcFields(TDataSet *DataSet);
    //! Computes SEM_COZE, the weeks from the contract start to the consultation date being accepted.
    void QryNmDdiprFEC_CONSValidate(TField *Sender);
    void QryNmDdiprInsFEC_CONSValidate(TField *Sender);
    //! Records (or renews) the consultation of the current report row at the cut-off date, when the
    //! report dialog asks for it.
    void Actualizarhistorico();

    // ---- Reports (ReporteNmDipreEjecucion.cpp) ----------------------------------------------------

    void GenerarReporte();
    void QryNmDipreRptCalcFields(TDataSet *DataSet);
    void frxRptEstandarGetValue(const QString &VarName, Variant &Value);
    void frxRptPrepensionGetValue(const QString &VarName, Variant &Value);
    void frxRptPenCompartidoGetValue(const QString &VarName, Variant &Value);

    // ---- Shared helpers of the rules --------------------------------------------------------------

    //! The current company code as an integer; EConvertError with a clear message when the module form
    //! holds none or not a number.
    int CodigoEmpresa() const;
    //! The user code of the module form.
    QString CodigoUsuario() const;
    //! The server's date-time (remote function BuscarFechaServidor).
    TDateTime FechaServidor();
    //! ReConsultar of the general library: loads a lookup dataset for its parameter values, in order.
    void ReConsultar(SClientDataSet *pDataset, const QVector<Variant> &pVaParametros);
    //! A lookup of a report row: the dataset on the row found (the lookup's own or the report's copy
    //! in memory), or nullptr when there is none.
    TDataSet *BuscarReporte(SClientDataSet *pDataset, const QVector<Variant> &pVaParametros);
    //! Reads the lookups of the open report rows (employees, contracts, positions, AFP affiliations and
    //! entities, regimes) of the current company once, for BuscarReporte until SoltarBusquedasReporte;
    //! each row still gets what its own lookup would give.
    void CargarBusquedasReporte();
    //! The same for the block of report rows QryNmDipreRpt holds: the employees, contracts and
    //! affiliations of the block's employees (read again for each block), the rest once per run.
    void CargarBusquedasBloque();
    void SoltarBusquedasReporte();
    //! The lookups held in memory (for the benchmarks and tests), empty between runs.
    const std::vector<std::unique_ptr<TConsultaEnMemoria>> &BusquedasReporte() const { return m_busquedas; }
    //! Whole years of a 360-day calendar from the day after the birth date to `fecha`; Null when the
    //! span does not fit the library's 16-bit day count.
    Variant EdadComercial(TDateTime fechaNacimiento, TDateTime fecha) const;
    //! Weeks from the contract start to `fecha`, truncated to tenths, exactly (currency); fails with a
    //! clear message when the span does not fit the 16-bit day count.
    Currency SemanasCotizadas(TDateTime inicioContrato, TDateTime fecha) const;
    //! The weeks up to a report's cut-off (SemanasAlCorteEn); fails as SemanasCotizadas does.
    Currency SemanasAlCorte(TDateTime inicioContrato, TDateTime corte) const;
    //! The general library's commercial day count, for the rules that take one.
    TContadorDias ContadorDiasComerciales() const;
    //! The regime's requirements and weeks-per-year schedule into `datos` (none when the company has no
    //! such regime), through the lookups of the current company.
    void LeerRegimenProyeccion(const Variant &codRegi, TDatosProyeccion &datos);
    //! The text of an affiliation regime code: "C" "Ley 100", "E" "Pensionado Empresa", else empty.
    static QString TextoRegimen(const QString &regAfil);

private:
    INmDipreContexto &contexto() const;
    //! CargarBusquedasReporte and CargarBusquedasBloque: `deLasFilas` limits the employees, contracts and
    //! affiliations read (empty: all of the company's); `cubrir` says they are only the report rows' own.
    void cargarBusquedas(const QString &deLasFilas, bool cubrir, bool bloque);
    void crearDatasets();
    void conectarEventos();
    //! Audit columns of a row entering insert ("A") or edit ("M").
    void marcarAuditoria(TDataSet *dataSet, const QString &estado);
    //! Reloads QryNmDdipr for a master row; leaves it open (even when the row has no identification).
    void cargarHistorico(TDataSet *maestro);
    //! The qualifying contracts of an employee, first row current; false when there is none.
    bool buscarContratos(const Variant &codEmpl);
    //! New history row filled from `origen` (the master row or the report row).
    void nuevoHistorico(TDataSet *historico, TDataSet *origen);
    //! SEM_COZE of a history row from its contract and the new consultation date.
    void calcularSemanas(TField *fecCons);

    IRemoteServer *m_conexion = nullptr;
    TDtmGnLibre *m_gnLibre = nullptr;
    INmDipreContexto *m_contexto = nullptr;
    INmDipreReporteContexto *m_reporte = nullptr;
    std::vector<std::unique_ptr<TConsultaEnMemoria>> m_busquedas;
};

//! The text of an identification for SQL: a plain decimal number ("12345678", "1.5"); EConvertError
//! when it is not a finite number.
QString NumeroSql(double valor);

//! The date a field holds; nothing when it is empty or its text is no date (a stored row written by
//! hand, a column of another program): such a row is one the rules cannot count, not a failure.
std::optional<TDateTime> FechaDeCampo(const TField &campo);

} // namespace zelto
