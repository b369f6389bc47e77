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
    //! When set, the server numbers inserted rows: this key column takes the next number among the
    //! rows that share the other key columns, taken inside the write transaction.
    QString numberColumn;
    //! When set too, one row per value of this column among those rows: inserting a second one renews
    //! the audit columns of the row there is instead.
    QString onePerColumn;
};

//! Whether a refused apply lost a race with another writer (the database was busy or the key had just
//! been taken): trying again may succeed.
bool LostWriteRace(const QVector<ApplyError> &errors);

//! Applies the rows of the delta to the table. Rows are tried in order until more than `maxErrors` are
//! refused (-1: all are tried). Returns the refused rows with the database's own message; when there is
//! any, nothing of the delta stays written.
QVector<ApplyError> ApplyDelta(QSqlDatabase &db, SqlEngine engine, const ResolveTarget &target, const Delta &delta, int maxErrors);

} // namespace zelto
