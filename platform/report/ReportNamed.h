#pragma once
// Lookup by name, without regard to case, in the owned lists of the definition (pages, bands, objects).

#include <QString>
#include <algorithm>

namespace zelto {

template <class Container>
auto FindNamed(Container &items, const QString &name)
{
    return std::find_if(items.begin(), items.end(),
                        [&](const auto &item) { return item->name.compare(name, Qt::CaseInsensitive) == 0; });
}

//! Removes the named item and hands it over (an empty pointer when there is none).
template <class Container>
auto TakeNamed(Container &items, const QString &name)
{
    auto it = FindNamed(items, name);
    typename Container::value_type taken;
    if (it != items.end()) {
        taken = std::move(*it);
        items.erase(it);
    }
    return taken;
}

} // namespace zelto
