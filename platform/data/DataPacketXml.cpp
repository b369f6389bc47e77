/*
 * Turns data packets into the XML text of client datasets and back. The kTypes table names the
 * field types in both directions, and valueText and parseValue are the matching pair for single
 * values. Writing puts the field definitions first and then the rows, leaving Null columns out.
 * Reading is one forward pass over the stream: the FIELD elements build the columns and a name
 * map, and the ROW elements after them look their attributes up in that map, so the metadata has
 * to come before the rows. The byte-array and file functions wrap the two stream functions.
 */
#include "platform/data/DataPacketXml.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/io/ArchivoSeguro.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace zelto {

namespace {

// Ties a field type to the (fieldtype, SUBTYPE) pair that stands for it in the XML. An empty
// subtype marks the plain type of a name, which FieldTypeFromXml falls back to.
struct TypeName
{
    TFieldType type;
    const char *name;
    const char *subtype;
};

// The first entry of a (fieldtype, SUBTYPE) pair is the one read back.
const TypeName kTypes[] = {
    {TFieldType::ftString, "string", ""},
    {TFieldType::ftFixedChar, "string", "FixedChar"},
    {TFieldType::ftVariant, "string", "Variant"},
    {TFieldType::ftWideString, "string.uni", ""},
    {TFieldType::ftFixedWideChar, "string.uni", "FixedChar"},
    {TFieldType::ftMemo, "bin.hex", "Text"},
    {TFieldType::ftWideMemo, "bin.hex", "WideText"},
    {TFieldType::ftBlob, "bin.hex", "Binary"},
    {TFieldType::ftGraphic, "bin.hex", "Graphics"},
    {TFieldType::ftShortint, "i1", ""},
    {TFieldType::ftByte, "ui1", ""},
    {TFieldType::ftSmallint, "i2", ""},
    {TFieldType::ftWord, "ui2", ""},
    {TFieldType::ftInteger, "i4", ""},
    {TFieldType::ftAutoInc, "i4", "Autoinc"},
    {TFieldType::ftLongWord, "ui4", ""},
    {TFieldType::ftLargeint, "i8", ""},
    {TFieldType::ftSingle, "r4", ""},
    {TFieldType::ftFloat, "r8", ""},
    {TFieldType::ftCurrency, "r8", "Money"},
    {TFieldType::ftBCD, "fixed", ""},
    {TFieldType::ftBoolean, "boolean", ""},
    {TFieldType::ftDate, "date", ""},
    {TFieldType::ftTime, "time", ""},
    {TFieldType::ftDateTime, "dateTime", ""},
    {TFieldType::ftTimeStamp, "dateTime", ""},
};

// Gives nullptr for a type the table lacks; the two name functions then answer "string" and no
// subtype, so such a field travels as text.
const TypeName *findType(TFieldType type)
{
    for (const TypeName &t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

// Does not return, which is why callers need no return or else after it.
[[noreturn]] void invalidPacket(const QString &why)
{
    throw EDatabaseError(QStringLiteral("Paquete de datos XML inválido: %1").arg(why));
}

// The width counts characters, so a text type that is kept as a blob gets none.
bool hasWidth(TFieldType type)
{
    return IsStringFieldType(type) && !IsBlobFieldType(type);
}

// ---- values -------------------------------------------------------------------------------------------

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The year is padded to four digits and month and day to two, so 10 May 2019 gives "20190510", the
// form parseDate tries first.
QString dateText(TDateTime dt)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(dt, y, m, d);
    return QStringLiteral("%1%2%3").arg(y, 4, 10, QLatin1Char('0')).arg(twoDigits(m), twoDigits(d));
}

// The milliseconds follow the seconds with no separator: 9:05:07 and 40 ms gives "09:05:07040".
// They need their three digits, because parseTime reads a shorter run as a decimal fraction.
QString timeText(TDateTime dt)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(dt, h, n, s, ms);
    return QStringLiteral("%1:%2:%3%4").arg(twoDigits(h), twoDigits(n), twoDigits(s))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

// The field's type picks the text form, not the type the variant happens to hold.
// WriteDataPacketXml skips Null columns before calling, so v has a value here.
QString valueText(const Variant &v, TFieldType type)
{
    switch (type) {
    case TFieldType::ftBoolean:
        return v.ToBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TFieldType::ftDate:
        return dateText(v.ToDateTime());
    case TFieldType::ftTime:
        return timeText(v.ToDateTime());
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return dateText(v.ToDateTime()) + QLatin1Char('T') + timeText(v.ToDateTime());
    // BCD fields go through Currency as well, so they carry its precision and no more.
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return v.ToCurrency().ToPlainString();
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
        // Writes the fewest digits that read back as the same double. A Single is widened first,
        // so 0.1 held as a float is written 0.10000000149011612, and toFloat in parseValue brings
        // back the same float.
        return QString::number(v.ToDouble(), 'g', QLocale::FloatingPointShortest);
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return QString::fromLatin1(v.ToBytes().toBase64());
    case TFieldType::ftMemo:
        // A memo may be held as bytes or as text. Bytes are written as they are and text is
        // encoded as UTF-8, which is what parseValue decodes.
        return QString::fromLatin1((v.IsBlob() ? v.ToBytes() : v.ToString().toUtf8()).toBase64());
    case TFieldType::ftWideMemo: {
        // Bytes are taken as UTF-8 and decoded first, so that both ways of holding the memo end in
        // the same UTF-16 output.
        const QString text = v.IsBlob() ? QString::fromUtf8(v.ToBytes()) : v.ToString();
        QByteArray bytes;
        for (const QChar c : text) {   // UTF-16 little-endian, as the format keeps wide memos
            // The low byte goes first: "ñ" (U+00F1) becomes F1 00. The loop in parseValue joins
            // the pairs in the same order.
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return QString::fromLatin1(bytes.toBase64());
    }
    default:
        if (IsIntegerFieldType(type))
            return QString::number(v.ToInt64());
        return v.ToString();
    }
}

// Works on the digits themselves, so no binary rounding gets in. "-1.23456" splits into 1 and
// "23456"; the fraction is cut to 2345, the fifth digit 6 rounds it up, and the scaled value 12346
// is negated to give -1.2346. Exponents such as "1e3" are refused.
bool parseCurrency(const QString &text, Currency &out)
{
    static const QRegularExpression rx(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const auto m = rx.match(text);
    // The pattern lets both digit groups be empty, so "", "-" and "." match it and have to be
    // refused here. "5." and ".5" pass.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    bool ok = true;
    // The conversion reports failure when the digits do not fit 64 bits.
    const std::int64_t whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong(&ok);
    if (!ok)
        return false;
    QString frac = m.captured(3);
    // Round half away from zero at the fourth place.
    const bool roundUp = frac.size() > 4 && frac[4] >= QLatin1Char('5');
    // Pads on the right, since these are decimals: "5" means 5000 ten-thousandths. The rounding
    // digit was read above because this line cuts it off.
    frac = frac.left(4).leftJustified(4, QLatin1Char('0'));
    // The magnitude is rounded before the sign is applied. A carry runs into the whole part by
    // itself: 0.99995 gives 9999 + 1 = 10000, which is 1.0000.
    std::int64_t scaled = whole * Currency::Scale + frac.toLongLong();
    if (roundUp)
        ++scaled;
    out = Currency::FromScaled(m.captured(1) == QLatin1String("-") ? -scaled : scaled);
    return true;
}

// Tries the compact form and then the dashed one. A date that does not exist, such as 20190230,
// fails both, and out is left untouched.
bool parseDate(const QString &t, TDateTime &out)
{
    QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    out = FromQDate(d);
    return true;
}

bool parseTime(const QString &t, TDateTime &out)
{
    // The seconds take exactly two digits, so in "14:30:05123" the rest, 123, falls to the
    // milliseconds even without a separator. Seconds and milliseconds may both be missing.
    static const QRegularExpression rx(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:[.,]?(\\d{1,3}))?$"));
    const auto m = rx.match(t);
    if (!m.hasMatch())
        return false;
    const int h = m.captured(1).toInt(), n = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The digits are a decimal fraction, so they are padded on the right: "14:30:05.5" means 500
    // ms, not 5.
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    // The pattern limits only the number of digits; the ranges are checked here, so 24:00 and
    // second 60 are refused.
    if (h > 23 || n > 59 || s > 59)
        return false;
    out = EncodeTime(h, n, s, ms);
    return true;
}

// Inverse of valueText for one attribute. An absent attribute does not get here, so an empty text
// on a string field is a real empty string and not Null.
Variant parseValue(const QString &text, TFieldType type, const QString &fieldName)
{
    // The declared return type lets bad() stand beside a Variant in the conditional expressions
    // below, although the call always throws.
    const auto bad = [&]() -> Variant {
        invalidPacket(QStringLiteral("valor '%1' del campo %2").arg(text, fieldName));
    };
    switch (type) {
    case TFieldType::ftBoolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return Variant(true);
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return Variant(false);
        return bad();
    }
    case TFieldType::ftDate: {
        TDateTime d = 0;
        return parseDate(text.trimmed(), d) ? Variant::FromDate(d) : bad();
    }
    case TFieldType::ftTime: {
        TDateTime d = 0;
        return parseTime(text.trimmed(), d) ? Variant::FromDate(d) : bad();
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: {
        const QString t = text.trimmed();
        const int sep = int(t.indexOf(QLatin1Char('T')));
        TDateTime d = 0, tm = 0;
        // Without a "T" the text is a date alone, which means midnight of that day.
        if (sep < 0)
            return parseDate(t, d) ? Variant::FromDate(d) : bad();
        if (!parseDate(t.left(sep), d) || !parseTime(t.mid(sep + 1), tm))
            return bad();
        // A TDateTime counts days, with the time as a fraction of a day, so the two parts are
        // simply added: noon adds 0.5.
        return Variant::FromDate(d + tm);
    }
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        Currency c;
        return parseCurrency(text, c) ? Variant(c) : bad();
    }
    case TFieldType::ftFloat: {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? Variant(d) : bad();
    }
    case TFieldType::ftSingle: {
        bool ok = false;
        const float f = text.trimmed().toFloat(&ok);
        return ok ? Variant::FromSingle(f) : bad();
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        // fromBase64 skips characters outside its alphabet instead of failing, so these cases do
        // not reach bad().
        return Variant(QByteArray::fromBase64(text.toLatin1()));
    case TFieldType::ftMemo:
        return Variant(QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())));
    case TFieldType::ftWideMemo: {
        const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
        QString s;
        // Takes two bytes at a time, low byte first; an odd byte left at the end is dropped.
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            s.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
        return Variant(s);
    }
    default:
        break;
    }
    if (IsIntegerFieldType(type)) {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            return bad();
        // A number the integer type refuses is reported like other bad values, with its text and
        // the field's name, instead of letting the conversion's own error out.
        try {
            return Variant::FromIntegerCode(VarTypeOfFieldType(type), v);
        } catch (const Exception &) {
            return bad();
        }
    }
    // Texts are kept exactly as read, without trimming, because fixed-width fields carry their
    // trailing blanks.
    return Variant(text);
}

} // namespace

QString XmlFieldTypeName(TFieldType type)
{
    const TypeName *t = findType(type);
    return t ? QString::fromLatin1(t->name) : QStringLiteral("string");
}

QString XmlFieldSubtype(TFieldType type)
{
    const TypeName *t = findType(type);
    return t ? QString::fromLatin1(t->subtype) : QString();
}

// Tries the exact pair, then the plain type of that name, then the catch-alls. ("i4", "Other")
// gives ftInteger, and an unknown name gives ftString. ftTimeStamp shares its pair with
// ftDateTime, so it comes back as ftDateTime.
TFieldType FieldTypeFromXml(const QString &fieldType, const QString &subtype)
{
    for (const TypeName &t : kTypes)
        if (fieldType.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0
            && subtype.compare(QLatin1String(t.subtype), Qt::CaseInsensitive) == 0)
            return t.type;
    // A subtype we do not know: the plain type of that name.
    for (const TypeName &t : kTypes)
        if (fieldType.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0 && *t.subtype == '\0')
            return t.type;
    // The bin.hex rows of the table all have a subtype, so the loop for plain types cannot match
    // that name; it needs its own fallback.
    if (fieldType.compare(QLatin1String("bin.hex"), Qt::CaseInsensitive) == 0)
        return TFieldType::ftBlob;
    return TFieldType::ftString;
}

// ---- writing ------------------------------------------------------------------------------------------

void WriteDataPacketXml(const DataPacket &packet, QIODevice &device)
{
    // Written straight to the device before the stream writer puts anything out, so it stays the
    // first line and carries no encoding attribute.
    device.write("<?xml version=\"1.0\" standalone=\"yes\"?>\n");
    QXmlStreamWriter w(&device);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const FieldDef &f : packet.fields) {
        // The attributes have to follow at once: the writer attaches them to the element it
        // started last.
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), f.name);
        w.writeAttribute(QStringLiteral("fieldtype"), XmlFieldTypeName(f.type));
        const QString subtype = XmlFieldSubtype(f.type);
        if (!subtype.isEmpty())
            w.writeAttribute(QStringLiteral("SUBTYPE"), subtype);
        // A size of 0 is left out, and the reader gets 0 back from the missing attribute.
        if (hasWidth(f.type) && f.size > 0)
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size));
        if (f.required)
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    w.writeEndElement();   // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement();   // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (const QVector<Variant> &row : packet.rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        // A row shorter than the field list is accepted; its missing columns are left out and so
        // read back as Null.
        for (int i = 0; i < packet.fields.size() && i < row.size(); ++i) {
            if (row[i].IsClear())
                continue;   // a Null column is left out of its row
            w.writeAttribute(packet.fields[i].name, valueText(row[i], packet.fields[i].type));
        }
    }
    w.writeEndElement();   // ROWDATA
    w.writeEndElement();   // DATAPACKET
    device.write("\n");
}

QByteArray DataPacketToXml(const DataPacket &packet)
{
    // The buffer writes directly into out, which is complete once WriteDataPacketXml returns.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    WriteDataPacketXml(packet, buffer);
    return out;
}

void SaveDataPacketToFile(const DataPacket &packet, const QString &fileName)
{
    EscribirArchivoCompleto(fileName, [&packet](QIODevice &device) { WriteDataPacketXml(packet, device); });
}

// ---- reading ------------------------------------------------------------------------------------------

DataPacket ReadDataPacketXml(QIODevice &device)
{
    QXmlStreamReader r(&device);
    DataPacket packet;
    // These flags say which section the reader is in, so a FIELD or ROW outside its own section is
    // not taken for data.
    bool sawPacket = false, inMetadata = false, inFields = false, inRows = false;
    QHash<QString, int> columnOf;   // attrname -> column (exact, then upper-cased)
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType tok = r.readNext();
        if (tok == QXmlStreamReader::EndElement) {
            const auto name = r.name();
            if (name == QLatin1String("METADATA"))
                inMetadata = false;
            else if (name == QLatin1String("FIELDS"))
                inFields = false;
            else if (name == QLatin1String("ROWDATA"))
                inRows = false;
            continue;
        }
        if (tok != QXmlStreamReader::StartElement)
            continue;
        const auto name = r.name();
        // The first element of the document has to be DATAPACKET; any other root is refused before
        // anything is read from it.
        if (!sawPacket) {
            if (name != QLatin1String("DATAPACKET"))
                invalidPacket(QStringLiteral("falta el elemento DATAPACKET"));
            sawPacket = true;
        } else if (name == QLatin1String("METADATA")) {
            inMetadata = true;
        } else if (name == QLatin1String("FIELDS") && inMetadata) {
            inFields = true;
        } else if (name == QLatin1String("FIELD") && inFields) {
            const QXmlStreamAttributes a = r.attributes();
            FieldDef def;
            def.name = a.value(QLatin1String("attrname")).toString();
            if (def.name.isEmpty())
                invalidPacket(QStringLiteral("un campo sin nombre"));
            def.type = FieldTypeFromXml(a.value(QLatin1String("fieldtype")).toString(),
                                        a.value(QLatin1String("SUBTYPE")).toString());
            // A missing or non-numeric WIDTH gives 0, which FieldDef uses for no size.
            def.size = a.value(QLatin1String("WIDTH")).toInt();
            def.required = a.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            // The exact name always goes in, while the upper-cased key is left to the field that
            // already has it. With "Cod" and "cod" each spelling finds its own column, and "COD"
            // finds the first.
            columnOf.insert(def.name, int(packet.fields.size()));
            if (!columnOf.contains(def.name.toUpper()))
                columnOf.insert(def.name.toUpper(), int(packet.fields.size()));
            packet.fields.append(def);
            // Reads on to the end tag of this element, so the main loop sees neither its content
            // nor its end.
            r.skipCurrentElement();
        } else if (name == QLatin1String("ROWDATA")) {
            inRows = true;
        } else if (name == QLatin1String("ROW") && inRows) {
            // Columns start as Null because the writer leaves Null values out. The row is as wide
            // as the field list read so far.
            QVector<Variant> row(packet.fields.size(), Variant::Null());
            for (const QXmlStreamAttribute &attr : r.attributes()) {
                const QString attrName = attr.name().toString();
                int c = columnOf.value(attrName, -1);
                if (c < 0)
                    c = columnOf.value(attrName.toUpper(), -1);
                if (c < 0)
                    continue;   // RowState and other bookkeeping attributes
                row[c] = parseValue(attr.value().toString(), packet.fields[c].type, packet.fields[c].name);
            }
            packet.rows.append(row);
            r.skipCurrentElement();
        } else {
            // Skipping the whole subtree keeps elements nested in it from being mistaken for
            // fields or rows.
            r.skipCurrentElement();   // PARAMS and anything else
        }
    }
    // Malformed XML also ends the loop, since atEnd() is true after an error. Without this check a
    // truncated document would pass as a shorter packet.
    if (r.hasError())
        invalidPacket(r.errorString());
    if (!sawPacket)
        invalidPacket(QStringLiteral("falta el elemento DATAPACKET"));
    return packet;
}

DataPacket DataPacketFromXml(const QByteArray &xml)
{
    // QBuffer wants a non-const array. The copy shares its data with xml, so it costs little.
    QByteArray copy = xml;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadDataPacketXml(buffer);
}

// A file that cannot be opened raises EInOutError, while bad content raises EDatabaseError from
// the reader.
DataPacket LoadDataPacketFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se puede abrir el archivo %1").arg(fileName));
    return ReadDataPacketXml(file);
}

} // namespace zelto
