#pragma once
// Small builders for report tests: rows in memory, cells on bands, texts of a laid-out band.

#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportMemo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QVector>
#include <cmath>
#include <memory>

namespace zelto::test {

inline std::unique_ptr<TMemoryReportDataSource> Rows(const QStringList &fields, const QVector<QVector<Variant>> &rows)
{
    return std::make_unique<TMemoryReportDataSource>(fields, rows);
}

inline TReportMemo &AddMemo(TReportBand &band, const QString &name, const QRectF &rect, const QString &text)
{
    return band.Add(std::make_unique<TReportMemo>(name, rect, text));
}

//! The texts of one band's items on a page, in placing order.
inline QStringList BandTexts(const TPreparedPage &page, const QString &bandName)
{
    QStringList texts;
    for (const TPreparedItem &item : page.items)
        if (item.kind == TPreparedItem::Kind::Text && item.bandName == bandName)
            texts.append(item.text);
    return texts;
}

//! The texts of one object on a page, in placing order.
inline QStringList ObjectTexts(const TPreparedPage &page, const QString &objectName)
{
    QStringList texts;
    for (const TPreparedItem *item : page.ItemsOf(objectName))
        texts.append(item->text);
    return texts;
}

//! The words of a PDF as pdftotext reads them, in reading order (page breaks as form feeds); the
//! process's error text instead when it cannot read the file.
inline QString PdfText(const QString &pdfFileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFileName, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

//! The PDF as pdftohtml's XML reads it: each piece of text with its font, bold pieces inside <b>.
inline QString PdfXml(const QString &pdfFileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftohtml"),
                  {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"), QStringLiteral("-q"), pdfFileName});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("pdftohtml failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

//! A word of a PDF as pdftotext -bbox places it: points from the sheet's top-left corner.
struct PdfWord
{
    int page = 0;
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

//! The words of a PDF with their boxes, page by page; empty when pdftotext cannot read the file.
inline QVector<PdfWord> PdfWords(const QString &pdfFileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfFileName, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression token(
        QStringLiteral("<page [^>]*>|<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QVector<PdfWord> words;
    int page = 0;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({page, text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

//! Where two PDFs' words differ: a word missing or other, or a box's left, right or baseline side
//! more than `tolerance` points away (the first few differences, one a line; empty when they agree).
//! Words that `skip` matches may differ in their text (a run's time of day) but not in where they start.
inline QString WordDifferences(const QVector<PdfWord> &a, const QVector<PdfWord> &b, double tolerance,
                               const QRegularExpression &skip = QRegularExpression())
{
    QStringList out;
    if (a.size() != b.size())
        out << QStringLiteral("%1 words against %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < std::min(a.size(), b.size()) && out.size() < 8; ++i) {
        const PdfWord &x = a[i];
        const PdfWord &y = b[i];
        const bool skipped = skip.isValid() && !skip.pattern().isEmpty() && skip.match(x.text).hasMatch() && skip.match(y.text).hasMatch();
        const bool sameText = x.text == y.text;
        const bool near = std::abs(x.xMin - y.xMin) <= tolerance && std::abs(x.yMax - y.yMax) <= tolerance
                          && (skipped || std::abs(x.xMax - y.xMax) <= tolerance) && std::abs(x.yMin - y.yMin) <= tolerance;
        if (x.page != y.page || (!sameText && !skipped) || !near)
            out << QStringLiteral("word %1 page %2 \"%3\" (%4, %5, %6, %7) against page %8 \"%9\" (%10, %11, %12, %13)")
                       .arg(i).arg(x.page).arg(x.text).arg(x.xMin).arg(x.yMin).arg(x.xMax).arg(x.yMax)
                       .arg(y.page).arg(y.text).arg(y.xMin).arg(y.yMin).arg(y.xMax).arg(y.yMax);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace zelto::test
