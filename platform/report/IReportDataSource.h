#pragma once
// The cursor a report reads its rows through: our datasets, in-memory lists, anything with rows.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

namespace zelto {

class IReportDataSource
{
public:
    virtual ~IReportDataSource() = default;

    //! Moves to the first row (Eof() right after: no rows).
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    //! The current row's value of a field. An unknown field fails with EDatabaseError.
    virtual Variant value(const QString &fieldName) const = 0;
    //! The fields a designer may offer, in field order.
    virtual QStringList fieldNames() const = 0;
    //! How a reader calls a field (a printed heading); the field's name where nothing better is known.
    virtual QString fieldLabel(const QString &fieldName) const { return fieldName; }
    //! The number pattern a field is shown with ("#,##0.00"), empty for none or for a field that is no number.
    virtual QString fieldNumberFormat(const QString &fieldName) const
    {
        (void)fieldName;
        return QString();
    }

    //! Around one preparation of a report (EndRead also after an error): a dataset silences its
    //! controls while the report moves its cursor, and puts the cursor back afterwards.
    virtual void BeginRead() {}
    virtual void EndRead() {}

protected:
    IReportDataSource() = default;
};

} // namespace zelto
