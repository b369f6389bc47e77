// The form definition of the pre-pensioner screen: caption, size and font, the master grid's columns,
// the form view's two panels (the master row, then its consultation history) and the bindings to the
// data module.
#include "prepension/UNmDipre.h"
#include "ui_UNmDipre.h"

#include "dialogs/DLLUFORM.h"
#include "platform/data/DataSource.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/maker/TZInfoAyuda.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZsCmbCodigo.h"
#include "platform/ui/maker/TZsFecha.h"
#include "prepension/DNmDipre.h"

#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelto {

namespace {

//! The background of the values the user reads but does not type.
QColor grisLectura() { return QColor(0xE9, 0xE9, 0xE9); }

void pintarLectura(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, grisLectura());
    w->setPalette(pal);
}

} // namespace

TFrmNmDipre::TFrmNmDipre(TDtmNmDipre *datos, QWidget *owner)
    : TfrmFormaMaestro(owner), ui(std::make_unique<Ui::TFrmNmDipre>()), m_datos(datos)
{
    setObjectName(QStringLiteral("FrmNmDipre"));
    setWindowTitle(QStringLiteral("GESTIÓN Y ADMÓN. DE REC. HUMANOS - Nómina - Pre - Pensionados"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(917, 559);

    NotasZelto->SetTituloForma(QStringLiteral("Pre Pensionados"));
    DBQbe1->SetColumnasExcluidas({QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
                                  QStringLiteral("COD_EMPR"), QStringLiteral("CAS_CONT")});

    // Both report buttons run the module's reports in place of the master form's placeholder.
    for (QToolButton *b : {spbReporte, spbPreview}) {
        disconnect(b, &QToolButton::clicked, this, nullptr);
        connect(b, &QToolButton::clicked, this, guarded([this] { spbPreviewClick(); }, b));
    }
    // The company change of this screen wraps the master form's own.
    cmbEmpresa->OnChange = [this](QObject *) { cmbEmpresaChange(); };

    ZInfoAyuda1 = new TZInfoAyuda(this);
    ZInfoAyuda1->setObjectName(QStringLiteral("ZInfoAyuda1"));

    definirGrillaMaestra();
    // The projection's columns are hidden until the user shows them from the headings' menu.
    DBGFrm->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGFrm->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            guarded([this](const QPoint &p) { MenuColumnasOpcionales(p); }, DBGFrm));
    // The same items in the menu bar, below "Tabla", where a clerk who never right-clicks finds them.
    MnuColumnas = new QMenu(QStringLiteral("Columnas de la Proyección"), this);
    MnuColumnas->setObjectName(QStringLiteral("MnuColumnas"));
    {
        const QList<QAction *> acciones = MnuEdicion->actions();
        const qsizetype tabla = acciones.indexOf(Tabla1);
        MnuEdicion->insertMenu(tabla >= 0 && tabla + 1 < acciones.size() ? acciones.at(tabla + 1) : nullptr, MnuColumnas);
    }
    connect(MnuColumnas, &QMenu::aboutToShow, this, guarded([this] { llenarMenuColumnas(*MnuColumnas); }, MnuColumnas));
    crearVistaDatos();
    definirGrillaDetalle();
    enlazarDatos();
}

TFrmNmDipre::~TFrmNmDipre()
{
    // When the module data outlives the form, nothing of it may call into the form any more.
    if (!m_datos)
        return;
    if (m_datos->Contexto() == this)
        m_datos->SetContexto(nullptr);
    m_datos->QryNmDipre->AfterPost = m_prevAfterPost;
    m_datos->QryNmDipre->AfterCancel = m_prevAfterCancel;
}

TDtmNmDipre *TFrmNmDipre::DtmNmDipre() const { return m_datos; }

void TFrmNmDipre::SetCaptura(TCaptura *captura) { m_captura = captura; }

TCaptura *TFrmNmDipre::Captura()
{
    if (m_captura)
        return m_captura;
    if (!m_capturaPropia)
        m_capturaPropia = std::make_unique<TCaptura>();
    return m_capturaPropia.get();
}

void TFrmNmDipre::definirGrillaMaestra()
{
    TDBGridColumns &cols = DBGFrm->Columns();
    cols.Clear();
    // Widths that let the titles be read (0: the view decides).
    const QList<QPair<const char *, int>> columnas = {
        {"ACT_USUA", 0},      {"ACT_HORA", 0},      {"ACT_ESTA", 0},         {"COD_EMPR", 0},
        {"COD_EMPL", 100},    {"NRO_CONT", 100},    {"DtfNombrePen", 150},   {"DtfApellidos", 180},
        {"COD_INTE", 100},    {"REG_AFIL", 150},    {"DtfREF_AFIL", 140},    {"SEM_COTO", 220},
        {"CAS_CONT", 0},      {"DtfNmbCargo", 200}, {"DtfFec_Ingr", 100},    {"DtfNmbFondoAFP", 200},
        {"DtfEdad", 50},      {"DtfFecCumple", 110}, {"DtfAnosFalta", 90},  {"DtfMotivoProy", 280}};
    for (const auto &[campo, ancho] : columnas) {
        TColumn &c = cols.Add(QString::fromLatin1(campo));
        c.SetWidth(ancho);
        const QString nombre = c.FieldName();
        if (nombre.startsWith(QLatin1String("ACT_")) || nombre == QLatin1String("COD_EMPR") ||
            nombre == QLatin1String("CAS_CONT") || ColumnasOpcionales().contains(nombre))
            c.SetVisible(false);
        if (nombre == QLatin1String("REG_AFIL"))
            c.SetPickList({QStringLiteral("C - Ley 100"), QStringLiteral("E - Pensionado Empresa")});
    }
}

QStringList TFrmNmDipre::ColumnasOpcionales()
{
    return {QStringLiteral("DtfFecCumple"), QStringLiteral("DtfAnosFalta"), QStringLiteral("DtfMotivoProy")};
}

void TFrmNmDipre::MenuColumnasOpcionales(const QPoint &posicion)
{
    QMenu menu(DBGFrm);
    llenarMenuColumnas(menu);
    menu.exec(DBGFrm->horizontalHeader()->mapToGlobal(posicion));
}

void TFrmNmDipre::llenarMenuColumnas(QMenu &menu)
{
    menu.clear();
    for (const QString &campo : ColumnasOpcionales()) {
        TColumn *columna = DBGFrm->Columns().Find(campo);
        if (!columna)
            continue;
        // The field's label, also before the dataset is first opened (the column's title is the name then).
        const TField *f = m_datos ? m_datos->QryNmDipre->FindField(campo) : nullptr;
        QAction *accion = menu.addAction(QStringLiteral("Mostrar \"%1\"").arg(f ? f->DisplayLabel() : columna->TitleCaption()));
        accion->setObjectName(QStringLiteral("MnuMostrar") + campo);
        accion->setCheckable(true);
        accion->setChecked(columna->Visible());
        connect(accion, &QAction::toggled, this, [columna](bool visible) { columna->SetVisible(visible); });
    }
}

void TFrmNmDipre::crearVistaDatos()
{
    QWidget *contenido = ScBFrm->widget();
    auto *vista = new QWidget(contenido);
    ui->setupUi(vista);
    auto *capa = new QVBoxLayout(contenido);
    capa->setContentsMargins(4, 4, 4, 4);
    capa->addWidget(vista);
    capa->addStretch(1);

    PnlDatos = ui->PnlDatos;
    PnlDetalle = ui->PnlDetalle;
    LblIdentificacion = ui->LblIdentificacion;
    LblNroContrato = ui->LblNroContrato;
    DBEdtCOD_EMPL = ui->DBEdtCOD_EMPL;
    DBEdtNRO_CONT = ui->DBEdtNRO_CONT;
    DBEdtDtfNombrePen = ui->DBEdtDtfNombrePen;
    DBEdtDtfApellidos = ui->DBEdtDtfApellidos;
    DBEdtCOD_INTE = ui->DBEdtCOD_INTE;
    DBEdtDtfFec_Ingr = ui->DBEdtDtfFec_Ingr;
    DBEdtDtfNmbCargo = ui->DBEdtDtfNmbCargo;
    DBEdtDtfNmbFondoAFP = ui->DBEdtDtfNmbFondoAFP;
    DBEdtDtfEdad = ui->DBEdtDtfEdad;
    DBEdtSEM_COTO = ui->DBEdtSEM_COTO;
    DBEdtDtfHorizonteDesde = ui->DBEdtDtfHorizonteDesde;
    ZPFCOD_EMPL = ui->ZPFCOD_EMPL;
    ZNotas1 = ui->ZNotas1;
    DBRGREG_AFIL = ui->DBRGREG_AFIL;
    DBGDetalle = ui->DBGDetalle;
    ZNvgdrDetalle = ui->ZNvgdrDetalle;
    ZsFEC_CONS = ui->ZsFEC_CONS;

    const QList<QPair<TDBEdit *, const char *>> edits = {
        {DBEdtCOD_EMPL, "COD_EMPL"},         {DBEdtNRO_CONT, "NRO_CONT"},       {DBEdtDtfNombrePen, "DtfNombrePen"},
        {DBEdtDtfApellidos, "DtfApellidos"}, {DBEdtCOD_INTE, "COD_INTE"},       {DBEdtDtfFec_Ingr, "DtfFec_Ingr"},
        {DBEdtDtfNmbCargo, "DtfNmbCargo"},   {DBEdtDtfNmbFondoAFP, "DtfNmbFondoAFP"}, {DBEdtDtfEdad, "DtfEdad"},
        {DBEdtSEM_COTO, "SEM_COTO"},         {DBEdtDtfHorizonteDesde, "DtfHorizonteDesde"}};
    for (const auto &[edit, campo] : edits) {
        edit->SetDataSource(dtsFrm);
        edit->SetDataField(QString::fromLatin1(campo));
    }
    for (TDBEdit *lectura : {DBEdtDtfNombrePen, DBEdtDtfApellidos, DBEdtCOD_INTE, DBEdtDtfFec_Ingr, DBEdtDtfNmbCargo,
                             DBEdtDtfNmbFondoAFP, DBEdtDtfEdad, DBEdtDtfHorizonteDesde}) {
        lectura->SetReadOnly(true);
        lectura->setFocusPolicy(Qt::ClickFocus);
        pintarLectura(lectura);
    }
    // A mouse press on a label offers the information for the value of its edit.
    LblIdentificacion->setBuddy(DBEdtCOD_EMPL);
    LblNroContrato->setBuddy(DBEdtNRO_CONT);

    ZPFCOD_EMPL->setObjectName(QStringLiteral("ZPFCOD_EMPL"));
    ZPFCOD_EMPL->SetTitulo(QStringLiteral(" Lista de Pensionados"));
    ZPFCOD_EMPL->SetVariables({QStringLiteral("cod_empl"), QStringLiteral("nro_cont"), QStringLiteral("cod_inte")});
    ZPFCOD_EMPL->SetDestino({QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("COD_INTE")});
    ZPFCOD_EMPL->SetTitulos({QStringLiteral("Identificación"), QStringLiteral("Nro Contrato"), QStringLiteral("Nombre"),
                             QStringLiteral("Apellidos"), QStringLiteral("Código Interno")});
    ZPFCOD_EMPL->OnClick = [this](QObject *) { ZPFCOD_EMPLClick(); };

    ZNotas1->setAutoRaise(true);
    ZNotas1->SetTituloForma(QStringLiteral("Datos Iniciales Pre-Pensionados"));
    ZNotas1->SetForma(QStringLiteral("FrmNmDipre"));
    ZNotas1->SetCampo(QStringLiteral("COD_EMPL"));
    ZNotas1->SetDataSource(dtsFrm);

    DBRGREG_AFIL->SetItems({QStringLiteral("Ley 100"), QStringLiteral("Pensionado Empresa")});
    DBRGREG_AFIL->SetValues({QStringLiteral("C"), QStringLiteral("E")});
    DBRGREG_AFIL->SetColumns(2);
    DBRGREG_AFIL->SetDataSource(dtsFrm);
    DBRGREG_AFIL->SetDataField(QStringLiteral("REG_AFIL"));
}

void TFrmNmDipre::definirGrillaDetalle()
{
    TDBGridColumns &cols = DBGDetalle->Columns();
    cols.Clear();
    const QList<QPair<const char *, int>> columnas = {
        {"RMT_EMPL", 80}, {"FEC_CONS", 100}, {"SEM_COZE", 120}, {"SEM_COTO", 200}, {"DtfTotalSemanas", 140}};
    for (const auto &[campo, ancho] : columnas) {
        TColumn &c = cols.Add(QString::fromLatin1(campo));
        c.SetWidth(ancho);
        const QString nombre = c.FieldName();
        if (nombre == QLatin1String("FEC_CONS")) {
            c.SetButtonStyle(cbsEllipsis);
            continue;
        }
        // The consecutive is given when the row is made and the weeks are computed by the rules.
        c.SetColor(grisLectura());
        c.SetReadOnly(true);
    }
    DBGDetalle->OnEditButtonClick = [this](QObject *) { DBGDetalleEditButtonClick(); };
    ZNvgdrDetalle->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
    ZsFEC_CONS->hide();
    ZsFEC_CONS->SetDataField(QStringLiteral("FEC_CONS"));
}

void TFrmNmDipre::enlazarDatos()
{
    if (!m_datos)
        return;
    DBGDetalle->SetDataSource(m_datos->DtsNmDDipr);
    ZNvgdrDetalle->SetDataSource(m_datos->DtsNmDDipr);
    ZsFEC_CONS->SetDataSource(m_datos->DtsNmDDipr);
    ZInfoAyuda1->SetDataSet(m_datos->QryNmDipre);
    ZPFCOD_EMPL->SetDataSet(m_datos->QryNmDipre);
    // The rules read the company, the user and the scratch dataset from this form, and reach the
    // server through its connection.
    m_datos->SetConexion(DCOMCnction);
    m_datos->SetContexto(this);

    // The history follows the current master row: a new row just stored has its identification
    // now, and a cancelled insert returns to a row whose history must show again.
    TDataSet *maestro = m_datos->QryNmDipre;
    m_prevAfterPost = maestro->AfterPost;
    m_prevAfterCancel = maestro->AfterCancel;
    maestro->AfterPost = [this](TDataSet *ds) {
        if (m_prevAfterPost)
            m_prevAfterPost(ds);
        historiaDelActual(ds);
    };
    maestro->AfterCancel = [this](TDataSet *ds) {
        if (m_prevAfterCancel)
            m_prevAfterCancel(ds);
        historiaDelActual(ds);
    };
}

} // namespace zelto
