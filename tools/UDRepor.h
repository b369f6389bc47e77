#pragma once
// TFrmUDRepor: the dynamic report designer dialog. The user picks columns of the program's master
// dataset, lays a first version out from the template, previews it, refines it in the designer and
// saves it in GN_DREPO; without being shown, the same dialog runs a saved report.

#include "platform/report/Report.h"
#include "tools/ReporteDinamico.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmUDRepor;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TDataSet;
class TDataSetReportSource;
class TZsListCodigo;
class TDBGrid;

class TFrmUDRepor : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmUDRepor(QWidget *parent = nullptr);
    ~TFrmUDRepor() override;

    // ---- Components (objectName = component name) -------------------------------------------------
    TZsListCodigo *ZLCDisp = nullptr;
    TZsListCodigo *ZLCSele = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QLineEdit *EdtNomRepo = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QPushButton *BitBtnPreview = nullptr;
    QPushButton *BitBtnDiseno = nullptr;
    QPushButton *BitBtnGuardar = nullptr;
    QPushButton *BitBtnSalir = nullptr;
    SClientDataSet *QrDRepo = nullptr;
    SClientDataSet *QrTemporal = nullptr;
    SClientDataSet *CdsGnEmpre = nullptr;
    TReport frxRptInicial;
    TReport frxRptDesign;

    // ---- Interfaces --------------------------------------------------------------------------------
    //! Prepares the dialog for one program: keeps the session values, connects the data sets, opens
    //! the company row and binds "QryDatos" to the master dataset. Server errors pass to the caller.
    void IniciarReporteDinamico(IRemoteServer *pDCServidor, std::int16_t pSmCodiEmpr, const QString &pStNombProg,
                                const QString &pStCodiUsua, const QString &pNombreForma, const QString &pStTituloForma,
                                bool pBoUsuaAudi, TDataSet *pQr);
    //! Fills the available columns from the dataset (see CamposReporteDinamico).
    void CargarCampos(TDataSet *pDataset);
    //! Runs a saved report of the program; a missing row or an empty definition shows nothing. A
    //! definition the engine cannot read fails with EConvertError.
    void AbrirReporteDinamico(int pInRmt);
    //! The number for a new report of the program: the highest + 1 (1 when it has none).
    int MaximoForma(const QString &pStForma);
    //! True after a save.
    bool CreoReporte() const { return gBoCreoReporte; }

    //! The report engine's designer on a report, modally; true when the user saved its changes. The one
    //! place both dynamic-report dialogs reach the designer.
    static bool AbrirDisenador(QWidget *parent, TReport &report);

    // ---- Handlers ----------------------------------------------------------------------------------
    void FormCreate();
    //! The default report name.
    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void ZLCDispDblClick() { SpeedButton1Click(); }
    void ZLCSeleDblClick() { SpeedButton3Click(); }
    //! "&Generar": the automatic layout of the selected columns.
    void BitBtn5Click();
    void BitBtnPreviewClick();
    void BitBtnDisenoClick();
    //! "&Guardar": GuardarReporte, then a fresh start.
    void BitBtnGuardarClick();
    void GuardarReporte();
    //! The automatic layout into frxRptDesign (FormaQuickDesigner on the selected columns).
    void FormaQuickDesigner();
    //! Values of the report variables, by their exact names (ValorVariableDinamica).
    void frxRptDesignGetValue(const QString &VarName, Variant &Value);
    //! The report's user functions (ValorFuncionDinamica).
    Variant frxRptDesignUserFunction(const QString &MethodName, const QVector<Variant> &Params);

    QString gStCodiUsua;
    QString gStNombProg;
    QString gStTituloForma;
    QString gStForma;  //!< kept, not used
    std::int16_t gSmCodiEmpr = 0;
    bool gBoUsuaAudi = false;
    bool gBoGeneroReporte = false;
    bool gBoCreoReporte = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    //! Data sets, variables and function of frxRptDesign (again after each load).
    void enlazarDiseno();
    void habilitarAcciones(bool habilitado);
    //! QrDRepo opened on the program's rows.
    void abrirQrDRepo();

    std::unique_ptr<Ui::TFrmUDRepor> ui;
    TDataSet *m_datos = nullptr;
    std::unique_ptr<TDataSetReportSource> m_fuenteEmpresa;
    std::unique_ptr<TDataSetReportSource> m_fuenteDatos;
};

//! The company row of a dynamic report: by code, or the default company for code 0.
void AbrirEmpresaReporte(SClientDataSet &cdsGnEmpre, std::int16_t codigoEmpresa);
//! The command text of the program's GN_DREPO rows (parameter FORDREP).
QString SqlReportesPrograma();
//! Opens a dataset on the program's GN_DREPO rows (its command text set to SqlReportesPrograma).
void AbrirReportesPrograma(SClientDataSet &qrDRepo, const QString &programa);
//! The grid of the maintenance dialogs: the report name only, 320 pixels, whole rows.
void PrepararGrillaReportes(TDBGrid &grilla, bool variasFilas);

} // namespace zelto
