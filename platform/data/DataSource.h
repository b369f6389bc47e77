#pragma once
// TDataSource and TDataLink: how screen controls and grid models follow a dataset both ways.
//
//   dataset ──DataEvent──► data source ──► OnDataChange / OnStateChange, and every TDataLink
//   control ──TDataLink::Edit()──► data source ──► dataset Edit (when AutoEdit)
//
// A grid model is a TDataLink: it keeps its own row count and updates it on RowInserted/RowRemoved,
// resets on DataSetChanged/ActiveChanged/LayoutChanged, and emits dataChanged on RowChanged and
// RecordChanged. Notifications come after the fact (the dataset already shows the change).

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>

namespace zelto {

class TDataSource;

//! The link of one data-aware control (or model) to a data source. Override the hooks you need.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_dataSource; }
    //! Attaches to a data source (nullptr detaches); the link detaches itself when either goes away.
    void SetDataSource(TDataSource *source);
    //! The data source's dataset, or nullptr.
    TDataSet *DataSet() const;
    //! The dataset is attached, open and the data source is enabled.
    bool Active() const;
    //! The dataset is in dsEdit or dsInsert.
    bool Editing() const;
    //! Puts the dataset in edit through the data source (AutoEdit); returns Editing().
    bool Edit();
    //! A control that edits a field tells the link it holds a pending change (written on UpdateData).
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    //! Asks the control to write its pending edit (UpdateData) when Modified.
    void UpdateRecord();

    // Hooks (all no-ops by default).
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled(int distance) { (void)distance; DataSetChanged(); }
    //! field nullptr: the whole active record changed.
    virtual void RecordChanged(TField *field) { (void)field; }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    //! Write the control's pending text into its field.
    virtual void UpdateData() {}
    virtual void FocusControl(TField *field) { (void)field; }
    virtual void CheckBrowseMode() {}
    virtual void RowInserted(int row) { (void)row; }
    virtual void RowRemoved(int row) { (void)row; }
    virtual void RowChanged(int row) { (void)row; }

private:
    friend class TDataSource;
    void dataEvent(TDataEvent event, TField *field, int info);

    TDataSource *m_dataSource = nullptr;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_editing = false;
    bool m_active = false;
};

//! A field-bound link: the base of the data-aware edits (FieldName, Field, and the field's changes).
class TFieldDataLink : public TDataLink
{
public:
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    //! The bound field of the open dataset, or nullptr.
    TField *Field() const { return m_field; }
    //! Whether the field can be written: linked, not read-only, field modifiable.
    bool CanModify() const;

    std::function<void()> OnDataChange;     //!< the field's value to show changed (or the record moved)
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;     //!< write the control's text into the field
    std::function<void()> OnActiveChange;
    //! The bound field asks for the focus (a required field left empty on post).
    std::function<void()> OnFocusControl;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(TField *field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void UpdateData() override;
    void FocusControl(TField *field) override;

private:
    void updateField();
    QString m_fieldName;
    TField *m_field = nullptr;
};

class TDataSource : public QObject
{
    Q_OBJECT

public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    //! Controls put the dataset in edit when the user starts typing (default true).
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    //! A disabled source tells its links nothing and shows them an inactive dataset.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    //! The dataset's state (dsInactive without a dataset or when disabled).
    TDataSetState State() const;
    //! Puts the dataset in edit when AutoEdit and the dataset is in browse.
    void Edit();
    const QVector<TDataLink *> &DataLinks() const { return m_links; }

    //! Sender and the changed field (nullptr when the record moved or the whole record changed).
    std::function<void(TDataSource *sender, TField *field)> OnDataChange;
    std::function<void(TDataSource *sender)> OnStateChange;
    std::function<void(TDataSource *sender)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(TDataEvent event, TField *field, int info);
    void dataSetDestroyed(TDataSet *dataSet);
    void addLink(TDataLink *link);
    void removeLink(TDataLink *link);
    void notifyLinks(TDataEvent event, TField *field, int info);

    QPointer<TDataSet> m_dataSet;
    QVector<TDataLink *> m_links;
    bool m_autoEdit = true;
    bool m_enabled = true;
    TDataSetState m_lastState = dsInactive;
};

} // namespace zelto
