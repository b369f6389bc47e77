/*
 * Looks up a packet column by name, ignoring case; the first match wins.
 */
#include "platform/data/DataPacket.h"

namespace zelto {

int DataPacket::indexOf(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace zelto
