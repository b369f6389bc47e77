#pragma once
// The table model of a data grid over a data source: one row per row of the dataset's view (the record
// being inserted included), one column per visible grid column. It reads rows by index without moving
// the cursor, so calculated fields are computed only for the rows a view asks for, and it follows the
// dataset's notifications row by row. Writing a cell moves to its record, puts the dataset in edit and
// sets the field; the record is posted when the grid leaves the row (or by the navigator).

#include "platform/data/DataSource.h"
#include "platform/ui/TDBGridColumns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QVector>

namespace zelto {

class TDBGridModel : public QAbstractTableModel, public TDataLink
{
    Q_OBJECT

public:
    //! The model reads its columns from `columns` (owned by the grid).
    explicit TDBGridModel(TDBGridColumns *columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    //! The field shown in a view column, or nullptr.
    TField *FieldAt(int viewColumn) const;
    //! The grid column of a view column (nullptr for the default columns of a grid without columns).
    TColumn *ColumnAt(int viewColumn) const;
    //! The index in the grid's columns (or among the fields, for default columns) of a view column.
    int ColumnIndexAt(int viewColumn) const;
    //! The view column of a column index, -1 when hidden.
    int ViewColumnOf(int columnIndex) const;
    //! The view column showing a field, -1 when none.
    int ViewColumnOfField(const TField *field) const;

    //! Row colours: A for even rows, B for odd rows; off: the view's own palette.
    void SetRowColors(bool on, const QColor &a, const QColor &b);
    bool ReadOnly() const { return TDataLink::ReadOnly(); }
    void SetReadOnly(bool readOnly);

    //! Rebuilds the columns (after the grid's columns changed).
    void ColumnsChanged();

signals:
    //! The dataset's cursor is now on this row (-1: none).
    void currentRowChanged(int row);
    //! The field refused the text typed into this cell (the error has been shown).
    void textRefused(const QModelIndex &index, const QString &text);

protected:
    void ActiveChanged() override { reset(); }
    void DataSetChanged() override { reset(); }
    void LayoutChanged() override { reset(); }
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField *field) override;
    void EditingChanged() override;
    void RowInserted(int row) override;
    void RowRemoved(int row) override;
    void RowChanged(int row) override;

private:
    struct ViewColumn
    {
        TColumn *column = nullptr;   // nullptr: a default column
        TField *field = nullptr;
        int columnIndex = -1;
    };

    void reset();
    void rebuildColumns();
    void refreshRow(int row);
    void currentMoved();
    //! The dataset row behind a model row while a row change is being announced; -1 for none.
    int dataSetRow(int row) const;

    TDBGridColumns *m_columns;
    QVector<ViewColumn> m_view;
    int m_rowCount = 0;
    int m_pendingInsert = -1;   // between beginInsertRows and endInsertRows
    int m_pendingRemove = -1;   // between beginRemoveRows and endRemoveRows
    int m_lastCurrent = -1;
    bool m_rowColors = false;
    QColor m_colorA;
    QColor m_colorB;
};

} // namespace zelto
