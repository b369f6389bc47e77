#include "platform/report/ReportLayoutEngine.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportTextMeasure.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace zelto {

namespace {

// Page numbers are known only once the band is placed, the page count only at the end: expressions
// give these marks and the marks are replaced when the pages are done.
const QString kPageMark = QString(QChar(0xE000));
const QString kTotalPagesMark = QString(QChar(0xE001));

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// Running values of one aggregate call. target is the data band whose printed rows it takes in,
// owner the band that shows it; argument is empty for COUNT. count holds the number of values
// taken in, so it is also the divisor of AVG.
struct TReportLayoutEngine::Aggregate
{
    QString function;
    std::optional<TReportExpression> argument;
    const TReportBand *target = nullptr;
    const TReportBand *owner = nullptr;
    double sum = 0.0;
    double min = 0.0;
    double max = 0.0;
    int count = 0;

    void reset()
    {
        sum = min = max = 0.0;
        count = 0;
    }
};

TReportLayoutEngine::TReportLayoutEngine(TReport &report, TReport::TPageSink sink) : m_report(report), m_sink(std::move(sink)) {}

TReportLayoutEngine::~TReportLayoutEngine() = default;

std::unique_ptr<TPreparedReport> TReportLayoutEngine::Run()
{
    m_result = std::make_unique<TPreparedReport>();
    m_result->name = m_report.Definition().name;
    m_result->definition = m_report.Definition().Clone();
    m_now = Now();
    compile();

    // Every source that began hears EndRead, also when a callback or a data set fails midway; then the
    // first error is the one that reaches the caller.
    struct ReadGuard
    {
        QVector<IReportDataSource *> started;
        void finish()
        {
            while (!started.isEmpty())
                started.takeLast()->EndRead();
        }
        ~ReadGuard()
        {
            while (!started.isEmpty()) {
                try {
                    started.takeLast()->EndRead();
                } catch (...) {
                }
            }
        }
    } guard;
    for (IReportDataSource *source : m_report.DataSources()) {
        source->BeginRead();
        guard.started.append(source);
    }
    for (const auto &page : m_report.Definition().pages)
        runPage(*page);
    guard.finish();
    resolvePageNumbers();
    handOverPages(true);
    return std::move(m_result);
}

// ---- Preparation ----------------------------------------------------------------------------------

void TReportLayoutEngine::compile()
{
    // Parses group conditions and memo texts once, before any row, and registers their aggregates.
    // The results are keyed by the address of the band or memo, so the definition must not lose or
    // replace them while the engine runs.
    for (const auto &page : m_report.Definition().pages) {
        m_pageDef = page.get();
        for (const auto &band : page->bands) {
            auto bindAggregates = [&](const TReportExpression &expression) {
                expression.BindAggregates([&](const QString &function, const TReportExpression *argument,
                                              const QString &bandName) {
                    auto aggregate = std::make_unique<Aggregate>();
                    aggregate->function = function;
                    if (argument)
                        aggregate->argument = *argument;
                    aggregate->owner = band.get();
                    aggregate->target = bandName.isEmpty() ? defaultAggregateBand(*band) : page->FindBand(bandName);
                    if (!aggregate->target || !IsDataBand(aggregate->target->kind))
                        throw EConvertError(QStringLiteral("%1 de la banda \"%2\" no tiene una banda de datos sobre la cual contar%3")
                                                .arg(function, band->name,
                                                     bandName.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(bandName)));
                    m_aggregates.push_back(std::move(aggregate));
                    // The id is the index in m_aggregates, so entries must not be removed or
                    // reordered afterwards.
                    return static_cast<int>(m_aggregates.size() - 1);
                });
            };
            if (band->kind == TBandKind::GroupHeader && !band->condition.trimmed().isEmpty()) {
                const TReportExpression condition = TReportExpression::Parse(band->condition.trimmed());
                bindAggregates(condition);
                m_conditions.insert_or_assign(band.get(), condition);
            }
            for (const auto &object : band->objects) {
                if (object->Kind() != TReportObjectKind::Memo)
                    continue;
                const auto *memo = static_cast<const TReportMemo *>(object.get());
                try {
                    const TReportTextTemplate text = TReportTextTemplate::Parse(memo->text, memo->allowExpressions);
                    for (const TReportExpression *expression : text.Expressions())
                        bindAggregates(*expression);
                    m_templates.insert(memo, text);
                } catch (const EConvertError &error) {
                    throw EConvertError(QStringLiteral("Objeto \"%1\": %2").arg(memo->name, error.Message()));
                }
            }
        }
    }
    m_pageDef = nullptr;
}

// Picks the data band for an aggregate that names none. A data band counts itself; column bands
// and group headers count their master; a group footer goes through its header to the header's
// master; the rest take the first master band of the page. With header G1 over MasterData1, SUM(x)
// in the footer of G1 covers the rows of MasterData1.
const TReportBand *TReportLayoutEngine::defaultAggregateBand(const TReportBand &owner) const
{
    switch (owner.kind) {
    case TBandKind::MasterData:
    case TBandKind::DetailData:
        return &owner;
    case TBandKind::ColumnFooter:
    case TBandKind::ColumnHeader:
    case TBandKind::GroupHeader:
        return m_pageDef->FindBand(owner.masterBandName);
    case TBandKind::GroupFooter:
        if (const TReportBand *header = m_pageDef->FindBand(owner.masterBandName))
            return m_pageDef->FindBand(header->masterBandName);
        return nullptr;
    default:
        return m_pageDef->FirstBand(TBandKind::MasterData);
    }
}

IReportDataSource *TReportLayoutEngine::source(const QString &dataSetName) const
{
    // Every field of every row asks: the answers are kept while the report's bindings stay as they are.
    if (m_sourcesVersion != m_report.DataSourcesVersion()) {
        m_sources.clear();
        m_sourcesVersion = m_report.DataSourcesVersion();
    }
    auto known = m_sources.constFind(dataSetName);
    if (known == m_sources.constEnd())
        known = m_sources.insert(dataSetName, m_report.DataSource(dataSetName));
    IReportDataSource *found = *known;
    if (!found)
        throw EDatabaseError(QStringLiteral("El conjunto de datos \"%1\" no está asignado al informe").arg(dataSetName));
    return found;
}

// Keeps the order of the page's bands, which for group headers is the nesting order, outermost
// first. Hidden bands are left out here, so callers need not check.
QVector<const TReportBand *> TReportLayoutEngine::bandsOf(TBandKind kind, const QString &masterBandName) const
{
    QVector<const TReportBand *> found;
    for (const auto &band : m_pageDef->bands)
        if (band->kind == kind && band->visible && sameName(band->masterBandName, masterBandName))
            found.append(band.get());
    return found;
}

// ---- Running the bands ----------------------------------------------------------------------------

void TReportLayoutEngine::runPage(const TReportPage &page)
{
    m_pageDef = &page;
    m_reprint.clear();
    startPage(true);
    // Detail bands are not started here: runDataBand runs them under each printed row of their
    // master.
    for (const auto &band : page.bands)
        if (band->kind == TBandKind::MasterData && band->visible)
            runDataBand(*band);
    if (const TReportBand *summary = page.FirstBand(TBandKind::ReportSummary); summary && summary->visible)
        printBand(*summary);
    endPage(&page == m_report.Definition().pages.back().get());
}

// Joins a detail row to the current master row by comparing pairs of fields. With no master
// fields, or a master without a data set, each row is let through.
bool TReportLayoutEngine::matchesMaster(const TReportBand &detail, IReportDataSource &detailSource) const
{
    if (detail.masterFields.isEmpty())
        return true;
    const TReportBand *master = m_pageDef->FindBand(detail.masterBandName);
    if (!master || master->dataSetName.isEmpty())
        return true;
    IReportDataSource *masterSource = source(master->dataSetName);
    for (qsizetype i = 0; i < detail.masterFields.size(); ++i) {
        // A missing detail name falls back to the master's: master fields ID and YEAR with the
        // single detail field CLIENT compare CLIENT to ID and YEAR to YEAR.
        const QString detailField = detail.detailFields.value(i, detail.masterFields[i]);
        if (detailSource.value(detailField) != masterSource->value(detail.masterFields[i]))
            return false;
    }
    return true;
}

// Closes the open groups from the innermost out to index from, printing their footers. It runs
// before the next row is accumulated, so totals in the footers do not include that row.
void TReportLayoutEngine::closeGroups(const QVector<const TReportBand *> &groups, int from, int &openGroups)
{
    for (int g = openGroups - 1; g >= from; --g) {
        for (const TReportBand *footer : bandsOf(TBandKind::GroupFooter, groups[g]->name))
            printBand(*footer);
        // Done after the footers, so that a footer moved to a new page still has its reprinted
        // group header above it there.
        m_reprint.removeAll(groups[g]);
    }
    openGroups = std::min(openGroups, from);
}

// Prints the rows of one data band with its headers, groups, footers and, by recursion, its
// details. Column headers wait for the first accepted row, so a band whose data set yields none
// prints nothing. Without a data set the loop body runs once.
void TReportLayoutEngine::runDataBand(const TReportBand &band)
{
    IReportDataSource *rows = band.dataSetName.isEmpty() ? nullptr : source(band.dataSetName);
    // Called for each run of the detail band, so once per printed master row, and before First():
    // a handler can set up the data set for that master row.
    if (band.kind == TBandKind::DetailData && m_report.OnOpenDetail)
        m_report.OnOpenDetail(band);

    const QVector<const TReportBand *> headers = bandsOf(TBandKind::ColumnHeader, band.name);
    const QVector<const TReportBand *> footers = bandsOf(TBandKind::ColumnFooter, band.name);
    const QVector<const TReportBand *> groups = bandsOf(TBandKind::GroupHeader, band.name);
    const QVector<const TReportBand *> details = bandsOf(TBandKind::DetailData, band.name);
    QVector<Variant> groupValues(groups.size());
    int openGroups = 0;
    bool started = false;
    int rowsRead = 0;
    int rowsPrinted = 0;

    if (rows)
        rows->First();
    while (rows ? !rows->Eof() : !started) {
        if (rows && band.kind == TBandKind::DetailData && !matchesMaster(band, *rows)) {
            rows->Next();
            continue;
        }
        if (!started) {
            started = true;
            for (const TReportBand *header : headers) {
                printBand(*header);
                // Added only after it is printed: were it on the list already, a page break caused
                // by its own printing would print it twice.
                if (header->reprintOnNewPage)
                    m_reprint.append(header);
            }
        }
        for (int g = 0; g < groups.size(); ++g) {
            const auto condition = m_conditions.find(groups[g]);
            const Variant value = condition == m_conditions.end() ? Variant() : condition->second.Evaluate(*this);
            // The outermost group that changed decides. With two groups and rows (A, 1), (A, 2),
            // (B, 2), the second row reopens the inner group alone and the third reopens both,
            // though the inner value is the same.
            if (g < openGroups && value == groupValues[g])
                continue;
            closeGroups(groups, g, openGroups);
            for (int open = g; open < groups.size(); ++open) {
                const auto openCondition = m_conditions.find(groups[open]);
                groupValues[open] = openCondition == m_conditions.end() ? Variant() : openCondition->second.Evaluate(*this);
                printBand(*groups[open]);
                if (groups[open]->reprintOnNewPage)
                    m_reprint.append(groups[open]);
            }
            openGroups = static_cast<int>(groups.size());
            break;
        }

        // Two counts are kept: rowsRead, given to the handler, includes hidden rows; rowsPrinted,
        // shown as LINE#, does not. If the handler hides the second of three rows, the third has
        // number 3 and LINE# 2. A hidden row runs no details and enters no aggregate.
        TReportBandPrintState state{band, ++rowsRead, true, std::nullopt};
        if (m_report.OnBeforePrintBand)
            m_report.OnBeforePrintBand(state);
        if (state.visible) {
            m_line = ++rowsPrinted;
            printBand(band, state.bold);
            for (const TReportBand *detail : details)
                runDataBand(*detail);
        }
        if (!rows)
            break;
        rows->Next();
    }
    if (!started)
        return;
    closeGroups(groups, 0, openGroups);
    // The rows are over, so a page begun by a column footer no longer repeats the column headers.
    for (const TReportBand *header : headers)
        m_reprint.removeAll(header);
    // Nested details have overwritten m_line with their own counts; the column footers get this
    // band's count back.
    m_line = rowsPrinted;
    for (const TReportBand *footer : footers)
        printBand(*footer);
}

// ---- Pages ----------------------------------------------------------------------------------------

void TReportLayoutEngine::startPage(bool firstOfDefinition)
{
    handOverPages(false);
    const bool firstOfReport = m_result->PageCount() == 0;
    m_result->pages.append(TPreparedPage{});
    m_page = &m_result->pages.last();
    m_page->items.reserve(m_lastPageItems);
    m_page->size = m_pageDef->SizeMm();
    m_page->orientation = m_pageDef->orientation;
    m_y = m_pageDef->marginTop;
    const TReportBand *footer = m_pageDef->FirstBand(TBandKind::PageFooter);
    m_bottom = m_page->size.height() - m_pageDef->marginBottom - (footer && footer->visible ? footer->height : 0.0);
    m_pageHasBody = false;

    const TReportBand *title = firstOfDefinition ? m_pageDef->FirstBand(TBandKind::ReportTitle) : nullptr;
    const TReportBand *header = m_pageDef->FirstBand(TBandKind::PageHeader);
    if (title && title->visible)
        printBand(*title);
    if (header && header->visible && (header->printOnFirstPage || !firstOfReport))
        printBand(*header);
    m_pageHasBody = false;
    for (const TReportBand *band : QVector<const TReportBand *>(m_reprint))
        printBand(*band);
    m_pageHasBody = false;
}

void TReportLayoutEngine::endPage(bool last)
{
    const TReportBand *footer = m_pageDef->FirstBand(TBandKind::PageFooter);
    if (footer && footer->visible && (footer->printOnLastPage || !last)) {
        RenderedBand rendered = renderBand(*footer, std::nullopt);
        placeItems(rendered, m_page->size.height() - m_pageDef->marginBottom - rendered.height);
        resetAggregates(*footer);
    }
    m_lastPageItems = m_page->items.size();
    m_page = nullptr;
}

void TReportLayoutEngine::newPage()
{
    endPage(false);
    startPage(false);
}

void TReportLayoutEngine::printBand(const TReportBand &band, std::optional<bool> bold)
{
    RenderedBand rendered = renderBand(band, bold);
    const bool flowing = band.kind != TBandKind::PageHeader && band.kind != TBandKind::PageFooter;
    // A band that does not fit goes to a new page, unless the page holds nothing else (it would never fit).
    if (flowing && m_pageHasBody && m_y + rendered.height > m_bottom + 1e-6)
        newPage();
    placeItems(rendered, m_y);
    m_y += rendered.height;
    if (flowing)
        m_pageHasBody = true;
    if (IsDataBand(band.kind))
        accumulate(band);
    resetAggregates(band);
}

TReportLayoutEngine::RenderedBand TReportLayoutEngine::renderBand(const TReportBand &band, std::optional<bool> bold)
{
    RenderedBand rendered;
    rendered.height = band.height;
    const double left = m_pageDef->marginLeft;
    QVector<const TReportObject *> reachBottom;
    rendered.items.reserve(band.objects.size());
    reachBottom.reserve(band.objects.size());

    for (const auto &objectPtr : band.objects) {
        const TReportObject &object = *objectPtr;
        if (!object.visible)
            continue;
        TPreparedItem item;
        item.rect = QRectF(left + object.left, object.top, object.width, object.height);
        item.objectName = object.name;
        item.bandName = band.name;
        item.frame = object.frame;
        item.fill = object.fill;
        switch (object.Kind()) {
        case TReportObjectKind::Memo: {
            const auto &memo = static_cast<const TReportMemo &>(object);
            item.kind = TPreparedItem::Kind::Text;
            item.font = memo.font;
            if (bold)
                item.font.bold = *bold;
            item.text = m_templates.value(&memo).Evaluate(*this, memo.displayFormat, &item.value);
            // The page numbers are put in when the page is placed: such a text is a text.
            if (item.text.contains(kPageMark) || item.text.contains(kTotalPagesMark))
                item.value = Variant();
            if (memo.richText) {
                item.richLines = TReportTextMeasure::BreakRichLines(ParseRichText(item.text, item.font), item.font,
                                                                    memo.width - 2 * memo.gapX, memo.wordWrap);
                item.lines.clear();
                for (const TReportTextLine &line : item.richLines)
                    item.lines.append(PlainTextOf(line));
            } else {
                item.lines = TReportTextMeasure::BreakLines(item.text, item.font, memo.width - 2 * memo.gapX, memo.wordWrap);
            }
            item.text = item.lines.join(QLatin1Char('\n'));
            item.lineHeight = TReportTextMeasure::LineHeight(item.font);
            item.horzAlign = memo.horzAlign;
            item.vertAlign = memo.vertAlign;
            item.gapX = memo.gapX;
            item.gapY = memo.gapY;
            if (band.stretch && memo.stretchMode != TStretchMode::None) {
                const double needed = item.lines.size() * item.lineHeight + 2 * memo.gapY;
                item.rect.setHeight(std::max(memo.height, needed));
            }
            break;
        }
        case TReportObjectKind::Line: {
            const auto &line = static_cast<const TReportLine &>(object);
            item.kind = TPreparedItem::Kind::Line;
            item.penWidth = line.penWidth;
            item.color = line.color;
            break;
        }
        case TReportObjectKind::Shape:
            item.kind = TPreparedItem::Kind::Rectangle;
            break;
        case TReportObjectKind::Picture: {
            const auto &picture = static_cast<const TReportPicture &>(object);
            item.kind = TPreparedItem::Kind::Picture;
            item.image = pictureImage(picture);
            item.sizing = picture.sizing;
            item.center = picture.center;
            break;
        }
        }
        if (band.stretch)
            rendered.height = std::max(rendered.height, item.rect.bottom());
        rendered.items.append(std::move(item));
        reachBottom.append(band.stretch && object.stretchMode == TStretchMode::MaxHeight ? &object : nullptr);
    }
    // Cells of one line share the height of the tallest, so that their frames close the line.
    for (qsizetype i = 0; i < rendered.items.size(); ++i) {
        TPreparedItem &item = rendered.items[i];
        if (reachBottom[i])
            item.rect.setBottom(rendered.height);
        if (item.kind == TPreparedItem::Kind::Line)
            item.line = QLineF(item.rect.topLeft(), item.rect.bottomRight());
    }
    return rendered;
}

void TReportLayoutEngine::placeItems(RenderedBand &rendered, double y)
{
    for (TPreparedItem &item : rendered.items) {
        item.rect.translate(0.0, y);
        item.line.translate(0.0, y);
        // Each line and run is a piece of the text: no mark in the text, none in them.
        if (item.kind == TPreparedItem::Kind::Text && item.text.contains(kPageMark)) {
            const QString page = QString::number(m_result->PageCount());
            item.text.replace(kPageMark, page);
            for (QString &line : item.lines)
                line.replace(kPageMark, page);
            for (TReportTextLine &line : item.richLines)
                for (TReportTextRun &run : line)
                    run.text.replace(kPageMark, page);
        }
        m_page->items.append(std::move(item));
    }
    rendered.items.clear();
}

QImage TReportLayoutEngine::pictureImage(const TReportPicture &picture)
{
    if (!picture.dataSetName.isEmpty() && !picture.fieldName.isEmpty()) {
        const Variant value = FieldValue(picture.dataSetName, picture.fieldName);
        // A missing or unreadable logo leaves the box empty; it is no reason to stop the report.
        if (value.IsClear())
            return QImage();
        const QByteArray bytes = value.ToBytes();
        auto &last = m_boundPictures[&picture];
        if (last.second.isNull() || last.first != bytes)
            last = {bytes, QImage::fromData(bytes)};
        return last.second;
    }
    const auto cached = m_fixedPictures.constFind(&picture);
    if (cached != m_fixedPictures.constEnd())
        return *cached;
    QImage image;
    if (!picture.fileName.isEmpty())
        image.load(picture.fileName);
    else if (!picture.imageData.isEmpty())
        image.loadFromData(picture.imageData);
    m_fixedPictures.insert(&picture, image);
    return image;
}

void TReportLayoutEngine::handOverPages(bool all)
{
    if (!m_sink)
        return;
    const auto waits = [](const TPreparedPage &page) {
        // A text's lines and runs are pieces of it: the text alone tells.
        for (const TPreparedItem &item : page.items)
            if (item.kind == TPreparedItem::Kind::Text && item.text.contains(kTotalPagesMark))
                return true;
        return false;
    };
    int done = 0;
    for (; done < m_result->pages.size(); ++done) {
        m_holdPages = m_holdPages || (!all && waits(m_result->pages[done]));
        if (m_holdPages && !all)
            break;
        m_sink(*m_result, m_result->pages[done]);
    }
    m_result->pages.remove(0, done);
    m_result->pagesHandedOver += done;
}

void TReportLayoutEngine::resolvePageNumbers()
{
    // Runs once all pages exist. Pages already handed over held no total mark, so going through
    // the ones left is enough.
    const QString total = QString::number(m_result->PageCount());
    for (TPreparedPage &page : m_result->pages)
        for (TPreparedItem &item : page.items) {
            item.text.replace(kTotalPagesMark, total);
            for (QString &line : item.lines)
                line.replace(kTotalPagesMark, total);
            for (TReportTextLine &line : item.richLines)
                for (TReportTextRun &run : line)
                    run.text.replace(kTotalPagesMark, total);
        }
}

// ---- Aggregates -----------------------------------------------------------------------------------

void TReportLayoutEngine::accumulate(const TReportBand &band)
{
    for (const auto &aggregate : m_aggregates) {
        if (aggregate->target != &band)
            continue;
        if (!aggregate->argument) {
            ++aggregate->count;
            continue;
        }
        const Variant value = aggregate->argument->Evaluate(*this);
        // Clear values enter neither sum nor count: 10, null and 20 average 15. COUNT, handled
        // above, takes every printed row.
        if (value.IsClear())
            continue;
        const double number = value.ToDouble();
        // The first value replaces the zero left by reset(); for 5 and 8 the minimum would
        // otherwise stay 0.
        aggregate->min = aggregate->count == 0 ? number : std::min(aggregate->min, number);
        aggregate->max = aggregate->count == 0 ? number : std::max(aggregate->max, number);
        aggregate->sum += number;
        ++aggregate->count;
    }
}

void TReportLayoutEngine::resetAggregates(const TReportBand &owner)
{
    // A running value in a data band keeps counting; one shown in a footer starts again after it.
    if (IsDataBand(owner.kind))
        return;
    for (const auto &aggregate : m_aggregates)
        if (aggregate->owner == &owner)
            aggregate->reset();
}

// Without values, COUNT, SUM and AVG give zero, while MIN and MAX give null because there is no
// value to show.
Variant TReportLayoutEngine::AggregateValue(int aggregateId)
{
    const Aggregate &aggregate = *m_aggregates.at(static_cast<size_t>(aggregateId));
    if (aggregate.function == QLatin1String("COUNT"))
        return Variant(aggregate.count);
    if (aggregate.function == QLatin1String("SUM"))
        return Variant(aggregate.sum);
    if (aggregate.count == 0)
        return aggregate.function == QLatin1String("AVG") ? Variant(0.0) : Variant::Null();
    if (aggregate.function == QLatin1String("AVG"))
        return Variant(aggregate.sum / aggregate.count);
    return Variant(aggregate.function == QLatin1String("MIN") ? aggregate.min : aggregate.max);
}

// ---- Values ---------------------------------------------------------------------------------------

Variant TReportLayoutEngine::FieldValue(const QString &dataSetName, const QString &fieldName)
{
    return source(dataSetName)->value(fieldName);
}

// Looks a name up in order: the built-in names, OnGetValue, the variables set on the report, then
// those declared in the definition. The built-in names therefore cannot be redefined. DATE and
// TIME come from the moment taken at the start of Run(), so they agree on all pages.
Variant TReportLayoutEngine::IdentifierValue(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PAGE#"))
        return Variant(kPageMark);
    if (upper == QLatin1String("TOTALPAGES#"))
        return Variant(kTotalPagesMark);
    if (upper == QLatin1String("LINE#"))
        return Variant(m_line);
    if (upper == QLatin1String("DATE"))
        return Variant::FromDate(DateOf(m_now));
    if (upper == QLatin1String("TIME"))
        return Variant::FromDate(TimeOf(m_now));
    if (m_report.OnGetValue) {
        Variant value;
        m_report.OnGetValue(name, value);
        // A handler that leaves the value empty passes the name on to the variables.
        if (!value.IsEmpty())
            return value;
    }
    if (m_report.HasVariable(name))
        return m_report.Variable(name);
    if (const TReportVariable *declared = m_report.Definition().FindVariable(name))
        return Variant(declared->value);
    throw EConvertError(QStringLiteral("Variable desconocida en el informe: \"%1\"").arg(name));
}

Variant TReportLayoutEngine::CallFunction(const QString &name, const QVector<Variant> &arguments)
{
    // Registered functions come first, so one named TRIM replaces the built-in. IIF and bound
    // aggregates are handled by the expression itself and do not arrive here.
    if (const TReportFunction *function = m_report.FindFunction(name); function && function->handler)
        return function->handler(arguments);

    // Arguments are checked when they are asked for, so missing ones are an error and extra ones
    // are ignored.
    auto argument = [&](int index) -> const Variant & {
        if (index >= arguments.size())
            throw EConvertError(QStringLiteral("Faltan argumentos para la función %1 del informe").arg(name));
        return arguments[index];
    };
    const QString upper = name.toUpper();
    if (upper == QLatin1String("FORMATFLOAT"))
        return argument(1).IsClear() ? Variant(QString()) : Variant(FormatFloat(argument(0).ToString(), argument(1).ToDouble()));
    if (upper == QLatin1String("FORMATDATETIME"))
        return argument(1).IsClear() ? Variant(QString()) : Variant(FormatDateTime(argument(0).ToString(), argument(1).ToDateTime()));
    if (upper == QLatin1String("DATETOSTR"))
        return argument(0).IsClear() ? Variant(QString()) : Variant(DateToStr(argument(0).ToDateTime()));
    if (upper == QLatin1String("UPPERCASE"))
        return Variant(argument(0).DisplayText().toUpper());
    if (upper == QLatin1String("LOWERCASE"))
        return Variant(argument(0).DisplayText().toLower());
    if (upper == QLatin1String("TRIM"))
        return Variant(Trim(argument(0).DisplayText()));
    throw EConvertError(QStringLiteral("Función desconocida en el informe: \"%1\"").arg(name));
}

} // namespace zelto
