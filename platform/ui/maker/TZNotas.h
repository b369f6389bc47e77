#pragma once
// The notes button: notes kept per record in the suite's notes table (GN_NOTAS, provider
// DtsPGnNotas), shown and added in a small dialog. The record is named by the program (Forma, else the
// form the button is on), the key fields of the data source's current record (Campo, else
// the dataset's key) and the current company. The button shows "NOTASB" when the record has notes.

#include "platform/data/DataSource.h"

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>

namespace zelto {

class IRemoteServer;
class TClientDataSet;

struct TNota
{
    QString usuario;
    TDateTime fecha = 0;
    QString texto;
};

class TZNotas : public QToolButton
{
    Q_OBJECT

public:
    explicit TZNotas(QWidget *parent = nullptr);
    ~TZNotas() override;

    IRemoteServer *RemoteServer() const { return m_server; }
    void SetRemoteServer(IRemoteServer *server) { m_server = server; }
    QString CodUsua() const { return m_usuario; }
    void SetCodUsua(const QString &user) { m_usuario = user.trimmed(); }
    //! The module's title (the caption of the notes dialog; the application title at start-up).
    QString TituloForma() const { return m_titulo; }
    void SetTituloForma(const QString &title) { m_titulo = title; }
    //! The form the notes belong to; "" : the form the button is on (NombreForma).
    QString Forma() const { return m_forma; }
    void SetForma(const QString &form) { m_forma = form.trimmed(); }
    //! The fields that name the record ("A;B"); "" : the dataset's key fields.
    QString Campo() const { return m_campo; }
    void SetCampo(const QString &fields) { m_campo = fields.trimmed(); }
    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);

    //! The program code the notes are stored under (Forma or the form's name, at most 20 characters).
    QString Programa() const;
    //! The key text of the current record ("" without an open dataset on a record: the notes of the
    //! whole program).
    QString Llave() const;

    //! Reads the notes of the current record, oldest first.
    QList<TNota> Notas();
    //! Whether the current record has notes.
    bool HayNotas();
    //! Stores a note under the user's code with the server's time; an empty text is refused.
    void AgregarNota(const QString &texto);
    //! Shows "NOTASB" or "NOTAS" as the record has notes or not.
    void ActualizarImagen();
    bool MuestraNotas() const { return m_conNotas; }

    //! Opens the notes dialog of the current record; OnClick runs after it closes.
    void Click();
    std::function<void(QObject *sender)> OnClick;

private:
    TClientDataSet &tabla();
    void abrir(const QString &llave);

    IRemoteServer *m_server = nullptr;
    QString m_usuario;
    QString m_titulo;
    QString m_forma;
    QString m_campo;
    QPointer<TDataSource> m_source;
    TClientDataSet *m_tabla = nullptr;   // owned (QObject child)
    bool m_conNotas = false;
};

} // namespace zelto
