#pragma once
// TField: one column of a dataset, as the screens and rules read and write it
// (`DataSet.FieldByName("SEM_COTO").AsFloat`, `Field.AsString = "A"`, a field's OnValidate and OnChange).
//
// A field holds no value of its own: it reads and writes the dataset's active record (the record being
// edited or inserted, the current record, or in state dsCalcFields the record being calculated).
// Fields are created and owned by their dataset (TDataSet::AddField, or automatically from the
// metadata when the dataset opens without fields defined in code).

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/Property.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace zelto {

class TDataSet;
class TField;

enum TFieldKind {
    fkData,          //!< a column of the rows; the only kind that reaches a provider or a file
    fkCalculated,    //!< computed by OnCalcFields; never stored
    fkLookup,        //!< looked up in LookupDataSet by KeyFields; never stored
    fkInternalCalc,  //!< like fkCalculated (kept because older screens name it)
};

//! How the database fills a column on its own (Delphi's AutoGenerateValue).
enum TAutoRefreshFlag { arNone, arAutoInc, arDefault };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TFieldNotifyEvent = std::function<void(TField *sender)>;
//! OnGetText: `text` starts as the default text; displayText tells DisplayText (true) from Text (false).
using TFieldGetTextEvent = std::function<void(TField *sender, QString &text, bool displayText)>;
//! OnSetText: replaces the conversion of an edited text into the value (the handler sets Value).
using TFieldSetTextEvent = std::function<void(TField *sender, const QString &text)>;

class TField
{
public:
    //! Use TDataSet::AddField (fields defined in code) rather than this constructor.
    TField(TDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size = 0,
           TFieldKind kind = fkData);
    ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    // ---- Definition ---------------------------------------------------------------------------------

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    //! The label that screens and messages show; the field name until one is set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    //! Delphi's DisplayName: the display label.
    QString DisplayName() const { return DisplayLabel(); }
    TFieldType DataType() const { return m_dataType; }
    //! Characters for texts (0: no limit), 0 for other types.
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == fkCalculated || m_kind == fkInternalCalc; }
    bool Lookup() const { return m_kind == fkLookup; }
    //! fkCalculated or fkLookup: values that live only on the client.
    bool IsComputed() const { return m_kind != fkData; }
    //! Position in the dataset's Fields (0-based).
    int Index() const { return m_index; }
    //! Delphi's FieldNo: position among the data fields from 1; 0 for computed fields.
    int FieldNo() const { return m_fieldNo; }
    //! FormatFloat / FormatDateTime pattern of DisplayText ("#,###.00", "dd/mm/yyyy"); empty: default.
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    //! Pattern of Text while editing; empty: DisplayFormat is not applied to the edit text.
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format) { m_editFormat = format; }
    const QString &EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask) { m_editMask = mask; }
    //! Float fields shown as money (DisplayText with the currency pattern when no DisplayFormat is set).
    bool Currency() const { return m_currency; }
    void SetCurrency(bool currency) { m_currency = currency; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment) { m_alignment = alignment; m_alignmentSet = true; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    //! pfInUpdate | pfInWhere by default; the key columns add pfInKey.
    ProviderFlags GetProviderFlags() const { return m_providerFlags; }
    void SetProviderFlags(ProviderFlags flags) { m_providerFlags = flags; }
    //! The column of the database behind the field ("TABLE.COLUMN"); informative.
    const QString &Origin() const { return m_origin; }
    void SetOrigin(const QString &origin) { m_origin = origin; }
    TAutoRefreshFlag AutoGenerateValue() const { return m_autoGenerate; }
    void SetAutoGenerateValue(TAutoRefreshFlag value) { m_autoGenerate = value; }
    //! Blob, graphic, memo.
    bool IsBlob() const { return IsBlobFieldType(m_dataType); }
    //! Accepts no assignment through the data-aware controls (read-only, calculated or lookup, or a
    //! dataset that cannot be modified).
    bool CanModify() const;

    // Lookup fields (fkLookup): Value = LookupDataSet->Lookup(LookupKeyFields, values of KeyFields,
    // LookupResultField), computed with the calculated fields.
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *dataSet) { m_lookupDataSet = dataSet; }
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &fields) { m_keyFields = fields; }
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &fields) { m_lookupKeyFields = fields; }
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &field) { m_lookupResultField = field; }

    // ---- Events -------------------------------------------------------------------------------------

    //! Runs before a new value is stored; it reads the new value through the field (AsString, Value...)
    //! and may throw (Abort or an error): then the value is not taken and the old one stays.
    TFieldNotifyEvent OnValidate;
    //! Runs after the new value was stored.
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // ---- Value --------------------------------------------------------------------------------------
    // Reading: the active record's value; Null reads as "", 0, false (Delphi). Writing: the dataset must
    // be in dsEdit or dsInsert (or dsCalcFields for a computed field), else EDatabaseError
    // "El conjunto de datos no está en modo de edición o inserción"; a read-only field gives
    // EDatabaseError "No se puede modificar el campo '%s'". The value is converted to the field's type
    // (EConvertError when it cannot be held; 16-bit and 8-bit integers are range-checked), then
    // OnValidate -> stored -> OnChange. On any failure the old value is kept.

    Variant GetValue() const;                 //!< Null when null; the value with the field's type code
    void SetValue(const Variant &value);      //!< Null or Empty clears the field
    QString GetAsString() const;              //!< numbers with the session's decimal separator, dates short
    void SetAsString(const QString &value);   //!< "" clears non-text fields; numbers read with the session's separator
    int GetAsInteger() const;
    void SetAsInteger(const int &value);
    std::int64_t GetAsLargeInt() const;
    void SetAsLargeInt(const std::int64_t &value);
    double GetAsFloat() const;
    void SetAsFloat(const double &value);
    zelto::Currency GetAsCurrency() const;
    void SetAsCurrency(const zelto::Currency &value);
    TDateTime GetAsDateTime() const;
    void SetAsDateTime(const TDateTime &value);
    bool GetAsBoolean() const;
    void SetAsBoolean(const bool &value);
    QByteArray GetAsBytes() const;            //!< blobs; texts as UTF-8
    void SetAsBytes(const QByteArray &value);
    //! The edit text (EditFormat applied when set; OnGetText with displayText false).
    QString GetText() const;
    //! Converts an edited text (OnSetText when assigned, else as AsString).
    void SetText(const QString &text);

    TProperty<TField, Variant, &TField::GetValue, &TField::SetValue> Value{this};
    TProperty<TField, Variant, &TField::GetValue, &TField::SetValue> AsVariant{this};
    TProperty<TField, QString, &TField::GetAsString, &TField::SetAsString> AsString{this};
    TProperty<TField, int, &TField::GetAsInteger, &TField::SetAsInteger> AsInteger{this};
    TProperty<TField, std::int64_t, &TField::GetAsLargeInt, &TField::SetAsLargeInt> AsLargeInt{this};
    TProperty<TField, double, &TField::GetAsFloat, &TField::SetAsFloat> AsFloat{this};
    TProperty<TField, zelto::Currency, &TField::GetAsCurrency, &TField::SetAsCurrency> AsCurrency{this};
    TProperty<TField, TDateTime, &TField::GetAsDateTime, &TField::SetAsDateTime> AsDateTime{this};
    TProperty<TField, bool, &TField::GetAsBoolean, &TField::SetAsBoolean> AsBoolean{this};
    TProperty<TField, QByteArray, &TField::GetAsBytes, &TField::SetAsBytes> AsBytes{this};
    TProperty<TField, QString, &TField::GetText, &TField::SetText> Text{this};

    //! The text a grid or a label shows: DisplayFormat with FormatFloat / FormatDateTime; without a
    //! format, numbers as FloatToStr (currency fields with two decimals and thousands), dates as the
    //! session's short date (and the time when there is one), Booleans "True"/"False"; "" for Null;
    //! OnGetText (displayText true) last.
    QString DisplayText() const;
    //! DisplayText of a given value (used for rows other than the active one).
    QString DisplayTextOf(const Variant &value) const;

    bool IsNull() const;
    //! Sets Null (same rules as SetValue).
    void Clear();
    //! The value the record had before the current edit (the stored value); Null while inserting.
    Variant OldValue() const;
    //! The value being edited (same as Value while in dsEdit/dsInsert).
    Variant NewValue() const { return GetValue(); }

    //! Converts a value to this field's type as SetValue would (without storing it or running events);
    //! throws EConvertError when it cannot be held.
    Variant ConvertValue(const Variant &value) const;
    //! Asks the data-aware control bound to this field to take the focus (TDataLink::FocusControl).
    void FocusControl();

    //! Delphi's default pattern for a type: the variant code the stored value carries.
    int ValueVarType() const { return VarTypeOfFieldType(m_dataType); }

private:
    friend class TDataSet;
    friend class TFields;

    const Variant &activeValue() const;
    void storeValue(Variant converted);
    QString defaultDisplayText(const Variant &value, bool forEdit) const;

    TDataSet *m_dataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType = TFieldType::ftUnknown;
    int m_size = 0;
    TFieldKind m_kind = fkData;
    int m_index = -1;
    int m_fieldNo = 0;
    bool m_required = false;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_currency = false;
    bool m_alignmentSet = false;
    TAlignment m_alignment = taLeftJustify;
    int m_displayWidth = 0;
    int m_tag = 0;
    ProviderFlags m_providerFlags = ProviderFlags(ProviderFlag::pfInUpdate) | ProviderFlag::pfInWhere;
    TAutoRefreshFlag m_autoGenerate = arNone;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_editMask;
    QString m_origin;
    TDataSet *m_lookupDataSet = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

//! Converts a value to a field type with the rules of TField::SetValue (texts read with the session's
//! formats, integers range-checked, strings cut to `size` when size > 0). `fieldName` names the field in
//! the EConvertError messages. Null and Empty give Null.
Variant ConvertToFieldType(const Variant &value, TFieldType type, int size, const QString &fieldName);

} // namespace zelto
