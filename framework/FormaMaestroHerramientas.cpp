// The tool submenus of "Herramientas" (dynamic reports, graphs, Word merges, rules) with one entry per
// saved object of the program, the dynamic-report commands, and the preview hook of module reports.
#include "framework/FormaMaestro.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/Report.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/maker/TZNotas.h"
#include "tools/UDRepor.h"
#include "tools/UEditarDRepo.h"
#include "tools/UEliminarDRepo.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace zelto {

namespace {

//! The master dataset while a report command works on it: its controls silent and, when asked, its
//! first record current; afterwards the record it was on, its controls back and the arrow cursor,
//! also when the command failed.
class MaestroProtegido
{
public:
    MaestroProtegido(TDataSet *maestro, bool alPrimero) : m_maestro(maestro)
    {
        if (!m_maestro)
            return;
        m_maestro->DisableControls();
        if (m_maestro->Active()) {
            m_marca = m_maestro->GetBookmark();
            if (alPrimero)
                m_maestro->First();
        }
    }
    ~MaestroProtegido()
    {
        Application().SetCursor(crDefault);
        if (!m_maestro)
            return;
        try {
            if (m_maestro->Active() && m_maestro->BookmarkValid(m_marca))
                m_maestro->GotoBookmark(m_marca);
        } catch (...) {
            // The record may have gone with the error; the controls still come back.
        }
        m_maestro->FreeBookmark(m_marca);
        m_maestro->EnableControls();
    }
    MaestroProtegido(const MaestroProtegido &) = delete;
    MaestroProtegido &operator=(const MaestroProtegido &) = delete;

private:
    QPointer<TDataSet> m_maestro;
    TBookmark m_marca;
};

//! Empties a submenu. The actions go later: the command that rebuilds the menu may be running from one.
void vaciarMenu(QMenu *menu)
{
    for (QAction *a : menu->actions()) {
        menu->removeAction(a);
        if (a->parent() == menu)
            a->deleteLater();
    }
}

std::int16_t empresaActual() { return static_cast<std::int16_t>(Application().Tag); }

} // namespace

// ---- Menus -----------------------------------------------------------------------------------------

void TfrmFormaMaestro::HerramientaClick(const QString &herramienta, const QString &accion)
{
    using Comando = void (TfrmFormaMaestro::*)();
    struct Fila
    {
        const char *herramienta;
        Comando insertar, eliminar, editar;
    };
    static const Fila filas[] = {
        {"Reportes", &TfrmFormaMaestro::SpdBttnReportesClick, &TfrmFormaMaestro::EliminarReportesDinamicos1Click,
         &TfrmFormaMaestro::EditarReporteDinamicos1Click},
        {"Graficas", &TfrmFormaMaestro::SpdBttnGraphClick, &TfrmFormaMaestro::Eliminar2Click,
         &TfrmFormaMaestro::EditarGraficaDinamicaClick},
        {"Word", &TfrmFormaMaestro::SpBAyudaClick, &TfrmFormaMaestro::EliminarCombinacionWord1Click,
         &TfrmFormaMaestro::EditarCombinacionWord1Click},
    };
    for (const Fila &f : filas) {
        if (herramienta != QLatin1String(f.herramienta))
            continue;
        if (accion == QLatin1String("&Insertar"))
            (this->*f.insertar)();
        else if (accion == QLatin1String("&Eliminar"))
            (this->*f.eliminar)();
        else if (accion == QLatin1String("E&ditar"))
            (this->*f.editar)();
        return;
    }
}

void TfrmFormaMaestro::crearMenuHerramienta(QMenu *menu, const QString &herramienta, const QString &sql,
                                            const QString &parametro, const QString &columnaNumero,
                                            const QString &columnaNombre,
                                            void (TfrmFormaMaestro::*ejecutar)(const QString &))
{
    CursorNormalAlSalir cursor;
    if (!menu)
        return;
    vaciarMenu(menu);
    for (const QString &accion : {QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")}) {
        QAction *a = menu->addAction(accion);
        connect(a, &QAction::triggered, this, guarded([this, herramienta, accion] { HerramientaClick(herramienta, accion); }, a));
    }
    CdsTemporal->Close();
    CdsTemporal->SetCommandText(QString());
    CdsTemporal->SetCommandText(sql);
    CdsTemporal->ParamByName(parametro).SetValue(Variant(gStCodiProg));
    CdsTemporal->Open();
    if (!CdsTemporal->IsEmpty()) {
        menu->addSeparator();
        TField &numero = CdsTemporal->FieldByName(columnaNumero);
        TField &nombre = CdsTemporal->FieldByName(columnaNombre);
        for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next()) {
            QAction *a = menu->addAction(QStringLiteral("&") + numero.GetAsString().trimmed() + QLatin1Char(' ')
                                         + nombre.GetAsString().trimmed());
            connect(a, &QAction::triggered, this, guarded([this, a, ejecutar] { (this->*ejecutar)(a->text()); }, a));
        }
    }
    CdsTemporal->Close();
}

void TfrmFormaMaestro::CrearMenuReportes()
{
    crearMenuHerramienta(m_mnuReportes, QStringLiteral("Reportes"),
                         QStringLiteral(" SELECT * FROM GN_DREPO  WHERE UPPER(FOR_DREP) = UPPER(:P_FOR_DREP) "),
                         QStringLiteral("P_FOR_DREP"), QStringLiteral("RMT_DREP"), QStringLiteral("NOM_DREP"),
                         &TfrmFormaMaestro::ClickReporteDinamico);
}

void TfrmFormaMaestro::CrearMenuGraficas()
{
    crearMenuHerramienta(m_mnuGraficas, QStringLiteral("Graficas"),
                         QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "), QStringLiteral("P_FOR_DGRA"),
                         QStringLiteral("RMT_DGRA"), QStringLiteral("NOM_DGRA"), &TfrmFormaMaestro::ClickGraficaDinamica);
}

void TfrmFormaMaestro::CrearMenuWord()
{
    crearMenuHerramienta(m_mnuWord, QStringLiteral("Word"),
                         QStringLiteral(" SELECT * FROM GN_CWORD  WHERE FOR_CWOR = :P_FOR_CWOR "), QStringLiteral("P_FOR_CWOR"),
                         QStringLiteral("RMT_CWOR"), QStringLiteral("NOM_CWOR"), &TfrmFormaMaestro::ClickCombinacionWord);
}

void TfrmFormaMaestro::CrearMenuReglas()
{
    CursorNormalAlSalir cursor;
    // The rules hang from the place of the separator before "&Sumatoria Columna" (item 5 of the
    // tools); none of them has a command in this module.
    const QList<QAction *> items = Herramientas1->actions();
    if (items.size() <= 5)
        return;
    QAction *separador = items.at(5);
    if (!m_mnuReglas) {
        m_mnuReglas = new QMenu(QStringLiteral("&Reglas"), this);
        m_mnuReglas->setObjectName(QStringLiteral("MnuIReglas"));
        // A separator that opens a menu shows as a blank line with an arrow: the place becomes the
        // "Reglas" item, and a separator of its own still sets "&Sumatoria Columna" apart.
        separador->setSeparator(false);
        separador->setText(m_mnuReglas->title());
        separador->setMenu(m_mnuReglas);
        Herramientas1->insertSeparator(items.value(6));
    }
    vaciarMenu(m_mnuReglas);
    CdsTemporal->Close();
    CdsTemporal->SetCommandText(QString());
    CdsTemporal->SetCommandText(QStringLiteral(" SELECT COUNT(*) AS CONTEO FROM GN_REGLA  WHERE FOR_REGL = :P_FOR_REGL "));
    CdsTemporal->ParamByName(QStringLiteral("P_FOR_REGL")).SetValue(Variant(gStCodiProg));
    CdsTemporal->Open();
    const int conteo = CdsTemporal->FieldByName(QStringLiteral("CONTEO")).GetAsInteger();
    CdsTemporal->Close();
    for (const QString &accion : {QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")})
        m_mnuReglas->addAction(accion);
    if (conteo == 0)
        return;
    CdsTemporal->SetCommandText(QString());
    CdsTemporal->SetCommandText(QStringLiteral(" SELECT * FROM GN_REGLA  WHERE FOR_REGL = :P_FOR_REGL "));
    CdsTemporal->ParamByName(QStringLiteral("P_FOR_REGL")).SetValue(Variant(gStCodiProg));
    CdsTemporal->Open();
    for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next()) {
        QAction *a = m_mnuReglas->addAction(QStringLiteral("&") + CdsTemporal->FieldByName(QStringLiteral("RMT_REGL")).GetAsString().trimmed()
                                            + QLatin1Char(' ')
                                            + CdsTemporal->FieldByName(QStringLiteral("NOM_REGL")).GetAsString().trimmed());
        a->setData(CdsTemporal->FieldByName(QStringLiteral("IND_ACTI")).GetAsString());
    }
    CdsTemporal->Close();
}

void TfrmFormaMaestro::ConstruirMenusHerramientas()
{
    CrearMenuReportes();
    CrearMenuGraficas();
    CrearMenuWord();
    CrearMenuReglas();
}

// ---- Dynamic reports -------------------------------------------------------------------------------

void TfrmFormaMaestro::SpdBttnReportesClick()
{
    TFrmUDRepor dlg(this);
    MaestroProtegido maestro(Maestro(), true);
    dlg.IniciarReporteDinamico(DCOMCnction, empresaActual(), gStCodiProg, gStCodiUsua, objectName(),
                               NotasZelto->TituloForma(), gBoAuditor, Maestro());
    dlg.CargarCampos(Maestro());
    NxAsignarRptPreview({&dlg.frxRptDesign});
    dlg.exec();
    if (dlg.CreoReporte())
        CrearMenuReportes();
}

void TfrmFormaMaestro::ClickReporteDinamico(const QString &pStCaption)
{
    CursorNormalAlSalir cursor;
    Application().SetCursor(crSQLWait);
    TFrmUDRepor dlg(this);
    MaestroProtegido maestro(Maestro(), true);
    dlg.IniciarReporteDinamico(DCOMCnction, empresaActual(), gStCodiProg, gStCodiUsua, objectName(),
                               NotasZelto->TituloForma(), gBoAuditor, Maestro());
    NxAsignarRptPreview({&dlg.frxRptDesign});
    dlg.AbrirReporteDinamico(NumeroDeMenu(pStCaption));
}

void TfrmFormaMaestro::EliminarReportesDinamicos1Click()
{
    TFrmEliminarDRepo dlg(this);
    MaestroProtegido maestro(Maestro(), false);
    bool elimino = false;
    dlg.EliminarReporteDinamico(DCOMCnction, empresaActual(), gStCodiProg, gStCodiUsua, gStClaveUsua, objectName(),
                                NotasZelto->TituloForma(), elimino);
    if (elimino)
        CrearMenuReportes();
}

void TfrmFormaMaestro::EditarReporteDinamicos1Click()
{
    TFrmEditarDRepo dlg(this);
    MaestroProtegido maestro(Maestro(), false);
    try {
        dlg.EditarReporteDinamico(DCOMCnction, Maestro(), empresaActual(), gStCodiProg, gStCodiUsua, objectName(),
                                  NotasZelto->TituloForma());
    } catch (...) {
        // The menu is rebuilt whatever happened in the dialog; the dialog's error is the one to show.
        try {
            CrearMenuReportes();
        } catch (...) {
        }
        throw;
    }
    CrearMenuReportes();
}

// ---- Preview hook ----------------------------------------------------------------------------------

void TfrmFormaMaestro::NxAsignarRptPreview(const QVector<TReport *> &reports)
{
    for (TReport *report : reports)
        if (report)
            report->OnPreview = &TfrmFormaMaestro::NxRptPreview;
}

void TfrmFormaMaestro::NxRptPreview(QWidget *previewWindow)
{
    if (!previewWindow)
        return;
    previewWindow->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowCloseButtonHint);
    previewWindow->setWindowTitle(Application().Title);
}

} // namespace zelto
