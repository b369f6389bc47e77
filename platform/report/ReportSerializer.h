#pragma once
// The saved form of a report definition: versioned JSON, small enough for a database blob.

#include "platform/report/ReportDefinition.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace zelto {

class TReportSerializer
{
public:
    static constexpr int CurrentVersion = 1;
    //! The largest definition read (pictures included): larger bytes are refused before parsing.
    static constexpr qsizetype MaxBytes = 32 * 1024 * 1024;

    static QByteArray ToBytes(const TReportDefinition &definition);
    //! Fails with EConvertError ("La definición del informe no es válida: ...") on bytes that are not a
    //! definition this program can read; never returns a half-read definition.
    static std::unique_ptr<TReportDefinition> FromBytes(const QByteArray &bytes);

    //! Fails with EInOutError when the file cannot be written.
    static void SaveToFile(const TReportDefinition &definition, const QString &fileName);
    //! Fails with EInOutError when the file cannot be read, EConvertError when it is not a definition.
    static std::unique_ptr<TReportDefinition> LoadFromFile(const QString &fileName);
};

} // namespace zelto
