#pragma once
// A data grid: a QTableView over a TDBGridModel. It follows the dataset's current record both ways,
// edits cells into real records (posted when the grid leaves the row), appends a record with Down on
// the last row or Tab on the last cell, inserts with Insert, deletes with Ctrl+Delete after a question,
// cancels with Escape, and hands its key and double-click events to the form first.

#include "platform/data/DataSource.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBGridModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>

#include <QMenu>

namespace zelto {

class TDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *DataSource() const { return m_model->DataSource(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return m_model->DataSet(); }

    //! The columns; empty: one column per visible field.
    TDBGridColumns &Columns() { return m_columns; }
    TDBGridModel *Model() const { return m_model; }

    //! The field of the focused column, or nullptr.
    TField *SelectedField() const;
    void SetSelectedField(TField *field);
    //! The index of the focused column in Columns (among the fields for a grid without columns); -1: none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    //! The grid column of the focused cell (nullptr for default columns).
    TColumn *SelectedColumn() const;

    bool ReadOnly() const { return m_model->ReadOnly(); }
    void SetReadOnly(bool readOnly) { m_model->SetReadOnly(readOnly); }

    QMenu *PopupMenu() const { return m_popup; }
    void SetPopupMenu(QMenu *menu) { m_popup = menu; }

    //! Key pressed (before the grid acts); setting the key to 0 swallows it.
    std::function<void(QObject *sender, int &key, TShiftState shift)> OnKeyDown;
    //! Character typed (in the grid or its cell editor); changing it types another, 0 swallows it.
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;
    //! Double click; when assigned it replaces the cell editor's double-click start.
    std::function<void(QObject *sender)> OnDblClick;
    //! The ellipsis button of a cbsEllipsis column (or Ctrl+Enter on it).
    std::function<void(QObject *sender)> OnEditButtonClick;

    //! Runs OnEditButtonClick.
    void EditButtonClick();
    //! Sizes the columns to their contents (titles and the rows loaded), then shares out the room left
    //! in the view, or takes back what overflows it, in proportion, so that no text is cut while
    //! space sits empty.
    void AjustarColumnasAlContenido();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    void followDataSet(int row);
    //! OnKeyPress over a typed text: false when swallowed; `text` gets the replacement.
    bool filterTyped(QKeyEvent *event, QString &text);
    //! The grid's own record keys; true when handled.
    bool recordKey(QKeyEvent *event);
    bool lastRow() const;
    void forwardKey(QKeyEvent *event);
    //! Opens the cell editor again on a refused text, with that text in it.
    void reopenRefused();

public:
    //! The text a refused cell is reopened with (empty: none pending for `index`).
    QString RefusedText(const QModelIndex &index) const;
    void ClearRefused() { m_refused = QPersistentModelIndex(); m_refusedText.clear(); }

private:

    TDBGridColumns m_columns;
    TDBGridModel *m_model;
    QPointer<QMenu> m_popup;
    bool m_following = false;
    bool m_forwarding = false;
    QPersistentModelIndex m_refused;
    QString m_refusedText;
};

} // namespace zelto
