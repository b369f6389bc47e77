#pragma once
// The XML data-packet format of client datasets (SaveToFile / LoadFromFile, the XML export of the master
// form, the error texts of the process log), usable by the server side too.
//
//   <?xml version="1.0" standalone="yes"?>          (no encoding attribute: UTF-8, the XML default)
//   <DATAPACKET Version="2.0">
//    <METADATA>
//     <FIELDS>
//      <FIELD attrname="COD_EMPR" fieldtype="i2" required="true"/>
//      <FIELD attrname="NRO_CONT" fieldtype="string" SUBTYPE="FixedChar" WIDTH="12"/>
//      ...
//     </FIELDS>
//     <PARAMS/>
//    </METADATA>
//    <ROWDATA>
//     <ROW COD_EMPR="1" NRO_CONT="A-1         "/>
//    </ROWDATA>
//   </DATAPACKET>
//
// Field types (fieldtype, SUBTYPE):
//   ftString "string" WIDTH; ftFixedChar "string" SUBTYPE="FixedChar" WIDTH; ftWideString "string.uni"
//   WIDTH; ftFixedWideChar "string.uni" SUBTYPE="FixedChar"; ftMemo "bin.hex" SUBTYPE="Text";
//   ftWideMemo "bin.hex" SUBTYPE="WideText"; ftBlob "bin.hex" SUBTYPE="Binary"; ftGraphic "bin.hex"
//   SUBTYPE="Graphics"; ftShortint "i1"; ftByte "ui1"; ftSmallint "i2"; ftWord "ui2"; ftInteger "i4";
//   ftAutoInc "i4" SUBTYPE="Autoinc"; ftLongWord "ui4"; ftLargeint "i8"; ftSingle "r4"; ftFloat "r8";
//   ftCurrency "r8" SUBTYPE="Money"; ftBCD "fixed" (read as currency); ftBoolean "boolean";
//   ftDate "date"; ftTime "time"; ftDateTime and ftTimeStamp "dateTime"; ftVariant "string" SUBTYPE="Variant".
//   required="true" marks a required field. Extra FIELD attributes written: none else.
// Values (attribute text; a Null column is left out of its ROW, an empty text is attrname=""):
//   texts as they are (UTF-8, XML-escaped; accents kept; fixed texts with their blanks); integers in
//   decimal; floats with "." and up to 17 significant digits (exact round trip); currency as plain decimal
//   with "." (Currency::ToPlainString, exact); Booleans "TRUE"/"FALSE"; date "yyyyMMdd"; time
//   "hh:mm:sszzz"; dateTime "yyyyMMddThh:mm:sszzz" (24 hours, milliseconds as three digits:
//   "20190510T14:30:05123"); blobs and memos base64 (Delphi writes bin.hex values as base64).
// Reading also accepts "yyyy-MM-dd", "yyyy-MM-ddThh:mm:ss[.zzz]" and "TRUE"/"true"/"1"; a field type
// it does not know is read as text.

#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace zelto {

//! The packet as XML text (UTF-8).
QByteArray DataPacketToXml(const DataPacket &packet);
//! Fails with EDatabaseError "Paquete de datos XML inválido: %s" on malformed input.
DataPacket DataPacketFromXml(const QByteArray &xml);

void WriteDataPacketXml(const DataPacket &packet, QIODevice &device);
DataPacket ReadDataPacketXml(QIODevice &device);

//! Fails with EInOutError "No se puede crear el archivo %s" / "No se puede abrir el archivo %s".
void SaveDataPacketToFile(const DataPacket &packet, const QString &fileName);
DataPacket LoadDataPacketFromFile(const QString &fileName);

//! The format's names of a field type ("i2", "string", ...) and SUBTYPE ("" when none).
QString XmlFieldTypeName(TFieldType type);
QString XmlFieldSubtype(TFieldType type);
TFieldType FieldTypeFromXml(const QString &fieldType, const QString &subtype);

} // namespace zelto
