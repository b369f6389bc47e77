#pragma once
// The flags dialog of a program: the flag variables it is given (the codes the company change read
// from GN_DNEXO), one per line, in a read-only list.

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace zelto {

class IRemoteServer;

class TDlgNexoflags : public QDialog
{
    Q_OBJECT

public:
    TDlgNexoflags(QWidget *owner, IRemoteServer *connection, const QStringList &variables);

    //! The variables listed, in the order given (blank entries left out).
    QStringList Variables() const;
    IRemoteServer *Connection() const { return m_connection; }

private:
    IRemoteServer *m_connection;
    QListWidget *m_lista;
};

} // namespace zelto
