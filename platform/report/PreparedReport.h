#pragma once
// The result of the layout pass: the pages as they print, independent of any device.

#include "platform/report/PreparedPage.h"
#include "platform/report/ReportDefinition.h"

#include <memory>

#include <QString>
#include <QVector>

namespace zelto {

struct TPreparedReport
{
    QString name;  //!< the definition's name (document title of the PDF and the print job)
    QVector<TPreparedPage> pages;
    //! Pages laid out and handed to Prepare's page sink, no longer held in `pages` (they come first).
    int pagesHandedOver = 0;
    //! The definition the pages were laid out from (bands, objects, display formats), for outputs that
    //! read the report as a table of its rows rather than as pages; null for pages built otherwise.
    std::shared_ptr<const TReportDefinition> definition;

    int PageCount() const { return pagesHandedOver + static_cast<int>(pages.size()); }
};

} // namespace zelto
