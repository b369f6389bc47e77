#include "platform/data/DataSet.h"
#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"

#include <algorithm>

namespace zelto {

using namespace dataset_internal;

//! Sort order of two values: Null first, numbers by value, texts by code point.
int CompareVariantsForOrder(const Variant &a, const Variant &b, bool caseInsensitive)
{
    const bool na = a.IsClear(), nb = b.IsClear();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    // Numbers and dates compare with each other by value. Two ordinals go through 64-bit integers,
    // because a double no longer tells neighbouring integers apart above 2^53.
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
    // Any other pair is compared by its display text, mixed types included: the text "10" sorts
    // before the number 9.
    const QString x = a.DisplayText(), y = b.DisplayText();
    const int c = x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Produces the new values of an update as DeltaRow wants them, with Empty for a column that did
// not change. Old (1, "A", "x") and new (1, "B", Null) give (Empty, "B", Null): the second column
// is stored and the third is cleared.
QVector<Variant> ChangedValues(const QVector<Variant> &oldValues, const QVector<Variant> &newValues)
{
    QVector<Variant> out = newValues;
    for (int i = 0; i < out.size() && i < oldValues.size(); ++i) {
        const Variant &a = oldValues[i], &b = newValues[i];
        bool same = false;
        if (a.IsClear() || b.IsClear()) {
            // Null and Empty are told apart here; two clear values are the same only when they are
            // clear in the same way.
            same = a.IsNull() == b.IsNull() && a.IsEmpty() == b.IsEmpty();
        } else if (a.IsString() == b.IsString()) {
            // Only two texts or two non-texts are compared at all; a text against a number counts
            // as changed.
            try {
                same = a == b;
            } catch (const Exception &) {
                // Values that cannot be compared count as changed, so the new one is sent and not
                // lost.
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
    // The reference lets the caller set further members, such as the flags. It points into the
    // list, so it must not be kept across another Add.
    return m_defs.last();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer is into the list and lasts only until the definitions change. Gives nullptr for an
// unknown name.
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

// Gives nullptr for an unknown name, where TDataSet::FieldByName raises an error.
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

// Takes ownership of the field. m_raw repeats the pointers of m_fields in the same order, so a
// field's index is valid in both.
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

// Destroys the field objects, so pointers and references to them end here. LoadPacket avoids this
// when the columns have not changed.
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
    // Works on a copy of the list, so a source that detaches itself while being told does not
    // disturb the loop.
    const auto sources = m_dataSources;
    for (TDataSource *s : sources)
        s->dataSetDestroyed(this);
    m_dataSources.clear();
}

// Always throws. The dataset's object name, when it has one, goes before the message.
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

// Allowed only while closed, because row values are stored by field index and a new field would
// change the layout of loaded rows.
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
    // The field object is owned through a pointer, so this reference stays valid when more fields
    // are added, until the fields are cleared.
    return *Fields.m_raw.last();
}

// The field holds no data of its own: calcBuffer takes the values of keyFields in this dataset,
// searches lookupKeyFields in the other one and keeps its lookupResultField. While the other
// dataset is closed the field is Null.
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

// Makes fields that outlive Close: with m_defaultFields off, dropMetadataFields leaves them alone.
// Names that already have a field are skipped, so a second call adds nothing.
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
    // From here the next open builds the fields from the metadata again.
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

// Rebuilds what is derived from Fields and has to run after each change to it. With A (data), B
// (calculated) and C (data), m_dataFieldIndexes becomes {0, 2} and the field numbers 1, 0 and 2.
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
    // The expression was parsed against the earlier fields; rebuildView parses it again when it is
    // needed.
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

// One name gives the bare value; several give an array variant in the order of the names, the same
// shape that Locate and Lookup take as a key.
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

// Drops the computed columns from a full row: with data fields at 0 and 2, (a, b, c) gives (a, c).
// A row that is too short is filled up with Null, so the result always lines up with
// DataFieldDefs.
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
    // The state decides where a field reads from: the row being calculated or filtered, the edit
    // buffer, or the stored row under the cursor. That is how the same field objects serve
    // handlers and controls alike.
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

// To be used after checkWritable has accepted the field. During a calculation the target is the
// row being calculated, which may be a stored row and not the buffer.
Variant &TDataSet::writableValue(int fieldIndex)
{
    if (m_state == dsCalcFields && m_calcTarget)
        return (*m_calcTarget)[fieldIndex];
    return m_buffer[fieldIndex];
}

void TDataSet::checkWritable(const TField &field) const
{
    if (m_state == dsCalcFields) {
        // A calculation may assign only computed fields; a data field written here would change
        // the row without a Post or a log entry.
        if (!field.IsComputed() || !m_calcTarget)
            DatabaseError(kNotEditing);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(kNotEditing);
    // Read-only protects data fields; a computed field may still be assigned while editing.
    if (field.ReadOnly() && field.FieldKind() == fkData)
        throw EDatabaseError(QStringLiteral("No se puede modificar el campo '%1'").arg(field.DisplayLabel()));
}

void TDataSet::fieldChanged(TField *field)
{
    // Values set by a calculation are results and not edits: they neither mark the record modified
    // nor start another calculation.
    if (m_state == dsCalcFields)
        return;
    if (!field->IsComputed()) {
        m_modified = true;
        if (m_autoCalcFields && m_calcFieldCount > 0) {
            // Calculated now, before OnChange and the controls are told, so both see results that
            // match the new value.
            m_bufferCalcValid = false;
            calcBuffer(m_buffer, m_bufferCalcValid);
        }
    }
    if (field->OnChange)
        field->OnChange(field);
    DataEvent(TDataEvent::deFieldChange, field);
}

// Gives the value as it was before the changes not yet applied. A field read as 10, posted as 20
// and now being edited to 30 has the old value 10. An inserted record has no old values, so it
// gives Null.
Variant TDataSet::oldValueOf(int fieldIndex) const
{
    switch (m_state) {
    case dsInsert:
        return Variant::Null();
    case dsEdit:
        if (m_editId >= 0) {
            const Row &r = m_rows[size_t(m_editId)];
            // A row already logged as modified keeps its first values in original; r.values holds
            // what the last Post put there.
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
    // Suppresses all events, the requests deUpdateRecord and deCheckBrowseMode included, so
    // controls are not asked for pending input while disabled. EnableControls sends a general
    // refresh afterwards.
    if (m_disableCount > 0)
        return;
    const auto sources = m_dataSources;   // a handler may detach a source
    // The list is a copy, so each source is checked against the live one: an earlier handler may
    // have detached it.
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
    // Calls nest. Only the outermost one notes the state, which EnableControls compares at the
    // end.
    if (m_disableCount++ == 0)
        m_disableState = m_state;
}

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls is ignored, so the count cannot go negative.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        DataEvent(TDataEvent::deUpdateState);
    // One full refresh stands in for all the row and field events that were held back.
    if (Active())
        DataEvent(TDataEvent::deDataSetChange);
}

} // namespace zelto
