#pragma once
// Declares a variable of the report: its group (as the data tree lists it), its name as expressions
// write it, and the text it prints when the report's owner gives it no value.

#include "platform/report/ReportVariable.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace zelto {

class TReportVariableDialog : public QDialog
{
    Q_OBJECT

public:
    //! `groups`: the groups already in use, offered first.
    TReportVariableDialog(const QStringList &groups, QWidget *parent = nullptr);

    TReportVariable Variable() const;
    //! Whether the name can be written in an expression: a letter or "_" first, then letters, digits, "_".
    static bool IsValidName(const QString &name);

    void accept() override;

private:
    QComboBox *m_group = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_value = nullptr;
};

} // namespace zelto
