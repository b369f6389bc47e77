#include "platform/ui/maker/TFrmGnAcerc.h"

#include "platform/ui/Bitmaps.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelto {

TFrmGnAcerc::TFrmGnAcerc(QWidget *parent)
    : QDialog(parent), m_title(new QLabel(this)), m_program(new QLabel(this)), m_serverVersion(new QLabel(this)),
      m_serverDate(new QLabel(this)), m_menuVersion(new QLabel(this)), m_menuDate(new QLabel(this))
{
    setObjectName(QStringLiteral("FrmGnAcerc"));
    setWindowTitle(QStringLiteral("Acerca de Zelto"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The title bar shows the whole title beside its icon and buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);

    auto *logo = new QLabel(this);
    logo->setPixmap(ZeltoBitmap(QStringLiteral("zelto")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QFont big = m_title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    m_title->setFont(big);
    m_title->setObjectName(QStringLiteral("LblTitulo"));

    auto *header = new QHBoxLayout;
    header->addWidget(logo);
    header->addWidget(m_title, 1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Programa:"), m_program);
    form->addRow(QStringLiteral("Versión del servidor:"), m_serverVersion);
    form->addRow(QStringLiteral("Fecha del servidor:"), m_serverDate);
    form->addRow(QStringLiteral("Versión del menú:"), m_menuVersion);
    form->addRow(QStringLiteral("Fecha del menú:"), m_menuDate);
    for (QLabel *l : {m_program, m_serverVersion, m_serverDate, m_menuVersion, m_menuDate})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *copyright = new QLabel(QStringLiteral("Zelto HCM © %1").arg(QDate::currentDate().year()), this);
    copyright->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(form);
    layout->addWidget(copyright);
    layout->addWidget(buttons);
}

void TFrmGnAcerc::PGn_Acercade(const QString &titulo, const QString &programa, const QString &versionServidor,
                               const QString &fechaServidor, const QString &versionMenu, const QString &fechaMenu)
{
    m_title->setText(titulo);
    m_program->setText(programa);
    m_serverVersion->setText(versionServidor);
    m_serverDate->setText(fechaServidor);
    m_menuVersion->setText(versionMenu);
    m_menuDate->setText(fechaMenu);
}

QString TFrmGnAcerc::Titulo() const { return m_title->text(); }

QStringList TFrmGnAcerc::Textos() const
{
    // Same order as the parameters of PGn_Acercade, with the title first.
    return {m_title->text(), m_program->text(), m_serverVersion->text(),
            m_serverDate->text(), m_menuVersion->text(), m_menuDate->text()};
}

} // namespace zelto
