#pragma once
// Reduction of the launch conditions. The menu may hand over a text of words and double-quoted
// phrases; the module keeps only the first term that begins with "AND".

#include <QString>
#include <QStringList>

namespace zelto {

//! The terms of the conditions text, in order, as the reduction reads them: words end at a blank,
//! a double-quoted phrase is one term (without its quotes), a blank at the front gives an empty term
//! and an opening quote with no closing one gives an empty term.
QStringList TerminosCondiciones(const QString &condiciones);

//! The first term that, upper-cased, begins with "AND", exactly as written; empty when none does.
QString DepurarCondiciones(const QString &condiciones);

} // namespace zelto
