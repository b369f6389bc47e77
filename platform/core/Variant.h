#pragma once
// A tagged value with Delphi's variant semantics: Empty (unassigned) and Null differ, every value keeps
// its type code, conversions that cannot be made fail with EVariantError (or EConvertError for a text
// that does not read as a number or date), and equality follows Delphi's rules.

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

namespace zelto {

//! Delphi variant type codes (VarType), the values the system tests and stores.
enum VarTypeCode : int {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varVariant = 12,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 256,
    varUString = 258,
    varBlob = 0x0FFF,   //!< our own code for binary data (a byte array variant in Delphi)
    varArray = 0x2000,  //!< flag: a variant array of variants
};

class Variant
{
public:
    Variant() noexcept {}  //!< Empty (user-provided, so that a const Variant may be default-initialised)
    Variant(std::nullptr_t) = delete;
    Variant(bool v);
    Variant(int v);                 //!< integer (3)
    Variant(std::int64_t v);        //!< int64 (20)
    Variant(std::uint64_t v);       //!< uint64 (21)
    Variant(double v);              //!< double (5)
    Variant(Currency v);            //!< currency (6)
    Variant(const QString &v);      //!< string (256)
    Variant(const char *v);         //!< string (256), UTF-8
    Variant(const QByteArray &v);   //!< binary
    Variant(const QVector<Variant> &items);  //!< variant array

    static Variant Null();
    static Variant FromDate(TDateTime v);                 //!< date (7)
    static Variant FromSmallint(std::int16_t v);          //!< 2
    static Variant FromShortInt(std::int8_t v);           //!< 16
    static Variant FromByte(std::uint8_t v);              //!< 17
    static Variant FromWord(std::uint16_t v);             //!< 18
    static Variant FromLongWord(std::uint32_t v);         //!< 19
    static Variant FromSingle(float v);                   //!< 4
    //! A value of the given integer type code (2, 3, 16 to 21), range-checked.
    static Variant FromIntegerCode(int code, std::int64_t v);

    int VarType() const { return m_type; }
    bool IsEmpty() const { return m_type == varEmpty; }
    bool IsNull() const { return m_type == varNull; }
    //! Empty or Null (Delphi's VarIsClear/VarIsNull together).
    bool IsClear() const { return m_type == varEmpty || m_type == varNull; }
    bool IsArray() const { return m_type == (varArray | varVariant); }
    bool IsNumeric() const;     //!< an integer, floating or currency type
    bool IsOrdinal() const;     //!< an integer type
    bool IsFloat() const;       //!< single, double or currency
    bool IsString() const;      //!< string or OLE string
    bool IsDate() const { return m_type == varDate; }
    bool IsBoolean() const { return m_type == varBoolean; }
    bool IsBlob() const { return m_type == varBlob; }

    // Conversions with Delphi's rules: Empty reads as 0, "" or false; Null fails with EVariantError;
    // a text reads with the session's number and date formats, failing with EVariantError.
    std::int64_t ToInt64() const;
    int ToInt() const;          //!< fails when out of the 32-bit range
    double ToDouble() const;
    Currency ToCurrency() const;
    bool ToBool() const;
    TDateTime ToDateTime() const;
    QString ToString() const;   //!< Null fails; Empty gives ""
    QByteArray ToBytes() const;

    //! Text even for Null (""), for display and logs.
    QString DisplayText() const;

    // Variant arrays
    int ArrayHighBound() const;   //!< count - 1; -1 when not an array
    int ArrayCount() const;
    const Variant &operator[](int index) const;
    Variant &operator[](int index);
    const QVector<Variant> &Items() const;
    static Variant VarArrayCreate(int count);  //!< an array of Empty items

    //! Delphi's variant equality: Empty equals Empty (and 0 or "" after conversion); Null equals only
    //! Null; numbers compare by value whatever their codes; a number and a text compare as numbers
    //! when the text reads as one, otherwise as texts; texts are case-sensitive.
    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

    //! The name of a type code as Delphi shows it in conversion messages ("Null", "Integer", ...).
    static QString TypeName(int code);

private:
    // Kept small (56 bytes): a dataset holds one per field and row.
    int m_type = varEmpty;
    bool m_bool = false;
    union {
        std::int64_t m_int = 0;   // every integer type and the currency scaled value
        double m_double;          // single, double, date
    };
    QString m_string;
    //! A blob's bytes or an array's items, shared between copies (an array is copied on write).
    struct Extra
    {
        QByteArray bytes;
        QVector<Variant> items;
    };
    std::shared_ptr<Extra> m_extra;

    [[noreturn]] void castError(int target) const;
};

//! Delphi's VarIsNull / VarIsEmpty / VarType helpers for handlers that read like the original.
inline bool VarIsNull(const Variant &v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant &v) { return v.IsEmpty(); }
inline int VarType(const Variant &v) { return v.VarType(); }
inline Variant VarArrayOf(const QVector<Variant> &items) { return Variant(items); }
inline int VarArrayHighBound(const Variant &v) { return v.ArrayHighBound(); }

} // namespace zelto

Q_DECLARE_METATYPE(zelto::Variant)
