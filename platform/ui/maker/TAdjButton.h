#pragma once
// The attachments button: it carries what the master form assigns (the connection, the user, the
// user-type letter, the three editing rights and the current company) for the form's own attachment
// handler, and it is enabled only with a connection and a user.

#include <QToolButton>
#include <functional>

namespace zelto {

class IRemoteServer;

class TAdjButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TAdjButton(QWidget *parent = nullptr);

    IRemoteServer *RemoteServer() const { return m_server; }
    void SetRemoteServer(IRemoteServer *server);
    QString CodUsua() const { return m_usuario; }
    void SetCodUsua(const QString &user);
    //! "C", "D" or "A".
    QString TipoUsuario() const { return m_tipo; }
    void SetTipoUsuario(const QString &letter) { m_tipo = letter.trimmed().toUpper(); }
    bool PuedeModificar() const { return m_modificar; }
    void SetPuedeModificar(bool on) { m_modificar = on; }
    bool PuedeAdicionar() const { return m_adicionar; }
    void SetPuedeAdicionar(bool on) { m_adicionar = on; }
    bool PuedeEliminar() const { return m_eliminar; }
    void SetPuedeEliminar(bool on) { m_eliminar = on; }
    //! The current company code (0: none).
    int Empresa() const { return m_empresa; }
    void SetEmpresa(int company) { m_empresa = company; }

    void Click();
    std::function<void(QObject *sender)> OnClick;

private:
    void actualizar();

    IRemoteServer *m_server = nullptr;
    QString m_usuario;
    QString m_tipo;
    bool m_modificar = false;
    bool m_adicionar = false;
    bool m_eliminar = false;
    int m_empresa = 0;
};

} // namespace zelto
