// Report expressions (the brackets of a memo's text): parsed, their aggregates bound, and evaluated
// against a context that answers every name.
#include "FuzzComun.h"
#include "platform/report/IReportExpressionContext.h"
#include "platform/report/ReportExpression.h"

namespace {

// Supplies made-up values for the names, functions and aggregates of a parsed expression, so
// evaluation needs no report or data. The answers depend only on the names, arguments and ids
// received, which lets a failing input fail again in the same way.
struct Contexto : zelto::IReportExpressionContext
{
    zelto::Variant FieldValue(const QString &, const QString &field) override
    {
        // The length of the name picks the type: an odd one gives text, an even one a number, so
        // four letters give 2.5.
        return field.size() % 2 ? zelto::Variant(field) : zelto::Variant(double(field.size()) - 1.5);
    }
    zelto::Variant IdentifierValue(const QString &name) override { return zelto::Variant(int(name.size())); }
    zelto::Variant CallFunction(const QString &, const QVector<zelto::Variant> &arguments) override
    {
        return arguments.isEmpty() ? zelto::Variant() : arguments.first();
    }
    zelto::Variant AggregateValue(int id) override { return zelto::Variant(id); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelto::fuzz::Aceptando([&] {
        const zelto::TReportExpression e = zelto::TReportExpression::Parse(zelto::fuzz::Texto(data, size));
        int n = 0;
        // Numbers the aggregates from 0; AggregateValue later returns that id as the value.
        e.BindAggregates([&n](const QString &, const zelto::TReportExpression *, const QString &) { return n++; });
        Contexto contexto;
        e.Evaluate(contexto);
    });
    return 0;
}
