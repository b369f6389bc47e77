#include "platform/report/ReportTextMeasure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>

namespace zelto {

namespace {

const QPaintDevice &measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = static_cast<int>(TReportTextMeasure::DotsPerMm * 1000.0);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

} // namespace

QStringList TReportTextMeasure::BreakLines(const QString &text, const TReportFont &font, double widthMm, bool wordWrap)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    if (!wordWrap)
        return paragraphs;

    const QFont qfont = font.ToQFont();
    const double width = std::max(1.0, widthMm * DotsPerMm);
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, qfont, &measureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The blank a line breaks at stays with the line before; it must not push the text off centre.
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines.append(piece);
        }
        layout.endLayout();
    }
    return lines;
}

double TReportTextMeasure::LineHeight(const TReportFont &font)
{
    return QFontMetricsF(font.ToQFont(), &measureDevice()).lineSpacing() / DotsPerMm;
}

double TReportTextMeasure::TextWidth(const QString &text, const TReportFont &font)
{
    return QFontMetricsF(font.ToQFont(), &measureDevice()).horizontalAdvance(text) / DotsPerMm;
}

} // namespace zelto
