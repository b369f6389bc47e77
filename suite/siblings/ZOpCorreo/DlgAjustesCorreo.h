#pragma once
// TDlgAjustesCorreo ("Servidor de correo"): the user's SMTP server. An empty server leaves the mail to
// the desktop's mail client. No password is kept here: it is asked for once per session.

#include "suite/siblings/ZOpCorreo/Correo.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TDlgAjustesCorreo;
}

namespace zelto {

class TDlgAjustesCorreo : public QDialog
{
    Q_OBJECT

public:
    explicit TDlgAjustesCorreo(QWidget *parent = nullptr);
    ~TDlgAjustesCorreo() override;

    QLineEdit *EdtServidor = nullptr;
    QLineEdit *EdtPuerto = nullptr;
    QComboBox *CmbSeguridad = nullptr;
    QLineEdit *EdtUsuario = nullptr;
    QLineEdit *EdtRemitente = nullptr;
    QLineEdit *EdtCertificados = nullptr;
    QPushButton *BtnAceptar = nullptr;
    QPushButton *BtnCancelar = nullptr;

    void Cargar(const TAjustesSmtp &ajustes);
    //! The settings typed; fails with a message naming what is wrong.
    TAjustesSmtp Leidos() const;
    //! "&Aceptar": checks and saves, then closes.
    void BtnAceptarClick();

private:
    std::unique_ptr<Ui::TDlgAjustesCorreo> ui;
};

} // namespace zelto
