#pragma once
// The change log of a dataset that stores each post and delete at once (the maker's client dataset):
// every insert, edit and delete that reaches the server is written to the suite's change-log table
// (GN_LOGDS, provider DtsPGnLogds) with the user, the server's time, the table, the key values of the
// record and its old and new values ("COLUMN=value" lines: all values of an added or deleted record,
// the changed columns of an edit).
//
// It hooks the dataset's BeforePost, AfterPost, BeforeDelete and AfterDelete, calling the handlers
// found there first (before the capture, so that audit stamps are logged) or after the write.

#include "platform/core/DateTime.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace zelto {

class IRemoteServer;
class TClientDataSet;
class TDataSet;

class TZDatasetLog : public QObject
{
    Q_OBJECT

public:
    explicit TZDatasetLog(QObject *parent = nullptr);
    ~TZDatasetLog() override;

    //! Attaches to a dataset (nullptr detaches). The handlers it finds there keep running.
    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const { return m_dataSet; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    //! Milliseconds the log table stays open after a write before it is closed.
    int CloseTime() const { return m_closeTime; }
    void SetCloseTime(int ms);
    QString CodUsua() const { return m_usuario; }
    void SetCodUsua(const QString &user) { m_usuario = user.trimmed(); }
    //! The connection of the log table; none: the dataset's own (a client dataset's RemoteServer).
    IRemoteServer *RemoteServer() const;
    void SetRemoteServer(IRemoteServer *server) { m_server = server; }
    //! The program code stored with each change; "" : the name of the dataset's owner.
    QString Programa() const;
    void SetPrograma(const QString &program) { m_programa = program.trimmed(); }
    //! The table named in each change: the maker's client dataset's main table, else the dataset's name.
    QString Tabla() const;
    //! The fields that name the record ("A;B"); "" : the dataset's key fields.
    QString CamposLlave() const { return m_campos; }
    void SetCamposLlave(const QString &fields) { m_campos = fields.trimmed(); }

    //! Whether the log table is open now (it closes CloseTime after the last write).
    bool TablaAbierta() const;

private:
    struct Pendiente;
    void antesDeGrabar(TDataSet *ds);
    void despuesDeGrabar();
    void antesDeBorrar(TDataSet *ds);
    void capturar(TDataSet *ds, const QString &accion);
    void escribir();
    TClientDataSet &tabla();

    QPointer<TDataSet> m_dataSet;
    std::shared_ptr<bool> m_vivo;   // handlers left behind in a dataset check it before calling back
    bool m_enabled = true;
    int m_closeTime = 60000;
    QString m_usuario;
    IRemoteServer *m_server = nullptr;
    QString m_programa;
    QString m_campos;
    std::unique_ptr<Pendiente> m_pendiente;
    TClientDataSet *m_tabla = nullptr;   // owned (QObject child)
    QTimer m_cierre;
};

} // namespace zelto
