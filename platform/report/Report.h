#pragma once
// A report ready to run: a definition, the data sets it reads by name, its variables, its user functions
// and the callbacks of its user. Prepare() lays it out into pages; output and preview take it from there.

#include "platform/core/Variant.h"
#include "platform/report/IReportDataSource.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportBandPrintState.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportFunction.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace zelto {

class TReport
{
public:
    TReport();
    explicit TReport(std::unique_ptr<TReportDefinition> definition);
    ~TReport();
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    TReportDefinition &Definition() { return *m_definition; }
    const TReportDefinition &Definition() const { return *m_definition; }
    void SetDefinition(std::unique_ptr<TReportDefinition> definition);
    //! Replaces the definition by the saved one; on bad bytes the current one stays (EConvertError).
    void LoadFromBytes(const QByteArray &bytes);
    QByteArray SaveToBytes() const;

    //! Binds a data set name to a source the caller keeps alive (nullptr unbinds).
    void SetDataSource(const QString &name, IReportDataSource *source);
    //! Binds a data set name to a source the report keeps.
    void SetDataSource(const QString &name, std::unique_ptr<IReportDataSource> source);
    IReportDataSource *DataSource(const QString &name) const;
    //! Changes whenever a data set name is bound or unbound (for callers that remember DataSource's answers).
    int DataSourcesVersion() const { return m_sourcesVersion; }
    QStringList DataSourceNames() const;
    QVector<IReportDataSource *> DataSources() const;

    //! A value for "[name]" when the value callback gives none.
    void SetVariable(const QString &name, const Variant &value);
    //! The value set by SetVariable; Empty when none.
    Variant Variable(const QString &name) const;
    bool HasVariable(const QString &name) const;

    //! Registers (or replaces) a function by name.
    void RegisterFunction(TReportFunction function);
    const TReportFunction *FindFunction(const QString &name) const;
    const QVector<TReportFunction> &Functions() const { return m_functions; }

    //! Asked first for every name in an expression that is not a system value; leaving `value` Empty
    //! hands the name on to SetVariable and the declared variables.
    std::function<void(const QString &name, Variant &value)> OnGetValue;
    //! Before a data band prints a row: hide the row or make it bold.
    std::function<void(TReportBandPrintState &state)> OnBeforePrintBand;
    //! Before a detail band reads its rows for the current master row: re-read the detail source here.
    std::function<void(const TReportBand &detailBand)> OnOpenDetail;
    //! When the report is shown in a preview window, before the window opens (its caption, its
    //! buttons); the window is the report's for that showing only.
    std::function<void(QWidget *previewWindow)> OnPreview;

    //! Lays the report out. Errors of the data sets and the callbacks pass through unchanged; a bad
    //! expression fails with EConvertError naming the object.
    std::unique_ptr<TPreparedReport> Prepare();
    //! Lays the report out handing each finished page to `sink` (in order) rather than holding it, so
    //! that memory does not grow with the pages; pages that show the total page count are held until
    //! it is known and handed over at the end. The result keeps the name and the count.
    using TPageSink = std::function<void(const TPreparedReport &report, const TPreparedPage &page)>;
    std::unique_ptr<TPreparedReport> Prepare(const TPageSink &sink);
    //! The checks Prepare makes before it reads a row: every group condition and memo text parsed, every
    //! aggregate bound to its band. Fails with EConvertError as Prepare would; reads no data.
    void Check();

private:
    std::unique_ptr<TReportDefinition> m_definition;
    struct Binding
    {
        QString name;
        IReportDataSource *source = nullptr;
        std::unique_ptr<IReportDataSource> owned;
    };
    std::map<QString, Binding> m_sources;  // keyed upper-case
    int m_sourcesVersion = 0;
    QMap<QString, Variant> m_variables;  // keyed upper-case
    QVector<TReportFunction> m_functions;
};

} // namespace zelto
