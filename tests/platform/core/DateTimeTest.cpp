/*
 * Checks the conversion between calendar dates, clock times and TDateTime, a count of days from
 * 30/12/1899 whose fraction is the time of day. Dates and times are encoded and decoded separately
 * and joined by adding them. Decoding first rounds to the millisecond, so the date and the time
 * taken from one value agree even next to midnight. Impossible dates throw on encoding, while
 * values beyond the calendar decode without an exception.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zelto;

TEST(DateTime, EncodeDecodeTable)
{
    struct Case { int y, m, d; double serial; };
    // Day 61 for 1 March 1900 follows from 2 for 1 January plus 31 and 28 days: 1900 has no 29
    // February here.
    const Case cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 29, -1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {2000, 2, 29, 36585}, {2024, 2, 29, 45351}, {9999, 12, 31, 2958465},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        // The time of a day before the epoch is a fraction on the negative side (-1.75 is 29/12/1899 18:00).
        DecodeDate(c.serial >= 0 ? c.serial + 0.75 : c.serial - 0.75, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST(DateTime, ImpossibleDatesFail)
{
    const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1}, {2024, 1, 0}};
    for (const auto &b : bad)
        EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
}

TEST(DateTime, ValuesFarBeyondAnyDateDecodeAsNoDate)
{
    // Found by fuzzing: the milliseconds of 1e300 days overflowed the 64-bit count.
    for (const double v : {1e300, -1e300, 1e12, std::nan(""), HUGE_VAL}) {
        // Starting at -1 shows that the decoder writes its results: four untouched parts would add
        // up to -4 and not to 0.
        int y = -1, m = -1, d = -1, h = -1, n = -1, s = -1, ms = -1;
        DecodeDate(v, y, m, d);
        DecodeTime(v, h, n, s, ms);
        EXPECT_FALSE(ToQDate(v).isValid()) << v;
        EXPECT_EQ(h + n + s + ms, 0) << v;
    }
}

TEST(DateTime, DecodingRoundsTheWholeValueToTheMillisecond)
{
    // As Delphi's time stamp: within half a millisecond of midnight is the next day at 00:00:00.000.
    struct Case { double value; int y, m, d, h, n, s, ms; };
    const double newYear = EncodeDate(2024, 1, 1);
    // On the negative side the whole part gives the day and the fraction, without its sign, the
    // time: -1.25 is day -1 at 06:00, and -0.75 is day 0 at 18:00.
    const Case cases[] = {
        {newYear - 1e-9, 2024, 1, 1, 0, 0, 0, 0},
        {newYear - 0.4 / 86400000.0, 2024, 1, 1, 0, 0, 0, 0},
        {newYear - 0.6 / 86400000.0, 2023, 12, 31, 23, 59, 59, 999},
        {newYear + EncodeTime(12, 0, 0, 0), 2024, 1, 1, 12, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.75, 1899, 12, 30, 18, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int y, m, d, h, n, s, ms;
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ(QDate(y, m, d), QDate(c.y, c.m, c.d)) << c.value;
        EXPECT_EQ(QTime(h, n, s, ms), QTime(c.h, c.n, c.s, c.ms)) << c.value;
        EXPECT_EQ(ToQDateTime(c.value), QDateTime(QDate(c.y, c.m, c.d), QTime(c.h, c.n, c.s, c.ms))) << c.value;
    }
}

TEST(DateTime, TimeParts)
{
    const TDateTime t = EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 30, 250);
    int h, n, s, ms;
    DecodeTime(t, h, n, s, ms);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(n, 45);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(ms, 250);
    // The count begins with Sunday as 1, which makes Friday 6.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 17)), 6);  // a Friday
    EXPECT_EQ(ToQDateTime(t), QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30, 250)));
    EXPECT_DOUBLE_EQ(FromQDateTime(QDateTime(QDate(2024, 5, 17), QTime(13, 45, 30, 250))), t);
    // Before the epoch the time stays a positive fraction of the day.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    int y, m, d;
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(d, 29);
}
