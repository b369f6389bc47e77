// TDataSet: the view (filter and order) and the cursor over it.

#include "platform/data/DataSet.h"

#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include <algorithm>

namespace zelto {

using namespace dataset_internal;

// ---- View: filter and order ---------------------------------------------------------------------------

bool TDataSet::acceptRow(const QVector<Variant> &values)
{
    const TDataSetState savedState = m_state;
    const QVector<Variant> *savedRow = m_calcRow;
    m_state = dsFilter;
    m_calcRow = &values;
    bool accept = true;
    try {
        if (m_filterExpr)
            accept = m_filterExpr->Evaluate(values);
        if (accept && OnFilterRecord)
            OnFilterRecord(this, accept);
    } catch (...) {
        m_state = savedState;
        m_calcRow = savedRow;
        throw;
    }
    m_state = savedState;
    m_calcRow = savedRow;
    return accept;
}

void TDataSet::rebuildView(bool keepCurrent)
{
    const std::int64_t current = (keepCurrent && m_cursor >= 0 && m_cursor < m_view.size()) ? m_view[m_cursor] : -1;
    if (m_filtered && !m_filter.trimmed().isEmpty() && !m_filterExpr)
        m_filterExpr = std::make_shared<FilterExpr>(FilterExpr::Parse(*this, m_filter, m_filterOptions));
    if (!filteringActive()) {
        m_view = m_order;
    } else {
        m_view.clear();
        m_view.reserve(m_order.size());
        for (std::int64_t id : m_order)
            if (acceptRow(m_rows[size_t(id)].values))
                m_view.append(id);
    }
    sortView();
    m_cursor = current >= 0 ? int(m_view.indexOf(current)) : -1;
    if (m_cursor < 0)
        m_cursor = m_view.isEmpty() ? -1 : 0;
}

void TDataSet::sortView()
{
    if (m_indexFieldNames.trimmed().isEmpty() || m_view.size() < 2)
        return;
    const QVector<int> keys = fieldIndexes(m_indexFieldNames);
    std::stable_sort(m_view.begin(), m_view.end(), [&](std::int64_t a, std::int64_t b) {
        const Row &ra = m_rows[size_t(a)], &rb = m_rows[size_t(b)];
        for (int k : keys) {
            const int c = CompareVariantsForOrder(ra.values[k], rb.values[k], false);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

void TDataSet::refilter()
{
    if (!Active())
        return;
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    rebuildView(false);
    m_bof = true;
    m_eof = m_view.isEmpty();
    calcCurrent();
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::SetFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    // Parsed first: a bad expression changes nothing.
    std::shared_ptr<FilterExpr> expr;
    if (Active() && m_filtered && !filter.trimmed().isEmpty())
        expr = std::make_shared<FilterExpr>(FilterExpr::Parse(*this, filter, m_filterOptions));
    m_filter = filter;
    m_filterExpr = expr;
    if (Active() && m_filtered)
        refilter();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (filtered && Active() && !m_filter.trimmed().isEmpty() && !m_filterExpr)
        m_filterExpr = std::make_shared<FilterExpr>(FilterExpr::Parse(*this, m_filter, m_filterOptions));   // a bad expression: stays unfiltered
    m_filtered = filtered;
    if (Active())
        refilter();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == m_filterOptions)
        return;
    m_filterOptions = options;
    m_filterExpr.reset();
    if (Active() && m_filtered)
        refilter();
}

void TDataSet::SetIndexFieldNames(const QString &fieldNames)
{
    if (fieldNames == m_indexFieldNames)
        return;
    if (Active())
        fieldIndexes(fieldNames);   // fails on an unknown field before anything changes
    m_indexFieldNames = fieldNames;
    if (!Active())
        return;
    CheckBrowseMode();
    rebuildView(true);
    DataEvent(TDataEvent::deDataSetChange);
}

QVector<int> TDataSet::fieldIndexes(const QString &fieldNames) const
{
    QVector<int> out;
    for (const QString &n : splitNames(fieldNames))
        out.append(FieldByName(n).Index());
    return out;
}

// ---- Cursor -------------------------------------------------------------------------------------------

int TDataSet::RecordCount() const
{
    if (m_state == dsInactive)
        return 0;
    return int(m_view.size()) - (m_state == dsInsert ? 1 : 0);
}

int TDataSet::RecNo() const
{
    if (m_state == dsInsert || m_cursor < 0)
        return 0;
    return m_cursor + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    if (m_view.isEmpty())
        return;
    recNo = std::clamp(recNo, 1, int(m_view.size()));
    if (recNo == m_cursor + 1)
        return;
    MoveBy(recNo - (m_cursor + 1));
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::moveCursorTo(int row)
{
    const int old = m_cursor;
    m_cursor = row;
    calcCurrent();
    if (old != m_cursor)
        DataEvent(TDataEvent::deDataSetScroll, nullptr, m_cursor - old);
}

void TDataSet::First()
{
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    m_bof = true;
    m_eof = m_view.isEmpty();
    moveCursorTo(m_view.isEmpty() ? -1 : 0);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    m_eof = true;
    m_bof = m_view.isEmpty();
    moveCursorTo(int(m_view.size()) - 1);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    const int n = int(m_view.size());
    int target = m_cursor;
    // As Delphi: trying to move clears the flag of the end moved away from, even when no row follows.
    if (n > 0 && distance > 0 && !m_eof) {
        m_bof = false;
        target = m_cursor + distance;
        if (target >= n) {
            target = n - 1;
            m_eof = true;
        }
    } else if (n > 0 && distance < 0 && !m_bof) {
        m_eof = false;
        target = m_cursor + distance;
        if (target < 0) {
            target = 0;
            m_bof = true;
        }
    }
    const int moved = target - m_cursor;
    if (moved != 0)
        moveCursorTo(target);
    if (AfterScroll)
        AfterScroll(this);
    return moved;
}

} // namespace zelto
