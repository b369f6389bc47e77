#pragma once
// A member that reads and writes like a Delphi property: `Field.AsFloat = 5;`, `double d = Field.AsFloat;`
// and `Field.AsFloat()` all work. Reading through operator() is the form to use inside expressions where
// an implicit conversion would be ambiguous (string concatenation, comparisons, overloads).

#include <type_traits>
#include <utility>

namespace zelto {

template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(const T &)>
class TProperty
{
public:
    explicit TProperty(Owner *owner) : m_owner(owner) {}
    TProperty(const TProperty &) = delete;

    //! Copies the value of another property of the same kind (`a.AsFloat = b.AsFloat`).
    TProperty &operator=(const TProperty &other)
    {
        (m_owner->*Set)((other.m_owner->*Get)());
        return *this;
    }
    template <class U>
        requires std::is_convertible_v<U, T> && (!std::is_same_v<std::remove_cvref_t<U>, TProperty>)
    TProperty &operator=(U &&value)
    {
        (m_owner->*Set)(T(std::forward<U>(value)));
        return *this;
    }

    T operator()() const { return (m_owner->*Get)(); }
    operator T() const { return (m_owner->*Get)(); }

private:
    Owner *m_owner;
};

} // namespace zelto
