/*
 * Copies position and size as given, so a negative width stays negative.
 */
#include "platform/report/ReportObject.h"

namespace zelto {

void TReportObject::SetRect(const QRectF &rect)
{
    left = rect.left();
    top = rect.top();
    width = rect.width();
    height = rect.height();
}

} // namespace zelto
