/*
 * Keeps a page's bands in one vector whose order survives copying, adding and removing, and finds
 * them by scanning from the front, so the first match wins when names or kinds repeat.
 */
#include "platform/report/ReportPage.h"

#include "platform/report/ReportNamed.h"

#include <algorithm>

namespace zelto {

std::unique_ptr<TReportPage> TReportPage::Clone() const
{
    auto copy = std::make_unique<TReportPage>();
    copy->name = name;
    copy->paper = paper;
    copy->orientation = orientation;
    copy->customWidth = customWidth;
    copy->customHeight = customHeight;
    copy->marginLeft = marginLeft;
    copy->marginTop = marginTop;
    copy->marginRight = marginRight;
    copy->marginBottom = marginBottom;
    // Bands are held by unique_ptr, so each one is cloned and the copy shares none with this page.
    for (const auto &band : bands)
        copy->bands.push_back(band->Clone());
    return copy;
}

QSizeF TReportPage::SizeMm() const
{
    const QSizeF portrait = paper == TPaperSize::Custom ? QSizeF(customWidth, customHeight) : PaperSizeMm(paper);
    // A custom 100 x 150 sheet in landscape comes out as 150 x 100.
    return orientation == TPageOrientation::Landscape ? portrait.transposed() : portrait;
}

TReportBand &TReportPage::AddBand(TBandKind kind, const QString &bandName, double height)
{
    bands.push_back(std::make_unique<TReportBand>(kind, bandName, height));
    // The reference survives later growth of the vector, which moves the pointers and not the
    // bands.
    return *bands.back();
}

TReportBand *TReportPage::FindBand(const QString &bandName) const
{
    const auto it = FindNamed(bands, bandName);
    return it == bands.end() ? nullptr : it->get();
}

TReportBand *TReportPage::FirstBand(TBandKind kind) const
{
    const auto it = std::find_if(bands.begin(), bands.end(), [&](const auto &b) { return b->kind == kind; });
    return it == bands.end() ? nullptr : it->get();
}

std::unique_ptr<TReportBand> TReportPage::TakeBand(const QString &bandName)
{
    return TakeNamed(bands, bandName);
}

} // namespace zelto
