// The form definition of the master form: top band and toolbar, main menu, the two views of the
// master dataset, the audit panel and the status panels; and the run-time "&Parámetros" menu.
#include "framework/FormaMaestro.h"
#include "framework/FormaMaestroImprimir.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/DynLib.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/maker/TZDatasetLog.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZsCmbCodigo.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

namespace zelto {

namespace {

//! A flat speed button of the toolbar with its glyph and hint.
QToolButton *botonBarra(QWidget *parent, const QString &name, const QString &hint, int left, int top,
                        const QString &bitmap, int size = 28)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(hint);
    // Positions are absolute because PnlMenu has no layout; the caller must keep neighbouring
    // buttons from overlapping.
    b->setGeometry(left, top, size, size);
    // An empty name leaves the button without a glyph, as both rules buttons are created.
    if (!bitmap.isEmpty())
        b->setIcon(ZeltoIcon(bitmap));
    // Leaves 3 pixels around the glyph on each side: 22 for a button of 28, 19 for the date button
    // of 25.
    b->setIconSize(QSize(size - 6, size - 6));
    return b;
}

QLabel *panelEstado(QWidget *parent, const QString &name, int width)
{
    auto *p = new QLabel(parent);
    p->setObjectName(name);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without the filled background the colour that PintarPanel puts into the palette would not
    // show.
    p->setAutoFillBackground(true);
    p->setMinimumHeight(19);
    // A width of 0 leaves the panel free to stretch; PD uses it to take the space the fixed panels
    // leave.
    if (width > 0)
        p->setFixedWidth(width);
    return p;
}

QAction *accion(QMenu *menu, const QString &name, const QString &caption)
{
    // The menu owns the action it creates. The object name is what tells apart items with the same
    // caption, such as the two "Log Registro".
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QMenu *submenu(QWidget *owner, const QString &name, const QString &caption)
{
    // The menu is only created here, with the form as its parent. The caller attaches it to the
    // menu bar, to another menu, to a button or to the grid.
    auto *m = new QMenu(caption, owner);
    m->setObjectName(name);
    return m;
}

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget *owner) : TFrmCliAncestro(owner), m_disenoGrilla(DisenoPaginaGrilla())
{
    setObjectName(QStringLiteral("frmFormaMaestro"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(QFont(QStringLiteral("Arial"), 8));
    resize(866, 554);
    // Must run before GnNormaFormCreate, which inserts its menu into MMnFrm in front of MnuAyuda;
    // both are created here.
    crearDefinicion();
    GnNormaFormCreate();
    // KeyPreview: the form sees the keys of its controls first.
    if (qApp)
        qApp->installEventFilter(this);
}

TfrmFormaMaestro::~TfrmFormaMaestro()
{
    // The filter goes first, so that no event of the application enters this form's eventFilter
    // while the rest is being taken apart.
    if (qApp)
        qApp->removeEventFilter(this);
    // The master dataset may outlive the form: its handlers must not call into it any more.
    if (TDataSet *ds = m_maestroEnganchado.data()) {
        // The earlier handlers are put back rather than cleared, so whatever the dataset did
        // before this form hooked it goes on working.
        ds->AfterOpen = m_prevAfterOpen;
        ds->BeforeDelete = m_prevBeforeDelete;
        ds->BeforeEdit = m_prevBeforeEdit;
        ds->BeforeInsert = m_prevBeforeInsert;
    }
    // Each registered dataset gets back the BeforePost it had; entries whose dataset is null are
    // skipped.
    for (const TRegistroBeforePost &r : std::as_const(ListaBeforePost))
        if (r.DataSet)
            r.DataSet->BeforePost = r.Anterior;
    FormDestroy();
    TApplication &app = Application();
    // The application has one set of these handlers, so a form that did not hook them must not
    // clear those of another.
    if (m_eventosEnganchados) {
        app.OnHint = nullptr;
        app.OnException = nullptr;
        app.OnModalBegin = nullptr;
        app.OnModalEnd = nullptr;
    }
}

// Null both before the data source exists and while it has no dataset, so callers must check the
// result.
TDataSet *TfrmFormaMaestro::Maestro() const { return dtsFrm ? dtsFrm->DataSet() : nullptr; }

void TfrmFormaMaestro::crearDefinicion()
{
    // The connection and the data source come first: the datasets below are given the connection,
    // and the navigator, grid and audit controls are given dtsFrm while they are built.
    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    dtsFrm = new TDataSource(this);
    dtsFrm->setObjectName(QStringLiteral("dtsFrm"));

    // Makes a dataset owned by the form and bound to the shared connection. It is not opened here.
    const auto cds = [this](const QString &name, const QString &provider) {
        auto *d = new SClientDataSet(this);
        d->setObjectName(name);
        d->SetProviderName(provider);
        d->SetRemoteServer(DCOMCnction);
        return d;
    };
    CdsGnEmpre = cds(QStringLiteral("CdsGnEmpre"), QStringLiteral("DtsGnEmpre"));
    CdsGnEmpre->SetCommandText(QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR "
                                              "FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"));
    // The parameter is found by the name written in the command text above, so the two must be
    // changed together.
    CdsGnEmpre->Params.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetDataType(TFieldType::ftSmallint);
    CdsGnUempr = cds(QStringLiteral("CdsGnUempr"), QStringLiteral("DtsPGnUempr"));
    CdsTemporal = cds(QStringLiteral("CdsTemporal"), QStringLiteral("DtsPTemporal"));
    // This dataset and CdsExpExcel name the same provider but remain two datasets; the three
    // before them have a provider each.
    CdsTmpExpExcel = cds(QStringLiteral("CdsTmpExpExcel"), QStringLiteral("DtsPExpExcel"));
    CdsExpExcel = cds(QStringLiteral("CdsExpExcel"), QStringLiteral("DtsPExpExcel"));

    ZDtstLgFrm = new TZDatasetLog(this);
    ZDtstLgFrm->setObjectName(QStringLiteral("ZDtstLgFrm"));
    ZDtstLgFrm->SetEnabled(true);
    ZDtstLgFrm->SetCloseTime(60000);

    // The rows of this grid are fixed by the functions below: 0 the top band, 1 the views, 2 the
    // audit panel and 3 the status panels.
    auto *raiz = new QGridLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    crearMenuPrincipal();
    // The layout keeps a menu bar above its rows, so it takes no row number. MMnFrm must already
    // exist, hence the call before.
    raiz->setMenuBar(MMnFrm);
    crearBandaSuperior(raiz);
    crearVistas(raiz);
    crearBarraEstado(raiz);
    // Only the row of the views grows with the window; the others keep their own height.
    raiz->setRowStretch(1, 1);
}

void TfrmFormaMaestro::crearBandaSuperior(QGridLayout *raiz)
{
    auto *banda = new QWidget(this);
    banda->setObjectName(QStringLiteral("GrdPnlSuperior"));
    banda->setFixedHeight(65);
    auto *grid = new QGridLayout(banda);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    PnlMenu = new QWidget(banda);
    PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    PnlZelto = new QWidget(banda);
    PnlZelto->setObjectName(QStringLiteral("PnlZelto"));
    PnlZelto->setFixedWidth(185);
    grid->addWidget(PnlMenu, 0, 0);
    grid->addWidget(PnlZelto, 0, 1);
    // The toolbar side takes the spare width, while the logo keeps its 185 pixels at the right.
    grid->setColumnStretch(0, 1);

    ImgZelto = new QLabel(PnlZelto);
    ImgZelto->setObjectName(QStringLiteral("ImgZelto"));
    ImgZelto->setToolTip(QStringLiteral("Acerca de Zelto"));
    ImgZelto->setPixmap(ZeltoBitmap(QStringLiteral("zelto")));
    ImgZelto->setScaledContents(true);
    // The same size as the panel, 185 by the band's 65; the picture is scaled to it, so these
    // numbers change together.
    ImgZelto->setGeometry(0, 0, 185, 65);
    // A QLabel has no clicked signal, so its mouse events are brought to the form's eventFilter.
    ImgZelto->installEventFilter(this);

    QWidget *p = PnlMenu;
    // The first row is laid out by hand with no gaps: each button starts 28 pixels after the one
    // before (2, 30, 58, 86, 114). Inserting or widening one means moving all those to its right.
    SpdBttnCorreo = botonBarra(p, QStringLiteral("SpdBttnCorreo"), QStringLiteral("Correo Electrónico"), 2, 4, QStringLiteral("correo"));
    SpeedButton2 = botonBarra(p, QStringLiteral("SpeedButton2"), QStringLiteral("Copiar Registro"), 30, 4, QStringLiteral("copiar"));
    SpeedButton4 = botonBarra(p, QStringLiteral("SpeedButton4"), QStringLiteral("Pegar Registro"), 58, 4, QStringLiteral("pegar"));
    spbReporte = botonBarra(p, QStringLiteral("spbReporte"), QStringLiteral("Imprimir Reporte"), 86, 4, QStringLiteral("printer"));
    spbPreview = botonBarra(p, QStringLiteral("spbPreview"), QStringLiteral("Presentación Preliminar"), 114, 4, QStringLiteral("presentacion"));

    ZNvgdrFrm = new TZNavegador(p);
    ZNvgdrFrm->setObjectName(QStringLiteral("ZNvgdrFrm"));
    // The width is nine buttons of 28 pixels, 252, one for each button listed below, and ends at
    // 394 where DBQbe1 begins. Changing the list means changing the width and what follows.
    ZNvgdrFrm->setGeometry(142, 4, 252, 28);
    ZNvgdrFrm->SetDataSource(dtsFrm);
    ZNvgdrFrm->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});

    DBQbe1 = new TZSDBQbe(p);
    DBQbe1->setObjectName(QStringLiteral("DBQbe1"));
    DBQbe1->setToolTip(QStringLiteral("Query By Example"));
    DBQbe1->setAutoRaise(true);
    DBQbe1->setGeometry(394, 4, 28, 28);
    DBQbe1->SetPermiteFiltro(true);

    SpeedButton1 = botonBarra(p, QStringLiteral("SpeedButton1"), QStringLiteral("Forma / Tabla"), 422, 4, QStringLiteral("lista"));
    SpdBttnGraph = botonBarra(p, QStringLiteral("SpdBttnGraph"), QStringLiteral("Cubo / Gráficas"), 450, 4, QStringLiteral("graficas"));
    NotasZelto = new TZNotas(p);
    NotasZelto->setObjectName(QStringLiteral("NotasZelto"));
    NotasZelto->setAutoRaise(true);
    NotasZelto->setGeometry(478, 4, 28, 28);
    NotasZelto->SetDataSource(dtsFrm);
    SpdBttnReportes = botonBarra(p, QStringLiteral("SpdBttnReportes"), QStringLiteral("Reportes Dinámicos"), 506, 4, QStringLiteral("reportes"));
    SpBAyuda = botonBarra(p, QStringLiteral("SpBAyuda"), QStringLiteral("Combinación con Word"), 534, 4, QStringLiteral("word"));
    SpExportaExcel = botonBarra(p, QStringLiteral("SpExportaExcel"), QStringLiteral("Exportar Excel"), 562, 4, QStringLiteral("excel"));
    spAccessExport = botonBarra(p, QStringLiteral("spAccessExport"), QStringLiteral("Exportar MS Access"), 590, 4, QStringLiteral("tzaccessexport"));

    // Second row: the company selector, the filters and the rules.
    cmbEmpresa = new TZsCmbCodigo(p);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setGeometry(11, 37, 400, 22);
    QFont negrita = cmbEmpresa->font();
    negrita.setBold(true);
    cmbEmpresa->setFont(negrita);
    QPalette pal = cmbEmpresa->palette();
    // Both pairs of roles are set: Base and Text colour an entry field, Button and ButtonText a
    // button-like face, and which pair a control draws with depends on its style and on whether it
    // can be edited.
    pal.setColor(QPalette::Base, clInfoBk());
    pal.setColor(QPalette::Button, clInfoBk());
    pal.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    pal.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    cmbEmpresa->setPalette(pal);
    cmbEmpresa->OnChange = [this](QObject *) { cmbEmpresaChange(); };

    // Created before the button that drops it down, and with no items yet.
    PpFiltro = submenu(this, QStringLiteral("PpFiltro"), QString());
    TBtnFiltro = botonBarra(p, QStringLiteral("TBtnFiltro"), QStringLiteral("Ejecutar Filtros"), 415, 34, QStringLiteral("ejecfiltro"));
    TBtnFiltro->setMenu(PpFiltro);
    // The button has two parts: a click on its face runs TBtnFiltroClick, while the arrow opens
    // PpFiltro.
    TBtnFiltro->setPopupMode(QToolButton::MenuButtonPopup);
    // Widens the button from 28 to 40 for the arrow; it then ends at 455, just short of the date
    // button at 459.
    TBtnFiltro->setFixedWidth(40);
    SpFiltroFecha = botonBarra(p, QStringLiteral("SpFiltroFecha"), QStringLiteral("Seleccionar X Fecha Auditoria"), 459, 36, QStringLiteral("fecha1"), 25);
    PnlFecFilt = new QWidget(p);
    PnlFecFilt->setObjectName(QStringLiteral("PnlFecFilt"));
    // The panel starts hidden but its place is kept: it runs from 488 to 738, between the date
    // button and the rules buttons at 742.
    PnlFecFilt->setGeometry(488, 34, 250, 28);
    PnlFecFilt->hide();
    // SBReglas and SBReglasInactivo lie on the same spot and both start hidden. Show one at a
    // time, or one will cover the other; only SBReglas is given a click handler here.
    SBReglas = botonBarra(p, QStringLiteral("SBReglas"), QStringLiteral("Reglas"), 742, 34, QString());
    SBReglas->hide();
    SBReglasInactivo = botonBarra(p, QStringLiteral("SBReglasInactivo"), QStringLiteral("Reglas"), 742, 34, QString());
    SBReglasInactivo->hide();

    conectarClic(SpdBttnCorreo, this, &TfrmFormaMaestro::SpdBttnCorreoClick);
    conectarClic(SpeedButton2, this, &TfrmFormaMaestro::spCopiarClick);
    conectarClic(SpeedButton4, this, &TfrmFormaMaestro::SpbPegarClick);
    conectarClic(SpeedButton1, this, &TfrmFormaMaestro::SpeedButton1Click);
    conectarClic(SpdBttnGraph, this, &TfrmFormaMaestro::SpdBttnGraphClick);
    conectarClic(SpdBttnReportes, this, &TfrmFormaMaestro::SpdBttnReportesClick);
    conectarClic(SpBAyuda, this, &TfrmFormaMaestro::SpBAyudaClick);
    conectarClic(SpExportaExcel, this, &TfrmFormaMaestro::SpExportaExcelClick);
    conectarClic(spAccessExport, this, &TfrmFormaMaestro::spAccessExportClick);
    conectarClic(TBtnFiltro, this, &TfrmFormaMaestro::TBtnFiltroClick);
    conectarClic(SpFiltroFecha, this, &TfrmFormaMaestro::SpFiltroFechaClick);
    conectarClic(SBReglas, this, &TfrmFormaMaestro::SBReglasClick);
    // The module form assigns the report buttons (its own reports); until then they say so.
    connect(spbReporte, &QToolButton::clicked, this, guarded([this] { ComandoPendiente(QStringLiteral("Imprimir Reporte")); }, spbReporte));
    connect(spbPreview, &QToolButton::clicked, this, guarded([this] { ComandoPendiente(QStringLiteral("Presentación Preliminar")); }, spbPreview));
    // This control reports its click through an OnClick member, not through conectarClic like the
    // plain buttons.
    DBQbe1->OnClick = [this](QObject *) { DBQbe1Click(); };

    raiz->addWidget(banda, 0, 0);
}

void TfrmFormaMaestro::crearMenuPrincipal()
{
    MMnFrm = new QMenuBar(this);
    MMnFrm->setObjectName(QStringLiteral("MMnFrm"));
    // Keeps the bar inside the window on platforms that would move it to a bar of the system, such
    // as macOS.
    MMnFrm->setNativeMenuBar(false);
    const auto menu = [this](const QString &name, const QString &caption) {
        QMenu *m = submenu(this, name, caption);
        MMnFrm->addMenu(m);
        return m;
    };
    // Ties an item to a handler without arguments. The lambda drops the checked flag that
    // triggered carries, and the form as context ends the connection when it is destroyed.
    const auto al = [this](QAction *a, void (TfrmFormaMaestro::*handler)()) {
        connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }, a));
    };

    MnuArchivo = menu(QStringLiteral("MnuArchivo"), QStringLiteral("&Archivo"));
    PresentacionPreliminar1 = accion(MnuArchivo, QStringLiteral("PresentacionPreliminar1"), QStringLiteral("Presentacion Preliminar"));
    PrepararPagina1 = accion(MnuArchivo, QStringLiteral("PrepararPagina1"), QStringLiteral("Preparar Página ..."));
    Imprimir1 = accion(MnuArchivo, QStringLiteral("Imprimir1"), QStringLiteral("Imprimir ..."));
    GenerarReportes1 = accion(MnuArchivo, QStringLiteral("GenerarReportes1"), QStringLiteral("Generar Reportes"));
    al(GenerarReportes1, &TfrmFormaMaestro::GenerarReportes1Click);
    al(PresentacionPreliminar1, &TfrmFormaMaestro::PresentacionPreliminar1Click);
    al(PrepararPagina1, &TfrmFormaMaestro::PrepararPagina1Click);
    al(Imprimir1, &TfrmFormaMaestro::Imprimir1Click);

    MnuEdicion = menu(QStringLiteral("MnuEdicion"), QStringLiteral("&Edición"));
    CortarRegistro1 = accion(MnuEdicion, QStringLiteral("CortarRegistro1"), QStringLiteral("Cortar Registro"));
    // Hidden but still created, wired and given its icon, so making it visible is enough to offer
    // it.
    CortarRegistro1->setVisible(false);
    CopiarRegistro1 = accion(MnuEdicion, QStringLiteral("CopiarRegistro1"), QStringLiteral("Copiar Registro"));
    PegarRegistro1 = accion(MnuEdicion, QStringLiteral("PegarRegistro1"), QStringLiteral("Pegar Registro"));
    MnuEdicion->addSeparator();
    QBE1 = accion(MnuEdicion, QStringLiteral("QBE1"), QStringLiteral("QBE"));
    Tabla1 = accion(MnuEdicion, QStringLiteral("Tabla1"), QStringLiteral("Tabla"));
    MnuEdicion->addSeparator();
    // Both group submenus hold items with the same two captions, so the numbered object names and
    // handlers are what separates deletion from update.
    BorradoenGrupo1 = submenu(this, QStringLiteral("BorradoenGrupo1"), QStringLiteral("Borrado en Grupo"));
    MnuEdicion->addMenu(BorradoenGrupo1);
    LogRegistro1 = accion(BorradoenGrupo1, QStringLiteral("LogRegistro1"), QStringLiteral("Log Registro"));
    LogGeneral1 = accion(BorradoenGrupo1, QStringLiteral("LogGeneral1"), QStringLiteral("Log General"));
    ActualizacionenGrupo1 = submenu(this, QStringLiteral("ActualizacionenGrupo1"), QStringLiteral("Actualizacion en Grupo"));
    MnuEdicion->addMenu(ActualizacionenGrupo1);
    LogRegistro2 = accion(ActualizacionenGrupo1, QStringLiteral("LogRegistro2"), QStringLiteral("Log Registro"));
    LogGeneral2 = accion(ActualizacionenGrupo1, QStringLiteral("LogGeneral2"), QStringLiteral("Log General"));
    al(CortarRegistro1, &TfrmFormaMaestro::SpbCortarClick);
    // Copy and paste run the same handlers as SpeedButton2 and SpeedButton4 of the toolbar, so a
    // change there affects both ways in.
    al(CopiarRegistro1, &TfrmFormaMaestro::spCopiarClick);
    al(PegarRegistro1, &TfrmFormaMaestro::SpbPegarClick);
    al(QBE1, &TfrmFormaMaestro::QBE1Click);
    al(Tabla1, &TfrmFormaMaestro::Tabla1Click);
    al(LogRegistro1, &TfrmFormaMaestro::LogRegistro1Click);
    al(LogGeneral1, &TfrmFormaMaestro::LogGeneral1Click);
    al(LogRegistro2, &TfrmFormaMaestro::LogRegistro2Click);
    al(LogGeneral2, &TfrmFormaMaestro::LogGeneral2Click);

    MnuExportar = menu(QStringLiteral("MnuExportar"), QStringLiteral("E&xportar"));
    Texto1 = accion(MnuExportar, QStringLiteral("Texto1"), QStringLiteral("Texto"));
    MnuIExportXML = accion(MnuExportar, QStringLiteral("MnuIExportXML"), QStringLiteral("XML"));
    al(Texto1, &TfrmFormaMaestro::Texto1Click);
    al(MnuIExportXML, &TfrmFormaMaestro::MnuIExportXMLClick);

    // Created with no items, which keeps its place between "Exportar" and "?".
    Herramientas1 = menu(QStringLiteral("Herramientas1"), QStringLiteral("Herramientas"));

    MnuAyuda = menu(QStringLiteral("MnuAyuda"), QStringLiteral("?"));
    Ayuda1 = accion(MnuAyuda, QStringLiteral("Ayuda1"), QStringLiteral("Ayuda"));
    // The separator before "Calculadora" is the one hidden with it at start-up; the one after it stays.
    N2 = MnuAyuda->addSeparator();
    zzz1 = accion(MnuAyuda, QStringLiteral("zzz1"), QStringLiteral("Calculadora"));
    MnuAyuda->addSeparator();
    AcercadeZelto1 = accion(MnuAyuda, QStringLiteral("AcercadeZelto1"), QStringLiteral("Acerca de Zelto"));
    al(Ayuda1, &TfrmFormaMaestro::Ayuda1Click);
    al(zzz1, &TfrmFormaMaestro::zzz1Click);
    al(AcercadeZelto1, &TfrmFormaMaestro::AcercadeZelto1Click);
    // The caption "?" has no mnemonic letter, so this shortcut is the way to open that menu from
    // the keyboard directly.
    auto *atajo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), this);
    connect(atajo, &QShortcut::activated, this, [this] { MMnFrm->setActiveAction(MnuAyuda->menuAction()); });

    // An entry of the bar itself, without a menu or text. It is added after "?" and so stands
    // last; GnNormaFormCreate inserts its menu before "?" and does not disturb that.
    InfoBde = MMnFrm->addAction(QString());
    InfoBde->setObjectName(QStringLiteral("InfoBde"));

    // Bitmaps of the design-time items.
    const QList<QPair<QAction *, const char *>> bitmaps = {
        {CopiarRegistro1, "copiar"}, {PegarRegistro1, "pegar"}, {CortarRegistro1, "cortar"}, {QBE1, "qbe"},
        {Tabla1, "lista"}, {PresentacionPreliminar1, "presentacion"}, {PrepararPagina1, "confprint"},
        {Imprimir1, "printer"}, {Ayuda1, "ayuda"}};
    // The table copies the action pointers when it is built, so it has to come after all the items
    // in it were created.
    for (const auto &[a, name] : bitmaps)
        a->setIcon(ZeltoIcon(QString::fromLatin1(name)));
}

void TfrmFormaMaestro::crearVistas(QGridLayout *raiz)
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("PnlVistas"));
    auto *capas = new QGridLayout(area);
    capas->setContentsMargins(0, 0, 0, 0);
    DBGFrm = new TZeltoDBgrid(area);
    DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
    DBGFrm->SetDataSource(dtsFrm);
    PpMGrilla = submenu(this, QStringLiteral("PpMGrilla"), QString());
    // Creates an item of the grid's popup menu and wires it in one step; PpMGrilla must exist
    // before it is called.
    const auto itemGrilla = [this](const QString &name, const QString &caption, void (TfrmFormaMaestro::*handler)()) {
        QAction *a = accion(PpMGrilla, name, caption);
        connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }, a));
        return a;
    };
    ColorFoco1 = itemGrilla(QStringLiteral("ColorFoco1"), QStringLiteral("Color Foco"), &TfrmFormaMaestro::ColorFoco1Click);
    DesactivarColores1 = itemGrilla(QStringLiteral("DesactivarColores1"), QStringLiteral("Desactivar Colores"),
                                    &TfrmFormaMaestro::DesactivarColores1Click);
    ColoresDefault1 = itemGrilla(QStringLiteral("ColoresDefault1"), QStringLiteral("Colores Default"),
                                 &TfrmFormaMaestro::ColoresDefault1Click);
    ColorFilaA1 = itemGrilla(QStringLiteral("ColorFilaA1"), QStringLiteral("Color Fila A"), &TfrmFormaMaestro::ColorFilaA1Click);
    ColorFilaB1 = itemGrilla(QStringLiteral("ColorFilaB1"), QStringLiteral("Color Fila B"), &TfrmFormaMaestro::ColorFilaB1Click);
    DBGFrm->SetPopupMenu(PpMGrilla);
    DBGFrm->OnKeyDown = [this](QObject *sender, int &key, TShiftState shift) { DBGFrmKeyDown(sender, key, shift); };
    DBGFrm->OnKeyPress = [this](QObject *sender, QChar &key) { DBGFrmKeyPress(sender, key); };
    DBGFrm->OnDblClick = [this](QObject *) { DBGFrmDblClick(); };

    ScBFrm = new QScrollArea(area);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrm->setWidgetResizable(true);
    // Created without a parent because setWidget hands it over to the scroll area, which then owns
    // it. As the area is resizable, the content follows its size.
    auto *contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("ScBFrmContenido"));
    ScBFrm->setWidget(contenido);
    // The form starts in the grid view; this one stays hidden until it is asked for.
    ScBFrm->hide();
    // Both views lie in the same place; the form view covers the grid while it is shown.
    capas->addWidget(DBGFrm, 0, 0);
    capas->addWidget(ScBFrm, 0, 0);
    LblArranque = new QLabel(area);
    LblArranque->setObjectName(QStringLiteral("LblArranque"));
    LblArranque->setAlignment(Qt::AlignCenter);
    LblArranque->setWordWrap(true);
    // The label shares the cell of both views and was created last, so it lies on top of them; the
    // filled background keeps the view below from showing through.
    LblArranque->setAutoFillBackground(true);
    LblArranque->hide();
    capas->addWidget(LblArranque, 0, 0);

    // The panel is a sibling of the views, not part of them, so it stays in place whichever view
    // is shown. Its controls read the current record through dtsFrm.
    pnlAuditor = new QWidget(this);
    pnlAuditor->setObjectName(QStringLiteral("pnlAuditor"));
    auto *fila = new QHBoxLayout(pnlAuditor);
    fila->setContentsMargins(4, 2, 4, 2);
    fila->addWidget(new QLabel(QStringLiteral("Usuario"), pnlAuditor));
    DBEdtActUsua = new TDBEdit(pnlAuditor);
    DBEdtActUsua->setObjectName(QStringLiteral("DBEdtActUsua"));
    DBEdtActUsua->SetDataSource(dtsFrm);
    DBEdtActUsua->SetDataField(QStringLiteral("act_usua"));
    DBEdtActUsua->SetReadOnly(true);
    DBEdtActUsua->setMaxLength(8);
    // Disabled as well as read-only, so it takes no focus, unlike the date box, whose text can be
    // selected.
    DBEdtActUsua->setEnabled(false);
    DBEdtActUsua->setFixedWidth(80);
    fila->addWidget(DBEdtActUsua);
    fila->addWidget(new QLabel(QStringLiteral("Fecha/Hora"), pnlAuditor));
    DBEdtActHora = new TDBEdit(pnlAuditor);
    DBEdtActHora->setObjectName(QStringLiteral("DBEdtActHora"));
    DBEdtActHora->SetDataSource(dtsFrm);
    DBEdtActHora->SetDataField(QStringLiteral("act_hora"));
    DBEdtActHora->SetReadOnly(true);
    // Shown, selectable, never typed in: it looks as read-only as it is.
    {
        QPalette soloLectura = DBEdtActHora->palette();
        soloLectura.setBrush(QPalette::Base, soloLectura.brush(QPalette::Window));
        DBEdtActHora->setPalette(soloLectura);
        // The box is left out of the Tab order but a click still enters it, which is what allows
        // its text to be selected.
        DBEdtActHora->setFocusPolicy(Qt::ClickFocus);
    }
    // Measured with the box's own font on a full date and time, plus 16 pixels for frame and
    // margins, so the value is not cut off under another font.
    DBEdtActHora->setMinimumWidth(DBEdtActHora->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16);
    fila->addWidget(DBEdtActHora);
    DBRGActEsta = new TDBRadioGroup(pnlAuditor);
    DBRGActEsta->setObjectName(QStringLiteral("DBRGActEsta"));
    DBRGActEsta->SetColumns(3);
    // Captions and values are paired by position: a record whose act_esta is "M" marks "Modificó".
    // Adding or reordering one list requires the same in the other, and the column count of 3
    // keeps them in one row.
    DBRGActEsta->SetItems({QStringLiteral("Adicionó"), QStringLiteral("Modificó"), QStringLiteral("Temporal")});
    DBRGActEsta->SetValues({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T")});
    DBRGActEsta->SetDataSource(dtsFrm);
    DBRGActEsta->SetDataField(QStringLiteral("act_esta"));
    DBRGActEsta->setEnabled(false);
    fila->addWidget(DBRGActEsta);
    // Takes the spare width, which keeps the audit controls together at the left.
    fila->addStretch(1);

    raiz->addWidget(area, 1, 0);
    raiz->addWidget(pnlAuditor, 2, 0);
}

void TfrmFormaMaestro::crearBarraEstado(QGridLayout *raiz)
{
    auto *barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("StbFrm"));
    auto *fila = new QHBoxLayout(barra);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(1);
    // The fixed widths are passed here; the order on the bar is set by the addWidget calls below.
    pnlUsuario = panelEstado(barra, QStringLiteral("pnlUsuario"), 130);
    pnlPrograma = panelEstado(barra, QStringLiteral("pnlPrograma"), 80);
    pnlMotor = panelEstado(barra, QStringLiteral("pnlMotor"), 16);
    Panel4 = panelEstado(barra, QStringLiteral("Panel4"), 60);
    Panel4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PD = panelEstado(barra, QStringLiteral("PD"), 0);
    PD->setText(CaptionFabricante());
    pnlEmpresa = panelEstado(barra, QStringLiteral("pnlEmpresa"), 90);
    pnlEmpresa->setAlignment(Qt::AlignCenter);
    for (QLabel *panel : {pnlUsuario, pnlPrograma, pnlMotor, Panel4})
        fila->addWidget(panel);
    // PD alone has a stretch factor, so it absorbs changes of the window's width and pnlEmpresa
    // stays at the right edge.
    fila->addWidget(PD, 1);
    fila->addWidget(pnlEmpresa);
    raiz->addWidget(barra, 3, 0);
}

void TfrmFormaMaestro::GnNormaFormCreate()
{
    // One list for the module: a second form adds its own items beside the first one's.
    if (!gRntmComps)
        gRntmComps = std::make_unique<TZListComponents>();
    MnuParametros = submenu(this, QStringLiteral("MnuParametros"), QStringLiteral("&Parámetros"));
    // Just before "?".
    MMnFrm->insertMenu(MnuAyuda->menuAction(), MnuParametros);
    MnuIGnNexof = accion(MnuParametros, QStringLiteral("MnuIGnNexof"), QStringLiteral("Nexo&Flags"));
    MnuParametrosDependInfo = accion(MnuParametros, QStringLiteral("MnuParametrosDependInfo"), QStringLiteral("Librerías Vinculadas"));
    connect(MnuIGnNexof, &QAction::triggered, this, guarded([this] { MnuIGnNexofClick(); }, MnuIGnNexof));
    connect(MnuParametrosDependInfo, &QAction::triggered, this, guarded([this] { verDlgDependInfo(); }, MnuParametrosDependInfo));
    // The menu is registered along with its items, so the shared list knows all three things this
    // function creates.
    gRntmComps->Add(MnuParametros);
    gRntmComps->Add(MnuIGnNexof);
    gRntmComps->Add(MnuParametrosDependInfo);
}

void TfrmFormaMaestro::PintarPanel(QLabel *panel, const QColor &color)
{
    // Works on a copy of the panel's own palette, so only the background changes and the text
    // colour stays.
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color);
    panel->setPalette(pal);
}

// Reads the same palette role that PintarPanel writes; the two must keep using the same one.
QColor TfrmFormaMaestro::ColorDePanel(const QLabel *panel) { return panel->palette().color(QPalette::Window); }

} // namespace zelto
