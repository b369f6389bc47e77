/*
 * Cuts a SELECT into its top-level lists and uses what it finds to rebuild and reopen a dataset's
 * query. A click runs Ejecutar, which takes the askable columns from CamposOfrecidos, shows the
 * dialog and hands the accepted condition and sort to AplicarCondicion; Zquery is the route for
 * code that has its own suffix. Both build the text from m_base, not from the text now in the
 * dataset, so conditions do not pile up from one run to the next. SetDataset and then Inicializar
 * must therefore come before any rebuild. The change of text itself goes through reabrir, which
 * puts the old text back if opening fails.
 */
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

// Works on the first FROM with a table name after it. "FROM NM_CONTR n, BI_EMPLE b" gives "N". In
// "FROM NM_CONTR WHERE ..." the optional second group captures WHERE as if it were an alias, which
// is why the captured word is checked against notAlias.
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

namespace {

//! The parts of `text` between top-level `separator`s (outside parentheses and quotes).
QStringList partesDeNivel(const QString &text, QChar separator)
{
    // Splits "a, F(b,c), 'x,y'" into three parts, since the commas inside the parentheses and the
    // quotes do not count. A doubled quote inside a text toggles comillas twice and so changes
    // nothing. The text after the last separator is always added, so an empty input gives one
    // empty part, not an empty list; callers must allow for that.
    QStringList out;
    QString actual;
    int nivel = 0;
    bool comillas = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\''))
            comillas = !comillas;
        else if (!comillas && ch == QLatin1Char('('))
            ++nivel;
        else if (!comillas && ch == QLatin1Char(')'))
            --nivel;
        if (!comillas && nivel == 0 && ch == separator) {
            out << actual;
            actual.clear();
            continue;
        }
        actual += ch;
    }
    out << actual;
    return out;
}

//! The select list and the FROM list of a query, found at the top level; empty when it has none.
QPair<QString, QString> listasDeConsulta(const QString &sql)
{
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s+(?:DISTINCT\\s+)?"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression palabra(QStringLiteral("\\b(FROM|WHERE|GROUP|ORDER|HAVING|UNION)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(sql);
    if (!m.hasMatch())
        return {};
    // Keywords inside parentheses or quotes belong to sub-queries and texts: blank those out first.
    QString plano = sql;
    int nivel = 0;
    bool comillas = false;
    // Characters are overwritten one for one and none is removed, so a position found in plano is
    // valid in sql as well. The results are cut from sql, with sub-queries and texts intact.
    for (QChar &ch : plano) {
        const QChar original = ch;
        if (original == QLatin1Char('\''))
            comillas = !comillas;
        if ((nivel > 0 || comillas) && original != QLatin1Char('(') && original != QLatin1Char(')'))
            ch = QLatin1Char(' ');
        if (!comillas && original == QLatin1Char('('))
            ++nivel;
        else if (!comillas && original == QLatin1Char(')'))
            --nivel;
    }
    int from = -1, finFrom = int(sql.size());
    // The first FROM after the select list opens the table list and the next keyword closes it.
    // With no later keyword finFrom keeps its starting value, the end of the text.
    for (auto it = palabra.globalMatch(plano, int(m.capturedEnd())); it.hasNext();) {
        const QRegularExpressionMatch w = it.next();
        if (from < 0 && w.captured(1).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
            from = int(w.capturedStart());
        } else if (from >= 0) {
            finFrom = int(w.capturedStart());
            break;
        }
    }
    if (from < 0)
        return {};
    // The 4 is the length of "FROM". In "SELECT a FROM t WHERE x" the select list starts at 7,
    // FROM is at 9 and WHERE at 16, which gives "a " and " t "; callers trim the blanks.
    return {sql.mid(m.capturedEnd(), from - m.capturedEnd()), sql.mid(from + 4, finFrom - from - 4)};
}

} // namespace

QHash<QString, QString> ColumnasDeConsulta(const QString &sql)
{
    static const QRegularExpression conNombre(QStringLiteral("^(.+?)\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columna(QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    QHash<QString, QString> out;
    // Plain columns are tried first: "n.cod_empl" is stored under COD_EMPL. Other items need a
    // name at their end: "b.nom_empl AS nombre" is stored under NOMBRE as "b.nom_empl". An
    // expression with no name, such as COUNT(*), matches neither pattern and is left out. When two
    // items share a name the later one wins.
    for (const QString &parte : partesDeNivel(listasDeConsulta(sql).first, QLatin1Char(','))) {
        // Line breaks inside an item become single spaces here; the "." in conNombre would not
        // match them.
        const QString item = parte.simplified();
        if (item.isEmpty() || item.endsWith(QLatin1Char('*')))
            continue;
        if (const QRegularExpressionMatch c = columna.match(item); c.hasMatch()) {
            out.insert(c.captured(1).toUpper(), item);
            continue;
        }
        if (const QRegularExpressionMatch n = conNombre.match(item); n.hasMatch())
            out.insert(n.captured(2).toUpper(), n.captured(1).trimmed());
    }
    return out;
}

bool ConsultaDeUnaTabla(const QString &sql)
{
    // A text with no FROM list counts as false. The emptiness test is needed because partesDeNivel
    // returns one part even for an empty list.
    const QString lista = listasDeConsulta(sql).second;
    static const QRegularExpression join(QStringLiteral("\\bJOIN\\b"), QRegularExpression::CaseInsensitiveOption);
    return !lista.trimmed().isEmpty() && partesDeNivel(lista, QLatin1Char(',')).size() == 1 && !join.match(lista).hasMatch();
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
    // A blank format falls back to the default, so the dialog is not handed an empty one.
    m_formatoFecha = formato.trimmed().isEmpty() ? QStringLiteral("dd/MM/yyyy") : formato.trimmed();
}

void TZSDBQbe::Inicializar(bool auditor)
{
    // The remembered criteria and sort belong to the previous base query, so they are dropped.
    // Calling this after a rebuild would take the company condition and the criteria into the
    // base, and the next rebuild would add them a second time. A dataset that is not a
    // TClientDataSet leaves m_base as it was.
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
    // With alias C, Tag 0 and company 5 this gives " WHERE C.COD_EMPR = 5". The leading blank is
    // needed because m_base is stored trimmed.
    return QString(m_tag == 0 ? " WHERE " : " AND ") + (alias.isEmpty() ? QString() : alias + ".") +
           "COD_EMPR = " + QString::number(codigo);
}

void TZSDBQbe::reabrir(const QString &texto)
{
    if (!m_dataSet)
        return;
    auto *cds = dynamic_cast<TClientDataSet *>(m_dataSet.data());
    const QString anterior = cds ? cds->CommandText() : QString();
    // Read before Close, because afterwards the dataset no longer tells whether it had rows to
    // bring back.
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
                // A failure of this second opening is swallowed so that the caller receives the
                // first error, the one about the new text.
                try {
                    cds->Open();
                } catch (...) {
                }
            }
        }
        throw;
    }
}

// The suffix is appended as it stands, so it must bring its own leading blank and joining word or
// clause.
void TZSDBQbe::Zquery(const QString &sufijo) { reabrir(m_base + CondicionEmpresa() + sufijo); }

void TZSDBQbe::AplicarCondicion(const QString &condicion, const QString &orden)
{
    const QString empresa = CondicionEmpresa();
    const QString ordenar = orden.trimmed().isEmpty() ? QString() : " ORDER BY " + orden.trimmed();
    if (condicion.trimmed().isEmpty()) {
        reabrir(m_base + empresa + ordenar);
        return;
    }
    // A company condition has already used up the WHERE, so the criteria follow with AND; without
    // one, Tag decides. With base "SELECT * FROM T", Tag 0, company 5, condition "X = 1" and sort
    // "X", the text becomes "SELECT * FROM T WHERE COD_EMPR = 5 AND X = 1 ORDER BY X".
    const QString union_ = !empresa.isEmpty() ? QStringLiteral(" AND ") : (m_tag == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "));
    reabrir(m_base + empresa + union_ + condicion + ordenar);
}

QList<QbeCriterio> TZSDBQbe::CamposOfrecidos() const
{
    QList<QbeCriterio> campos;
    if (!m_dataSet)
        return campos;
    static const QStringList auditoria = {"ACT_USUA", "ACT_HORA", "ACT_ESTA"};
    // A column is written as the query's select list gives it; in a query of several tables a bare name
    // could be ambiguous or belong to another table than the main one.
    const QHash<QString, QString> expresiones = ColumnasDeConsulta(m_base);
    const bool unaTabla = ConsultaDeUnaTabla(m_base);
    const QString alias = Alias();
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
        // The select list's expression comes first, then alias and name in a query of one table,
        // then the bare name. "SELECT * FROM NM_DIPRE D" lists no columns, so NRO_CONT becomes
        // "D.NRO_CONT".
        c.columna = expresiones.value(name, unaTabla && !alias.isEmpty() ? alias + "." + f->FieldName() : f->FieldName());
        c.operador = QStringLiteral("=");
        // A remembered criterion replaces the whole entry, its column expression included, and not
        // just the operator.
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
            // Stored before the query runs, so criteria the server refuses are offered again for
            // correction. A cancelled dialog leaves the earlier ones in place.
            m_ultimos = dialog.Criterios();
            m_ultimoOrden = dialog.CampoOrden();
            m_ultimoDescendente = dialog.OrdenDescendente();
            AplicarCondicion(dialog.Condicion(), dialog.Orden());
        }
    }
    // Reached after a cancelled dialog and without a dataset too, but not when AplicarCondicion
    // throws.
    if (OnClick)
        OnClick(this);
}

} // namespace zelto
