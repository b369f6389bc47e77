#pragma once
// A picture: from a blob field of a data set, from a file, or kept in the definition itself
// (in that order of preference, whichever is set).

#include "platform/report/ReportObject.h"

#include <QByteArray>

namespace zelto {

class TReportPicture : public TReportObject
{
public:
    TReportPicture() = default;
    TReportPicture(QString objectName, const QRectF &rect)
    {
        name = std::move(objectName);
        SetRect(rect);
    }

    TReportObjectKind Kind() const override { return TReportObjectKind::Picture; }
    std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportPicture>(*this); }

    QString dataSetName;   //!< with fieldName: the picture is the field's bytes on the current row
    QString fieldName;
    //! An image file read when the report is prepared. Only for definitions built in code: the saved form
    //! keeps no file names (a stored definition must not reach the machine's files), and refuses one.
    QString fileName;
    QByteArray imageData;  //!< an image stored with the definition (PNG, JPEG, BMP...)
    TPictureSizing sizing = TPictureSizing::KeepAspect;
    bool center = true;
};

} // namespace zelto
