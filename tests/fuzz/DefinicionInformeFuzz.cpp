// Report definitions as stored in the database (the bytes of GN_DREPO): read, written and read again.
#include "FuzzComun.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelto::fuzz::Aceptando([&] {
        const auto definition = zelto::TReportSerializer::FromBytes(zelto::fuzz::Bytes(data, size));
        zelto::TReportSerializer::FromBytes(zelto::TReportSerializer::ToBytes(*definition));
    });
    return 0;
}
