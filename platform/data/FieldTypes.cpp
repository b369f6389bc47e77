/*
 * Classifies column types and translates them to and from names and variant type codes, using
 * plain lookups that keep no state. One table serves both name directions, while the category
 * tests and the two code mappings spell out their own lists of types. A type added to the enum
 * therefore has to be placed by hand in the table, in the tests it belongs to and in the switches.
 * Several types share one variant code, so a trip to the code and back can return a more general
 * type than the one that went in.
 */
#include "platform/data/FieldTypes.h"

#include "platform/core/Variant.h"

#include <array>
#include <utility>

namespace zelto {

namespace {
// Both name lookups walk this table and match on the pair, so its order need not follow the enum.
// The size is written out: a further entry fails to compile until 27 is raised, and a size larger
// than the list would leave pairs with a null name pointer.
constexpr std::array<std::pair<TFieldType, const char *>, 27> kNames{{
    {TFieldType::ftUnknown, "ftUnknown"},   {TFieldType::ftString, "ftString"},
    {TFieldType::ftFixedChar, "ftFixedChar"}, {TFieldType::ftWideString, "ftWideString"},
    {TFieldType::ftMemo, "ftMemo"},         {TFieldType::ftSmallint, "ftSmallint"},
    {TFieldType::ftInteger, "ftInteger"},   {TFieldType::ftWord, "ftWord"},
    {TFieldType::ftLargeint, "ftLargeint"}, {TFieldType::ftAutoInc, "ftAutoInc"},
    {TFieldType::ftBoolean, "ftBoolean"},   {TFieldType::ftFloat, "ftFloat"},
    {TFieldType::ftCurrency, "ftCurrency"}, {TFieldType::ftBCD, "ftBCD"},
    {TFieldType::ftDate, "ftDate"},         {TFieldType::ftTime, "ftTime"},
    {TFieldType::ftDateTime, "ftDateTime"}, {TFieldType::ftBlob, "ftBlob"},
    {TFieldType::ftGraphic, "ftGraphic"},   {TFieldType::ftVariant, "ftVariant"},
    {TFieldType::ftShortint, "ftShortint"}, {TFieldType::ftByte, "ftByte"},
    {TFieldType::ftLongWord, "ftLongWord"}, {TFieldType::ftSingle, "ftSingle"},
    {TFieldType::ftTimeStamp, "ftTimeStamp"}, {TFieldType::ftWideMemo, "ftWideMemo"},
    {TFieldType::ftFixedWideChar, "ftFixedWideChar"},
}};
} // namespace

QString FieldTypeName(TFieldType type)
{
    for (const auto &[t, n] : kNames)
        if (t == type)
            return QString::fromLatin1(n);
    // Reached by a value outside the table, such as an integer cast to the enum; the result can't
    // be told from a real ftUnknown.
    return QStringLiteral("ftUnknown");
}

TFieldType FieldTypeFromName(const QString &name)
{
    // The whole name has to match, prefix included, but case is ignored: "FTMEMO" gives ftMemo,
    // while "Memo" falls through to ftUnknown.
    for (const auto &[t, n] : kNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return t;
    return TFieldType::ftUnknown;
}

bool IsStringFieldType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
    case TFieldType::ftMemo: case TFieldType::ftWideMemo: case TFieldType::ftFixedWideChar:
        return true;
    default:
        return false;
    }
}

// Overlaps with IsStringFieldType: ftMemo and ftWideMemo answer true to both, ftBlob and ftGraphic
// only to this one. Code that branches on both tests depends on which it asks first.
bool IsBlobFieldType(TFieldType type)
{
    return type == TFieldType::ftMemo || type == TFieldType::ftWideMemo || type == TFieldType::ftBlob
        || type == TFieldType::ftGraphic;
}

bool IsIntegerFieldType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftLargeint: case TFieldType::ftAutoInc: case TFieldType::ftShortint:
    case TFieldType::ftByte: case TFieldType::ftLongWord:
        return true;
    default:
        return false;
    }
}

// Builds on the integer test, so a type added there counts as numeric too. ftBoolean is in
// neither.
bool IsNumericFieldType(TFieldType type)
{
    return IsIntegerFieldType(type) || type == TFieldType::ftFloat || type == TFieldType::ftSingle
        || type == TFieldType::ftCurrency || type == TFieldType::ftBCD;
}

bool IsDateTimeFieldType(TFieldType type)
{
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime
        || type == TFieldType::ftTimeStamp;
}

int VarTypeOfFieldType(TFieldType type)
{
    // There is no default label, so a compiler that checks enum switches can report a type left
    // out here. The return after the switch covers values outside the enum.
    switch (type) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
    case TFieldType::ftMemo: case TFieldType::ftWideMemo: case TFieldType::ftFixedWideChar:
        return varString;
    case TFieldType::ftSmallint: return varSmallint;
    case TFieldType::ftInteger: case TFieldType::ftAutoInc: return varInteger;
    case TFieldType::ftWord: return varWord;
    case TFieldType::ftLargeint: return varInt64;
    case TFieldType::ftShortint: return varShortInt;
    case TFieldType::ftByte: return varByte;
    case TFieldType::ftLongWord: return varLongWord;
    case TFieldType::ftBoolean: return varBoolean;
    case TFieldType::ftFloat: return varDouble;
    case TFieldType::ftSingle: return varSingle;
    case TFieldType::ftCurrency: case TFieldType::ftBCD: return varCurrency;
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return varDate;
    case TFieldType::ftBlob: case TFieldType::ftGraphic: return varBlob;
    case TFieldType::ftUnknown: case TFieldType::ftVariant: return varVariant;
    }
    return varVariant;
}

// Not an exact inverse of VarTypeOfFieldType: ftDate becomes varDate and comes back as ftDateTime,
// ftAutoInc comes back as ftInteger, and ftMemo as ftString. Keep the declared type where that
// difference matters.
TFieldType FieldTypeOfVarType(int varType)
{
    switch (varType) {
    case varSmallint: return TFieldType::ftSmallint;
    case varInteger: return TFieldType::ftInteger;
    case varSingle: return TFieldType::ftSingle;
    case varDouble: return TFieldType::ftFloat;
    case varCurrency: return TFieldType::ftCurrency;
    case varDate: return TFieldType::ftDateTime;
    case varOleStr: case varString: case varUString: return TFieldType::ftString;
    case varBoolean: return TFieldType::ftBoolean;
    case varShortInt: return TFieldType::ftShortint;
    case varByte: return TFieldType::ftByte;
    case varWord: return TFieldType::ftWord;
    case varLongWord: return TFieldType::ftLongWord;
    // The enum has no unsigned 64-bit type, so both 64-bit codes share this one.
    case varInt64: case varUInt64: return TFieldType::ftLargeint;
    case varBlob: return TFieldType::ftBlob;
    default: return TFieldType::ftUnknown;
    }
}

} // namespace zelto
