#pragma once
// The layout pass: reads the data sets through the bands of the definition and places every band on
// pages. One engine serves one Prepare() call.

#include "platform/report/IReportExpressionContext.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTextTemplate.h"

#include <QHash>
#include <QVector>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

namespace zelto {

class TReport;
class TReportBand;
class TReportMemo;
class TReportPage;
class TReportPicture;
class IReportDataSource;

class TReportLayoutEngine : public IReportExpressionContext
{
public:
    explicit TReportLayoutEngine(TReport &report, TReport::TPageSink sink = {});
    ~TReportLayoutEngine() override;

    std::unique_ptr<TPreparedReport> Run();
    //! Only the preparation of Run (expressions parsed, aggregates bound), for a check without data.
    void Compile() { compile(); }

    Variant FieldValue(const QString &dataSetName, const QString &fieldName) override;
    Variant IdentifierValue(const QString &name) override;
    Variant CallFunction(const QString &name, const QVector<Variant> &arguments) override;
    Variant AggregateValue(int aggregateId) override;

private:
    struct Aggregate;
    struct RenderedBand
    {
        double height = 0.0;
        QVector<TPreparedItem> items;  // y from the band's top
    };

    void compile();
    const TReportBand *defaultAggregateBand(const TReportBand &owner) const;
    IReportDataSource *source(const QString &dataSetName) const;
    QVector<const TReportBand *> bandsOf(TBandKind kind, const QString &masterBandName) const;

    void runPage(const TReportPage &page);
    void runDataBand(const TReportBand &band);
    bool matchesMaster(const TReportBand &detail, IReportDataSource &detailSource) const;
    void closeGroups(const QVector<const TReportBand *> &groups, int from, int &openGroups);

    void startPage(bool firstOfDefinition);
    //! Hands the finished pages to the sink, up to the first that waits for the total page count.
    void handOverPages(bool all);
    void endPage(bool last);
    void newPage();
    void printBand(const TReportBand &band, std::optional<bool> bold = std::nullopt);
    RenderedBand renderBand(const TReportBand &band, std::optional<bool> bold);
    //! Moves the band's items onto the page at `y`.
    void placeItems(RenderedBand &rendered, double y);
    QImage pictureImage(const TReportPicture &picture);
    void accumulate(const TReportBand &band);
    void resetAggregates(const TReportBand &owner);
    void resolvePageNumbers();

    TReport &m_report;
    std::unique_ptr<TPreparedReport> m_result;
    TReport::TPageSink m_sink;
    bool m_holdPages = false;  // a page waits for the total page count
    const TReportPage *m_pageDef = nullptr;
    TPreparedPage *m_page = nullptr;
    double m_y = 0.0;
    double m_bottom = 0.0;
    bool m_pageHasBody = false;
    QVector<const TReportBand *> m_reprint;  // headers active while their band runs
    int m_line = 0;
    TDateTime m_now = 0.0;
    QHash<const TReportMemo *, TReportTextTemplate> m_templates;
    std::map<const TReportBand *, TReportExpression> m_conditions;
    QHash<const TReportPicture *, QImage> m_fixedPictures;
    //! The last image a data-bound picture decoded, with its bytes: the same logo on every page is
    //! decoded once (and, being one image, embedded once in a PDF).
    QHash<const TReportPicture *, std::pair<QByteArray, QImage>> m_boundPictures;
    std::vector<std::unique_ptr<Aggregate>> m_aggregates;
    //! The sources by the names the expressions use, as the report bound them at m_sourcesVersion.
    mutable QHash<QString, IReportDataSource *> m_sources;
    mutable int m_sourcesVersion = -1;
    qsizetype m_lastPageItems = 0;  //!< items on the page before: the next one makes room for as many
};

} // namespace zelto
