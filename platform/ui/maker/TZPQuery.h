#pragma once
// The lookup-query button: a query of the program (SQL lines, a caption and column titles) that its
// click runs through the connection and shows, read-only, in a list. The master form gives it the
// connection, the program code and the user code.

#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

namespace zelto {

class IRemoteServer;

class TZPQuery : public QToolButton
{
    Q_OBJECT

public:
    explicit TZPQuery(QWidget *parent = nullptr);

    IRemoteServer *RemoteServer() const { return m_server; }
    void SetRemoteServer(IRemoteServer *server) { m_server = server; }
    QString CodigoPrograma() const { return m_programa; }
    void SetCodigoPrograma(const QString &program) { m_programa = program.trimmed(); }
    QString CodUsua() const { return m_usuario; }
    void SetCodUsua(const QString &user) { m_usuario = user.trimmed(); }
    QString Titulo() const { return m_titulo; }
    void SetTitulo(const QString &title) { m_titulo = title; }
    //! The query, one line per entry; parameters ":P_COD_EMPR", ":P_COD_PROG" and ":P_COD_USUA" receive
    //! the current company, the program code and the user code.
    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines) { m_sql = lines; }
    //! One column title per query column, by position (may be empty).
    QStringList Titulos() const { return m_titulos; }
    void SetTitulos(const QStringList &titles) { m_titulos = titles; }

    //! Runs the query and shows its rows in a modal list; then OnClick runs. Without a query only
    //! OnClick runs. Errors of the server propagate.
    void Click();
    std::function<void(QObject *sender)> OnClick;

private:
    IRemoteServer *m_server = nullptr;
    QString m_programa;
    QString m_usuario;
    QString m_titulo;
    QStringList m_sql;
    QStringList m_titulos;
};

} // namespace zelto
