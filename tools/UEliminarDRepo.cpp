/*
 * Shows a program's dynamic reports in a grid and deletes the selected ones.
 * EliminarReporteDinamico sets the state, opens the data set and waits in exec(). Meanwhile
 * BitBtn1Click deletes rows and raises gBoEliminoReporte, which is copied to the caller's
 * reference once the dialog has ended.
 */
#include "tools/UEliminarDRepo.h"
#include "ui_UEliminarDRepo.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBGrid.h"
#include "tools/UDRepor.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <algorithm>

namespace zelto {

TFrmEliminarDRepo::TFrmEliminarDRepo(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmEliminarDRepo>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    DBGrid1 = ui->DBGrid1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    QrDRepo = new SClientDataSet(this);
    QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
    QrDRepo->SetProviderName(QStringLiteral("DtsPTemporal"));
    QrDRepo->SetCommandText(SqlReportesPrograma());
    DtsDRepo = new TDataSource(this);
    DtsDRepo->setObjectName(QStringLiteral("DtsDRepo"));
    DtsDRepo->SetDataSet(QrDRepo);
    PrepararGrillaReportes(*DBGrid1, true);
    DBGrid1->SetDataSource(DtsDRepo);
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }, BitBtn1));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEliminarDRepo::~TFrmEliminarDRepo() = default;

void TFrmEliminarDRepo::EliminarReporteDinamico(IRemoteServer *pDCServidor, std::int16_t pSmCodiEmpr,
                                                const QString &pStNombProg, const QString &pStCodiUsua,
                                                const QString &pStPassWord, const QString &pNombreForma,
                                                const QString &pStTituloForma, bool &pBoEliminoReporte)
{
    (void)pStPassWord;
    (void)pNombreForma;
    pBoEliminoReporte = false;
    gBoEliminoReporte = false;
    gStForma = pStNombProg;
    gStNombProg = pStNombProg;
    gStTituloForma = pStTituloForma;
    gStCodiUsua = pStCodiUsua;
    gSmCodiEmpr = pSmCodiEmpr;
    // Declared before the data set is opened, so its destructor also runs when opening throws. The
    // caller then still gets the flag, and the data set is closed.
    struct Cierre
    {
        TFrmEliminarDRepo &d;
        bool &elimino;
        ~Cierre()
        {
            elimino = d.gBoEliminoReporte;
            d.QrDRepo->Close();
        }
    } cierre{*this, pBoEliminoReporte};
    QrDRepo->SetRemoteServer(pDCServidor);
    AbrirReportesPrograma(*QrDRepo, pStNombProg);
    exec();
}

void TFrmEliminarDRepo::BitBtn1Click()
{
    // Closes the dialog on each way out: nothing selected, a "No", a finished run or a deletion
    // that throws.
    struct CerrarAlSalir
    {
        QDialog &d;
        ~CerrarAlSalir() { d.accept(); }
    } cerrar{*this};
    QModelIndexList filas = DBGrid1->selectionModel() ? DBGrid1->selectionModel()->selectedRows() : QModelIndexList();
    if (filas.isEmpty() || !QrDRepo->Active())
        return;
    if (MessageBox(QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"), gStTituloForma,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Row numbers shift as rows go: with rows 2 and 5 selected, deleting 2 moves the other one to
    // 4. All the rows are therefore turned into bookmarks before the first deletion.
    QVector<TBookmark> marcas;
    for (const QModelIndex &fila : filas)
        marcas << QrDRepo->RowBookmark(fila.row());
    for (const TBookmark &marca : marcas) {
        if (!QrDRepo->BookmarkValid(marca))
            continue;
        QrDRepo->GotoBookmark(marca);
        QrDRepo->Delete();
        // Set after each successful Delete and not after the loop, so if the second deletion
        // throws, the caller still learns of the first.
        gBoEliminoReporte = true;
    }
}

} // namespace zelto
