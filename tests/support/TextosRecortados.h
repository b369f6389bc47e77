#pragma once
// The grab-and-measure check of a window: every label, button and group title shows its whole text at
// the font it has, and the window's title fits across the window. Answers one line per clipped text.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <functional>

namespace zelto::test {

inline QString sinAceleradores(QString texto)
{
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(QLatin1Char('&'));
    texto.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return texto;
}

//! Shows the window as the user gets it, lays it out, grabs it (so it really paints) and measures.
inline QStringList TextosRecortados(QWidget &ventana)
{
    if (!ventana.isVisible())
        ventana.show();
    QCoreApplication::processEvents();
    (void)ventana.grab();
    QStringList recortados;
    const auto nombre = [](const QWidget *w) {
        return QStringLiteral("%1(%2)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    };
    for (QLabel *l : ventana.findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const QRect caja = l->contentsRect();
        // A label shows its "&" as a mnemonic only with a buddy; without one the clerk reads "&Para:".
        const bool rico0 = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (!rico0 && !l->buddy() && QString(l->text()).replace(QStringLiteral("&&"), QString()).contains(QLatin1Char('&')))
            recortados << QStringLiteral("%1 \"%2\": muestra el \"&\" (no tiene compañero)").arg(nombre(l), l->text());
        const QString texto = l->buddy() ? sinAceleradores(l->text()) : l->text();
        const bool rico = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rico && !l->wordWrap()) {
            // Marked-up text: the label's own measure of it.
            if (l->sizeHint().width() > l->width() + 1)
                recortados << QStringLiteral("%1 \"%2\": necesita %3 de ancho, tiene %4").arg(nombre(l), texto).arg(l->sizeHint().width()).arg(l->width());
        } else if (l->wordWrap()) {
            const int alto = l->heightForWidth(l->width());
            if (alto > l->height() + 1)
                recortados << QStringLiteral("%1 \"%2\": necesita %3 de alto, tiene %4").arg(nombre(l), texto).arg(alto).arg(l->height());
        } else {
            int ancho = 0;
            for (const QString &linea : texto.split(QLatin1Char('\n')))
                ancho = std::max(ancho, l->fontMetrics().horizontalAdvance(linea));
            const int margen = l->indent() > 0 ? l->indent() : 0;
            if (ancho + margen > caja.width() + 1)
                recortados << QStringLiteral("%1 \"%2\": necesita %3 de ancho, tiene %4").arg(nombre(l), texto).arg(ancho + margen).arg(caja.width());
        }
    }
    for (QAbstractButton *b : ventana.findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty() || b->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (auto *t = qobject_cast<QToolButton *>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
            continue;
        QSize necesita = b->sizeHint();
        const int texto = b->fontMetrics().horizontalAdvance(sinAceleradores(b->text()));
        const int icono = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        if (qobject_cast<QToolButton *>(b)) {
            // A tool button's frame takes a couple of pixels a side.
            necesita = QSize(texto + icono + 4, b->fontMetrics().height());
        } else if (qobject_cast<QPushButton *>(b)) {
            // The style's measure of a push button, unless it is only the styles' 80-pixel floor.
            necesita = QSize(necesita.width() > 80 ? necesita.width() : texto + icono + 8, b->fontMetrics().height());
        }
        if (necesita.width() > b->width() + 1 || necesita.height() > b->height() + 1)
            recortados << QStringLiteral("%1 \"%2\": necesita %3x%4, tiene %5x%6")
                              .arg(nombre(b), sinAceleradores(b->text()))
                              .arg(necesita.width()).arg(necesita.height()).arg(b->width()).arg(b->height());
    }
    for (QGroupBox *g : ventana.findChildren<QGroupBox *>()) {
        if (!g->isVisible() || g->title().isEmpty())
            continue;
        const int ancho = g->fontMetrics().horizontalAdvance(sinAceleradores(g->title())) + 16;
        if (ancho > g->width())
            recortados << QStringLiteral("%1 \"%2\": el título necesita %3 de ancho, tiene %4").arg(nombre(g), g->title()).arg(ancho).arg(g->width());
    }
    // The title bar also carries the window's icon and buttons: room for about 120 pixels of them.
    if (ventana.isWindow() && !ventana.windowTitle().isEmpty()) {
        const int ancho = ventana.fontMetrics().horizontalAdvance(ventana.windowTitle()) + 120;
        if (ancho > ventana.width())
            recortados << QStringLiteral("título \"%1\": necesita %2 de ancho, la ventana tiene %3").arg(ventana.windowTitle()).arg(ancho).arg(ventana.width());
    }
    return recortados;
}

//! The item views of a window: every heading and every visible cell shows its whole text (what its
//! delegate needs against the room the view gives it). Answers one line per cut text.
inline QStringList VistasRecortadas(QWidget &ventana, int filasMaximas = 60)
{
    if (!ventana.isVisible())
        ventana.show();
    QCoreApplication::processEvents();
    (void)ventana.grab();
    QStringList recortados;
    for (QAbstractItemView *vista : ventana.findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *modelo = vista->model();
        if (!vista->isVisible() || !modelo || vista->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QString nombre = QStringLiteral("%1(%2)").arg(QString::fromLatin1(vista->metaObject()->className()), vista->objectName());
        for (QHeaderView *cabecera : vista->findChildren<QHeaderView *>()) {
            if (!cabecera->isVisible() || cabecera->orientation() != Qt::Horizontal)
                continue;
            for (int c = 0; c < modelo->columnCount(); ++c) {
                if (cabecera->isSectionHidden(c))
                    continue;
                const QString texto = modelo->headerData(c, Qt::Horizontal).toString();
                const int ancho = cabecera->fontMetrics().horizontalAdvance(texto) + 12;
                if (!texto.isEmpty() && ancho > cabecera->sectionSize(c) + 1)
                    recortados << QStringLiteral("%1 título \"%2\": necesita %3, tiene %4").arg(nombre, texto).arg(ancho).arg(cabecera->sectionSize(c));
            }
        }
        std::function<void(const QModelIndex &, int &)> recorrer = [&](const QModelIndex &padre, int &vistas) {
            for (int f = 0; f < modelo->rowCount(padre) && vistas < filasMaximas; ++f, ++vistas) {
                for (int c = 0; c < modelo->columnCount(padre); ++c) {
                    const QModelIndex i = modelo->index(f, c, padre);
                    const QRect caja = vista->visualRect(i);
                    const QString texto = i.data(Qt::DisplayRole).toString();
                    if (caja.isEmpty() || texto.isEmpty())
                        continue;
                    QStyleOptionViewItem opcion;
                    opcion.initFrom(vista);
                    opcion.font = vista->font();
                    opcion.fontMetrics = vista->fontMetrics();
                    opcion.features = QStyleOptionViewItem::HasDisplay;
                    opcion.rect = caja;
                    const int necesita = vista->itemDelegateForIndex(i)->sizeHint(opcion, i).width();
                    if (necesita > caja.width() + 1)
                        recortados << QStringLiteral("%1 \"%2\": necesita %3, tiene %4").arg(nombre, texto).arg(necesita).arg(caja.width());
                }
                const QModelIndex hijo = modelo->index(f, 0, padre);
                if (modelo->hasChildren(hijo) && (!qobject_cast<QTreeView *>(vista) || qobject_cast<QTreeView *>(vista)->isExpanded(hijo)))
                    recorrer(hijo, vistas);
            }
        };
        int vistas = 0;
        recorrer(QModelIndex(), vistas);
    }
    return recortados;
}

} // namespace zelto::test
