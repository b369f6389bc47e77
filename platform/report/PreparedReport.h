#pragma once
// The result of the layout pass: the pages as they print, independent of any device.

#include "platform/report/PreparedPage.h"

#include <QString>
#include <QVector>

namespace zelto {

struct TPreparedReport
{
    QString name;  //!< the definition's name (document title of the PDF and the print job)
    QVector<TPreparedPage> pages;
    //! Pages laid out and handed to Prepare's page sink, no longer held in `pages` (they come first).
    int pagesHandedOver = 0;

    int PageCount() const { return pagesHandedOver + static_cast<int>(pages.size()); }
};

} // namespace zelto
