#pragma once
// The data tree of the designer: the report's data sets with their fields, its variables in their
// groups (the category each variable is declared with), the system values and the functions by
// category with their declaration and description. Leaves drag out as what a cell prints for them.

#include <QAbstractItemModel>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace zelto {

class TReport;

class TReportDataTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { ColName, ColDeclaration, ColDescription, ColumnCount };
    enum Role {
        InsertTextRole = Qt::UserRole + 1,  //!< the "[...]" text a cell gets for the leaf (empty: a group)
        DataSetRole,                        //!< a field's data set
        FieldRole,                          //!< a field's name
    };

    explicit TReportDataTreeModel(TReport &report, QObject *parent = nullptr);
    ~TReportDataTreeModel() override;

    //! Reads the report again (data sets, variables and functions may have changed).
    void Reload();

    static constexpr const char *Mime = "application/x-zelto-report-data";
    //! What a drop of Mime carries.
    struct Dropped
    {
        QString insertText;
        QString dataSet;
        QString field;
        QString label;         //!< the field's display label (its name when it has none)
        QString numberFormat;  //!< the field's number pattern, empty for none
    };
    static std::optional<Dropped> FromMime(const QMimeData *mime);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    struct Node;

private:
    Node *nodeOf(const QModelIndex &index) const;

    TReport &m_report;
    std::unique_ptr<Node> m_root;
};

} // namespace zelto
