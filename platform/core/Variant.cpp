#include "platform/core/Variant.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

#include <cmath>
#include <limits>

namespace zelto {

namespace {

// Delphi rounds a floating value to an integer with banker's rounding when a variant changes type.
std::int64_t roundHalfEven(double v, bool &ok)
{
    // The limit is the double 2^63, the first value past the int64 range. The test must come
    // before the cast, because casting NaN, an infinity or an out-of-range double is undefined
    // behaviour. It is strict on both sides, so exactly -2^63 is refused too.
    ok = std::isfinite(v) && v < 9.2233720368547758e18 && v > -9.2233720368547758e18;
    if (!ok)
        return 0;
    // nearbyint follows the current floating-point rounding mode, and the default mode sends ties
    // to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(v));
}

const Variant &emptyVariant()
{
    static const Variant empty{};
    return empty;
}

} // namespace

// A dataset holds one variant per field and row: its size is the datasets' memory.
static_assert(sizeof(Variant) <= 56, "a variant grew");

Variant::Variant(bool v) : m_type(varBoolean), m_bool(v) {}
Variant::Variant(int v) : m_type(varInteger), m_int(v) {}
Variant::Variant(std::int64_t v) : m_type(varInt64), m_int(v) {}
Variant::Variant(std::uint64_t v) : m_type(varUInt64), m_int(static_cast<std::int64_t>(v)) {}
Variant::Variant(double v) : m_type(varDouble), m_double(v) {}
Variant::Variant(Currency v) : m_type(varCurrency), m_int(v.scaled) {}
Variant::Variant(const QString &v) : m_type(varString), m_string(v) {}
Variant::Variant(const char *v) : m_type(varString), m_string(QString::fromUtf8(v)) {}
Variant::Variant(const QByteArray &v) : m_type(varBlob), m_extra(std::make_shared<Extra>(Extra{v, {}})) {}
Variant::Variant(const QVector<Variant> &items)
    : m_type(varArray | varVariant), m_extra(std::make_shared<Extra>(Extra{{}, items}))
{
}

Variant Variant::Null()
{
    Variant v;
    v.m_type = varNull;
    return v;
}

Variant Variant::FromDate(TDateTime d)
{
    Variant v(d);
    v.m_type = varDate;
    return v;
}

// Checks the value against the range of the code, then builds an int64 variant and changes its
// code. With varByte, 255 passes and 256 throws the overflow error; a code that is not an integer
// type throws before any range test.
Variant Variant::FromIntegerCode(int code, std::int64_t value)
{
    std::int64_t lo = 0, hi = 0;
    switch (code) {
    case varSmallint: lo = -32768; hi = 32767; break;
    case varInteger: lo = std::numeric_limits<std::int32_t>::min(); hi = std::numeric_limits<std::int32_t>::max(); break;
    case varShortInt: lo = -128; hi = 127; break;
    case varByte: lo = 0; hi = 255; break;
    case varWord: lo = 0; hi = 65535; break;
    case varLongWord: lo = 0; hi = 4294967295LL; break;
    case varInt64: lo = std::numeric_limits<std::int64_t>::min(); hi = std::numeric_limits<std::int64_t>::max(); break;
    // The parameter is signed, so the upper limit is the int64 maximum; larger unsigned values
    // enter through the std::uint64_t constructor.
    case varUInt64: lo = 0; hi = std::numeric_limits<std::int64_t>::max(); break;
    default:
        throw EVariantError(QStringLiteral("Tipo de variante no válido"));
    }
    if (value < lo || value > hi)
        throw EVariantError(QStringLiteral("Desbordamiento en la operación con variantes"));
    Variant v(value);
    v.m_type = code;
    return v;
}

Variant Variant::FromSmallint(std::int16_t v) { return FromIntegerCode(varSmallint, v); }
Variant Variant::FromShortInt(std::int8_t v) { return FromIntegerCode(varShortInt, v); }
Variant Variant::FromByte(std::uint8_t v) { return FromIntegerCode(varByte, v); }
Variant Variant::FromWord(std::uint16_t v) { return FromIntegerCode(varWord, v); }
Variant Variant::FromLongWord(std::uint32_t v) { return FromIntegerCode(varLongWord, v); }

Variant Variant::FromSingle(float f)
{
    // Widening keeps the float's exact value, not its decimal spelling: FromSingle(0.1f) does not
    // equal Variant(0.1), since operator== compares the two as doubles.
    Variant v(static_cast<double>(f));
    v.m_type = varSingle;
    return v;
}

bool Variant::IsOrdinal() const
{
    // The codes listed here must be those that keep their value in m_int as a plain integer,
    // because callers read m_int directly after this test. Currency is left out since its m_int is
    // scaled, and Boolean since it lives in m_bool.
    switch (m_type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsFloat() const { return m_type == varSingle || m_type == varDouble || m_type == varCurrency; }
bool Variant::IsNumeric() const { return IsOrdinal() || IsFloat(); }
bool Variant::IsString() const { return m_type == varString || m_type == varOleStr || m_type == varUString; }

QString Variant::TypeName(int code)
{
    // The flag is removed before the recursive call, so varArray | varVariant gives "Array
    // Variant".
    if (code & varArray)
        return QStringLiteral("Array ") + TypeName(code & ~varArray);
    switch (code) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    case varBlob: return QStringLiteral("Blob");
    default: return QStringLiteral("Unknown");
    }
}

// Does not return, which is why the conversions can end with this call and have no return value
// after it.
void Variant::castError(int target) const
{
    throw EVariantError(QStringLiteral("No se pudo convertir la variante de tipo (%1) al tipo (%2)")
                            .arg(TypeName(m_type), TypeName(target)));
}

std::int64_t Variant::ToInt64() const
{
    bool ok = true;
    switch (m_type) {
    case varEmpty: return 0;
    case varBoolean: return m_bool ? -1 : 0;
    case varCurrency: {
        // Banker's rounding on the exact scaled value.
        const std::int64_t q = m_int / Currency::Scale, r = m_int % Currency::Scale;
        // Doubling the remainder compares it with half a unit without fractions. For 2.5 the
        // quotient 2 is even and stays; for 3.5 the quotient 3 is odd and becomes 4. The direction
        // comes from the sign of r, because q is 0 for an amount such as -0.7, which must give -1.
        const std::int64_t twice = 2 * (r < 0 ? -r : r);
        if (twice > Currency::Scale || (twice == Currency::Scale && (q % 2 != 0)))
            return r < 0 ? q - 1 : q + 1;
        return q;
    }
    case varSingle: case varDouble: case varDate: {
        const std::int64_t v = roundHalfEven(m_double, ok);
        if (!ok)
            castError(varInt64);
        return v;
    }
    default:
        break;
    }
    if (IsOrdinal())
        return m_int;
    if (IsString()) {
        // A whole number is read as an integer first so that no digits are lost:
        // "9007199254740993" would become 9007199254740992 as a double. Other text is read as a
        // decimal and rounded half to even.
        const QString t = Trim(m_string);
        bool okInt = false;
        const qlonglong v = t.toLongLong(&okInt);
        if (okInt)
            return v;
        double d = 0;
        if (TryStrToFloat(t, d)) {
            const std::int64_t r = roundHalfEven(d, ok);
            if (ok)
                return r;
        }
    }
    castError(varInt64);
}

int Variant::ToInt() const
{
    std::int64_t v = 0;
    try {
        v = ToInt64();
    } catch (const EVariantError &) {
        castError(varInteger);   // the message names the type asked for
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        castError(varInteger);
    return static_cast<int>(v);
}

double Variant::ToDouble() const
{
    switch (m_type) {
    case varEmpty: return 0.0;
    case varBoolean: return m_bool ? -1.0 : 0.0;
    case varCurrency: return Currency::FromScaled(m_int).ToDouble();
    case varSingle: case varDouble: case varDate: return m_double;
    // Must come before the IsOrdinal branch, which also accepts this code and would turn values
    // above the int64 maximum into negative ones.
    case varUInt64: return static_cast<double>(static_cast<std::uint64_t>(m_int));
    default: break;
    }
    if (IsOrdinal())
        return static_cast<double>(m_int);
    if (IsString()) {
        double d = 0;
        if (TryStrToFloat(m_string, d))
            return d;
    }
    castError(varDouble);
}

Currency Variant::ToCurrency() const
{
    if (m_type == varCurrency)
        return Currency::FromScaled(m_int);
    if (IsOrdinal()) {
        // The limit is the int64 maximum divided by ten thousand and truncated, which leaves room
        // for currency's four decimals. One more, 922337203685478, would overflow when scaled.
        if (m_int > 922337203685477LL || m_int < -922337203685477LL)
            castError(varCurrency);
        return Currency::FromInt(m_int);
    }
    // Stays outside the try, so a Null or unreadable text reports Double as the target type; an
    // amount that FromDouble refuses reports Currency.
    const double d = ToDouble();
    try {
        return Currency::FromDouble(d);
    } catch (const EConvertError &) {
        castError(varCurrency);
    }
}

bool Variant::ToBool() const
{
    switch (m_type) {
    case varEmpty: return false;
    case varBoolean: return m_bool;
    case varCurrency: return m_int != 0;
    case varSingle: case varDouble: case varDate: return m_double != 0.0;
    default: break;
    }
    if (IsOrdinal())
        return m_int != 0;
    if (IsString()) {
        // The words are tried before the number, ignoring case and outer spaces. Text such as "-1"
        // is then true and "0" false, and anything else fails.
        const QString t = Trim(m_string);
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (TryStrToFloat(t, d))
            return d != 0.0;
    }
    castError(varBoolean);
}

TDateTime Variant::ToDateTime() const
{
    if (m_type == varDate || m_type == varDouble || m_type == varSingle)
        return m_double;
    if (m_type == varEmpty)
        return 0.0;
    if (IsOrdinal() || m_type == varCurrency)
        return ToDouble();
    if (IsString()) {
        TDateTime d = 0;
        if (TryStrToDateTime(m_string, d))
            return d;
    }
    castError(varDate);
}

QString Variant::ToString() const
{
    switch (m_type) {
    case varEmpty: return QString();
    case varNull: castError(varString);
    case varBoolean: return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case varCurrency: {
        QString t = Currency::FromScaled(m_int).ToPlainString();
        return t.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    }
    case varSingle: case varDouble: return FloatToStr(m_double);
    case varDate: return DateTimeToStr(m_double);
    case varUInt64: return QString::number(static_cast<std::uint64_t>(m_int));
    case varBlob: return QString::fromUtf8(m_extra->bytes);
    default: break;
    }
    if (IsOrdinal())
        return QString::number(m_int);
    if (IsString())
        return m_string;
    castError(varString);
}

QByteArray Variant::ToBytes() const
{
    if (m_type == varBlob)
        return m_extra->bytes;
    if (m_type == varEmpty)
        return {};
    return ToString().toUtf8();
}

QString Variant::DisplayText() const
{
    if (IsNull())
        return QString();
    if (IsArray()) {
        QStringList parts;
        for (const Variant &item : m_extra->items)
            parts << item.DisplayText();
        return parts.join(QLatin1Char(','));
    }
    return ToString();
}

int Variant::ArrayCount() const { return IsArray() ? m_extra->items.size() : 0; }
int Variant::ArrayHighBound() const { return ArrayCount() - 1; }

const Variant &Variant::operator[](int index) const
{
    if (!IsArray() || index < 0 || index >= m_extra->items.size())
        throw EVariantError(QStringLiteral("Índice de arreglo de variantes fuera de rango"));
    return m_extra->items[index];
}

Variant &Variant::operator[](int index)
{
    if (!IsArray() || index < 0 || index >= m_extra->items.size())
        throw EVariantError(QStringLiteral("Índice de arreglo de variantes fuera de rango"));
    if (m_extra.use_count() > 1)  // copy on write: variant arrays are values
        m_extra = std::make_shared<Extra>(*m_extra);
    return m_extra->items[index];
}

const QVector<Variant> &Variant::Items() const
{
    static const QVector<Variant> none;
    return IsArray() ? m_extra->items : none;
}

Variant Variant::VarArrayCreate(int count) { return Variant(QVector<Variant>(count < 0 ? 0 : count, emptyVariant())); }

bool Variant::operator==(const Variant &o) const
{
    if (m_type == varNull || o.m_type == varNull)
        return m_type == o.m_type;
    if (m_type == varEmpty && o.m_type == varEmpty)
        return true;
    if (IsArray() || o.IsArray()) {
        if (!IsArray() || !o.IsArray() || m_extra->items.size() != o.m_extra->items.size())
            return false;
        for (int i = 0; i < m_extra->items.size(); ++i)
            if (m_extra->items[i] != o.m_extra->items[i])
                return false;
        return true;
    }
    if (m_type == varBlob || o.m_type == varBlob)
        return ToBytes() == o.ToBytes();
    const bool textA = IsString(), textB = o.IsString();
    if (textA && textB)
        return m_string == o.m_string;
    if (m_type == varEmpty)
        return textB ? o.m_string.isEmpty() : o.ToDouble() == 0.0;
    if (o.m_type == varEmpty)
        return o == *this;
    if (textA || textB) {
        const Variant &text = textA ? *this : o;
        const Variant &other = textA ? o : *this;
        double d = 0;
        if (TryStrToFloat(text.m_string, d))
            return d == other.ToDouble();
        return text.m_string == other.ToString();
    }
    if (m_type == varCurrency && o.m_type == varCurrency)
        return m_int == o.m_int;
    if (IsOrdinal() && o.IsOrdinal())
        return m_int == o.m_int;
    if (m_type == varCurrency || o.m_type == varCurrency) {
        try {
            return ToCurrency() == o.ToCurrency();
        } catch (const EVariantError &) {
            return false;
        }
    }
    return ToDouble() == o.ToDouble();
}

} // namespace zelto
