#pragma once
// The providers the server publishes: a name, the table its rows are stored to and its key columns.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zelto {

struct ProviderDef
{
    QString name;
    //! The table deltas are stored to; empty for free-query providers, which store to the table the
    //! delta names or, failing that, the first table of the last command text opened on them.
    QString table;
    QStringList keyColumns;   //!< empty: the table's primary key
    bool readOnly = false;    //!< lookups: opening only
    //! The program's own records: inserts, edits and deletes need the user's permission letters.
    bool checksRights = false;
    //! The server numbers inserted rows in this key column (see ResolveTarget::numberColumn), and
    //! keeps one row per value of `onePerColumn`: reports run at once by several users record one
    //! consultation per employee and date.
    QString numberColumn = {};
    QString onePerColumn = {};
};

//! Every provider, in a fixed order.
const QVector<ProviderDef> &ProviderDefinitions();
//! The provider of that name (case-insensitive), or nullptr.
const ProviderDef *FindProvider(const QString &name);

//! The tables of the providers that check the permission letters (the program's own records).
bool IsRightsCheckedTable(const QString &upperName);
//! Tables no client statement may read: the users' password hashes and the session hashes.
bool IsUnreadableTable(const QString &upperName);
//! Tables no client may write: the security tables (users, their companies and permissions, session
//! texts and program entries), which only the server and the administration change.
bool IsUnwritableTable(const QString &upperName);

//! Counts the rows of a query (a provider's open, EjecutarSQL) as they are read, and refuses it
//! (EDatabaseError) as soon as they pass the bounds: before the rest is read into memory.
class ResultMeter
{
public:
    //! `query` names it for the clerk ("La consulta del proveedor X"); `rows` and `bytes` 0: no bound.
    ResultMeter(const QString &query, qint64 rows, qint64 bytes) : m_query(query), m_maxRows(rows), m_maxBytes(bytes) {}
    //! One more row read; fails when it is one too many.
    void add(const QVector<QVariant> &row);
    //! The same for a row of `columns` values whose texts and blobs hold `payload` bytes (PayloadOf).
    void addRow(qsizetype columns, qint64 payload);
    //! The bytes a value's text or blob holds (0 for any other value).
    static qint64 PayloadOf(const QVariant &value);
    qint64 bytes() const { return m_bytes; }

private:
    QString m_query;
    qint64 m_maxRows;
    qint64 m_maxBytes;
    qint64 m_rows = 0;
    qint64 m_bytes = 0;
};

} // namespace zelto
