#pragma once
// A dataset as a report's data source. The report moves the dataset's own cursor, so that the
// dataset's calculated fields run for every row read and its scroll events (a detail that follows its
// master) fire as they do on screen. While a report reads, the dataset's controls are silent, and the
// cursor goes back to the record it was on when the report started.

#include "platform/data/DataSet.h"
#include "platform/report/IReportDataSource.h"

#include <QPointer>

namespace zelto {

class TDataSetReportSource : public IReportDataSource
{
public:
    //! The dataset is not owned; it may be destroyed before the source (the source then has no rows).
    explicit TDataSetReportSource(TDataSet *dataSet);

    TDataSet *DataSet() const { return m_dataSet; }

    //! A closed dataset has no rows.
    void First() override;
    void Next() override;
    bool Eof() const override;
    //! Null on a closed dataset; a field the dataset does not have fails with EDatabaseError.
    Variant value(const QString &fieldName) const override;
    QStringList fieldNames() const override;
    QString fieldLabel(const QString &fieldName) const override;
    QString fieldNumberFormat(const QString &fieldName) const override;

    void BeginRead() override;
    void EndRead() override;

private:
    bool open() const { return m_dataSet && m_dataSet->Active(); }

    QPointer<TDataSet> m_dataSet;
    TBookmark m_start;
    bool m_controlsDisabled = false;
};

} // namespace zelto
