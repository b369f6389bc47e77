// TDataSet: opening (from a provider or a data packet) and closing.

#include "platform/data/DataSet.h"

#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include <algorithm>

namespace zelto {

using namespace dataset_internal;

// ---- Open and close -----------------------------------------------------------------------------------

void TDataSet::resetData()
{
    m_rows.clear();
    m_order.clear();
    m_view.clear();
    m_changeOrder.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_buffer.clear();
    m_bufferCalcValid = false;
    m_editId = -1;
    m_insertViewIndex = -1;
    m_modified = false;
    ++m_generation;
}

void TDataSet::InternalOpen()
{
    bindFields();
    if (!m_dataFields.isEmpty())
        return;
    if (FieldDefs.IsEmpty())
        DatabaseError(kNoProvider);
    createDataFieldsFrom(FieldDefs.Items());
}

void TDataSet::createDataFieldsFrom(const QVector<FieldDef> &defs)
{
    // Computed fields defined in code stay, after the data fields.
    std::vector<std::unique_ptr<TField>> computed;
    for (auto &f : Fields.m_fields)
        if (f->FieldKind() != fkData)
            computed.push_back(std::move(f));
    Fields.clear();
    QHash<QString, int> seen;
    for (const FieldDef &def : defs) {
        FieldDef d = def;
        // A join may bring one column name twice: the second becomes NAME_1, as Delphi names it.
        const QString upper = d.name.toUpper();
        const int n = seen.value(upper, 0);
        seen.insert(upper, n + 1);
        if (n > 0)
            d.name = d.name + QStringLiteral("_%1").arg(n);
        Fields.add(makeField(d));
    }
    for (auto &c : computed)
        Fields.add(std::move(c));
    if (!m_defaultFields)
        m_autoDataFields = true;
    bindFields();
}

void TDataSet::dropMetadataFields()
{
    if (m_defaultFields) {
        Fields.clear();
    } else if (m_autoDataFields) {
        std::vector<std::unique_ptr<TField>> computed;
        for (auto &f : Fields.m_fields)
            if (f->FieldKind() != fkData)
                computed.push_back(std::move(f));
        Fields.clear();
        for (auto &c : computed)
            Fields.add(std::move(c));
    }
    m_autoDataFields = false;
    bindFields();
}

void TDataSet::OpenEmpty()
{
    m_creating = true;
    try {
        Open();
    } catch (...) {
        m_creating = false;
        throw;
    }
    m_creating = false;
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    resetData();
    try {
        if (m_creating)
            TDataSet::InternalOpen();
        else
            InternalOpen();
        bindFields();
    } catch (...) {
        resetData();
        dropMetadataFields();
        throw;
    }
    m_state = dsBrowse;
    try {
        rebuildView(false);
        m_bof = true;
        m_eof = m_view.isEmpty();
        calcCurrent();
    } catch (...) {
        m_state = dsInactive;
        resetData();
        dropMetadataFields();
        throw;
    }
    DataEvent(TDataEvent::deUpdateState);
    if (AfterOpen)
        AfterOpen(this);
    if (!IsEmpty() && AfterScroll)
        AfterScroll(this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    InternalClose();
    m_state = dsInactive;
    resetData();
    dropMetadataFields();
    DataEvent(TDataEvent::deUpdateState);
    if (AfterClose)
        AfterClose(this);
}

void TDataSet::LoadPacket(const DataPacket &packet)
{
    DataPacket copy = packet;
    LoadPacket(std::move(copy));
}

void TDataSet::LoadPacket(DataPacket &&packet)
{
    FieldDefs.Assign(packet.fields);
    bindFields();
    // Fields come from the metadata unless data fields were defined in code.
    const bool fromMetadata = m_defaultFields || m_autoDataFields || m_dataFields.isEmpty();
    if (fromMetadata) {
        // A refresh on the same columns keeps the field objects (controls hold them).
        bool same = m_dataFields.size() == packet.fields.size();
        for (int i = 0; same && i < packet.fields.size(); ++i)
            same = m_dataFields[i]->FieldName().compare(packet.fields[i].name, Qt::CaseInsensitive) == 0
                   && m_dataFields[i]->DataType() == packet.fields[i].type;
        if (!same) {
            createDataFieldsFrom(packet.fields);
            DataEvent(TDataEvent::deLayoutChange);
        }
    }

    // Map every data field to its packet column.
    QVector<int> columns(m_dataFields.size(), -1);
    if (fromMetadata) {
        for (int j = 0; j < m_dataFields.size(); ++j)
            columns[j] = j < packet.fields.size() ? j : -1;
    } else {
        QHash<QString, int> byName;
        for (int c = packet.fields.size() - 1; c >= 0; --c)
            byName.insert(packet.fields[c].name.toUpper(), c);
        for (int j = 0; j < m_dataFields.size(); ++j) {
            columns[j] = byName.value(m_dataFields[j]->FieldName().toUpper(), -1);
            if (columns[j] < 0)
                DatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(m_dataFields[j]->FieldName()));
        }
    }

    QVector<int> expected(m_dataFields.size());
    for (int j = 0; j < m_dataFields.size(); ++j)
        expected[j] = VarTypeOfFieldType(m_dataFields[j]->DataType());

    const int fieldCount = Fields.Count();
    m_rows.reserve(m_rows.size() + size_t(packet.rows.size()));
    m_order.reserve(m_order.size() + packet.rows.size());
    for (QVector<Variant> &src : packet.rows) {
        Row r;
        r.values = QVector<Variant>(fieldCount, Variant::Null());
        for (int j = 0; j < m_dataFields.size(); ++j) {
            const int c = columns[j];
            if (c < 0 || c >= src.size())
                continue;
            Variant &v = src[c];
            if (v.IsClear())
                continue;
            Variant &slot = r.values[m_dataFieldIndexes[j]];
            if (expected[j] == varVariant || v.VarType() == expected[j]) {
                slot = std::move(v);   // the packet's row is let go below: each column feeds one field
            } else {
                try {
                    slot = ConvertToFieldType(v, m_dataFields[j]->DataType(), 0, m_dataFields[j]->FieldName());
                } catch (const Exception &) {
                    slot = v;
                }
            }
        }
        m_order.append(std::int64_t(m_rows.size()));
        m_rows.push_back(std::move(r));
        src = QVector<Variant>();
    }
}

void TDataSet::AppendLoadedRow(const QVector<Variant> &dataValues)
{
    Row r;
    r.values = QVector<Variant>(Fields.Count(), Variant::Null());
    for (int j = 0; j < m_dataFieldIndexes.size() && j < dataValues.size(); ++j)
        if (!dataValues[j].IsClear())
            r.values[m_dataFieldIndexes[j]] = dataValues[j];
    m_order.append(std::int64_t(m_rows.size()));
    m_rows.push_back(std::move(r));
}

void TDataSet::InternalRefresh()
{
    InternalClose();
    resetData();
    InternalOpen();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(this);
    const int keep = m_cursor;
    // The current record's key, to find it again among the new rows.
    QStringList keyNames;
    QVector<Variant> keyValues;
    for (TField *f : m_dataFields)
        if (f->GetProviderFlags().testFlag(ProviderFlag::pfInKey)) {
            keyNames << f->FieldName();
            keyValues << f->GetValue();
        }
    // What the dataset holds, should the fetch fail.
    std::vector<Row> savedRows = m_rows;
    const QVector<std::int64_t> savedOrder = m_order, savedChanges = m_changeOrder;
    const std::uint64_t savedGeneration = m_generation;
    const bool savedBof = m_bof, savedEof = m_eof;
    try {
        InternalRefresh();
        bindFields();
        rebuildView(false);
    } catch (...) {
        m_rows = std::move(savedRows);
        m_order = savedOrder;
        m_changeOrder = savedChanges;
        m_generation = savedGeneration;
        bindFields();
        m_cursor = keep;
        rebuildView(true);
        m_cursor = keep < m_view.size() ? keep : int(m_view.size()) - 1;
        m_bof = savedBof;
        m_eof = savedEof;
        throw;
    }
    int found = -1;
    if (!keyNames.isEmpty() && keep >= 0)
        found = FindRow(keyNames.join(QLatin1Char(';')),
                        keyValues.size() == 1 ? keyValues.first() : Variant(keyValues));
    if (found >= 0)
        m_cursor = found;
    else if (!m_view.isEmpty())
        m_cursor = std::clamp(keep, 0, int(m_view.size()) - 1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.isEmpty();
    calcCurrent();
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterRefresh)
        AfterRefresh(this);
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        cancelSilently();
    resetData();
    DataEvent(TDataEvent::deDataSetChange);
}

DataPacket TDataSet::ToDataPacket(bool allRows)
{
    DataPacket p;
    p.fields = DataFieldDefs();
    const QVector<std::int64_t> &ids = allRows ? m_order : m_view;
    p.rows.reserve(ids.size());
    for (std::int64_t id : ids) {
        if (m_state == dsInsert && id == m_editId)
            continue;
        p.rows.append(DataValuesOf(m_rows[size_t(id)].values));
    }
    return p;
}

} // namespace zelto
