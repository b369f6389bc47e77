#include "platform/ui/TNavButton.h"

namespace zelto {

TNavButton::TNavButton(TNavigateBtn index, QWidget *parent) : QToolButton(parent), m_index(index)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);   // clicking a button leaves the focus in the grid or edit
}

} // namespace zelto
