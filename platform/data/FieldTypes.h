#pragma once
// Field types and provider flags shared by the client datasets and the application server.

#include <QFlags>
#include <QString>

namespace zelto {

//! The field types the system uses (Delphi's TFieldType names).
enum class TFieldType {
    ftUnknown,
    ftString,      //!< text of a maximum length
    ftFixedChar,   //!< text of a fixed length (blank-padded by the database)
    ftWideString,
    ftMemo,        //!< long text
    ftSmallint,    //!< 16-bit integer
    ftInteger,     //!< 32-bit integer
    ftWord,        //!< unsigned 16-bit
    ftLargeint,    //!< 64-bit integer
    ftAutoInc,
    ftBoolean,
    ftFloat,       //!< double
    ftCurrency,    //!< currency (four fixed decimals)
    ftBCD,         //!< decimal, read as currency
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,        //!< binary
    ftGraphic,     //!< binary picture
    ftVariant,
    // Added after the first release (kept at the end so that the values above do not move):
    ftShortint,    //!< signed 8-bit
    ftByte,        //!< unsigned 8-bit
    ftLongWord,    //!< unsigned 32-bit
    ftSingle,      //!< float
    ftTimeStamp,   //!< date-time as the database stamps it (read as ftDateTime)
    ftWideMemo,    //!< long text
    ftFixedWideChar,
};

//! Delphi's name of a field type ("ftString", ...).
QString FieldTypeName(TFieldType type);
//! The type named by FieldTypeName, ftUnknown for an unknown name.
TFieldType FieldTypeFromName(const QString &name);

//! Texts: string, fixed char, wide string, memo, wide memo, fixed wide char.
bool IsStringFieldType(TFieldType type);
//! Long texts and binaries (memo, wide memo, blob, graphic).
bool IsBlobFieldType(TFieldType type);
//! Every integer type (smallint, integer, word, largeint, autoinc, shortint, byte, longword).
bool IsIntegerFieldType(TFieldType type);
//! Integers, float, single, currency and BCD.
bool IsNumericFieldType(TFieldType type);
//! Date, time, date-time and time stamp.
bool IsDateTimeFieldType(TFieldType type);
//! The variant type code a value of a field of this type carries (ftString: varString, ftSmallint:
//! varSmallint, ftCurrency and ftBCD: varCurrency, ftDate..ftTimeStamp: varDate, blobs: varBlob ...);
//! varVariant for ftVariant and ftUnknown.
int VarTypeOfFieldType(TFieldType type);
//! The field type that holds a value of a variant type code (varSmallint: ftSmallint, varDate:
//! ftDateTime, varString: ftString, varCurrency: ftCurrency ...); ftUnknown for Empty, Null, arrays.
TFieldType FieldTypeOfVarType(int varType);

//! How the resolver uses a column when it stores a change.
enum class ProviderFlag : unsigned {
    pfNone = 0,
    pfInUpdate = 1,   //!< written by INSERT and UPDATE
    pfInWhere = 2,    //!< locates the row (with its old value) in UPDATE and DELETE
    pfInKey = 4,      //!< part of the key
    pfHidden = 8,
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

} // namespace zelto
