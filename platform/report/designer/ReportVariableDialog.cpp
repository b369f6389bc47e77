/*
 * Asks for a variable's group, name and default value in a small form built in code. The values
 * stay in the three editors and Variable() reads them out on demand, so the caller takes the
 * result after the dialog is accepted. accept() closes the form only with a name that passes
 * IsValidName().
 */
#include "platform/report/designer/ReportVariableDialog.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace zelto {

TReportVariableDialog::TReportVariableDialog(const QStringList &groups, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TReportVariableDialog"));
    setWindowTitle(QStringLiteral("Variable del reporte"));
    auto *form = new QFormLayout(this);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("CmbGrupo"));
    m_group->setEditable(true);
    m_group->addItems(groups);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EdtNombre"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("EdtValor"));
    form->addRow(QStringLiteral("&Grupo:"), m_group);
    form->addRow(QStringLiteral("&Nombre:"), m_name);
    form->addRow(QStringLiteral("&Valor por omisión:"), m_value);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TReportVariableDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TReportVariableDialog::reject);
}

// Only the name is trimmed; group and value come back as typed.
TReportVariable TReportVariableDialog::Variable() const
{
    return {m_group->currentText(), m_name->text().trimmed(), m_value->text()};
}

// "total_1" and "_x" pass; "1total" fails on its first character and "total 1" on the space. The
// empty test comes first because name[0] needs a character.
bool TReportVariableDialog::IsValidName(const QString &name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

// Returns without calling QDialog::accept() on a bad name, so the form stays open with what was
// typed.
void TReportVariableDialog::accept()
{
    if (!IsValidName(Variable().name)) {
        MessageBox(QStringLiteral("Escriba un nombre de variable que empiece por una letra y tenga solo letras, números y \"_\"."),
                   windowTitle(), MB_OK | MB_ICONWARNING);
        m_name->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace zelto
