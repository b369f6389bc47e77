#pragma once
// One criterion of the query-by-example dialog, and how it becomes SQL text and a saved-query line.
// Operators come from a fixed list; text values are quoted with inner quotes doubled; numbers and
// dates are checked before they reach the SQL (EConvertError with a Spanish message otherwise).

#include "platform/data/FieldTypes.h"

#include <QString>
#include <QStringList>

namespace zelto {

struct QbeCriterio
{
    QString campo;      //!< the column name
    QString etiqueta;   //!< what the user sees (for messages)
    QString columna;    //!< how the query names the column ("b.nom_empl"); "" : the name, with the alias
    TFieldType tipo = TFieldType::ftString;
    QString operador;   //!< one of QbeOperadores()
    QString valor;
    QString valor2;     //!< the upper bound of "between"

    //! Whether the row says anything (an operator needing a value with an empty value says nothing).
    bool EnUso() const;
};

//! The operators offered, in the order of the drop-down.
QStringList QbeOperadores();
//! Whether the operator needs no value ("is null").
bool QbeOperadorSinValor(const QString &op);

//! How a criterion's column is written in SQL: its `columna`, else its name qualified with `alias` + "."
//! when an alias is given.
QString QbeColumna(const QbeCriterio &c, const QString &alias);
//! The SQL condition of one criterion, its column written as QbeColumna says.
//! Dates are typed in the user's format (FormatoFechaUsuario) and written in `formatoFecha`, the form the
//! server's engine reads date literals in; numbers take the user's decimal separator.
QString QbeCondicion(const QbeCriterio &c, const QString &formatoFecha, const QString &alias);
//! The conditions of the rows in use, joined with " AND "; empty when none is in use.
QString QbeCondiciones(const QList<QbeCriterio> &criterios, const QString &formatoFecha, const QString &alias);

//! The value of the criterion's line in the SQL section of a saved query (".zqb"); the key is the
//! column (qualified as in QbeCondicion).
QString QbeValorGuardado(const QbeCriterio &c, const QString &formatoFecha, const QString &alias);

//! Reads a line of a saved query back into the criterion of its field (`campo`: the field's name,
//! label and type): the operator and the values as the dialog shows them. Fails with EConvertError for a
//! line this dialog does not write.
//! With `formatoFecha` (the server's form the line was saved in), dates come back in the user's format.
QbeCriterio QbeCriterioGuardado(const QbeCriterio &campo, const QString &valorGuardado, const QString &alias,
                                const QString &formatoFecha = QString());

//! Whether a name can be a saved query's file name (letters, digits, blanks, "-", "_"; no path).
bool QbeNombreValido(const QString &nombre);

} // namespace zelto
