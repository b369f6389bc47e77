#pragma once
// Text rules of the master form's filters: the conditions of a saved query (".zqb"), its ORDER BY, and
// the cut of the base command text at its company condition. A saved query is a file anyone can edit,
// so every piece of it that reaches the SQL text is checked first: values become quoted strings (their
// inner quotes already doubled) or checked numbers, and the raw parts (comparisons, BETWEEN, EXPR) may
// only hold the master's columns, literals and a short list of operators.

#include "platform/data/FieldTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelto {

//! The master's fields by upper-case name.
using TCamposMaestro = QHash<QString, TFieldType>;

//! The condition of one line of the SQL section, "" when the line is skipped (an unfilled date mask).
//! Fails with EConvertError (a Spanish message naming the column) for a key that names no field, or a
//! value that cannot be used safely.
QString CondicionConsultaGuardada(const QString &clave, const QString &valor, const QString &alias,
                                  const TCamposMaestro &campos);

//! "WHERE [A.]COD_EMPR = N" followed by " AND " + the first condition and " and " + each further one.
QString ClausulaWhereConsulta(const QStringList &condiciones, const QString &alias, int empresa);

//! "ORDER BY " + column + " " + direction for each line of the ORDER section ("" without lines). A
//! line's characters 1 to 8 are the column, from the 12th on the direction ("", ASC or DESC).
QString ClausulaOrdenConsulta(const QStringList &valores);

//! Cuts the base command text at its company condition: returns the head to which " " + where and the
//! ORDER BY are appended; `where` loses its WHERE words when it continues the base's own WHERE clause.
QString CortarTextoBase(const QString &base, const QString &alias, int empresa, QString &where);

//! Whether a piece of SQL holds only the master's columns (optionally qualified), quoted strings,
//! numbers, comparison operators, parentheses, commas and the words AND, NOT, NULL, IS, IN, LIKE,
//! BETWEEN, ESCAPE and UPPER: it can narrow the query but never widen it or run anything else.
bool FragmentoSqlSeguro(const QString &sql, const TCamposMaestro &campos);

} // namespace zelto
