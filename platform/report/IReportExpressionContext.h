#pragma once
// What an expression of a report reads while it is evaluated: the layout pass answers these.

#include "platform/core/Variant.h"

#include <QString>
#include <QVector>

namespace zelto {

class IReportExpressionContext
{
public:
    virtual ~IReportExpressionContext() = default;

    //! DataSet."FIELD" on the data set's current row.
    virtual Variant FieldValue(const QString &dataSetName, const QString &fieldName) = 0;
    //! A bare name: system values, variables.
    virtual Variant IdentifierValue(const QString &name) = 0;
    //! A function that is not an aggregate: built-in or registered by the report's user.
    virtual Variant CallFunction(const QString &name, const QVector<Variant> &arguments) = 0;
    //! The running value of an aggregate bound by TReportExpression::BindAggregates.
    virtual Variant AggregateValue(int aggregateId) = 0;

protected:
    IReportExpressionContext() = default;
};

} // namespace zelto
