#pragma once
// The simple tags a rich text cell understands: <b>, <i>, <u>, <font color=...> (and their closing
// tags) and <br>; &lt; &gt; &amp; &quot; stand for their signs. Anything else prints as it stands, so a
// text that merely holds a "<" loses nothing.

#include "platform/report/ReportFont.h"

#include <QColor>
#include <QString>
#include <QVector>

namespace zelto {

//! A stretch of text in one style. Line breaks (<br>) are "\n" inside the text.
struct TReportTextRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color;

    //! The base font with this run's styles.
    TReportFont FontOver(const TReportFont &base) const
    {
        TReportFont font = base;
        font.bold = bold;
        font.italic = italic;
        font.underline = underline;
        if (color.isValid())
            font.color = color;
        return font;
    }
    bool SameStyle(const TReportTextRun &other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline && color == other.color;
    }
    bool operator==(const TReportTextRun &) const = default;
};

using TReportTextLine = QVector<TReportTextRun>;

//! The runs of a marked-up text, starting from the base font's styles; neighbours of one style merge.
QVector<TReportTextRun> ParseRichText(const QString &markup, const TReportFont &base);
//! The text of runs without their styles.
QString PlainTextOf(const QVector<TReportTextRun> &runs);

} // namespace zelto
