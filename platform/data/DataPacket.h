#pragma once
// What travels between a client dataset and its provider: metadata and rows one way, a delta of
// changed rows the other way, per-row errors back.

#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"

#include <QString>
#include <QVector>

namespace zelto {

struct FieldDef
{
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;          //!< characters for texts, 0 otherwise
    bool required = false;
    ProviderFlags flags = ProviderFlags(ProviderFlag::pfInUpdate) | ProviderFlag::pfInWhere;
};

struct DataPacket
{
    QVector<FieldDef> fields;
    QVector<QVector<Variant>> rows;   //!< one value per field, in field order; Null for a null column

    int indexOf(const QString &name) const;   //!< case-insensitive; -1 when absent
};

struct DeltaRow
{
    enum Kind { Insert, Update, Delete };
    Kind kind = Insert;
    QVector<Variant> oldValues;   //!< Update and Delete: the values as read
    QVector<Variant> newValues;   //!< Insert and Update: the values to store; in an Update, Empty
                                  //!< for a column that did not change (Null is a value: cleared)
};

struct Delta
{
    QString tableName;             //!< the table to store to; empty: the provider's own table
    QVector<FieldDef> fields;      //!< the stored (data) fields with their provider flags
    QVector<DeltaRow> rows;
};

struct ApplyError
{
    int row = -1;      //!< index into Delta::rows
    QString message;   //!< the database's own message
};

} // namespace zelto
