/*
 * Stores each item's code as the item data of the combo box and looks items up by it. The user's
 * choice arrives through the activated signal, which goes to Change and on to OnChange; SetCodigo
 * moves the selection without that signal.
 */
#include "platform/ui/maker/TZsCmbCodigo.h"

#include "platform/ui/Guarded.h"

namespace zelto {

TZsCmbCodigo::TZsCmbCodigo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // Only the user's choice is a change: items set by code leave the form's handler alone.
    connect(this, &QComboBox::activated, this, guarded([this] { Change(); }, this));
}

void TZsCmbCodigo::AddItem(const QString &text, const QString &code) { addItem(text, code); }

void TZsCmbCodigo::SetItems(const QStringList &texts, const QStringList &codes)
{
    // Keeps index-change signals from reaching listeners while the list is half filled.
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < codes.size(); ++i)
        addItem(i < texts.size() ? texts[i] : QString(), codes[i]);
}

void TZsCmbCodigo::Clear() { clear(); }

QStringList TZsCmbCodigo::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

QStringList TZsCmbCodigo::Codigos() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << CodigoAt(i);
    return out;
}

QString TZsCmbCodigo::CodigoAt(int index) const
{
    // currentIndex() is -1 when nothing is selected, so Codigo relies on this range check.
    return index >= 0 && index < count() ? itemData(index).toString() : QString();
}

QString TZsCmbCodigo::Codigo() const { return CodigoAt(currentIndex()); }

int TZsCmbCodigo::IndexOfCodigo(const QString &code) const
{
    // Blanks around either code are ignored, but upper and lower case must agree.
    const QString c = code.trimmed();
    for (int i = 0; i < count(); ++i)
        if (CodigoAt(i).trimmed() == c)
            return i;
    return -1;
}

bool TZsCmbCodigo::SetCodigo(const QString &code)
{
    const int i = IndexOfCodigo(code);
    if (i < 0)
        return false;
    setCurrentIndex(i);
    return true;
}

void TZsCmbCodigo::Change()
{
    if (OnChange)
        OnChange(this);
}

} // namespace zelto
