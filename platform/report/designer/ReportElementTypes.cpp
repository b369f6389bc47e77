/*
 * Answers what the designer needs to know about a kind of element from one fixed table, whose
 * entries carry the function that makes a new object of that kind. Of searches the table that All
 * builds, while Icon draws from its own switch, so a new kind needs an entry in one and a case in
 * the other.
 */
#include "platform/report/designer/ReportElementTypes.h"

#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportShape.h"

#include <QPainter>
#include <QPixmap>

namespace zelto {

const QVector<TReportElementType> &TReportElementTypes::All()
{
    // Built on the first call and kept until the program ends, so references handed out by All and
    // Of stay valid.
    static const QVector<TReportElementType> types = {
        {TReportObjectKind::Memo, QStringLiteral("Texto"), QStringLiteral("Texto"), QStringLiteral("Memo"), {30.0, 5.0},
         [] {
             // The memo is filled in while its own type is still known, then handed over as the
             // base type; the other kinds keep what their constructors set.
             auto memo = std::make_unique<TReportMemo>();
             memo->text = QStringLiteral("Texto");
             memo->font.size = DesignerFontPoints;
             return std::unique_ptr<TReportObject>(std::move(memo));
         }},
        {TReportObjectKind::Picture, QStringLiteral("Imagen"), QStringLiteral("Imagen"), QStringLiteral("Imagen"), {20.0, 15.0},
         [] { return std::unique_ptr<TReportObject>(std::make_unique<TReportPicture>()); }},
        {TReportObjectKind::Line, QStringLiteral("Linea"), QStringLiteral("Línea"), QStringLiteral("Linea"), {40.0, 0.0},
         [] { return std::unique_ptr<TReportObject>(std::make_unique<TReportLine>()); }},
        {TReportObjectKind::Shape, QStringLiteral("Rectangulo"), QStringLiteral("Rectángulo"), QStringLiteral("Rectangulo"),
         {30.0, 15.0}, [] { return std::unique_ptr<TReportObject>(std::make_unique<TReportShape>()); }},
    };
    return types;
}

const TReportElementType &TReportElementTypes::Of(TReportObjectKind kind)
{
    for (const TReportElementType &type : All())
        if (type.kind == kind)
            return type;
    // A kind with no entry gets the first one, the memo, so the order of the table also decides
    // this fallback.
    return All().first();
}

QIcon TReportElementTypes::Icon(TReportObjectKind kind)
{
    QPixmap pixmap(16, 16);
    // A new pixmap starts with undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1.5));
    switch (kind) {
    case TReportObjectKind::Memo:
        painter.setFont(QFont(QStringLiteral("Sans"), 10, QFont::Bold));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("A"));
        break;
    case TReportObjectKind::Line:
        painter.drawLine(2, 13, 14, 3);
        break;
    case TReportObjectKind::Shape:
        painter.drawRect(2, 3, 12, 10);
        break;
    case TReportObjectKind::Picture:
        painter.drawRect(2, 3, 12, 10);
        painter.drawLine(3, 12, 7, 7);
        painter.drawLine(7, 7, 13, 12);
        break;
    }
    return QIcon(pixmap);
}

} // namespace zelto
