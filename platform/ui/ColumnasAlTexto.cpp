#include "platform/ui/ColumnasAlTexto.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>

namespace zelto {

namespace {

QHeaderView *cabeceraDe(QAbstractItemView &vista)
{
    if (auto *arbol = qobject_cast<QTreeView *>(&vista))
        return arbol->header();
    if (auto *tabla = qobject_cast<QTableView *>(&vista))
        return tabla->horizontalHeader();
    return nullptr;
}

void ajustar(QAbstractItemView &vista)
{
    QAbstractItemModel *modelo = vista.model();
    QHeaderView *cabecera = cabeceraDe(vista);
    if (!modelo || !cabecera)
        return;
    auto *arbol = qobject_cast<QTreeView *>(&vista);
    const int sangria = arbol ? arbol->indentation() : 0;
    QStyleOptionViewItem opcion;
    opcion.initFrom(&vista);
    opcion.font = vista.font();
    opcion.fontMetrics = vista.fontMetrics();
    opcion.features = QStyleOptionViewItem::HasDisplay;
    const int columnas = modelo->columnCount();
    QVector<int> anchos(columnas, 0);
    for (int c = 0; c < columnas; ++c)
        anchos[c] = cabecera->fontMetrics().horizontalAdvance(modelo->headerData(c, Qt::Horizontal).toString()) + 16;
    std::function<void(const QModelIndex &, int)> recorrer = [&](const QModelIndex &padre, int nivel) {
        const int filas = modelo->rowCount(padre);
        for (int f = 0; f < filas; ++f) {
            for (int c = 0; c < modelo->columnCount(padre) && c < columnas; ++c) {
                const QModelIndex i = modelo->index(f, c, padre);
                int ancho = vista.itemDelegateForIndex(i)->sizeHint(opcion, i).width() + 4;
                if (c == 0 && arbol)
                    ancho += sangria * (nivel + (arbol->rootIsDecorated() ? 1 : 0));
                anchos[c] = std::max(anchos[c], ancho);
            }
            const QModelIndex hijo = modelo->index(f, 0, padre);
            if (arbol && modelo->hasChildren(hijo))
                recorrer(hijo, nivel + 1);
        }
    };
    recorrer(QModelIndex(), 0);
    for (int c = 0; c < columnas; ++c) {
        if (cabecera->sectionResizeMode(c) != QHeaderView::Interactive)
            cabecera->setSectionResizeMode(c, QHeaderView::Interactive);
        cabecera->resizeSection(c, std::max(anchos[c], cabecera->minimumSectionSize()));
    }
}

} // namespace

void ColumnasAlTexto(QAbstractItemView &vista)
{
    if (QHeaderView *cabecera = cabeceraDe(vista))
        cabecera->setStretchLastSection(false);
    vista.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ajustar(vista);
    QAbstractItemModel *modelo = vista.model();
    if (!modelo)
        return;
    // A model may still signal while the view is being destroyed (its parent deleting children): the
    // view counts only while it is still a view, which the cast checks at every call.
    QPointer<QObject> guarda(&vista);
    const auto vista_ = [guarda] { return qobject_cast<QAbstractItemView *>(guarda.data()); };
    // Many rows arriving one by one (a tree being filled) size the columns once, after them.
    const auto otraVez = [vista_] {
        QAbstractItemView *v = vista_();
        if (!v || v->property("zeltoColumnasPendientes").toBool())
            return;
        v->setProperty("zeltoColumnasPendientes", true);
        QTimer::singleShot(0, v, [vista_] {
            QAbstractItemView *w = vista_();
            if (!w)
                return;
            w->setProperty("zeltoColumnasPendientes", false);
            ajustar(*w);
        });
    };
    QObject::connect(modelo, &QAbstractItemModel::modelReset, &vista, otraVez);
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, &vista, otraVez);
    QObject::connect(modelo, &QAbstractItemModel::layoutChanged, &vista, otraVez);
}

} // namespace zelto
