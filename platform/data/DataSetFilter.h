#pragma once
// The filter expressions of TDataSet::Filter, parsed once against the dataset's fields and evaluated per
// row (a row being the full slot vector of a record).
//
//   COD_EMPR = 5 AND (NOM_EMPL LIKE 'GAR%' OR FEC_RETI IS NULL)
//   [Nombre con espacios] <> 'A''B'      NOT ESTADO IN ('A', 'P')      FEC_INGR >= '01/05/2019'
//
// Operands: a field name (bare or between brackets), a number ("." decimals), a quoted text ('x' or "x",
// the quote doubled inside), NULL, TRUE, FALSE. Comparisons with Null are false (`= NULL` and `<> NULL`
// read as IS NULL / IS NOT NULL). A text compared with a date field is read with the session's date
// format, with a number field as a number. With '=' or '<>' a text ending in '*' matches by prefix unless
// foNoPartialCompare; foCaseInsensitive compares texts without case.

#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"

#include <QString>
#include <QVector>
#include <memory>

namespace zelto {

class TFilterExpression
{
public:
    TFilterExpression();
    ~TFilterExpression();
    TFilterExpression(TFilterExpression &&) noexcept;
    TFilterExpression &operator=(TFilterExpression &&) noexcept;

    //! Fails with EDatabaseError "Expresión de filtro no válida: <text>" (or "Campo 'X' no encontrado"
    //! for an unknown field name). A blank text accepts every row.
    static TFilterExpression Parse(const QString &text, const TFields &fields, TFilterOptions options = {});

    bool Evaluate(const QVector<Variant> &row) const;
    bool IsEmpty() const;

    struct Impl;   // the parsed tree (DataSetFilter.cpp)

private:
    std::unique_ptr<Impl> d;
};

//! Sort order of two values: Null first, numbers and dates by value, texts by code point.
int CompareVariantsForOrder(const Variant &a, const Variant &b, bool caseInsensitive);

//! The filter a dataset keeps (the private type its header forward-declares).
struct TDataSet::FilterExpr
{
    TFilterExpression expression;
    bool Evaluate(const QVector<Variant> &row) const { return expression.Evaluate(row); }
    static FilterExpr Parse(const TDataSet &dataSet, const QString &text, TFilterOptions options)
    {
        return FilterExpr{TFilterExpression::Parse(text, dataSet.Fields, options)};
    }
};

} // namespace zelto
