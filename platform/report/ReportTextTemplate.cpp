#include "platform/report/ReportTextTemplate.h"

#include "platform/core/Formatting.h"

#include <cmath>

namespace zelto {

namespace {

//! The index of the "]" that closes the "[" at `open`, skipping quoted parts; -1 when there is none.
qsizetype closingBracket(const QString &text, qsizetype open)
{
    // A null quote means the scan is outside quotes; while it is set, a "]" is ordinary text, so
    // ['a]b'] closes at its last bracket.
    QChar quote;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(']')) {
            return i;
        }
    }
    return -1;
}

} // namespace

TReportTextTemplate TReportTextTemplate::Parse(const QString &text, bool allowExpressions)
{
    TReportTextTemplate result;
    QString literal;
    qsizetype i = 0;
    while (allowExpressions && i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        qsizetype close = open < 0 ? -1 : closingBracket(text, open);
        // A quote left open inside brackets is a mistake in the expression, not literal text: let the
        // parser name it instead of printing the brackets.
        if (close < 0 && open >= 0)
            close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        // "Total: [SUM(x)] USD" gives {"Total: ", SUM(x)} and then {" USD", no expression}.
        literal += text.mid(i, open - i);
        const QString inner = text.mid(open + 1, close - open - 1);
        // Blank brackets stay in the running literal, so "a[ ]b" ends up as one literal segment.
        if (inner.trimmed().isEmpty()) {
            literal += text.mid(open, close - open + 1);
        } else {
            result.m_segments.append({literal, TReportExpression::Parse(inner.trimmed())});
            literal.clear();
        }
        i = close + 1;
    }
    literal += text.mid(i);
    // Empty text still gets one empty segment; text that ends in an expression gets no extra one.
    if (!literal.isEmpty() || result.m_segments.isEmpty())
        result.m_segments.append({literal, std::nullopt});
    return result;
}

QString TReportTextTemplate::Evaluate(IReportExpressionContext &context, const TReportDisplayFormat &format, Variant *sole) const
{
    if (sole) {
        *sole = Variant();
        if (m_segments.size() == 1 && m_segments.front().literal.isEmpty() && m_segments.front().expression) {
            *sole = m_segments.front().expression->Evaluate(context);
            if (sole->IsEmpty())
                *sole = Variant::Null();
            return ReportValueText(*sole, format);
        }
    }
    QString text;
    for (const Segment &segment : m_segments) {
        text += segment.literal;
        if (segment.expression)
            text += ReportValueText(segment.expression->Evaluate(context), format);
    }
    return text;
}

QVector<const TReportExpression *> TReportTextTemplate::Expressions() const
{
    QVector<const TReportExpression *> expressions;
    // The pointers lead into m_segments, so they last only as long as this template's segments.
    for (const Segment &segment : m_segments)
        if (segment.expression)
            expressions.append(&*segment.expression);
    return expressions;
}

bool TReportTextTemplate::HasExpressions() const
{
    return !Expressions().isEmpty();
}

QString ReportValueText(const Variant &value, const TReportDisplayFormat &format)
{
    if (value.IsClear())
        return {};
    switch (format.kind) {
    case TDisplayFormatKind::Number:
        // A value that doesn't suit the format falls through to the default text below.
        if (value.IsNumeric())
            return FormatFloat(format.pattern, value.ToDouble());
        break;
    case TDisplayFormatKind::DateTime:
        if (value.IsDate() || value.IsNumeric())
            return FormatDateTime(format.pattern, value.ToDateTime());
        break;
    case TDisplayFormatKind::None:
        break;
    }
    if (value.IsDate()) {
        const TDateTime dt = value.ToDateTime();
        // A value such as 0.5 has no whole day, so only its time prints.
        if (std::floor(dt) == 0.0 && dt >= 0.0 && dt < 1.0)
            return TimeToStr(dt);
        return DateTimeToStr(dt);
    }
    if (value.IsFloat())
        return FloatToStr(value.ToDouble());
    return value.DisplayText();
}

} // namespace zelto
