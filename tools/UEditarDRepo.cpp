#include "tools/UEditarDRepo.h"
#include "ui_UEditarDRepo.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "tools/ReporteDinamico.h"
#include "tools/UDRepor.h"

#include <QPushButton>

namespace zelto {

TFrmEditarDRepo::TFrmEditarDRepo(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmEditarDRepo>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    DBGrid1 = ui->DBGrid1;
    Label2 = ui->Label2;
    DBEdtNomDrep = ui->DBEdtNomDrep;
    BitBtnAceptar = ui->BitBtnAceptar;
    BitBtnDiseno = ui->BitBtnDiseno;
    BitBtnCancelar = ui->BitBtnCancelar;
    // Hidden and disabled are separate conditions: Preparar shows the button when the provider
    // allows design changes, and QrDRepoAfterScroll enables it for rows that have a design.
    BitBtnDiseno->setVisible(false);
    BitBtnDiseno->setEnabled(false);

    QrDRepo = new SClientDataSet(this);
    QrDRepo->setObjectName(QStringLiteral("QrDRepo"));
    // The changes wait for "&Aceptar".
    QrDRepo->SetAutoApply(false);
    QrDRepo->AfterScroll = [this](TDataSet *d) { QrDRepoAfterScroll(d); };
    QrDRepo->BeforePost = [this](TDataSet *d) { QrDRepoBeforePost(d); };
    // Set as a handler because the fields have to exist first, and this way it is repeated at each
    // opening, including the second attempt in Preparar. A missing field is passed over, and the
    // new flag is added to those the field already has.
    QrDRepo->AfterOpen = [](TDataSet *d) {
        // FOR_DREP and RMT_DREP locate the stored rows, whichever provider served them.
        for (const char *clave : {"FOR_DREP", "RMT_DREP"})
            if (TField *f = d->FindField(QString::fromLatin1(clave)))
                f->SetProviderFlags(f->GetProviderFlags() | ProviderFlag::pfInKey);
    };
    CdsGnEmpre = new SClientDataSet(this);
    CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre->SetProviderName(QStringLiteral("DtsGnEmpre"));
    DtsDRepo = new TDataSource(this);
    DtsDRepo->setObjectName(QStringLiteral("DtsDRepo"));
    DtsDRepo->SetDataSet(QrDRepo);
    PrepararGrillaReportes(*DBGrid1, false);
    DBGrid1->SetDataSource(DtsDRepo);
    DBEdtNomDrep->SetDataSource(DtsDRepo);
    DBEdtNomDrep->SetDataField(QStringLiteral("NOM_DREP"));
    // Leaving the name box posts the edit, so a rename reaches the pending changes without a
    // separate button.
    connect(DBEdtNomDrep, &QLineEdit::editingFinished, this, guarded([this] { DBEdtNomDrepExit(); }, DBEdtNomDrep));
    connect(BitBtnAceptar, &QPushButton::clicked, this, guarded([this] { BitBtnAceptarClick(); }, BitBtnAceptar));
    connect(BitBtnCancelar, &QPushButton::clicked, this, guarded([this] { BitBtnCancelarClick(); }, BitBtnCancelar));
    connect(BitBtnDiseno, &QPushButton::clicked, this, guarded([this] { BitBtnDisenoClick(); }, BitBtnDiseno));
    frxRptDesign.RegisterFunction(FuncionValorEscrito());
}

// The sources are held by this object and may be destroyed before the report, so the report lets
// go of both first.
TFrmEditarDRepo::~TFrmEditarDRepo()
{
    frxRptDesign.SetDataSource(kDsQryGnEmpre, nullptr);
    frxRptDesign.SetDataSource(kDsQryDatos, nullptr);
}

// Connection, query and parameter are set while QrDRepo is closed, and before the first Open,
// which needs all three. The session values are kept too, as the handlers use them later for the
// change stamp and the message titles.
void TFrmEditarDRepo::Preparar(IRemoteServer *pDCServidor, TDataSet *pCds, std::int16_t pSmCodiEmpr,
                               const QString &pStNombProg, const QString &pStCodiUsua, const QString &pStTituloForma)
{
    gStForma = pStNombProg;
    gSmCodiEmpr = pSmCodiEmpr;
    gStTituloForma = pStTituloForma;
    gStCodiUsua = pStCodiUsua;
    QrDRepo->Close();
    QrDRepo->SetCommandText(QStringLiteral(" SELECT ACT_USUA, ACT_HORA, ACT_ESTA,  FOR_DREP, RMT_DREP, NOM_DREP,  RUT_DREP, "
                                           "REP_PLAN  FROM GN_DREPO  WHERE UPPER (FOR_DREP) = UPPER (:FORDREP) "));
    QrDRepo->SetRemoteServer(pDCServidor);
    QrDRepo->ParamByName(QStringLiteral("FORDREP")).SetValue(Variant(pStNombProg));
    // The first Open doubles as the test for the provider: if it throws, the same query is tried
    // through DtsPTemporal with the design button hidden. An error from that second Open is not
    // caught here and reaches the caller.
    try {
        QrDRepo->SetProviderName(QStringLiteral("DtsPDRepo"));
        QrDRepo->Open();
        BitBtnDiseno->setVisible(true);
    } catch (const Exception &) {
        // A server without that provider still renames reports; their design stays as it is.
        QrDRepo->SetProviderName(QStringLiteral("DtsPTemporal"));
        BitBtnDiseno->setVisible(false);
        QrDRepo->Open();
    }
    // Settles the design button for the record the list opens on, whichever provider served it.
    QrDRepoAfterScroll(QrDRepo);
    CdsGnEmpre->SetRemoteServer(pDCServidor);
    AbrirEmpresaReporte(*CdsGnEmpre, pSmCodiEmpr);
    // Replacing the sources frees those of an earlier call, so the report is bound again right
    // after.
    m_fuenteEmpresa = std::make_unique<TDataSetReportSource>(CdsGnEmpre);
    m_fuenteDatos = std::make_unique<TDataSetReportSource>(pCds);
    frxRptDesign.SetDataSource(kDsQryGnEmpre, m_fuenteEmpresa.get());
    frxRptDesign.SetDataSource(kDsQryDatos, m_fuenteDatos.get());
    PrepararReporteDinamico(frxRptDesign, {pStCodiUsua, pStNombProg, pStTituloForma});
    setWindowTitle(QStringLiteral("Zelto - ") + pStTituloForma);
}

void TFrmEditarDRepo::EditarReporteDinamico(IRemoteServer *pDCServidor, TDataSet *pCds, std::int16_t pSmCodiEmpr,
                                            const QString &pStNombProg, const QString &pStCodiUsua,
                                            const QString &pNombreForma, const QString &pStTituloForma)
{
    (void)pNombreForma;
    // Closes QrDRepo on leaving the method, also when Preparar throws. It is declared before that
    // call for this reason.
    struct Cierre
    {
        SClientDataSet *q;
        ~Cierre() { q->Close(); }
    } cierre{QrDRepo};
    Preparar(pDCServidor, pCds, pSmCodiEmpr, pStNombProg, pStCodiUsua, pStTituloForma);
    exec();
}

// The order of the tests matters: the field is read only on an open dataset with a row. A report
// with an empty REP_PLAN can still be renamed but not designed.
void TFrmEditarDRepo::QrDRepoAfterScroll(TDataSet *DataSet)
{
    const bool conPlano = DataSet->Active() && !DataSet->IsEmpty()
                          && !DataSet->FieldByName(QStringLiteral("REP_PLAN")).GetAsBytes().isEmpty();
    BitBtnDiseno->setEnabled(conPlano);
}

// Does nothing while browsing, so leaving the name box without typing does not create a change.
void TFrmEditarDRepo::postearSiEdita()
{
    if (QrDRepo->State() == dsEdit || QrDRepo->State() == dsInsert)
        QrDRepo->Post();
}

void TFrmEditarDRepo::DBEdtNomDrepExit() { postearSiEdita(); }

// Throwing here stops the post, so a name of only spaces, which trims to nothing, never enters the
// pending changes. Values set at this point travel in the same post, so renames and new designs
// get the same stamp.
void TFrmEditarDRepo::QrDRepoBeforePost(TDataSet *DataSet)
{
    if (DataSet->FieldByName(QStringLiteral("NOM_DREP")).GetAsString().trimmed().isEmpty())
        throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    if (DataSet->State() == dsEdit) {
        DataSet->FieldByName(QStringLiteral("ACT_ESTA")).AsString = QStringLiteral("M");
        DataSet->FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(FechaServidor(QrDRepo->RemoteServer()));
        DataSet->FieldByName(QStringLiteral("ACT_USUA")).AsString = gStCodiUsua;
    }
}

// Checks the row and its bytes again before loading, because an empty array is not a definition to
// open. The designer works on frxRptDesign, not on the row, so leaving it without saving has
// nothing to undo.
void TFrmEditarDRepo::BitBtnDisenoClick()
{
    if (!QrDRepo->Active() || QrDRepo->IsEmpty())
        return;
    const QByteArray plano = QrDRepo->FieldByName(QStringLiteral("REP_PLAN")).AsBytes;
    if (plano.isEmpty())
        return;
    frxRptDesign.LoadFromBytes(plano);
    // Only a design the user saved in the designer replaces the stored one.
    if (!TFrmUDRepor::AbrirDisenador(this, frxRptDesign))
        return;
    // The post stays among the pending changes and is sent with the renames on "&Aceptar";
    // cancelling the dialog discards it.
    QrDRepo->Edit();
    QrDRepo->FieldByName(QStringLiteral("REP_PLAN")).AsBytes = frxRptDesign.SaveToBytes();
    QrDRepo->Post();
}

void TFrmEditarDRepo::BitBtnAceptarClick()
{
    postearSiEdita();
    if (QrDRepo->ChangeCount() == 0) {
        done(QDialog::Rejected);
        return;
    }
    if (MessageBox(QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.") + QLatin1Char('\r')
                       + QStringLiteral("Los cambios realizados al diseño serán irreversibles y solo podrán modificarse "
                                        "mediante la opción de Edición."),
                   gStTituloForma, MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        // "No": nothing changes, and the list shows the reports as they are stored again.
        QrDRepo->CancelUpdates();
        QrDRepoAfterScroll(QrDRepo);
        return;
    }
    try {
        QrDRepo->ApplyUpdates(-1);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Error durante la edición de reportes dinámicos: ") + e.Message());
    }
    done(QDialog::Accepted);
}

// Both tests are needed because an edit not yet posted is not part of ChangeCount. The open edit
// is cancelled first, then the posted changes are discarded; with neither, the dialog closes
// without a question.
void TFrmEditarDRepo::BitBtnCancelarClick()
{
    const bool editando = QrDRepo->State() == dsEdit || QrDRepo->State() == dsInsert;
    if (editando || QrDRepo->ChangeCount() > 0) {
        if (MessageBox(QStringLiteral("Ésto realizará la cancelación de todos las actualizaciones realizadas e incluso las "
                                      "modificaciones realizadas a los diseños se perderán.")
                           + QLatin1Char('\r') + QStringLiteral("Desea continuar?."),
                       gStTituloForma, MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return;
        if (editando)
            QrDRepo->Cancel();
        QrDRepo->CancelUpdates();
    }
    done(QDialog::Rejected);
}

} // namespace zelto
