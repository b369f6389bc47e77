#pragma once
// TfrmFormaMaestro (unit Ugnnorma): the master form every module screen of the suite is built on.
// It starts the session when first shown (connection, login, launch hand-off, permissions, companies,
// the master dataset), guards the editing of the master dataset, changes the company, offers every
// command of the framework in its toolbar and menus, and shows every error that reaches it.
//
// The module form derives from it: before the start-up it binds dtsFrm and DBQbe1 to its master
// dataset and sets gStCodiProg (override FormShow, then call the base one). The .cpp is split by
// feature: FormaMaestro.cpp (form definition), FormaMaestroArranque.cpp (start-up, close, resize),
// FormaMaestroPermisos.cpp, FormaMaestroMenus.cpp (toolbar, menus, keys), FormaMaestroEdicion.cpp
// (guards), FormaMaestroEmpresa.cpp (company change), FormaMaestroErrores.cpp (errors, modal, help),
// FormaMaestroGrupo.cpp (group delete and update), FormaMaestroGraficas.cpp (graphs library),
// FormaMaestroPendientes.cpp (commands whose features come later).

#include "framework/FormaMaestroGrupo.h"
#include "framework/FrmCliAncestro.h"
#include "framework/Ugnnorma.h"
#include "dialogs/UINFOP50.h"
#include "platform/data/DataSet.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TDBNavigator.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTableView;
class QToolButton;
class QWidget;

namespace zelto {

class TReport;

class DynLib;
class SClientDataSet;
class SDCOMConnection;
class TClientDataSet;
class TDataSource;
class TDBEdit;
class TDBRadioGroup;
class TZDatasetLog;
class TZNavegador;
class TZNotas;
class TZSDBQbe;
class TZeltoDBgrid;
class TZsCmbCodigo;
class TFrmCrearWord;

//! How the start-up ended.
enum class TEstadoArranque {
    NoIniciado,   //!< not shown yet
    Detenido,     //!< stopped by an error (shown through the error display)
    Rechazado,    //!< access refused: the application was asked to terminate
    SinEmpresas,  //!< no company permission: the form stays without data
    Listo,        //!< master dataset open
};

//! A registration of ListaBeforePost: a dataset and the BeforePost it had before.
struct TRegistroBeforePost
{
    QPointer<TDataSet> DataSet;
    TDataSetNotifyEvent Anterior;
};

class TfrmFormaMaestro : public TFrmCliAncestro
{
    Q_OBJECT

public:
    explicit TfrmFormaMaestro(QWidget *owner = nullptr);
    ~TfrmFormaMaestro() override;

    // ---- Components of the form definition (names as the form declares them) -----------------------

    SDCOMConnection *DCOMCnction = nullptr;
    TDataSource *dtsFrm = nullptr;
    TZSDBQbe *DBQbe1 = nullptr;
    TZNavegador *ZNvgdrFrm = nullptr;
    TZNotas *NotasZelto = nullptr;
    TZsCmbCodigo *cmbEmpresa = nullptr;
    TZDatasetLog *ZDtstLgFrm = nullptr;
    SClientDataSet *CdsGnEmpre = nullptr;
    SClientDataSet *CdsGnUempr = nullptr;
    SClientDataSet *CdsTemporal = nullptr;
    SClientDataSet *CdsTmpExpExcel = nullptr;
    SClientDataSet *CdsExpExcel = nullptr;

    // Top band and toolbar
    QWidget *PnlMenu = nullptr;
    QWidget *PnlZelto = nullptr;
    QLabel *ImgZelto = nullptr;
    QToolButton *SpdBttnCorreo = nullptr;
    QToolButton *SpeedButton2 = nullptr;   //!< copy record
    QToolButton *SpeedButton4 = nullptr;   //!< paste record
    QToolButton *spbReporte = nullptr;
    QToolButton *spbPreview = nullptr;
    QToolButton *SpeedButton1 = nullptr;   //!< grid / form view
    QToolButton *SpdBttnGraph = nullptr;
    QToolButton *SpdBttnReportes = nullptr;
    QToolButton *SpBAyuda = nullptr;       //!< Word merge
    QToolButton *SpExportaExcel = nullptr;
    QToolButton *spAccessExport = nullptr;
    QToolButton *TBtnFiltro = nullptr;
    QMenu *PpFiltro = nullptr;
    QToolButton *SpFiltroFecha = nullptr;
    QWidget *PnlFecFilt = nullptr;
    // Audit-date filter controls, created at start-up (CrearFiltroFecha)
    QLineEdit *EdtFecIfil = nullptr;
    QLineEdit *EdtFecFfil = nullptr;
    QToolButton *SpFecFiltr = nullptr;
    QList<QIcon> ImageList1;               //!< the filter button's image ("EJECFILTRO")
    QToolButton *SBReglas = nullptr;
    QToolButton *SBReglasInactivo = nullptr;

    // Main menu
    QMenuBar *MMnFrm = nullptr;
    QMenu *MnuArchivo = nullptr;
    QAction *PresentacionPreliminar1 = nullptr;
    QAction *PrepararPagina1 = nullptr;
    QAction *Imprimir1 = nullptr;
    QAction *GenerarReportes1 = nullptr;
    QMenu *MnuEdicion = nullptr;
    QAction *CortarRegistro1 = nullptr;
    QAction *CopiarRegistro1 = nullptr;
    QAction *PegarRegistro1 = nullptr;
    QAction *QBE1 = nullptr;
    QAction *Tabla1 = nullptr;
    QMenu *BorradoenGrupo1 = nullptr;
    QAction *LogRegistro1 = nullptr;
    QAction *LogGeneral1 = nullptr;
    QMenu *ActualizacionenGrupo1 = nullptr;
    QAction *LogRegistro2 = nullptr;
    QAction *LogGeneral2 = nullptr;
    QMenu *MnuExportar = nullptr;
    QAction *Texto1 = nullptr;
    QAction *MnuIExportXML = nullptr;
    QMenu *Herramientas1 = nullptr;
    QMenu *MnuAyuda = nullptr;             //!< "?"
    QAction *Ayuda1 = nullptr;
    QAction *N2 = nullptr;                 //!< separator before "Calculadora"
    QAction *zzz1 = nullptr;               //!< "Calculadora"
    QAction *AcercadeZelto1 = nullptr;
    QAction *InfoBde = nullptr;            //!< engine / database / server / protocol line
    QMenu *MnuParametros = nullptr;        //!< run-time "&Parámetros"
    QAction *MnuIGnNexof = nullptr;
    QAction *MnuParametrosDependInfo = nullptr;

    // Views and panels
    TZeltoDBgrid *DBGFrm = nullptr;
    QMenu *PpMGrilla = nullptr;
    QAction *ColorFoco1 = nullptr;
    QAction *DesactivarColores1 = nullptr;
    QAction *ColoresDefault1 = nullptr;
    QAction *ColorFilaA1 = nullptr;
    QAction *ColorFilaB1 = nullptr;
    QScrollArea *ScBFrm = nullptr;
    QWidget *pnlAuditor = nullptr;
    TDBEdit *DBEdtActUsua = nullptr;
    TDBEdit *DBEdtActHora = nullptr;
    TDBRadioGroup *DBRGActEsta = nullptr;
    QLabel *pnlUsuario = nullptr;
    QLabel *pnlPrograma = nullptr;
    QLabel *pnlMotor = nullptr;
    QLabel *Panel4 = nullptr;
    QLabel *PD = nullptr;
    QLabel *pnlEmpresa = nullptr;
    QLabel *LblArranque = nullptr;         //!< over the views: why the start-up stopped

    // ---- Instance fields -----------------------------------------------------------------------------

    Variant FWFCodEmpl, FCasCont;
    bool gBoCopyPaste = false;
    bool gBoActivarSound = false;
    quint32 gWrTamano = 50;
    QString gStMaquina;
    TListaCampos Lista;                    //!< column structure for group update (LlenarListaActualizacion)
    QList<TRegistroBeforePost> ListaBeforePost;
    bool Bandera = false;                  //!< the tool menus are still to be built
    TNavButtonSet BtnNavigator;
    QString gStSqlExcel;

    //! Reading leaves the result unassigned; writing is ignored.
    Variant CasCont() const { return Variant(); }
    void SetCasCont(const Variant &) {}
    bool TrazaActiva() const { return gBoTraza; }
    //! The database engine of the session (login element 0: "ORA", "MSSQL", "PG", "SQLITE").
    QString Motor() const { return m_motor; }
    QString SvrVersion() const { return gStSvrVersion; }
    QString SvrDate() const { return gStSvrDate; }
    int CantHilos() const { return gSmCantHilos; }
    TEstadoArranque EstadoArranque() const { return m_estado; }
    //! Why the start-up did not get the form ready (also shown in the form itself); empty when ready.
    QString MotivoArranque() const;
    //! The error display library, once loaded (nullptr until the first error).
    const DynLib *LibreriaErrores() const { return gHZOpError; }
    const DynLib *LibreriaReportes() const { return gHZOpManRepo; }
    //! The graphs library, once loaded (nullptr until the first graph command that found it).
    const DynLib *LibreriaGraficasCargada() const { return gHZOprGrafica; }

    //! The master dataset (the data source's), or nullptr.
    TDataSet *Maestro() const;

    // ---- Start-up and lifecycle (Arranque) ---------------------------------------------------------

    //! OnCreate: the run-time "&Parámetros" menu and gRntmComps.
    void GnNormaFormCreate();
    //! OnShow of the module form: binds, then calls FormCreate. Runs on the first showing.
    virtual void FormShow();
    //! The session start-up.
    void FormCreate();
    //! Asks the colour question and tells the server the program ended (errors ignored).
    void FormClose();
    //! Before the form goes: a change typed and not yet stored is saved or discarded, as the clerk
    //! answers; with `puedeQuedarse` he may also keep the form open. True when the form may go.
    bool ConfirmarCierre(bool puedeQuedarse);
    //! The window the suite's libraries put their dialogs over: the form's own when it has one, else
    //! the window it is embedded in. Never makes the form a native window of its own: embedded in the
    //! menu that would turn it and every ancestor in the menu native, and the menu kept those windows
    //! after the program closed, a stale copy of the program drawn over the next one's.
    WId VentanaDialogos() const;
    //! A group command's question with how many records it changes ("Se borrarán 17 registros.").
    static QString ConfirmacionGrupo(const QString &pregunta, int registros, bool borrado);
    //! Why a group delete deleted nothing when the history of records kept them, naming those records.
    static QString MensajeRegistrosConHistoria(const QStringList &conHistoria, int seleccionados);
    //! The selected records that other rows refer to (their history), as a clerk names them; empty when
    //! the form does not know its history tables.
    virtual QStringList RegistrosConHistoria();
    //! The datasets whose typed changes a close must not lose (the master's; a form adds its details).
    virtual QList<TDataSet *> DatosEditables() const;
    //! The question of a close with a change not yet stored.
    static QString PreguntaCambiosPendientes();
    void FormDestroy();
    void CambiarAltura(int Alto);
    void CambiarTamano(int Alto, int Ancho);
    QString BuscarAliasTabla() const;
    void DecodificarPermisos();
    void AplicarPermisos(const TPermisos &permisos);
    //! The refusal of access (message and application terminate); true when accepted.
    bool ValidarAcceso(const QString &mensaje, bool bloqueado);
    void AbrirMaestro();
    void AplicarCondicionesIniciales();
    void EscribirLineaEstado(const QString &motor, const QString &base, const QString &servidor);

    // ---- Menus, toolbar, keys (Menus) ---------------------------------------------------------------

    void ObjectMouseEnter(QObject *sender);
    void ObjectMouseLeave(QObject *sender);
    void MostrarAyuda();
    void FormKeyPress(QObject *sender, QChar &key, TShiftState shift);
    void DBGFrmKeyPress(QObject *sender, QChar &key);
    void DBGFrmDblClick();
    void SpeedButton1Click();
    void Tabla1Click();
    void QBE1Click();
    void ImgZeltoClick();
    void AcercadeZelto1Click();
    void zzz1Click();
    void GenerarReportes1Click();
    //! "Archivo": the grid in use (GrillaActual) previewed, its page set up, printed.
    void PresentacionPreliminar1Click();
    void PrepararPagina1Click();
    void Imprimir1Click();
    QTableView *GrillaActual() const;
    void MnuIGnNexofClick();
    //! Gives a widget the form's hover handlers (the hint line follows it).
    void EngancharHover(QWidget *widget);

    // ---- Editing guards (Edicion) -------------------------------------------------------------------

    void BeforeInsertMaestro(TDataSet *dataSet);
    void BeforeEditMaestro(TDataSet *dataSet);
    void BeforeDeleteMaestro(TDataSet *dataSet);
    void AfterOpenMaestro(TDataSet *dataSet);
    void dtsFrmDataChange(TDataSource *sender, TField *field);
    void BeforePostMaestro(TDataSet *dataSet);
    void DBGFrmKeyDown(QObject *sender, int &key, TShiftState shift);
    //! Registers a dataset for the post hook and makes BeforePostMaestro its BeforePost.
    void RegistrarBeforePost(TDataSet *dataSet);
    int ExecRemoteFunction(const QString &FunctionName, const Variant &pDataIn, Variant &pDataOut, QString &pStError);

    // ---- Company (Empresa) --------------------------------------------------------------------------

    virtual void cmbEmpresaChange();
    //! The launch company and the selected one differ (panels in the info colour).
    QColor ColorPaneles() const;

    // ---- Errors, modal dialogs and help (Errores) ---------------------------------------------------

    void AppException(QObject *sender, const Exception &e);
    void ApplicationEventsModalBegin();
    void ApplicationEventsModalEnd();
    void Ayuda1Click();
    //! The help document `archivo` of the help folder as this machine names it: under the Zelto root,
    //! else the copy shipped beside the module ("Ayuda" folder); a network folder is kept as it is.
    static QString DocumentoAyuda(const QString &carpeta, const QString &archivo);
    //! Writes the local error page (errors of the file propagate as EInOutError).
    void EscribirPaginaErrorAyuda(const QString &detalle);

    // ---- Grid presentation and clipboard (Cuadricula) -----------------------------------------------

    //! A column entry of PpMGrilla: selects the grid column of that title.
    void SetupColumnaGrilla(QAction *sender);
    void DesactivarColores1Click();
    void ColoresDefault1Click();
    void ColorFoco1Click();
    void ColorFilaA1Click();
    void ColorFilaB1Click();
    //! The colour dialog for "Color Foco", "Color Fila A" or "Color Fila B"; a cancel changes nothing.
    void CustomColor(QAction *sender);
    //! The active control's field whose column "&Sumatoria Columna" sums (nullptr: none applies).
    TField *CampoColumnaActiva() const;

    // ---- Commands of later features (Pendientes): each says so until it is built -------------------

    virtual void spCopiarClick();
    virtual void SpbPegarClick();
    virtual void SpbCortarClick();
    virtual void SumarColumna();
    virtual void CrearMenuColumnas();
    virtual void GuardarColoresGrilla();
    virtual void SpExportaExcelClick();
    //! OnCalcFields of the module's export query: the payroll-tree level names of the row.
    void ExpExcelOnCalcFields(TDataSet *DataSet);
    virtual void spAccessExportClick();
    virtual void Texto1Click();
    virtual void MnuIExportXMLClick();
    virtual void TBtnFiltroClick();
    virtual void SpFiltroFechaClick();
    virtual void CrearFiltroFecha();
    //! "&Correo": the click of SpdBttnCorreo.
    virtual void Correo2Click();
    //! Mail to the selection: the mail library's FGenerarCorreo.
    virtual void SpdBttnCorreoClick();
    virtual void SpdBttnGraphClick();
    virtual void SpdBttnReportesClick();
    virtual void SpBAyudaClick();
    virtual void SBReglasClick();
    //! Tool menus of dynamic reports, graphs and merges ("&Insertar", "&Eliminar", "E&ditar").
    virtual void HerramientaClick(const QString &herramienta, const QString &accion);
    //! Builds the tool menus on the first query by example (Bandera).
    virtual void ConstruirMenusHerramientas();
    //! Submenu builders of "Herramientas": the three fixed commands, then one entry per saved object.
    virtual void CrearMenuReportes();
    virtual void CrearMenuGraficas();
    virtual void CrearMenuWord();
    virtual void CrearMenuReglas();
    virtual void EliminarReportesDinamicos1Click();
    virtual void EditarReporteDinamicos1Click();
    //! Runs the saved report of a menu entry; `pStCaption` is the entry's caption ("&3 Personal activo").
    virtual void ClickReporteDinamico(const QString &pStCaption);
    virtual void Eliminar2Click();
    virtual void EditarGraficaDinamicaClick();
    //! Runs the saved graph of a menu entry (its caption, as above).
    virtual void ClickGraficaDinamica(const QString &pStCaption);
    virtual void EliminarCombinacionWord1Click();
    virtual void EditarCombinacionWord1Click();
    //! Runs the saved Word merge of a menu entry (its caption, as above).
    virtual void ClickCombinacionWord(const QString &pStCaption);
    //! Preview hook for module forms: every report given gets NxRptPreview as its preview event.
    void NxAsignarRptPreview(const QVector<TReport *> &reports);
    //! A report's preview window keeps only the system-menu icon and takes the application title.
    static void NxRptPreview(QWidget *previewWindow);
    // ---- Group delete and group update (Grupo) ------------------------------------------------------

    //! Deletes the selection record by record through the master dataset (its rules and change log).
    virtual void LogRegistro1Click();
    //! Deletes the selection with one statement at the server, logged in GN_LOGBO.
    virtual void LogGeneral1Click();
    //! Updates the selection record by record through the master dataset.
    virtual void LogRegistro2Click();
    //! Updates the selection with one statement at the server, logged in GN_LOGBO.
    virtual void LogGeneral2Click();
    //! Fills Lista from the master dataset (start-up).
    virtual void LlenarListaActualizacion();
    //! Adds the lines of the group DELETE to `pStSql` (only " DELETE " when the master is no
    //! SClientDataSet). Fails with the single-table message.
    void GenerarSqlBorrado(QStringList &pStSql);
    //! Whether the master query reads one table only.
    bool ConsultaDeUnaTabla() const;
    //! Writes the GN_LOGBO row of a general operation ("D" delete, "E" update); errors are swallowed.
    void GrabarLogGrupo(const QString &pStSentencia, const QString &pStTipo);
    //! The progress window of the last record-by-record operation (nullptr when none is shown).
    TFrmInfoP50 *InfoProceso() const { return m_infoProceso; }

    // ---- Filters and saved queries (Filtros) --------------------------------------------------------

    //! After the button's query by example: the tool menus on first use, then the grid in front.
    void DBQbe1Click();
    //! The popup of the filter button: the saved-query item's click handler.
    void PpFiltroPopup();
    //! Applies the saved query of a menu item of PpFiltro (its caption names the file).
    void MyPopupHandler(QAction *sender);
    //! Applies the audit-date filter of the date panel.
    void SpFecFiltrClick();
    //! Key filter of both date edits: clears a key that is no digit, date separator or control key.
    static void EdtFecFiltKeyPress(QChar &key);
    //! Exit check of a date edit: its text must be a date (the focus returns to it otherwise).
    void EdtFecFiltExit(QLineEdit *sender);

    //! The message of a command that this version does not have yet.
    void ComandoPendiente(const QString &comando);

    //! Paints a status panel.
    static void PintarPanel(QLabel *panel, const QColor &color);
    static QColor ColorDePanel(const QLabel *panel);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! The session values a Word merge dialog works with (company, user, program, master dataset).
    void prepararCombinacionWord(TFrmCrearWord &dlg);
    //! Returns the screen cursor to the arrow when the scope ends, also on error.
    struct CursorNormalAlSalir
    {
        CursorNormalAlSalir() = default;
        CursorNormalAlSalir(const CursorNormalAlSalir &) = delete;
        CursorNormalAlSalir &operator=(const CursorNormalAlSalir &) = delete;
        ~CursorNormalAlSalir() { Application().SetCursor(crDefault); }
    };
    //! Re-enables the dataset's controls when the scope ends, also on error.
    class ControlesDeshabilitados
    {
    public:
        explicit ControlesDeshabilitados(TDataSet *ds) : m_ds(ds) { m_ds->DisableControls(); }
        ~ControlesDeshabilitados() { m_ds->EnableControls(); }
        ControlesDeshabilitados(const ControlesDeshabilitados &) = delete;
        ControlesDeshabilitados &operator=(const ControlesDeshabilitados &) = delete;

    private:
        TDataSet *m_ds;
    };

    void crearDefinicion();          // FormaMaestro.cpp
    void crearBandaSuperior(QGridLayout *raiz);
    void crearMenuPrincipal();
    void crearVistas(QGridLayout *raiz);
    void crearBarraEstado(QGridLayout *raiz);
    void prepararComponentes();      // step 4
    void engancharEventosAplicacion();
    void engancharEventos();         // step 6
    void enlazarComponentes();       // step 17
    void crearMenusEjecucion();      // Part of the start-up: export and tool items
    void ajustarFormatoFecha(const QString &formato);
    void aplicarReglasNavegador(TDBNavigator *nav, TDataSource *source, const TEfectoPermisos &efecto);
    void deshabilitarEdicionVacia(bool vacio);
    void mostrarMotivoArranque(const QString &motivo);
    void cambiarEstadoGrillas(bool habilitado);
    QString valorEntregaParams();
    QString valorEntregaRegistro();
    //! The graphs library, loaded on first use (FormaMaestroGraficas.cpp); the load message when missing.
    DynLib *LibreriaGraficas();
    //! The connection the graphs library works through: the master dataset's.
    SDCOMConnection *ConexionMaestro() const;
    //! Delete or edit graphs: an entry taking the window, the connection and the program code.
    void ComandoListaGraficas(const char *entrada);

    // Sibling libraries, loaded on first use (nullptr until then); see LibreriaHermana.
    DynLib *gHZOprGrafica = nullptr, *gHZOpCorreo = nullptr, *gHZOpError = nullptr, *gHZOpManRepo = nullptr,
           *gHZOpUpdate = nullptr;
    QString gStSvrVersion;
    QString gStSvrDate;
    QPageLayout m_disenoGrilla;  // the grid's page, as "Preparar Página ..." left it
    QPointer<QWidget> m_focoModal; // the control that had the focus when a dialog came up
    int gInElemento12 = 0;
    bool gBoTraza = false;
    int gSmCantHilos = 1;
    QString m_motor;

    TEstadoArranque m_estado = TEstadoArranque::NoIniciado;
    bool m_mostrado = false;
    bool m_eventosEnganchados = false;
    QPointer<TDataSet> m_maestroEnganchado;
    TDataSetNotifyEvent m_prevAfterOpen, m_prevBeforeDelete, m_prevBeforeEdit, m_prevBeforeInsert;
    QAction *m_mnuExportarExcel = nullptr;
    QAction *m_mnuExportarAccess = nullptr;
    QMenu *m_mnuReportes = nullptr;
    QMenu *m_mnuGraficas = nullptr;
    QMenu *m_mnuWord = nullptr;
    QMenu *m_mnuReglas = nullptr;   //!< the rules items, held by the separator before "&Sumatoria Columna"

    //! One submenu of the tools (FormaMaestroHerramientas.cpp): the three commands, then the saved objects.
    void crearMenuHerramienta(QMenu *menu, const QString &herramienta, const QString &sql, const QString &parametro,
                              const QString &columnaNumero, const QString &columnaNombre,
                              void (TfrmFormaMaestro::*ejecutar)(const QString &));
    QPointer<TFrmInfoP50> m_infoProceso;

    // Group operations (Grupo)
    //! Runs a general statement at the server in one transaction; the rows it changed.
    int ejecutarSqlGrupo(const QVector<Variant> &valores, const QVector<QPair<QString, Variant>> &nombrados,
                         const QString &prefijoError, QString &errorServidor);
    TFrmInfoP50 *nuevaInfoProceso(int registros);
    //! How many records the group commands act on: the master's loaded rows.
    int registrosSeleccion() const;
    void mostrarResultadoGrupo(const QString &texto);
};

} // namespace zelto
