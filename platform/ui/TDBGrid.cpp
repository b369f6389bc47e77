#include "platform/ui/TDBGrid.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBGridDelegate.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace zelto {

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), m_model(new TDBGridModel(&m_columns, this))
{
    m_columns.m_dataSet = [this] { return DataSet(); };
    m_columns.m_changed = [this] { m_model->ColumnsChanged(); };
    // A row the dataset removes (a cancelled insert, a delete) is the dataset's own move: the current
    // index Qt picks meanwhile must not move the cursor, nor post the record being cancelled. Connected
    // before setModel so that it runs before the view's own handling; cleared after it.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_following = true; });
    setModel(m_model);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_following = false; });
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &TDBGridModel::currentRowChanged, this, [this](int row) { followDataSet(row); });
    // A refused text is not lost: the cell opens again with it once the editor has closed.
    connect(m_model, &TDBGridModel::textRefused, this, [this](const QModelIndex &index, const QString &text) {
        m_refused = index;
        m_refusedText = text;
        QTimer::singleShot(0, this, [this] { reopenRefused(); });
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The width the program gives a column, but never narrower than its heading.
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (TColumn *column = m_model->ColumnAt(c); column && column->Width() > 0)
                setColumnWidth(c, qMax(column->Width(), horizontalHeader()->sectionSizeHint(c)));
        followDataSet(DataSet() && DataSet()->Active() ? DataSet()->CurrentRow() : -1);
    });
}

TDBGrid::~TDBGrid()
{
    // Both hooks capture this grid, so they are cut before its members go: a column change during
    // destruction must not reach back into it.
    m_columns.m_changed = nullptr;
    m_columns.m_dataSet = nullptr;
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    m_model->SetDataSource(source);
    m_model->ColumnsChanged();
}

TField *TDBGrid::SelectedField() const { return m_model->FieldAt(currentIndex().column()); }

TColumn *TDBGrid::SelectedColumn() const { return m_model->ColumnAt(currentIndex().column()); }

int TDBGrid::SelectedIndex() const { return m_model->ColumnIndexAt(currentIndex().column()); }

static int rowToShow(const TDBGrid &grid)
{
    // The view's own row comes first, so selecting a column does not change the record. Without a
    // current cell the dataset's row serves, with a negative row raised to 0.
    if (grid.currentIndex().isValid())
        return grid.currentIndex().row();
    TDataSet *ds = grid.DataSet();
    return ds && ds->Active() ? qMax(0, ds->CurrentRow()) : 0;
}

void TDBGrid::SetSelectedField(TField *field)
{
    const int column = m_model->ViewColumnOfField(field);
    if (column >= 0)
        setCurrentIndex(m_model->index(rowToShow(*this), column));
}

void TDBGrid::SetSelectedIndex(int index)
{
    const int column = m_model->ViewColumnOf(index);
    if (column >= 0)
        setCurrentIndex(m_model->index(rowToShow(*this), column));
}

void TDBGrid::reopenRefused()
{
    // This runs from a zero timer, so the cell may have gone since the refusal; its text is then
    // dropped.
    if (!m_refused.isValid()) {
        m_refusedText.clear();
        return;
    }
    const QModelIndex index = m_refused;
    m_following = true;
    setCurrentIndex(index);
    m_following = false;
    edit(index, EditKeyPressed, nullptr);
    // Cleared only after edit(), so that RefusedText() still gives the text while the editor is
    // being opened.
    ClearRefused();
}

QString TDBGrid::RefusedText(const QModelIndex &index) const
{
    return m_refused.isValid() && m_refused == index ? m_refusedText : QString();
}

void TDBGrid::AjustarColumnasAlContenido()
{
    const int columnas = m_model->columnCount();
    if (columnas == 0)
        return;
    QVector<int> anchos(columnas);
    int total = 0;
    for (int c = 0; c < columnas; ++c) {
        anchos[c] = qMax(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c));
        total += anchos[c];
    }
    const int disponible = viewport()->width() > 0 ? viewport()->width() : width() - verticalHeader()->width() - 4;
    if (total <= 0 || disponible <= 0)
        return;
    if (total > disponible) {
        // Never narrower than a heading or a value needs: the grid scrolls sideways instead.
        for (int c = 0; c < columnas; ++c)
            setColumnWidth(c, qMax(anchos[c], 20));
        return;
    }
    int usado = 0;
    for (int c = 0; c < columnas; ++c) {
        // The last column takes the rounding, so the columns fill the view exactly.
        const int ancho = c == columnas - 1 ? disponible - usado : int(qint64(anchos[c]) * disponible / total);
        setColumnWidth(c, qMax(ancho, 20));
        usado += ancho;
    }
}

void TDBGrid::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

void TDBGrid::followDataSet(int row)
{
    // A closed dataset is passed in as -1 and leaves the current cell alone.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (currentIndex().row() == row && currentIndex().column() == column)
        return;
    m_following = true;
    // The user's column is kept, but the column set may have shrunk: column 5 in a grid now of 3
    // becomes column 2.
    setCurrentIndex(m_model->index(row, qMax(0, qMin(column, m_model->columnCount() - 1))));
    m_following = false;
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    TDataSet *ds = DataSet();
    if (m_refused.isValid())
        return;   // the cell left had a refused text: the record stays where it is
    if (m_following || !current.isValid() || !ds || !ds->Active() || current.row() == ds->CurrentRow())
        return;
    // Leaving the row posts it; a refused post keeps the grid on the record being edited.
    runGuarded([&] { ds->SetCurrentRow(current.row()); }, this);
    // If the move from row 3 to row 4 was refused, CurrentRow() is still 3 and the highlight goes
    // back there.
    if (ds->CurrentRow() != current.row())
        followDataSet(ds->CurrentRow());
}

bool TDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Only triggers that the grid has enabled, and that arrive while no editor is open, prepare
    // the record; anything else goes straight to the view.
    const bool opensEditor = (trigger & (DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed)) &&
                             (editTriggers() & trigger) && state() != EditingState;
    if (opensEditor && index.isValid() && (m_model->flags(index) & Qt::ItemIsEditable)) {
        // The record goes into edit before the editor opens: a refused edit opens no editor.
        TDataSet *ds = DataSet();
        const bool ok = runGuarded([&] {
            // The move comes before Edit(), which acts on the dataset's current record: the other
            // way round, the wrong row would enter edit.
            if (ds->CurrentRow() != index.row())
                ds->SetCurrentRow(index.row());
            if (!m_model->Editing())
                m_model->Edit();
        }, this);
        if (!ok || !m_model->Editing())
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

// Returns false when the key must be swallowed: the handler threw or set the character to null.
// Keys without printable text skip the handler. Only the first character is offered and any others
// are kept, so a handler that changes ',' to '.' makes the text ".".
bool TDBGrid::filterTyped(QKeyEvent *event, QString &text)
{
    text = event->text();
    if (!OnKeyPress || text.isEmpty() || !text.at(0).isPrint())
        return true;
    QChar ch = text.at(0);
    if (!runGuarded([&] { OnKeyPress(this, ch); }, this) || ch.isNull())
        return false;
    text = QString(ch) + text.mid(1);
    return true;
}

bool TDBGrid::lastRow() const
{
    TDataSet *ds = DataSet();
    // With no rows the right side is -1, so an empty dataset counts as being on its last row just
    // when CurrentRow() gives -1.
    return ds && ds->CurrentRow() == ds->RowCount() - 1;
}

// Returns true when the key is used up, even if the operation was refused or failed, so the view
// does not act on it as well. False leaves the key to the view's normal navigation.
bool TDBGrid::recordKey(QKeyEvent *event)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    const bool canAdd = !ReadOnly() && ds->CanModify() && (!DataSource() || DataSource()->AutoEdit());
    // Keys from the numeric pad carry an extra modifier; without this mask its arrows would fail
    // the NoModifier tests.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool onLastCell = currentIndex().column() == m_model->columnCount() - 1;
    if ((key == Qt::Key_Down && mods == Qt::NoModifier) || (key == Qt::Key_Tab && mods == Qt::NoModifier && onLastCell)) {
        // Above the last row, Down and Tab are plain movement.
        if (!lastRow())
            return false;
        if (ds->State() == dsInsert && !ds->Modified())
            return true;   // an untouched new row at the end: nothing more to add
        if (canAdd)
            runGuarded([&] { ds->Append(); }, this);
        return true;
    }
    // Going up from a new row nobody has typed in withdraws it, so no blank record is left to
    // post.
    if (key == Qt::Key_Up && mods == Qt::NoModifier && ds->State() == dsInsert && !ds->Modified() && lastRow()) {
        runGuarded([&] { ds->Cancel(); }, this);
        return true;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier && canAdd) {
        runGuarded([&] { ds->Insert(); }, this);
        return true;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier && !ReadOnly() && ds->CanModify() && !ds->IsEmpty()) {
        // The question is asked inside the guard, so an error while asking also leaves the record
        // undeleted.
        runGuarded([&] {
            if (ConfirmDeleteRecord())
                ds->Delete();
        }, this);
        return true;
    }
    // Outside edit and insert there is nothing to cancel, and Escape goes on to the view.
    if (key == Qt::Key_Escape && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        runGuarded([&] { ds->Cancel(); }, this);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::ControlModifier && SelectedColumn() &&
        SelectedColumn()->ButtonStyle() == cbsEllipsis) {
        runGuarded([&] { EditButtonClick(); }, this);
        return true;
    }
    return false;
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    // The handler sees the key before anything else; an error in it swallows the key just as
    // setting it to 0 does.
    if (OnKeyDown) {
        const bool ok = runGuarded([&] { OnKeyDown(this, key, event->modifiers()); }, this);
        if (!ok || key == 0) {
            event->accept();
            return;
        }
    }
    QString text;
    if (!filterTyped(event, text)) {
        event->accept();
        return;
    }
    // recordKey() reads the key from the event itself, so it is skipped when the handler put
    // another in its place: the old key must not still trigger its record operation.
    if (key == event->key() && recordKey(event)) {
        event->accept();
        return;
    }
    if (key != event->key() || text != event->text()) {
        QKeyEvent replaced(event->type(), key, event->modifiers(), text, event->isAutoRepeat(), ushort(event->count()));
        forwardKey(&replaced);
        // Qt looks at the original event, so the outcome of the substitute is copied back to it.
        event->setAccepted(replaced.isAccepted());
        return;
    }
    forwardKey(event);
}

void TDBGrid::forwardKey(QKeyEvent *event)
{
    // A key that opens the cell editor reaches it through the view: it was filtered here already.
    m_forwarding = true;
    // With AnyKeyPressed a typed character opens the editor and is sent on to it inside this call.
    // The flag keeps eventFilter() from offering that character to OnKeyPress a second time.
    QTableView::keyPressEvent(event);
    m_forwarding = false;
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        qobject_cast<QLineEdit *>(watched)) {
        // Escape in a cell being edited takes back that cell's text only; it must not reach the grid,
        // where it would cancel the record's edit (that is the next Escape's job).
        if (state() == EditingState) {
            QWidget *editor = static_cast<QWidget *>(watched);
            // The line edit may sit inside a larger editor, such as an editable combo box.
            // closeEditor() needs the widget the view opened, which is the ancestor placed
            // directly in the viewport.
            while (editor->parentWidget() && editor->parentWidget() != viewport())
                editor = editor->parentWidget();
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && !m_forwarding && qobject_cast<QLineEdit *>(watched) && OnKeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        QString text;
        if (!filterTyped(ke, text))
            return true;
        // An unchanged text lets the original event carry on; only a changed one needs a
        // substitute, as the text of a key event cannot be altered.
        if (text != ke->text()) {
            QKeyEvent replaced(ke->type(), ke->key(), ke->modifiers(), text, ke->isAutoRepeat(), ushort(ke->count()));
            watched->removeEventFilter(this);   // the replacement is typed as it stands
            QCoreApplication::sendEvent(watched, &replaced);
            watched->installEventFilter(this);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // An assigned handler replaces the view's reaction, so a double click then opens no cell
    // editor.
    if (OnDblClick) {
        runGuarded([&] { OnDblClick(this); }, this);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_popup) {
        // popup() returns at once, without waiting for a choice.
        m_popup->popup(event->globalPos());
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

} // namespace zelto
