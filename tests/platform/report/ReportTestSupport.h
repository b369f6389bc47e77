#pragma once
// Small builders for report tests: rows in memory, cells on bands, texts of a laid-out band.

#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportMemo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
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

} // namespace zelto::test
