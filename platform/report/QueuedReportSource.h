#pragma once
// Rows handed from the thread that reads and computes them to a report laid out on another thread, so
// that the two work at the same time. The producer pushes blocks of rows (every field's value, in the
// order of the fields given at the start); the report reads them forward only. At most a few blocks
// wait at a time, so the reading never runs far ahead of the pages and memory stays flat.
//
// The field names, headings and number formats are taken once, on the producer's thread, from a
// source that describes the same fields; nothing of it is asked across threads afterwards.

#include "platform/report/IReportDataSource.h"

#include <QHash>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace zelto {

class TReportRowQueue
{
public:
    //! `fields` describes the rows' fields (names, headings, formats); `maxBlocks` blocks may wait.
    explicit TReportRowQueue(const IReportDataSource &fields, int maxBlocks = 2);
    ~TReportRowQueue();
    TReportRowQueue(const TReportRowQueue &) = delete;
    TReportRowQueue &operator=(const TReportRowQueue &) = delete;

    // ---- The producer's side -------------------------------------------------------------------------
    //! Hands over a block (each row one value per field, in field order); waits while the queue is
    //! full. False when the reader stopped (Close): the producer should stop too.
    bool Push(QVector<QVector<Variant>> rows);
    //! No more rows: the report ends after the ones pushed.
    void Finish();
    //! The rows cannot be read: the report stops with this error at its next read.
    void Fail(std::exception_ptr error);

    // ---- The report's side ---------------------------------------------------------------------------
    //! The rows as the report reads them; the queue must outlive it.
    std::unique_ptr<IReportDataSource> Source();
    //! The reader stops (its layout failed or ended early): a waiting or later Push answers false.
    void Close();

private:
    class Reader;
    //! The next block for the reader: false at the end; rethrows the producer's error.
    bool takeBlock(QVector<QVector<Variant>> &block);

    QStringList m_fields;
    QStringList m_labels;
    QStringList m_formats;
    QHash<QString, int> m_index;   //!< upper-cased field name → position
    int m_maxBlocks;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QVector<QVector<Variant>>> m_blocks;
    bool m_finished = false;
    bool m_closed = false;
    std::exception_ptr m_error;
};

} // namespace zelto
