#pragma once
// TFrmEditarWord: changes the name of a Word merge and the paths of its data file and template. The
// files on disk keep their place; the audit columns and the column list stay as they were.

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmEditarWord;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TZsListCodigo;

class TFrmEditarWord : public QDialog
{
    Q_OBJECT

public:
    TFrmEditarWord(QWidget *owner, IRemoteServer *pDCServidor);
    ~TFrmEditarWord() override;

    QLabel *Label1 = nullptr;
    TZsListCodigo *ZLC = nullptr;
    QLineEdit *EdtNomRepo = nullptr;
    QLabel *LblDireDatos = nullptr;
    QLineEdit *EdtFileDatos = nullptr;
    QToolButton *SBFileData = nullptr;
    QLabel *LblDirePlantilla = nullptr;
    QLineEdit *EdtFilePlantilla = nullptr;
    QToolButton *SBFilePlantilla = nullptr;
    QPushButton *BitBtnCombinar = nullptr;
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnCancelar = nullptr;
    SClientDataSet *CdsCWord = nullptr;

    //! Empties the boxes and the list, then lists the program's merges (edits not counted meanwhile).
    void CargarCombinaciones(const QString &pStCodiProg);

    void ZLCClick();
    void EdtNomRepoChange() { habilitarSiEdita(); }
    void EdtFileDatosChange() { habilitarSiEdita(); }
    void EdtFilePlantillaChange() { habilitarSiEdita(); }
    void SBFileDataClick();
    void SBFilePlantillaClick();
    void BitBtnAceptarClick();
    //! The chosen merge's letters from its stored template and data file, without a word processor.
    void BitBtnCombinarClick();

    bool gBoEnabled = false;

private:
    void habilitarSiEdita();
    void elegirCarpeta(QLabel *etiqueta);

    std::unique_ptr<Ui::TFrmEditarWord> ui;
};

} // namespace zelto
