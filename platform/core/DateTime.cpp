#include "platform/core/DateTime.h"

#include "platform/core/Exceptions.h"

#include <cmath>

namespace zelto {

namespace {
constexpr double kMsPerDay = 86400000.0;

// Delphi's time stamp of a date-time: the whole value rounded to the millisecond first, so a value
// within half a millisecond of midnight is the next day at 00:00:00.000 (never 23:59:59.999 of the
// day before, nor an hour 24). Days count toward zero; the time is the positive part of the day.
// Whether the value's milliseconds fit the 64-bit count timeStamp makes of them (far beyond any date).
bool representable(TDateTime dt) { return std::isfinite(dt) && std::fabs(dt) < 1e11; }

void timeStamp(TDateTime dt, qint64 &days, qint64 &msOfDay)
{
    const qint64 total = std::llround(dt * kMsPerDay);
    const qint64 perDay = static_cast<qint64>(kMsPerDay);
    days = total / perDay;
    msOfDay = (total < 0 ? -total : total) % perDay;
}
} // namespace

QDate DateTimeEpoch() { return QDate(1899, 12, 30); }

bool IsLeapYear(int year) { return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0)); }

int DaysInAMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInAMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (!IsValidDate(year, month, day))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar fecha"));
    return static_cast<double>(DateTimeEpoch().daysTo(QDate(year, month, day)));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Argumento inválido para codificar hora"));
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay;
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

double TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

QDate ToQDate(TDateTime dt)
{
    if (!representable(dt))
        return {};
    qint64 days = 0, ms = 0;
    timeStamp(dt, days, ms);
    return DateTimeEpoch().addDays(days);
}

TDateTime FromQDate(const QDate &d) { return d.isValid() ? static_cast<double>(DateTimeEpoch().daysTo(d)) : 0.0; }

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    const QDate d = ToQDate(dt);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec)
{
    qint64 days = 0, ms = 0;
    if (representable(dt))
        timeStamp(dt, days, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime dt) { return ToQDate(dt).dayOfWeek() % 7 + 1; }

QDateTime ToQDateTime(TDateTime dt)
{
    int h, m, s, ms;
    DecodeTime(dt, h, m, s, ms);
    return QDateTime(ToQDate(dt), QTime(h, m, s, ms));
}

TDateTime FromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    return FromDateAndTime(dt.date(), dt.time().msecsSinceStartOfDay());
}

TDateTime FromDateAndTime(const QDate &date, int msecsSinceStartOfDay)
{
    const double days = FromQDate(date);
    const double frac = msecsSinceStartOfDay / kMsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return FromQDate(QDate::currentDate()); }
TDateTime Time() { return QTime::currentTime().msecsSinceStartOfDay() / kMsPerDay; }

} // namespace zelto
