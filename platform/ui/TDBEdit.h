#pragma once
// A one-line edit bound to a field: it shows the current record's value, puts the dataset in edit when
// the user types (AutoEdit), and writes the text into the field when the user leaves it or the record
// is posted. A text the field cannot hold is refused with the conversion error; the field keeps its value.

#include "platform/data/DataSource.h"

#include <QLineEdit>

namespace zelto {

class TDBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &fieldName);
    TField *Field() const { return m_link.Field(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField();
    //! Writes the text into the field; throws what the field throws (the text is reset first).
    void writeField();
    void userEdited();
    void applyEditable();

    TFieldDataLink m_link;
    bool m_readOnly = false;
    bool m_showing = false;
};

} // namespace zelto
