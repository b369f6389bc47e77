#pragma once
// The text rules of the master grid's pop-up and of the column sum, as free functions so that they can
// be tested without a window (FormaMaestroCuadricula.cpp).

#include "platform/data/FieldTypes.h"

#include <QString>
#include <QStringList>

namespace zelto {

//! The grid column titles in alphabetical order (letter case ignored), as the pop-up lists them.
QStringList TitulosOrdenados(QStringList titulos);
//! The menu text that shows a title as it is: every "&" doubled, so none becomes an accelerator.
QString CaptionDeTitulo(const QString &titulo);
//! The title a menu caption stands for: trimmed, "&&" read as "&" and an accelerator "&" dropped.
QString TituloDeCaption(const QString &caption);

//! Only 16-bit, 32-bit integers and floats are summed (currency and decimals are refused).
bool TipoSumable(TFieldType tipo);
//! The alias prefix of the sum: the alias trimmed; one without "." becomes upper case followed by ".".
QString PrefijoAliasSuma(const QString &alias);
//! " SELECT SUM(<prefix><FIELD>)\r\n" followed by the master text from its first FROM, without the
//! ORDER BY. The text after FROM keeps its letter case, so that literal values compare as written.
QString SentenciaSumaColumna(const QString &commandText, const QString &alias, const QString &campo);

} // namespace zelto
