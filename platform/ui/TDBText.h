#pragma once
// A read-only label showing a field of the current record.

#include "platform/data/DataSource.h"

#include <QLabel>

namespace zelto {

class TDBText : public QLabel
{
    Q_OBJECT

public:
    explicit TDBText(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &fieldName);
    TField *Field() const { return m_link.Field(); }

private:
    void showField();
    TFieldDataLink m_link;
};

} // namespace zelto
