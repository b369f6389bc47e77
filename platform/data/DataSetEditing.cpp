// TDataSet: editing: insert, edit, post, cancel, delete.

#include "platform/data/DataSet.h"

#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include <algorithm>

namespace zelto {

using namespace dataset_internal;

// ---- Editing ------------------------------------------------------------------------------------------

bool TDataSet::CanModify() const
{
    return Active() && !m_readOnly && InternalCanModify();
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        DatabaseError(kReadOnly);
}

void TDataSet::Insert() { insertRecord(false); }
void TDataSet::Append() { insertRecord(true); }

void TDataSet::insertRecord(bool append)
{
    CheckBrowseMode();
    checkCanModify();
    if (BeforeInsert)
        BeforeInsert(this);
    if (BeforeScroll)
        BeforeScroll(this);

    m_cursorBeforeInsert = m_cursor;
    const int pos = (append || m_cursor < 0) ? int(m_view.size()) : m_cursor;
    int orderPos = int(m_order.size());
    if (!append && m_cursor >= 0 && m_cursor < m_view.size()) {
        const int i = int(m_order.indexOf(m_view[m_cursor]));
        if (i >= 0)
            orderPos = i;
    }
    const std::int64_t id = std::int64_t(m_rows.size());
    m_rows.push_back(Row());
    m_order.insert(orderPos, id);
    m_view.insert(pos, id);
    m_buffer = QVector<Variant>(Fields.Count(), Variant::Null());
    m_bufferCalcValid = false;
    m_editId = id;
    m_insertViewIndex = pos;
    m_cursor = pos;
    m_bof = m_eof = false;
    DataEvent(TDataEvent::deRowInserted, nullptr, pos);
    setState(dsInsert);
    m_modified = false;
    try {
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        removeInsertedPlaceholder();
        m_modified = false;
        setState(dsBrowse);
        calcCurrentQuietly();
        DataEvent(TDataEvent::deRecordChange);
        throw;
    }
    m_modified = false;   // Delphi: a record with only its new-record values is not "modified"
    calcCurrent();
    DataEvent(TDataEvent::deRecordChange);
    if (AfterInsert)
        AfterInsert(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::removeInsertedPlaceholder()
{
    if (m_editId < 0)
        return;
    const std::int64_t id = m_editId;
    const int pos = int(m_view.indexOf(id));
    if (pos >= 0)
        m_view.remove(pos);
    m_order.removeOne(id);
    m_rows[size_t(id)].deleted = true;
    m_buffer.clear();
    m_editId = -1;
    m_insertViewIndex = -1;
    int back = m_cursorBeforeInsert;
    if (back >= m_view.size())
        back = int(m_view.size()) - 1;
    m_cursor = m_view.isEmpty() ? -1 : std::max(back, 0);
    m_bof = m_view.isEmpty();
    m_eof = m_view.isEmpty();
    if (pos >= 0)
        DataEvent(TDataEvent::deRowRemoved, nullptr, pos);
}

void TDataSet::calcCurrentQuietly()
{
    try {
        calcCurrent();
    } catch (const std::exception &) {
        // the error that got us here is the one to report
    }
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    checkCanModify();
    if (BeforeEdit)
        BeforeEdit(this);
    const std::int64_t id = m_view[m_cursor];
    const Row &r = m_rows[size_t(id)];
    m_buffer = r.values;
    if (m_buffer.size() < Fields.Count())
        m_buffer.resize(Fields.Count());
    m_bufferCalcValid = r.calcValid;
    m_editId = id;
    m_modified = false;
    setState(dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    if (AfterEdit) {
        AfterEdit(this);
        // What the edit handlers fill in (the audit columns) is no change of the user's: a record left
        // without one is cancelled, not stored, when the cursor moves on (CheckBrowseMode).
        m_modified = false;
    }
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(kNotEditing);
    DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::checkRequiredFields()
{
    for (TField *f : m_dataFields) {
        if (!f->Required() || f->ReadOnly() || f->AutoGenerateValue() == arAutoInc
            || f->DataType() == TFieldType::ftAutoInc)
            continue;
        if (m_buffer[f->Index()].IsClear()) {
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Se requiere un valor para el campo '%1'").arg(f->DisplayLabel()));
        }
    }
}

TDataSet::TStoreResult TDataSet::InternalStore(TUpdateKind, const QVector<Variant> &, const QVector<Variant> &)
{
    return m_logChanges ? srLog : srStored;
}

TDataSet::TStoreResult TDataSet::InternalStoreDelete(const QVector<Variant> &)
{
    return m_logChanges ? srLog : srStored;
}

void TDataSet::logChange(std::int64_t rowId, TUpdateStatus status, const QVector<Variant> &original)
{
    Row &r = m_rows[size_t(rowId)];
    switch (status) {
    case usInserted:
        r.status = usInserted;
        break;
    case usModified:
        if (r.status == usUnmodified) {
            r.original = original;
            r.status = usModified;
        }
        break;
    case usDeleted:
        if (r.status == usInserted) {
            // Inserted and deleted before any apply: nothing to tell the provider.
            r.status = usUnmodified;
            r.values.clear();
            r.original.clear();
            m_changeOrder.removeOne(rowId);
            return;
        }
        if (r.status == usUnmodified)
            r.original = original;
        r.status = usDeleted;
        break;
    case usUnmodified:
        return;
    }
    if (!m_changeOrder.contains(rowId))
        m_changeOrder.append(rowId);
}

TDataSet::TStoreResult TDataSet::storeWithRetry(const TDataSetErrorEvent &onError,
                                                const std::function<TStoreResult()> &store)
{
    for (;;) {
        try {
            return store();
        } catch (EDatabaseError &e) {
            if (!onError)
                throw;
            TDataAction action = daFail;
            onError(this, e, action);
            if (action == daRetry)
                continue;
            if (action == daAbort)
                Abort();
            throw;
        }
    }
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    UpdateRecord();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforePost)
        BeforePost(this);
    checkRequiredFields();

    const bool inserting = m_state == dsInsert;
    const std::int64_t id = m_editId;
    const QVector<Variant> oldFull = inserting ? QVector<Variant>() : m_rows[size_t(id)].values;
    const QVector<Variant> oldData = inserting ? QVector<Variant>() : DataValuesOf(oldFull);
    const QVector<Variant> newData = inserting ? DataValuesOf(m_buffer) : ChangedValues(oldData, DataValuesOf(m_buffer));
    const TStoreResult result = storeWithRetry(OnPostError, [&] {
        return InternalStore(inserting ? ukInsert : ukModify, oldData, newData);
    });
    if (result == srCancel) {
        cancelSilently();
        return;
    }
    const int viewRow = CurrentRow();
    if (result == srLog)
        logChange(id, inserting ? usInserted : usModified, oldFull);
    Row &r = m_rows[size_t(id)];
    r.values = std::move(m_buffer);
    r.calcValid = false;
    m_buffer.clear();
    m_bufferCalcValid = false;
    m_editId = -1;
    m_insertViewIndex = -1;
    m_modified = false;
    setState(dsBrowse);
    if (filteringActive() || !m_indexFieldNames.trimmed().isEmpty()) {
        // The posted record takes its place in the order, or leaves the view when the filter refuses it
        // (the cursor then stays where the record was).
        rebuildView(true);
        if (viewIndexOfId(id) < 0)
            m_cursor = m_view.isEmpty() ? -1 : std::min(viewRow, int(m_view.size()) - 1);
        m_bof = m_view.isEmpty() || m_cursor == 0;
        m_eof = m_view.isEmpty();
        calcCurrent();
        DataEvent(TDataEvent::deDataSetChange);
    } else {
        calcCurrent();
        DataEvent(TDataEvent::deRowChanged, nullptr, viewRow);
        DataEvent(TDataEvent::deRecordChange);
    }
    if (AfterPost)
        AfterPost(this);
}

bool TDataSet::filteringActive() const
{
    return m_filtered && ((m_filterExpr && !m_filter.trimmed().isEmpty()) || OnFilterRecord);
}

void TDataSet::cancelSilently()
{
    if (m_state == dsInsert) {
        removeInsertedPlaceholder();
    } else {
        m_buffer.clear();
        m_editId = -1;
    }
    m_bufferCalcValid = false;
    m_modified = false;
    setState(dsBrowse);
    calcCurrentQuietly();
    DataEvent(TDataEvent::deRecordChange);
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforeCancel)
        BeforeCancel(this);
    // Cancelling an insert returns to another record: Delphi scrolls around it.
    const bool scrolls = m_state == dsInsert;
    if (scrolls && BeforeScroll)
        BeforeScroll(this);
    cancelSilently();
    if (AfterCancel)
        AfterCancel(this);
    if (scrolls && AfterScroll)
        AfterScroll(this);
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        DatabaseError(kEmpty);
    DataEvent(TDataEvent::deCheckBrowseMode);
    checkCanModify();
    if (BeforeDelete)
        BeforeDelete(this);
    if (BeforeScroll)
        BeforeScroll(this);

    const std::int64_t id = m_view[m_cursor];
    const QVector<Variant> oldFull = m_rows[size_t(id)].values;
    const TStoreResult result = storeWithRetry(OnDeleteError, [&] { return InternalStoreDelete(DataValuesOf(oldFull)); });
    if (result == srCancel)
        return;   // the deletion was undone: the record stays
    if (m_state == dsEdit) {
        m_buffer.clear();
        m_editId = -1;
        m_modified = false;
        m_state = dsBrowse;
        DataEvent(TDataEvent::deUpdateState);
    }
    Row &r = m_rows[size_t(id)];
    r.deleted = true;
    r.calcValid = false;
    if (result == srLog) {
        logChange(id, usDeleted, oldFull);
    } else {
        m_changeOrder.removeOne(id);
        r.status = usUnmodified;
        r.values.clear();
        r.original.clear();
    }
    const int pos = m_cursor;
    m_order.removeOne(id);
    m_view.remove(pos);
    if (m_view.isEmpty()) {
        m_cursor = -1;
        m_bof = m_eof = true;
    } else if (pos >= m_view.size()) {
        m_cursor = int(m_view.size()) - 1;
        m_bof = false;
        m_eof = true;
    } else {
        m_cursor = pos;
        m_bof = m_eof = false;
    }
    calcCurrent();
    DataEvent(TDataEvent::deRowRemoved, nullptr, pos);
    DataEvent(TDataEvent::deRecordChange);
    if (AfterDelete)
        AfterDelete(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::SetFields(const QVector<Variant> &values)
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(kNotEditing);
    for (int i = 0; i < values.size() && i < Fields.Count(); ++i) {
        if (values[i].IsEmpty())
            continue;
        Fields.m_raw[i]->SetValue(values[i]);
    }
}

void TDataSet::AppendRecord(const QVector<Variant> &values) { postNewRecord(true, values); }
void TDataSet::InsertRecord(const QVector<Variant> &values) { postNewRecord(false, values); }

void TDataSet::postNewRecord(bool append, const QVector<Variant> &values)
{
    insertRecord(append);
    try {
        SetFields(values);
        Post();
    } catch (...) {
        if (m_state == dsInsert)
            cancelSilently();
        throw;
    }
}

void TDataSet::ClearFields()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(kNotEditing);
    for (int idx : m_dataFieldIndexes)
        m_buffer[idx] = Variant::Null();
    m_modified = true;
    m_bufferCalcValid = false;
    calcCurrent();
    DataEvent(TDataEvent::deRecordChange);
}

} // namespace zelto
