#pragma once
// TClientDataSet: a dataset filled from a provider of the application server (command text + params ->
// data packet) or kept in memory (CreateDataSet, LoadFromFile), with a change log applied by
// ApplyUpdates. SClientDataSet, the maker's component, stores each post and delete at once.
//
// Reconcile (a store the server refuses):
//   - OnReconcileError(dataSet, error, updateKind, action) runs with action = raAbort by default;
//     the module hands it to SevenReconcileError, which keeps raAbort.
//   - raAbort (or no handler): Post/Delete raise EDatabaseError with the server's message; a refused
//     post leaves the record in the state it had before the post (dsInsert or dsEdit) with every typed
//     value in it; a refused delete keeps the record. ApplyUpdates leaves the changes in the log.
//   - raCancel / raRefresh: the change is undone locally (the record gets its old values back, an
//     inserted record goes, a deleted one comes back); no error.
//   - raSkip: the change stays in the log (ChangeCount) and the dataset goes on; no error.
//   - raMerge / raCorrect: the change is taken as stored locally; no error.
// An error of the connection or of the server itself (a provider that does not exist, a lost server)
// is an EDatabaseError with the server's message; the dataset is left as it was.

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/RemoteServer.h"

#include <QIODevice>
#include <QString>
#include <functional>

namespace zelto {

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

//! The error a refused change carries to the reconcile event: the database's message.
class EReconcileError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
    QString ClassName() const override { return QStringLiteral("EReconcileError"); }
};

using TReconcileErrorEvent = std::function<void(TDataSet *dataSet, const EReconcileError &error,
                                                TUpdateKind updateKind, TReconcileAction &action)>;

class TClientDataSet : public TDataSet
{
    Q_OBJECT

public:
    explicit TClientDataSet(QObject *owner = nullptr);
    ~TClientDataSet() override;

    //! Setting it re-parses the parameters (TParams::ParseSQL): same-named parameters keep their type
    //! and value, the others are dropped.
    const QString &CommandText() const { return m_commandText; }
    void SetCommandText(const QString &text);
    TParams Params;
    TParam &ParamByName(const QString &name) { return Params.ParamByName(name); }
    //! Re-parses Params from the command text (kept values as SetCommandText).
    void FetchParams();

    const QString &ProviderName() const { return m_providerName; }
    void SetProviderName(const QString &name) { m_providerName = name; }
    //! The connection; not owned (the connection must outlive the dataset's use of it).
    IRemoteServer *RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(IRemoteServer *server) { m_remoteServer = server; }
    //! The connection's server; fails with EDatabaseError "Falta la conexión remota" without a
    //! connection.
    IAppServer *AppServer() const;

    //! Stores each post and delete at once through the provider (SClientDataSet: true).
    bool AutoApply() const { return m_autoApply; }
    void SetAutoApply(bool on) { m_autoApply = on; }
    //! The table the changes are stored to (Delta::tableName); empty: the provider's own table.
    virtual QString UpdateTableName() const { return QString(); }

    //! Sends the logged changes to the provider in one delta. Rows refused by the server raise the
    //! reconcile event; returns how many were refused (0: everything stored and merged). maxErrors as
    //! IAppServer::apply. With no change logged it does nothing.
    int ApplyUpdates(int maxErrors = -1);
    //! Builds an empty open dataset from FieldDefs (or from the fields defined in code).
    void CreateDataSet();

    //! Reconcile event (see the header comment).
    TReconcileErrorEvent OnReconcileError;
    //! After an open through the provider, with the packet as received (before the rows are loaded).
    std::function<void(TClientDataSet *dataSet, const DataPacket &packet)> AfterGetRecords;

    // ---- XML data packets (DataPacketXml.h gives the format) ---------------------------------------

    //! The data fields and the visible rows (changes merged as they stand). Opens nothing.
    void SaveToFile(const QString &fileName);
    void SaveToStream(QIODevice &device);
    QByteArray XMLData();
    //! Closes, then opens in memory on the packet's fields (or on the fields defined in code, mapped by
    //! name) and rows; the change log starts empty.
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(QIODevice &device);
    void SetXMLData(const QByteArray &xml);
    //! Same as LoadFromStream on a packet already parsed.
    void LoadFromPacket(const DataPacket &packet);
    //! The same, letting go of the packet's rows as they are loaded.
    void LoadFromPacket(DataPacket &&packet);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    TStoreResult InternalStore(TUpdateKind kind, const QVector<Variant> &oldValues,
                               const QVector<Variant> &newValues) override;
    TStoreResult InternalStoreDelete(const QVector<Variant> &oldValues) override;
    void InternalRefresh() override;

    //! Applies a one-row delta at once and runs the reconcile rules; throws to refuse.
    TStoreResult applyNow(TUpdateKind kind, const QVector<Variant> &oldValues, const QVector<Variant> &newValues);

private:
    DataPacket fetchPacket();
    void dropPendingPacket();
    //! Runs the reconcile event for a refused change and answers the action taken.
    TReconcileAction reconcile(const QString &message, TUpdateKind kind);

    QString m_commandText;
    QString m_providerName;
    IRemoteServer *m_remoteServer = nullptr;
    bool m_autoApply = false;
    bool m_inMemory = false;
    DataPacket m_pendingPacket;
    bool m_hasPendingPacket = false;
};

//! The maker's client dataset: stores each post and delete at once, names its main table, and carries
//! the settings SAuditFields and Company that the module never reads.
class SClientDataSet : public TClientDataSet
{
    Q_OBJECT

public:
    explicit SClientDataSet(QObject *owner = nullptr);

    //! The master table of the command text; the table changes are stored to.
    const QString &SMainTable() const { return m_mainTable; }
    void SetSMainTable(const QString &table) { m_mainTable = table; }
    bool SAuditFields() const { return m_auditFields; }
    void SetSAuditFields(bool on) { m_auditFields = on; }
    const QString &Company() const { return m_company; }
    void SetCompany(const QString &company) { m_company = company; }
    QString UpdateTableName() const override { return m_mainTable; }

    //! The component's own reconcile decision: the server's message reaches the user as an
    //! EDatabaseError (raised by the refused Post/Delete/ApplyUpdates) and the record returns to the
    //! state it had before the post, with the user's values in it (action raAbort).
    void SevenReconcileError(TDataSet *dataSet, const EReconcileError &error, TUpdateKind updateKind,
                             TReconcileAction &action);

private:
    QString m_mainTable;
    bool m_auditFields = false;
    QString m_company;
};

} // namespace zelto
