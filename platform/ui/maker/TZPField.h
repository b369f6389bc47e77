#pragma once
// The lookup-field button: it carries a whole lookup as settings (the query, the columns to take, the
// fields of a target dataset to write them into, the caption and the column titles) for the capture
// dialog that its click handler runs, and it receives what the dialog collected.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

namespace zelto {

class IRemoteServer;
class TDataSet;

class TZPField : public QToolButton
{
    Q_OBJECT

public:
    explicit TZPField(QWidget *parent = nullptr);

    //! 0: the lookup query runs as soon as the dialog shows; any other value: criteria are asked first.
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    //! The connection the dialog's dataset uses (not owned).
    IRemoteServer *RemoteServer() const { return m_server; }
    void SetRemoteServer(IRemoteServer *server) { m_server = server; }
    //! The dataset the chosen values are written into; none: the values are only collected.
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }
    //! The dialog's caption.
    QString Titulo() const { return m_titulo; }
    void SetTitulo(const QString &titulo) { m_titulo = titulo; }
    //! The lookup's SQL, one line per entry.
    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines) { m_sql = lines; }
    //! One column name of the query per line.
    QStringList Variables() const { return m_variables; }
    void SetVariables(const QStringList &columns) { m_variables = columns; }
    //! One field of the target dataset per line, paired by position with Variables.
    QStringList Destino() const { return m_destino; }
    void SetDestino(const QStringList &fields) { m_destino = fields; }
    //! One title per query column, by position (may be empty).
    QStringList Titulos() const { return m_titulos; }
    void SetTitulos(const QStringList &titles) { m_titulos = titles; }
    //! Optional column whose text of the accepted row becomes LookUpValue.
    QString LookUpField() const { return m_lookUpField; }
    void SetLookUpField(const QString &column) { m_lookUpField = column; }
    QString LookUpValue() const { return m_lookUpValue; }
    void SetLookUpValue(const QString &value) { m_lookUpValue = value; }
    //! The accepted row's values of Variables, in order.
    QStringList Valores() const { return m_valores; }
    void SetValores(const QStringList &values) { m_valores = values; }

    //! Runs OnClick (what a press of the button does).
    void Click();
    //! The form's handler: runs the capture dialog with this button.
    std::function<void(QObject *sender)> OnClick;

private:
    int m_tag = 0;
    IRemoteServer *m_server = nullptr;
    QPointer<TDataSet> m_dataSet;
    QString m_titulo;
    QStringList m_sql;
    QStringList m_variables;
    QStringList m_destino;
    QStringList m_titulos;
    QString m_lookUpField;
    QString m_lookUpValue;
    QStringList m_valores;
};

} // namespace zelto
