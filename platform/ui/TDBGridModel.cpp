/*
 * Presents the dataset behind a data link as a flat Qt table. The link's notifications arrive
 * through the protected overrides and end in a full reset, a single row inserted or removed, or a
 * repaint; those that may affect the cursor or the edit state also pass through currentMoved,
 * which emits currentRowChanged. Views see the cached m_rowCount and m_view, so these change only
 * between Qt's begin and end calls. Writes go the other way, from setData to the current record's
 * field.
 */
#include "platform/ui/TDBGridModel.h"

#include "platform/ui/TApplication.h"

namespace zelto {

TDBGridModel::TDBGridModel(TDBGridColumns *columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
}

int TDBGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount; }

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

// Maps a model row to the dataset's numbering. With an insert pending at 2, row 1 stays 1 and row
// 2 becomes 3; with a removal pending at 2, row 2 has no record left and gives -1, while row 3
// becomes 2. The last test covers a dataset with fewer rows than the cached count.
int TDBGridModel::dataSetRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    // The dataset already holds the change being announced; the model still shows the old rows.
    if (m_pendingInsert >= 0 && row >= m_pendingInsert)
        ++row;
    if (m_pendingRemove >= 0) {
        if (row == m_pendingRemove)
            return -1;
        if (row > m_pendingRemove)
            --row;
    }
    TDataSet *ds = DataSet();
    return ds && row < ds->RowCount() ? row : -1;
}

TField *TDBGridModel::FieldAt(int viewColumn) const
{
    return viewColumn >= 0 && viewColumn < m_view.size() ? m_view[viewColumn].field : nullptr;
}

TColumn *TDBGridModel::ColumnAt(int viewColumn) const
{
    return viewColumn >= 0 && viewColumn < m_view.size() ? m_view[viewColumn].column : nullptr;
}

int TDBGridModel::ColumnIndexAt(int viewColumn) const
{
    return viewColumn >= 0 && viewColumn < m_view.size() ? m_view[viewColumn].columnIndex : -1;
}

int TDBGridModel::ViewColumnOf(int columnIndex) const
{
    for (int i = 0; i < m_view.size(); ++i)
        if (m_view[i].columnIndex == columnIndex)
            return i;
    return -1;
}

// A null field gives -1 instead of matching a column whose field name was not found, which holds a
// null field too.
int TDBGridModel::ViewColumnOfField(const TField *field) const
{
    for (int i = 0; i < m_view.size(); ++i)
        if (field && m_view[i].field == field)
            return i;
    return -1;
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_view.size())
        return QVariant();
    const ViewColumn &vc = m_view[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const int row = dataSetRow(index.row());
        TDataSet *ds = DataSet();
        if (row < 0 || !vc.field || !ds)
            return QVariant();
        // The field speaks for the current record, so it can answer only for that row; other rows
        // are read by index, which leaves the cursor alone.
        if (role == Qt::EditRole && row == ds->CurrentRow())
            return vc.field->GetText();
        return ds->RowDisplayText(row, vc.field->Index());
    }
    case Qt::BackgroundRole:
        if (vc.column && vc.column->Color().isValid())
            return vc.column->Color();
        if (m_rowColors)
            return index.row() % 2 == 0 ? m_colorA : m_colorB;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (!vc.field)
            return QVariant();
        switch (vc.field->Alignment()) {
        case taRightJustify: return int(Qt::AlignRight | Qt::AlignVCenter);
        case taCenter: return int(Qt::AlignCenter);
        case taLeftJustify: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ViewColumn &vc = index.column() < m_view.size() ? m_view[index.column()] : ViewColumn();
    const bool columnReadOnly = vc.column && vc.column->ReadOnly();
    if (vc.field && !columnReadOnly && !TDataLink::ReadOnly() && vc.field->CanModify())
        f |= Qt::ItemIsEditable;
    return f;
}

// Moves the dataset to the cell's record before touching the field, because GetText and SetText
// work on the current record. The check of flags() also turns down writes that do not come from an
// editor.
bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TField *field = FieldAt(index.column());
    TDataSet *ds = DataSet();
    const int row = dataSetRow(index.row());
    if (!field || !ds || row < 0)
        return false;
    // Called by the view's delegate: nothing may escape into Qt, errors go to the exception event.
    try {
        if (ds->CurrentRow() != row)
            ds->SetCurrentRow(row);
        if (field->GetText() == value.toString())
            return true;   // an editor closed unchanged changes nothing, and marks nothing as changed
        if (!Editing() && !Edit())
            return false;
        field->SetText(value.toString());
        return true;
    } catch (...) {
        // Also reached when moving the cursor or entering edit mode throws. The row is repainted
        // from the dataset, and the typed text travels with the signal so that it is not lost.
        Application().HandleException(this);
        refreshRow(index.row());
        emit textRefused(index, value.toString());
        return false;
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_view.size())
            return QVariant();
        const ViewColumn &vc = m_view[section];
        return vc.column ? vc.column->TitleCaption() : (vc.field ? vc.field->DisplayLabel() : QString());
    }
    TDataSet *ds = DataSet();
    if (!ds || section < 0 || section >= m_rowCount || dataSetRow(section) != ds->CurrentRow())
        return QString();
    // The row indicator: the current record, being edited, being inserted.
    switch (ds->State()) {
    case dsEdit: return QStringLiteral("I");
    case dsInsert: return QStringLiteral("*");
    default: return QStringLiteral("►");
    }
}

void TDBGridModel::SetRowColors(bool on, const QColor &a, const QColor &b)
{
    m_rowColors = on;
    m_colorA = a;
    m_colorB = b;
    if (m_rowCount > 0 && !m_view.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_view.size()) - 1), {Qt::BackgroundRole});
}

void TDBGridModel::SetReadOnly(bool readOnly)
{
    TDataLink::SetReadOnly(readOnly);
    reset();
}

void TDBGridModel::ColumnsChanged() { reset(); }

// Defined columns stay while the dataset is inactive, with a null field; default columns vanish
// with it. columnIndex counts hidden columns: with the second of three hidden, view columns 0 and
// 1 hold indexes 0 and 2, and ViewColumnOf(1) gives -1. m_view holds plain pointers, so it must be
// rebuilt whenever columns or fields change.
void TDBGridModel::rebuildColumns()
{
    m_view.clear();
    TDataSet *ds = Active() ? DataSet() : nullptr;
    if (m_columns && m_columns->Count() > 0) {
        for (int i = 0; i < m_columns->Count(); ++i) {
            TColumn &c = (*m_columns)[i];
            if (c.Visible())
                m_view.push_back({&c, ds ? ds->FindField(c.FieldName()) : nullptr, i});
        }
        return;
    }
    if (!ds)
        return;
    for (TField *f : ds->Fields)
        if (f->Visible())
            m_view.push_back({nullptr, f, f->Index()});
}

// currentMoved comes after endResetModel because a view drops its current index on a reset and
// needs the row announced again.
void TDBGridModel::reset()
{
    beginResetModel();
    rebuildColumns();
    TDataSet *ds = DataSet();
    m_rowCount = Active() && ds ? ds->RowCount() : 0;
    m_pendingInsert = m_pendingRemove = -1;
    endResetModel();
    currentMoved();
}

// Ignores rows out of range, so callers may pass -1. The row indicator lives in the vertical
// header, which dataChanged does not cover, hence the second signal.
void TDBGridModel::refreshRow(int row)
{
    if (row < 0 || row >= m_rowCount || m_view.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_view.size()) - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

// The signal goes out even when the row number is unchanged. EditingChanged relies on the refresh
// of the current row to switch the indicator mark.
void TDBGridModel::currentMoved()
{
    TDataSet *ds = Active() ? DataSet() : nullptr;
    const int current = ds ? ds->CurrentRow() : -1;
    const int previous = m_lastCurrent;
    m_lastCurrent = current;
    if (previous != current)
        refreshRow(previous);
    refreshRow(current);
    emit currentRowChanged(current);
}

void TDBGridModel::DataSetScrolled(int) { currentMoved(); }

void TDBGridModel::RecordChanged(TField *) { refreshRow(DataSet() ? DataSet()->CurrentRow() : -1); }

void TDBGridModel::EditingChanged() { currentMoved(); }

// A row equal to m_rowCount is an append; anything beyond means the cached count no longer fits,
// so the model starts over. m_pendingInsert is set only while beginInsertRows runs, when views may
// still read the old rows from a dataset that already holds the new one.
void TDBGridModel::RowInserted(int row)
{
    if (row < 0 || row > m_rowCount) {
        reset();
        return;
    }
    m_pendingInsert = row;
    beginInsertRows(QModelIndex(), row, row);
    m_pendingInsert = -1;
    ++m_rowCount;
    endInsertRows();
    // The remembered row has shifted as well: with row 3 current and an insert at 1, the old
    // indicator to clear is now on row 4.
    if (m_lastCurrent >= row)
        ++m_lastCurrent;
    currentMoved();
}

void TDBGridModel::RowRemoved(int row)
{
    if (row < 0 || row >= m_rowCount) {
        reset();
        return;
    }
    m_pendingRemove = row;
    beginRemoveRows(QModelIndex(), row, row);
    m_pendingRemove = -1;
    --m_rowCount;
    endRemoveRows();
    // Rows below the removed one move up by one; if the remembered row itself went, -1 leaves
    // currentMoved with no old indicator to clear.
    if (m_lastCurrent > row)
        --m_lastCurrent;
    else if (m_lastCurrent == row)
        m_lastCurrent = -1;
    currentMoved();
}

void TDBGridModel::RowChanged(int row) { refreshRow(row); }

} // namespace zelto
