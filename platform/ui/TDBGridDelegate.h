#pragma once
// The cell editors of a data grid: a plain edit limited to the field's size, a drop-down for columns
// with a pick list, and an edit with an ellipsis button for columns that ask for one.

#include <QStyledItemDelegate>

namespace zelto {

class TDBGrid;

class TDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TDBGridDelegate(TDBGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TDBGrid *m_grid;
};

} // namespace zelto
