#include "platform/report/designer/TReportDesigner.h"
#include "platform/ui/ColumnasAlTexto.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportSerializer.h"
#include "platform/report/designer/ReportDataTreeModel.h"
#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/report/designer/ReportDesignScene.h"
#include "platform/report/designer/ReportDesignView.h"
#include "platform/report/designer/ReportElementTypes.h"
#include "platform/report/designer/ReportExpressionEditor.h"
#include "platform/report/designer/ReportPropertyModel.h"
#include "platform/report/designer/ReportVariableDialog.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelto {

namespace {

// Caption and pattern alternate, split by "|": the first pair shows "*.zrp" designs, the second
// lets the user pick any file.
const QString kFileFilter = QStringLiteral("Diseños de reporte|*.zrp|Todos los archivos|*");
const QString kCaption = QStringLiteral("Diseño de reporte");

struct BandKindEntry
{
    TBandKind kind;
    // UTF-8 text with accents, so it is read with QString::fromUtf8().
    const char *caption;
    // Plain ASCII. It ends the object name of the action ("ActBanda" + "PageHeader") and is the
    // stem that AddBand() hands to UniqueName() for the new band.
    const char *prefix;
};
// A kind passed to AddBand() needs a row here, since the name of the new band is made from it. The
// order of the rows is also the order of the "Agregar" submenu.
const BandKindEntry kBandKinds[] = {
    {TBandKind::ReportTitle, "Título del reporte", "ReportTitle"},
    {TBandKind::PageHeader, "Encabezado de página", "PageHeader"},
    {TBandKind::ColumnHeader, "Encabezado de columnas", "Header"},
    {TBandKind::GroupHeader, "Encabezado de grupo", "GroupHeader"},
    {TBandKind::MasterData, "Datos maestro", "MasterData"},
    {TBandKind::DetailData, "Datos de detalle", "DetailData"},
    {TBandKind::GroupFooter, "Pie de grupo", "GroupFooter"},
    {TBandKind::ColumnFooter, "Pie de columnas", "Footer"},
    {TBandKind::ReportSummary, "Resumen del reporte", "ReportSummary"},
    {TBandKind::PageFooter, "Pie de página", "PageFooter"},
};

//! Where a new band goes among the page's bands, so that the designer lists them as they print: titles
//! and page headers first, a data band's headers right above it, its footers below it and its details,
//! the summary and the page footer last; other data bands after the selected band.
long insertionIndex(const TReportPage &page, const TReportBand &band, const QString &after)
{
    const auto &bands = page.bands;
    const long count = static_cast<long>(bands.size());
    // Names match without regard to case. A name that no band has gives -1, and the cases below
    // then fall back to endOfBody().
    auto indexOf = [&](const QString &name) -> long {
        for (long i = 0; i < count; ++i)
            if (bands[static_cast<size_t>(i)]->name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // Steps back over the summaries and page footers at the end. With title, master, summary and
    // page footer (count 4) it goes from 4 to 2, so the new band lands between the master band and
    // the summary.
    auto endOfBody = [&] {
        long i = count;
        while (i > 0 && (bands[static_cast<size_t>(i - 1)]->kind == TBandKind::PageFooter ||
                         bands[static_cast<size_t>(i - 1)]->kind == TBandKind::ReportSummary))
            --i;
        return i;
    };
    // Past a data band, its details and the footers that follow it.
    auto pastDataBand = [&](long i) {
        // With a master at 1, its detail at 2, a column footer at 3 and another master at 4, a
        // call with 1 returns 4: the walk stops at the first band that is neither a detail nor a
        // footer of a group or of columns.
        ++i;
        while (i < count && (bands[static_cast<size_t>(i)]->kind == TBandKind::DetailData ||
                             bands[static_cast<size_t>(i)]->kind == TBandKind::GroupFooter ||
                             bands[static_cast<size_t>(i)]->kind == TBandKind::ColumnFooter))
            ++i;
        return i;
    };
    switch (band.kind) {
    case TBandKind::ReportTitle:
        return 0;
    case TBandKind::PageHeader: {
        // Counts the titles and page headers at the top, so a further page header goes below those
        // already there.
        long i = 0;
        while (i < count && (bands[static_cast<size_t>(i)]->kind == TBandKind::ReportTitle ||
                             bands[static_cast<size_t>(i)]->kind == TBandKind::PageHeader))
            ++i;
        return i;
    }
    case TBandKind::ColumnHeader:
    case TBandKind::GroupHeader: {
        // Inserting at the data band's own index pushes that band down by one, so the new header
        // stands right above it and below the headers added earlier.
        const long master = indexOf(band.masterBandName);
        return master < 0 ? endOfBody() : master;
    }
    case TBandKind::GroupFooter: {
        // A group footer names its group header, not the data band, so it takes two lookups:
        // footer to header, then header to data band. If either fails, master is -1 and the footer
        // goes to the end of the body.
        const long header = indexOf(band.masterBandName);
        const long master = header < 0 ? -1 : indexOf(bands[static_cast<size_t>(header)]->masterBandName);
        return master < 0 ? endOfBody() : master + 1;
    }
    case TBandKind::ColumnFooter: {
        // The link comes from masterBandName, which AddBand() fills before it asks for the index.
        const long master = indexOf(band.masterBandName);
        return master < 0 ? endOfBody() : pastDataBand(master);
    }
    case TBandKind::MasterData:
    case TBandKind::DetailData: {
        // The selection counts only when it is a data band. With a master selected at 1, a detail
        // at 2 and a column footer at 3, a new detail goes to 2, right under the master, while a
        // new master goes to 4, past what belongs to the selected one.
        const long selected = indexOf(after);
        if (selected >= 0 && IsDataBand(bands[static_cast<size_t>(selected)]->kind))
            return band.kind == TBandKind::DetailData ? selected + 1 : pastDataBand(selected);
        return endOfBody();
    }
    case TBandKind::ReportSummary: {
        // Unlike endOfBody(), this steps back over page footers alone, so a second summary goes
        // below the first.
        long i = count;
        while (i > 0 && bands[static_cast<size_t>(i - 1)]->kind == TBandKind::PageFooter)
            --i;
        return i;
    }
    case TBandKind::PageFooter:
        return count;
    }
    // Reached only by a kind with no case above; such a band goes last.
    return count;
}

} // namespace

// Blocks until the window closes. The designer edits the report itself, so after a save there is
// nothing left to copy back, and after leaving without saving the report holds the definition it
// had before.
bool TReportDesigner::Disenar(QWidget *parent, TReport &report)
{
    TReportDesigner designer(report, parent);
    Application().ExecModal(designer);
    return designer.Saved();
}

TReportDesigner::TReportDesigner(TReport &report, QWidget *parent)
    : QDialog(parent), m_report(report), m_original(report.Definition().Clone())
{
    setObjectName(QStringLiteral("TReportDesigner"));
    setWindowTitle((report.Definition().name.isEmpty() ? kCaption : QStringLiteral("%1 - %2").arg(kCaption, report.Definition().name)) +
                   QStringLiteral("[*]"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // Room for the title bar and the desktop's panel on a 768-pixel-high screen.
    resize(1200, 680);

    m_document = new TReportDesignDocument(report, this);
    m_scene = new TReportDesignScene(*m_document, this);
    m_view = new TReportDesignView(*m_scene, this);
    m_dataTree = new TReportDataTreeModel(report, this);
    m_properties = new TReportPropertyModel(*m_document, this);
    m_expressionEditor = new TReportExpressionEditor(*m_document, this);
    buildActions();
    buildLayout();
    connect(m_document, &TReportDesignDocument::SelectionChanged, this, [this] { updateActions(); });
    connect(m_document, &TReportDesignDocument::Changed, this, [this] {
        updateActions();
        updatePages();
        // Undo and redo may bring variables back or take them away.
        if (m_shownVariables != m_report.Definition().variables) {
            m_shownVariables = m_report.Definition().variables;
            m_dataTree->Reload();
            m_dataTreeView->expandToDepth(1);
        }
    });
    m_shownVariables = m_report.Definition().variables;
    connect(&m_document->UndoStack(), &QUndoStack::cleanChanged, this, [this](bool clean) {
        setWindowModified(!clean);
    });
    updateActions();
    updatePages();
}

TReportDesigner::~TReportDesigner() = default;

// Creates an action owned by the designer, with its slot wrapped in guarded(). The widget it is
// added to decides where its key works. With WidgetWithChildrenShortcut that is the design view,
// so Ctrl+C or Delete pressed in the expression editor or in a property cell stays with that text
// field; otherwise it is the dialog. An empty key gives no shortcut.
QAction *TReportDesigner::makeAction(const QString &objectName, const QString &text, const QKeySequence &key,
                                    std::function<void()> slot, Qt::ShortcutContext context)
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    action->setShortcut(key);
    action->setShortcutContext(context);
    // The slot is moved into the closure that the connection keeps, because the parameter is gone
    // once makeAction() returns.
    connect(action, &QAction::triggered, this, guarded([slot = std::move(slot)] { slot(); }, this));
    if (context == Qt::WidgetWithChildrenShortcut)
        m_view->addAction(action);
    else
        QDialog::addAction(action);
    return action;
}

// Searches the designer's children by object name and gives null for an unknown one.
// updateActions() uses the result at once, so when an action is renamed the lists there and in
// buildLayout() must change with it.
QAction *TReportDesigner::Action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TReportDesigner::buildActions()
{
    const auto onView = Qt::WidgetWithChildrenShortcut;
    makeAction(QStringLiteral("ActGuardar"), QStringLiteral("&Guardar y cerrar"), QKeySequence::Save, [this] { SaveToCaller(); });
    makeAction(QStringLiteral("ActAbrirArchivo"), QStringLiteral("&Abrir desde archivo..."), QKeySequence::Open, [this] {
        TFileDialogOptions options{QStringLiteral("Abrir diseño de reporte"), QStringLiteral("zrp"), kFileFilter, {}, {}};
        const QString name = OpenFileName(options);
        // An empty name means that no file was chosen, and the design stays as it is.
        if (!name.isEmpty())
            OpenFile(name);
    });
    makeAction(QStringLiteral("ActGuardarArchivo"), QStringLiteral("Guardar en a&rchivo..."), QKeySequence::SaveAs, [this] {
        TFileDialogOptions options{QStringLiteral("Guardar diseño de reporte"), QStringLiteral("zrp"), kFileFilter, {},
                                   m_report.Definition().name};
        const QString name = SaveFileName(options);
        if (!name.isEmpty())
            SaveToFile(name);
    });
    makeAction(QStringLiteral("ActVistaPrevia"), QStringLiteral("&Vista previa"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Preview(); });
    makeAction(QStringLiteral("ActSalir"), QStringLiteral("&Salir"), {}, [this] { reject(); });

    // The undo stack makes these two actions and enables and disables them itself, so
    // updateActions() leaves them alone. They do not pass through makeAction(); object name, keys
    // and owner widget are set here instead.
    QAction *undo = m_document->UndoStack().createUndoAction(this, QStringLiteral("&Deshacer"));
    undo->setObjectName(QStringLiteral("ActDeshacer"));
    undo->setShortcut(QKeySequence::Undo);
    QDialog::addAction(undo);
    QAction *redo = m_document->UndoStack().createRedoAction(this, QStringLiteral("&Rehacer"));
    redo->setObjectName(QStringLiteral("ActRehacer"));
    // Ctrl+Y beside the platform's own redo keys; some platforms have it already (twice would be ambiguous).
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo->setShortcuts(redoKeys);
    QDialog::addAction(redo);

    makeAction(QStringLiteral("ActCortar"), QStringLiteral("Cor&tar"), QKeySequence::Cut, [this] { Cut(); }, onView);
    makeAction(QStringLiteral("ActCopiar"), QStringLiteral("&Copiar"), QKeySequence::Copy, [this] { Copy(); }, onView);
    makeAction(QStringLiteral("ActPegar"), QStringLiteral("&Pegar"), QKeySequence::Paste, [this] { Paste(); }, onView);
    makeAction(QStringLiteral("ActEliminar"), QStringLiteral("&Eliminar"), QKeySequence::Delete, [this] { m_document->DeleteSelection(); }, onView);
    // Takes the objects of all bands, but only those of the current page.
    makeAction(QStringLiteral("ActSeleccionarTodo"), QStringLiteral("Seleccionar &todo"), QKeySequence::SelectAll, [this] {
        QStringList names;
        for (const auto &band : m_document->Page().bands)
            for (const auto &object : band->objects)
                names.append(object->name);
        m_document->SelectObjects(names);
    }, onView);

    // One action per element type, named "ActInsertar" plus its id; buildLayout() composes the
    // same names. The action only tells the scene which kind comes next, and the place is given by
    // the click on a band. The view gets the focus so that its own shortcuts work from then on.
    for (const TReportElementType &type : TReportElementTypes::All()) {
        QAction *insert = makeAction(QStringLiteral("ActInsertar") + type.id, type.caption, {}, [this, kind = type.kind] {
            m_scene->BeginInsert(kind);
            m_view->setFocus();
        });
        insert->setIcon(TReportElementTypes::Icon(type.kind));
        insert->setToolTip(QStringLiteral("%1: haga clic en una banda para ponerlo allí").arg(type.caption));
    }
    using Align = TReportDesignDocument::Align;
    const struct
    {
        const char *name;
        const char *text;
        Align how;
    } aligns[] = {{"ActAlinearIzquierda", "Alinear a la izquierda", Align::Left},
                  {"ActAlinearDerecha", "Alinear a la derecha", Align::Right},
                  {"ActAlinearArriba", "Alinear arriba", Align::Top},
                  {"ActAlinearAbajo", "Alinear abajo", Align::Bottom},
                  {"ActMismoAncho", "Mismo ancho", Align::SameWidth},
                  {"ActMismoAlto", "Mismo alto", Align::SameHeight}};
    // The alignment is copied into each closure, because the table is local and gone when
    // buildActions() returns.
    for (const auto &align : aligns)
        makeAction(QString::fromLatin1(align.name), QString::fromUtf8(align.text), {},
                  [this, how = align.how] { m_document->AlignSelection(how); });
    makeAction(QStringLiteral("ActAlFrente"), QStringLiteral("Traer al &frente"), {}, [this] { m_document->BringSelectionToFront(); });
    makeAction(QStringLiteral("ActAlFondo"), QStringLiteral("Enviar al fon&do"), {}, [this] { m_document->SendSelectionToBack(); });
    makeAction(QStringLiteral("ActCargarImagen"), QStringLiteral("Cargar &imagen..."), {}, [this] {
        TFileDialogOptions options{QStringLiteral("Imagen"), {}, QStringLiteral("Imágenes|*.png;*.jpg;*.jpeg;*.bmp|Todos los archivos|*"), {}, {}};
        const QString name = OpenFileName(options);
        if (!name.isEmpty())
            LoadPicture(name);
    });

    for (const BandKindEntry &entry : kBandKinds)
        makeAction(QStringLiteral("ActBanda") + QString::fromLatin1(entry.prefix), QString::fromUtf8(entry.caption), {},
                  [this, kind = entry.kind] { AddBand(kind); });
    makeAction(QStringLiteral("ActEliminarBanda"), QStringLiteral("Eliminar la banda"), {}, [this] { DeleteSelectedBand(); });
    makeAction(QStringLiteral("ActSubirBanda"), QStringLiteral("Subir la banda"), {}, [this] { MoveSelectedBand(-1); });
    makeAction(QStringLiteral("ActBajarBanda"), QStringLiteral("Bajar la banda"), {}, [this] { MoveSelectedBand(1); });
    makeAction(QStringLiteral("ActAgregarPagina"), QStringLiteral("Agregar página"), {}, [this] { AddPage(); });
    makeAction(QStringLiteral("ActEliminarPagina"), QStringLiteral("Eliminar la página"), {}, [this] { DeleteCurrentPage(); });

    makeAction(QStringLiteral("ActAgregarVariable"), QStringLiteral("Agregar &variable..."), {}, [this] {
        // Collects each group once, in the order in which the variables first use it.
        QStringList groups;
        for (const TReportVariable &variable : m_report.Definition().variables)
            if (!groups.contains(variable.category))
                groups.append(variable.category);
        TReportVariableDialog dialog(groups, this);
        if (Application().ExecModal(dialog) == QDialog::Accepted)
            DeclareVariable(dialog.Variable());
    });
    makeAction(QStringLiteral("ActEliminarVariable"), QStringLiteral("&Quitar la variable"), {}, [this] {
        // A variable sits two levels below the "Variables" node: node, group, variable. Requiring
        // a valid parent and grandparent keeps the action from doing anything on a group or on a
        // data field. The current cell may be in another column, so the name is read from column 0
        // of the same row.
        const QModelIndex index = m_dataTreeView->currentIndex();
        const QModelIndex group = index.parent();
        if (index.isValid() && group.isValid() && group.parent().isValid() &&
            group.parent().data().toString() == QLatin1String("Variables"))
            RemoveVariable(index.siblingAtColumn(0).data().toString());
    });
    makeAction(QStringLiteral("ActZoomAncho"), QStringLiteral("Ajustar al ancho"), {}, [this] { m_view->ZoomToWidth(); });
    makeAction(QStringLiteral("ActZoom100"), QStringLiteral("Tamaño real (100 %)"), {}, [this] { m_view->ZoomToActualSize(); });
    // A checkable action flips before it emits triggered, so isChecked() already gives the new
    // state. The slot looks the action up by name because grid has no value yet while the closure
    // is being made. setChecked() below does not emit triggered, so taking the initial state from
    // the scene does not run the slot.
    QAction *grid = makeAction(QStringLiteral("ActRejilla"), QStringLiteral("Ajustar a la rejilla"), {}, [this] {
        m_scene->SetSnapToGrid(Action(QStringLiteral("ActRejilla"))->isChecked());
        m_scene->update();
    });
    grid->setCheckable(true);
    grid->setChecked(m_scene->SnapToGrid());
}

void TReportDesigner::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *menus = new QMenuBar(this);
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!*name)
                menu->addSeparator();
            else
                menu->addAction(Action(QString::fromLatin1(name)));
        }
    };
    add(menus->addMenu(QStringLiteral("&Archivo")),
        {"ActGuardar", "ActAbrirArchivo", "ActGuardarArchivo", "", "ActVistaPrevia", "", "ActSalir"});
    add(menus->addMenu(QStringLiteral("&Edición")),
        {"ActDeshacer", "ActRehacer", "", "ActCortar", "ActCopiar", "ActPegar", "ActEliminar", "", "ActSeleccionarTodo"});
    QMenu *objects = menus->addMenu(QStringLiteral("&Objeto"));
    for (const TReportElementType &type : TReportElementTypes::All())
        objects->addAction(Action(QStringLiteral("ActInsertar") + type.id));
    objects->addSeparator();
    add(objects, {"ActAlinearIzquierda", "ActAlinearDerecha", "ActAlinearArriba", "ActAlinearAbajo", "ActMismoAncho",
                  "ActMismoAlto", "", "ActAlFrente", "ActAlFondo", "", "ActCargarImagen"});
    QMenu *bands = menus->addMenu(QStringLiteral("&Banda"));
    QMenu *newBand = bands->addMenu(QStringLiteral("&Agregar"));
    for (const BandKindEntry &entry : kBandKinds)
        newBand->addAction(Action(QStringLiteral("ActBanda") + QString::fromLatin1(entry.prefix)));
    add(bands, {"ActEliminarBanda", "ActSubirBanda", "ActBajarBanda"});
    add(menus->addMenu(QStringLiteral("&Página")), {"ActAgregarPagina", "ActEliminarPagina"});
    add(menus->addMenu(QStringLiteral("Varia&bles")), {"ActAgregarVariable", "ActEliminarVariable"});
    add(menus->addMenu(QStringLiteral("&Ver")), {"ActZoomAncho", "ActZoom100", "", "ActRejilla"});
    layout->setMenuBar(menus);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("BarraDiseno"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char *name : {"ActGuardar", "ActVistaPrevia", "", "ActDeshacer", "ActRehacer", ""})
        *name ? (void)tools->addAction(Action(QString::fromLatin1(name))) : (void)tools->addSeparator();
    for (const TReportElementType &type : TReportElementTypes::All())
        tools->addAction(Action(QStringLiteral("ActInsertar") + type.id));
    tools->addSeparator();
    m_pages = new QComboBox(tools);
    m_pages->setObjectName(QStringLiteral("CmbPagina"));
    tools->addWidget(m_pages);
    connect(m_pages, &QComboBox::activated, this, guarded([this](int index) { m_document->SetPageIndex(index); }, this));
    m_zoomLabel = new QLabel(tools);
    m_zoomLabel->setObjectName(QStringLiteral("LblZoom"));
    tools->addWidget(m_zoomLabel);
    connect(m_view, &TReportDesignView::ZoomChanged, this,
            [this](double zoom) { m_zoomLabel->setText(QStringLiteral("  %1 %").arg(qRound(zoom * 100))); });
    m_zoomLabel->setText(QStringLiteral("  100 %"));
    layout->addWidget(tools);

    m_dataTreeView = new QTreeView(this);
    m_dataTreeView->setObjectName(QStringLiteral("ArbolDatos"));
    m_dataTreeView->setModel(m_dataTree);
    m_dataTreeView->setDragEnabled(true);
    m_dataTreeView->setDragDropMode(QAbstractItemView::DragOnly);
    m_dataTreeView->expandToDepth(1);
    // Names, declarations and descriptions read whole, for every entry, in sight or not.
    ColumnasAlTexto(*m_dataTreeView);
    connect(m_dataTreeView, &QTreeView::doubleClicked, this, guarded([this](const QModelIndex &index) {
                const QString text = index.data(TReportDataTreeModel::InsertTextRole).toString();
                if (!text.isEmpty())
                    m_expressionEditor->InsertAtCursor(text);
            }, this));

    m_propertiesView = new QTableView(this);
    m_propertiesView->setObjectName(QStringLiteral("TablaPropiedades"));
    m_propertiesView->setModel(m_properties);
    m_propertiesView->setItemDelegate(new TReportPropertyDelegate(m_propertiesView));
    m_propertiesView->verticalHeader()->hide();
    m_propertiesView->horizontalHeader()->setStretchLastSection(true);
    // The names are read whole; the values take what is left.
    m_propertiesView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_propertiesView->setEditTriggers(QAbstractItemView::AllEditTriggers);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(m_propertiesView);
    right->addWidget(m_expressionEditor);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_dataTreeView);
    split->addWidget(m_view);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 560, 380});
    layout->addWidget(split, 1);
}

// Works out each state from the current selection and page count, with nothing remembered between
// calls. It runs on SelectionChanged and on Changed, since an edit can alter the outcome without a
// new selection, for example by adding a second page.
void TReportDesigner::updateActions()
{
    const bool objects = !m_document->SelectedObjects().isEmpty();
    const bool several = m_document->SelectedObjects().size() > 1;
    for (const char *name : {"ActCortar", "ActCopiar", "ActEliminar", "ActAlFrente", "ActAlFondo"})
        Action(QString::fromLatin1(name))->setEnabled(objects);
    for (const char *name : {"ActAlinearIzquierda", "ActAlinearDerecha", "ActAlinearArriba", "ActAlinearAbajo", "ActMismoAncho", "ActMismoAlto"})
        Action(QString::fromLatin1(name))->setEnabled(several);
    // Pasting needs a band to receive the objects, and the band of a selected object will do. The
    // band actions further down ask for a band that is itself selected, because they work on
    // SelectedBand().
    const bool band = !currentBand().isEmpty();
    Action(QStringLiteral("ActPegar"))->setEnabled(band);
    const bool bandSelected = !m_document->SelectedBand().isEmpty();
    for (const char *name : {"ActEliminarBanda", "ActSubirBanda", "ActBajarBanda"})
        Action(QString::fromLatin1(name))->setEnabled(bandSelected);
    // Needs exactly one selected object, and it must be a picture. LoadPicture() tests both again
    // before it writes. The lookup goes by name and may find nothing, hence the null test.
    bool picture = m_document->SelectedObjects().size() == 1;
    if (picture) {
        const TReportObject *object = m_document->Definition().FindObject(m_document->SelectedObjects().first());
        picture = object && object->Kind() == TReportObjectKind::Picture;
    }
    Action(QStringLiteral("ActCargarImagen"))->setEnabled(picture);
    // At least one page must remain: AddPage() copies the last page, and DeleteCurrentPage()
    // refuses with fewer than two.
    Action(QStringLiteral("ActEliminarPagina"))->setEnabled(m_document->Definition().pages.size() > 1);
}

// Rebuilds the whole list. Qt selects the first item when it is added to an empty list, so the
// page of the document is set after the loop.
void TReportDesigner::updatePages()
{
    m_pages->clear();
    for (const auto &page : m_document->Definition().pages)
        m_pages->addItem(page->name);
    m_pages->setCurrentIndex(m_document->PageIndex());
}

// The selected band, or else the band of the first selected object; empty when there is neither.
// With objects from several bands selected, the first one decides. Paste() and AddBand() use it as
// the place to work at.
QString TReportDesigner::currentBand() const
{
    if (!m_document->SelectedBand().isEmpty())
        return m_document->SelectedBand();
    if (!m_document->SelectedObjects().isEmpty())
        if (const TReportBand *band = m_document->BandOf(m_document->SelectedObjects().first()))
            return band->name;
    return {};
}

// Brings values still being typed into the definition. Call it before reading or judging the
// definition, as saving, writing to a file, previewing and leaving do; otherwise the last entry is
// missing from the result.
void TReportDesigner::commitEdits()
{
    // An editor of the property table commits when it loses the focus; the expression editor also does.
    QWidget *focused = QApplication::focusWidget();
    if (focused && (m_propertiesView->isAncestorOf(focused) || m_expressionEditor->isAncestorOf(focused)))
        m_view->setFocus();
    // Called even when the focus was elsewhere, since then no loss of focus has made the
    // expression editor commit.
    m_expressionEditor->CommitPending();
}

// ---- Leaving --------------------------------------------------------------------------------------

void TReportDesigner::SaveToCaller()
{
    // The report already holds the edits, so nothing is copied. The pending values go in before
    // the document is marked as saved, and m_saved is set before accept() ends the modal loop.
    commitEdits();
    m_saved = true;
    m_document->MarkSaved();
    accept();
}

// Leaves by the "Salir" action or by any other way that rejects the dialog. Pending values are
// committed first, so that a value just typed counts as a change and the question is asked. Yes
// saves and closes, No goes on to restore the original, and any other answer keeps the designer
// open.
void TReportDesigner::reject()
{
    runGuarded([this] { commitEdits(); }, this);
    if (m_document->IsModified()) {
        const int answer = MessageBox(QStringLiteral("El diseño del reporte tiene cambios. ¿Desea guardarlos?"), kCaption,
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            SaveToCaller();
            return;
        }
        if (answer != IDNO)
            return;
    }
    // Nothing saved: the report keeps the definition it came with.
    m_report.SetDefinition(m_original->Clone());
    QDialog::reject();
}

// ---- Files and preview ----------------------------------------------------------------------------

void TReportDesigner::SaveToFile(const QString &fileName)
{
    // Writing a file is not saving to the caller: neither m_saved nor the saved mark of the
    // document is touched, so leaving afterwards still asks about the changes.
    commitEdits();
    TReportSerializer::SaveToFile(m_report.Definition(), fileName);
}

// Loads and completes the new definition before the document is touched. If the report has
// variables A and B and the file declares B and C, the result is the file's B and C followed by
// the report's A; for a name in both, the file's variable wins.
void TReportDesigner::OpenFile(const QString &fileName)
{
    std::unique_ptr<TReportDefinition> definition = TReportSerializer::LoadFromFile(fileName);
    // The caller's variables stay offered: a file designed elsewhere may not declare them.
    for (const TReportVariable &variable : m_report.Definition().variables)
        if (!definition->FindVariable(variable.name))
            definition->variables.append(variable);
    m_document->Replace(QStringLiteral("Abrir %1").arg(QFileInfo(fileName).fileName()), std::move(definition));
    m_dataTree->Reload();
    m_dataTreeView->expandToDepth(1);
}

// Shows the report being edited, including changes that have not been saved.
void TReportDesigner::Preview()
{
    commitEdits();
    TReportPreview::Show(m_report, this);
}

// Reads and checks the file before any change is made, so a file that cannot be opened or decoded
// leaves neither a changed picture nor an undo step.
void TReportDesigner::LoadPicture(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo abrir la imagen \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // The decoded image is used only for this test and then dropped; the picture stores the bytes
    // of the file as they are.
    if (QImage::fromData(bytes).isNull())
        throw EConvertError(QStringLiteral("El archivo \"%1\" no es una imagen que se pueda leer").arg(fileName));
    if (m_document->SelectedObjects().size() != 1)
        return;
    // The object is found again by name inside the change, in the definition that is passed to it.
    // The cast to TReportPicture relies on the Kind() test before it.
    const QString name = m_document->SelectedObjects().first();
    m_document->Change(QStringLiteral("Cargar imagen"), [&](TReportDefinition &definition) {
        if (TReportObject *object = definition.FindObject(name); object && object->Kind() == TReportObjectKind::Picture) {
            auto *picture = static_cast<TReportPicture *>(object);
            picture->imageData = bytes;
            // The file name and the data set field are cleared, leaving the picture with the
            // loaded bytes and no other source named.
            picture->fileName.clear();
            picture->dataSetName.clear();
            picture->fieldName.clear();
        }
    });
}

// ---- Variables ------------------------------------------------------------------------------------

void TReportDesigner::DeclareVariable(const TReportVariable &variable)
{
    // Checks the name here too, so the rule also holds for a call that does not come from the
    // dialog. Both checks come before Change(), so a refused name leaves no step in the undo
    // stack.
    if (!TReportVariableDialog::IsValidName(variable.name))
        throw EConvertError(QStringLiteral("\"%1\" no sirve como nombre de variable").arg(variable.name));
    if (m_report.Definition().FindVariable(variable.name))
        throw EConvertError(QStringLiteral("La variable \"%1\" ya existe").arg(variable.name));
    m_document->Change(QStringLiteral("Agregar variable %1").arg(variable.name), [&](TReportDefinition &definition) {
        definition.DeclareVariable(variable.category, variable.name, variable.value);
    });
}

// Removes every variable with this name, whatever its case. The tree follows through the Changed
// handler, which sees that the list is different.
void TReportDesigner::RemoveVariable(const QString &name)
{
    m_document->Change(QStringLiteral("Quitar variable %1").arg(name), [&](TReportDefinition &definition) {
        definition.variables.removeIf(
            [&](const TReportVariable &variable) { return variable.name.compare(name, Qt::CaseInsensitive) == 0; });
    });
}

// ---- Bands and pages ------------------------------------------------------------------------------

void TReportDesigner::AddBand(TBandKind kind)
{
    // Finds the table row for the kind, then gathers name, place and data sources before the
    // change starts. The links are filled in before insertionIndex() is asked, because the place
    // depends on them, and the new band is selected at the end.
    const BandKindEntry *entry = nullptr;
    for (const BandKindEntry &candidate : kBandKinds)
        if (candidate.kind == kind)
            entry = &candidate;
    const QString name = m_document->UniqueName(QString::fromLatin1(entry->prefix));
    const QString after = currentBand();
    const QStringList sources = m_report.DataSourceNames();
    m_document->Change(QStringLiteral("Agregar banda %1").arg(name), [&](TReportDefinition &) {
        TReportPage &page = m_document->Page();
        auto band = std::make_unique<TReportBand>(kind, name, kind == TBandKind::PageHeader ? 20.0 : 8.0);
        // Sensible links: a data band reads the first data set, the bands that belong to a data band
        // take the selected one (or the first master band), a group footer closes the group header.
        const TReportBand *selected = after.isEmpty() ? nullptr : page.FindBand(after);
        // The selected band wins if it is of a wanted kind; otherwise the first such band in page
        // order is taken. With masters M1 and M2 and M2 selected, a new column header is linked to
        // M2; with the page footer selected, to M1. With no band of these kinds the link stays
        // empty.
        auto nearest = [&](std::initializer_list<TBandKind> kinds) -> QString {
            if (selected)
                for (TBandKind k : kinds)
                    if (selected->kind == k)
                        return selected->name;
            for (const auto &candidate : page.bands)
                for (TBandKind k : kinds)
                    if (candidate->kind == k)
                        return candidate->name;
            return {};
        };
        switch (kind) {
        case TBandKind::MasterData:
            // value(0) gives an empty name when the report has no data sources, where an index
            // would need at least one.
            band->dataSetName = sources.value(0);
            break;
        case TBandKind::DetailData:
            band->masterBandName = nearest({TBandKind::MasterData, TBandKind::DetailData});
            break;
        case TBandKind::ColumnHeader:
        case TBandKind::ColumnFooter:
        case TBandKind::GroupHeader:
            band->masterBandName = nearest({TBandKind::MasterData, TBandKind::DetailData});
            break;
        case TBandKind::GroupFooter:
            band->masterBandName = nearest({TBandKind::GroupHeader});
            break;
        default:
            break;
        }
        // std::move() is only a cast here: the band is moved inside insert(), after
        // insertionIndex() has read it. The pointer in selected is not used past this line.
        page.bands.insert(page.bands.begin() + insertionIndex(page, *band, after), std::move(band));
    });
    m_document->SelectBand(name);
}

void TReportDesigner::DeleteSelectedBand()
{
    const QString name = m_document->SelectedBand();
    if (name.isEmpty())
        return;
    // The band is looked up by name on the current page, and its objects go with it.
    m_document->Change(QStringLiteral("Eliminar banda %1").arg(name), [&](TReportDefinition &) { m_document->Page().TakeBand(name); });
}

// Swaps the band with its neighbour: -1 moves it up, 1 moves it down. The first band moved up or
// the last moved down has no neighbour there, and the order stays the same. The band is selected
// again at the end, by name, since its index has changed.
void TReportDesigner::MoveSelectedBand(int delta)
{
    const QString name = m_document->SelectedBand();
    if (name.isEmpty())
        return;
    m_document->Change(QStringLiteral("Mover banda %1").arg(name), [&](TReportDefinition &) {
        auto &bands = m_document->Page().bands;
        for (size_t i = 0; i < bands.size(); ++i)
            if (bands[i]->name.compare(name, Qt::CaseInsensitive) == 0) {
                const long target = static_cast<long>(i) + delta;
                if (target >= 0 && target < static_cast<long>(bands.size()))
                    std::swap(bands[i], bands[static_cast<size_t>(target)]);
                // Ends the loop and the change, as the name has been found.
                return;
            }
    });
    m_document->SelectBand(name);
}

void TReportDesigner::AddPage()
{
    m_document->Change(QStringLiteral("Agregar página"), [](TReportDefinition &definition) {
        // The new page takes the sheet and margins of the last one, without its bands.
        std::unique_ptr<TReportPage> page = definition.pages.back()->Clone();
        page->bands.clear();
        // With two pages the third is named "Page3": the size is read before the new page is
        // added.
        page->name = QStringLiteral("Page%1").arg(definition.pages.size() + 1);
        definition.pages.push_back(std::move(page));
    });
    // The new page is last, so its index is the new count less one.
    m_document->SetPageIndex(static_cast<int>(m_document->Definition().pages.size()) - 1);
}

// Moves to a neighbouring page before erasing, so the document does not stand on the page that
// goes away. Deleting page 2 of 0 to 3 goes to page 1, whose index the erase does not shift.
void TReportDesigner::DeleteCurrentPage()
{
    if (m_document->Definition().pages.size() < 2)
        return;
    const int index = m_document->PageIndex();
    m_document->SetPageIndex(index == 0 ? 1 : index - 1);
    m_document->Change(QStringLiteral("Eliminar página"), [&](TReportDefinition &definition) {
        definition.pages.erase(definition.pages.begin() + index);
    });
    // Page 0 has no page before it, so page 1 was chosen; after the erase that page has slid down
    // to index 0.
    if (index == 0)
        m_document->SetPageIndex(0);
}

// ---- Clipboard ------------------------------------------------------------------------------------

void TReportDesigner::Copy()
{
    const QByteArray bytes = m_document->CopySelection();
    // With nothing to copy, what is already on the clipboard stays there.
    if (bytes.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(TReportDesignDocument::ClipboardMime), bytes);
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

// Copies first, because the copy is made from the selection that the next call deletes.
void TReportDesigner::Cut()
{
    Copy();
    m_document->DeleteSelection();
}

// Accepts only the format that Copy() writes; text or images from other programs are ignored. The
// objects go to the band that currentBand() gives.
void TReportDesigner::Paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(TReportDesignDocument::ClipboardMime)))
        return;
    m_document->Paste(mime->data(QString::fromLatin1(TReportDesignDocument::ClipboardMime)), currentBand());
}

} // namespace zelto
