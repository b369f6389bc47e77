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

    int PageCount() const { return static_cast<int>(pages.size()); }
};

} // namespace zelto
