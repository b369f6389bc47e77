#include "platform/data/FieldTypes.h"

#include <array>
#include <utility>

namespace zelto {

namespace {
constexpr std::array<std::pair<TFieldType, const char *>, 20> kNames{{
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
}};
} // namespace

QString FieldTypeName(TFieldType type)
{
    for (const auto &[t, n] : kNames)
        if (t == type)
            return QString::fromLatin1(n);
    return QStringLiteral("ftUnknown");
}

TFieldType FieldTypeFromName(const QString &name)
{
    for (const auto &[t, n] : kNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return t;
    return TFieldType::ftUnknown;
}

} // namespace zelto
