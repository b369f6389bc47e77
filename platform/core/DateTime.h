#pragma once
// TDateTime: days since 30 December 1899 as a double, the fraction being the time of day.

#include <QDate>
#include <QDateTime>
#include <cstdint>

namespace zelto {

using TDateTime = double;

//! 30 December 1899, day 0.
QDate DateTimeEpoch();

//! Fails with EConvertError "Argumento inválido para codificar fecha" when the date does not exist.
TDateTime EncodeDate(int year, int month, int day);
//! Fails with EConvertError "Argumento inválido para codificar hora" outside 0..23:59:59.999.
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec);
//! Whether the date exists in the proleptic Gregorian calendar.
bool IsValidDate(int year, int month, int day);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
//! Delphi's DayOfWeek: 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);

TDateTime Now();
TDateTime Date();   //!< today at midnight
TDateTime Time();   //!< now, the time part only

//! The date part (whole days toward minus infinity for negative values, as Delphi's Trunc on dates
//! after the epoch; Delphi dates before 1899 keep the time as a positive fraction).
TDateTime DateOf(TDateTime dt);
double TimeOf(TDateTime dt);

QDateTime ToQDateTime(TDateTime dt);
TDateTime FromQDateTime(const QDateTime &dt);
//! The same for a date and a time of day given as milliseconds since midnight (no QDateTime made).
TDateTime FromDateAndTime(const QDate &date, int msecsSinceStartOfDay);
QDate ToQDate(TDateTime dt);
TDateTime FromQDate(const QDate &d);

} // namespace zelto
