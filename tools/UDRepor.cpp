#include "tools/UDRepor.h"
#include "platform/report/designer/TReportDesigner.h"
#include "ui_UDRepor.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportSerializer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "platform/ui/maker/TZsListCodigo.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zelto {

QString SqlReportesPrograma()
{
    // UPPER on both sides makes the program name match whatever its case: a row stored as
    // "Facturas" is found for "FACTURAS".
    return QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN "
                          "FROM GN_DREPO WHERE UPPER (FOR_DREP) = UPPER (:FORDREP)");
}

void AbrirReportesPrograma(SClientDataSet &qrDRepo, const QString &programa)
{
    // Closing first lets a second call pick up the new parameter value and rows saved since the
    // last opening. The text is assigned only when it differs, so a dataset already prepared with
    // this query keeps its parameter definitions.
    qrDRepo.Close();
    if (qrDRepo.CommandText() != SqlReportesPrograma())
        qrDRepo.SetCommandText(SqlReportesPrograma());
    qrDRepo.ParamByName(QStringLiteral("FORDREP")).SetValue(Variant(programa));
    qrDRepo.Open();
}

void PrepararGrillaReportes(TDBGrid &grilla, bool variasFilas)
{
    TColumn &nombre = grilla.Columns().Add(QStringLiteral("NOM_DREP"));
    nombre.SetWidth(320);
    // The clerk reads what the column holds, not the column's name.
    nombre.SetTitleCaption(QStringLiteral("Nombre del Reporte"));
    grilla.SetReadOnly(true);
    grilla.setSelectionBehavior(QAbstractItemView::SelectRows);
    grilla.setSelectionMode(variasFilas ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// The dataset is closed before its text changes because the two cases use different queries. Code
// 5 binds PSM_COD_EMPR to 5, while code 0 takes the query on EMP_DEFA='S', which has no parameter
// to fill. Both return the same six columns, so a report design works with either.
void AbrirEmpresaReporte(SClientDataSet &cdsGnEmpre, std::int16_t codigoEmpresa)
{
    cdsGnEmpre.Close();
    if (codigoEmpresa != 0) {
        cdsGnEmpre.SetCommandText(QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR "
                                                 "FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"));
        // The type is set explicitly because the value goes in as an int, while the parameter is
        // declared as a small integer.
        TParam &p = cdsGnEmpre.ParamByName(QStringLiteral("PSM_COD_EMPR"));
        p.SetDataType(TFieldType::ftSmallint);
        p.SetValue(Variant(int(codigoEmpresa)));
    } else {
        cdsGnEmpre.SetCommandText(QStringLiteral(" SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR  "
                                                 "FROM GN_EMPRE  WHERE (EMP_DEFA='S')"));
    }
    cdsGnEmpre.Open();
}

// The public component pointers are aliases of widgets that setupUi creates under this dialog, so
// they must not be deleted separately. The datasets have the dialog as parent too, and stay
// without a connection until IniciarReporteDinamico.
TFrmUDRepor::TFrmUDRepor(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmUDRepor>())
{
    ui->setupUi(this);
    ZLCDisp = ui->ZLCDisp;
    ZLCSele = ui->ZLCSele;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton2 = ui->SpeedButton2;
    SpeedButton3 = ui->SpeedButton3;
    SpeedButton4 = ui->SpeedButton4;
    EdtNomRepo = ui->EdtNomRepo;
    BitBtn5 = ui->BitBtn5;
    BitBtnPreview = ui->BitBtnPreview;
    BitBtnDiseno = ui->BitBtnDiseno;
    BitBtnGuardar = ui->BitBtnGuardar;
    BitBtnSalir = ui->BitBtnSalir;
    ZLCDisp->SetMultiSelect(true);
    ZLCSele->SetMultiSelect(true);

    const auto cds = [this](const QString &name, const QString &provider) {
        auto *d = new SClientDataSet(this);
        d->setObjectName(name);
        d->SetProviderName(provider);
        return d;
    };
    QrDRepo = cds(QStringLiteral("QrDRepo"), QStringLiteral("DtsPTemporal"));
    QrDRepo->SetCommandText(SqlReportesPrograma());
    QrTemporal = cds(QStringLiteral("QrTemporal"), QStringLiteral("DtsPTemporal"));
    CdsGnEmpre = cds(QStringLiteral("CdsGnEmpre"), QStringLiteral("DtsGnEmpre"));

    conectarClic(SpeedButton1, this, &TFrmUDRepor::SpeedButton1Click);
    conectarClic(SpeedButton2, this, &TFrmUDRepor::SpeedButton2Click);
    conectarClic(SpeedButton3, this, &TFrmUDRepor::SpeedButton3Click);
    conectarClic(SpeedButton4, this, &TFrmUDRepor::SpeedButton4Click);
    conectarClic(BitBtn5, this, &TFrmUDRepor::BitBtn5Click);
    conectarClic(BitBtnPreview, this, &TFrmUDRepor::BitBtnPreviewClick);
    conectarClic(BitBtnDiseno, this, &TFrmUDRepor::BitBtnDisenoClick);
    conectarClic(BitBtnGuardar, this, &TFrmUDRepor::BitBtnGuardarClick);
    connect(BitBtnSalir, &QPushButton::clicked, this, &QDialog::reject);
    connect(ZLCDisp, &QListWidget::itemDoubleClicked, this, guarded([this] { ZLCDispDblClick(); }, ZLCDisp));
    connect(ZLCSele, &QListWidget::itemDoubleClicked, this, guarded([this] { ZLCSeleDblClick(); }, ZLCSele));
    FormCreate();
}

// Members are destroyed in reverse order of declaration, so the two source objects go before
// frxRptDesign. Without this unbinding the report would still hold their addresses while it is
// torn down itself.
TFrmUDRepor::~TFrmUDRepor()
{
    // The report sources point at datasets this dialog or its caller own; unbind before they go.
    frxRptDesign.SetDataSource(kDsQryGnEmpre, nullptr);
    frxRptDesign.SetDataSource(kDsQryDatos, nullptr);
}

// Must load the template before anything else here, since the page settings are read from its
// first page; a template without pages would break the front() call. Only paper, orientation and
// margins are copied, so frxRptDesign has an empty but valid page until a layout or a stored
// report replaces it.
void TFrmUDRepor::FormCreate()
{
    frxRptInicial.SetDefinition(CrearPlantillaInicial());
    // The design report starts empty, on the template's page.
    auto vacio = std::make_unique<TReportDefinition>();
    TReportPage &hoja = vacio->AddPage();
    const TReportPage &plantilla = *frxRptInicial.Definition().pages.front();
    hoja.paper = plantilla.paper;
    hoja.orientation = plantilla.orientation;
    hoja.marginLeft = plantilla.marginLeft;
    hoja.marginTop = plantilla.marginTop;
    hoja.marginRight = plantilla.marginRight;
    hoja.marginBottom = plantilla.marginBottom;
    frxRptDesign.SetDefinition(std::move(vacio));
    frxRptInicial.RegisterFunction(FuncionValorEscrito());
    frxRptDesign.RegisterFunction(FuncionValorEscrito());
}

// The session values are stored before enlazarDiseno runs, because it passes them on to the
// reports. The connection is replaced on closed datasets, and only then is the company row opened
// through it.
void TFrmUDRepor::IniciarReporteDinamico(IRemoteServer *pDCServidor, std::int16_t pSmCodiEmpr, const QString &pStNombProg,
                                         const QString &pStCodiUsua, const QString &pNombreForma,
                                         const QString &pStTituloForma, bool pBoUsuaAudi, TDataSet *pQr)
{
    gStCodiUsua = pStCodiUsua;
    gStNombProg = pStNombProg;
    gBoUsuaAudi = pBoUsuaAudi;
    gSmCodiEmpr = pSmCodiEmpr;
    gStForma = pNombreForma;
    gStTituloForma = pStTituloForma;
    gBoCreoReporte = false;
    gBoGeneroReporte = false;

    for (SClientDataSet *d : {QrDRepo, QrTemporal, CdsGnEmpre}) {
        d->Close();
        d->SetRemoteServer(pDCServidor);
    }
    m_datos = pQr;
    // These assignments free the sources of an earlier call, to which the reports may still point,
    // so enlazarDiseno has to follow before either report is used. The company source can be made
    // while CdsGnEmpre is closed, as it is opened a few steps later.
    m_fuenteDatos = std::make_unique<TDataSetReportSource>(pQr);
    m_fuenteEmpresa = std::make_unique<TDataSetReportSource>(CdsGnEmpre);
    enlazarDiseno();
    AbrirEmpresaReporte(*CdsGnEmpre, pSmCodiEmpr);
    setWindowTitle(QStringLiteral("Zelto - ") + pStTituloForma);
}

// Both reports get the same two sources and variables, so a definition made from frxRptInicial
// finds its data under the same names once it is in frxRptDesign.
void TFrmUDRepor::enlazarDiseno()
{
    for (TReport *r : {&frxRptInicial, &frxRptDesign}) {
        r->SetDataSource(kDsQryGnEmpre, m_fuenteEmpresa.get());
        r->SetDataSource(kDsQryDatos, m_fuenteDatos.get());
        PrepararReporteDinamico(*r, {gStCodiUsua, gStNombProg, gStTituloForma});
    }
    frxRptDesign.OnGetValue = [this](const QString &nombre, Variant &valor) { frxRptDesignGetValue(nombre, valor); };
}

// The values are gathered from the members at each request, so a later IniciarReporteDinamico
// changes what the report shows without a new handler.
void TFrmUDRepor::frxRptDesignGetValue(const QString &VarName, Variant &Value)
{
    ValorVariableDinamica({gStCodiUsua, gStNombProg, gStTituloForma}, VarName, Value);
}

Variant TFrmUDRepor::frxRptDesignUserFunction(const QString &MethodName, const QVector<Variant> &Params)
{
    return ValorFuncionDinamica(MethodName, Params);
}

// Both lists are emptied even for a null dataset, so columns of an earlier dataset cannot remain
// selected. Each item shows the display label and carries the field name as its code, the pair
// FormaQuickDesigner reads back.
void TFrmUDRepor::CargarCampos(TDataSet *pDataset)
{
    ZLCDisp->Clear();
    ZLCSele->Clear();
    if (!pDataset)
        return;
    for (TField *campo : CamposReporteDinamico(*pDataset, gBoUsuaAudi))
        ZLCDisp->AddItem(campo->DisplayLabel(), campo->FieldName());
}

void TFrmUDRepor::abrirQrDRepo() { AbrirReportesPrograma(*QrDRepo, gStNombProg); }

void TFrmUDRepor::showEvent(QShowEvent *event)
{
    runGuarded([this] { FormShow(); }, this);
    QDialog::showEvent(event);
}

// Runs at each showing of the dialog, so a name typed earlier is replaced by a fresh suggestion.
// The numbers come from rows just read, which includes reports saved since the last time.
void TFrmUDRepor::FormShow()
{
    abrirQrDRepo();
    QList<int> numeros;
    // One lookup is enough: the reference stays on the field, and its value follows the current
    // record as the loop advances.
    TField &rmt = QrDRepo->FieldByName(QStringLiteral("RMT_DREP"));
    for (QrDRepo->First(); !QrDRepo->Eof(); QrDRepo->Next())
        numeros << rmt.AsInteger;
    QrDRepo->First();
    EdtNomRepo->setText(NombreReporteSugerido(NumeroReporteSugerido(numeros)));
}

void TFrmUDRepor::SpeedButton1Click() { ZLCDisp->MoverSeleccionados(*ZLCSele); }
void TFrmUDRepor::SpeedButton2Click() { ZLCDisp->MoverTodos(*ZLCSele); }
void TFrmUDRepor::SpeedButton3Click() { ZLCSele->MoverSeleccionados(*ZLCDisp); }
void TFrmUDRepor::SpeedButton4Click() { ZLCSele->MoverTodos(*ZLCDisp); }

void TFrmUDRepor::habilitarAcciones(bool habilitado)
{
    BitBtnPreview->setEnabled(habilitado);
    BitBtnDiseno->setEnabled(habilitado);
    BitBtnGuardar->setEnabled(habilitado);
}

// The actions are enabled last, so an empty selection or a layout that throws leaves them as they
// were. The cursor guard restores the pointer on those paths as well.
void TFrmUDRepor::BitBtn5Click()
{
    TCursorGuard cursor(crSQLWait);
    if (ZLCSele->Count() == 0)
        throw Exception(QStringLiteral("No Ha Seleccionado ningún Campo."));
    FormaQuickDesigner();
    gBoGeneroReporte = true;
    habilitarAcciones(true);
}

// The columns are passed in the order of the selected list, so moving items there decides their
// order in the layout. The zelto:: prefix on the call below is required: without it the name would
// find this method, which takes no arguments.
void TFrmUDRepor::FormaQuickDesigner()
{
    QVector<TColumnaDinamica> columnas;
    for (int i = 0; i < ZLCSele->Count(); ++i)
        columnas.push_back({ZLCSele->ItemText(i), ZLCSele->CodigoAt(i)});
    // Through the saved form, as the template is copied into the design report.
    std::unique_ptr<TReportDefinition> diseno = zelto::FormaQuickDesigner(frxRptInicial.Definition(), columnas);
    frxRptDesign.LoadFromBytes(TReportSerializer::ToBytes(*diseno));
    frxRptDesign.Prepare();
}

void TFrmUDRepor::BitBtnPreviewClick() { TReportPreview::Show(frxRptDesign, this); }

bool TFrmUDRepor::AbrirDisenador(QWidget *parent, TReport &report)
{
    // The engine's designer, modal on the report: true when the user saved (the report then holds the
    // edited definition).
    return TReportDesigner::Disenar(parent, report);
}

// A new Prepare is needed only when the definition changed; leaving the designer without saving
// keeps the pages already prepared.
void TFrmUDRepor::BitBtnDisenoClick()
{
    if (AbrirDisenador(this, frxRptDesign))
        frxRptDesign.Prepare();
}

// A failed save throws out of GuardarReporte before the lines below, so the selected columns and
// the buttons remain for another attempt.
void TFrmUDRepor::BitBtnGuardarClick()
{
    GuardarReporte();
    // The columns go back to the available list, ready for another report.
    ZLCSele->MoverTodos(*ZLCDisp);
    habilitarAcciones(false);
}

// Runs on QrTemporal so that the rows open in QrDRepo, and their current position, are not
// disturbed.
int TFrmUDRepor::MaximoForma(const QString &pStForma)
{
    return SiguienteNumeroForma(*QrTemporal, QStringLiteral("SELECT MAX(RMT_DREP) AS MAXIMO FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FORDREP) "),
                                QStringLiteral("FORDREP"), pStForma);
}

// The number and the serialized design are obtained before Append, so a failure in either leaves
// no row started. Answering no returns without touching gBoCreoReporte, which therefore still
// tells of an earlier save.
void TFrmUDRepor::GuardarReporte()
{
    if (MessageBox(QStringLiteral("Desea Guardar Este Diseño de Reporte?"), gStTituloForma, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    try {
        const int numero = MaximoForma(gStNombProg);
        const QByteArray plano = frxRptDesign.SaveToBytes();
        abrirQrDRepo();
        QrDRepo->Append();
        // Two levels of handling are needed: the inner one discards the unfinished row and
        // rethrows, the outer one clears the flag and adds the context to the message. Cancel is
        // tried only while the row is still being inserted.
        try {
            QrDRepo->FieldByName(QStringLiteral("ACT_USUA")).AsString = gStCodiUsua;
            QrDRepo->FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(FechaServidor(QrDRepo->RemoteServer()));
            QrDRepo->FieldByName(QStringLiteral("ACT_ESTA")).AsString = QStringLiteral("A");
            QrDRepo->FieldByName(QStringLiteral("FOR_DREP")).AsString = gStNombProg;
            QrDRepo->FieldByName(QStringLiteral("RMT_DREP")).AsInteger = numero;
            QrDRepo->FieldByName(QStringLiteral("NOM_DREP")).AsString = EdtNomRepo->text();
            QrDRepo->FieldByName(QStringLiteral("RUT_DREP")).AsString = kRutaPlantillaDinamica;
            QrDRepo->FieldByName(QStringLiteral("REP_PLAN")).AsBytes = plano;
            QrDRepo->Post();
        } catch (...) {
            // A refused row is not left half-typed in the list of reports.
            if (QrDRepo->State() == dsInsert)
                QrDRepo->Cancel();
            throw;
        }
        gBoCreoReporte = true;
    } catch (const Exception &e) {
        gBoCreoReporte = false;
        throw Exception(QStringLiteral("Error al guardar el Reporte Dinámico: ") + e.Message());
    }
}

// Relies on the program name, connection and bindings set by IniciarReporteDinamico. The preview
// gets this dialog's parent as its owner, since the dialog itself is not on screen in this use.
void TFrmUDRepor::AbrirReporteDinamico(int pInRmt)
{
    abrirQrDRepo();
    if (!QrDRepo->Locate(QStringLiteral("RMT_DREP"), Variant(pInRmt)))
        return;
    const QByteArray plano = QrDRepo->FieldByName(QStringLiteral("REP_PLAN")).AsBytes;
    if (plano.isEmpty())
        return;
    frxRptDesign.LoadFromBytes(plano);
    TReportPreview::Show(frxRptDesign, parentWidget());
}

} // namespace zelto
