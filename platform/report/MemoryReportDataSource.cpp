/*
 * Serves rows held in memory through a cursor that is a plain index, where an index equal to the
 * row count means the end.
 */
#include "platform/report/MemoryReportDataSource.h"

#include "platform/core/Exceptions.h"

namespace zelto {

TMemoryReportDataSource::TMemoryReportDataSource(QStringList fields, QVector<QVector<Variant>> rows)
    : m_fields(std::move(fields))
{
    for (const auto &row : rows)
        AppendRow(row);
}

void TMemoryReportDataSource::AppendRow(const QVector<Variant> &row)
{
    // With three fields, a row of five values keeps the first three and a row of one gains two
    // Nulls, so value() can index any stored row by field position.
    QVector<Variant> stored = row.mid(0, m_fields.size());
    while (stored.size() < m_fields.size())
        stored.append(Variant::Null());
    m_rows.append(stored);
}

void TMemoryReportDataSource::Next()
{
    if (m_current < m_rows.size())
        ++m_current;
}

Variant TMemoryReportDataSource::value(const QString &fieldName) const
{
    // The name is resolved before the end check, so an unknown field fails even when there are no
    // rows.
    qsizetype index = 0;
    while (index < m_fields.size() && m_fields[index].compare(fieldName, Qt::CaseInsensitive) != 0)
        ++index;
    if (index == m_fields.size())
        throw EDatabaseError(QStringLiteral("No se encontró el campo '%1'").arg(fieldName));
    if (Eof())
        return Variant::Null();
    return m_rows[m_current][index];
}

} // namespace zelto
