/*
 * Reads and writes one column of a dataset's active record, converting between the variants stored
 * there and the types and texts callers want. Each setter ends in storeValue, which checks,
 * validates, stores and notifies through the dataset; values other than Null first pass through
 * ConvertToFieldType. Getters start from activeValue and convert what they find, giving an empty
 * or zero result for Null. Display and edit texts share defaultDisplayText and differ by a flag,
 * with OnGetText applied last. The helpers in the unnamed namespace serve both directions, so a
 * change to how they parse affects reading as well as assignment.
 */
#include "platform/data/Field.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/DataSet.h"

#include <cmath>
#include <limits>

namespace zelto {

namespace {

// activeValue returns a reference, so the Null it hands out must outlive the call; the
// function-local static provides that.
const Variant &nullVariant()
{
    static const Variant null = Variant::Null();
    return null;
}

// Returns false, leaving lo and hi untouched, for types without a limit to check. ftLargeint is
// one of them, since its values already travel as 64-bit integers.
bool integerRange(TFieldType type, std::int64_t &lo, std::int64_t &hi)
{
    switch (type) {
    case TFieldType::ftSmallint: lo = -32768; hi = 32767; return true;
    case TFieldType::ftWord: lo = 0; hi = 65535; return true;
    case TFieldType::ftShortint: lo = -128; hi = 127; return true;
    case TFieldType::ftByte: lo = 0; hi = 255; return true;
    case TFieldType::ftInteger: case TFieldType::ftAutoInc:
        lo = std::numeric_limits<int>::min(); hi = std::numeric_limits<int>::max(); return true;
    case TFieldType::ftLongWord: lo = 0; hi = 4294967295LL; return true;
    default: return false;
    }
}

// Being noreturn lets the converters end a branch or a catch block with this call and no return
// after it. Both texts go into one arg call, which substitutes in a single pass, so a "%2" typed
// by the user is shown as typed.
[[noreturn]] void invalidValue(const QString &kind, const QString &text, const QString &fieldName)
{
    if (fieldName.isEmpty())
        throw EConvertError(QStringLiteral("'%1' no es un valor %2 válido").arg(text, kind));
    throw EConvertError(QStringLiteral("'%1' no es un valor %2 válido para el campo '%3'").arg(text, kind, fieldName));
}

// Used while building error messages, so a value that cannot be shown must not raise a second
// error: its type name is used instead.
QString textOf(const Variant &v)
{
    try {
        return v.DisplayText();
    } catch (const Exception &) {
        return Variant::TypeName(v.VarType());
    }
}

// Text must be a whole number once trimmed: " 42 " gives 42, while "4.5" and blank text throw
// EConvertError. Variant errors from other types are turned into the same exception, so callers
// have one kind to expect.
std::int64_t toInteger(const Variant &value, const QString &fieldName)
{
    if (value.IsString()) {
        const QString t = Trim(value.ToString());
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (ok)
            return v;
        invalidValue(QStringLiteral("entero"), value.ToString(), fieldName);
    }
    if (value.IsBlob())
        invalidValue(QStringLiteral("entero"), textOf(value), fieldName);
    try {
        return value.ToInt64();
    } catch (const EVariantError &) {
        invalidValue(QStringLiteral("entero"), textOf(value), fieldName);
    }
}

// Appends the field to a message that is already filled in, so placeholders in the user's text are
// not substituted again.
QString withField(const QString &message, const QString &fieldName)
{
    return fieldName.isEmpty() ? message : message + QStringLiteral(" para el campo '%1'").arg(fieldName);
}

double toFloat(const Variant &value, const QString &fieldName)
{
    if (value.IsString()) {
        double d = 0;
        if (TryLeerNumeroUsuario(value.ToString(), d))
            return d;
        // The example in the message follows the session's separator, so the user sees "120,5"
        // when decimals are written with a comma.
        const QString ejemplo = QStringLiteral("120") + FormatSettings().DecimalSeparator + QStringLiteral("5");
        throw EConvertError(withField(QStringLiteral("'%1' no es un valor de punto flotante válido (escríbalo como %2)")
                                          .arg(value.ToString(), ejemplo),
                                      fieldName));
    }
    if (value.IsBlob())
        invalidValue(QStringLiteral("de punto flotante"), textOf(value), fieldName);
    try {
        return value.ToDouble();
    } catch (const EVariantError &) {
        invalidValue(QStringLiteral("de punto flotante"), textOf(value), fieldName);
    }
}


TDateTime toDateTime(const Variant &value, TFieldType type, const QString &fieldName)
{
    if (value.IsString()) {
        const QString t = Trim(value.ToString());
        TDateTime d = 0;
        if (TryStrToDateTime(t, d))
            return d;
        // Reached only when the general reader refused the text. With ":" as separator, "8:30"
        // splits into two parts, the seconds default to 0 and EncodeTime(8, 30, 0, 0) gives about
        // 0.3542 of a day. "24:00" fails the hour test and falls through to the error.
        if (type == TFieldType::ftTime) {
            // A time alone: "hh:nn[:ss]".
            const QStringList parts = t.split(FormatSettings().TimeSeparator);
            if (parts.size() >= 2 && parts.size() <= 3) {
                bool okH = false, okM = false, okS = true;
                const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
                const int s = parts.size() == 3 ? parts[2].toInt(&okS) : 0;
                if (okH && okM && okS && h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60)
                    return EncodeTime(h, m, s, 0);
            }
        }
        // The message names the form the user is to type.
        if (type == TFieldType::ftDate)
            throw EConvertError(withField(QStringLiteral("'%1' no es una fecha válida (%2)")
                                              .arg(value.ToString(), FormatoFechaUsuarioTexto()), fieldName));
        throw EConvertError(withField(QStringLiteral("'%1' no es una fecha y hora válida (%2)")
                                          .arg(value.ToString(), FormatoFechaUsuarioTexto()), fieldName));
    }
    // Blobs and Booleans are refused before ToDateTime gets a chance to interpret them as a number
    // of days.
    if (value.IsBlob() || value.IsBoolean())
        throw EConvertError(withField(QStringLiteral("'%1' no es una fecha y hora válida").arg(textOf(value)), fieldName));
    try {
        return value.ToDateTime();
    } catch (const EVariantError &) {
        throw EConvertError(withField(QStringLiteral("'%1' no es una fecha y hora válida").arg(textOf(value)), fieldName));
    }
}

// Text must match a whole word of one of the lists, ignoring case and outer spaces; anything else
// throws. This is stricter than TField::GetAsBoolean, which looks at the first letter of a text.
bool toBoolean(const Variant &value, const QString &fieldName)
{
    if (value.IsString()) {
        const QString t = Trim(value.ToString()).toLower();
        static const QStringList yes{QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("1"),
                                     QStringLiteral("s"), QStringLiteral("si"), QStringLiteral("sí"),
                                     QStringLiteral("y"), QStringLiteral("yes"), QStringLiteral("-1")};
        static const QStringList no{QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("0"),
                                    QStringLiteral("n"), QStringLiteral("no")};
        if (yes.contains(t))
            return true;
        if (no.contains(t))
            return false;
        invalidValue(QStringLiteral("booleano"), value.ToString(), fieldName);
    }
    try {
        return value.ToBool();
    } catch (const EVariantError &) {
        invalidValue(QStringLiteral("booleano"), textOf(value), fieldName);
    }
}

} // namespace

Variant ConvertToFieldType(const Variant &value, TFieldType type, int size, const QString &fieldName)
{
    if (value.IsClear())
        return Variant::Null();
    // Tested before the switch, so even ftVariant and ftUnknown fields, which otherwise take a
    // value as it is, refuse arrays.
    if (value.IsArray())
        throw EConvertError(QStringLiteral("No se puede asignar un arreglo al campo '%1'").arg(fieldName));
    switch (type) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar: case TFieldType::ftMemo: case TFieldType::ftWideMemo: {
        if (value.IsString()) {
            // Longer text is cut without an error: with size 5, "ABCDEFG" is stored as "ABCDE".
            // Memos ignore the size.
            if (size > 0 && type != TFieldType::ftMemo && type != TFieldType::ftWideMemo
                && value.ToString().size() > size)
                return Variant(value.ToString().left(size));
            return value.VarType() == varString ? value : Variant(value.ToString());
        }
        QString text;
        // Booleans become "T" or "F", letters that GetAsBoolean and toBoolean both read back
        // correctly. This differs from the "True" and "False" that defaultDisplayText shows.
        if (value.IsBoolean())
            text = value.ToBool() ? QStringLiteral("T") : QStringLiteral("F");
        else if (value.IsBlob())
            text = QString::fromUtf8(value.ToBytes());
        else
            text = value.ToString();
        if (size > 0 && type != TFieldType::ftMemo && type != TFieldType::ftWideMemo && text.size() > size)
            text.truncate(size);
        return Variant(text);
    }
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftLargeint: case TFieldType::ftAutoInc: case TFieldType::ftShortint:
    case TFieldType::ftByte: case TFieldType::ftLongWord: {
        // A value that already carries the field's type code is returned as it is, without the
        // range check below.
        if (value.VarType() == VarTypeOfFieldType(type))
            return value;
        const std::int64_t v = toInteger(value, fieldName);
        std::int64_t lo = 0, hi = 0;
        // For ftByte the limits are 0 and 255, so 300 throws and the message quotes both. Checking
        // the 64-bit value before FromIntegerCode keeps it from being narrowed unnoticed.
        if (integerRange(type, lo, hi) && (v < lo || v > hi))
            throw EConvertError(QStringLiteral("%1 no es un valor válido para el campo '%2'. El rango permitido es de %3 a %4")
                                    .arg(v).arg(fieldName).arg(lo).arg(hi));
        return Variant::FromIntegerCode(VarTypeOfFieldType(type), v);
    }
    case TFieldType::ftFloat:
        if (value.VarType() == varDouble)
            return value;
        return Variant(toFloat(value, fieldName));
    case TFieldType::ftSingle:
        // Narrowing to float keeps about seven significant digits, so 0.1 reads back as a double
        // of about 0.100000001.
        return Variant::FromSingle(static_cast<float>(toFloat(value, fieldName)));
    case TFieldType::ftCurrency: case TFieldType::ftBCD: {
        if (value.VarType() == varCurrency)
            return value;
        if (value.IsOrdinal()) {
            try {
                return Variant(value.ToCurrency());
            } catch (const EVariantError &) {
                invalidValue(QStringLiteral("de punto flotante"), textOf(value), fieldName);
            }
        }
        const double d = toFloat(value, fieldName);
        // FromDouble can throw its own EConvertError; it is replaced here by one that quotes the
        // original value and names the field.
        try {
            return Variant(Currency::FromDouble(d));
        } catch (const EConvertError &) {
            invalidValue(QStringLiteral("de punto flotante"), textOf(value), fieldName);
        }
    }
    // The time part is dropped, so 45000.75 is stored as 45000. The ftTime case does the opposite
    // and keeps 0.75.
    case TFieldType::ftDate: {
        const TDateTime d = toDateTime(value, type, fieldName);
        return Variant::FromDate(DateOf(d));
    }
    case TFieldType::ftTime: {
        const TDateTime d = toDateTime(value, type, fieldName);
        return Variant::FromDate(TimeOf(d));
    }
    case TFieldType::ftDateTime: case TFieldType::ftTimeStamp:
        if (value.IsDate())
            return value;
        return Variant::FromDate(toDateTime(value, type, fieldName));
    case TFieldType::ftBoolean:
        if (value.IsBoolean())
            return value;
        return Variant(toBoolean(value, fieldName));
    case TFieldType::ftBlob: case TFieldType::ftGraphic:
        if (value.IsBlob())
            return value;
        return Variant(value.ToBytes());
    case TFieldType::ftUnknown: case TFieldType::ftVariant:
        return value;
    }
    return value;
}

// ---- TField -------------------------------------------------------------------------------------------

TField::TField(TDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(dataType), m_size(size), m_kind(kind)
{
    // These are only defaults drawn from the type, and their setters can change them later.
    // m_index stays -1 until the dataset places the field, and until then activeValue reads Null.
    if (m_dataType == TFieldType::ftCurrency)
        m_currency = true;
    if (m_dataType == TFieldType::ftAutoInc)
        m_autoGenerate = arAutoInc;
}

TField::~TField() = default;

void TField::SetVisible(bool visible)
{
    // The layout event makes attached links refresh, so it is sent only on a real change.
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_dataSet)
        m_dataSet->DataEvent(TDataEvent::deLayoutChange);
}

// A width set above 0 wins. Otherwise the label must fit: a text field of size 5 with an
// 11-character label gives 11, and a number labelled "ID" gives the minimum of 10.
int TField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    if (IsStringFieldType(m_dataType) && m_size > 0)
        return qMax(m_size, DisplayLabel().size());
    return qMax(10, DisplayLabel().size());
}

TAlignment TField::Alignment() const
{
    if (m_alignmentSet)
        return m_alignment;
    return IsNumericFieldType(m_dataType) ? taRightJustify : taLeftJustify;
}

// Answers from the definition and the dataset's own CanModify. It is not the gate for writes:
// storeValue relies on checkWritable for that.
bool TField::CanModify() const
{
    return !m_readOnly && m_kind == fkData && m_dataSet && m_dataSet->CanModify();
}

// The reference points into the dataset's data when the field is attached and placed, so use it at
// once or copy it, as GetValue does; do not hold it across a write.
const Variant &TField::activeValue() const
{
    if (!m_dataSet || m_index < 0)
        return nullVariant();
    return m_dataSet->activeValue(m_index);
}

Variant TField::GetValue() const
{
    return activeValue();
}

bool TField::IsNull() const
{
    return activeValue().IsClear();
}

Variant TField::ConvertValue(const Variant &value) const
{
    return ConvertToFieldType(value, m_dataType, m_size, DisplayLabel());
}

// Expects a value already converted to the field's type, or Null. The order matters: checkWritable
// comes before any change, validation before the final store, and fieldChanged last, so whatever
// it triggers reads the new value.
void TField::storeValue(Variant converted)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("El campo '%1' no tiene conjunto de datos").arg(m_fieldName));
    m_dataSet->checkWritable(*this);
    // Computed fields and values written during dsCalcFields skip validation.
    if (m_dataSet->State() != dsCalcFields && m_kind == fkData && OnValidate) {
        // While OnValidate runs the field reads the value being accepted; on any error the old value stays.
        Variant &slot = m_dataSet->writableValue(m_index);
        // A copy, because slot refers to the storage that the next line overwrites.
        Variant old = slot;
        slot = converted;
        try {
            OnValidate(this);
        } catch (...) {
            // The slot is looked up again instead of reusing the reference, since the handler runs
            // arbitrary code that may touch the dataset in between.
            m_dataSet->writableValue(m_index) = old;
            throw;
        }
        m_dataSet->writableValue(m_index) = old;
    }
    m_dataSet->writableValue(m_index) = std::move(converted);
    m_dataSet->fieldChanged(this);
}

void TField::SetValue(const Variant &value)
{
    // Conversion runs before storeValue, so unreadable text raises EConvertError even when the
    // dataset is not in edit mode.
    storeValue(value.IsClear() ? Variant::Null() : ConvertValue(value));
}

void TField::Clear()
{
    // Needs no conversion, but still passes checkWritable and OnValidate, so a handler can refuse
    // the Null.
    storeValue(Variant::Null());
}

QString TField::GetAsString() const
{
    const Variant &v = activeValue();
    if (v.IsClear())
        return QString();
    if (v.IsString())
        return v.ToString();
    // The field's type, not the value, picks the form: a date held in a field that is neither
    // ftDate nor ftTime is written as date and time. Display formats and OnGetText play no part
    // here.
    if (v.IsDate()) {
        if (m_dataType == TFieldType::ftDate)
            return DateToStr(v.ToDateTime());
        if (m_dataType == TFieldType::ftTime)
            return TimeToStr(v.ToDateTime());
        return DateTimeToStr(v.ToDateTime());
    }
    if (v.IsBlob())
        return QString::fromUtf8(v.ToBytes());
    return v.ToString();
}

void TField::SetAsString(const QString &value)
{
    // A blank entry in a number or date field means no value; without this test it would reach the
    // converters and throw. Text fields keep "" as a value distinct from Null.
    if (!IsStringFieldType(m_dataType) && m_dataType != TFieldType::ftVariant && m_dataType != TFieldType::ftUnknown
        && Trim(value).isEmpty()) {
        Clear();
        return;
    }
    SetValue(Variant(value));
}

int TField::GetAsInteger() const
{
    const Variant &v = activeValue();
    if (v.IsClear())
        return 0;
    const std::int64_t i = toInteger(v, DisplayLabel());
    // A stored 3000000000 throws here instead of wrapping to a negative int; GetAsLargeInt returns
    // it whole.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("%1 no es un valor entero válido").arg(i));
    return static_cast<int>(i);
}

void TField::SetAsInteger(const int &value) { SetValue(Variant(value)); }

std::int64_t TField::GetAsLargeInt() const
{
    const Variant &v = activeValue();
    return v.IsClear() ? 0 : toInteger(v, DisplayLabel());
}

void TField::SetAsLargeInt(const std::int64_t &value) { SetValue(Variant(value)); }

double TField::GetAsFloat() const
{
    const Variant &v = activeValue();
    return v.IsClear() ? 0.0 : toFloat(v, DisplayLabel());
}

void TField::SetAsFloat(const double &value) { SetValue(Variant(value)); }

Currency TField::GetAsCurrency() const
{
    const Variant &v = activeValue();
    // The namespace is needed because TField's own Currency() method hides the type name inside
    // the class.
    if (v.IsClear())
        return zelto::Currency();
    if (v.VarType() == varCurrency || v.IsOrdinal())
        return v.ToCurrency();
    return zelto::Currency::FromDouble(toFloat(v, DisplayLabel()));
}

void TField::SetAsCurrency(const zelto::Currency &value) { SetValue(Variant(value)); }

TDateTime TField::GetAsDateTime() const
{
    const Variant &v = activeValue();
    // The field's type goes along, so the "hh:nn" fallback for text applies only to ftTime fields.
    return v.IsClear() ? 0.0 : toDateTime(v, m_dataType, DisplayLabel());
}

void TField::SetAsDateTime(const TDateTime &value) { SetValue(Variant::FromDate(value)); }

bool TField::GetAsBoolean() const
{
    const Variant &v = activeValue();
    if (v.IsClear())
        return false;
    if (v.IsString()) {
        // Delphi's TStringField.AsBoolean: the first letter decides.
        const QString t = Trim(v.ToString());
        if (t.isEmpty())
            return false;
        // "S", "yes" and "1" read as true and any other first character as false, without an
        // error.
        const QChar c = t.at(0).toUpper();
        return c == QLatin1Char('T') || c == QLatin1Char('Y') || c == QLatin1Char('S') || c == QLatin1Char('1');
    }
    return toBoolean(v, DisplayLabel());
}

void TField::SetAsBoolean(const bool &value) { SetValue(Variant(value)); }

QByteArray TField::GetAsBytes() const
{
    const Variant &v = activeValue();
    return v.IsClear() ? QByteArray() : v.ToBytes();
}

void TField::SetAsBytes(const QByteArray &value)
{
    // Decoding here makes SetValue see text rather than a blob. For other types the raw bytes go
    // to ConvertToFieldType, which number and date fields answer with EConvertError.
    if (IsStringFieldType(m_dataType))
        SetValue(Variant(QString::fromUtf8(value)));
    else
        SetValue(Variant(value));
}

// The tests run in order and the first match wins. Strings, Booleans and blobs return before any
// format is used, so DisplayFormat and EditFormat affect only dates and numbers.
QString TField::defaultDisplayText(const Variant &v, bool forEdit) const
{
    if (v.IsClear())
        return QString();
    const QString &format = forEdit ? m_editFormat : m_displayFormat;
    if (v.IsString())
        return v.ToString();
    if (v.IsBoolean())
        return v.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.IsBlob()) {
        if (m_dataType == TFieldType::ftMemo || m_dataType == TFieldType::ftWideMemo)
            return QString::fromUtf8(v.ToBytes());
        // A grid shows "(GRAPHIC)" or "(BLOB)" in place of the content, while the edit text
        // decodes the bytes.
        return forEdit ? QString::fromUtf8(v.ToBytes()) : QStringLiteral("(%1)").arg(m_dataType == TFieldType::ftGraphic ? QStringLiteral("GRAPHIC") : QStringLiteral("BLOB"));
    }
    if (IsDateTimeFieldType(m_dataType) || v.IsDate()) {
        const TDateTime d = v.ToDateTime();
        if (!format.isEmpty())
            return FormatDateTime(format, d);
        if (m_dataType == TFieldType::ftDate)
            return DateToStr(d);
        if (m_dataType == TFieldType::ftTime)
            return TimeToStr(d);
        return DateTimeToStr(d);
    }
    if (v.IsNumeric()) {
        if (!format.isEmpty())
            return FormatFloat(format, v.ToDouble());
        // Only the display text gets the money pattern: 1234.5 is shown with a thousands separator
        // and two decimals, but edited as a plain number. Integer fields are left out even when
        // marked as currency.
        if (!forEdit && m_currency && !IsIntegerFieldType(m_dataType))
            return FormatFloat(QStringLiteral("#,##0.00"), v.ToDouble());
        if (v.IsOrdinal())
            return v.ToString();
        return v.VarType() == varCurrency ? v.ToString() : FloatToStr(v.ToDouble());
    }
    return v.DisplayText();
}

QString TField::DisplayTextOf(const Variant &value) const
{
    QString text = defaultDisplayText(value, false);
    // The handler receives the formatted text of the given value, but reading the field through
    // sender gives the active record. For other rows only the text argument is reliable.
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, true);
    return text;
}

QString TField::DisplayText() const
{
    return DisplayTextOf(activeValue());
}

QString TField::GetText() const
{
    QString text = defaultDisplayText(activeValue(), true);
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, false);
    return text;
}

void TField::SetText(const QString &text)
{
    // With a handler assigned nothing is stored here; the value changes only if the handler sets
    // it.
    if (OnSetText)
        OnSetText(this, text);
    else
        SetAsString(text);
}

Variant TField::OldValue() const
{
    // Same guard as activeValue: a field without a dataset or a position has no stored record to
    // ask for.
    if (!m_dataSet || m_index < 0)
        return Variant::Null();
    return m_dataSet->oldValueOf(m_index);
}

void TField::FocusControl()
{
    if (m_dataSet)
        m_dataSet->DataEvent(TDataEvent::deFocusControl, this);
}

} // namespace zelto
