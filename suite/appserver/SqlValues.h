#pragma once
// Values between the database driver and the client: what to bind for a variant, and the variant of
// a column value of a given client type.

#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"
#include "suite/db/Schema.h"

#include <QSqlQuery>
#include <QVariant>
#include <QVector>

namespace zelto {

//! The value to bind for a variant. `hint` is the type of the column or parameter it goes to
//! (ftUnknown: bound by the variant's own type). Empty and Null bind NULL; dates bind as the engine
//! stores them. Fails with EConvertError / EVariantError when the value does not read as the hint.
QVariant SqlFromVariant(SqlEngine engine, const Variant &value, TFieldType hint);

//! The variant of a column value read as `type`: Null for NULL, dates as date variants, currency
//! columns as Currency (exactly, from the decimal text when the driver gives one).
Variant VariantFromSql(const QVariant &value, TFieldType type);

//! Reads the columns of a query's rows as the engine stores them. Qt's PostgreSQL driver turns each
//! timestamp into a local date-time, through the C library's local time behind a lock shared by every
//! thread; a timestamp column is read here as the text the server sent instead (VariantFromSql reads
//! it as the same date), every other column as the driver gives it.
class StoredRowReader
{
public:
    //! For the query just executed (its record known).
    StoredRowReader(const QSqlQuery &query, SqlEngine engine);
    //! The value of `column` in the query's current row.
    QVariant value(const QSqlQuery &query, int column) const;

private:
    QVector<bool> m_text;  //!< the columns read as their stored text
};

//! Currency from a decimal text ("-12.5", "1300.0000"), exactly; rounds half away from zero beyond
//! four places. Returns false when the text is not a decimal number.
bool CurrencyFromDecimalText(const QString &text, Currency &out);

} // namespace zelto
