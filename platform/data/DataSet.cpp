#include "platform/data/DataSet.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"

#include <algorithm>

namespace zelto {

namespace {

const Variant &nullValue()
{
    static const Variant null = Variant::Null();
    return null;
}

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

const QString kNotEditing = QStringLiteral("El conjunto de datos no está en modo de edición o inserción");
const QString kClosed = QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado");
const QString kOpen = QStringLiteral("No se puede realizar esta operación en un conjunto de datos abierto");
const QString kEmpty = QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío");
const QString kReadOnly = QStringLiteral("No se puede modificar un conjunto de datos de sólo lectura");
const QString kNoProvider = QStringLiteral("Falta el proveedor de datos o el paquete de datos");

} // namespace

//! Sort order of two values: Null first, numbers by value, texts by code point.
int CompareVariantsForOrder(const Variant &a, const Variant &b, bool caseInsensitive)
{
    const bool na = a.IsClear(), nb = b.IsClear();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if ((a.IsNumeric() || a.IsDate()) && (b.IsNumeric() || b.IsDate())) {
        if (a.IsOrdinal() && b.IsOrdinal()) {
            const auto x = a.ToInt64(), y = b.ToInt64();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.IsBoolean() && b.IsBoolean())
        return int(a.ToBool()) - int(b.ToBool());
    const QString x = a.DisplayText(), y = b.DisplayText();
    const int c = x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QVector<Variant> ChangedValues(const QVector<Variant> &oldValues, const QVector<Variant> &newValues)
{
    QVector<Variant> out = newValues;
    for (int i = 0; i < out.size() && i < oldValues.size(); ++i) {
        const Variant &a = oldValues[i], &b = newValues[i];
        bool same = false;
        if (a.IsClear() || b.IsClear()) {
            same = a.IsNull() == b.IsNull() && a.IsEmpty() == b.IsEmpty();
        } else if (a.IsString() == b.IsString()) {
            try {
                same = a == b;
            } catch (const Exception &) {
                same = false;
            }
        }
        if (same)
            out[i] = Variant();
    }
    return out;
}

// ---- TFieldDefs ---------------------------------------------------------------------------------------

FieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    m_defs.append(def);
    return m_defs.last();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef *TFieldDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_defs[i];
}

// ---- TFields ------------------------------------------------------------------------------------------

TField &TFields::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
    return *m_raw[index];
}

TField *TFields::FindField(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_raw[i];
}

int TFields::IndexOf(const QString &name) const
{
    // Most look-ups spell the name as it was defined: try it as given before upper-casing.
    auto it = m_byName.constFind(name);
    if (it != m_byName.constEnd())
        return it.value();
    it = m_byName.constFind(name.toUpper());
    return it == m_byName.constEnd() ? -1 : it.value();
}

void TFields::add(std::unique_ptr<TField> field)
{
    TField *f = field.get();
    m_raw.append(f);
    m_fields.push_back(std::move(field));
    // Only the new last field is indexed (the others keep their places): its names go in unless an
    // earlier field has them, as indexing all the fields in order would leave them. Datasets opened
    // row after row by the lookups build their fields at every open.
    f->m_index = int(m_raw.size()) - 1;
    const QString upper = f->FieldName().toUpper();
    if (!m_byName.contains(upper))
        m_byName.insert(upper, f->m_index);
    if (!m_byName.contains(f->FieldName()))
        m_byName.insert(f->FieldName(), f->m_index);
}

void TFields::clear()
{
    m_raw.clear();
    m_byName.clear();
    m_fields.clear();
}

// ---- TDataSet: structure ------------------------------------------------------------------------------

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    const auto sources = m_dataSources;
    for (TDataSource *s : sources)
        s->dataSetDestroyed(this);
    m_dataSources.clear();
}

void TDataSet::DatabaseError(const QString &message) const
{
    const QString name = objectName();
    throw EDatabaseError(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        DatabaseError(kClosed);
}

void TDataSet::checkInactive() const
{
    if (m_state != dsInactive)
        DatabaseError(kOpen);
}

TField &TDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind)
{
    checkInactive();
    if (Fields.FindField(name))
        DatabaseError(QStringLiteral("Nombre de campo duplicado '%1'").arg(name));
    if (m_defaultFields) {
        // Fields left from the metadata of an earlier open do not survive the first field defined in code.
        Fields.clear();
        m_defaultFields = false;
    }
    Fields.add(std::make_unique<TField>(this, name, type, size, kind));
    bindFields();
    return *Fields.m_raw.last();
}

TField &TDataSet::AddLookupField(const QString &name, TFieldType type, int size, TDataSet *lookupDataSet,
                                 const QString &keyFields, const QString &lookupKeyFields,
                                 const QString &lookupResultField)
{
    TField &f = AddField(name, type, size, fkLookup);
    f.SetLookupDataSet(lookupDataSet);
    f.SetKeyFields(keyFields);
    f.SetLookupKeyFields(lookupKeyFields);
    f.SetLookupResultField(lookupResultField);
    return f;
}

void TDataSet::CreateFieldsFromDefs()
{
    checkInactive();
    if (m_defaultFields) {
        Fields.clear();
        m_defaultFields = false;
    }
    for (const FieldDef &def : FieldDefs.Items())
        if (!Fields.FindField(def.name))
            Fields.add(makeField(def));
    bindFields();
}

void TDataSet::DestroyFields()
{
    checkInactive();
    Fields.clear();
    m_defaultFields = true;
    bindFields();
}

std::unique_ptr<TField> TDataSet::makeField(const FieldDef &def)
{
    auto f = std::make_unique<TField>(this, def.name, def.type, def.size, fkData);
    f->SetRequired(def.required);
    f->SetProviderFlags(def.flags);
    return f;
}

void TDataSet::bindFields()
{
    m_dataFields.clear();
    m_dataFieldIndexes.clear();
    m_calcFieldCount = 0;
    for (int i = 0; i < Fields.Count(); ++i) {
        TField *f = Fields.m_raw[i];
        if (f->FieldKind() == fkData) {
            m_dataFields.append(f);
            m_dataFieldIndexes.append(i);
            f->m_fieldNo = m_dataFields.size();
        } else {
            f->m_fieldNo = 0;
            ++m_calcFieldCount;
        }
    }
    m_filterExpr.reset();
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *f = Fields.FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(name));
    return *f;
}

QStringList TDataSet::GetFieldNames() const
{
    QStringList names;
    for (TField *f : Fields)
        names << f->FieldName();
    return names;
}

Variant TDataSet::FieldValues(const QString &fieldNames) const
{
    const QStringList names = splitNames(fieldNames);
    if (names.size() == 1)
        return FieldByName(names.first()).GetValue();
    QVector<Variant> values;
    for (const QString &n : names)
        values.append(FieldByName(n).GetValue());
    return Variant(values);
}

QVector<FieldDef> TDataSet::DataFieldDefs() const
{
    QVector<FieldDef> defs;
    defs.reserve(m_dataFields.size());
    for (TField *f : m_dataFields) {
        FieldDef d;
        d.name = f->FieldName();
        d.type = f->DataType();
        d.size = f->Size();
        d.required = f->Required();
        d.flags = f->GetProviderFlags();
        defs.append(d);
    }
    return defs;
}

QVector<Variant> TDataSet::DataValuesOf(const QVector<Variant> &fullRow) const
{
    QVector<Variant> out;
    out.reserve(m_dataFieldIndexes.size());
    for (int idx : m_dataFieldIndexes)
        out.append(idx < fullRow.size() ? fullRow[idx] : Variant::Null());
    return out;
}

// ---- Values for fields --------------------------------------------------------------------------------

const Variant &TDataSet::activeValue(int fieldIndex) const
{
    switch (m_state) {
    case dsCalcFields:
    case dsFilter:
        if (m_calcRow && fieldIndex < m_calcRow->size())
            return (*m_calcRow)[fieldIndex];
        return nullValue();
    case dsEdit:
    case dsInsert:
        if (fieldIndex < m_buffer.size())
            return m_buffer[fieldIndex];
        return nullValue();
    case dsBrowse:
    case dsSetKey:
        if (m_cursor >= 0 && m_cursor < m_view.size()) {
            const Row &r = m_rows[size_t(m_view[m_cursor])];
            if (fieldIndex < r.values.size())
                return r.values[fieldIndex];
        }
        return nullValue();
    case dsInactive:
        break;
    }
    return nullValue();
}

Variant &TDataSet::writableValue(int fieldIndex)
{
    if (m_state == dsCalcFields && m_calcTarget)
        return (*m_calcTarget)[fieldIndex];
    return m_buffer[fieldIndex];
}

void TDataSet::checkWritable(const TField &field) const
{
    if (m_state == dsCalcFields) {
        if (!field.IsComputed() || !m_calcTarget)
            DatabaseError(kNotEditing);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(kNotEditing);
    if (field.ReadOnly() && field.FieldKind() == fkData)
        throw EDatabaseError(QStringLiteral("No se puede modificar el campo '%1'").arg(field.DisplayLabel()));
}

void TDataSet::fieldChanged(TField *field)
{
    if (m_state == dsCalcFields)
        return;
    if (!field->IsComputed()) {
        m_modified = true;
        if (m_autoCalcFields && m_calcFieldCount > 0) {
            m_bufferCalcValid = false;
            calcBuffer(m_buffer, m_bufferCalcValid);
        }
    }
    if (field->OnChange)
        field->OnChange(field);
    DataEvent(TDataEvent::deFieldChange, field);
}

Variant TDataSet::oldValueOf(int fieldIndex) const
{
    switch (m_state) {
    case dsInsert:
        return Variant::Null();
    case dsEdit:
        if (m_editId >= 0) {
            const Row &r = m_rows[size_t(m_editId)];
            if (r.status == usModified && fieldIndex < r.original.size())
                return r.original[fieldIndex];
            return fieldIndex < r.values.size() ? r.values[fieldIndex] : Variant::Null();
        }
        return Variant::Null();
    case dsBrowse: {
        if (m_cursor < 0 || m_cursor >= m_view.size())
            return Variant::Null();
        const Row &r = m_rows[size_t(m_view[m_cursor])];
        if (r.status == usModified && fieldIndex < r.original.size())
            return r.original[fieldIndex];
        if (r.status == usInserted)
            return Variant::Null();
        return fieldIndex < r.values.size() ? r.values[fieldIndex] : Variant::Null();
    }
    default:
        return activeValue(fieldIndex);
    }
}

// ---- Notifications ------------------------------------------------------------------------------------

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    if (m_disableCount > 0)
        return;
    const auto sources = m_dataSources;   // a handler may detach a source
    for (TDataSource *s : sources)
        if (m_dataSources.contains(s))
            s->dataEvent(event, field, info);
}

void TDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::addDataSource(TDataSource *source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
}

void TDataSet::removeDataSource(TDataSource *source)
{
    m_dataSources.removeAll(source);
}

void TDataSet::DisableControls()
{
    if (m_disableCount++ == 0)
        m_disableState = m_state;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        DataEvent(TDataEvent::deUpdateState);
    if (Active())
        DataEvent(TDataEvent::deDataSetChange);
}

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
            const Variant &v = src[c];
            if (v.IsClear())
                continue;
            Variant &slot = r.values[m_dataFieldIndexes[j]];
            if (expected[j] == varVariant || v.VarType() == expected[j]) {
                slot = v;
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

// ---- Bookmarks and search -----------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const
{
    if (m_state == dsInactive || m_state == dsInsert || m_cursor < 0 || m_cursor >= m_view.size())
        return TBookmark();
    return TBookmark{m_view[m_cursor], m_generation};
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    if (bookmark.IsNull() || bookmark.generation != m_generation || !Active())
        return false;
    if (bookmark.id >= std::int64_t(m_rows.size()) || m_rows[size_t(bookmark.id)].deleted)
        return false;
    return viewIndexOfId(bookmark.id) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        DatabaseError(QStringLiteral("Registro no encontrado"));
    if (BeforeScroll)
        BeforeScroll(this);
    const int row = viewIndexOfId(bookmark.id);
    m_bof = m_eof = false;
    moveCursorTo(row);
    if (AfterScroll)
        AfterScroll(this);
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    const int ia = viewIndexOfId(a.id), ib = viewIndexOfId(b.id);
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

namespace {

QVector<Variant> keyList(const Variant &keyValues, int count)
{
    QVector<Variant> out;
    if (count == 1) {
        if (keyValues.IsArray() && keyValues.ArrayCount() >= 1)
            out.append(keyValues[0]);
        else
            out.append(keyValues);
        return out;
    }
    if (!keyValues.IsArray() || keyValues.ArrayCount() < count)
        throw EDatabaseError(QStringLiteral("Cantidad de valores de búsqueda no coincide con los campos"));
    for (int i = 0; i < count; ++i)
        out.append(keyValues[i]);
    return out;
}

} // namespace

bool TDataSet::matchesRow(int viewRow, const QVector<int> &fields, const QVector<Variant> &values,
                          TLocateOptions options)
{
    const bool ci = options.testFlag(loCaseInsensitive);
    const bool partial = options.testFlag(loPartialKey);
    for (int i = 0; i < fields.size(); ++i) {
        const Variant v = RowValue(viewRow, fields[i]);
        const Variant &k = values[i];
        if (k.IsClear()) {
            if (!v.IsClear())
                return false;
            continue;
        }
        if (v.IsClear())
            return false;
        const TField *f = Fields.m_raw[fields[i]];
        if (IsStringFieldType(f->DataType()) || v.IsString()) {
            const QString a = v.ToString();
            const QString b = k.IsString() ? k.ToString() : k.DisplayText();
            const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (partial ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        if (IsDateTimeFieldType(f->DataType()) && k.IsString()) {
            TDateTime d = 0;
            if (!TryStrToDateTime(k.ToString(), d) || d != v.ToDateTime())
                return false;
            continue;
        }
        try {
            if (!(v == k))
                return false;
        } catch (const Exception &) {
            return false;
        }
    }
    return true;
}

int TDataSet::FindRow(const QString &keyFields, const Variant &keyValues, TLocateOptions options, int startRow)
{
    if (!Active())
        return -1;
    const QVector<int> fields = fieldIndexes(keyFields);
    if (fields.isEmpty())
        return -1;
    const QVector<Variant> values = keyList(keyValues, int(fields.size()));
    const int n = int(m_view.size());
    for (int row = std::max(startRow, 0); row < n; ++row) {
        if (m_state == dsInsert && row == m_cursor)
            continue;
        if (matchesRow(row, fields, values, options))
            return row;
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const QVector<int> fields = fieldIndexes(keyFields);
    const QVector<Variant> values = keyList(keyValues, int(fields.size()));
    if (BeforeScroll)
        BeforeScroll(this);
    int found = -1;
    for (int row = 0; row < m_view.size(); ++row)
        if (matchesRow(row, fields, values, options)) {
            found = row;
            break;
        }
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    moveCursorTo(found);
    if (AfterScroll)
        AfterScroll(this);
    return true;
}

Variant TDataSet::Lookup(const QString &keyFields, const Variant &keyValues, const QString &resultFields)
{
    const int row = FindRow(keyFields, keyValues);
    if (row < 0)
        return Variant::Null();
    const QVector<int> result = fieldIndexes(resultFields);
    if (result.size() == 1)
        return RowValue(row, result.first());
    QVector<Variant> items;
    for (int idx : result)
        items.append(RowValue(row, idx));
    return Variant(items);
}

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
