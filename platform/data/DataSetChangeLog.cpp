// TDataSet: the change log (what a post or delete leaves for the provider).

#include "platform/data/DataSet.h"

#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include <algorithm>

namespace zelto {

using namespace dataset_internal;

// ---- Change log ---------------------------------------------------------------------------------------

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (m_state == dsInsert)
        return usInserted;
    if (m_cursor < 0 || m_cursor >= m_view.size())
        return usUnmodified;
    return m_rows[size_t(m_view[m_cursor])].status;
}

void TDataSet::MergeRowChange(std::int64_t rowId)
{
    Row &r = m_rows[size_t(rowId)];
    if (r.status == usDeleted)
        r.values.clear();
    r.original.clear();
    r.status = usUnmodified;
    m_changeOrder.removeOne(rowId);
}

void TDataSet::UndoRowChange(std::int64_t rowId)
{
    Row &r = m_rows[size_t(rowId)];
    switch (r.status) {
    case usInserted:
        r.deleted = true;
        r.values.clear();
        m_order.removeOne(rowId);
        break;
    case usModified:
        r.values = r.original;
        r.calcValid = false;
        break;
    case usDeleted: {
        r.deleted = false;
        r.values = r.original;
        r.calcValid = false;
        // Back to its place: before the first live row that came after it.
        int pos = int(m_order.size());
        for (int i = 0; i < m_order.size(); ++i)
            if (m_order[i] > rowId) {
                pos = i;
                break;
            }
        m_order.insert(pos, rowId);
        break;
    }
    case usUnmodified:
        break;
    }
    r.original.clear();
    r.status = usUnmodified;
    m_changeOrder.removeOne(rowId);
}

void TDataSet::CancelUpdates()
{
    if (!Active())
        return;
    if (m_state == dsEdit || m_state == dsInsert)
        cancelSilently();
    const QVector<std::int64_t> ids = m_changeOrder;
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        UndoRowChange(*it);
    m_changeOrder.clear();
    ResyncView();
}

void TDataSet::ResyncView()
{
    if (!Active())
        return;
    rebuildView(true);
    m_bof = m_cursor <= 0;
    m_eof = m_view.isEmpty();
    calcCurrent();
    DataEvent(TDataEvent::deDataSetChange);
}

std::int64_t TDataSet::RowIdOf(int viewRow) const
{
    return viewRow >= 0 && viewRow < m_view.size() ? m_view[viewRow] : -1;
}

void TDataSet::SetBufferValue(int fieldIndex, const Variant &value)
{
    if ((m_state == dsEdit || m_state == dsInsert) && fieldIndex >= 0 && fieldIndex < m_buffer.size())
        m_buffer[fieldIndex] = value;
}

void TDataSet::SetRowValue(std::int64_t rowId, int fieldIndex, const Variant &value)
{
    if (rowId < 0 || rowId >= std::int64_t(m_rows.size()))
        return;
    Row &r = m_rows[size_t(rowId)];
    if (fieldIndex >= 0 && fieldIndex < r.values.size()) {
        r.values[fieldIndex] = value;
        r.calcValid = false;
    }
}

void TDataSet::MergeChangeLog()
{
    const QVector<std::int64_t> ids = m_changeOrder;
    for (std::int64_t id : ids)
        MergeRowChange(id);
    m_changeOrder.clear();
}

void TDataSet::RevertRecord()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        cancelSilently();
    if (m_cursor < 0)
        return;
    const std::int64_t id = m_view[m_cursor];
    if (!m_changeOrder.contains(id))
        return;
    UndoRowChange(id);
    ResyncView();
}

Delta TDataSet::BuildDelta(const QString &tableName, QVector<std::int64_t> *rowIds) const
{
    Delta d;
    d.tableName = tableName;
    d.fields = DataFieldDefs();
    for (std::int64_t id : m_changeOrder) {
        const Row &r = m_rows[size_t(id)];
        DeltaRow row;
        switch (r.status) {
        case usInserted:
            row.kind = DeltaRow::Insert;
            row.newValues = DataValuesOf(r.values);
            break;
        case usModified:
            row.kind = DeltaRow::Update;
            row.oldValues = DataValuesOf(r.original);
            row.newValues = ChangedValues(row.oldValues, DataValuesOf(r.values));
            break;
        case usDeleted:
            row.kind = DeltaRow::Delete;
            row.oldValues = DataValuesOf(r.original);
            break;
        case usUnmodified:
            continue;
        }
        d.rows.append(row);
        if (rowIds)
            rowIds->append(id);
    }
    return d;
}

} // namespace zelto
