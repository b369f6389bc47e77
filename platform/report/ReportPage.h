#pragma once
// A page of the definition: paper, orientation, margins (mm) and its bands in print order.

#include "platform/report/ReportBand.h"
#include "platform/report/ReportTypes.h"

#include <QSizeF>
#include <memory>
#include <vector>

namespace zelto {

class TReportPage
{
public:
    TReportPage() = default;
    TReportPage(const TReportPage &) = delete;
    TReportPage &operator=(const TReportPage &) = delete;

    std::unique_ptr<TReportPage> Clone() const;

    //! The sheet as printed (landscape swaps the paper's sides).
    QSizeF SizeMm() const;
    double PrintableWidth() const { return SizeMm().width() - marginLeft - marginRight; }
    double PrintableHeight() const { return SizeMm().height() - marginTop - marginBottom; }

    //! Adds a band and returns it, still owned by the page.
    TReportBand &AddBand(TBandKind kind, const QString &bandName, double height);
    TReportBand *FindBand(const QString &bandName) const;
    //! The first band of the kind (nullptr: none).
    TReportBand *FirstBand(TBandKind kind) const;
    std::unique_ptr<TReportBand> TakeBand(const QString &bandName);

    QString name = QStringLiteral("Page1");
    TPaperSize paper = TPaperSize::A4;
    TPageOrientation orientation = TPageOrientation::Portrait;
    double customWidth = 0.0;   //!< portrait width for TPaperSize::Custom, mm
    double customHeight = 0.0;
    double marginLeft = 10.0;
    double marginTop = 10.0;
    double marginRight = 10.0;
    double marginBottom = 10.0;
    std::vector<std::unique_ptr<TReportBand>> bands;
};

} // namespace zelto
