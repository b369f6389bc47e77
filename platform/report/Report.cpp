#include "platform/report/Report.h"

#include "platform/report/ReportLayoutEngine.h"
#include "platform/report/ReportSerializer.h"

namespace zelto {

TReport::TReport() : m_definition(std::make_unique<TReportDefinition>()) {}

TReport::TReport(std::unique_ptr<TReportDefinition> definition)
    : m_definition(definition ? std::move(definition) : std::make_unique<TReportDefinition>())
{
}

TReport::~TReport() = default;

void TReport::SetDefinition(std::unique_ptr<TReportDefinition> definition)
{
    // The old definition is destroyed here, so references taken earlier from Definition() or to
    // its bands become invalid.
    m_definition = definition ? std::move(definition) : std::make_unique<TReportDefinition>();
}

void TReport::LoadFromBytes(const QByteArray &bytes)
{
    m_definition = TReportSerializer::FromBytes(bytes);
}

QByteArray TReport::SaveToBytes() const
{
    return TReportSerializer::ToBytes(*m_definition);
}

void TReport::SetDataSource(const QString &name, IReportDataSource *source)
{
    ++m_sourcesVersion;
    if (!source) {
        m_sources.erase(name.toUpper());
        return;
    }
    Binding &binding = m_sources[name.toUpper()];
    binding.name = name;
    binding.source = source;
    binding.owned.reset();
}

void TReport::SetDataSource(const QString &name, std::unique_ptr<IReportDataSource> source)
{
    IReportDataSource *raw = source.get();
    // Ownership moves in only after this call, because the other overload clears `owned`; in the
    // opposite order it would destroy the new source.
    SetDataSource(name, raw);
    if (raw)
        m_sources[name.toUpper()].owned = std::move(source);
}

IReportDataSource *TReport::DataSource(const QString &name) const
{
    const auto it = m_sources.find(name.toUpper());
    return it == m_sources.end() ? nullptr : it->second.source;
}

QStringList TReport::DataSourceNames() const
{
    QStringList names;
    // Names come in the order of the upper-cased keys, not of binding, but spelled as last bound.
    // DataSources() follows the same order.
    for (const auto &[key, binding] : m_sources)
        names.append(binding.name);
    return names;
}

QVector<IReportDataSource *> TReport::DataSources() const
{
    QVector<IReportDataSource *> sources;
    for (const auto &[key, binding] : m_sources)
        sources.append(binding.source);
    return sources;
}

void TReport::SetVariable(const QString &name, const Variant &value)
{
    m_variables.insert(name.toUpper(), value);
}

Variant TReport::Variable(const QString &name) const
{
    return m_variables.value(name.toUpper());
}

bool TReport::HasVariable(const QString &name) const
{
    return m_variables.contains(name.toUpper());
}

void TReport::RegisterFunction(TReportFunction function)
{
    for (TReportFunction &existing : m_functions)
        if (existing.name.compare(function.name, Qt::CaseInsensitive) == 0) {
            // Replaced in place, so the function keeps its position in Functions().
            existing = std::move(function);
            return;
        }
    m_functions.append(std::move(function));
}

const TReportFunction *TReport::FindFunction(const QString &name) const
{
    for (const TReportFunction &function : m_functions)
        if (function.name.compare(name, Qt::CaseInsensitive) == 0)
            return &function;
    // A found function is returned as a pointer into the list, which a later RegisterFunction may
    // move or overwrite.
    return nullptr;
}

std::unique_ptr<TPreparedReport> TReport::Prepare()
{
    TReportLayoutEngine engine(*this);
    return engine.Run();
}

std::unique_ptr<TPreparedReport> TReport::Prepare(const TPageSink &sink)
{
    TReportLayoutEngine engine(*this, sink);
    return engine.Run();
}

void TReport::Check()
{
    TReportLayoutEngine engine(*this);
    engine.Compile();
}

} // namespace zelto
