#pragma once
// TFrmCrearWord ("Combinación con Word"): creates a Word merge of the program's master selection (a
// tab-separated data file and a template bound to it) and stores it in GN_CWORD; without being shown,
// the same dialog runs a saved merge again. "&Combinar" writes the merged letters itself, for users
// whose word processor cannot merge.

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmCrearWord;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TDataSet;
class TZsListCodigo;

class TFrmCrearWord : public QDialog
{
    Q_OBJECT

public:
    //! How long the dialog shows that the word processor is starting (milliseconds).
    static constexpr int kEsperaProcesador = 6000;
    //! While the word processor starts: the "Plantilla" button off and the busy cursor over the dialog.
    void MostrarAbriendoPlantilla(int milisegundos);
    bool AbriendoPlantilla() const;
    //! CdsCWord and CdsTemporal use the server connection `pDCServidor`.
    TFrmCrearWord(QWidget *owner, IRemoteServer *pDCServidor);
    ~TFrmCrearWord() override;

    // ---- Components (objectName = component name) -------------------------------------------------
    TZsListCodigo *ZLCDisp = nullptr;
    TZsListCodigo *ZLCSele = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QLineEdit *EdtNomRepo = nullptr;
    QLabel *LblDireDatos = nullptr;
    QLineEdit *EdtFileDatos = nullptr;
    QToolButton *SBFileData = nullptr;
    QLabel *LblDirePlantilla = nullptr;
    QLineEdit *EdtFilePlantilla = nullptr;
    QToolButton *SBFilePlantilla = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QPushButton *BitBtnCrearP = nullptr;
    QPushButton *BitBtnCombinar = nullptr;
    QPushButton *BitBtnGuardar = nullptr;
    QPushButton *BitBtnSalir = nullptr;
    SClientDataSet *CdsCWord = nullptr;
    SClientDataSet *CdsTemporal = nullptr;

    // ---- Dialog state, set by the caller -------------------------------------------------------------
    std::int16_t gSmCodiEmpr = 0;
    QString gStCodiUsua;
    QString gStNombProg;
    bool gBoUsuaAudi = false;
    QString gStForma;
    TDataSet *gQrPrinc = nullptr;
    QString gStDirectorio;
    bool gBoGeneroReporte = false;
    bool gBoCreoReporte = false;

    // ---- Interfaces --------------------------------------------------------------------------------
    //! CdsCWord opened on the program's merges.
    void AbrirCombinaciones();
    //! The available list from gQrPrinc; both lists emptied first.
    void CargarCampos();
    //! Writes the data file of the master selection: heading of `pStlTitulos`, one line per record of
    //! the fields `pStlCodigos`. False when the user kept the existing file.
    bool GenerarArchivoPlano(const QString &pStArchivo, const QStringList &pStlCodigos, const QStringList &pStlTitulos);
    //! A stored CAM_GENE into the field names and labels of the columns the master still has.
    void GenerarListas(QStringList &pStlCodigos, QStringList &pStlTitulos, const QString &pStListaCampos) const;
    //! CAM_GENE of the selected list.
    QString ListaCamposGenerados() const;
    //! Creates the template when missing (bound to `pStArchivoDatos` with `pStlCampos` as merge
    //! fields), then opens it in the word processor.
    void AbrirAplicacionWord(const QString &pStArchivoPlantilla, const QString &pStArchivoDatos = QString(),
                             const QStringList &pStlCampos = {});
    void GuardarReporte();
    //! The number for a new merge of the program: the highest + 1 (1 when it has none).
    int MaximoForma(const QString &pStForma);
    //! Runs the saved merge number `pInRmt` (ClickCombinacionWord); nothing when there is none.
    void AbrirCombinacion(int pInRmt);

    //! The paths the dialog's boxes name.
    QString RutaDatos() const;
    QString RutaPlantilla() const;

    // ---- Handlers ----------------------------------------------------------------------------------
    void FormShow();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void ZLCDispDblClick() { SpeedButton1Click(); }
    void ZLCSeleDblClick() { SpeedButton3Click(); }
    void BitBtn5Click();
    void BitBtnCrearPClick();
    void BitBtnGuardarClick();
    //! The merged letters (.docx and PDF) beside the template, without a word processor.
    void BitBtnCombinarClick();
    void SBFileDataClick();
    void SBFilePlantillaClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void habilitarAcciones(bool habilitado);
    //! Display labels of the selected columns, as the data file's heading names them.
    QStringList titulosSeleccionados() const;

    std::unique_ptr<Ui::TFrmCrearWord> ui;
};

//! The command text of the program's GN_CWORD rows (parameter FORCWOR).
QString SqlCombinacionesPrograma();
//! The merged letters (.docx and PDF) of a template and its data file, beside the template; the user
//! is asked before letters merged earlier are replaced, and told where they are.
void CombinarArchivos(const QString &pStArchivoPlantilla, const QString &pStArchivoDatos);
//! A folder picked from the one a label shows; it replaces the label's text with a trailing separator.
void ElegirCarpetaEnEtiqueta(QWidget *parent, QLabel *etiqueta);
//! Shows a folder in its label whole: the label's letters get smaller (down to 7 points) until the
//! path fits its width, and the path is also the label's tip.
void MostrarCarpetaEnEtiqueta(QLabel *etiqueta, const QString &carpeta);
//! The dataset "CdsCWord" of the merge dialogs: provider DtsPCWord on the connection, the program's rows.
SClientDataSet *CrearCdsCWord(QObject *owner, IRemoteServer *pDCServidor);
//! Opens a dataset on the program's GN_CWORD rows.
void AbrirCombinacionesPrograma(SClientDataSet &cdsCWord, const QString &programa);

} // namespace zelto
