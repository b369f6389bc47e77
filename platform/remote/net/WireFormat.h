#pragma once
// Our values and data packets as the network service's messages, and back. A value keeps its type code,
// so a by-reference argument comes back as the same kind of value it went out as.

#include "platform/data/DataPacket.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/net/zelto_appserver.pb.h"

namespace zelto::wire {

void ToWire(const Variant &value, Value &out);
//! Fails with EDatabaseError on a type code this build does not know.
Variant FromWire(const Value &value);

void ToWire(const FieldDef &field, Field &out);
FieldDef FromWire(const Field &field);

void ToWire(const DataPacket &packet, Packet &out);
DataPacket FromWire(const Packet &packet);

void ToWire(const QString &provider, const Delta &delta, int maxErrors, ApplyRequest &out);
Delta FromWire(const ApplyRequest &request);

void ToWire(const QString &provider, const QString &commandText, const ParamValues &params, OpenRequest &out);
ParamValues ParamsFromWire(const OpenRequest &request);

inline std::string Utf8(const QString &text) { return text.toStdString(); }
inline QString Text(const std::string &text) { return QString::fromStdString(text); }

//! The metadata entry that carries the session token.
inline constexpr const char *kSessionHeader = "zelto-sesion";

} // namespace zelto::wire
