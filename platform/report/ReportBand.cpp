/*
 * Builds, copies and searches a band, which owns its objects through unique pointers. Looking an
 * object up leaves it in the band, while taking it passes ownership to the caller.
 */
#include "platform/report/ReportBand.h"

#include "platform/report/ReportNamed.h"

namespace zelto {

TReportBand::TReportBand(TBandKind bandKind, QString bandName, double bandHeight)
    : kind(bandKind), name(std::move(bandName)), height(bandHeight)
{
}

std::unique_ptr<TReportBand> TReportBand::Clone() const
{
    // The copy constructor is deleted, so members are copied by hand: a new one must be added here
    // or clones silently keep its default.
    auto copy = std::make_unique<TReportBand>(kind, name, height);
    copy->stretch = stretch;
    copy->visible = visible;
    copy->dataSetName = dataSetName;
    copy->masterBandName = masterBandName;
    copy->masterFields = masterFields;
    copy->detailFields = detailFields;
    copy->condition = condition;
    copy->reprintOnNewPage = reprintOnNewPage;
    copy->printOnFirstPage = printOnFirstPage;
    copy->printOnLastPage = printOnLastPage;
    // Objects are cloned one by one, in order, so editing the copy leaves this band's objects
    // alone.
    for (const auto &object : objects)
        copy->objects.push_back(object->Clone());
    return copy;
}

TReportObject *TReportBand::FindObject(const QString &objectName) const
{
    const auto it = FindNamed(objects, objectName);
    return it == objects.end() ? nullptr : it->get();
}

std::unique_ptr<TReportObject> TReportBand::TakeObject(const QString &objectName)
{
    return TakeNamed(objects, objectName);
}

} // namespace zelto
