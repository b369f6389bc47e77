#pragma once
// One expression of a report, the text between "[" and "]": data-set fields (DataSet."FIELD" or
// DataSet.FIELD), names (variables, PAGE#, DATE...), 'texts', numbers, function calls with arguments,
// + - * / and the comparisons = <> < > <= >=. SUM, COUNT, AVG, MIN and MAX are aggregates over the rows
// of a data band: SUM(expression[, Band]), COUNT([Band]).

#include "platform/core/Variant.h"
#include "platform/report/IReportExpressionContext.h"

#include <QString>
#include <functional>
#include <memory>

namespace zelto {

class TReportExpression
{
public:
    struct Node;

    //! Parses the text. Fails with EConvertError naming the expression and what is wrong.
    static TReportExpression Parse(const QString &text);

    Variant Evaluate(IReportExpressionContext &context) const;
    const QString &Text() const { return m_text; }

    //! Whether the name is one of the aggregate functions (SUM, COUNT, AVG, MIN, MAX).
    static bool IsAggregateName(const QString &name);

    //! Called once per aggregate in the expression: function name (upper case), its value expression
    //! (empty for COUNT), and the band named as its last argument (empty: none named). Returns the id the
    //! context later receives in AggregateValue.
    using AggregateBinder =
        std::function<int(const QString &function, const TReportExpression *argument, const QString &bandName)>;
    void BindAggregates(const AggregateBinder &binder) const;

private:
    TReportExpression(QString text, std::shared_ptr<Node> root);

    QString m_text;
    std::shared_ptr<Node> m_root;
};

//! Arithmetic and comparison of report values, as the expressions compute them.
Variant ReportBinaryOperation(const QString &op, const Variant &left, const Variant &right);

} // namespace zelto
