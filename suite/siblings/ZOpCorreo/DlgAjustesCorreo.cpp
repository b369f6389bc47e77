#include "suite/siblings/ZOpCorreo/DlgAjustesCorreo.h"

#include "platform/ui/Guarded.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelto {

TDlgAjustesCorreo::TDlgAjustesCorreo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDlgAjustesCorreo"));
    setWindowTitle(QStringLiteral("Servidor de correo"));
    const auto nombrar = [](auto *w, const char *nombre) {
        w->setObjectName(QString::fromLatin1(nombre));
        return w;
    };
    EdtServidor = nombrar(new QLineEdit(this), "EdtServidor");
    EdtServidor->setPlaceholderText(QStringLiteral("vacío: el programa de correo del escritorio"));
    EdtPuerto = nombrar(new QLineEdit(this), "EdtPuerto");
    EdtPuerto->setPlaceholderText(QStringLiteral("el de la seguridad elegida"));
    CmbSeguridad = nombrar(new QComboBox(this), "CmbSeguridad");
    CmbSeguridad->addItem(QStringLiteral("STARTTLS (puerto 587)"), QStringLiteral("STARTTLS"));
    CmbSeguridad->addItem(QStringLiteral("SSL/TLS (puerto 465)"), QStringLiteral("SSL"));
    EdtUsuario = nombrar(new QLineEdit(this), "EdtUsuario");
    EdtRemitente = nombrar(new QLineEdit(this), "EdtRemitente");
    EdtCertificados = nombrar(new QLineEdit(this), "EdtCertificados");
    EdtCertificados->setPlaceholderText(QStringLiteral("vacío: los del sistema"));
    BtnAceptar = nombrar(new QPushButton(QStringLiteral("&Aceptar"), this), "BtnAceptar");
    BtnCancelar = nombrar(new QPushButton(QStringLiteral("&Cancelar"), this), "BtnCancelar");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Servidor:"), EdtServidor);
    form->addRow(QStringLiteral("&Puerto:"), EdtPuerto);
    form->addRow(QStringLiteral("S&eguridad:"), CmbSeguridad);
    form->addRow(QStringLiteral("&Usuario:"), EdtUsuario);
    form->addRow(QStringLiteral("&Remitente:"), EdtRemitente);
    form->addRow(QStringLiteral("Certificados de &confianza:"), EdtCertificados);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnAceptar);
    botones->addWidget(BtnCancelar);
    auto *raiz = new QVBoxLayout(this);
    raiz->addLayout(form);
    raiz->addLayout(botones);
    connect(BtnAceptar, &QPushButton::clicked, this, guarded([this] { BtnAceptarClick(); }, BtnAceptar));
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgAjustesCorreo::Cargar(const TAjustesSmtp &a)
{
    EdtServidor->setText(a.servidor);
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
    if (a.Configurado() && !QRegularExpression(QStringLiteral("^[A-Za-z0-9.-]+$")).match(a.servidor).hasMatch())
        throw Exception(QStringLiteral("El servidor de correo \"%1\" no es válido: escriba sólo el nombre o la dirección del equipo.").arg(a.servidor));
    const QString puerto = EdtPuerto->text().trimmed();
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
