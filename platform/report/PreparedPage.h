#pragma once
// A laid-out page: its sheet size and its items in painting order.

#include "platform/report/PreparedItem.h"

#include <QSizeF>
#include <QVector>

namespace zelto {

struct TPreparedPage
{
    QSizeF size;  //!< mm
    TPageOrientation orientation = TPageOrientation::Portrait;
    QVector<TPreparedItem> items;

    //! The texts of the page, from the top and then from the left (what a reader sees, in order).
    QStringList Texts() const;
    //! The text items that come from one definition object.
    QVector<const TPreparedItem *> ItemsOf(const QString &objectName) const;
};

} // namespace zelto
