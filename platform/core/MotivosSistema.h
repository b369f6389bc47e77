#pragma once
// The system's reasons inside our own Spanish sentences. The C library, SQLite and a few Qt classes word
// their failures in English only ("No space left on device", "database is locked"); the texts a user can
// meet are put in Spanish here, and a value shown in a message is cut to a readable length.

#include <QString>

namespace zelto {

//! `motivo` in Spanish where it is one of the system's known English reasons (whole, or the start of
//! one, as SQLite and Qt add details after it); otherwise as it came. An empty reason becomes
//! "error desconocido".
QString MotivoEnEspanol(const QString &motivo);
//! MotivoEnEspanol followed by the original words in brackets when they were translated, for the
//! database's reasons: the user reads Spanish, the administrator finds the engine's own text.
//! "la base de datos está bloqueada por otro programa; … (database is locked)".
QString MotivoConOriginal(const QString &motivo);
//! MotivoEnEspanol with its first letter made small, to follow a colon inside our sentence.
QString MotivoDentroDeFrase(const QString &motivo);

//! The reason of an errno value in Spanish (the common ones; others as "error del sistema N").
QString MotivoDeErrno(int numero);

//! A value to quote in a message: at most `maximo` characters, longer ones cut with "…" and the size
//! ("… (100.000 caracteres)"); line breaks shown as spaces.
QString ValorParaMensaje(const QString &valor, int maximo = 120);

} // namespace zelto
