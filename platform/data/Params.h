#pragma once
// TParam / TParams: the parameters of a command text (":NAME" markers), bound by name or by position.
//
//   Qry->Params.ParamByName("COD_EMPR").AsSmallInt = 5;
//   for (int i = 0; i < Qry->Params.Count(); ++i) Qry->Params[i].Value = values[i];

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/Property.h"
#include "platform/remote/IAppServer.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

namespace zelto {

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam
{
public:
    explicit TParam(const QString &name = QString(), TFieldType dataType = TFieldType::ftUnknown,
                    TParamType paramType = ptInput);
    TParam(const TParam &) = delete;
    TParam &operator=(const TParam &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    //! The declared type; typed setters set it (AsSmallInt: ftSmallint, AsInteger: ftInteger ...), as
    //! Delphi does; Value on an undeclared (ftUnknown) parameter takes the value's own type.
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType type) { m_paramType = type; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }

    //! Null until a value is given (Clear sets Null again).
    Variant GetValue() const { return m_value; }
    const Variant &ValueRef() const { return m_value; }
    void SetValue(const Variant &value);
    QString GetAsString() const;
    void SetAsString(const QString &value);
    int GetAsInteger() const;
    void SetAsInteger(const int &value);
    //! Truncated to 16 bits as Delphi's AsSmallInt does.
    int GetAsSmallInt() const { return GetAsInteger(); }
    void SetAsSmallInt(const int &value);
    int GetAsWord() const { return GetAsInteger(); }
    void SetAsWord(const int &value);
    std::int64_t GetAsLargeInt() const;
    void SetAsLargeInt(const std::int64_t &value);
    double GetAsFloat() const;
    void SetAsFloat(const double &value);
    Currency GetAsCurrency() const;
    void SetAsCurrency(const Currency &value);
    TDateTime GetAsDateTime() const;
    void SetAsDateTime(const TDateTime &value);
    //! The date part; DataType becomes ftDate.
    TDateTime GetAsDate() const { return GetAsDateTime(); }
    void SetAsDate(const TDateTime &value);
    bool GetAsBoolean() const;
    void SetAsBoolean(const bool &value);
    QByteArray GetAsBlob() const;
    void SetAsBlob(const QByteArray &value);
    QString GetAsMemo() const { return GetAsString(); }
    void SetAsMemo(const QString &value);

    TProperty<TParam, Variant, &TParam::GetValue, &TParam::SetValue> Value{this};
    TProperty<TParam, QString, &TParam::GetAsString, &TParam::SetAsString> AsString{this};
    TProperty<TParam, int, &TParam::GetAsInteger, &TParam::SetAsInteger> AsInteger{this};
    TProperty<TParam, int, &TParam::GetAsSmallInt, &TParam::SetAsSmallInt> AsSmallInt{this};
    TProperty<TParam, int, &TParam::GetAsWord, &TParam::SetAsWord> AsWord{this};
    TProperty<TParam, std::int64_t, &TParam::GetAsLargeInt, &TParam::SetAsLargeInt> AsLargeInt{this};
    TProperty<TParam, double, &TParam::GetAsFloat, &TParam::SetAsFloat> AsFloat{this};
    TProperty<TParam, Currency, &TParam::GetAsCurrency, &TParam::SetAsCurrency> AsCurrency{this};
    TProperty<TParam, TDateTime, &TParam::GetAsDateTime, &TParam::SetAsDateTime> AsDateTime{this};
    TProperty<TParam, TDateTime, &TParam::GetAsDate, &TParam::SetAsDate> AsDate{this};
    TProperty<TParam, bool, &TParam::GetAsBoolean, &TParam::SetAsBoolean> AsBoolean{this};
    TProperty<TParam, QByteArray, &TParam::GetAsBlob, &TParam::SetAsBlob> AsBlob{this};
    TProperty<TParam, QString, &TParam::GetAsMemo, &TParam::SetAsMemo> AsMemo{this};

    //! Null or Empty.
    bool IsNull() const { return m_value.IsClear(); }
    //! Sets Null; the declared type stays.
    void Clear() { m_value = Variant::Null(); }
    //! Copies name, types, size and value.
    void Assign(const TParam &other);
    //! The parameter as it travels to the server.
    ParamValue ToParamValue() const { return ParamValue{m_name, m_dataType, m_value}; }

private:
    QString m_name;
    TFieldType m_dataType = TFieldType::ftUnknown;
    TParamType m_paramType = ptInput;
    int m_size = 0;
    Variant m_value = Variant::Null();
};

//! One ":NAME" marker found in a command text: its name and where it stands (the colon's index and the
//! marker's length, colon included).
struct TParamMarker
{
    QString name;
    int position = 0;
    int length = 0;
};

class TParams
{
public:
    TParams() = default;
    TParams(const TParams &) = delete;
    TParams &operator=(const TParams &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    //! Fails with EListError "Índice de lista fuera de límites (%d)".
    TParam &Items(int index);
    const TParam &Items(int index) const;
    TParam &operator[](int index) { return Items(index); }
    const TParam &operator[](int index) const { return Items(index); }

    //! Case-insensitive; fails with EDatabaseError "Parámetro '%s' no encontrado".
    TParam &ParamByName(const QString &name);
    const TParam &ParamByName(const QString &name) const;
    //! nullptr when there is no parameter of that name.
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    int IndexOf(const QString &name) const;

    //! Appends a parameter (no check for duplicates) and returns it.
    TParam &CreateParam(TFieldType dataType, const QString &name, TParamType paramType = ptInput);
    //! Appends a copy of `param`.
    TParam &AddParam(const TParam &param);
    void RemoveParam(const QString &name);
    void Clear();

    //! Replaces the list by the parameters of a command text, in order of first appearance.
    //! Parameters of the same name that were already in the list keep their declared type, direction and
    //! value; the others are new (undeclared, input, Null). Returns the names found.
    QStringList ParseSQL(const QString &sql);
    //! The markers of a command text in order (every occurrence, repeats included). A marker is ':'
    //! followed by a letter, digit, '_' or '$' run; text between single or double quotes, comments
    //! ("--" to the end of the line and "/* */") and "::" casts are skipped.
    static QVector<TParamMarker> FindMarkers(const QString &sql);
    //! The distinct parameter names of a command text, in order of first appearance.
    static QStringList ParamNames(const QString &sql);

    //! For every parameter of this list, the value (and declared type when this one is undeclared) of the
    //! same-named parameter of `source`; parameters that `source` lacks keep theirs.
    void AssignValues(const TParams &source);
    //! Makes this list a copy of `source`.
    void Assign(const TParams &source);
    //! Whether both lists hold the same names and equal values, in order.
    bool IsEqual(const TParams &other) const;

    //! The list as it travels to the server.
    ParamValues ToParamValues() const;
    //! Sets the values of same-named parameters from the server's answer (output parameters).
    void AssignParamValues(const ParamValues &values);

    //! Delphi's ParamValues["A;B"]: one value, or a variant array for several names.
    Variant ParamValuesOf(const QString &names) const;
    void SetParamValues(const QString &names, const Variant &values);

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};

} // namespace zelto
