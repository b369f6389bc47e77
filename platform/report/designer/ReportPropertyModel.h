#pragma once
// The properties panel as a model: one row per property of what is selected (the objects, or a band,
// or the page when nothing is). With several objects, the rows are those they all have; a value shows
// when they all agree, and an edit sets it on each of them as one step of the undo stack.

#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace zelto {

class TReportBand;
class TReportDefinition;
class TReportDesignDocument;
class TReportObject;
class TReportPage;

class TReportPropertyModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColProperty, ColValue, ColumnCount };
    enum class Type { Text, Number, Bool, Choice, Color };
    //! What an edit reaches: one object, one band, or the page (and the definition it belongs to).
    struct Target
    {
        TReportDefinition *definition = nullptr;
        TReportPage *page = nullptr;
        TReportBand *band = nullptr;
        TReportObject *object = nullptr;
    };
    struct Property
    {
        QString id;
        QString caption;
        Type type = Type::Text;
        QStringList choices;  //!< Choice: the texts offered; the value is the chosen text
        std::function<QVariant(const Target &)> get;
        //! Fails with EConvertError on a value the property cannot take (nothing changes then).
        std::function<void(Target &, const QVariant &)> set;
    };
    enum Role { TypeRole = Qt::UserRole + 1, ChoicesRole, IdRole };

    explicit TReportPropertyModel(TReportDesignDocument &document, QObject *parent = nullptr);

    //! Reads the selection again.
    void Reload();
    //! The row of a property by id (-1: not shown).
    int RowOf(const QString &id) const;
    //! Sets a property by id as the panel does (false when it is not shown or the value was refused).
    bool SetValue(const QString &id, const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<Target> targets() const;
    QVariant commonValue(const Property &property) const;

    TReportDesignDocument &m_document;
    QVector<Property> m_properties;
    // What the rows were built for; the document's selection may move on before the next Reload.
    QStringList m_objectNames;
    QString m_bandName;
};

//! Editors of the value column: a list for choices, a spin box in millimetres for numbers.
class TReportPropertyDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace zelto
