#pragma once
// Text measured for the layout pass on a fixed virtual device (10 dots per mm), so that a report breaks
// its lines the same way on screen, on paper and in a PDF, and in tests without a window.

#include "platform/report/ReportFont.h"
#include "platform/report/ReportRichText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace zelto {

//! The advances of one font's characters on one device, each character measured once: the width of a
//! text is their sum, as Qt lays out an unshaped, unkerned line (see TReportFont::ToQFont).
class TReportCharWidths
{
public:
    TReportCharWidths(const QFont &font, const QPaintDevice *device);
    //! Width of `text` in device dots.
    double Width(QStringView text);
    //! Whether the sum of advances is the width Qt's line layout gives `text`: no tab, control or
    //! combining sign, nothing Qt would shape or break differently.
    static bool Simple(QStringView text);
    const QFontMetricsF &Metrics() const { return m_metrics; }

private:
    double measure(char32_t code, QStringView sign);
    QFontMetricsF m_metrics;
    //! Latin-1's advances in a flat table (negative: not measured yet), the rest by code.
    std::array<double, 256> m_latin1;
    QHash<char32_t, double> m_widths;
};

class TReportTextMeasure
{
public:
    //! The text broken into the lines that fit the width (mm); without word wrap only at line feeds.
    static QStringList BreakLines(const QString &text, const TReportFont &font, double widthMm, bool wordWrap);
    //! Styled runs broken the same way: each line its runs (an empty line: no runs). The styles change
    //! the widths, so the breaks are those of the styled text.
    static QVector<TReportTextLine> BreakRichLines(const QVector<TReportTextRun> &runs, const TReportFont &font,
                                                   double widthMm, bool wordWrap);
    //! Distance between two baselines, mm.
    static double LineHeight(const TReportFont &font);
    //! Width of one line of text, mm.
    static double TextWidth(const QString &text, const TReportFont &font);

    static constexpr double DotsPerMm = 10.0;
};

} // namespace zelto
