/*
 * Turns values, field definitions, data packets, change sets and open requests into protobuf
 * messages and back. Rows, deltas and parameters all come down to the Variant pair, which writes a
 * type code and then at most one payload slot chosen by it; the reader picks the slot from the
 * code alone, so the two switches must change together. The ToWire functions append to repeated
 * fields without clearing them, so each needs a fresh message, and one that throws leaves its
 * message partly filled.
 */
#include "platform/remote/net/WireFormat.h"

#include "platform/core/Exceptions.h"

namespace zelto::wire {

void ToWire(const Variant &value, Value &out)
{
    const int type = value.VarType();
    out.set_type(type);
    switch (type) {
    case varEmpty:
    case varNull:
        break;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
        out.set_i(value.ToInt64());
        break;
    case varUInt64:
        // Parsed from text as unsigned, then the same 64 bits go into the signed slot:
        // 18446744073709551615 travels as -1, and the cast in FromWire turns it back.
        out.set_i(static_cast<std::int64_t>(value.ToString().toULongLong()));
        break;
    case varCurrency:
        // The scaled integer travels instead of a floating-point amount, so no digit is lost to
        // rounding.
        out.set_i(value.ToCurrency().scaled);
        break;
    case varSingle: case varDouble: case varDate:
        out.set_d(value.ToDouble());
        break;
    case varBoolean:
        out.set_b(value.ToBool());
        break;
    case varOleStr: case varString: case varUString:
        out.set_s(Utf8(value.ToString()));
        break;
    case varBlob: {
        const QByteArray bytes = value.ToBytes();
        // The explicit length keeps zero bytes inside the blob; without it the data would end at
        // the first one.
        out.set_bin(bytes.constData(), static_cast<size_t>(bytes.size()));
        break;
    }
    default:
        if (value.IsArray()) {
            // Each element carries its own type code, so mixed and nested arrays work by
            // recursion. An empty array sends only its code and comes back as an empty list.
            for (const Variant &item : value.Items())
                ToWire(item, *out.add_items());
            break;
        }
        throw EDatabaseError(QStringLiteral("El valor de tipo %1 no se puede enviar al servidor de aplicaciones.").arg(type));
    }
}

Variant FromWire(const Value &value)
{
    const int type = value.type();
    switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
        // These codes share one slot, so the code goes along with the number to rebuild the same
        // integer type.
        return Variant::FromIntegerCode(type, value.i());
    case varUInt64: return Variant(static_cast<std::uint64_t>(value.i()));
    case varCurrency: return Variant(Currency::FromScaled(value.i()));
    case varSingle: return Variant::FromSingle(static_cast<float>(value.d()));
    case varDouble: return Variant(value.d());
    case varDate: return Variant::FromDate(value.d());
    case varBoolean: return Variant(value.b());
    case varOleStr: case varString: case varUString: return Variant(Text(value.s()));
    case varBlob: return Variant(QByteArray(value.bin().data(), static_cast<qsizetype>(value.bin().size())));
    case varArray | varVariant: {
        QVector<Variant> items;
        items.reserve(value.items_size());
        for (const Value &item : value.items())
            items.append(FromWire(item));
        return Variant(items);
    }
    default:
        throw EDatabaseError(QStringLiteral("El servidor de aplicaciones envió un valor de tipo desconocido (%1).").arg(type));
    }
}

void ToWire(const FieldDef &field, Field &out)
{
    out.set_name(Utf8(field.name));
    // The enum travels as its plain number, so client and server must agree on the numbering of
    // TFieldType.
    out.set_type(static_cast<int>(field.type));
    out.set_size(field.size);
    out.set_required(field.required);
    out.set_flags(static_cast<unsigned>(field.flags.toInt()));
}

FieldDef FromWire(const Field &field)
{
    FieldDef f;
    f.name = Text(field.name());
    f.type = static_cast<TFieldType>(field.type());
    f.size = field.size();
    f.required = field.required();
    f.flags = ProviderFlags::fromInt(static_cast<int>(field.flags()));
    return f;
}

namespace {
void valuesToWire(const QVector<Variant> &values, google::protobuf::RepeatedPtrField<Value> &out)
{
    out.Reserve(static_cast<int>(values.size()));
    for (const Variant &v : values)
        ToWire(v, *out.Add());
}
QVector<Variant> valuesFromWire(const google::protobuf::RepeatedPtrField<Value> &values)
{
    QVector<Variant> out;
    out.reserve(values.size());
    for (const Value &v : values)
        out.append(FromWire(v));
    return out;
}
} // namespace

void ToWire(const DataPacket &packet, Packet &out)
{
    for (const FieldDef &f : packet.fields)
        ToWire(f, *out.add_fields());
    out.mutable_rows()->Reserve(static_cast<int>(packet.rows.size()));
    // Rows carry no field names: a value belongs to the field at the same position, so the order
    // of fields and of row values must not change separately.
    for (const QVector<Variant> &row : packet.rows)
        valuesToWire(row, *out.add_rows()->mutable_values());
}

DataPacket FromWire(const Packet &packet)
{
    DataPacket p;
    for (const Field &f : packet.fields())
        p.fields.append(FromWire(f));
    p.rows.reserve(packet.rows_size());
    for (const Row &row : packet.rows())
        p.rows.append(valuesFromWire(row.values()));
    return p;
}

void ToWire(const QString &provider, const Delta &delta, int maxErrors, ApplyRequest &out)
{
    out.set_provider(Utf8(provider));
    out.set_table_name(Utf8(delta.tableName));
    out.set_max_errors(maxErrors);
    for (const FieldDef &f : delta.fields)
        ToWire(f, *out.add_fields());
    for (const zelto::DeltaRow &row : delta.rows) {
        auto *r = out.add_rows();
        r->set_kind(static_cast<int>(row.kind));
        valuesToWire(row.oldValues, *r->mutable_old_values());
        valuesToWire(row.newValues, *r->mutable_new_values());
    }
}

// Restores only the table, fields and rows; the provider and the error limit stay in the request
// for the caller to read.
Delta FromWire(const ApplyRequest &request)
{
    Delta d;
    d.tableName = Text(request.table_name());
    for (const Field &f : request.fields())
        d.fields.append(FromWire(f));
    for (const wire::DeltaRow &r : request.rows()) {
        // Checked before the cast so that no row gets a kind outside the enum; this relies on
        // Insert and Delete being its lowest and highest values. The message counts from 1: with
        // two rows already accepted, the bad one is reported as 3, and the whole delta is refused.
        if (r.kind() < zelto::DeltaRow::Insert || r.kind() > zelto::DeltaRow::Delete)
            throw EDatabaseError(QStringLiteral("El cambio %1 del envío no es una inserción, una modificación ni un borrado.")
                                     .arg(d.rows.size() + 1));
        zelto::DeltaRow row;
        row.kind = static_cast<zelto::DeltaRow::Kind>(r.kind());
        row.oldValues = valuesFromWire(r.old_values());
        row.newValues = valuesFromWire(r.new_values());
        d.rows.append(std::move(row));
    }
    return d;
}

void ToWire(const QString &provider, const QString &commandText, const ParamValues &params, OpenRequest &out)
{
    out.set_provider(Utf8(provider));
    out.set_command_text(Utf8(commandText));
    for (const ParamValue &p : params) {
        auto *w = out.add_params();
        w->set_name(Utf8(p.name));
        // The declared type travels apart from the value's own type code, so a Null parameter
        // still tells the server which type it has.
        w->set_type(static_cast<int>(p.type));
        ToWire(p.value, *w->mutable_value());
    }
}

ParamValues ParamsFromWire(const OpenRequest &request)
{
    ParamValues out;
    for (const Param &p : request.params())
        out.append(ParamValue{Text(p.name()), static_cast<TFieldType>(p.type()), FromWire(p.value())});
    return out;
}

} // namespace zelto::wire
