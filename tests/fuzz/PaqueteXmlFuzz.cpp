// XML data packets (files a user loads, the server's answers): read, and what was read written and
// read again.
#include "FuzzComun.h"
#include "platform/data/DataPacketXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelto::fuzz::Aceptando([&] {
        const zelto::DataPacket packet = zelto::DataPacketFromXml(zelto::fuzz::Bytes(data, size));
        const QByteArray again = zelto::DataPacketToXml(packet);
        zelto::DataPacketFromXml(again);
    });
    return 0;
}
