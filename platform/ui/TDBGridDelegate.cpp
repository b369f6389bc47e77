/*
 * Supplies the cell editors of the grid and carries text between them and the model. The view
 * calls createEditor, which picks the widget from the column's settings, then setEditorData to
 * fill it, and setModelData when the edit is committed; checking the text and reporting errors is
 * left to the model's setData. A text the field refused is kept by the grid, and a reopened editor
 * starts from it instead of the stored value.
 */
#include "platform/ui/TDBGridDelegate.h"

#include "platform/data/Field.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace zelto {

namespace {

//! A cell edit with an ellipsis button beside it.
class EllipsisEditor : public QWidget
{
public:
    EllipsisEditor(QWidget *parent, TDBGrid *grid) : QWidget(parent), edit(new QLineEdit(this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("EllipsisButton"));
        button->setText(QStringLiteral("..."));
        // Without a focus policy of its own, the button leaves the keyboard in the line edit when
        // clicked.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        setFocusProxy(edit);
        connect(button, &QToolButton::clicked, grid, guarded([grid] { grid->EditButtonClick(); }, grid));
    }
    QLineEdit *edit;
};

// EllipsisEditor has no Q_OBJECT, so qobject_cast cannot find it and dynamic_cast is needed. A
// combo box gives nullptr, which is why callers test for one first.
QLineEdit *lineEditOf(QWidget *editor)
{
    if (auto *e = dynamic_cast<EllipsisEditor *>(editor))
        return e->edit;
    return qobject_cast<QLineEdit *>(editor);
}

} // namespace

TDBGridDelegate::TDBGridDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget *TDBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    TDBGridModel *model = m_grid->Model();
    TColumn *column = model->ColumnAt(index.column());
    TField *field = model->FieldAt(index.column());
    QWidget *editor = nullptr;
    QLineEdit *line = nullptr;
    if (column && !column->PickList().isEmpty()) {
        auto *combo = new QComboBox(parent);
        // lineEdit() below returns nullptr unless the combo is editable.
        combo->setEditable(true);
        combo->addItems(column->PickList());
        editor = combo;
        line = combo->lineEdit();
    } else if (column && column->ButtonStyle() == cbsEllipsis) {
        auto *e = new EllipsisEditor(parent, m_grid);
        editor = e;
        line = e->edit;
    } else {
        line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    }
    // A string field of size 10 stops the typing at 10 characters; for other types Size is not
    // applied as a text length.
    if (field && field->Size() > 0 &&
        (field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftFixedChar))
        line->setMaxLength(field->Size());
    line->installEventFilter(m_grid);   // the grid's key events see what is typed in the cell
    return editor;
}

void TDBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString refused = m_grid->RefusedText(index);
        combo->setCurrentText(refused.isEmpty() ? text : refused);
        return;
    }
    if (QLineEdit *line = lineEditOf(editor)) {
        // A cell reopened after a refusal shows what was typed, to be corrected.
        const QString refused = m_grid->RefusedText(index);
        if (!refused.isEmpty()) {
            line->setText(refused);
            // setText clears the modified flag; setting it again makes a later call, with no
            // refused text pending, keep what is in the editor.
            line->setModified(true);
            return;
        }
        // An editor opened by typing keeps the typed character; otherwise it shows the value.
        if (!line->isModified())
            line->setText(text);
    }
}

void TDBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        text = combo->currentText();
    else if (QLineEdit *line = lineEditOf(editor))
        text = line->text();
    else
        return;
    model->setData(index, text, Qt::EditRole);
}

} // namespace zelto
