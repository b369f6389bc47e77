#include "suite/siblings/grafica/ModeloCubo.h"

#include "platform/core/Formatting.h"

#include <QFont>
#include <algorithm>
#include <numeric>

namespace zelto::grafica {

QString FormatoNumero(double v)
{
    // Whole counts and sums without decimals; the rest with two; the session's separators, as everywhere.
    return TextoNumero(v, v == double(qint64(v)) ? 0 : 2);
}

ModeloCubo::ModeloCubo(QObject *parent) : QAbstractTableModel(parent) {}

void ModeloCubo::SetResultado(ResultadoCubo resultado, bool totales, const QString &tituloFilas, const QString &tituloValor)
{
    beginResetModel();
    m_tituloValor = tituloValor;
    m_res = std::move(resultado);
    m_totales = totales;
    m_tituloFilas = tituloFilas;
    // The new result starts in its own order, so an earlier sort does not carry over.
    m_orden.resize(m_res.filas.size());
    std::iota(m_orden.begin(), m_orden.end(), 0);
    endResetModel();
}

int ModeloCubo::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // An empty cube gets no total row, even with totals on.
    return filasDatos() + (m_totales && filasDatos() > 0 ? 1 : 0);
}

int ModeloCubo::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return 1 + columnasDatos() + (columnaTotal() ? 1 : 0);
}

std::optional<double> ModeloCubo::Numero(int row, int column) const
{
    if (row < 0 || column < 1 || row >= rowCount() || column >= columnCount())
        return std::nullopt;
    // The range check above has passed, so an index beyond the data can only be a total.
    const bool filaTotal = row >= filasDatos();
    const bool columnaTotal = column > columnasDatos();
    if (filaTotal && columnaTotal)
        return m_res.total;
    if (filaTotal)
        return m_res.totalColumnas.value(column - 1);
    // The view row is turned into a result row here; columns shift by one because column 0 holds
    // the labels.
    const int f = m_orden[row];
    if (columnaTotal)
        return m_res.totalFilas.value(f);
    return m_res.celdas[f].value(column - 1);
}

QString ModeloCubo::Texto(int row, int column) const
{
    if (column == 0)
        return row >= filasDatos() ? QStringLiteral("Total") : m_res.filas.value(m_orden.value(row));
    const auto n = Numero(row, column);
    return n ? FormatoNumero(*n) : QString();
}

QVariant ModeloCubo::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return Texto(index.row(), index.column());
    // Gives the bare number, where the display role gives formatted text.
    if (role == Qt::EditRole && index.column() > 0) {
        const auto n = Numero(index.row(), index.column());
        return n ? QVariant(*n) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::FontRole && (index.row() >= filasDatos() || index.column() > columnasDatos())) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

QVariant ModeloCubo::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == 0)
        return m_tituloFilas;
    if (section > columnasDatos())
        return QStringLiteral("Total");
    const QString t = m_res.columnas.value(section - 1);
    // A group with an empty title is headed by the value's title, or by "Valor" when that is empty
    // too.
    return t.isEmpty() ? (m_tituloValor.isEmpty() ? QStringLiteral("Valor") : m_tituloValor) : t;
}

void ModeloCubo::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // Must come before the persistent indexes are read and m_orden changes, so that views can save
    // their state against the old order.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    const QVector<int> ordenAnterior = m_orden;
    const bool asc = order == Qt::AscendingOrder;
    auto numero = [this, column](int f) -> std::optional<double> {
        if (column > columnasDatos())
            return m_res.totalFilas.value(f);
        return m_res.celdas[f].value(column - 1);
    };
    std::stable_sort(m_orden.begin(), m_orden.end(), [&](int a, int b) {
        if (column == 0)
            return asc ? a < b : b < a;   // the groups come in their natural order
        const auto x = numero(a), y = numero(b);
        // Two empty cells compare as equal, which keeps the ordering consistent and leaves them in
        // their previous relative order.
        if (!x || !y)
            return x.has_value() && !y.has_value();   // cells without value go last either way
        return asc ? *x < *y : *y < *x;
    });
    // The inverse of m_orden, from result row to view row: an order of {2, 0, 1} gives {1, 2, 0}.
    QVector<int> vista(m_orden.size());
    for (int v = 0; v < m_orden.size(); ++v)
        vista[m_orden[v]] = v;
    QModelIndexList despues;
    // Follows an index from its old view row to the result row and on to the new view row; one on
    // the total row stays as it is.
    for (const QModelIndex &i : antes)
        despues << (i.row() < filasDatos() ? index(vista[ordenAnterior[i.row()]], i.column()) : i);
    changePersistentIndexList(antes, despues);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace zelto::grafica
