#include "platform/data/ClientDataSet.h"

#include "platform/data/DataPacketXml.h"

#include <QBuffer>

namespace zelto {

namespace {

TUpdateKind updateKindOf(DeltaRow::Kind kind)
{
    switch (kind) {
    case DeltaRow::Insert: return ukInsert;
    case DeltaRow::Update: return ukModify;
    case DeltaRow::Delete: return ukDelete;
    }
    return ukModify;
}

DeltaRow::Kind deltaKindOf(TUpdateKind kind)
{
    switch (kind) {
    case ukInsert: return DeltaRow::Insert;
    case ukModify: return DeltaRow::Update;
    case ukDelete: return DeltaRow::Delete;
    }
    return DeltaRow::Update;
}

const QString kNoProvider = QStringLiteral("Falta el proveedor de datos o el paquete de datos");

} // namespace

TClientDataSet::TClientDataSet(QObject *owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::SetCommandText(const QString &text)
{
    m_commandText = text;
    // Parsing here makes the parameters available as soon as the text is set. Opening sends their
    // current values and does not parse again, so assign values after the text.
    FetchParams();
}

void TClientDataSet::FetchParams()
{
    Params.ParseSQL(m_commandText);
}

IAppServer *TClientDataSet::AppServer() const
{
    if (!m_remoteServer)
        DatabaseError(QStringLiteral("Falta la conexión remota"));
    IAppServer *server = m_remoteServer->AppServerInterface();
    // A connection that gives no server interface is reported with the same message as no
    // connection at all.
    if (!server)
        DatabaseError(QStringLiteral("Falta la conexión remota"));
    return server;
}

// ---- Open ---------------------------------------------------------------------------------------------

DataPacket TClientDataSet::fetchPacket()
{
    if (m_providerName.isEmpty())
        DatabaseError(kNoProvider);
    DataPacket packet = AppServer()->open(m_providerName, m_commandText, Params.ToParamValues());
    // Also runs during a refresh, at a point where the dataset still holds its old rows.
    if (AfterGetRecords)
        AfterGetRecords(this, packet);
    return packet;
}

void TClientDataSet::InternalOpen()
{
    if (m_hasPendingPacket) {
        // A packet loaded from a file or fetched by Refresh: used once.
        DataPacket packet = std::move(m_pendingPacket);
        m_pendingPacket = DataPacket();
        m_hasPendingPacket = false;
        LoadPacket(std::move(packet));
        return;
    }
    if (m_providerName.isEmpty()) {
        // In memory on the definitions (or the fields defined in code).
        m_inMemory = true;
        TDataSet::InternalOpen();
        return;
    }
    m_inMemory = false;
    LoadPacket(fetchPacket());
}

// The waiting packet and m_inMemory outlive a close; InternalOpen sets or consumes them.
void TClientDataSet::InternalClose() {}

void TClientDataSet::dropPendingPacket()
{
    m_pendingPacket = DataPacket();
    m_hasPendingPacket = false;
}

void TClientDataSet::InternalRefresh()
{
    if (m_inMemory)
        return;   // the rows are the data: nothing to fetch again
    if (ChangeCount() > 0)
        DatabaseError(QStringLiteral("Debe aplicar o cancelar los cambios antes de refrescar los datos"));
    // Fetch first: a server that fails leaves the rows as they were.
    m_pendingPacket = fetchPacket();
    m_hasPendingPacket = true;
    try {
        TDataSet::InternalRefresh();
    } catch (...) {
        // If the refresh fails before InternalOpen has used the packet, it must go, or a later
        // open would show these rows instead of fetching.
        dropPendingPacket();
        throw;
    }
}

void TClientDataSet::CreateDataSet()
{
    Close();
    if (FieldDefs.IsEmpty() && Fields.Count() == 0)
        DatabaseError(QStringLiteral("No hay definiciones de campos para crear el conjunto de datos"));
    // Makes stores and refreshes treat the rows as local, even when auto-apply is on and a
    // provider name is set.
    m_inMemory = true;
    OpenEmpty();
}

// ---- Storing ------------------------------------------------------------------------------------------

TReconcileAction TClientDataSet::reconcile(const QString &message, TUpdateKind kind)
{
    TReconcileAction action = raAbort;
    if (OnReconcileError) {
        const EReconcileError error(message);
        OnReconcileError(this, error, kind, action);
    }
    return action;
}

// Sends a delta of one row, allowing no errors, and turns the outcome into the result the base
// class acts on: stored, kept in the log, or cancelled. Aborting throws instead, and so does a
// lost connection, whose exception passes straight through without reaching the reconcile event.
TDataSet::TStoreResult TClientDataSet::applyNow(TUpdateKind kind, const QVector<Variant> &oldValues,
                                                const QVector<Variant> &newValues)
{
    Delta delta;
    delta.tableName = UpdateTableName();
    delta.fields = DataFieldDefs();
    DeltaRow row;
    row.kind = deltaKindOf(kind);
    row.oldValues = oldValues;
    row.newValues = newValues;
    delta.rows.append(row);

    const QVector<ApplyError> errors = AppServer()->apply(m_providerName, delta, 0);
    if (errors.isEmpty())
        return srStored;
    const QString message = errors.first().message;
    switch (reconcile(message, kind)) {
    case raAbort:
        // The record stays as it was before the post, with what the user typed.
        throw EDatabaseError(message);
    case raSkip:
        return srLog;
    case raCancel:
    case raRefresh:
        return srCancel;
    case raMerge:
    case raCorrect:
        return srStored;
    }
    return srStored;
}

TDataSet::TStoreResult TClientDataSet::InternalStore(TUpdateKind kind, const QVector<Variant> &oldValues,
                                                     const QVector<Variant> &newValues)
{
    // All three conditions are needed. Rows loaded from a file, for example, go to the base
    // class's store even in a dataset with auto-apply on.
    if (m_autoApply && !m_inMemory && !m_providerName.isEmpty())
        return applyNow(kind, oldValues, newValues);
    return TDataSet::InternalStore(kind, oldValues, newValues);
}

TDataSet::TStoreResult TClientDataSet::InternalStoreDelete(const QVector<Variant> &oldValues)
{
    if (m_autoApply && !m_inMemory && !m_providerName.isEmpty())
        return applyNow(ukDelete, oldValues, QVector<Variant>());
    return TDataSet::InternalStoreDelete(oldValues);
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckActive();
    CheckBrowseMode();
    // Tested before the provider name, so a dataset with no provider and no changes returns 0
    // instead of failing.
    if (ChangeCount() == 0)
        return 0;
    if (m_providerName.isEmpty())
        DatabaseError(kNoProvider);
    // Runs parallel to delta.rows: ids[i] identifies the record behind delta.rows[i], and the row
    // number in an error indexes both.
    QVector<std::int64_t> ids;
    const Delta delta = BuildDelta(UpdateTableName(), &ids);
    const QVector<ApplyError> errors = AppServer()->apply(m_providerName, delta, maxErrors);
    if (errors.isEmpty()) {
        MergeChangeLog();
        ResyncView();
        return 0;
    }
    // The server rolled the whole delta back: what was not refused stays in the log to be sent again.
    QString abortMessage;
    for (const ApplyError &e : errors) {
        if (e.row < 0 || e.row >= ids.size()) {
            // An error of the whole apply rather than of one row: nothing to reconcile, the user hears it.
            abortMessage = e.message;
            break;
        }
        const std::int64_t id = ids[e.row];
        switch (reconcile(e.message, updateKindOf(delta.rows[e.row].kind))) {
        case raAbort:
            if (abortMessage.isEmpty())
                abortMessage = e.message;
            break;
        case raSkip:
            break;
        case raCancel:
        case raRefresh:
            // The record is addressed by id because undoing an insert removes a record, which
            // would shift positions for the errors still to come.
            UndoRowChange(id);
            break;
        case raMerge:
        case raCorrect:
            MergeRowChange(id);
            break;
        }
        // If the first of three errors is cancelled and the second aborts, the first change stays
        // undone, the third never reaches the handler, and the second's message is thrown.
        if (!abortMessage.isEmpty())
            break;   // an abort stops the reconciling
    }
    // Comes before the throw so that the view shows the changes already undone or merged even when
    // the call ends in an error.
    ResyncView();
    if (!abortMessage.isEmpty())
        throw EDatabaseError(abortMessage);
    // Counts refusals whatever was decided about them. With five changes and one refused and
    // cancelled, the result is 1 and the other four are still logged, so another call is needed to
    // store them.
    return int(errors.size());
}

// ---- XML data packets ---------------------------------------------------------------------------------

void TClientDataSet::SaveToFile(const QString &fileName)
{
    CheckBrowseMode();
    SaveDataPacketToFile(ToDataPacket(false), fileName);
}

void TClientDataSet::SaveToStream(QIODevice &device)
{
    CheckBrowseMode();
    WriteDataPacketXml(ToDataPacket(false), device);
}

QByteArray TClientDataSet::XMLData()
{
    CheckBrowseMode();
    return DataPacketToXml(ToDataPacket(false));
}

void TClientDataSet::LoadFromFile(const QString &fileName)
{
    // The file is read in full before LoadFromPacket closes the dataset, so a read that throws
    // leaves the current rows open.
    LoadFromPacket(LoadDataPacketFromFile(fileName));
}

void TClientDataSet::LoadFromStream(QIODevice &device)
{
    LoadFromPacket(ReadDataPacketXml(device));
}

void TClientDataSet::SetXMLData(const QByteArray &xml)
{
    LoadFromPacket(DataPacketFromXml(xml));
}

void TClientDataSet::LoadFromPacket(const DataPacket &packet)
{
    LoadFromPacket(DataPacket(packet));
}

void TClientDataSet::LoadFromPacket(DataPacket &&packet)
{
    Close();
    m_pendingPacket = std::move(packet);
    m_hasPendingPacket = true;
    m_inMemory = true;
    try {
        Open();
    } catch (...) {
        dropPendingPacket();
        throw;
    }
}

// ---- SClientDataSet -----------------------------------------------------------------------------------

SClientDataSet::SClientDataSet(QObject *owner) : TClientDataSet(owner)
{
    // The base class starts with this off; turning it on sends each post and delete to the
    // provider, under the table name given by UpdateTableName.
    SetAutoApply(true);
}

// Has the signature of OnReconcileError but is not assigned to it by the constructor. With no
// handler assigned, reconcile answers raAbort as well.
void SClientDataSet::SevenReconcileError(TDataSet *, const EReconcileError &, TUpdateKind,
                                         TReconcileAction &action)
{
    // The refused Post/Delete raises the server's message for the error display and keeps the record as
    // it was before the post, with what the user typed.
    action = raAbort;
}

} // namespace zelto
