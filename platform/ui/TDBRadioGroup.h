#pragma once
// A group of radio buttons bound to a field: item i stands for stored value i (Values), or for its own
// caption when no values are given. Choosing an item puts the dataset in edit (AutoEdit) and writes it.

#include "platform/data/DataSource.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QGridLayout;

namespace zelto {

class TDBRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &fieldName);
    TField *Field() const { return m_link.Field(); }

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &items);
    QStringList Values() const { return m_values; }
    void SetValues(const QStringList &values);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    //! The selected item, -1 when the field's value matches none.
    int ItemIndex() const { return m_group.checkedId(); }
    //! The stored value of an item.
    QString ValueOf(int index) const;

private:
    void rebuild();
    void showField();
    void chosen(int index);

    TFieldDataLink m_link;
    QButtonGroup m_group;
    QGridLayout *m_layout;
    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    bool m_readOnly = false;
    bool m_showing = false;
};

} // namespace zelto
