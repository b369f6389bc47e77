#pragma once
// The columns of a data grid. Without columns defined, the grid shows one column per visible field.

#include "platform/ui/TColumn.h"

#include <functional>
#include <memory>
#include <vector>

namespace zelto {

class TDBGridColumns
{
public:
    TDBGridColumns() = default;
    TDBGridColumns(const TDBGridColumns &) = delete;
    TDBGridColumns &operator=(const TDBGridColumns &) = delete;

    int Count() const { return int(m_items.size()); }
    TColumn &operator[](int index) const { return *m_items.at(index); }
    TColumn &Add();
    //! Appends a column bound to a field.
    TColumn &Add(const QString &fieldName);
    void Clear();
    void Remove(int index);
    int IndexOf(const TColumn *column) const;
    //! The first column bound to a field (case-insensitive), or nullptr.
    TColumn *Find(const QString &fieldName) const;

    //! The dataset the columns look their fields up in (set by the grid).
    TDataSet *DataSet() const { return m_dataSet ? m_dataSet() : nullptr; }
    std::function<TDataSet *()> m_dataSet;
    //! Called after any change of the columns or of one column.
    std::function<void()> m_changed;
    void Changed() const
    {
        if (m_changed)
            m_changed();
    }

private:
    std::vector<std::unique_ptr<TColumn>> m_items;
};

} // namespace zelto
