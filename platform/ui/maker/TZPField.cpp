/*
 * Sets the icon and forwards each press to OnClick, leaving the use of the lookup settings to that
 * handler.
 */
#include "platform/ui/maker/TZPField.h"

#include "platform/data/DataSet.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Guarded.h"

namespace zelto {

TZPField::TZPField(QWidget *parent) : QToolButton(parent)
{
    setIcon(ZeltoIcon(QStringLiteral("ZPFIELD")));
    connect(this, &QToolButton::clicked, this, guarded([this] { Click(); }, this));
}

void TZPField::Click()
{
    if (OnClick)
        OnClick(this);
}

} // namespace zelto
