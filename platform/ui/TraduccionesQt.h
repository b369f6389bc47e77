#pragma once
// Qt's own dialogs and buttons (file and print dialogs, "Close", context menus) speak the language of
// the translations installed beside Qt; the suite is Spanish, so every program loads Qt's Spanish ones.

#include <QString>

namespace zelto {

//! Installs Qt's Spanish translations ("qtbase_es" from Qt's translations folder) in the running
//! application, once however often it is called. Answers whether they are in place; without the
//! translations package Qt stays in English and nothing else changes.
bool InstalarTraduccionesQt();

//! The folder the translations are read from (Qt's own translations path).
QString CarpetaTraduccionesQt();

} // namespace zelto
