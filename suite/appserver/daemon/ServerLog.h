#pragma once
// The server's log: one line per log-in, refusal and error, on standard error (the journal under
// systemd). Whatever a client sent (a user, program, machine, provider or function name, a statement
// quoted in an engine's message) goes into a line only through LogField or LogText: escaped and cut,
// so that it can neither start a line of its own nor pass for a field of the line.

#include <QString>

namespace zelto::appserverd {

//! The longest a client's name is written; the rest is counted, not written.
constexpr int kLogFieldLength = 64;
//! The longest a message (which may quote a client's text) is written.
constexpr int kLogMessageLength = 400;
//! The longest a whole line is written.
constexpr int kLogLineLength = 2000;

//! `text` cut to `limit` characters (what is left off counted as "…(+N)"), every control character
//! and the backslash written as \xNN, and the characters that turn text around or split it into
//! lines (bidirectional controls, line and paragraph separators) as \u{NNNN}.
QString LogText(const QString &text, int limit = kLogMessageLength);

//! A client's value as one field of a line ("usuario=<field>"): LogText cut to kLogFieldLength, and
//! between double quotes (its own quotes escaped) when it holds a space, an equals sign or a quote.
QString LogField(const QString &text, int limit = kLogFieldLength);

//! Writes the time (UTC) and the line. Control characters left in `text` are escaped too, and the
//! line is cut to kLogLineLength.
void LogLine(const QString &text);

} // namespace zelto::appserverd
