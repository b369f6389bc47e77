#pragma once
// TDataSet: records in memory, a cursor, Delphi's states and event order.
//
// Records are rows of Variants (one slot per field, computed fields included). The cursor walks the
// visible rows (those that pass the filter, in index order). Every change is announced to the attached
// data sources (TDataSource, DataSource.h), which pass it to their data links (screen controls, grid
// models). A grid model reads any row by index without moving the cursor (RowCount, RowValue,
// RowDisplayText, CurrentRow), and computed fields of any row are calculated on demand and cached.
//
// The class is written in one file per part: DataSet.cpp (field definitions, structure, values,
// notifications), DataSetCalcFields.cpp (calculated fields, rows by index), DataSetOpen.cpp (open and
// close), DataSetView.cpp (filter, order, cursor), DataSetEditing.cpp (insert, edit, post, cancel,
// delete), DataSetSearch.cpp (bookmarks, Locate, Lookup) and DataSetChangeLog.cpp (the change log);
// DataSetInternal.h holds what they share.
//
// Event order (DESIGN.md, Delphi's TDataSet):
//   Open:    BeforeOpen, rows arrive (OnCalcFields of the first row), AfterOpen, AfterScroll (when not empty)
//   Close:   BeforeClose, AfterClose
//   Scroll (First/Last/Next/Prior/MoveBy/RecNo/GotoBookmark/Locate):
//            BeforeScroll, (OnCalcFields of the new row unless cached), AfterScroll
//            (First/Next/... fire both even at Bof/Eof; Locate fires AfterScroll only when found)
//   Insert/Append: BeforeInsert, BeforeScroll, new record, OnNewRecord, AfterInsert, AfterScroll
//   Edit:    BeforeEdit, AfterEdit            (Edit on an empty dataset inserts, as Delphi does)
//   Post:    BeforePost, required check, store (OnCalcFields of the stored row), AfterPost
//   Cancel:  BeforeCancel, AfterCancel
//   Delete:  BeforeDelete, BeforeScroll, store, AfterDelete, AfterScroll (Delete while inserting cancels)
//   Setting a field: OnValidate, stored, OnChange (then calculated fields again, AutoCalcFields)
// Scrolling, Refresh, Insert and Append first post a modified record being edited (CheckBrowseMode) or
// cancel an unmodified one; Close drops an unposted edit without events, as Delphi does (it runs from
// destructors, where a post that fails could not be reported). An exception in a Before- handler (Abort included) leaves the dataset as it
// was; an exception in OnNewRecord cancels the insert; a failed store leaves the record in dsEdit/dsInsert
// with the values typed.

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelto {

class TDataSet;
class TDataSource;

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,   //!< OnCalcFields is running; computed fields accept values, data fields read the row
    dsFilter,       //!< OnFilterRecord is running; fields read the row being tested
};

//! What the dataset tells its data sources.
enum class TDataEvent {
    deFieldChange,       //!< a field of the active record changed (field given)
    deRecordChange,      //!< the active record changed as a whole (field nullptr)
    deDataSetChange,     //!< anything may have changed: reread everything
    deDataSetScroll,     //!< the cursor moved (info: distance)
    deLayoutChange,      //!< fields were added, removed, shown or hidden
    deUpdateRecord,      //!< the record is about to be posted: controls write their pending text
    deUpdateState,       //!< State() changed (browse, edit, insert, inactive)
    deCheckBrowseMode,   //!< about to leave the record
    deFocusControl,      //!< a field asks its control for the focus (field given)
    deRowInserted,       //!< a row appeared at view index `row` (already counted by RowCount)
    deRowRemoved,        //!< the row at view index `row` went away (no longer counted)
    deRowChanged,        //!< the values of the row at view index `row` changed
};

enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TDataAction { daFail, daAbort, daRetry };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

using TDataSetNotifyEvent = std::function<void(TDataSet *dataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet *dataSet, EDatabaseError &error, TDataAction &action)>;
using TFilterRecordEvent = std::function<void(TDataSet *dataSet, bool &accept)>;

//! A remembered position: the identity of a record, valid until the dataset is closed or emptied.
struct TBookmark
{
    std::int64_t id = -1;
    std::uint64_t generation = 0;
    bool IsNull() const { return id < 0; }
    bool operator==(const TBookmark &) const = default;
};

//! The field definitions of a dataset: what CreateDataSet builds, or what the metadata delivered.
class TFieldDefs
{
public:
    int Count() const { return int(m_defs.size()); }
    bool IsEmpty() const { return m_defs.isEmpty(); }
    const FieldDef &operator[](int index) const { return m_defs.at(index); }
    FieldDef &operator[](int index) { return m_defs[index]; }
    //! Appends a definition (Delphi's FieldDefs.Add(name, type, size, required)).
    FieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    int IndexOf(const QString &name) const;   //!< case-insensitive; -1 when absent
    const FieldDef *Find(const QString &name) const;
    void Clear() { m_defs.clear(); }
    const QVector<FieldDef> &Items() const { return m_defs; }
    void Assign(const QVector<FieldDef> &defs) { m_defs = defs; }

private:
    QVector<FieldDef> m_defs;
};

//! The fields of a dataset, in order (data and computed fields). Owned by the dataset.
class TFields
{
public:
    int Count() const { return int(m_fields.size()); }
    //! Fails with EListError "Índice de lista fuera de límites (%d)".
    TField &operator[](int index) const;
    TField *FindField(const QString &name) const;   //!< case-insensitive, by hash
    int IndexOf(const QString &name) const;
    auto begin() const { return m_raw.begin(); }
    auto end() const { return m_raw.end(); }

private:
    friend class TDataSet;
    void add(std::unique_ptr<TField> field);   //!< appends and indexes the field
    void clear();

    std::vector<std::unique_ptr<TField>> m_fields;
    QVector<TField *> m_raw;
    QHash<QString, int> m_byName;   // upper-cased name -> index
};

//! The new values of an update as the delta carries them: Empty where the value equals the old one.
QVector<Variant> ChangedValues(const QVector<Variant> &oldValues, const QVector<Variant> &newValues);

class TDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    //! The component name (objectName).
    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    // ---- Structure ----------------------------------------------------------------------------------

    TFieldDefs FieldDefs;
    TFields Fields;

    //! Defines a field in code (a persistent field) while the dataset is closed. When a dataset has fields
    //! defined in code, opening it keeps them and maps the columns that arrive by name (a defined data
    //! field without a column: EDatabaseError "Campo '%s' no encontrado"); otherwise the fields are
    //! created from the metadata at each open and destroyed at close.
    TField &AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    TField &AddCalculatedField(const QString &name, TFieldType type, int size = 0)
    {
        return AddField(name, type, size, fkCalculated);
    }
    TField &AddLookupField(const QString &name, TFieldType type, int size, TDataSet *lookupDataSet,
                           const QString &keyFields, const QString &lookupKeyFields,
                           const QString &lookupResultField);
    //! Creates, from FieldDefs, the data fields that are not defined yet (closed dataset only).
    void CreateFieldsFromDefs();
    //! Removes every field (closed dataset only).
    void DestroyFields();
    //! True when the fields come from the metadata (none defined in code).
    bool DefaultFields() const { return m_defaultFields; }

    int FieldCount() const { return Fields.Count(); }
    //! Fails with EDatabaseError "<dataset name>: Campo '%s' no encontrado".
    TField &FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const { return Fields.FindField(name); }
    QStringList GetFieldNames() const;
    //! Values of several fields "A;B": one value, or a variant array for two or more.
    Variant FieldValues(const QString &fieldNames) const;

    // ---- Open, close, state -------------------------------------------------------------------------

    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool IsEmpty() const { return RecordCount() == 0; }
    //! The posted records that pass the filter (the record being inserted is not counted until posted).
    int RecordCount() const;
    //! 1-based position of the current record; 0 when empty and while inserting.
    int RecNo() const;
    void SetRecNo(int recNo);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    //! Returns how many records the cursor actually moved.
    int MoveBy(int distance);
    //! Reads the rows again (re-fetches from the provider), keeping the current record when it still exists
    //! (found again by its key fields, pfInKey, else by position). When the fetch fails the rows stay as
    //! they were.
    void Refresh();
    //! Fails with EDatabaseError "No se puede realizar esta operación en un conjunto de datos cerrado".
    void CheckActive() const;
    //! Posts a modified record being edited, cancels an unmodified one.
    void CheckBrowseMode();

    // ---- Editing ------------------------------------------------------------------------------------

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    //! Appends a record with values for the first fields in order, and posts it.
    void AppendRecord(const QVector<Variant> &values);
    void InsertRecord(const QVector<Variant> &values);
    //! Sets the first fields of the record being edited to the values, in order.
    void SetFields(const QVector<Variant> &values);
    //! Sets every field of the record being edited or inserted to Null.
    void ClearFields();
    //! Asks the data-aware controls to write their pending edits into the fields (deUpdateRecord).
    void UpdateRecord();
    //! A field of the active record was set since Edit/Insert.
    bool Modified() const { return m_modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    //! Accepts Insert/Edit/Delete: active, not read-only, and the kind of dataset allows it.
    bool CanModify() const;
    //! Compute the calculated fields whenever a field of the record being edited changes (default true).
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool on) { m_autoCalcFields = on; }

    // ---- Positions and search -----------------------------------------------------------------------

    TBookmark GetBookmark() const;
    //! Fails with EDatabaseError "Registro no encontrado" when the record is gone.
    void GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark) const;
    void FreeBookmark(TBookmark &bookmark) { bookmark = TBookmark(); }
    //! <0, 0, >0 by position in the current order; null bookmarks first.
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    //! Moves to the first record whose fields "A;B" match the values (one value, or a variant array for
    //! several fields). loCaseInsensitive compares texts without case; loPartialKey matches texts that
    //! begin with the value. Numbers compare by value, Null matches only Null. Returns whether found; the
    //! cursor stays when not found.
    bool Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options = {});
    //! The values of resultFields ("A;B") of the first matching record, without moving; Null when none.
    Variant Lookup(const QString &keyFields, const Variant &keyValues, const QString &resultFields);
    //! The view row of the first matching record at or after `startRow`, or -1; does not move.
    int FindRow(const QString &keyFields, const Variant &keyValues, TLocateOptions options = {},
                int startRow = 0);

    // ---- Filter and order ---------------------------------------------------------------------------

    //! A filter expression over the fields: comparisons (= <> < > <= >=) of a field with a number, a
    //! quoted text ('x', inner quotes doubled) or another field, `IS NULL`, `IS NOT NULL`, `LIKE 'a%'`,
    //! joined by AND, OR, NOT and parentheses. A text ending in '*' matches by prefix unless
    //! foNoPartialCompare. Fails with EDatabaseError on a bad expression.
    const QString &Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);
    //! Ascending order by the fields "A;B" (empty: the order the rows arrived in).
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fieldNames);

    // ---- Controls -----------------------------------------------------------------------------------

    //! Counted; while disabled no data source hears anything, and the last EnableControls sends one
    //! deDataSetChange (and deUpdateState when the state changed).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    //! The data sources attached to this dataset.
    const QVector<TDataSource *> &DataSources() const { return m_dataSources; }

    // ---- Rows by index (grid models, reports, exports) ----------------------------------------------

    //! Rows a view shows: the visible records plus the record being inserted.
    int RowCount() const { return int(m_view.size()); }
    //! View index of the current record (the record being inserted while inserting); -1 when none.
    int CurrentRow() const;
    //! The view row being edited or inserted, -1 in browse.
    int EditingRow() const;
    //! The value of a field of any row without moving the cursor; computed fields are calculated for that
    //! row on demand (CalcRecord) and cached until the row changes. The editing row reads the edit buffer.
    Variant RowValue(int row, int fieldIndex);
    QString RowDisplayText(int row, int fieldIndex);
    //! Runs the calculated and lookup fields of a row (state dsCalcFields) unless they are cached.
    void CalcRecord(int row);
    //! Forgets every cached computed value (for instance after the data they look up changed).
    void InvalidateCalcFields();
    //! Moves the cursor to a view row (scroll events as MoveBy).
    void SetCurrentRow(int row);
    TBookmark RowBookmark(int row) const;
    TUpdateStatus RowUpdateStatus(int row) const;

    // ---- Change log (cached updates; see TClientDataSet, SQuery) ------------------------------------

    //! Records inserted, modified or deleted since the last merge (a record counts once).
    int ChangeCount() const { return int(m_changeOrder.size()); }
    TUpdateStatus UpdateStatus() const;
    bool UpdatesPending() const { return !m_changeOrder.isEmpty(); }
    //! Keep changes in the log (true) or forget them once posted (false).
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool on) { m_logChanges = on; }
    //! Undoes every logged change: inserted rows go, modified rows get their original values, deleted
    //! rows come back.
    void CancelUpdates();
    //! Accepts every logged change as the new original state.
    void MergeChangeLog();
    //! Undoes the logged change of the current record.
    void RevertRecord();

    // ---- Whole data ---------------------------------------------------------------------------------

    //! The visible rows' data fields (or every row when allRows) as a data packet (metadata from the
    //! data fields).
    DataPacket ToDataPacket(bool allRows = false);
    //! The metadata of the data fields.
    QVector<FieldDef> DataFieldDefs() const;
    //! Removes every record (the change log too); the dataset stays open.
    void EmptyDataSet();

    // ---- Events -------------------------------------------------------------------------------------

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    //! A store that failed with EDatabaseError: daFail (default) raises it, daAbort turns it into a silent
    //! abort, daRetry tries again.
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

protected:
    // ---- For derived datasets -----------------------------------------------------------------------

    //! Fetches the rows: calls LoadPacket (or prepares an empty dataset). Base: an empty in-memory dataset
    //! from FieldDefs or the fields defined in code, else EDatabaseError
    //! "Falta el proveedor de datos o el paquete de datos".
    virtual void InternalOpen();
    virtual void InternalClose() {}
    //! What becomes of a change once InternalStore/InternalStoreDelete returns.
    enum TStoreResult {
        srStored,   //!< stored already: nothing to log
        srLog,      //!< keep it in the change log (cached updates)
        srCancel,   //!< undo it locally (an inserted record goes, an edit is dropped, a deleted record stays)
    };
    //! Stores the active record (kind ukInsert or ukModify; data-field values in data-field order, for
    //! ukModify Empty where a value did not change, as ChangedValues gives) before it becomes the row; throw to refuse (the dataset then stays in dsInsert/dsEdit with the values).
    //! Base: srLog when LogChanges, else srStored.
    virtual TStoreResult InternalStore(TUpdateKind kind, const QVector<Variant> &oldValues,
                                       const QVector<Variant> &newValues);
    //! Stores the deletion of the current record; throw to refuse (the record stays). Base as InternalStore.
    virtual TStoreResult InternalStoreDelete(const QVector<Variant> &oldValues);
    //! Re-fetches for Refresh. Base: InternalClose + InternalOpen keeping the fields.
    virtual void InternalRefresh();
    virtual bool InternalCanModify() const { return true; }

    //! Builds the fields (when DefaultFields) and the rows from a packet. With fields defined in code,
    //! columns map by name and computed fields stay empty.
    void LoadPacket(const DataPacket &packet);
    //! The same, letting go of each of the packet's rows as soon as it is loaded (a large packet is
    //! not held twice).
    void LoadPacket(DataPacket &&packet);
    //! Appends a row of data-field values (in data-field order) as an unmodified record; for loaders.
    void AppendLoadedRow(const QVector<Variant> &dataValues);
    //! The data fields in order (the columns of packets and deltas).
    const QVector<TField *> &DataFields() const { return m_dataFields; }
    //! Picks the data-field values out of a full row.
    QVector<Variant> DataValuesOf(const QVector<Variant> &fullRow) const;
    //! A delta of the logged changes (all, or only the rows whose ids are given); updates carry Empty
    //! for the columns that did not change.
    Delta BuildDelta(const QString &tableName, QVector<std::int64_t> *rowIds = nullptr) const;
    //! Forgets the logged change of a row as accepted / undoes it.
    void MergeRowChange(std::int64_t rowId);
    void UndoRowChange(std::int64_t rowId);
    const QVector<std::int64_t> &ChangeOrder() const { return m_changeOrder; }
    void DataEvent(TDataEvent event, TField *field = nullptr, int info = 0);
    //! Rebuilds the visible rows after the change log was merged or undone (keeping the current record
    //! when it is still there) and tells the controls.
    void ResyncView();
    //! The dataset's own row id of a view row (-1 when out of range).
    std::int64_t RowIdOf(int viewRow) const;
    //! Sets a value the database generated (an autoinc key) without events: in the record being posted
    //! (during InternalStore) or in a stored row by id.
    void SetBufferValue(int fieldIndex, const Variant &value);
    void SetRowValue(std::int64_t rowId, int fieldIndex, const Variant &value);
    //! Opens (with the events of Open) an empty dataset on FieldDefs or the fields defined in code,
    //! without calling InternalOpen (CreateDataSet).
    void OpenEmpty();
    //! Raises EDatabaseError "<name>: <message>" (or just the message when the dataset has no name).
    [[noreturn]] void DatabaseError(const QString &message) const;

private:
    friend class TField;
    friend class TDataSource;

    struct Row
    {
        QVector<Variant> values;     // one slot per field (computed slots are the calc cache)
        QVector<Variant> original;   // values before the first logged change (modified / deleted)
        TUpdateStatus status = usUnmodified;
        bool calcValid = false;
        bool deleted = false;        // gone from the view (kept for the change log and bookmarks)
    };

    // value access for fields
    const Variant &activeValue(int fieldIndex) const;
    Variant &writableValue(int fieldIndex);
    void checkWritable(const TField &field) const;
    void fieldChanged(TField *field);
    Variant oldValueOf(int fieldIndex) const;

    void checkInactive() const;
    void checkCanModify() const;
    std::unique_ptr<TField> makeField(const FieldDef &def);
    //! Data fields from definitions (the metadata), keeping the computed fields defined in code.
    void createDataFieldsFrom(const QVector<FieldDef> &defs);
    //! At close: removes the fields that came from the metadata.
    void dropMetadataFields();
    void bindFields();
    void setState(TDataSetState state);
    void insertRecord(bool append);
    void postNewRecord(bool append, const QVector<Variant> &values);
    void removeInsertedPlaceholder();
    void cancelSilently();
    void calcCurrentQuietly();
    void refilter();
    void checkRequiredFields();
    //! Runs a store, handing an EDatabaseError to OnPostError/OnDeleteError (retry, abort or fail).
    TStoreResult storeWithRetry(const TDataSetErrorEvent &onError, const std::function<TStoreResult()> &store);
    void calcBuffer(QVector<Variant> &buffer, bool &valid);
    void calcCurrent();
    void rebuildView(bool keepCurrent);
    bool acceptRow(const QVector<Variant> &values);
    int viewIndexOfId(std::int64_t id) const;
    void moveCursorTo(int row);
    void resetData();
    void logChange(std::int64_t rowId, TUpdateStatus status, const QVector<Variant> &original);
    void addDataSource(TDataSource *source);
    void removeDataSource(TDataSource *source);
    bool matchesRow(int viewRow, const QVector<int> &fields, const QVector<Variant> &values,
                    TLocateOptions options);
    QVector<int> fieldIndexes(const QString &fieldNames) const;
    void sortView();
    bool filteringActive() const;

    TDataSetState m_state = dsInactive;
    std::vector<Row> m_rows;               // every record ever loaded since open (ids are indexes)
    QVector<std::int64_t> m_order;         // every live row id in dataset order (before filter and index)
    QVector<std::int64_t> m_view;          // visible row ids in order
    int m_cursor = -1;                     // index into m_view
    bool m_bof = true;
    bool m_eof = true;
    std::uint64_t m_generation = 1;

    // editing
    QVector<Variant> m_buffer;             // the record being edited or inserted
    bool m_bufferCalcValid = false;
    std::int64_t m_editId = -1;            // row being edited (dsEdit) or the inserted placeholder
    int m_insertViewIndex = -1;
    int m_cursorBeforeInsert = -1;
    bool m_creating = false;               // CreateDataSet: open empty from the definitions
    bool m_modified = false;
    TDataSetState m_calcSavedState = dsInactive;
    const QVector<Variant> *m_calcRow = nullptr;   // row read in dsCalcFields / dsFilter
    QVector<Variant> *m_calcTarget = nullptr;      // row written in dsCalcFields
    int m_calcDepth = 0;

    bool m_defaultFields = true;
    bool m_autoDataFields = false;         // data fields from the metadata beside computed fields in code
    bool m_readOnly = false;
    bool m_autoCalcFields = true;
    bool m_logChanges = true;
    int m_calcFieldCount = 0;
    QVector<TField *> m_dataFields;
    QVector<int> m_dataFieldIndexes;       // Fields index of each data field

    QString m_filter;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    struct FilterExpr;
    std::shared_ptr<FilterExpr> m_filterExpr;
    QString m_indexFieldNames;

    int m_disableCount = 0;
    TDataSetState m_disableState = dsInactive;
    QVector<TDataSource *> m_dataSources;

    QVector<std::int64_t> m_changeOrder;   // row ids with a logged change, in order of first change
};

} // namespace zelto
