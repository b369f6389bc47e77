#pragma once
// Stores a delta: parameterised INSERT, UPDATE and DELETE statements that locate rows by their key
// columns, all in one transaction that is rolled back when any row is refused.

#include "platform/data/DataPacket.h"
#include "suite/appserver/DatabaseCatalog.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

namespace zelto {

struct ResolveTarget
{
    const TableInfo *table = nullptr;
    //! Columns that locate a row when the delta marks none as key (the provider's key columns).
    QStringList keyColumns;
};

//! Applies the rows of the delta to the table. Rows are tried in order until more than `maxErrors` are
//! refused (-1: all are tried). Returns the refused rows with the database's own message; when there is
//! any, nothing of the delta stays written.
QVector<ApplyError> ApplyDelta(QSqlDatabase &db, SqlEngine engine, const ResolveTarget &target, const Delta &delta, int maxErrors);

} // namespace zelto
