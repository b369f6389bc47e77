#pragma once
// Rows kept in memory: for lists built in code (messages, totals) and for tests.

#include "platform/report/IReportDataSource.h"

#include <QVector>

namespace zelto {

class TMemoryReportDataSource : public IReportDataSource
{
public:
    explicit TMemoryReportDataSource(QStringList fields = {}, QVector<QVector<Variant>> rows = {});

    //! Adds a row (missing trailing values are Null).
    void AppendRow(const QVector<Variant> &row);
    void Clear() { m_rows.clear(); m_current = 0; }
    int RecordCount() const { return static_cast<int>(m_rows.size()); }

    void First() override { m_current = 0; }
    void Next() override;
    bool Eof() const override { return m_current >= m_rows.size(); }
    Variant value(const QString &fieldName) const override;
    QStringList fieldNames() const override { return m_fields; }

private:
    QStringList m_fields;
    QVector<QVector<Variant>> m_rows;
    qsizetype m_current = 0;
};

} // namespace zelto
