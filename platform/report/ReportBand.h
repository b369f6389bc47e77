#pragma once
// A band: a horizontal strip of objects printed at one moment of the report (see TBandKind).

#include "platform/report/ReportObject.h"
#include "platform/report/ReportTypes.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zelto {

class TReportBand
{
public:
    TReportBand(TBandKind bandKind, QString bandName, double bandHeight);
    TReportBand(const TReportBand &) = delete;
    TReportBand &operator=(const TReportBand &) = delete;

    std::unique_ptr<TReportBand> Clone() const;

    //! Adds an object and returns it, still owned by the band.
    template <class T>
    T &Add(std::unique_ptr<T> object)
    {
        T &ref = *object;
        objects.push_back(std::move(object));
        return ref;
    }
    TReportObject *FindObject(const QString &objectName) const;
    //! Removes an object and hands it over (nullptr when there is none of that name).
    std::unique_ptr<TReportObject> TakeObject(const QString &objectName);

    TBandKind kind;
    QString name;
    double height;            //!< designed height, mm
    bool stretch = false;     //!< grow to the tallest stretching object of the row
    bool visible = true;
    QString dataSetName;      //!< data bands: the data set whose rows the band prints
    //! Detail band: its master band. Column header/footer and group header: the data band they belong to.
    //! Group footer: its group header.
    QString masterBandName;
    //! Detail band: only detail rows whose detailFields equal the master row's masterFields print
    //! (detailFields empty: the same names as masterFields). Empty: every row the detail source gives.
    QStringList masterFields;
    QStringList detailFields;
    QString condition;              //!< group header: an expression; a new group starts when its value changes
    bool reprintOnNewPage = true;   //!< column and group headers
    bool printOnFirstPage = true;   //!< page header and footer
    bool printOnLastPage = true;    //!< page header and footer
    std::vector<std::unique_ptr<TReportObject>> objects;
};

} // namespace zelto
