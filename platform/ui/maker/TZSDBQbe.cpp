#include "platform/ui/maker/TZSDBQbe.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "platform/ui/maker/TZQbeDialog.h"

#include <QDir>
#include <QRegularExpression>

namespace zelto {

QString AliasTablaPrincipal(const QString &sql)
{
    static const QRegularExpression from(
        QStringLiteral("\\bFROM\\s+([A-Za-z0-9_.\\[\\]\"]+)(?:\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QStringList notAlias = {"WHERE", "ORDER", "GROUP", "INNER", "LEFT", "RIGHT", "JOIN", "FULL",
                                         "CROSS", "OUTER", "HAVING", "UNION", "ON"};
    const QRegularExpressionMatch m = from.match(sql);
    if (!m.hasMatch())
        return QString();
    const QString alias = m.captured(2).toUpper();
    return notAlias.contains(alias) ? QString() : alias;
}

TZSDBQbe::TZSDBQbe(QWidget *parent) : QToolButton(parent)
{
    setIcon(ZeltoIcon(QStringLiteral("qbe")));
    setToolTip(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, guarded([this] { Ejecutar(); }, this));
}

void TZSDBQbe::SetDataset(TDataSet *dataSet) { m_dataSet = dataSet; }

void TZSDBQbe::SetFormatoFecha(const QString &formato)
{
    m_formatoFecha = formato.trimmed().isEmpty() ? QStringLiteral("dd/MM/yyyy") : formato.trimmed();
}

void TZSDBQbe::Inicializar(bool auditor)
{
    m_auditor = auditor;
    m_ultimos.clear();
    m_ultimoOrden.clear();
    m_ultimoDescendente = false;
    if (auto *cds = dynamic_cast<TClientDataSet *>(m_dataSet.data()))
        m_base = cds->CommandText().trimmed();
}

QString TZSDBQbe::Alias() const { return m_alias.isEmpty() ? AliasTablaPrincipal(m_base) : m_alias; }

QString TZSDBQbe::CarpetaConsultas() const
{
    if (!m_carpeta.isEmpty())
        return m_carpeta;
    const QString form = NombreForma(this);
    return ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Consultas") + (form.isEmpty() ? QString() : "\\T" + form));
}

QString TZSDBQbe::CondicionEmpresa() const
{
    if (m_empresa.isEmpty())
        return QString();
    const int codigo = StrToInt(m_empresa);   // only a number reaches the SQL text
    if (codigo == 0)
        return QString();
    const QString alias = Alias();
    return QString(m_tag == 0 ? " WHERE " : " AND ") + (alias.isEmpty() ? QString() : alias + ".") +
           "COD_EMPR = " + QString::number(codigo);
}

void TZSDBQbe::reabrir(const QString &texto)
{
    if (!m_dataSet)
        return;
    auto *cds = dynamic_cast<TClientDataSet *>(m_dataSet.data());
    const QString anterior = cds ? cds->CommandText() : QString();
    const bool estabaAbierto = m_dataSet->Active();
    m_dataSet->Close();
    if (cds)
        cds->SetCommandText(texto);
    try {
        m_dataSet->Open();
    } catch (...) {
        // A query the server refuses leaves the dataset as it was before, with its rows.
        if (cds) {
            cds->SetCommandText(anterior);
            if (estabaAbierto) {
                try {
                    cds->Open();
                } catch (...) {
                }
            }
        }
        throw;
    }
}

void TZSDBQbe::Zquery(const QString &sufijo) { reabrir(m_base + CondicionEmpresa() + sufijo); }

void TZSDBQbe::AplicarCondicion(const QString &condicion, const QString &orden)
{
    const QString empresa = CondicionEmpresa();
    const QString ordenar = orden.trimmed().isEmpty() ? QString() : " ORDER BY " + orden.trimmed();
    if (condicion.trimmed().isEmpty()) {
        reabrir(m_base + empresa + ordenar);
        return;
    }
    const QString union_ = !empresa.isEmpty() ? QStringLiteral(" AND ") : (m_tag == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "));
    reabrir(m_base + empresa + union_ + condicion + ordenar);
}

QList<QbeCriterio> TZSDBQbe::CamposOfrecidos() const
{
    QList<QbeCriterio> campos;
    if (!m_dataSet)
        return campos;
    static const QStringList auditoria = {"ACT_USUA", "ACT_HORA", "ACT_ESTA"};
    for (TField *f : m_dataSet->Fields) {
        const QString name = f->FieldName().toUpper();
        if (f->IsComputed() || f->IsBlob() || !f->Visible())
            continue;
        if (m_excluidas.contains(name, Qt::CaseInsensitive) || (!m_auditor && auditoria.contains(name)))
            continue;
        QbeCriterio c;
        c.campo = f->FieldName();
        c.etiqueta = f->DisplayLabel();
        c.tipo = f->DataType();
        c.operador = QStringLiteral("=");
        for (const QbeCriterio &u : m_ultimos)
            if (u.campo.compare(c.campo, Qt::CaseInsensitive) == 0)
                c = u;
        campos << c;
    }
    return campos;
}

void TZSDBQbe::Ejecutar()
{
    const QList<QbeCriterio> campos = CamposOfrecidos();
    if (m_dataSet && campos.isEmpty()) {
        // Nothing to ask about (a dataset never opened has no fields): an empty dialog would bring every row.
        ShowMessage(QStringLiteral("No hay columnas para consultar en %1.").arg(m_dataSet->Name()));
    } else if (m_dataSet) {
        TZQbeDialog dialog(window(), campos, m_formatoFecha, Alias(), m_permiteFiltro, CarpetaConsultas());
        dialog.SetOrden(m_ultimoOrden, m_ultimoDescendente);
        if (Application().ExecModal(dialog) == QDialog::Accepted) {
            m_ultimos = dialog.Criterios();
            m_ultimoOrden = dialog.CampoOrden();
            m_ultimoDescendente = dialog.OrdenDescendente();
            AplicarCondicion(dialog.Condicion(), dialog.Orden());
        }
    }
    if (OnClick)
        OnClick(this);
}

} // namespace zelto
