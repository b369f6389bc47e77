#pragma once
// TFrmEditarDRepo ("Editar Reportes Dinámicos"): renames the dynamic reports of the current program and
// changes their design in the report designer. Changes are kept until "&Aceptar" applies them.

#include "platform/report/Report.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TFrmEditarDRepo;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TDataSet;
class TDataSetReportSource;
class TDataSource;
class TDBEdit;
class TDBGrid;

class TFrmEditarDRepo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmEditarDRepo(QWidget *parent = nullptr);
    ~TFrmEditarDRepo() override;

    QLabel *Label1 = nullptr;
    TDBGrid *DBGrid1 = nullptr;
    QLabel *Label2 = nullptr;
    TDBEdit *DBEdtNomDrep = nullptr;
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnDiseno = nullptr;
    QPushButton *BitBtnCancelar = nullptr;
    SClientDataSet *QrDRepo = nullptr;
    SClientDataSet *CdsGnEmpre = nullptr;
    TDataSource *DtsDRepo = nullptr;
    TReport frxRptDesign;

    //! Shows the program's reports modally (the form name has no effect). Server errors while opening
    //! pass to the caller; QrDRepo is closed afterwards in every case.
    void EditarReporteDinamico(IRemoteServer *pDCServidor, TDataSet *pCds, std::int16_t pSmCodiEmpr,
                               const QString &pStNombProg, const QString &pStCodiUsua, const QString &pNombreForma,
                               const QString &pStTituloForma);

    //! The steps of EditarReporteDinamico before the dialog shows (the data sets open, the caption set).
    void Preparar(IRemoteServer *pDCServidor, TDataSet *pCds, std::int16_t pSmCodiEmpr, const QString &pStNombProg,
                  const QString &pStCodiUsua, const QString &pStTituloForma);

    void BitBtnAceptarClick();
    void BitBtnCancelarClick();
    void BitBtnDisenoClick();
    void DBEdtNomDrepExit();
    void QrDRepoAfterScroll(TDataSet *DataSet);
    void QrDRepoBeforePost(TDataSet *DataSet);

    QString gStForma;
    QString gStTituloForma;
    QString gStCodiUsua;
    std::int16_t gSmCodiEmpr = 0;

private:
    void postearSiEdita();

    std::unique_ptr<Ui::TFrmEditarDRepo> ui;
    std::unique_ptr<TDataSetReportSource> m_fuenteEmpresa;
    std::unique_ptr<TDataSetReportSource> m_fuenteDatos;
};

} // namespace zelto
