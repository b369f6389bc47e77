// The toolbar and menus: bitmaps and hover handlers of the maker's buttons, the hint line, the
// run-time export and tool items, the keys of the form and of its grid, the grid / form view switch,
// the About box, the calculator, the report manager and the flags dialog.
#include "framework/FormaMaestro.h"

#include "platform/data/DataSource.h"
#include "platform/io/DynLib.h"
#include "platform/io/Shell.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/maker/TDlgNexoflags.h"
#include "platform/ui/maker/TFrmGnAcerc.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZPQuery.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZsFecha.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace zelto {

namespace {

// Dynamic property that marks a widget as taking part in the hint line. `eventFilter` tests it, so
// a widget filtered for its keys or its clicks alone does not change the text of `PD`.
const char *const kHover = "zeltoHover";

// A 22 pixel icon centred in a 28 pixel button leaves 3 pixels on each side. `prepararComponentes`
// gives navigators the same height of 28, so they line up with these buttons.
void glifo(QToolButton *b, const QString &bitmap)
{
    b->setIcon(ZeltoIcon(bitmap));
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(22, 22));
}

// Walks up the parents starting with the widget itself, so a cell editor opened inside a grid
// counts as the grid too. A null widget gives false.
bool dentroDeGrilla(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<TDBGrid *>(w))
            return true;
    return false;
}

} // namespace

void TfrmFormaMaestro::EngancharHover(QWidget *widget)
{
    if (!widget || widget->property(kHover).toBool())
        return;
    widget->setProperty(kHover, true);
    widget->installEventFilter(this);
}

// Works on the widgets that exist when it runs; a button created afterwards gets neither glyph nor
// hover from here. The order of the loops is free, because a button found by two of them is hooked
// once, thanks to the mark set in `EngancharHover`.
void TfrmFormaMaestro::prepararComponentes()
{
    for (QToolButton *b : PnlMenu->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        EngancharHover(b);
    for (TZPField *b : findChildren<TZPField *>()) {
        glifo(b, QStringLiteral("ZPFIELD"));
        EngancharHover(b);
    }
    for (TZsFecha *b : findChildren<TZsFecha *>())
        glifo(b, QStringLiteral("Fecha"));
    for (TZPQuery *b : findChildren<TZPQuery *>()) {
        glifo(b, QStringLiteral("ZPQUERY"));
        EngancharHover(b);
    }
    for (TZSDBQbe *b : findChildren<TZSDBQbe *>()) {
        if (b == DBQbe1)
            continue;
        glifo(b, QStringLiteral("QBE"));
        EngancharHover(b);
    }
    glifo(NotasZelto, QStringLiteral("NOTAS"));
    EngancharHover(NotasZelto);
    for (TZNavegador *nav : findChildren<TZNavegador *>()) {
        nav->setFixedHeight(28);
        // Only a navigator without hints takes the standard ones; texts set beforehand survive.
        if (nav->Hints().isEmpty())
            nav->SetHints(TZNavegador::StandardHints());
        for (TNavButton *b : nav->findChildren<TNavButton *>())
            EngancharHover(b);
    }
}

// Builds the items in the order the user sees them, since each `addAction`, `addMenu` and
// `addSeparator` appends at the end of its menu.
void TfrmFormaMaestro::crearMenusEjecucion()
{
    // The action is also the context handed to `guarded`, and `this` is the receiver, so Qt drops
    // the connection when the form is destroyed.
    const auto al = [this](QAction *a, std::function<void()> handler) {
        connect(a, &QAction::triggered, this, guarded(std::move(handler), a));
    };
    const auto item = [](QMenu *menu, const QString &caption, const QString &bitmap) {
        QAction *a = menu->addAction(caption);
        if (!bitmap.isEmpty())
            a->setIcon(ZeltoIcon(bitmap));
        return a;
    };
    // 1: the export items, enabled as their buttons
    m_mnuExportarExcel = item(MnuExportar, QStringLiteral("&Exportar a Excel"), QStringLiteral("excel"));
    m_mnuExportarExcel->setObjectName(QStringLiteral("MnuIExportarExcel"));
    // The state is copied once and not linked to the button. The permissions, which disable
    // `SpExportaExcel` and `spAccessExport`, therefore have to be applied before this point for
    // the items to follow them.
    m_mnuExportarExcel->setEnabled(SpExportaExcel->isEnabled());
    al(m_mnuExportarExcel, [this] { SpExportaExcelClick(); });
    m_mnuExportarAccess = item(MnuExportar, QStringLiteral("Exportar a MS Acces&s"), QStringLiteral("TZAccessExport"));
    m_mnuExportarAccess->setObjectName(QStringLiteral("MnuIExportarAccess"));
    m_mnuExportarAccess->setEnabled(spAccessExport->isEnabled());
    al(m_mnuExportarAccess, [this] { spAccessExportClick(); });

    // 2: the tools
    al(item(Herramientas1, QStringLiteral("&Correo"), QStringLiteral("correo")), [this] { Correo2Click(); });
    Herramientas1->addSeparator();
    // Adds one submenu with the three fixed actions. For "Reportes" the menu is named
    // `MnuIReportes`, and its first action ends in `HerramientaClick("Reportes", "&Insertar")`,
    // with the ampersand still in the text.
    const auto herramienta = [&](const QString &caption, const QString &bitmap, const QString &nombre) {
        auto *menu = new QMenu(caption, this);
        menu->setObjectName(QStringLiteral("MnuI") + nombre);
        menu->setIcon(ZeltoIcon(bitmap));
        Herramientas1->addMenu(menu);
        for (const QString &accion : {QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")})
            al(menu->addAction(accion), [this, nombre, accion] { HerramientaClick(nombre, accion); });
        return menu;
    };
    m_mnuReportes = herramienta(QStringLiteral("&Reportes"), QStringLiteral("reportes"), QStringLiteral("Reportes"));
    m_mnuGraficas = herramienta(QStringLiteral("&Graficas"), QStringLiteral("graficas"), QStringLiteral("Graficas"));
    m_mnuWord = herramienta(QStringLiteral("Combinacion con &Word"), QStringLiteral("word"), QStringLiteral("Word"));
    Herramientas1->addSeparator();
    al(item(Herramientas1, QStringLiteral("&Sumatoria Columna"), QStringLiteral("sumatoria")), [this] { SumarColumna(); });
    al(item(Herramientas1, QStringLiteral("Calculadora"), QStringLiteral("calculadora")), [this] { zzz1Click(); });
    // A submenu is greyed through its `menuAction()`, the entry shown in the parent menu; this too
    // is a single copy of the button's state.
    m_mnuReportes->menuAction()->setEnabled(SpdBttnGraph->isEnabled());
    m_mnuGraficas->menuAction()->setEnabled(SpdBttnGraph->isEnabled());

    // 3: the calculator now lives in the tools
    zzz1->setVisible(false);
    N2->setVisible(false);
}

// A widget without a tooltip leaves the line as it was, instead of blanking it.
void TfrmFormaMaestro::ObjectMouseEnter(QObject *sender)
{
    auto *w = qobject_cast<QWidget *>(sender);
    if (w && !w->toolTip().isEmpty())
        PD->setText(w->toolTip());
}

void TfrmFormaMaestro::ObjectMouseLeave(QObject *sender)
{
    (void)sender;
    PD->setText(CaptionFabricante());
}

// Shows the application's current hint and falls back to the same caption that `ObjectMouseLeave`
// restores.
void TfrmFormaMaestro::MostrarAyuda()
{
    const QString hint = Application().Hint();
    PD->setText(hint.isEmpty() ? CaptionFabricante() : hint);
}

// Moves the focus on Tab and reports through `key` that the stroke was used: a null `key` makes
// `eventFilter` swallow the event. Inside a grid the key is left untouched, so the grid keeps its
// own Tab between cells.
void TfrmFormaMaestro::FormKeyPress(QObject *sender, QChar &key, TShiftState shift)
{
    (void)sender;
    if (key != QLatin1Char('\t') || dentroDeGrilla(QApplication::focusWidget()))
        return;
    const bool adelante = !(shift & ssShift);
    QWidget *actual = QApplication::focusWidget();
    // With nothing focused the walk starts at the form itself. In that case `w == actual` cannot
    // end a full turn of the chain, which is circular, and the limit of 1000 steps does.
    QWidget *w = actual ? actual : this;
    // Every tab stop of the form, not only those of the current parent.
    for (int vueltas = 0; vueltas < 1000; ++vueltas) {
        w = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == actual)
            break;
        // The focus chain covers the whole window, so widgets outside this form are stepped over,
        // as are hidden or disabled ones and those that take focus by click only.
        if ((w == this || isAncestorOf(w)) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(adelante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    // Cleared even when no other stop was found, so Tab does not fall through to Qt's own focus
    // handling.
    key = QChar();
}

bool TfrmFormaMaestro::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type tipo = event->type();
    // Hover events are only observed: they go on to the base filter below, so the widget still
    // receives them and can paint its hover state.
    if ((tipo == QEvent::Enter || tipo == QEvent::Leave) && watched->property(kHover).toBool()) {
        runGuarded([&] { tipo == QEvent::Enter ? ObjectMouseEnter(watched) : ObjectMouseLeave(watched); }, this);
    } else if (tipo == QEvent::MouseButtonRelease && watched == ImgZelto) {
        runGuarded([this] { ImgZeltoClick(); }, ImgZelto);
        // The release is consumed here, so the image itself does not see it.
        return true;
    } else if (tipo == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *k = static_cast<QKeyEvent *>(event);
        if (w && w->isWidgetType() && (w == this || isAncestorOf(w)) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            QChar key = QLatin1Char('\t');
            // Qt reports Shift+Tab as `Key_Backtab`. Shift is added by hand so that `FormKeyPress`
            // goes backwards whatever modifiers the event carries; both keys reach it as a tab
            // character.
            const TShiftState shift = k->key() == Qt::Key_Backtab ? (k->modifiers() | ssShift) : k->modifiers();
            runGuarded([&] { FormKeyPress(w, key, shift); }, this);
            if (key.isNull())
                return true;
        }
    }
    return TFrmCliAncestro::eventFilter(watched, event);
}

// Fields with `Tag` 1 take capitals only: a typed "a" reaches the grid as "A". Changing `key` in
// place is what alters the input, and with no selected field it passes unchanged.
void TfrmFormaMaestro::DBGFrmKeyPress(QObject *sender, QChar &key)
{
    (void)sender;
    TField *campo = DBGFrm->SelectedField();
    if (campo && campo->Tag() == 1)
        key = key.toUpper();
}

void TfrmFormaMaestro::DBGFrmDblClick() { SpeedButton1Click(); }

void TfrmFormaMaestro::SpeedButton1Click()
{
    const bool tabStop = DBGFrm->focusPolicy() & Qt::TabFocus;
    DBGFrm->setFocusPolicy(tabStop ? Qt::ClickFocus : Qt::StrongFocus);
    // The view the form is in, not whether it shows on the screen at this moment.
    if (!ScBFrm->isHidden()) {
        ScBFrm->hide();
        DBGFrm->setFocus();
    } else {
        ScBFrm->show();
        ScBFrm->raise();
        ScBFrm->setFocus();
    }
}

void TfrmFormaMaestro::Tabla1Click()
{
    ScBFrm->setVisible(ScBFrm->isHidden());
    if (!ScBFrm->isHidden())
        ScBFrm->raise();
}

void TfrmFormaMaestro::QBE1Click() { DBQbe1->Ejecutar(); }

void TfrmFormaMaestro::ImgZeltoClick()
{
    // Declared first, so its destructor runs last, after the dialog has been destroyed, and also
    // when an exception leaves the function.
    const CursorNormalAlSalir cursor;
    TFrmGnAcerc acerca(this);
    const TCargaMaestro &carga = CargaMaestro();
    acerca.PGn_Acercade(NotasZelto->TituloForma(), gStCodiProg, gStSvrVersion, gStSvrDate, carga.VersionMenu, carga.FechaMenu);
    Application().ExecModal(acerca);
}

void TfrmFormaMaestro::AcercadeZelto1Click() { ImgZeltoClick(); }

void TfrmFormaMaestro::zzz1Click()
{
    // Not a fault of the program: the user is told what is missing, not shown an error.
    switch (Shell::Execute(QStringLiteral("open"), QStringLiteral("Calc.exe"))) {
    case Shell::TResult::Ok:
        return;
    case Shell::TResult::NotFound:
        MessageBox(QStringLiteral("No hay una calculadora instalada en este equipo. Instale la calculadora del escritorio "
                                  "o indique cuál usar en %1 (sección \"%2\", clave \"Calc.exe\").")
                       .arg(Shell::SettingsFile(), Shell::SettingsSection()),
                   Application().Title, MB_OK | MB_ICONINFORMATION);
        return;
    case Shell::TResult::NoHandler:   // a program is started, never a document opened: as not found
    case Shell::TResult::Failed:
        MessageBox(QStringLiteral("No fue posible iniciar la calculadora del escritorio."), Application().Title,
                   MB_OK | MB_ICONWARNING);
        return;
    }
}

void TfrmFormaMaestro::GenerarReportes1Click()
{
    const CursorNormalAlSalir cursor;
    if (!gHZOpManRepo) {
        gHZOpManRepo = LibreriaHermana(QStringLiteral("ZOpManRepo.dll"));
        if (!gHZOpManRepo)
            throw Exception(QStringLiteral("No se ha sido posible cargar la librería de Reportes: ZOpManRepo.dll."));
    }
    // The manager reads and stores through the form's connection, under the user's session.
    using MostrarPantallaFn = void (*)(uintptr_t, void *, const char16_t *, int16_t, const char16_t *);
    if (auto mostrar = gHZOpManRepo->Function<MostrarPantallaFn>("MostrarPantalla")) {
        IRemoteServer *conexion = DCOMCnction;
        const QString titulo = NotasZelto->TituloForma();
        mostrar(static_cast<uintptr_t>(VentanaDialogos()), conexion, reinterpret_cast<const char16_t *>(gStCodiUsua.utf16()),
                static_cast<int16_t>(Application().Tag), reinterpret_cast<const char16_t *>(titulo.utf16()));
    }
}

void TfrmFormaMaestro::MnuIGnNexofClick()
{
    // Without flag variables there is nothing to show, so the dialog is not even built.
    if (gLsVariablesFlags.isEmpty())
        return;
    TDlgNexoflags dialogo(this, DCOMCnction, gLsVariablesFlags);
    Application().ExecModal(dialogo);
}

} // namespace zelto
