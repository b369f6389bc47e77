#pragma once
// Key codes and shift state as the key handlers compare them. Codes are Qt's key values under the
// names the handlers use; a handler sets the key to 0 to swallow it.

#include <Qt>

namespace zelto {

using TShiftState = Qt::KeyboardModifiers;
constexpr Qt::KeyboardModifier ssShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifier ssCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier ssAlt = Qt::AltModifier;

enum : int {
    VK_BACK = Qt::Key_Backspace,
    VK_TAB = Qt::Key_Tab,
    VK_RETURN = Qt::Key_Return,
    VK_ESCAPE = Qt::Key_Escape,
    VK_SPACE = Qt::Key_Space,
    VK_PRIOR = Qt::Key_PageUp,
    VK_NEXT = Qt::Key_PageDown,
    VK_END = Qt::Key_End,
    VK_HOME = Qt::Key_Home,
    VK_LEFT = Qt::Key_Left,
    VK_UP = Qt::Key_Up,
    VK_RIGHT = Qt::Key_Right,
    VK_DOWN = Qt::Key_Down,
    VK_INSERT = Qt::Key_Insert,
    VK_DELETE = Qt::Key_Delete,
    VK_F1 = Qt::Key_F1,
};

} // namespace zelto
