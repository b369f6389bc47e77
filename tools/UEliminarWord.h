#pragma once
// TFrmEliminarWord: deletes Word merges of the current program with their data file and template.
// A row can be edited by anyone with rights, so only a regular file with the extension of its role
// (.txt, .docx) is deleted; any other path is left in place and reported.

#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TFrmEliminarWord;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TZsListCodigo;

class TFrmEliminarWord : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool EliminoPlantilla READ EliminoPlantilla WRITE SetEliminoPlantilla)

public:
    TFrmEliminarWord(QWidget *owner, IRemoteServer *pDCServidor);
    ~TFrmEliminarWord() override;

    QLabel *Label1 = nullptr;
    TZsListCodigo *ZLC = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    SClientDataSet *CdsCWord = nullptr;

    bool EliminoPlantilla() const { return gBoEliminoPlantilla; }
    void SetEliminoPlantilla(bool v) { gBoEliminoPlantilla = v; }

    //! Opens the program's merges and lists them (name shown, number as code).
    void CargarCombinaciones(const QString &pStCodiProg);
    //! Deletes the highlighted merges, their rows at once; answers the files left in place with why.
    QStringList EliminarSeleccionadas();

    void BitBtn1Click();
    void BitBtn2Click();
    void ZLCDblClick() { BitBtn1Click(); }

    bool gBoEliminoPlantilla = false;

private:
    std::unique_ptr<Ui::TFrmEliminarWord> ui;
};

//! Fills a list with the merges of an open GN_CWORD dataset, in its order.
void LlenarListaCombinaciones(SClientDataSet &cdsCWord, TZsListCodigo &lista);

} // namespace zelto
