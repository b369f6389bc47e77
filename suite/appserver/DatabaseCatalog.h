#pragma once
// What the server knows of the tables of its database: columns with their declared types, whether
// they are required, and the primary key. Read from the engine's catalog once per table and session.

#include "platform/data/FieldTypes.h"
#include "suite/db/Schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace zelto {

struct ColumnInfo
{
    QString name;              //!< as the catalog spells it
    QString declaredType;      //!< "CHAR(12)", "numeric(19,4)", ...
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;
    bool required = false;     //!< NOT NULL without a default and not filled by the database
    int keyPosition = 0;       //!< 1-based position in the primary key; 0 when not a key column
    bool autoNumber = false;   //!< numbered by the database (identity, serial, SQLite row id)
};

struct TableInfo
{
    QString name;              //!< upper case
    QVector<ColumnInfo> columns;
    QStringList keyColumns;    //!< primary key columns in key order

    const ColumnInfo *column(const QString &name) const;   //!< case-insensitive; nullptr when absent
};

//! The client type and size of a declared column type of either engine ("SMALLINT", "CHAR(12)",
//! "character varying(40)", "NUMERIC(19,4)", "timestamp without time zone", "BYTEA", ...).
TFieldType FieldTypeFromDeclared(const QString &declared, int &size);

class DatabaseCatalog
{
public:
    DatabaseCatalog(QSqlDatabase db, SqlEngine engine) : m_db(std::move(db)), m_engine(engine) {}

    //! The table, or nullptr when the database has none of that name. Fails with EDatabaseError when
    //! the catalog cannot be read.
    const TableInfo *table(const QString &name);
    void clear() { m_tables.clear(); }

private:
    std::optional<TableInfo> load(const QString &upperName);

    QSqlDatabase m_db;
    SqlEngine m_engine;
    QHash<QString, std::optional<TableInfo>> m_tables;
};

} // namespace zelto
