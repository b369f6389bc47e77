#pragma once
// Values between the database driver and the client: what to bind for a variant, and the variant of
// a column value of a given client type.

#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"
#include "suite/db/Schema.h"

#include <QVariant>

namespace zelto {

//! The value to bind for a variant. `hint` is the type of the column or parameter it goes to
//! (ftUnknown: bound by the variant's own type). Empty and Null bind NULL; dates bind as the engine
//! stores them. Fails with EConvertError / EVariantError when the value does not read as the hint.
QVariant SqlFromVariant(SqlEngine engine, const Variant &value, TFieldType hint);

//! The variant of a column value read as `type`: Null for NULL, dates as date variants, currency
//! columns as Currency (exactly, from the decimal text when the driver gives one).
Variant VariantFromSql(const QVariant &value, TFieldType type);

//! Whether VariantFromSql reads this timestamp text as a date directly, without going through local
//! time (the server's own ISO shapes, away from the days the zone changes its offset). A reader that
//! would otherwise turn each timestamp into a local QDateTime (the C library's local time, behind a
//! lock every thread shares) hands such a text on as it is.
bool ReadsAsStoredText(const QString &text);

//! Currency from a decimal text ("-12.5", "1300.0000"), exactly; rounds half away from zero beyond
//! four places. Returns false when the text is not a decimal number.
bool CurrencyFromDecimalText(const QString &text, Currency &out);

} // namespace zelto
