#include "platform/report/QueuedReportSource.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

namespace zelto {

class TReportRowQueue::Reader : public IReportDataSource
{
public:
    explicit Reader(TReportRowQueue &queue) : m_queue(queue) {}

    void First() override
    {
        if (m_started)
            throw EDatabaseError(QStringLiteral("Las filas de este informe se leen una sola vez, hacia adelante."));
        m_started = true;
        m_row = 0;
        m_ended = !m_queue.takeBlock(m_block);
        skipEmptyBlocks();
    }

    void Next() override
    {
        if (m_ended)
            return;
        ++m_row;
        skipEmptyBlocks();
    }

    bool Eof() const override { return !m_started || m_ended; }

    Variant value(const QString &fieldName) const override
    {
        const int index = m_queue.m_index.value(fieldName.toUpper(), -1);
        if (index < 0)
            throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(fieldName));
        if (Eof())
            return Variant::Null();
        const QVector<Variant> &row = m_block.at(m_row);
        return index < row.size() ? row.at(index) : Variant::Null();
    }

    QStringList fieldNames() const override { return m_queue.m_fields; }
    QString fieldLabel(const QString &fieldName) const override
    {
        const int index = m_queue.m_index.value(fieldName.toUpper(), -1);
        return index < 0 ? fieldName : m_queue.m_labels.at(index);
    }
    QString fieldNumberFormat(const QString &fieldName) const override
    {
        const int index = m_queue.m_index.value(fieldName.toUpper(), -1);
        return index < 0 ? QString() : m_queue.m_formats.at(index);
    }

private:
    void skipEmptyBlocks()
    {
        while (!m_ended && m_row >= m_block.size()) {
            m_row = 0;
            m_block.clear();
            m_ended = !m_queue.takeBlock(m_block);
        }
    }

    TReportRowQueue &m_queue;
    QVector<QVector<Variant>> m_block;
    qsizetype m_row = 0;
    bool m_started = false;
    bool m_ended = false;
};

TReportRowQueue::TReportRowQueue(const IReportDataSource &fields, int maxBlocks)
    : m_fields(fields.fieldNames()), m_maxBlocks(std::max(1, maxBlocks))
{
    for (int i = 0; i < m_fields.size(); ++i) {
        m_labels << fields.fieldLabel(m_fields[i]);
        m_formats << fields.fieldNumberFormat(m_fields[i]);
        m_index.insert(m_fields[i].toUpper(), i);
    }
}

TReportRowQueue::~TReportRowQueue() = default;

bool TReportRowQueue::Push(QVector<QVector<Variant>> rows)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || int(m_blocks.size()) < m_maxBlocks; });
    if (m_closed)
        return false;
    m_blocks.push_back(std::move(rows));
    m_changed.notify_all();
    return true;
}

void TReportRowQueue::Finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

void TReportRowQueue::Fail(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    m_error = std::move(error);
    m_finished = true;
    m_changed.notify_all();
}

void TReportRowQueue::Close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_blocks.clear();
    m_changed.notify_all();
}

bool TReportRowQueue::takeBlock(QVector<QVector<Variant>> &block)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_blocks.empty() || m_finished || m_closed; });
    if (!m_blocks.empty()) {
        block = std::move(m_blocks.front());
        m_blocks.pop_front();
        m_changed.notify_all();
        return true;
    }
    // The rows pushed before an error are read first: the report stops where the reading stopped.
    if (m_error)
        std::rethrow_exception(m_error);
    return false;
}

std::unique_ptr<IReportDataSource> TReportRowQueue::Source() { return std::make_unique<Reader>(*this); }

} // namespace zelto
