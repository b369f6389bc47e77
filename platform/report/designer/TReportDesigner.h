#pragma once
// The report designer: a modal window on one report, its definition with the report's data sets,
// variables and user functions. Design surface in the middle (the page in millimetres, bands and
// elements), the data tree on the left (drag a field onto a band), the properties and the expression
// editor on the right; every change undoable. Saving hands the definition back to the caller; it can
// also be saved to a file and opened from one, and previewed with the engine's preview window.
//
// What the data tree offers comes from the report itself:
//  - data sets: every source bound with TReport::SetDataSource, with its fieldNames();
//  - variables: the definition's declared variables, grouped by the category they are declared with,
//    e.g. report.Definition().DeclareVariable(" Globales", "gStCodUsua") and
//    DeclareVariable(" Reporte", "gStTitulo") give the groups " Globales" and " Reporte" (their values
//    come from the report's OnGetValue, SetVariable or the declared default, as when it runs);
//  - functions: those registered with TReport::RegisterFunction, under their category with their
//    declaration and description (e.g. "Funciones Zelto" / "ValorEscrito"), then the engine's own
//    (SUM, COUNT, AVG, MIN, MAX, IIF, FORMATFLOAT, ...);
//  - the system values PAGE#, TOTALPAGES#, LINE#, DATE and TIME.

#include "platform/report/ReportTypes.h"
#include "platform/report/ReportVariable.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QTableView;
class QTreeView;

namespace zelto {

class TReport;
class TReportDefinition;
class TReportDataTreeModel;
class TReportDesignDocument;
class TReportDesignScene;
class TReportDesignView;
class TReportExpressionEditor;
class TReportPropertyModel;

class TReportDesigner : public QDialog
{
    Q_OBJECT

public:
    //! Modal designer on the report (its definition, data sources, variables, functions). True when the
    //! user saved; the report's definition is then the edited one. A leave with changes asks first.
    static bool Disenar(QWidget *parent, TReport &report);

    //! A designer on the report; the report must outlive it. Leaving without saving puts the definition
    //! the report had back. Edits, undo and leaving replace the report's definition object: read
    //! report.Definition() again afterwards rather than keeping a reference from before.
    explicit TReportDesigner(TReport &report, QWidget *parent = nullptr);
    ~TReportDesigner() override;

    //! Whether the user saved back to the caller.
    bool Saved() const { return m_saved; }

    TReportDesignDocument &Document() const { return *m_document; }
    TReportDesignScene &Scene() const { return *m_scene; }
    TReportDesignView &View() const { return *m_view; }
    TReportDataTreeModel &DataTree() const { return *m_dataTree; }
    QTreeView &DataTreeView() const { return *m_dataTreeView; }
    TReportPropertyModel &Properties() const { return *m_properties; }
    QTableView &PropertiesView() const { return *m_propertiesView; }
    TReportExpressionEditor &ExpressionEditor() const { return *m_expressionEditor; }
    //! An action by object name ("ActGuardar", "ActDeshacer", "ActAlinearIzquierda", ...); nullptr: none.
    QAction *Action(const QString &objectName) const;

    //! Saves back to the caller and closes.
    void SaveToCaller();
    //! Writes the definition to a file (EInOutError when it cannot).
    void SaveToFile(const QString &fileName);
    //! Opens a definition from a file as one undoable step. A file that cannot be read or is no
    //! definition fails (EInOutError, EConvertError) and changes nothing.
    void OpenFile(const QString &fileName);
    //! Prepares the report as designed and shows it in the preview window.
    void Preview();
    //! Adds a band of the kind after the selected one (or at the end) and selects it.
    void AddBand(TBandKind kind);
    void DeleteSelectedBand();
    //! Moves the selected band up (-1) or down (+1) among the page's bands.
    void MoveSelectedBand(int delta);
    void AddPage();
    void DeleteCurrentPage();
    void Copy();
    void Cut();
    void Paste();
    //! Puts an image file into the selected picture (it is kept in the definition).
    void LoadPicture(const QString &fileName);
    //! Declares a variable (one step). A name already declared or not fit for an expression fails with
    //! EConvertError.
    void DeclareVariable(const TReportVariable &variable);
    //! Removes a declared variable (one step).
    void RemoveVariable(const QString &name);

public slots:
    void reject() override;

private:
    void buildActions();
    void buildLayout();
    void updateActions();
    void updatePages();
    QAction *makeAction(const QString &objectName, const QString &text, const QKeySequence &key,
                       std::function<void()> slot, Qt::ShortcutContext context = Qt::WindowShortcut);
    //! What the property table or the expression editor holds unsaved goes to the definition.
    void commitEdits();
    //! The band new and pasted things go to: the selected band, or that of the first selected object.
    QString currentBand() const;

    TReport &m_report;
    std::unique_ptr<TReportDefinition> m_original;
    TReportDesignDocument *m_document = nullptr;
    TReportDesignScene *m_scene = nullptr;
    TReportDesignView *m_view = nullptr;
    TReportDataTreeModel *m_dataTree = nullptr;
    QTreeView *m_dataTreeView = nullptr;
    TReportPropertyModel *m_properties = nullptr;
    QTableView *m_propertiesView = nullptr;
    TReportExpressionEditor *m_expressionEditor = nullptr;
    QComboBox *m_pages = nullptr;
    QLabel *m_zoomLabel = nullptr;
    bool m_saved = false;
    QVector<TReportVariable> m_shownVariables;  // what the data tree lists
};

} // namespace zelto
