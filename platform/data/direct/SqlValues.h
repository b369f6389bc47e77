#pragma once
// Values between Variants and Qt's SQL layer, for SDatabase and SQuery.

#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zelto {

class TParams;

//! The value as it is bound: dates as ISO text on SQLite ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss[.zzz]"),
//! as QDate/QDateTime elsewhere; Null and Empty as SQL NULL.
QVariant ToSqlValue(const Variant &value, TFieldType type, bool sqlite);
//! A column value read back as the field type (ISO date texts read as dates).
Variant FromSqlValue(const QVariant &value, TFieldType type);
//! The statement with each ":NAME" marker replaced by '?', and the marker names in order.
QString PositionalSql(const QString &sql, QStringList *names);
//! Prepares `sql` on `query`, binds the value of each marker by its name, runs it. Fails with
//! EDatabaseError carrying the database's message.
void PrepareBindExec(QSqlQuery &query, const QString &sql, const std::function<QVariant(const QString &name, int index)> &valueOf,
                     bool forwardOnly);
//! An identifier as it goes into generated SQL: bare when it is a plain name, else double-quoted
//! with inner quotes doubled.
QString SqlIdentifier(const QString &name);

} // namespace zelto
