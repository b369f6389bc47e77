/*
 * Inherited members are assigned in the body because a constructor's initialiser list cannot name
 * them.
 */
#include "platform/report/ReportMemo.h"

namespace zelto {

TReportMemo::TReportMemo(QString objectName, const QRectF &rect, QString memoText) : text(std::move(memoText))
{
    name = std::move(objectName);
    SetRect(rect);
}

} // namespace zelto
