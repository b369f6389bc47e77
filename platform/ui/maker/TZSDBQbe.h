#pragma once
// The query-by-example button. Bound to a dataset, it rebuilds the dataset's command text from the
// base query captured by Inicializar, the company condition ("COD_EMPR = n", joined with WHERE when its
// Tag is 0 and with AND otherwise) and a suffix (Zquery) or the user's criteria (its click), and
// reopens the dataset.

#include "platform/ui/maker/QbeCriterio.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

namespace zelto {

class TDataSet;

class TZSDBQbe : public QToolButton
{
    Q_OBJECT

public:
    explicit TZSDBQbe(QWidget *parent = nullptr);

    void SetDataset(TDataSet *dataSet);
    TDataSet *Dataset() const { return m_dataSet; }

    //! Captures the dataset's command text as the base query; `auditor` offers the audit columns too.
    void Inicializar(bool auditor);
    QString BaseQuery() const { return m_base; }
    bool Auditor() const { return m_auditor; }

    //! The company code as text; "" or "0": no company condition.
    QString Empresa() const { return m_empresa; }
    void SetEmpresa(const QString &codigo) { m_empresa = codigo.trimmed(); }

    //! 0: the base query has no WHERE clause; anything else: it has one.
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    //! The main table's alias for the company condition and the criteria; "" (default): found in the
    //! base query's FROM clause.
    QString Alias() const;
    void SetAlias(const QString &alias) { m_alias = alias.trimmed(); }

    //! Whether the dialog lets the user save the criteria as a query file.
    bool PermiteFiltro() const { return m_permiteFiltro; }
    void SetPermiteFiltro(bool on) { m_permiteFiltro = on; }
    //! The format dates are typed in and sent in (default "dd/MM/yyyy").
    QString FormatoFecha() const { return m_formatoFecha; }
    void SetFormatoFecha(const QString &formato);
    //! Columns never offered.
    QStringList ColumnasExcluidas() const { return m_excluidas; }
    void SetColumnasExcluidas(const QStringList &columnas) { m_excluidas = columnas; }
    //! The folder of saved queries; default "<Zelto root>/Consultas/T<name of the form>" (NombreForma).
    QString CarpetaConsultas() const;
    void SetCarpetaConsultas(const QString &carpeta) { m_carpeta = carpeta; }

    //! The company condition with its joining word (" WHERE COD_EMPR = 5"), "" without a company.
    //! Fails with EConvertError when the company code is not a number.
    QString CondicionEmpresa() const;
    //! Rebuilds the command text as base + company condition + suffix and reopens the dataset.
    void Zquery(const QString &sufijo);
    //! Rebuilds with a condition of criteria ("" : the company condition alone) and a sort ("" : none)
    //! and reopens.
    void AplicarCondicion(const QString &condicion, const QString &orden = QString());
    //! The fields the dialog offers, in field order.
    QList<QbeCriterio> CamposOfrecidos() const;
    //! The criteria of the last accepted dialog (offered again next time).
    QList<QbeCriterio> UltimosCriterios() const { return m_ultimos; }

    //! Runs the dialog; accepted criteria rebuild and reopen the dataset. Then OnClick runs.
    void Ejecutar();
    //! Runs after the button's own query by example.
    std::function<void(QObject *sender)> OnClick;

private:
    void reabrir(const QString &texto);

    QPointer<TDataSet> m_dataSet;
    QString m_base;
    bool m_auditor = false;
    QString m_empresa;
    int m_tag = 0;
    QString m_alias;
    bool m_permiteFiltro = false;
    QString m_formatoFecha = QStringLiteral("dd/MM/yyyy");
    QStringList m_excluidas;
    QString m_carpeta;
    QList<QbeCriterio> m_ultimos;
    QString m_ultimoOrden;
    bool m_ultimoDescendente = false;
};

//! The alias the first table of a query's FROM list carries ("" when none).
QString AliasTablaPrincipal(const QString &sql);
//! How the select list of a query names its columns: the column's name (upper case) to the expression
//! that gives it ("COD_EMPL" -> "c.cod_empl", "NOMBRE" -> "b.nom_empl"); "*" items give nothing.
QHash<QString, QString> ColumnasDeConsulta(const QString &sql);
//! Whether the FROM list of a query names one table only (no comma, no JOIN).
bool ConsultaDeUnaTabla(const QString &sql);

} // namespace zelto
