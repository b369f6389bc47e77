#pragma once
// The display format of a cell: every value of its "[...]" expressions goes through it.

#include "platform/report/ReportTypes.h"

#include <QString>

namespace zelto {

struct TReportDisplayFormat
{
    TDisplayFormatKind kind = TDisplayFormatKind::None;
    QString pattern;  //!< a FormatFloat or FormatDateTime pattern ("#,##0.00", "dd/mm/yyyy")

    bool operator==(const TReportDisplayFormat &) const = default;
};

} // namespace zelto
