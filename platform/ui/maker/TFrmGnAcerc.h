#pragma once
// The About box of the suite's programs: the module title, the program code, the server's version and
// date, and the two parts of the session's date launch value.

#include <QDialog>

class QLabel;

namespace zelto {

class TFrmGnAcerc : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmGnAcerc(QWidget *parent = nullptr);

    //! Fills the box with its six texts, in this order.
    void PGn_Acercade(const QString &titulo, const QString &programa, const QString &versionServidor,
                      const QString &fechaServidor, const QString &versionMenu, const QString &fechaMenu);

    QString Titulo() const;
    //! The texts shown, one per line of the box (for logs and tests).
    QStringList Textos() const;

private:
    QLabel *m_title;
    QLabel *m_program;
    QLabel *m_serverVersion;
    QLabel *m_serverDate;
    QLabel *m_menuVersion;
    QLabel *m_menuDate;
};

} // namespace zelto
