#pragma once
// A dataset as a report's data source. The report moves the dataset's own cursor, so that the
// dataset's calculated fields run for every row read and its scroll events (a detail that follows its
// master) fire as they do on screen. While a report reads, the dataset's controls are silent, and the
// cursor goes back to the record it was on when the report started.

#include "platform/data/DataSet.h"
#include "platform/report/IReportDataSource.h"

#include <QPointer>

#include <functional>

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

protected:
    bool open() const { return m_dataSet && m_dataSet->Active(); }
    //! Whether EndRead puts the cursor back on the record it started on.
    bool m_restoreCursor = true;

private:
    QPointer<TDataSet> m_dataSet;
    TBookmark m_start;
    bool m_controlsDisabled = false;
};

//! A dataset that holds a report's rows one block at a time: `loadBlock(true)` opens it on the first
//! block, `loadBlock(false)` on the block after the rows read so far; each answers whether another
//! block may follow. The report reads forward only and nothing of an earlier block stays, so the
//! memory a long report takes does not grow with its rows. The cursor is not put back afterwards: the
//! rows it started on are gone.
class TDataSetBlockReportSource : public TDataSetReportSource
{
public:
    using TLoadBlock = std::function<bool(bool first)>;
    TDataSetBlockReportSource(TDataSet *dataSet, TLoadBlock loadBlock);

    void First() override;
    void Next() override;
    bool Eof() const override;

private:
    //! Past the end of a block, the next ones until a row or the last block.
    void skipEndedBlocks();

    TLoadBlock m_loadBlock;
    bool m_moreBlocks = false;
};

} // namespace zelto
