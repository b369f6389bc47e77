#pragma once
// The text of a cell cut into literal parts and "[...]" expressions, parsed once per preparation.

#include "platform/report/ReportDisplayFormat.h"
#include "platform/report/ReportExpression.h"

#include <QString>
#include <QVector>
#include <optional>

namespace zelto {

class TReportTextTemplate
{
public:
    //! Cuts the text; with allowExpressions off the whole text is literal. An unmatched "[" prints as it
    //! stands. A bad expression fails with EConvertError.
    static TReportTextTemplate Parse(const QString &text, bool allowExpressions = true);

    //! The printed text: literals as they are, each expression's value through the display format.
    //! `sole`, when given, receives the value of the only expression of a text that is that expression
    //! alone, and is left Empty otherwise.
    QString Evaluate(IReportExpressionContext &context, const TReportDisplayFormat &format, Variant *sole = nullptr) const;

    //! Every expression of the text, in order (aggregates are bound through them).
    QVector<const TReportExpression *> Expressions() const;
    bool HasExpressions() const;

private:
    struct Segment
    {
        QString literal;
        std::optional<TReportExpression> expression;
    };
    QVector<Segment> m_segments;
};

//! A value as a cell prints it: numbers through FormatFloat and dates through FormatDateTime when the
//! format says so; otherwise dates as short date (and time when there is one), numbers in general format.
QString ReportValueText(const Variant &value, const TReportDisplayFormat &format);

} // namespace zelto
