/*
 * Records changes in two steps around each store. The Before handlers capture the key and values
 * into m_pendiente while the old ones can still be read; the After handlers take that capture and
 * append it to the log table, so a store that fails writes no row. SetDataSet chains these
 * handlers onto the dataset's own, and a shared flag silences them after a detach. The log table
 * is created on first use, kept open between writes and closed by a timer.
 */
#include "platform/ui/maker/TZDatasetLog.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/LlaveRegistro.h"

namespace zelto {

//! What a change being stored looks like, captured before the store.
struct TZDatasetLog::Pendiente
{
    QString accion;   // "A" added, "M" modified, "B" deleted
    QString llave;
    // Empty for "A", as nuevos is for "B"; an empty side leaves its log column unset.
    QString anteriores;
    QString nuevos;
};

TZDatasetLog::TZDatasetLog(QObject *parent) : QObject(parent)
{
    m_cierre.setSingleShot(true);
    m_cierre.setInterval(m_closeTime);
    // Closes the table in browse state only, so a row still being filled is not dropped.
    connect(&m_cierre, &QTimer::timeout, this, [this] {
        if (m_tabla && m_tabla->State() == dsBrowse)
            m_tabla->Close();
    });
}

// The hooks stay in the dataset and hold this pointer, so detaching must clear their flag before
// the object goes.
TZDatasetLog::~TZDatasetLog() { SetDataSet(nullptr); }

void TZDatasetLog::SetCloseTime(int ms)
{
    // A negative time counts as 0, which closes the table as soon as the event loop runs again.
    m_closeTime = qMax(0, ms);
    m_cierre.setInterval(m_closeTime);
}

IRemoteServer *TZDatasetLog::RemoteServer() const
{
    if (m_server)
        return m_server;
    auto *cds = qobject_cast<TClientDataSet *>(m_dataSet.data());
    return cds ? cds->RemoteServer() : nullptr;
}

QString TZDatasetLog::Programa() const
{
    // A set program wins. Otherwise the owner's object name is used, cut to 20 characters; without
    // an owner the result is empty and COD_PROG stays unset.
    if (!m_programa.isEmpty() || !m_dataSet)
        return m_programa;
    QObject *owner = m_dataSet->parent();
    return owner ? owner->objectName().left(20) : QString();
}

QString TZDatasetLog::Tabla() const
{
    if (!m_dataSet)
        return QString();
    if (auto *s = qobject_cast<SClientDataSet *>(m_dataSet.data()); s && !s->SMainTable().trimmed().isEmpty())
        return s->SMainTable().trimmed().toUpper();
    return m_dataSet->Name();
}

bool TZDatasetLog::TablaAbierta() const { return m_tabla && m_tabla->Active(); }

void TZDatasetLog::SetDataSet(TDataSet *dataSet)
{
    if (m_vivo)
        *m_vivo = false;   // the handlers left in the previous dataset only call the ones they found
    // A new flag is made for each attachment. Attaching again to the same dataset therefore leaves
    // the older hooks in the chain but mute, and a change is logged once.
    m_vivo.reset();
    m_pendiente.reset();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    m_vivo = std::make_shared<bool>(true);
    const std::shared_ptr<bool> vivo = m_vivo;

    // The earlier handler is copied before the assignment; the new one calls it first, so values
    // it sets are part of the capture.
    const TDataSetNotifyEvent beforePost = dataSet->BeforePost;
    dataSet->BeforePost = [this, vivo, beforePost](TDataSet *ds) {
        if (beforePost)
            beforePost(ds);
        if (*vivo)
            antesDeGrabar(ds);
    };
    const TDataSetNotifyEvent afterPost = dataSet->AfterPost;
    dataSet->AfterPost = [this, vivo, afterPost](TDataSet *ds) {
        // The order is reversed after the store: the log row is written first, then the earlier
        // handler runs.
        if (*vivo)
            despuesDeGrabar();
        if (afterPost)
            afterPost(ds);
    };
    const TDataSetNotifyEvent beforeDelete = dataSet->BeforeDelete;
    dataSet->BeforeDelete = [this, vivo, beforeDelete](TDataSet *ds) {
        if (beforeDelete)
            beforeDelete(ds);
        if (*vivo)
            antesDeBorrar(ds);
    };
    const TDataSetNotifyEvent afterDelete = dataSet->AfterDelete;
    dataSet->AfterDelete = [this, vivo, afterDelete](TDataSet *ds) {
        if (*vivo)
            despuesDeGrabar();
        if (afterDelete)
            afterDelete(ds);
    };
}

void TZDatasetLog::antesDeGrabar(TDataSet *ds)
{
    if (ds->State() == dsInsert)
        capturar(ds, QStringLiteral("A"));
    else if (ds->State() == dsEdit)
        capturar(ds, QStringLiteral("M"));
}

void TZDatasetLog::antesDeBorrar(TDataSet *ds) { capturar(ds, QStringLiteral("B")); }

void TZDatasetLog::capturar(TDataSet *ds, const QString &accion)
{
    // Drops a capture left by a store that failed, so it cannot be logged as part of this one.
    m_pendiente.reset();
    if (!m_enabled)
        return;
    QList<TField *> datos;
    QList<TField *> cambiados;
    for (TField *f : ds->Fields) {
        if (f->IsComputed() || f->IsBlob())
            continue;
        datos << f;
        // The changed list matters to "M" alone; additions and deletions use the full list.
        if (!(f->OldValue() == f->GetValue()))
            cambiados << f;
    }
    if (accion == QLatin1String("M") && cambiados.isEmpty())
        return;   // an edit that changed nothing is no change
    auto p = std::make_unique<Pendiente>();
    p->accion = accion;
    // The key is taken now because after a delete the current record is a different one.
    p->llave = TextoLlave(zelto::CamposLlave(*ds, m_campos)).left(255);
    if (accion == QLatin1String("A")) {
        p->nuevos = LineasValores(datos, false);
    } else if (accion == QLatin1String("M")) {
        p->anteriores = LineasValores(cambiados, true);
        p->nuevos = LineasValores(cambiados, false);
    } else {
        p->anteriores = LineasValores(datos, false);
    }
    m_pendiente = std::move(p);
}

TClientDataSet &TZDatasetLog::tabla()
{
    if (!m_tabla) {
        auto *cds = new SClientDataSet(this);
        cds->setObjectName(QStringLiteral("CdsGnLogds"));
        cds->SetProviderName(QStringLiteral("DtsPGnLogds"));
        cds->SetSMainTable(QStringLiteral("GN_LOGDS"));
        m_tabla = cds;
    }
    // Set on each write, so a connection assigned later is picked up.
    m_tabla->SetRemoteServer(RemoteServer());
    if (!m_tabla->Active()) {
        // An empty window on the table: only new rows go through it.
        m_tabla->SetCommandText(QStringLiteral("SELECT * FROM GN_LOGDS WHERE 1=0"));
        m_tabla->Open();
        // Without pfInUpdate this column is left out of the insert sent to the server.
        if (TField *rmt = m_tabla->FindField(QStringLiteral("RMT_LOGD")))
            rmt->SetProviderFlags(rmt->GetProviderFlags() & ~ProviderFlags(ProviderFlag::pfInUpdate));
    }
    return *m_tabla;
}

void TZDatasetLog::despuesDeGrabar()
{
    if (!m_pendiente)
        return;
    // Moved out first, so the capture is used once even if the write below throws.
    const std::unique_ptr<Pendiente> p = std::move(m_pendiente);
    try {
        const TDateTime fecha = FechaServidor(RemoteServer());
        TClientDataSet &t = tabla();
        t.Append();
        if (Application().Tag != 0)
            t.FieldByName("COD_EMPR").SetAsInteger(Application().Tag);
        if (!Programa().isEmpty())
            t.FieldByName("COD_PROG").SetAsString(Programa());
        t.FieldByName("COD_USUA").SetAsString(m_usuario.left(8));
        t.FieldByName("FEC_CAMB").SetAsDateTime(fecha);
        t.FieldByName("NOM_TABL").SetAsString(Tabla().left(30));
        t.FieldByName("TXT_LLAV").SetAsString(p->llave);
        t.FieldByName("TIP_ACCI").SetAsString(p->accion);
        if (!p->anteriores.isEmpty())
            t.FieldByName("VAL_ANTE").SetAsString(p->anteriores);
        if (!p->nuevos.isEmpty())
            t.FieldByName("VAL_NUEV").SetAsString(p->nuevos);
        t.Post();
        // Restarts the countdown: with 60000 ms, writes at 0 s and 40 s close the table at 100 s.
        m_cierre.start();
    } catch (const Exception &e) {
        // Leaves insert state, so the half-filled row is discarded and the next write starts from
        // browse.
        if (m_tabla && m_tabla->State() == dsInsert)
            m_tabla->Cancel();
        // The record itself is stored; only its trace is missing, and the user must know.
        throw Exception(QStringLiteral("El cambio se guardó, pero no fue posible registrarlo en el log de cambios: ") +
                        e.Message());
    }
}

} // namespace zelto
