/*
 * Shows the given names in a list that is filled once, in the constructor; Variables reads them
 * back from the list rows, not from a separate copy.
 */
#include "platform/ui/maker/TDlgNexoflags.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace zelto {

TDlgNexoflags::TDlgNexoflags(QWidget *owner, IRemoteServer *connection, const QStringList &variables)
    : QDialog(owner), m_connection(connection), m_lista(new QListWidget(this))
{
    setObjectName(QStringLiteral("DlgNexoflags"));
    setWindowTitle(QStringLiteral("Nexo Flags"));
    m_lista->setObjectName(QStringLiteral("LstVariables"));
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    // Blank entries add no row and the others are trimmed: " A ", "" and "B" give the two rows A
    // and B.
    for (const QString &v : variables)
        if (!v.trimmed().isEmpty())
            m_lista->addItem(v.trimmed());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close carries the reject role, so the box emits rejected and the dialog ends with the
    // Rejected result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Variables de flags del programa:"), this));
    layout->addWidget(m_lista, 1);
    layout->addWidget(buttons);
    resize(360, 320);
}

QStringList TDlgNexoflags::Variables() const
{
    QStringList out;
    for (int i = 0; i < m_lista->count(); ++i)
        out << m_lista->item(i)->text();
    return out;
}

} // namespace zelto
