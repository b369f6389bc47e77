#pragma once
// The login window of the menu: user and password, checked by the application server. A refusal is
// shown in the window, the password field is emptied and the window stays.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelto {

class TSesionMenu;

class TDlgIngreso : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgIngreso(TSesionMenu &sesion, QWidget *parent = nullptr);

    QLineEdit *EdtUsuario() const { return m_usuario; }
    QLineEdit *EdtClave() const { return m_clave; }
    //! The computer of the network application server (empty: the one of this machine).
    QLineEdit *EdtEquipo() const { return m_equipo; }
    QPushButton *BtnIngresar() const { return m_ingresar; }
    //! The reason of the last refusal, as shown.
    QString Mensaje() const;

private:
    void Ingresar();

    TSesionMenu &m_sesion;
    QLineEdit *m_usuario;
    QLineEdit *m_clave;
    QLineEdit *m_equipo;
    QLabel *m_mensaje;
    QPushButton *m_ingresar;
};

} // namespace zelto
