/*
 * Carries events from a dataset to the controls that show it, and requests to edit the other way.
 * TDataSource keeps a list of TDataLink objects and passes events on in dataEvent; a state event
 * goes out only if State() differs from m_lastState. A link then compares its own m_active and
 * m_editing and calls ActiveChanged or EditingChanged on a difference. TFieldDataLink turns such
 * hooks into callbacks for one named field. Source and links point at each other, so both
 * destructors undo the connection.
 */
#include "platform/data/DataSource.h"

namespace zelto {

// ---- TDataLink ----------------------------------------------------------------------------------------

TDataLink::~TDataLink()
{
    // Leaves no dangling pointer in the source's list. SetDataSource(nullptr) would also send an
    // event to a link that is being destroyed.
    if (m_dataSource)
        m_dataSource->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->removeLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->addLink(this);
    // Re-read whether the (new) dataset is active and editing, and tell the control.
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

TDataSet *TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    // Asks the source now, whereas m_active holds what the hooks were last told; dataEvent
    // compares the two.
    return m_dataSource && m_dataSource->State() != dsInactive;
}

bool TDataLink::Editing() const
{
    if (!m_dataSource)
        return false;
    const TDataSetState s = m_dataSource->State();
    return s == dsEdit || s == dsInsert;
}

bool TDataLink::Edit()
{
    // The request may come to nothing, for example with auto-edit off, so the answer is the
    // resulting state. A read-only link still answers true if the dataset is already being edited.
    if (m_dataSource && !m_readOnly && !Editing())
        m_dataSource->Edit();
    return Editing();
}

void TDataLink::UpdateRecord()
{
    if (!m_modified)
        return;
    UpdateData();
    // Cleared after UpdateData returns, so an exception there leaves the change pending.
    m_modified = false;
}

void TDataLink::dataEvent(TDataEvent event, TField *field, int info)
{
    switch (event) {
    case TDataEvent::deUpdateState: {
        const bool active = Active();
        const bool editing = active && Editing();
        if (active != m_active) {
            m_active = active;
            // Stored before the hook, and no EditingChanged follows: a dataset first seen in
            // dsEdit gives ActiveChanged alone.
            m_editing = editing;
            if (!active)
                m_modified = false;
            ActiveChanged();
            return;
        }
        if (editing != m_editing) {
            m_editing = editing;
            if (!editing)
                m_modified = false;
            EditingChanged();
        }
        return;
    }
    default:
        break;
    }
    if (!m_active)
        return;
    switch (event) {
    case TDataEvent::deFieldChange:
        RecordChanged(field);
        break;
    case TDataEvent::deRecordChange:
        // The control is told to show the record again, so a change it had not sent is dropped.
        m_modified = false;
        RecordChanged(nullptr);
        break;
    case TDataEvent::deDataSetChange:
        m_modified = false;
        DataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        m_modified = false;
        DataSetScrolled(info);
        break;
    case TDataEvent::deLayoutChange:
        LayoutChanged();
        break;
    case TDataEvent::deUpdateRecord:
        UpdateRecord();
        break;
    case TDataEvent::deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case TDataEvent::deFocusControl:
        FocusControl(field);
        break;
    case TDataEvent::deRowInserted:
        RowInserted(info);
        break;
    case TDataEvent::deRowRemoved:
        RowRemoved(info);
        break;
    case TDataEvent::deRowChanged:
        RowChanged(info);
        break;
    case TDataEvent::deUpdateState:
        break;
    }
}

// ---- TFieldDataLink -----------------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    updateField();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && m_field && m_field->CanModify();
}

void TFieldDataLink::updateField()
{
    TField *field = nullptr;
    if (Active() && !m_fieldName.isEmpty())
        field = DataSet()->FindField(m_fieldName);
    // May be null, when the link is inactive for instance; the callback still runs, so the control
    // can clear itself.
    m_field = field;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::ActiveChanged()
{
    // The field comes first, so an OnActiveChange handler already sees the new binding.
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::DataSetChanged() { RecordChanged(nullptr); }

// A null field stands for the whole record. A bound calculated field is refreshed when a stored
// field changes, but not when another calculated one does.
void TFieldDataLink::RecordChanged(TField *field)
{
    // A calculated field follows the data fields it is computed from.
    if (field == nullptr || field == m_field || (m_field && m_field->IsComputed() && !field->IsComputed())) {
        if (OnDataChange)
            OnDataChange();
    }
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { updateField(); }

void TFieldDataLink::UpdateData()
{
    if (m_field && OnUpdateData)
        OnUpdateData();
}

void TFieldDataLink::FocusControl(TField *field)
{
    if (field && field == m_field && OnFocusControl)
        OnFocusControl();
}

// ---- TDataSource --------------------------------------------------------------------------------------

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    // Nulled before the links go, so State() answers dsInactive without reaching the dataset.
    m_dataSet = nullptr;
    // A copy, because SetDataSource(nullptr) calls removeLink, which changes m_links during the
    // loop.
    const auto links = m_links;
    for (TDataLink *l : links)
        l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

void TDataSource::dataSetDestroyed(TDataSet *dataSet)
{
    if (m_dataSet != dataSet)
        return;
    // Cleared before the event, since State() would otherwise call into a dataset being destroyed.
    m_dataSet = nullptr;
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // The links see the dataset go inactive, or come back (ActiveChanged rereads everything).
    dataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

TDataSetState TDataSource::State() const
{
    if (!m_enabled || !m_dataSet)
        return dsInactive;
    return m_dataSet->State();
}

void TDataSource::Edit()
{
    // dsBrowse implies an enabled source with a dataset, so m_dataSet needs no null test.
    if (m_autoEdit && State() == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::addLink(TDataLink *link)
{
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::removeLink(TDataLink *link)
{
    m_links.removeAll(link);
}

void TDataSource::notifyLinks(TDataEvent event, TField *field, int info)
{
    const auto links = m_links;   // a handler may detach a link
    // The contains test compares pointers only, so a link destroyed by an earlier handler is
    // skipped without being touched. A link added meanwhile waits for the next event.
    for (TDataLink *l : links)
        if (m_links.contains(l))
            l->dataEvent(event, field, info);
}

void TDataSource::dataEvent(TDataEvent event, TField *field, int info)
{
    if (event == TDataEvent::deUpdateState) {
        const TDataSetState state = State();
        if (state == m_lastState)
            return;
        // Stored before anyone is told, so a handler that changes the state again starts a nested
        // event measured from the new value.
        m_lastState = state;
        notifyLinks(event, field, info);
        if (OnStateChange)
            OnStateChange(this);
        return;
    }
    // State events are handled above because they are how links learn of a disabled source; the
    // others stop here.
    if (!m_enabled)
        return;
    // Links go before the source's own callbacks, so their hooks have run by the time OnDataChange
    // is called.
    notifyLinks(event, field, info);
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, event == TDataEvent::deFieldChange ? field : nullptr);
        break;
    case TDataEvent::deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

} // namespace zelto
