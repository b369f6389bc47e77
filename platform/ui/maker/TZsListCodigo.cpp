/*
 * Keeps a code in the user data of each list item and reads texts, codes and selection by row.
 * Moving between two lists hands over the item objects themselves, so text and code travel
 * together.
 */
#include "platform/ui/maker/TZsListCodigo.h"

namespace zelto {

TZsListCodigo::TZsListCodigo(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TZsListCodigo::AddItem(const QString &text, const QString &code)
{
    // Giving the list as parent appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(text, this);
    item->setData(Qt::UserRole, code);
}

QString TZsListCodigo::ItemText(int index) const
{
    const QListWidgetItem *i = item(index);
    return i ? i->text() : QString();
}

QString TZsListCodigo::CodigoAt(int index) const
{
    // item() returns null for a row out of range, including the -1 that currentRow() gives when
    // there is no current item.
    const QListWidgetItem *i = item(index);
    return i ? i->data(Qt::UserRole).toString() : QString();
}

QStringList TZsListCodigo::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << ItemText(i);
    return out;
}

QStringList TZsListCodigo::Codigos() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << CodigoAt(i);
    return out;
}

int TZsListCodigo::IndexOfCodigo(const QString &code) const
{
    // Upper and lower case are treated alike, and only the code searched for is trimmed, not the
    // stored one. The first match wins.
    for (int i = 0; i < count(); ++i)
        if (CodigoAt(i).compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TZsListCodigo::MultiSelect() const { return selectionMode() != QAbstractItemView::SingleSelection; }

void TZsListCodigo::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TZsListCodigo::Selected(int index) const
{
    const QListWidgetItem *i = item(index);
    return i && i->isSelected();
}

void TZsListCodigo::SetSelected(int index, bool selected)
{
    if (QListWidgetItem *i = item(index))
        i->setSelected(selected);
}

int TZsListCodigo::SelCount() const { return int(selectedItems().size()); }

QStringList TZsListCodigo::CodigosSeleccionados() const
{
    QStringList out;
    // Goes row by row because selectedItems() promises no order.
    for (int i = 0; i < count(); ++i)
        if (Selected(i))
            out << CodigoAt(i);
    return out;
}

QString TZsListCodigo::Codigo() const { return CodigoAt(currentRow()); }

static void mover(TZsListCodigo &origen, TZsListCodigo &destino, bool soloSeleccionados)
{
    // The index advances only past items that stay: after takeItem the next item slides into row
    // i. The two lists must be different, since the loop ends by origen getting shorter.
    for (int i = 0; i < origen.count();) {
        if (soloSeleccionados && !origen.Selected(i)) {
            ++i;
            continue;
        }
        // takeItem leaves the item without an owner until addItem gives it to destino.
        QListWidgetItem *item = origen.takeItem(i);
        item->setSelected(false);
        destino.addItem(item);
    }
}

void TZsListCodigo::MoverSeleccionados(TZsListCodigo &destino) { mover(*this, destino, true); }

void TZsListCodigo::MoverTodos(TZsListCodigo &destino) { mover(*this, destino, false); }

} // namespace zelto
