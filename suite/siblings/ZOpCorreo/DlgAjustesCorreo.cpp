/*
 * Edits the user's SMTP settings and saves them once they pass the checks. Cargar fills the fields
 * from a settings value, and Leidos builds a new value from them, throwing at the first field it
 * refuses. BtnAceptarClick saves that value and only then closes, so a refused field leaves the
 * dialog open and nothing saved. The constructor reads no settings, so Cargar has to run before
 * the dialog is shown.
 */
#include "suite/siblings/ZOpCorreo/DlgAjustesCorreo.h"
#include "ui_DlgAjustesCorreo.h"

#include "platform/ui/Guarded.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>

namespace zelto {

TDlgAjustesCorreo::TDlgAjustesCorreo(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TDlgAjustesCorreo>())
{
    ui->setupUi(this);
    EdtServidor = ui->EdtServidor;
    EdtPuerto = ui->EdtPuerto;
    CmbSeguridad = ui->CmbSeguridad;
    EdtUsuario = ui->EdtUsuario;
    EdtRemitente = ui->EdtRemitente;
    EdtCertificados = ui->EdtCertificados;
    BtnAceptar = ui->BtnAceptar;
    BtnCancelar = ui->BtnCancelar;
    EdtServidor->setPlaceholderText(QStringLiteral("vacío: el programa de correo del escritorio"));
    EdtPuerto->setPlaceholderText(QStringLiteral("el de la seguridad elegida"));
    EdtCertificados->setPlaceholderText(QStringLiteral("vacío: los del sistema"));
    // Leidos compares the item data, not the visible label, while Cargar picks by position:
    // STARTTLS must stay at index 0 and SSL at index 1.
    CmbSeguridad->addItem(QStringLiteral("STARTTLS (puerto 587)"), QStringLiteral("STARTTLS"));
    CmbSeguridad->addItem(QStringLiteral("SSL/TLS (puerto 465)"), QStringLiteral("SSL"));

    connect(BtnAceptar, &QPushButton::clicked, this, guarded([this] { BtnAceptarClick(); }, BtnAceptar));
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TDlgAjustesCorreo::~TDlgAjustesCorreo() = default;

void TDlgAjustesCorreo::Cargar(const TAjustesSmtp &a)
{
    EdtServidor->setText(a.servidor);
    // Zero or less shows as a blank field, so the placeholder appears instead of a number.
    EdtPuerto->setText(a.puerto > 0 ? QString::number(a.puerto) : QString());
    CmbSeguridad->setCurrentIndex(a.seguridad == TAjustesSmtp::TSeguridad::Ssl ? 1 : 0);
    EdtUsuario->setText(a.usuario);
    EdtRemitente->setText(a.remitente);
    EdtCertificados->setText(a.certificados);
}

TAjustesSmtp TDlgAjustesCorreo::Leidos() const
{
    TAjustesSmtp a;
    a.servidor = EdtServidor->text().trimmed();
    a.seguridad = CmbSeguridad->currentData().toString() == QLatin1String("SSL") ? TAjustesSmtp::TSeguridad::Ssl
                                                                                  : TAjustesSmtp::TSeguridad::StartTls;
    a.usuario = EdtUsuario->text().trimmed();
    a.remitente = EdtRemitente->text().trimmed();
    a.certificados = EdtCertificados->text().trimmed();
    // Refuses a pasted scheme, port or path: "servidor:465" fails on the colon.
    if (a.Configurado() && !QRegularExpression(QStringLiteral("^[A-Za-z0-9.-]+$")).match(a.servidor).hasMatch())
        throw Exception(QStringLiteral("El servidor de correo \"%1\" no es válido: escriba sólo el nombre o la dirección del equipo.").arg(a.servidor));
    const QString puerto = EdtPuerto->text().trimmed();
    // A blank port leaves the default of TAjustesSmtp in place. Text such as "58x" fails in toInt,
    // and 70000 parses but is stopped by the range check.
    if (!puerto.isEmpty()) {
        bool ok = false;
        a.puerto = puerto.toInt(&ok);
        if (!ok || a.puerto < 1 || a.puerto > 65535)
            throw Exception(QStringLiteral("El puerto \"%1\" no es válido: debe ser un número entre 1 y 65535.").arg(puerto));
    }
    if (a.Configurado() && !DireccionValida(a.remitente))
        throw Exception(QStringLiteral("La dirección del remitente \"%1\" no es válida.").arg(a.remitente));
    if (!a.certificados.isEmpty() && !QFileInfo(a.certificados).isFile())
        throw Exception(QStringLiteral("No se encuentra el archivo de certificados \"%1\".").arg(a.certificados));
    return a;
}

void TDlgAjustesCorreo::BtnAceptarClick()
{
    Leidos().Guardar();
    accept();
}

} // namespace zelto
