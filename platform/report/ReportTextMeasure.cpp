/*
 * Breaks texts into printed lines and measures them against a tiny image whose resolution is fixed
 * by DotsPerMm, so that the results do not depend on a screen. Widths come in as millimetres, are
 * laid out in dots and go back as millimetres. The plain and the rich breaker follow the same
 * steps for line ends, wrapping and trailing blanks; a change to one belongs in the other, or the
 * same words would break differently once marked up.
 */
#include "platform/report/ReportTextMeasure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

namespace zelto {

namespace {

const QPaintDevice &measureDevice()
{
    // Built once, on first use. One pixel is enough, since only the resolution matters: it decides
    // how many dots a font's point size takes.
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
    // The pair goes first; replacing the lone "\r" before it would turn each "\r\n" into two line
    // breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    if (!wordWrap)
        return paragraphs;

    const QFont qfont = font.ToQFont();
    // Never below one dot, even for a zero or negative width.
    const double width = std::max(1.0, widthMm * DotsPerMm);
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        // An empty paragraph still takes up a line: "a\n\nb" gives three.
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, qfont, &measureDevice());
        QTextOption option;
        // Breaks between words where possible, and inside a word only when it is wider than the
        // line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the start and length are read, because setting it is
            // what fits the text into the line.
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

QVector<TReportTextLine> TReportTextMeasure::BreakRichLines(const QVector<TReportTextRun> &runs, const TReportFont &font,
                                                           double widthMm, bool wordWrap)
{
    // Paragraphs at the line breaks, each a list of runs.
    QVector<TReportTextLine> paragraphs(1);
    for (const TReportTextRun &run : runs) {
        QString text = run.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList pieces = text.split(QLatin1Char('\n'));
        // The first piece continues the current paragraph and each later one opens a new one: the
        // runs "ab\ncd" and "e" give the paragraphs [ab] and [cd, e].
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                paragraphs.append(TReportTextLine());
            if (!pieces[i].isEmpty()) {
                TReportTextRun piece = run;
                piece.text = pieces[i];
                paragraphs.last().append(piece);
            }
        }
    }
    if (!wordWrap)
        return paragraphs;

    const QFont qfont = font.ToQFont();
    const double width = std::max(1.0, widthMm * DotsPerMm);
    QVector<TReportTextLine> lines;
    for (const TReportTextLine &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(TReportTextLine());
            continue;
        }
        // The runs are joined into one text and laid out together, so a change of style inside a
        // word offers no place to break it, yet each stretch is measured in its own font. The
        // start of a format is the length gathered so far: runs "ab" and "cde" start at 0 and 2.
        QString plain;
        QList<QTextLayout::FormatRange> formats;
        for (const TReportTextRun &run : paragraph) {
            QTextCharFormat format;
            format.setFont(run.FontOver(font).ToQFont());
            formats.append({static_cast<int>(plain.size()), static_cast<int>(run.text.size()), format});
            plain += run.text;
        }
        QTextLayout layout(plain, qfont, &measureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            qsizetype start = line.textStart();
            qsizetype end = start + line.textLength();
            // As for plain text: the blank a line breaks at stays behind.
            while (end > start && plain[end - 1].isSpace())
                --end;
            // Cuts the line back into styled pieces by overlapping it with each run. With runs
            // "one tw" (0 to 6) and "o three" (6 to 13), a first line trimmed to 0 to 7 gives "one
            // tw" and "o"; a second from 8 to 13 misses the first run and gives "three".
            TReportTextLine pieces;
            qsizetype runStart = 0;
            for (const TReportTextRun &run : paragraph) {
                const qsizetype runEnd = runStart + run.text.size();
                const qsizetype from = std::max(start, runStart);
                const qsizetype to = std::min(end, runEnd);
                if (from < to) {
                    TReportTextRun piece = run;
                    piece.text = plain.mid(from, to - from);
                    pieces.append(piece);
                }
                runStart = runEnd;
            }
            lines.append(pieces);
        }
        layout.endLayout();
    }
    return lines;
}

double TReportTextMeasure::LineHeight(const TReportFont &font)
{
    // The distance from one baseline to the next, including the font's leading, converted from
    // dots to millimetres.
    return QFontMetricsF(font.ToQFont(), &measureDevice()).lineSpacing() / DotsPerMm;
}

double TReportTextMeasure::TextWidth(const QString &text, const TReportFont &font)
{
    // The advance of the text set on one line, without any wrapping.
    return QFontMetricsF(font.ToQFont(), &measureDevice()).horizontalAdvance(text) / DotsPerMm;
}

} // namespace zelto
