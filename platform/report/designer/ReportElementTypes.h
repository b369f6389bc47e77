#pragma once
// The kinds of element the designer places, one entry each: how to make a new one, its caption and
// icon, its place in the toolbox. Loading and saving are the engine's (TReportSerializer).

#include "platform/report/ReportObject.h"

#include <QIcon>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace zelto {

//! New text cells start in Arial of 13 pixels at 96 dots per inch (9.75 points), as dynamic reports expect.
constexpr double DesignerFontPoints = 9.75;

struct TReportElementType
{
    TReportObjectKind kind;
    QString id;            //!< stable key (toolbox action names: "ActInsertar" + id)
    QString caption;       //!< what the toolbox says
    QString namePrefix;    //!< new elements are called prefix + number
    QSizeF defaultSize;    //!< mm
    std::function<std::unique_ptr<TReportObject>()> create;
};

class TReportElementTypes
{
public:
    //! Every type, in toolbox order.
    static const QVector<TReportElementType> &All();
    static const TReportElementType &Of(TReportObjectKind kind);
    //! A small icon drawn for the type (no image files to ship).
    static QIcon Icon(TReportObjectKind kind);
};

} // namespace zelto
