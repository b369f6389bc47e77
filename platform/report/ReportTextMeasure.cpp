#include "platform/report/ReportTextMeasure.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <mutex>
#include <vector>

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

//! The measuring device's widths and line spacing of the fonts in use, one table for the process
//! behind a lock (reports are laid out on several threads at once).
struct Measured
{
    TReportFont font;
    std::unique_ptr<TReportCharWidths> widths;
    double lineSpacing = 0;
};

//! A paragraph broken into lines in one font and width (the font's colour does not change the breaks).
struct BrokenKey
{
    QString paragraph;
    QString family;
    double size = 0;
    double width = 0;
    int style = 0;
    bool operator==(const BrokenKey &) const = default;
};

size_t qHash(const BrokenKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.paragraph, key.family, key.size, key.width, key.style);
}

struct MeasuredFonts
{
    std::mutex mutex;
    std::vector<Measured> fonts;
    std::size_t last = 0;
    //! Paragraphs Qt's line layout broke, by font, width and text: a column's values repeat (a
    //! position, a fund, a regime), and Qt's layout is the dearest part of the layout pass.
    QHash<BrokenKey, QStringList> broken;
};

//! At most this many paragraphs kept, each of at most kBrokenLength characters (a cell's value, not a
//! letter's body): a few MB at the most.
constexpr qsizetype kBrokenKept = 4096;
constexpr qsizetype kBrokenLength = 200;

BrokenKey brokenKey(const QString &paragraph, const TReportFont &font, double width)
{
    return {paragraph, font.name, font.size, width, (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0)};
}

//! The table lives as long as the application's font database: a library unloaded while the
//! application runs (the module, when the menu lets it go) takes its fonts with it; at the program's
//! exit the application is already gone and Qt's font objects may not outlive it, so the table is
//! left to go with the process.
struct MeasuredFontsHolder
{
    MeasuredFonts *fonts = new MeasuredFonts;
    ~MeasuredFontsHolder()
    {
        if (QCoreApplication::instance())
            delete fonts;
    }
};

MeasuredFonts &measuredFonts()
{
    static MeasuredFontsHolder holder;
    return *holder.fonts;
}

//! The entry of a font, the table's lock held by the caller.
Measured &measured(MeasuredFonts &table, const TReportFont &font)
{
    std::vector<Measured> &cache = table.fonts;
    std::size_t &last = table.last;
    if (last < cache.size() && cache[last].font == font)
        return cache[last];
    for (std::size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].font == font) {
            last = i;
            return cache[i];
        }
    }
    if (cache.size() >= 64)
        cache.clear();
    Measured m;
    m.font = font;
    m.widths = std::make_unique<TReportCharWidths>(font.ToQFont(), &measureDevice());
    m.lineSpacing = m.widths->Metrics().lineSpacing();
    cache.push_back(std::move(m));
    last = cache.size() - 1;
    return cache.back();
}

//! The sum of the text's advances in the font, in measuring dots.
double advances(const TReportFont &font, QStringView text)
{
    MeasuredFonts &table = measuredFonts();
    const std::lock_guard lock(table.mutex);
    return measured(table, font).widths->Width(text);
}

// A line that the sum of advances puts this far inside the width is surely one line; nearer the edge
// Qt's own line breaking decides.
constexpr double kSureFit = 0.995;

} // namespace

TReportCharWidths::TReportCharWidths(const QFont &font, const QPaintDevice *device) : m_metrics(font, device)
{
    m_latin1.fill(-1.0);
}

double TReportCharWidths::measure(char32_t code, QStringView sign)
{
    auto found = m_widths.constFind(code);
    if (found == m_widths.constEnd())
        found = m_widths.insert(code, m_metrics.horizontalAdvance(sign.toString()));
    return *found;
}

double TReportCharWidths::Width(QStringView text)
{
    double total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 256) {
            double &known = m_latin1[unit];
            if (known < 0)
                known = m_metrics.horizontalAdvance(QString(QChar(unit)));
            total += known;
            continue;
        }
        char32_t code = unit;
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        total += measure(code, text.mid(i, length));
        i += length - 1;
    }
    return total;
}

bool TReportCharWidths::Simple(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x0250)
            return false;
    }
    return true;
}

QStringList TReportTextMeasure::BreakLines(const QString &text, const TReportFont &font, double widthMm, bool wordWrap)
{
    // Most cells are one paragraph: no copy, no split for them.
    const bool oneParagraph = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    QStringList paragraphs;
    if (oneParagraph) {
        paragraphs.append(text);
    } else {
        QString normalised = text;
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        paragraphs = normalised.split(QLatin1Char('\n'));
    }
    if (!wordWrap)
        return paragraphs;

    const double width = std::max(1.0, widthMm * DotsPerMm);
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        if (TReportCharWidths::Simple(paragraph) && advances(font, paragraph) < width * kSureFit) {
            QString piece = paragraph;
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines.append(piece);
            continue;
        }
        MeasuredFonts &table = measuredFonts();
        const bool keep = paragraph.size() <= kBrokenLength;
        const BrokenKey key = keep ? brokenKey(paragraph, font, width) : BrokenKey();
        if (keep) {
            const std::lock_guard lock(table.mutex);
            const auto known = table.broken.constFind(key);
            if (known != table.broken.constEnd()) {
                lines += *known;
                continue;
            }
        }
        QStringList pieces;
        const QFont qfont = font.ToQFont();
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
            pieces.append(piece);
        }
        layout.endLayout();
        lines += pieces;
        if (keep) {
            const std::lock_guard lock(table.mutex);
            if (table.broken.size() >= kBrokenKept)
                table.broken.clear();
            table.broken.insert(key, pieces);
        }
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

    const double width = std::max(1.0, widthMm * DotsPerMm);
    QVector<TReportTextLine> lines;
    for (const TReportTextLine &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(TReportTextLine());
            continue;
        }
        double sum = 0;
        bool simple = true;
        for (const TReportTextRun &run : paragraph) {
            simple = simple && TReportCharWidths::Simple(run.text);
            if (!simple)
                break;
            sum += advances(run.FontOver(font), run.text);
        }
        if (simple && sum < width * kSureFit) {
            // One line; as below, the blanks it ends with stay behind.
            TReportTextLine line = paragraph;
            while (!line.isEmpty()) {
                QString &last = line.last().text;
                while (!last.isEmpty() && last.back().isSpace())
                    last.chop(1);
                if (!last.isEmpty())
                    break;
                line.removeLast();
            }
            lines.append(line);
            continue;
        }
        const QFont qfont = font.ToQFont();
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
    MeasuredFonts &table = measuredFonts();
    const std::lock_guard lock(table.mutex);
    return measured(table, font).lineSpacing / DotsPerMm;
}

double TReportTextMeasure::TextWidth(const QString &text, const TReportFont &font)
{
    // The advance of the text set on one line, without any wrapping.
    return QFontMetricsF(font.ToQFont(), &measureDevice()).horizontalAdvance(text) / DotsPerMm;
}

} // namespace zelto
