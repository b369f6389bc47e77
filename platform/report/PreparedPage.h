#pragma once
// A laid-out page: its sheet size and its items in painting order.

#include "platform/report/PreparedItem.h"

#include <QSizeF>
#include <QVector>

namespace zelto {

//! Where a picture item's image lands on the page (mm), by its sizing; it may reach beyond the item's box
//! (an image of its own size), which then clips it.
QRectF PictureTarget(const TPreparedItem &item);

//! The top of a text item's first line (mm): its lines as a block placed in the box by the vertical alignment.
double TextTop(const TPreparedItem &item);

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
