#pragma once
// Colours as the forms store them: an integer in blue-green-red order, and the text form
// (a named colour such as "clInfoBk", or "$" followed by eight hexadecimal digits).

#include <QColor>
#include <QString>

namespace zelto {

//! The integer form ($00BBGGRR).
int ColorToInt(const QColor &color);
QColor IntToColor(int value);
//! "clWhite", "clInfoBk", ... for the named colours, otherwise "$00BBGGRR".
QString ColorToString(const QColor &color);
//! Reads what ColorToString writes (and a plain decimal integer); invalid colour when unreadable.
QColor StringToColor(const QString &text);

//! The system's info-background colour.
QColor clInfoBk();

} // namespace zelto
