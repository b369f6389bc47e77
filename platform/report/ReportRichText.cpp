/*
 * Splits text with simple tags for bold, italic, underline, line break and font colour into runs
 * of one style each. ParseRichText() goes from tag to tag, adds the text in between with the style
 * on top of a stack, and pushes or pops styles as tags open and close. What the tag pattern
 * doesn't match stays as text.
 */
#include "platform/report/ReportRichText.h"

#include <QRegularExpression>

namespace zelto {

namespace {

// An invalid colour means that no tag has set one.
struct Style
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color;
};

// Joins text to the last run when the style is the same, so an empty pair of tags doesn't split a
// word.
void append(QVector<TReportTextRun> &runs, const QString &text, const Style &style)
{
    if (text.isEmpty())
        return;
    TReportTextRun run{text, style.bold, style.italic, style.underline, style.color};
    if (!runs.isEmpty() && runs.last().SameStyle(run))
        runs.last().text += text;
    else
        runs.append(run);
}

QString decodeEntities(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    text.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    text.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    // The ampersand comes last; decoded earlier, it could form a new entity with the letters after
    // it and be decoded twice.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return text;
}

} // namespace

QVector<TReportTextRun> ParseRichText(const QString &markup, const TReportFont &base)
{
    static const QRegularExpression tag(
        QStringLiteral(R"re(<\s*(/?)\s*(b|i|u|br|font)\b\s*(?:color\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?\s*/?\s*>)re"),
        QRegularExpression::CaseInsensitiveOption);
    QVector<TReportTextRun> runs;
    struct Open
    {
        QString name;
        Style style;
    };
    // The nameless bottom entry holds the base style. Closing tags stop above it, so last() is
    // always valid.
    QVector<Open> stack{{QString(), Style{base.bold, base.italic, base.underline, QColor()}}};
    qsizetype at = 0;
    for (auto it = tag.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Entities are decoded after the tags are found, so an escaped tag is shown as text.
        append(runs, decodeEntities(markup.mid(at, match.capturedStart() - at)), stack.last().style);
        at = match.capturedEnd();
        const bool closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2).toLower();
        if (name == QLatin1String("br")) {
            append(runs, QStringLiteral("\n"), stack.last().style);
            continue;
        }
        if (closing) {
            // Closes its own tag (and any left open inside it); one without its opening tag changes nothing.
            for (qsizetype i = stack.size() - 1; i > 0; --i)
                if (stack[i].name == name) {
                    stack.resize(i);
                    break;
                }
            continue;
        }
        Style style = stack.last().style;
        if (name == QLatin1String("b"))
            style.bold = true;
        else if (name == QLatin1String("i"))
            style.italic = true;
        else if (name == QLatin1String("u"))
            style.underline = true;
        else {
            // At most one of the three groups, one for each way of quoting, has text.
            QString colorName = match.captured(3) + match.captured(4) + match.captured(5);
            QColor color = QColor::fromString(colorName.trimmed());
            if (color.isValid())
                style.color = color;
        }
        // Pushed even when the colour is missing or unknown, so that the closing tag finds its
        // partner.
        stack.append({name, style});
    }
    append(runs, decodeEntities(markup.mid(at)), stack.last().style);
    return runs;
}

QString PlainTextOf(const QVector<TReportTextRun> &runs)
{
    QString text;
    for (const TReportTextRun &run : runs)
        text += run.text;
    return text;
}

} // namespace zelto
