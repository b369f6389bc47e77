#pragma once
// TFrmNmDipre (unit UNmDipre): the pre-pensioner register's screen. The master form of the framework
// specialised for NM_DIPRE: the master rows as a grid and as a form view, the consultation history of
// the current row in a detail grid with its calendar, the employee and contract lookup, the
// information on the identification labels and the report buttons.
//
// The rules live in the data module (TDtmNmDipre); this form gives them the company, the user and its
// scratch dataset (INmDipreContexto). Files: UNmDipre.cpp (form definition), UNmDipreEventos.cpp (the
// handlers); the form view's fixed layout is UNmDipre.ui.

#include "framework/FormaMaestro.h"
#include "prepension/INmDipreContexto.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QMenu;
class QWidget;

namespace Ui {
class TFrmNmDipre;
}

namespace zelto {

class TCaptura;
class TDBEdit;
class TDBRadioGroup;
class TDtmNmDipre;
class TZInfoAyuda;
class TZNavegador;
class TZNotas;
class TZPField;
class TZeltoDBgrid;
class TZsFecha;

class TFrmNmDipre : public TfrmFormaMaestro, public INmDipreContexto
{
    Q_OBJECT
    //! The company code, also for tools that see the form only as a widget.
    Q_PROPERTY(QString gStCodEmpr MEMBER gStCodEmpr)

public:
    //! `datos`: the module data whose QryNmDipre the form presents (not owned).
    explicit TFrmNmDipre(TDtmNmDipre *datos, QWidget *owner = nullptr);
    ~TFrmNmDipre() override;

    //! The current company code as decimal text, renewed at every company change.
    QString gStCodEmpr;

    //! The lookup dialog the module created (not owned). Without one the form makes its own on the
    //! first lookup.
    void SetCaptura(TCaptura *captura);
    TCaptura *Captura();
    TDtmNmDipre *DtmNmDipre() const;

    // ---- Components of the form view (objectName = component name) --------------------------------

    QWidget *PnlDatos = nullptr;           //!< first panel: the master row
    QWidget *PnlDetalle = nullptr;         //!< second panel: the consultation history
    QLabel *LblIdentificacion = nullptr;   //!< "Identificación"
    QLabel *LblNroContrato = nullptr;      //!< "Nro Contrato"
    TDBEdit *DBEdtCOD_EMPL = nullptr;
    TDBEdit *DBEdtNRO_CONT = nullptr;
    TDBEdit *DBEdtDtfNombrePen = nullptr;
    TDBEdit *DBEdtDtfApellidos = nullptr;
    TDBEdit *DBEdtCOD_INTE = nullptr;
    TDBEdit *DBEdtDtfFec_Ingr = nullptr;
    TDBEdit *DBEdtDtfNmbCargo = nullptr;
    TDBEdit *DBEdtDtfNmbFondoAFP = nullptr;
    TDBEdit *DBEdtDtfEdad = nullptr;
    TDBEdit *DBEdtSEM_COTO = nullptr;
    TDBEdit *DBEdtDtfHorizonteDesde = nullptr;   //!< since when the notification job found him inside the horizon
    TZPField *ZPFCOD_EMPL = nullptr;
    TZNotas *ZNotas1 = nullptr;
    TDBRadioGroup *DBRGREG_AFIL = nullptr;
    TZeltoDBgrid *DBGDetalle = nullptr;
    TZNavegador *ZNvgdrDetalle = nullptr;
    TZsFecha *ZsFEC_CONS = nullptr;
    TZInfoAyuda *ZInfoAyuda1 = nullptr;

    // ---- Handlers -----------------------------------------------------------------------------------

    //! The master form's OnShow slot: runs this form's FormCreate.
    void FormShow() override;
    //! OnShow: binds dtsFrm and DBQbe1 to QryNmDipre, sets the program code, then the master form's
    //! start-up.
    void FormCreate();
    //! The master form's company change, then gStCodEmpr, the company record for the report headers
    //! and the information on the identification labels.
    void cmbEmpresaChange();
    //! The employee and contract lookup (only while the master row is being edited or inserted).
    void ZPFCOD_EMPLClick();
    //! The ellipsis of the detail grid: on FEC_CONS the calendar writes the consultation date.
    void DBGDetalleEditButtonClick();
    //! The print and preview buttons: the pre-pension reports.
    void spbPreviewClick();

    // ---- INmDipreContexto ---------------------------------------------------------------------------

    QString CodigoEmpresaActual() const override { return gStCodEmpr; }
    //! The session's user code.
    QString CodiUsua() const override;
    SClientDataSet *ConsultaTemporal() override { return CdsTemporal; }

    //! The five lines of the lookup query for a company code (quoted as an SQL string).
    static QStringList ConsultaEmpleados(const QString &codigoEmpresa);
    //! The first argument of BuscarPathProgramaArreglo: the program keys, each in double quotes.
    static QString ProgramasInformacion();
    //! The credentials text: user, password, launch company and type letter.
    static QString CredencialesInformacion(const QString &usuario, const QString &clave, const QString &empresa,
                                           const QString &tipo);
    //! The entries of the server's answer (element 0 split at commas) as a variant array.
    static Variant EntradasInformacion(const Variant &resultado);
    //! The master grid's columns the user may show or hide from the headings' menu (the projection).
    static QStringList ColumnasOpcionales();
    //! The master row and its consultation history.
    QList<TDataSet *> DatosEditables() const override;
    //! The loaded pre-pensioners that have consultation history.
    QStringList RegistrosConHistoria() override;
    //! The headings' menu: one checkable item per optional column.
    void MenuColumnasOpcionales(const QPoint &posicion);
    //! "Edición" → "Columnas de la Proyección": the same items as the headings' menu.
    QMenu *MnuColumnas = nullptr;

private:
    //! One checkable item per optional column, ticked while the column shows.
    void llenarMenuColumnas(QMenu &menu);
    void crearVistaDatos();
    void definirGrillaMaestra();
    void definirGrillaDetalle();
    void enlazarDatos();
    void informacionEtiquetas();
    //! Reloads the history of the current master row (after a post or a cancel, which do not scroll).
    void historiaDelActual(TDataSet *maestro);

    std::unique_ptr<Ui::TFrmNmDipre> ui;
    QPointer<TDtmNmDipre> m_datos;   // the module data may go first (unload order, tests)
    QPointer<TCaptura> m_captura;
    std::unique_ptr<TCaptura> m_capturaPropia;
    TDataSetNotifyEvent m_prevAfterPost, m_prevAfterCancel;
};

} // namespace zelto
