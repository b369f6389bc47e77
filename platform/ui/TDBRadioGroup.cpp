#include "platform/ui/TDBRadioGroup.h"

#include "platform/ui/Guarded.h"

#include <QGridLayout>
#include <QRadioButton>

namespace zelto {

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : QGroupBox(parent), m_layout(new QGridLayout(this))
{
    // Items sit close under the title, as on the forms they were designed for.
    m_layout->setContentsMargins(6, 2, 6, 2);
    m_layout->setVerticalSpacing(2);
    m_group.setExclusive(true);
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnActiveChange = [this] { showField(); };
    connect(&m_group, &QButtonGroup::idClicked, this, guarded([this](int id) { chosen(id); }, this));
}

void TDBRadioGroup::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    showField();
}

void TDBRadioGroup::SetDataField(const QString &fieldName)
{
    m_link.SetFieldName(fieldName);
    showField();
}

void TDBRadioGroup::SetItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void TDBRadioGroup::SetValues(const QStringList &values)
{
    m_values = values;
    showField();
}

void TDBRadioGroup::SetColumns(int columns)
{
    m_columns = qMax(1, columns);
    rebuild();
}

QString TDBRadioGroup::ValueOf(int index) const
{
    if (index < 0 || index >= m_items.size())
        return QString();
    return index < m_values.size() ? m_values[index] : m_items[index];
}

void TDBRadioGroup::rebuild()
{
    for (QAbstractButton *b : m_group.buttons()) {
        m_group.removeButton(b);
        delete b;
    }
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *button = new QRadioButton(m_items[i], this);
        m_group.addButton(button, i);
        // Items run down each column first, as the forms lay them out.
        m_layout->addWidget(button, rows ? i % rows : 0, rows ? i / rows : i);
    }
    // A group placed at a fixed size on a form still grows to show its items whole.
    setMinimumSize(minimumSizeHint());
    showField();
}

void TDBRadioGroup::showField()
{
    m_showing = true;
    TField *f = m_link.Field();
    const QString value = f && m_link.Active() ? f->GetAsString() : QString();
    int found = -1;
    for (int i = 0; i < m_items.size() && found < 0; ++i)
        if (f && m_link.Active() && ValueOf(i) == value)
            found = i;
    m_group.setExclusive(false);   // lets every button go unchecked when no item matches
    for (QAbstractButton *b : m_group.buttons())
        b->setChecked(m_group.id(b) == found);
    m_group.setExclusive(true);
    m_showing = false;
}

void TDBRadioGroup::chosen(int index)
{
    if (m_showing)
        return;
    TField *f = m_link.Field();
    try {
        if (!f || m_readOnly || !m_link.CanModify() || !m_link.Edit()) {
            showField();
            return;
        }
        f->SetAsString(ValueOf(index));
    } catch (...) {
        showField();
        throw;
    }
}

} // namespace zelto
