#pragma once
// A writer of Access 2000-2003 databases (the Jet 4 ".mdb" format): one table with its rows, and the
// system catalog entries a reader needs to list and open it. The layout follows the published
// description of the format: 4096-byte pages, the database page with its encoded area, the table
// definition, data pages with their row offsets, page usage maps and long values (memo, OLE) on LVAL
// pages. No indexes are written; a reader scans the table.
//
// Values are checked as rows are added and the file is written only by Save(), whole or not at all.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace zelto {

enum class MdbType {
    Boolean,   //!< Yes/No (kept in the row's null mask; a null reads as No)
    Byte,      //!< 0..255
    Integer,   //!< 16-bit
    Long,      //!< 32-bit
    Currency,  //!< 64-bit, four fixed decimals; the value is qint64 × 10,000
    Single,
    Double,
    DateTime,  //!< days since 30 December 1899, the fraction the time of day
    Text,      //!< up to 255 characters
    Memo,      //!< long text
    Ole,       //!< long binary
};

struct MdbColumn
{
    QString name;
    MdbType type = MdbType::Text;
    int length = 255; //!< characters, Text only
};

//! The largest file the format holds (2 GB).
inline constexpr std::int64_t MdbMaxFileSize = std::int64_t(2) * 1024 * 1024 * 1024;

class MdbWriter
{
public:
    //! Fails with EConvertError when a name is empty or too long, names repeat, or there are no columns.
    MdbWriter(const QString &table, const QList<MdbColumn> &columns);
    ~MdbWriter();
    MdbWriter(const MdbWriter &) = delete;
    MdbWriter &operator=(const MdbWriter &) = delete;

    //! Checks one value for a column; the message of the failure when the format cannot hold it (empty
    //! when it can). Null QVariants are nulls. Text and Memo take QString, Ole QByteArray, Boolean bool,
    //! Currency qint64 (scaled), DateTime and the floating types double, the integers qint64.
    static QString CheckValue(const MdbColumn &column, const QVariant &value);

    //! The bytes a row of these values takes in the file, about (for the size check before a long export).
    static std::int64_t EstimatedRowSize(const QList<MdbColumn> &columns, const QList<QVariant> &values);

    //! Adds a row; `rowNumber` (from 1) names it in the messages. Fails with EConvertError, naming the
    //! column and the row, when a value does not fit or the row is too long for a page, and with
    //! EInOutError when the database would pass 2 GB. A failed row leaves the rows before it.
    void AddRow(const QList<QVariant> &values, int rowNumber);

    int RowCount() const;

    //! Writes the database through the safe writer (ArchivoSeguro). Fails with EInOutError (the old file, if any, untouched).
    void Save(const QString &fileName) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zelto
