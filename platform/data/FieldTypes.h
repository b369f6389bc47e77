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
};

//! Delphi's name of a field type ("ftString", ...).
QString FieldTypeName(TFieldType type);
//! The type named by FieldTypeName, ftUnknown for an unknown name.
TFieldType FieldTypeFromName(const QString &name);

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
