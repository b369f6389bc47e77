#pragma once
// A function the report's user registers by name, callable from any "[...]" expression.

#include "platform/core/Variant.h"

#include <QString>
#include <QVector>
#include <functional>

namespace zelto {

struct TReportFunction
{
    QString name;         //!< matched without regard to case
    std::function<Variant(const QVector<Variant> &arguments)> handler;
    QString declaration;  //!< what a designer shows: "Function ValorEscrito(pExValor:Extended):string;"
    QString category;
    QString description;
};

} // namespace zelto
