/*
 * Holds the parameters of a command text and carries their values to and from the server.
 * FindMarkers scans the text, ParamNames reduces the markers to distinct names, and ParseSQL
 * rebuilds the list from those while keeping parameters it already had. Values then enter through
 * the typed setters or SetValue, leave through ToParamValues, and answers come back through
 * AssignParamValues. Name lookups all go through IndexOf, so they ignore case and the first of
 * several equal names wins. The list owns each parameter through a pointer, so a reference to one
 * stays valid while the list grows, until that parameter is removed.
 */
#include "platform/data/Params.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

namespace zelto {

// ---- TParam -------------------------------------------------------------------------------------------

TParam::TParam(const QString &name, TFieldType dataType, TParamType paramType)
    : m_name(name), m_dataType(dataType), m_paramType(paramType)
{
}

void TParam::SetValue(const Variant &value)
{
    // Empty is stored as Null, and the declared type is left alone.
    if (value.IsEmpty()) {
        m_value = Variant::Null();
        return;
    }
    // Only an undeclared parameter takes its type from the value, and Null has none to give. A
    // declared one keeps its type and stores the value unconverted: text given to an ftInteger
    // parameter stays text.
    if (m_dataType == TFieldType::ftUnknown && !value.IsClear())
        m_dataType = FieldTypeOfVarType(value.VarType());
    m_value = value;
}

// Like the other typed getters, this tests for Null first and answers with a neutral default, so
// callers that must tell Null from an empty text or zero need IsNull.
QString TParam::GetAsString() const { return m_value.IsClear() ? QString() : m_value.ToString(); }
void TParam::SetAsString(const QString &value)
{
    // Typed setters replace whatever type was declared before, unlike SetValue.
    m_dataType = TFieldType::ftString;
    m_value = Variant(value);
}

int TParam::GetAsInteger() const { return m_value.IsClear() ? 0 : m_value.ToInt(); }
void TParam::SetAsInteger(const int &value)
{
    m_dataType = TFieldType::ftInteger;
    m_value = Variant(value);
}

void TParam::SetAsSmallInt(const int &value)
{
    m_dataType = TFieldType::ftSmallint;
    // The cast keeps the low 16 bits, so 40000 is stored as -25536.
    m_value = Variant::FromSmallint(static_cast<std::int16_t>(value));
}

void TParam::SetAsWord(const int &value)
{
    m_dataType = TFieldType::ftWord;
    // Wraps modulo 65536: 70000 is stored as 4464 and -1 as 65535.
    m_value = Variant::FromWord(static_cast<std::uint16_t>(value));
}

std::int64_t TParam::GetAsLargeInt() const { return m_value.IsClear() ? 0 : m_value.ToInt64(); }
void TParam::SetAsLargeInt(const std::int64_t &value)
{
    m_dataType = TFieldType::ftLargeint;
    m_value = Variant(value);
}

double TParam::GetAsFloat() const { return m_value.IsClear() ? 0.0 : m_value.ToDouble(); }
void TParam::SetAsFloat(const double &value)
{
    m_dataType = TFieldType::ftFloat;
    m_value = Variant(value);
}

Currency TParam::GetAsCurrency() const { return m_value.IsClear() ? Currency() : m_value.ToCurrency(); }
void TParam::SetAsCurrency(const Currency &value)
{
    m_dataType = TFieldType::ftCurrency;
    m_value = Variant(value);
}

TDateTime TParam::GetAsDateTime() const { return m_value.IsClear() ? 0.0 : m_value.ToDateTime(); }
void TParam::SetAsDateTime(const TDateTime &value)
{
    m_dataType = TFieldType::ftDateTime;
    m_value = Variant::FromDate(value);
}

void TParam::SetAsDate(const TDateTime &value)
{
    m_dataType = TFieldType::ftDate;
    // The time of day is dropped before storing, so reading the parameter back through AsDateTime
    // gives the bare date as well.
    m_value = Variant::FromDate(DateOf(value));
}

bool TParam::GetAsBoolean() const { return m_value.IsClear() ? false : m_value.ToBool(); }
void TParam::SetAsBoolean(const bool &value)
{
    m_dataType = TFieldType::ftBoolean;
    m_value = Variant(value);
}

QByteArray TParam::GetAsBlob() const { return m_value.IsClear() ? QByteArray() : m_value.ToBytes(); }
void TParam::SetAsBlob(const QByteArray &value)
{
    m_dataType = TFieldType::ftBlob;
    m_value = Variant(value);
}

void TParam::SetAsMemo(const QString &value)
{
    m_dataType = TFieldType::ftMemo;
    m_value = Variant(value);
}

void TParam::Assign(const TParam &other)
{
    // Members are copied one by one because the class forbids copying. The property members are
    // left out: each is bound to its own object through the pointer it was built with.
    m_name = other.m_name;
    m_dataType = other.m_dataType;
    m_paramType = other.m_paramType;
    m_size = other.m_size;
    m_value = other.m_value;
}

// ---- TParams ------------------------------------------------------------------------------------------

TParam &TParams::Items(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
    return *m_items[size_t(index)];
}

const TParam &TParams::Items(int index) const
{
    // The non-const overload changes nothing itself, so the cast lets both share one bounds check.
    // The const overloads of FindParam and ParamByName do likewise.
    return const_cast<TParams *>(this)->Items(index);
}

int TParams::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TParam *TParams::FindParam(const QString &name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    return *p;
}

const TParam &TParams::ParamByName(const QString &name) const
{
    return const_cast<TParams *>(this)->ParamByName(name);
}

TParam &TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    m_items.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *m_items.back();
}

TParam &TParams::AddParam(const TParam &param)
{
    // The copy is complete before the list grows, so `param` may itself be an element of this
    // list.
    auto p = std::make_unique<TParam>();
    p->Assign(param);
    m_items.push_back(std::move(p));
    return *m_items.back();
}

void TParams::RemoveParam(const QString &name)
{
    // Removes the first match only and ignores an unknown name. The parameter is destroyed, so
    // references to it become invalid.
    const int i = IndexOf(name);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

void TParams::Clear() { m_items.clear(); }

// A single pass in which each branch moves `i` past what it recognised, so a colon inside quotes,
// comments or casts never reaches the marker branch. In "A=:ID" the colon is at 2, giving name
// "ID", position 2 and length 3.
QVector<TParamMarker> TParams::FindMarkers(const QString &sql)
{
    QVector<TParamMarker> markers;
    const int n = sql.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or identifier; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // In 'it''s :X' the doubled quote is stepped over as a pair, so the text ends
                    // at the last quote and :X is no marker.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing quote `j` stops at `n`, and the rest of the text counts as quoted.
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                // "::type" cast (PostgreSQL): skip both colons and the type name.
                i += 2;
                while (i < n && isNameChar(sql.at(i)))
                    ++i;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            // A colon with no name after it, as in ":=", yields no marker; the scan just moves on.
            if (j > i + 1) {
                // A time literal outside quotes (12:30) is not a parameter: the name must not start with a
                // digit right after a digit.
                const bool afterDigit = i > 0 && sql.at(i - 1).isDigit() && sql.at(i + 1).isDigit();
                if (!afterDigit)
                    markers.append(TParamMarker{sql.mid(i + 1, j - i - 1), i, j - i});
            }
            i = j;
            continue;
        }
        ++i;
    }
    return markers;
}

QStringList TParams::ParamNames(const QString &sql)
{
    QStringList names;
    // The first spelling is the one kept: ":Id" followed by ":ID" gives just "Id".
    for (const TParamMarker &m : FindMarkers(sql)) {
        bool seen = false;
        for (const QString &n : names)
            if (n.compare(m.name, Qt::CaseInsensitive) == 0) {
                seen = true;
                break;
            }
        if (!seen)
            names << m.name;
    }
    return names;
}

QStringList TParams::ParseSQL(const QString &sql)
{
    const QStringList names = ParamNames(sql);
    std::vector<std::unique_ptr<TParam>> fresh;
    fresh.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const int old = IndexOf(name);
        if (old >= 0) {
            // Moving the pointer keeps the same object, so references to a kept parameter survive
            // reparsing. Its name keeps the old spelling, even if the text now writes it in
            // another case.
            fresh.push_back(std::move(m_items[size_t(old)]));
            // The emptied slot has to go at once, since the next IndexOf would dereference its
            // null pointer.
            m_items.erase(m_items.begin() + old);
        } else {
            fresh.push_back(std::make_unique<TParam>(name, TFieldType::ftUnknown, ptInput));
        }
    }
    // Parameters still in the old list, those the text no longer names, are destroyed here. With A
    // and B listed, ":B :C" leaves B with its value and a new C.
    m_items = std::move(fresh);
    return names;
}

void TParams::AssignValues(const TParams &source)
{
    for (auto &p : m_items) {
        const TParam *s = source.FindParam(p->Name());
        if (!s)
            continue;
        // The type has to be copied before the value. Otherwise SetValue would derive it from the
        // value, and an ftDate source would arrive as ftDateTime.
        if (p->DataType() == TFieldType::ftUnknown)
            p->SetDataType(s->DataType());
        p->SetValue(s->ValueRef().IsEmpty() ? Variant::Null() : s->ValueRef());
    }
}

void TParams::Assign(const TParams &source)
{
    // Clearing the list first would destroy the source when both are the same object.
    if (&source == this)
        return;
    m_items.clear();
    for (const auto &p : source.m_items)
        AddParam(*p);
}

bool TParams::IsEqual(const TParams &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TParam &a = Items(i), &b = other.Items(i);
        // Declared type, direction and size take no part in the comparison.
        if (a.Name().compare(b.Name(), Qt::CaseInsensitive) != 0 || a.ValueRef() != b.ValueRef())
            return false;
    }
    return true;
}

ParamValues TParams::ToParamValues() const
{
    ParamValues values;
    values.reserve(Count());
    for (const auto &p : m_items)
        values.append(p->ToParamValue());
    return values;
}

void TParams::AssignParamValues(const ParamValues &values)
{
    // Names absent from this list are skipped. Going through SetValue also gives an undeclared
    // parameter its type from the answer.
    for (const ParamValue &v : values)
        if (TParam *p = FindParam(v.name))
            p->SetValue(v.value);
}

Variant TParams::ParamValuesOf(const QString &names) const
{
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A single name returns the bare value, while "A;B" returns an array of two in the order of
    // the names. An unknown name raises the error of ParamByName.
    if (list.size() == 1)
        return ParamByName(list.first().trimmed()).ValueRef();
    QVector<Variant> items;
    for (const QString &n : list)
        items.append(ParamByName(n.trimmed()).ValueRef());
    return Variant(items);
}

void TParams::SetParamValues(const QString &names, const Variant &values)
{
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One name takes a plain value directly; given an array, it goes through the loop and receives
    // element 0.
    if (list.size() == 1 && !values.IsArray()) {
        ParamByName(list.first().trimmed()).SetValue(values);
        return;
    }
    // Names and elements pair up by position. An unknown name throws midway, and the parameters
    // before it keep their new values.
    for (int i = 0; i < list.size(); ++i)
        ParamByName(list[i].trimmed()).SetValue(values[i]);
}

} // namespace zelto
