#pragma once
// A variable the definition declares, so that a designer can offer it; its value comes from the report's
// value callback or SetVariable, and `value` is what prints when neither gives one.

#include <QString>

namespace zelto {

struct TReportVariable
{
    QString category;  //!< the group a designer lists it under (" Globales", " Reporte")
    QString name;
    QString value;     //!< default text

    bool operator==(const TReportVariable &) const = default;
};

} // namespace zelto
