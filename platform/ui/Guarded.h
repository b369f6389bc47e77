#pragma once
// guarded(): the wrapper every slot wired to a Qt signal goes through, so that no exception reaches Qt's
// event loop. Errors go to the application's exception event; EAbort is the silent stop.

#include "platform/ui/TApplication.h"

#include <QAbstractButton>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace zelto {

//! The callable guarded() returns. Its call operator takes exactly the arguments the wrapped slot
//! accepts, so Qt's connect drops the signal arguments the slot does not want.
template <typename F>
class GuardedSlot
{
public:
    GuardedSlot(F slot, QObject *sender) : m_slot(std::move(slot)), m_sender(sender) {}

    template <typename... Args>
        requires std::invocable<F &, Args...>
    void operator()(Args &&...args)
    {
        try {
            std::invoke(m_slot, std::forward<Args>(args)...);
        } catch (...) {
            Application().HandleException(m_sender);
        }
    }

private:
    F m_slot;
    QObject *m_sender;
};

//! Wraps a callable for connect(): whatever it throws is handed to Application().HandleException.
//! The sender, when given, is what the exception event receives as its sender.
template <typename F>
GuardedSlot<std::decay_t<F>> guarded(F &&slot, QObject *sender = nullptr)
{
    return GuardedSlot<std::decay_t<F>>(std::forward<F>(slot), sender);
}

//! Connects a button's click to a member handler of `receptor`, guarded, the button as the sender.
template <typename Receptor>
void conectarClic(QAbstractButton *boton, Receptor *receptor, void (Receptor::*handler)())
{
    QObject::connect(boton, &QAbstractButton::clicked, receptor,
                     guarded([receptor, handler] { (receptor->*handler)(); }, boton));
}

//! Runs a callable now under the same rule; true when it finished without an error.
template <typename F>
bool runGuarded(F &&body, QObject *sender = nullptr)
{
    try {
        std::invoke(std::forward<F>(body));
        return true;
    } catch (...) {
        Application().HandleException(sender);
        return false;
    }
}

} // namespace zelto
