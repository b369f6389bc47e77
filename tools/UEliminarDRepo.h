#pragma once
// TFrmEliminarDRepo ("Eliminar Reportes Dinámicos"): deletes dynamic reports of the current program.
// Each deletion is stored at once.

#include <QDialog>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TFrmEliminarDRepo;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TDataSource;
class TDBGrid;

class TFrmEliminarDRepo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmEliminarDRepo(QWidget *parent = nullptr);
    ~TFrmEliminarDRepo() override;

    QLabel *Label1 = nullptr;
    TDBGrid *DBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    SClientDataSet *QrDRepo = nullptr;
    TDataSource *DtsDRepo = nullptr;

    //! Shows the program's reports modally; `pBoEliminoReporte` tells whether one was deleted. The
    //! password and the form name have no effect.
    void EliminarReporteDinamico(IRemoteServer *pDCServidor, std::int16_t pSmCodiEmpr, const QString &pStNombProg,
                                 const QString &pStCodiUsua, const QString &pStPassWord, const QString &pNombreForma,
                                 const QString &pStTituloForma, bool &pBoEliminoReporte);
    //! "&Aceptar": deletes the selected rows after the question; the dialog closes in every case.
    void BitBtn1Click();

    QString gStForma;
    QString gStTituloForma;
    QString gStCodiUsua;
    QString gStNombProg;
    std::int16_t gSmCodiEmpr = 0;
    bool gBoEliminoReporte = false;

private:
    std::unique_ptr<Ui::TFrmEliminarDRepo> ui;
};

} // namespace zelto
