#include "platform/ui/TDBEdit.h"

#include "platform/ui/Guarded.h"

#include <QKeyEvent>

namespace zelto {

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link.OnDataChange = [this] { showField(); };
    m_link.OnActiveChange = [this] { showField(); applyEditable(); };
    m_link.OnEditingChange = [this] { applyEditable(); };
    m_link.OnUpdateData = [this] { writeField(); };
    connect(this, &QLineEdit::textEdited, this, guarded([this] { userEdited(); }, this));
    connect(this, &QLineEdit::returnPressed, this, guarded([this] {
                if (m_link.Modified())
                    writeField();
            }, this));
    applyEditable();
}

void TDBEdit::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    showField();
    applyEditable();
}

void TDBEdit::SetDataField(const QString &fieldName)
{
    m_link.SetFieldName(fieldName);
    showField();
    applyEditable();
}

void TDBEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyEditable();
}

void TDBEdit::applyEditable()
{
    QLineEdit::setReadOnly(m_readOnly || !m_link.Field() || !m_link.CanModify());
    if (TField *f = m_link.Field(); f && f->Size() > 0 && f->DataType() == TFieldType::ftString)
        setMaxLength(f->Size());
}

void TDBEdit::showField()
{
    m_showing = true;
    TField *f = m_link.Field();
    const bool editing = m_link.Editing();
    setText(f && m_link.Active() ? (editing ? f->GetText() : f->DisplayText()) : QString());
    m_link.SetModified(false);
    m_showing = false;
}

void TDBEdit::userEdited()
{
    if (m_showing)
        return;
    TField *f = m_link.Field();
    if (!f)
        return;
    const QString typed = text();
    if (!m_link.Editing()) {
        // Entering edit mode rereads the record; the typed text must survive it.
        bool editing = false;
        try {
            editing = m_link.Edit();
        } catch (...) {
            showField();   // a refused edit (Abort included) takes the keystroke back
            throw;
        }
        if (!editing) {
            showField();
            return;
        }
        m_showing = true;
        setText(typed);
        m_showing = false;
    }
    m_link.SetModified(true);
}

void TDBEdit::writeField()
{
    TField *f = m_link.Field();
    if (!f || !m_link.Modified())
        return;
    const QString typed = text();
    m_link.SetModified(false);
    try {
        f->SetText(typed);
    } catch (...) {
        // The field refused the text: it stays in the edit to be corrected (Escape takes it back), and
        // the field keeps its value.
        m_link.SetModified(true);
        throw;
    }
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    runGuarded([this] { writeField(); }, this);
    QLineEdit::focusOutEvent(event);
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        showField();   // Escape takes the typed text back, as in the grid
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_link.Editing() && m_link.DataSet()) {
        // A second Escape cancels the record's edit, as in the grid.
        runGuarded([this] { m_link.DataSet()->Cancel(); }, this);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace zelto
