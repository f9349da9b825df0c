// DateTime and TimeSpan: range ends, calendar fields, epoch arithmetic, the stored binary form
// by kind under a set time zone, ISO and general texts, parse failures, overflow.
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::DateTime;
using System::DateTimeKind;
using System::TimeSpan;

// Sets TZ for the test and puts the previous value back.
class DateTimeZoneScope {
public:
    // TZ belongs to the whole process, so the scope affects local time everywhere until it ends.
    // Changing the variable is followed by tzset, which makes the C library read the zone again.
    explicit DateTimeZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Whether TZ existed is kept apart from its text, because an empty TZ and a missing one
        // are different states to restore.
        m_Had = old != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may not survive a
        // change of the variable.
        if (old)
            m_Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved text, or removes the variable if there was none, then has the C library
    // reread it. This also happens when an ASSERT leaves the test early.
    ~DateTimeZoneScope()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Old;
};

}  // namespace

TEST(DateTime, ConstructorsFieldsAndRangeEnds)
{
    DateTime min(1, 1, 1), max(9999, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(min.Ticks(), 0);
    EXPECT_EQ(DateTime::MaxValue().Ticks(), DateTime::MaxTicks);
    // A tick is 100 nanoseconds, so a millisecond has 10000 of them. Ending at .999 leaves the
    // final 9999 ticks before the maximum unreached.
    EXPECT_EQ(max.Ticks(), DateTime::MaxTicks - 9999);
    EXPECT_EQ(DateTime::get_DayOfWeek(min), System::DayOfWeek::Monday);
    DateTime leap(2024, 2, 29, 13, 45, 30, 250, DateTimeKind::Utc);
    EXPECT_EQ(DateTime::get_Year(leap), 2024);
    EXPECT_EQ(DateTime::get_Month(leap), 2);
    EXPECT_EQ(DateTime::get_Day(leap), 29);
    EXPECT_EQ(DateTime::get_Hour(leap), 13);
    EXPECT_EQ(DateTime::get_Minute(leap), 45);
    EXPECT_EQ(DateTime::get_Second(leap), 30);
    EXPECT_EQ(DateTime::get_Millisecond(leap), 250);
    // 31 days of January plus 29 of February make day 60.
    EXPECT_EQ(DateTime::get_DayOfYear(leap), 60);
    EXPECT_EQ(DateTime::get_DayOfWeek(leap), System::DayOfWeek::Thursday);
    EXPECT_EQ(DateTime::get_Kind(leap), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::get_Date(leap).Ticks(), DateTime(2024, 2, 29).Ticks());
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), mr::kUnixEpochTicks);
    // 1404086400 seconds are exactly 16251 days of 86400 seconds, so the result must fall on
    // midnight.
    EXPECT_EQ(DateTime(2014, 6, 30).Ticks(), mr::kUnixEpochTicks + int64_t(1404086400) * TimeSpan::TicksPerSecond);

    const struct {
        int y, m, d, h;
    } bad[] = {{0, 1, 1, 0}, {10000, 1, 1, 0}, {2023, 2, 29, 0}, {2024, 13, 1, 0}, {2024, 4, 31, 0}, {2024, 1, 1, 24}, {2024, 1, 0, 0}};
    // Each row breaks a single field, including a leap day in a common year, day 31 in April and
    // hour 24.
    for (const auto& b : bad)
        EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { DateTime(b.y, b.m, b.d, b.h); })) << b.y << "-" << b.m << "-" << b.d;
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { DateTime(-1); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { DateTime(DateTime::MaxTicks + 1); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([] { DateTime(0, static_cast<DateTimeKind>(3)); }));
}

TEST(DateTime, ArithmeticAndComparisons)
{
    DateTime epoch(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    DateTime next = DateTime::AddSeconds(epoch, 86400);
    EXPECT_EQ(Utf8(DateTime::ToString(next)), "01/02/1970 00:00:00");
    EXPECT_EQ(DateTime::get_Kind(next), DateTimeKind::Utc);
    // 1.0005 seconds are 1000.5 milliseconds, which round to 1001, or 10010000 ticks.
    EXPECT_EQ(DateTime::AddSeconds(epoch, 1.0005).Ticks() - epoch.Ticks(), 10010000);  // rounded to the millisecond
    EXPECT_EQ(DateTime::AddMilliseconds(epoch, -1).Ticks(), epoch.Ticks() - 10000);
    EXPECT_EQ(DateTime::AddDays(epoch, 0.5).Ticks() - epoch.Ticks(), TimeSpan::TicksPerDay / 2);
    // February has no day 31, so the day is cut to the month's last, the 29th in 2024.
    EXPECT_EQ(DateTime::get_Day(DateTime::AddMonths(DateTime(2024, 1, 31), 1)), 29);
    EXPECT_EQ(TimeSpan::get_TotalSeconds(DateTime::Subtract(next, epoch)), 86400.0);
    EXPECT_EQ(DateTime::Add(epoch, TimeSpan::FromMilliseconds(1500)).Ticks() - epoch.Ticks(), 15000000);

    // The start is tick 0, so even one second backwards leaves the range. NaN compares false with
    // any bound, so a plain "too large" or "too small" test would not catch it.
    for (double bad : {1e300, -1.0, std::nan("")})
        EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { DateTime::AddSeconds(DateTime(), bad); })) << bad;
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { DateTime::AddTicks(DateTime::MaxValue(), 1); }));
    // 5 + INT64_MIN still fits in 64 bits but is negative, so here the lower bound is what counts,
    // not integer overflow.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { DateTime::AddTicks(DateTime(5), INT64_MIN); }));

    // Comparisons look at the ticks, not the kind.
    DateTime local = DateTime::SpecifyKind(epoch, DateTimeKind::Local);
    EXPECT_TRUE(DateTime::op_Equality(epoch, local));
    EXPECT_TRUE(DateTime::Equals(epoch, mr::Box(local)));
    EXPECT_TRUE(DateTime::op_LessThan(epoch, next));
    EXPECT_EQ(DateTime::Compare(next, epoch), 1);
    // A null object sorts before a date, which gives 1; a boxed value of another type raises
    // instead.
    EXPECT_EQ(DateTime::CompareTo(epoch, mr::Ref<mr::Object>()), 1);
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { DateTime::CompareTo(epoch, mr::Box(TimeSpan(1))); }));
}

// The binary form holds the kind in the top two bits and the ticks in the 62 below: 00 for
// unspecified, 01 for UTC, 10 for local. Only the local form depends on the zone, so the same
// checks run under several zones.
TEST(DateTime, BinaryFormByKindUnderTimeZones)
{
    // The zones cover no offset, an offset with daylight saving, and a half-hour offset. POSIX
    // counts west as positive, so -5:30 lies east of UTC.
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30"}) {
        SCOPED_TRACE(zone);
        DateTimeZoneScope scope(zone);
        DateTime utc(2024, 7, 1, 12, 0, 0, DateTimeKind::Utc);
        int64_t utcBinary = DateTime::ToBinary(utc);
        EXPECT_EQ(utcBinary, utc.Ticks() | (int64_t(1) << 62));
        DateTime back = DateTime::FromBinary(utcBinary);
        EXPECT_EQ(back.Ticks(), utc.Ticks());
        EXPECT_EQ(back.Kind(), DateTimeKind::Utc);

        DateTime unspecified(2024, 7, 1, 12, 0, 0);
        EXPECT_EQ(DateTime::ToBinary(unspecified), unspecified.Ticks());
        EXPECT_EQ(DateTime::FromBinary(unspecified.Ticks()).Kind(), DateTimeKind::Unspecified);

        DateTime local = DateTime::ToLocalTime(utc);
        int64_t localBinary = DateTime::ToBinary(local);
        // The local form sets the top bit and is negative as a signed number. The unsigned cast
        // keeps the shift from spreading the sign, leaving just the two kind bits.
        EXPECT_EQ(static_cast<uint64_t>(localBinary) >> 62, 2u);
        EXPECT_EQ(localBinary & int64_t(DateTime::kTicksMask), utc.Ticks());  // stored as UTC ticks
        DateTime localBack = DateTime::FromBinary(localBinary);
        EXPECT_EQ(localBack.Kind(), DateTimeKind::Local);
        // Reading converts the stored UTC ticks back with the current zone, so the local clock
        // time returns only because the zone has not changed in between.
        EXPECT_EQ(localBack.Ticks(), local.Ticks());
        EXPECT_EQ(DateTime::ToUniversalTime(localBack).Ticks(), utc.Ticks());
    }
    {
        DateTimeZoneScope scope("EST5EDT,M3.2.0,M11.1.0");
        DateTime summer = DateTime::ToLocalTime(DateTime(2024, 7, 1, 12, 0, 0, DateTimeKind::Utc));
        // Noon UTC is 8 o'clock under daylight time, four hours behind, and 7 o'clock in January,
        // five hours behind. The offset must come from the date itself, not from the present day.
        EXPECT_EQ(DateTime::get_Hour(summer), 8);
        DateTime winter = DateTime::ToLocalTime(DateTime(2024, 1, 1, 12, 0, 0, DateTimeKind::Utc));
        EXPECT_EQ(DateTime::get_Hour(winter), 7);
        EXPECT_EQ(Utf8(DateTime::ToString(winter, Text("o"))), "2024-01-01T07:00:00.0000000-05:00");
    }
    // The first two values carry more ticks than the maximum. The third has just 5 ticks, but
    // under kind bits 11, which none of the forms above produce.
    for (uint64_t garbage : {uint64_t(DateTime::MaxTicks + 1), ~uint64_t(0), (uint64_t(3) << 62) | 5})
        EXPECT_TRUE(Raises<System::ArgumentException>([&] { DateTime::FromBinary(static_cast<int64_t>(garbage)); })) << garbage;
}

TEST(DateTime, TextsRoundTripAndParseFailures)
{
    // The zone is set before any conversion, because the local texts and the parsed offsets below
    // depend on it.
    DateTimeZoneScope scope("<+0530>-5:30");
    DateTime d(2024, 3, 9, 7, 5, 3, DateTimeKind::Utc);
    // 1234567 ticks are 0.1234567 seconds, which fills the seven fraction digits of the "o" form.
    d = DateTime::AddTicks(d, 1234567);
    EXPECT_EQ(Utf8(DateTime::ToString(d)), "03/09/2024 07:05:03");
    EXPECT_EQ(Utf8(DateTime::ToString(d, Text("o"))), "2024-03-09T07:05:03.1234567Z");
    EXPECT_EQ(Utf8(DateTime::ToString(DateTime::SpecifyKind(d, DateTimeKind::Unspecified), Text("O"))), "2024-03-09T07:05:03.1234567");
    EXPECT_EQ(Utf8(DateTime::ToString(DateTime::ToLocalTime(d), Text("o"))), "2024-03-09T12:35:03.1234567+05:30");
    EXPECT_TRUE(Raises<System::FormatException>([&] { DateTime::ToString(d, Text("yyyy")); }));

    // The suffix carries the kind: Z for UTC, an offset for local, nothing for unspecified. That
    // is how parsing can restore the kind along with the ticks.
    for (DateTimeKind kind : {DateTimeKind::Utc, DateTimeKind::Local, DateTimeKind::Unspecified}) {
        DateTime v = kind == DateTimeKind::Local ? DateTime::ToLocalTime(d) : DateTime::SpecifyKind(d, kind);
        DateTime back = DateTime::Parse(DateTime::ToString(v, Text("o")));
        EXPECT_EQ(back.Ticks(), v.Ticks());
        EXPECT_EQ(back.Kind(), kind);
    }
    // Text with an explicit offset is converted to the current zone: 07:05:03+01:00 is 06:05:03
    // UTC, and 5:30 later gives 11:35:03 local.
    const struct {
        const char* text;
        int64_t ticks;
        DateTimeKind kind;
    } good[] = {
        {"03/09/2024 07:05:03", DateTime(2024, 3, 9, 7, 5, 3).Ticks(), DateTimeKind::Unspecified},
        {"  2024-03-09 ", DateTime(2024, 3, 9).Ticks(), DateTimeKind::Unspecified},
        {"2024-03-09T07:05:03", DateTime(2024, 3, 9, 7, 5, 3).Ticks(), DateTimeKind::Unspecified},
        {"2024-03-09T07:05:03.5Z", DateTime(2024, 3, 9, 7, 5, 3, 500).Ticks(), DateTimeKind::Utc},
        {"2024-03-09T07:05:03+01:00", DateTime(2024, 3, 9, 11, 35, 3).Ticks(), DateTimeKind::Local},
        {"0001-01-01", 0, DateTimeKind::Unspecified},
        {"9999-12-31T23:59:59.9999999", DateTime::MaxTicks, DateTimeKind::Unspecified},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        DateTime v;
        ASSERT_TRUE(DateTime::TryParse(Text(g.text), v));
        EXPECT_EQ(v.Ticks(), g.ticks);
        EXPECT_EQ(v.Kind(), g.kind);
    }
    // Some entries look well-formed but fail on range: with their offsets applied, the first and
    // last moments of the calendar fall outside it. Others have eight fraction digits, an embedded
    // zero character or a million digits.
    const std::string bad[] = {
        "", "2024-02-30", "2024-13-01", "24-03-09", "2024-03-09T25:00:00", "2024-03-09T07:05", "2024-03-09T07:05:03.",
        "2024-03-09T07:05:03.12345678", "2024-03-09T07:05:03+1:00", "2024-03-09x", "13/01/2024 00:00:00", "0000-01-01",
        "0001-01-01T00:00:00+01:00", std::string("2024-03-09\0", 11), std::string(1 << 20, '1'), "9999-12-31T23:59:59-01:00",
    };
    for (const std::string& text : bad) {
        // Only the first 40 characters go into the trace, so the million-digit text does not swamp
        // the log.
        SCOPED_TRACE(text.substr(0, 40));
        // The size is passed explicitly; otherwise the text with the embedded zero would end early
        // and read as a valid date.
        mr::String s = mr::String::FromUtf8(text.data(), text.size());
        // A start value of 5 ticks makes the reset to 0 on failure visible.
        DateTime v(5);
        EXPECT_FALSE(DateTime::TryParse(s, v));
        EXPECT_EQ(v.Ticks(), 0);
        EXPECT_TRUE(Raises<System::FormatException>([&] { DateTime::Parse(s); }));
    }
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { DateTime::Parse(mr::String()); }));
}

TEST(DateTime, ClocksAndTimeSpans)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    DateTime utc = DateTime::get_UtcNow();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    // The two clock readings happen one after the other, so whole seconds are compared with some
    // slack.
    EXPECT_LT(std::llabs((utc.Ticks() - mr::kUnixEpochTicks) / TimeSpan::TicksPerSecond - now.tv_sec), 5);
    {
        DateTimeZoneScope scope("<+0530>-5:30");
        DateTime local = DateTime::get_Now();
        EXPECT_EQ(local.Kind(), DateTimeKind::Local);
        // Local ticks hold the local clock time, so the difference from UTC is the zone offset of
        // 5.5 hours, give or take the time between the two calls.
        EXPECT_NEAR(static_cast<double>(local.Ticks() - DateTime::get_UtcNow().Ticks()), 5.5 * TimeSpan::TicksPerHour, 5.0 * TimeSpan::TicksPerSecond);
        EXPECT_EQ(DateTime::get_Today().Ticks() % TimeSpan::TicksPerDay, 0);
    }

    TimeSpan t = TimeSpan::FromSeconds(90.5);
    EXPECT_EQ(t._ticks, 905000000);
    EXPECT_EQ(TimeSpan::get_TotalMilliseconds(t), 90500.0);
    // This is the minutes part, not the total: 90.5 seconds are 1 minute and 30.5 seconds.
    EXPECT_EQ(TimeSpan::get_Minutes(t), 1);
    EXPECT_EQ(Utf8(TimeSpan::ToString(t)), "00:01:30.5000000");
    // The sign stands once in front, the days are set off by a dot, and a zero fraction is left
    // out.
    EXPECT_EQ(Utf8(TimeSpan::ToString(TimeSpan::Negate(TimeSpan(TimeSpan::TicksPerDay * 2 + TimeSpan::TicksPerHour)))), "-2.01:00:00");
    EXPECT_TRUE(TimeSpan::op_LessThan(TimeSpan::FromMilliseconds(1), t));
    EXPECT_EQ(TimeSpan::Add(t, t)._ticks, 2 * t._ticks);
    EXPECT_TRUE(Raises<System::OverflowException>([] { TimeSpan::Add(TimeSpan::MaxValue(), TimeSpan(1)); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { TimeSpan::Subtract(TimeSpan::MinValue(), TimeSpan(1)); }));
    // The smallest 64-bit value has no positive counterpart, so it cannot be negated.
    EXPECT_TRUE(Raises<System::OverflowException>([] { TimeSpan::Negate(TimeSpan::MinValue()); }));
    EXPECT_TRUE(Raises<System::OverflowException>([] { TimeSpan::FromSeconds(1e300); }));
    // NaN is reported as a bad argument, whereas a finite but huge number counts as an overflow.
    EXPECT_TRUE(Raises<System::ArgumentException>([] { TimeSpan::FromSeconds(std::nan("")); }));
}
