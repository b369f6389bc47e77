/*
 * Keeps a label showing its linked field's display text. Link callbacks and both setters all run
 * showField, which blanks the label without a field or active link.
 */
#include "platform/ui/TDBText.h"

namespace zelto {

TDBText::TDBText(QWidget *parent) : QLabel(parent)
{
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnActiveChange = [this] { showField(); };
}

void TDBText::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    showField();
}

void TDBText::SetDataField(const QString &fieldName)
{
    m_link.SetFieldName(fieldName);
    showField();
}

void TDBText::showField()
{
    TField *f = m_link.Field();
    setText(f && m_link.Active() ? f->DisplayText() : QString());
}

} // namespace zelto
