// TDataSet: calculated fields and the rows by their index.

#include "platform/data/DataSet.h"

#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include <algorithm>

namespace zelto {

using namespace dataset_internal;

// ---- Calculated fields --------------------------------------------------------------------------------

void TDataSet::calcBuffer(QVector<Variant> &buffer, bool &valid)
{
    if (m_calcFieldCount == 0) {
        valid = true;
        return;
    }
    if (m_calcDepth > 0)
        return;   // a handler reading rows of its own dataset: no nested calculation
    ++m_calcDepth;
    const TDataSetState savedState = m_state;
    const QVector<Variant> *savedRow = m_calcRow;
    QVector<Variant> *savedTarget = m_calcTarget;
    m_state = dsCalcFields;
    m_calcRow = &buffer;
    m_calcTarget = &buffer;
    if (buffer.size() < Fields.Count())
        buffer.resize(Fields.Count());
    for (int i = 0; i < Fields.Count(); ++i)
        if (Fields.m_raw[i]->IsComputed())
            buffer[i] = Variant::Null();
    valid = true;   // set first: a failing handler is not called again for every paint
    auto restore = [&] {
        m_state = savedState;
        m_calcRow = savedRow;
        m_calcTarget = savedTarget;
        --m_calcDepth;
    };
    try {
        for (int i = 0; i < Fields.Count(); ++i) {
            TField *f = Fields.m_raw[i];
            if (!f->Lookup() || !f->LookupDataSet() || !f->LookupDataSet()->Active())
                continue;
            const QVector<int> keys = fieldIndexes(f->KeyFields());
            Variant key;
            if (keys.size() == 1) {
                key = buffer[keys.first()];
            } else {
                QVector<Variant> items;
                for (int k : keys)
                    items.append(buffer[k]);
                key = Variant(items);
            }
            Variant v = f->LookupDataSet()->Lookup(f->LookupKeyFields(), key, f->LookupResultField());
            buffer[i] = v.IsClear() ? Variant::Null() : v;
        }
        if (OnCalcFields)
            OnCalcFields(this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TDataSet::calcCurrent()
{
    if (m_calcFieldCount == 0)
        return;
    if (m_state == dsEdit || m_state == dsInsert) {
        if (!m_bufferCalcValid)
            calcBuffer(m_buffer, m_bufferCalcValid);
        return;
    }
    if (m_cursor >= 0 && m_cursor < m_view.size()) {
        Row &r = m_rows[size_t(m_view[m_cursor])];
        if (!r.calcValid)
            calcBuffer(r.values, r.calcValid);
    }
}

void TDataSet::CalcRecord(int row)
{
    if (row < 0 || row >= m_view.size() || m_calcFieldCount == 0)
        return;
    if (row == EditingRow()) {
        if (!m_bufferCalcValid)
            calcBuffer(m_buffer, m_bufferCalcValid);
        return;
    }
    Row &r = m_rows[size_t(m_view[row])];
    if (!r.calcValid)
        calcBuffer(r.values, r.calcValid);
}

void TDataSet::InvalidateCalcFields()
{
    for (Row &r : m_rows)
        r.calcValid = false;
    m_bufferCalcValid = false;
    if (Active()) {
        calcCurrent();
        DataEvent(TDataEvent::deDataSetChange);
    }
}

// ---- Rows by index ------------------------------------------------------------------------------------

int TDataSet::CurrentRow() const
{
    return (m_cursor >= 0 && m_cursor < m_view.size()) ? m_cursor : -1;
}

int TDataSet::EditingRow() const
{
    return (m_state == dsEdit || m_state == dsInsert) ? CurrentRow() : -1;
}

Variant TDataSet::RowValue(int row, int fieldIndex)
{
    if (row < 0 || row >= m_view.size() || fieldIndex < 0 || fieldIndex >= Fields.Count())
        return Variant::Null();
    const bool computed = Fields.m_raw[fieldIndex]->IsComputed();
    if (row == EditingRow()) {
        if (computed && !m_bufferCalcValid)
            calcBuffer(m_buffer, m_bufferCalcValid);
        return fieldIndex < m_buffer.size() ? m_buffer[fieldIndex] : Variant::Null();
    }
    Row &r = m_rows[size_t(m_view[row])];
    if (computed && !r.calcValid)
        calcBuffer(r.values, r.calcValid);
    return fieldIndex < r.values.size() ? r.values[fieldIndex] : Variant::Null();
}

QString TDataSet::RowDisplayText(int row, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= Fields.Count())
        return QString();
    return Fields.m_raw[fieldIndex]->DisplayTextOf(RowValue(row, fieldIndex));
}

TBookmark TDataSet::RowBookmark(int row) const
{
    if (row < 0 || row >= m_view.size() || (m_state == dsInsert && row == m_cursor))
        return TBookmark();
    return TBookmark{m_view[row], m_generation};
}

TUpdateStatus TDataSet::RowUpdateStatus(int row) const
{
    if (row < 0 || row >= m_view.size())
        return usUnmodified;
    if (m_state == dsInsert && row == m_cursor)
        return usInserted;
    return m_rows[size_t(m_view[row])].status;
}

void TDataSet::SetCurrentRow(int row)
{
    CheckActive();
    if (row < 0 || row >= m_view.size() || row == m_cursor)
        return;
    const std::int64_t target = m_view[row];
    CheckBrowseMode();
    const int now = viewIndexOfId(target);
    if (now < 0)
        return;
    MoveBy(now - m_cursor);
}

int TDataSet::viewIndexOfId(std::int64_t id) const
{
    if (m_cursor >= 0 && m_cursor < m_view.size() && m_view[m_cursor] == id)
        return m_cursor;
    return int(m_view.indexOf(id));
}

} // namespace zelto
