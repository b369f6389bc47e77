#pragma once
// Text rules of the group delete and group update: the column structure the update dialog offers, the
// UPDATE and DELETE statements built from the master command text, the single-table test and the table
// name of the log row. Every typed value travels as a bound parameter of its column's type; the text
// the log keeps shows the values as quoted SQL literals, so it reads as the statement the user asked for.
// Keywords and aliases are looked for outside quoted strings only, so a literal of the master's
// conditions can never cut or reshape the statement.

#include "platform/core/Variant.h"
#include "platform/data/FieldTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelto {

class TDataSet;
class TParams;

//! One updatable column of the master dataset (a row of the update dialog).
struct TArregloCampos
{
    QString lStNombCampo;   //!< field name
    QString lStDescCampo;   //!< display label
    QString lStTipoCampo;   //!< "S" text, "N" small integer / integer / float, "D" date-time, "" others
    QString lStValoCampo;   //!< value; empty in the structure itself
    TFieldType lFtTipoDato = TFieldType::ftUnknown;   //!< the field's type: how a typed value is read
};

using TListaCampos = QList<TArregloCampos>;

//! The type letter of a field type.
QString LetraTipoCampo(TFieldType tipo);

//! The typed value of a text typed for a column: a number for numeric fields, a date or date-time in the
//! session's short date format for date fields, the text as typed for the rest. Fails with EConvertError
//! naming the column when the text does not convert (or the column cannot take a typed value).
Variant ValorTipadoCampo(const TArregloCampos &campo, const QString &texto);

//! Changes list of the dialog: "FIELD=value" of every row with a value, joined by ",".
QString ListaDeCambios(const TListaCampos &filas);

//! Parameter marker of a set-clause value ("PGRP_" + the column).
QString ParametroGrupo(const QString &campo);

//! A group statement ready for EjecutarSQL.
struct TSentenciaGrupo
{
    QString Texto;        //!< the statement executed, every value a ":NAME" marker
    QString TextoLog;     //!< the same with the set values written as SQL literals (the log row)
    QString Tabla;
    QString Where;        //!< the WHERE part copied from the master command text
    QVector<QPair<QString, Variant>> Valores;   //!< set-clause values by parameter name
};

//! The pieces a group statement copies from the master command text.
struct TPartesConsulta
{
    QString Tabla;
    QString Alias;
    QString Where;   //!< from its WHERE up to (not including) ORDER BY; aliases removed unless a subquery
};

//! Table, alias and WHERE part of the master command text (keywords outside quotes, any case; literals
//! keep their case).
TPartesConsulta PartesConsulta(const QString &commandText);

//! Whether the master command text reads one table only (no "," in its FROM part, no JOIN).
bool ConsultaUnaTabla(const QString &commandText);

//! The lines of the group DELETE (" DELETE ", "FROM " + table + " " + WHERE part). Fails with "La consulta
//! principal debe ser de una única tabla." for a master over several tables.
QStringList LineasSqlBorrado(const QString &commandText);

//! The group UPDATE for the rows with a value; empty texts when no row has one. Fails with EConvertError
//! naming the column for a value that does not convert.
TSentenciaGrupo SentenciaUpdate(const TListaCampos &filas, const QString &commandText);

//! The ":NAME" markers of a text (outside quotes), in order of first appearance, without repeats.
QStringList ParametrosDeTexto(const QString &texto);

//! The current values of the master's parameters that a WHERE part names. Fails with EDatabaseError
//! when one of them is not a parameter of the master.
QVector<QPair<QString, Variant>> ValoresParametros(const QString &where, const TParams &params);

//! The table name of a group statement as the log row keeps it ("E": before SET, without UPDATE and
//! FROM; "D": before WHERE, without DELETE and FROM).
QString TablaDeSentencia(const QString &sentencia, const QString &tipo);

} // namespace zelto
