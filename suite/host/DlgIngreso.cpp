#include "suite/host/DlgIngreso.h"

#include "platform/core/Exceptions.h"
#include "suite/host/SesionMenu.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelto {

TDlgIngreso::TDlgIngreso(TSesionMenu &sesion, QWidget *parent)
    : QDialog(parent), m_sesion(sesion), m_usuario(new QLineEdit(this)), m_clave(new QLineEdit(this)),
      m_equipo(new QLineEdit(this)), m_mensaje(new QLabel(this)), m_ingresar(nullptr)
{
    setObjectName(QStringLiteral("DlgIngreso"));
    setWindowTitle(QStringLiteral("Ingreso"));
    m_usuario->setObjectName(QStringLiteral("EdtUsuario"));
    m_usuario->setMaxLength(8);
    m_clave->setObjectName(QStringLiteral("EdtClave"));
    m_clave->setEchoMode(QLineEdit::Password);
    m_equipo->setObjectName(QStringLiteral("EdtEquipo"));
    m_equipo->setText(sesion.Equipo());
    m_equipo->setPlaceholderText(QStringLiteral("este equipo"));
    m_equipo->setToolTip(QStringLiteral("Equipo del servidor de aplicaciones en red (\"equipo\" o \"equipo:puerto\"; varios separados por comas: "
                                        "se usa el primero que responda); "
                                        "vacío: la base de datos de este equipo."));
    m_mensaje->setObjectName(QStringLiteral("LblMensaje"));
    m_mensaje->setWordWrap(true);
    m_mensaje->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *formulario = new QFormLayout;
    formulario->addRow(QStringLiteral("&Usuario:"), m_usuario);
    formulario->addRow(QStringLiteral("&Clave:"), m_clave);
    formulario->addRow(QStringLiteral("Ser&vidor:"), m_equipo);
    auto *botones = new QDialogButtonBox(this);
    m_ingresar = botones->addButton(QStringLiteral("&Ingresar"), QDialogButtonBox::AcceptRole);
    m_ingresar->setObjectName(QStringLiteral("BtnIngresar"));
    m_ingresar->setDefault(true);
    botones->addButton(QStringLiteral("&Salir"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnSalir"));
    connect(botones, &QDialogButtonBox::accepted, this, &TDlgIngreso::Ingresar);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *principal = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("GESTIÓN Y ADMÓN. DE REC. HUMANOS"), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    principal->addWidget(titulo);
    principal->addLayout(formulario);
    principal->addWidget(m_mensaje);
    principal->addWidget(botones);
    // A long refusal (a blocked user) wraps inside the window and the window grows to hold it.
    principal->setSizeConstraint(QLayout::SetMinimumSize);
    m_mensaje->setMinimumWidth(340);
}

QString TDlgIngreso::Mensaje() const { return m_mensaje->text(); }

void TDlgIngreso::Ingresar()
{
    // Clears the previous refusal so that it is not read as the answer to this attempt.
    m_mensaje->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The server has to be set before the login, which is made against it.
        m_sesion.SetEquipo(m_equipo->text());
        m_sesion.Ingresar(m_usuario->text(), m_clave->text());
        // Override cursors form a stack, so each way out must undo the one set above exactly once:
        // here on success, and after the handlers on a refusal.
        QApplication::restoreOverrideCursor();
        // The field is emptied on success too, since the dialog object may outlive the login and
        // would go on holding the password.
        m_clave->clear();
        accept();
        return;
    } catch (const Exception &e) {
        m_mensaje->setText(e.Message());
    } catch (const std::exception &e) {
        m_mensaje->setText(QString::fromLocal8Bit(e.what()));
    }
    // Lets the window grow to the wrapped message just set.
    adjustSize();
    QApplication::restoreOverrideCursor();
    m_clave->clear();
    // The user and the server stay as typed, so a mistyped password can be entered again at once.
    m_clave->setFocus();
}

} // namespace zelto
