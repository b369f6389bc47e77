/*
 * Holds the settings of grid columns and the list that owns them. Each setter stores its value and
 * then calls changed(), which reports to the owning list if there is one. Fields are looked up by
 * name in the owner's dataset on each call, so a column keeps no field pointer that could outlive
 * its dataset.
 */
#include "platform/ui/TColumn.h"

#include "platform/data/DataSet.h"
#include "platform/ui/TDBGridColumns.h"

namespace zelto {

void TColumn::changed()
{
    if (m_owner)
        m_owner->Changed();
}

void TColumn::SetFieldName(const QString &name) { m_fieldName = name; changed(); }
void TColumn::SetTitleCaption(const QString &caption) { m_titleCaption = caption; changed(); }
void TColumn::SetVisible(bool visible) { m_visible = visible; changed(); }
void TColumn::SetPickList(const QStringList &items) { m_pickList = items; changed(); }
void TColumn::SetReadOnly(bool readOnly) { m_readOnly = readOnly; changed(); }
void TColumn::SetColor(const QColor &color) { m_color = color; changed(); }
void TColumn::SetButtonStyle(TColumnButtonStyle style) { m_buttonStyle = style; changed(); }
void TColumn::SetWidth(int width) { m_width = width; changed(); }

QString TColumn::TitleCaption() const
{
    if (!m_titleCaption.isEmpty())
        return m_titleCaption;
    // A closed dataset keeps its fields and their labels: the heading must not fall back to the name.
    TDataSet *ds = m_owner ? m_owner->DataSet() : nullptr;
    if (TField *f = ds ? ds->FindField(m_fieldName) : nullptr)
        return f->DisplayLabel();
    return m_fieldName;
}

TField *TColumn::Field() const
{
    TDataSet *ds = m_owner ? m_owner->DataSet() : nullptr;
    // A closed dataset gives nullptr here even when it knows the field; TitleCaption() makes no
    // such demand.
    return ds && ds->Active() ? ds->FindField(m_fieldName) : nullptr;
}

int TColumn::Index() const { return m_owner ? m_owner->IndexOf(this) : -1; }

TColumn &TDBGridColumns::Add()
{
    // Each column is a separate heap object, so the returned reference survives later additions
    // and ends with Remove() or Clear().
    m_items.push_back(std::make_unique<TColumn>(this));
    Changed();
    return *m_items.back();
}

TColumn &TDBGridColumns::Add(const QString &fieldName)
{
    TColumn &c = Add();
    // This reports a second change: Add() has already announced the column while its field name
    // was empty.
    c.SetFieldName(fieldName);
    return c;
}

void TDBGridColumns::Clear()
{
    m_items.clear();
    Changed();
}

void TDBGridColumns::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    Changed();
}

int TDBGridColumns::IndexOf(const TColumn *column) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == column)
            return i;
    return -1;
}

TColumn *TDBGridColumns::Find(const QString &fieldName) const
{
    // With the same field in two columns, the first one wins.
    for (const auto &c : m_items)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

} // namespace zelto
