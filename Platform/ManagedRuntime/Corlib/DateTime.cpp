/*
 * Implements TimeSpan and DateTime on 64-bit counts of 100-nanosecond ticks, and describes them
 * and their two enums to the runtime. Calendar fields turn into ticks through DaysFromCivil and
 * come back through CivilFromDays, with day 0 at 0001-01-01. Constructors and arithmetic check
 * their range and throw before a value is built with FromTicksUnchecked, while clock reads and
 * zone conversions clamp to the valid range. Local time rests on one helper that asks the C
 * library for the zone offset at a UTC instant. Parsing reads back the texts that the DateTime
 * formatting methods write.
 */
#include "Platform/ManagedRuntime/Corlib/DateTime.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <algorithm>
#include <cmath>
#include <ctime>

MR_DESCRIBE_ENUM(System::DateTimeKind, c)
{
    using K = System::DateTimeKind;
    c.Name(mr::kCorlibImageName, "System", "DateTimeKind").Serializable();
    // The names entered here are the texts that System::Enum works with, since its static members
    // read the enum's class record.
    c.Value("Unspecified", K::Unspecified).Value("Utc", K::Utc).Value("Local", K::Local);
}

MR_DESCRIBE_ENUM(System::DayOfWeek, c)
{
    using W = System::DayOfWeek;
    c.Name(mr::kCorlibImageName, "System", "DayOfWeek").Serializable();
    c.Value("Sunday", W::Sunday).Value("Monday", W::Monday).Value("Tuesday", W::Tuesday).Value("Wednesday", W::Wednesday);
    c.Value("Thursday", W::Thursday).Value("Friday", W::Friday).Value("Saturday", W::Saturday);
}

MR_DESCRIBE_VALUE(System::TimeSpan, c)
{
    using T = System::TimeSpan;
    c.Name(mr::kCorlibImageName, "System", "TimeSpan").Serializable();
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IComparableOf<T>>();
    c.ImplementsMetadataOnly<System::IEquatable<T>>();
    MR_FIELD(c, _ticks, mr::Private);
    // Construct is overloaded, so the cast picks the one meant. It takes the value by reference
    // because it must write it, where the getters take a copy.
    c.ValueMethod<static_cast<void (*)(T&, int64_t)>(&T::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(T&, int32_t, int32_t, int32_t)>(&T::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(T&, int32_t, int32_t, int32_t, int32_t)>(&T::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(T&, int32_t, int32_t, int32_t, int32_t, int32_t)>(&T::Construct)>(".ctor", mr::Public);
    // The null in the last place is the setter: the property is read-only, like the others of this
    // type.
    c.Property("Ticks", c.ValueMethod<&T::get_Ticks>("get_Ticks", mr::Public).Info(), nullptr);
    c.Property("Days", c.ValueMethod<&T::get_Days>("get_Days", mr::Public).Info(), nullptr);
    c.Property("Hours", c.ValueMethod<&T::get_Hours>("get_Hours", mr::Public).Info(), nullptr);
    c.Property("Minutes", c.ValueMethod<&T::get_Minutes>("get_Minutes", mr::Public).Info(), nullptr);
    c.Property("Seconds", c.ValueMethod<&T::get_Seconds>("get_Seconds", mr::Public).Info(), nullptr);
    c.Property("Milliseconds", c.ValueMethod<&T::get_Milliseconds>("get_Milliseconds", mr::Public).Info(), nullptr);
    c.Property("TotalDays", c.ValueMethod<&T::get_TotalDays>("get_TotalDays", mr::Public).Info(), nullptr);
    c.Property("TotalHours", c.ValueMethod<&T::get_TotalHours>("get_TotalHours", mr::Public).Info(), nullptr);
    c.Property("TotalMinutes", c.ValueMethod<&T::get_TotalMinutes>("get_TotalMinutes", mr::Public).Info(), nullptr);
    c.Property("TotalSeconds", c.ValueMethod<&T::get_TotalSeconds>("get_TotalSeconds", mr::Public).Info(), nullptr);
    c.Property("TotalMilliseconds", c.ValueMethod<&T::get_TotalMilliseconds>("get_TotalMilliseconds", mr::Public).Info(), nullptr);
    c.Method<&T::FromTicks>("FromTicks", mr::Public);
    c.Method<&T::FromMilliseconds>("FromMilliseconds", mr::Public);
    c.Method<&T::FromSeconds>("FromSeconds", mr::Public);
    c.Method<&T::FromMinutes>("FromMinutes", mr::Public);
    c.Method<&T::FromHours>("FromHours", mr::Public);
    c.Method<&T::FromDays>("FromDays", mr::Public);
    c.ValueMethod<&T::Add>("Add", mr::Public);
    c.ValueMethod<&T::Subtract>("Subtract", mr::Public);
    c.ValueMethod<&T::Negate>("Negate", mr::Public);
    c.ValueMethod<&T::Duration>("Duration", mr::Public);
    c.Method<&T::op_Addition>("op_Addition", mr::Public);
    c.Method<&T::op_Subtraction>("op_Subtraction", mr::Public);
    c.Method<&T::op_UnaryNegation>("op_UnaryNegation", mr::Public);
    c.Method<&T::op_Equality>("op_Equality", mr::Public);
    c.Method<&T::op_Inequality>("op_Inequality", mr::Public);
    c.Method<&T::op_LessThan>("op_LessThan", mr::Public);
    c.Method<&T::op_LessThanOrEqual>("op_LessThanOrEqual", mr::Public);
    c.Method<&T::op_GreaterThan>("op_GreaterThan", mr::Public);
    c.Method<&T::op_GreaterThanOrEqual>("op_GreaterThanOrEqual", mr::Public);
    c.Method<&T::Compare>("Compare", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(T, T)>(&T::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(T, mr::Ref<mr::Object>)>(&T::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<bool (*)(T, T)>(&T::Equals)>("Equals", mr::Public);
    c.ValueMethod<static_cast<bool (*)(T, mr::Ref<mr::Object>)>(&T::Equals)>("Equals", mr::Public);
    c.ValueMethod<&T::GetHashCode>("GetHashCode", mr::Public);
    c.ValueMethod<&T::ToString>("ToString", mr::Public);
}

MR_DESCRIBE_VALUE(System::DateTime, c)
{
    using D = System::DateTime;
    using K = System::DateTimeKind;
    using Provider = mr::Ref<System::IFormatProvider>;
    c.Name(mr::kCorlibImageName, "System", "DateTime").Serializable();
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IFormattable>();
    c.ImplementsMetadataOnly<System::IComparableOf<D>>();
    c.ImplementsMetadataOnly<System::IEquatable<D>>();
    MR_FIELD(c, dateData, mr::Private);
    c.ValueMethod<static_cast<void (*)(D&, int64_t)>(&D::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(D&, int64_t, K)>(&D::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(D&, int32_t, int32_t, int32_t)>(&D::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(D&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(&D::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(D&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, K)>(&D::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(D&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(&D::Construct)>(".ctor", mr::Public);
    c.ValueMethod<static_cast<void (*)(D&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, K)>(&D::Construct)>(".ctor",
                                                                                                                      mr::Public);
    // Now, UtcNow and Today have no instance to work on, so their getters are registered with
    // Method; the getters below that read a value use ValueMethod.
    c.Property("Now", c.Method<&D::get_Now>("get_Now", mr::Public).Info(), nullptr);
    c.Property("UtcNow", c.Method<&D::get_UtcNow>("get_UtcNow", mr::Public).Info(), nullptr);
    c.Property("Today", c.Method<&D::get_Today>("get_Today", mr::Public).Info(), nullptr);
    c.Property("Ticks", c.ValueMethod<&D::get_Ticks>("get_Ticks", mr::Public).Info(), nullptr);
    c.Property("Kind", c.ValueMethod<&D::get_Kind>("get_Kind", mr::Public).Info(), nullptr);
    c.Property("Year", c.ValueMethod<&D::get_Year>("get_Year", mr::Public).Info(), nullptr);
    c.Property("Month", c.ValueMethod<&D::get_Month>("get_Month", mr::Public).Info(), nullptr);
    c.Property("Day", c.ValueMethod<&D::get_Day>("get_Day", mr::Public).Info(), nullptr);
    c.Property("DayOfYear", c.ValueMethod<&D::get_DayOfYear>("get_DayOfYear", mr::Public).Info(), nullptr);
    c.Property("Hour", c.ValueMethod<&D::get_Hour>("get_Hour", mr::Public).Info(), nullptr);
    c.Property("Minute", c.ValueMethod<&D::get_Minute>("get_Minute", mr::Public).Info(), nullptr);
    c.Property("Second", c.ValueMethod<&D::get_Second>("get_Second", mr::Public).Info(), nullptr);
    c.Property("Millisecond", c.ValueMethod<&D::get_Millisecond>("get_Millisecond", mr::Public).Info(), nullptr);
    c.Property("DayOfWeek", c.ValueMethod<&D::get_DayOfWeek>("get_DayOfWeek", mr::Public).Info(), nullptr);
    c.Property("Date", c.ValueMethod<&D::get_Date>("get_Date", mr::Public).Info(), nullptr);
    c.Property("TimeOfDay", c.ValueMethod<&D::get_TimeOfDay>("get_TimeOfDay", mr::Public).Info(), nullptr);
    c.Method<&D::IsLeapYear>("IsLeapYear", mr::Public);
    c.Method<&D::DaysInMonth>("DaysInMonth", mr::Public);
    c.ValueMethod<&D::AddTicks>("AddTicks", mr::Public);
    c.ValueMethod<&D::AddMilliseconds>("AddMilliseconds", mr::Public);
    c.ValueMethod<&D::AddSeconds>("AddSeconds", mr::Public);
    c.ValueMethod<&D::AddMinutes>("AddMinutes", mr::Public);
    c.ValueMethod<&D::AddHours>("AddHours", mr::Public);
    c.ValueMethod<&D::AddDays>("AddDays", mr::Public);
    c.ValueMethod<&D::AddMonths>("AddMonths", mr::Public);
    c.ValueMethod<&D::AddYears>("AddYears", mr::Public);
    c.ValueMethod<&D::Add>("Add", mr::Public);
    // Subtract has two meanings told apart by argument: a date less a span gives a date, a date
    // less a date gives a span. The operators below are split in the same way.
    c.ValueMethod<static_cast<D (*)(D, System::TimeSpan)>(&D::Subtract)>("Subtract", mr::Public);
    c.ValueMethod<static_cast<System::TimeSpan (*)(D, D)>(&D::Subtract)>("Subtract", mr::Public);
    c.Method<&D::op_Addition>("op_Addition", mr::Public);
    c.Method<static_cast<D (*)(D, System::TimeSpan)>(&D::op_Subtraction)>("op_Subtraction", mr::Public);
    c.Method<static_cast<System::TimeSpan (*)(D, D)>(&D::op_Subtraction)>("op_Subtraction", mr::Public);
    c.Method<&D::op_Equality>("op_Equality", mr::Public);
    c.Method<&D::op_Inequality>("op_Inequality", mr::Public);
    c.Method<&D::op_LessThan>("op_LessThan", mr::Public);
    c.Method<&D::op_LessThanOrEqual>("op_LessThanOrEqual", mr::Public);
    c.Method<&D::op_GreaterThan>("op_GreaterThan", mr::Public);
    c.Method<&D::op_GreaterThanOrEqual>("op_GreaterThanOrEqual", mr::Public);
    c.Method<&D::Compare>("Compare", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(D, D)>(&D::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(D, mr::Ref<mr::Object>)>(&D::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<bool (*)(D, D)>(&D::Equals)>("Equals", mr::Public);
    c.ValueMethod<static_cast<bool (*)(D, mr::Ref<mr::Object>)>(&D::Equals)>("Equals", mr::Public);
    c.ValueMethod<&D::GetHashCode>("GetHashCode", mr::Public);
    c.Method<&D::SpecifyKind>("SpecifyKind", mr::Public);
    c.ValueMethod<&D::ToUniversalTime>("ToUniversalTime", mr::Public);
    c.ValueMethod<&D::ToLocalTime>("ToLocalTime", mr::Public);
    c.ValueMethod<&D::ToBinary>("ToBinary", mr::Public);
    c.Method<&D::FromBinary>("FromBinary", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(D)>(&D::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(D, mr::String)>(&D::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<mr::String (*)(D, mr::String, Provider)>(&D::ToString)>("ToString", mr::Public);
    c.Method<&D::Parse>("Parse", mr::Public);
    c.Method<&D::TryParse>("TryParse", mr::Public);
}

namespace {

using System::DateTime;
using System::DateTimeKind;
using System::TimeSpan;

// Being noreturn, this can end a failed check without a return statement after it in the caller.
[[noreturn]] void ThrowDateRange(const char* parameter, const char* text)
{
    mr::Throw<System::ArgumentOutOfRangeException>(mr::String::FromUtf8(parameter), mr::String::FromUtf8(text));
}

// Shared by the arithmetic methods, so the reported parameter is "value" whichever of them was
// called.
[[noreturn]] void ThrowDateArithmeticRange()
{
    ThrowDateRange("value", "The added or subtracted value results in an un-representable DateTime.");
}

[[noreturn]] void ThrowTimeSpanOverflow()
{
    mr::Throw<System::OverflowException>(mr::String::FromUtf8("TimeSpan overflowed because the duration is too long."));
}

// Days from 0001-01-01 to year-month-day in the proleptic Gregorian calendar (civil-day
// arithmetic over 400-year eras).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before. This puts
    // the leap day at the end of the year, where it shifts no other month.
    y -= m <= 2;
    // The adjustment rounds a negative year down rather than toward zero, which keeps yoe within 0
    // to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March; the 153/5 step gives the 31 and 30 day pattern of the months. For
    // 0001-01-01, y is 0 and the month index is 10, so doy is 1532 / 5 = 306 and the function
    // returns 306 - 306 = 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // era day 0 is 0000-03-01, 306 days before 0001-01-01
}

// The inverse of DaysFromCivil. Day 0 gives z = 306, yoe = 0, doy = 306 and mp = 10, which comes
// out as day 1, month 1, year 1.
void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day)
{
    int64_t z = days + 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term is 1 only on the final day of
    // an era, 29 February: without it, doe 146096 would give year 400 instead of 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted to the year before, so they get their calendar year back
    // here.
    year = static_cast<int32_t>(yoe + era * 400 + (month <= 2));
}

// Checks the parts, then adds them up as ticks. One day and one second after the start, 0001-01-02
// 00:00:01, gives 864000000000 + 10000000 = 864010000000.
int64_t DateTicksOf(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t millisecond)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        ThrowDateRange("year", "Year, Month, and Day parameters describe an un-representable DateTime.");
    // Must follow the year and month check: DaysInMonth throws for a bad month with a parameter
    // name and text of its own.
    if (day < 1 || day > DateTime::DaysInMonth(year, month))
        ThrowDateRange("day", "Year, Month, and Day parameters describe an un-representable DateTime.");
    // Second 60 is refused, so a leap second cannot be expressed.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        ThrowDateRange("second", "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    if (millisecond < 0 || millisecond > 999)
        ThrowDateRange("millisecond", "Valid values are between 0 and 999, inclusive.");
    return DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
           second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

void CheckDateKind(DateTimeKind kind)
{
    // The unsigned cast lets one comparison refuse both sides: -1 becomes 4294967295, which is
    // above 2.
    if (static_cast<uint32_t>(kind) > 2)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Invalid DateTimeKind value."), mr::String::FromUtf8("kind"));
}

// Holds a result at the nearest end of the range instead of throwing. A zone offset can push a
// date near year 1 or 9999 just outside, so -1 tick becomes 0.
DateTime ClampedDate(int64_t ticks, DateTimeKind kind)
{
    return DateTime::FromTicksUnchecked(std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks), kind);
}

// value × scale rounded to whole milliseconds, as ticks; NaN or past the range throws.
int64_t RoundedMillisecondTicks(double value, double scale, bool forDate)
{
    // Adding half a millisecond away from zero makes the truncating cast at the end round: 0.5 ms
    // gives 1, -0.5 gives -1 and 0.4 gives 0.
    double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    // A DateTime spans about 3.2e14 ms; TimeSpan about 9.2e14.
    const double limit = forDate ? 315537897600000.0 : 922337203685477.0;
    // NaN needs its own test, because both comparisons below are false for it and it would reach
    // the integer cast.
    if (std::isnan(value)) {
        if (forDate)
            ThrowDateArithmeticRange();
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("TimeSpan does not accept floating point Not-a-Number values."));
    }
    // Checked before the cast, as converting a double outside the int64_t range is undefined. The
    // span limit is also small enough that the multiplication by 10000 cannot overflow. For a date
    // this bounds only the amount added; AddTicks checks the resulting date.
    if (millis <= -limit || millis >= limit) {
        if (forDate)
            ThrowDateArithmeticRange();
        ThrowTimeSpanOverflow();
    }
    return static_cast<int64_t>(millis) * TimeSpan::TicksPerMillisecond;
}

// Writes a non-negative number at out and moves out past it; the caller must provide the room.
// Width is a minimum filled with zeros: 7 at width 2 gives "07", while 123 at width 2 stays "123".
void AppendDigits(char16_t*& out, int64_t value, int width)
{
    char16_t buffer[24];
    int n = 0;
    do {
        // Digits come out lowest first, so they are collected here and copied in reverse. The loop
        // runs at least once, which makes zero print as "0".
        buffer[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        *out++ = buffer[--n];
}

// Reads exactly count ASCII digits and moves at past them. On failure, at may already have moved,
// so callers give up on the whole text. They ask for 2 or 4 digits, which cannot overflow the
// result.
bool ReadDigits(std::u16string_view v, size_t& at, int count, int32_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (at >= v.size() || v[at] < u'0' || v[at] > u'9')
            return false;
        value = value * 10 + (v[at++] - u'0');
    }
    return true;
}

bool DateBlank(char16_t c)
{
    // The range runs from tab to carriage return. Other Unicode spaces are not trimmed and make
    // the text fail to parse.
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

namespace mr {

// How far local time is ahead of UTC at the given instant, negative to the west. The argument must
// be a UTC instant: a local reading can land on the wrong side of a clock change, which
// ToUniversalTime has to work around.
int64_t LocalOffsetTicksAtUtc(int64_t utcTicks)
{
    time_t seconds = static_cast<time_t>((utcTicks - kUnixEpochTicks) / System::TimeSpan::TicksPerSecond);
    struct tm local;
    // When the C library cannot convert the time, local time is taken to equal UTC.
    if (!localtime_r(&seconds, &local))
        return 0;
    // tm_gmtoff is in seconds east of UTC and includes summer time: two hours ahead is 7200, or
    // 72000000000 ticks.
    return static_cast<int64_t>(local.tm_gmtoff) * System::TimeSpan::TicksPerSecond;
}

}  // namespace mr

namespace System {

// ---- TimeSpan ----

void TimeSpan::Construct(TimeSpan& self, int32_t hours, int32_t minutes, int32_t seconds)
{
    // With three numbers the first means hours; in the longer overloads it means days.
    Construct(self, 0, hours, minutes, seconds, 0);
}

void TimeSpan::Construct(TimeSpan& self, int32_t days, int32_t hours, int32_t minutes, int32_t seconds)
{
    Construct(self, days, hours, minutes, seconds, 0);
}

void TimeSpan::Construct(TimeSpan& self, int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds)
{
    // Worked out in 128 bits, since int32_t days alone can reach about 1.9e21 ticks. The parts
    // need not lie in their usual ranges, only the total counts: 25 hours become 1 day and 1 hour,
    // and 1 hour with -30 minutes gives 30 minutes.
    __int128 millis = (static_cast<__int128>(days) * 86400 + static_cast<__int128>(hours) * 3600 + static_cast<__int128>(minutes) * 60 + seconds) * 1000 +
                      milliseconds;
    __int128 ticks = millis * TicksPerMillisecond;
    if (ticks > INT64_MAX || ticks < INT64_MIN)
        mr::Throw<ArgumentOutOfRangeException>(mr::String(), mr::String::FromUtf8("TimeSpan overflowed because the duration is too long."));
    // Written only after the range check, so a throw leaves self as it was.
    self._ticks = static_cast<int64_t>(ticks);
}

TimeSpan TimeSpan::FromMilliseconds(double value)
{
    // Even here the value is rounded to whole milliseconds: 1.6 gives 2 ms. FromTicks is the way
    // to a finer span.
    return TimeSpan(RoundedMillisecondTicks(value, 1.0, false));
}
TimeSpan TimeSpan::FromSeconds(double value)
{
    // The scale is the number of milliseconds in the unit. A value of 0.0004 seconds is 0.4 ms and
    // rounds to an empty span.
    return TimeSpan(RoundedMillisecondTicks(value, 1000.0, false));
}
TimeSpan TimeSpan::FromMinutes(double value)
{
    return TimeSpan(RoundedMillisecondTicks(value, 60000.0, false));
}
TimeSpan TimeSpan::FromHours(double value)
{
    return TimeSpan(RoundedMillisecondTicks(value, 3600000.0, false));
}
TimeSpan TimeSpan::FromDays(double value)
{
    // 1.5 days are 129600000 ms, or 1296000000000 ticks.
    return TimeSpan(RoundedMillisecondTicks(value, 86400000.0, false));
}

double TimeSpan::get_TotalMilliseconds(TimeSpan t)
{
    double millis = static_cast<double>(t._ticks) / TicksPerMillisecond;
    constexpr double kMax = static_cast<double>(INT64_MAX / TicksPerMillisecond);
    // The clamp cuts the fraction off at the extremes: the lowest tick count is about
    // -922337203685477.58 ms and is returned as -922337203685477.
    return std::clamp(millis, -kMax, kMax);
}

TimeSpan TimeSpan::Add(TimeSpan a, TimeSpan b)
{
    int64_t r;
    // The builtin reports overflow through its return value, where a plain signed addition that
    // overflows would be undefined.
    if (__builtin_add_overflow(a._ticks, b._ticks, &r))
        ThrowTimeSpanOverflow();
    return TimeSpan(r);
}

TimeSpan TimeSpan::Subtract(TimeSpan a, TimeSpan b)
{
    int64_t r;
    if (__builtin_sub_overflow(a._ticks, b._ticks, &r))
        ThrowTimeSpanOverflow();
    return TimeSpan(r);
}

TimeSpan TimeSpan::Negate(TimeSpan t)
{
    // The lowest value has no positive counterpart in 64 bits, so its negation would overflow.
    // Duration refuses it for the same reason.
    if (t._ticks == INT64_MIN)
        mr::Throw<OverflowException>(mr::String::FromUtf8("Negating the minimum value of a twos complement number is invalid."));
    return TimeSpan(-t._ticks);
}

TimeSpan TimeSpan::Duration(TimeSpan t)
{
    if (t._ticks == INT64_MIN)
        mr::Throw<OverflowException>(mr::String::FromUtf8("The duration cannot be returned for TimeSpan.MinValue because the absolute value of TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue."));
    return TimeSpan(t._ticks < 0 ? -t._ticks : t._ticks);
}

int32_t TimeSpan::CompareTo(TimeSpan self, mr::Ref<mr::Object> other)
{
    // Null sorts before every TimeSpan.
    if (!other)
        return 1;
    // Only a boxed TimeSpan is accepted; a boxed integer holding the same tick count throws.
    // Equals answers false in that case instead.
    if (other->GetClass() != mr::ClassOf<TimeSpan>())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Object must be of type TimeSpan."));
    return Compare(self, mr::Unbox<TimeSpan>(other));
}

bool TimeSpan::Equals(TimeSpan self, mr::Ref<mr::Object> other)
{
    // The order matters: null and the class are tested before the box is opened.
    return other && other->GetClass() == mr::ClassOf<TimeSpan>() && mr::Unbox<TimeSpan>(other)._ticks == self._ticks;
}

// Writes [-][d.]hh:mm:ss[.fffffff], leaving out days and fraction when they are zero. Minus one
// and a half days gives "-1.12:00:00".
mr::String TimeSpan::ToString(TimeSpan self)
{
    // The longest text, that of the lowest value, takes 26 characters.
    char16_t text[40];
    char16_t* out = text;
    // The magnitude is taken in unsigned arithmetic, so the lowest value works too: 0 minus its
    // bits gives 2^63.
    uint64_t ticks = self._ticks < 0 ? 0 - static_cast<uint64_t>(self._ticks) : static_cast<uint64_t>(self._ticks);
    if (self._ticks < 0)
        *out++ = u'-';
    uint64_t days = ticks / TicksPerDay;
    if (days) {
        AppendDigits(out, static_cast<int64_t>(days), 1);
        *out++ = u'.';
    }
    AppendDigits(out, static_cast<int64_t>(ticks / TicksPerHour % 24), 2);
    *out++ = u':';
    AppendDigits(out, static_cast<int64_t>(ticks / TicksPerMinute % 60), 2);
    *out++ = u':';
    AppendDigits(out, static_cast<int64_t>(ticks / TicksPerSecond % 60), 2);
    if (uint64_t fraction = ticks % TicksPerSecond) {
        *out++ = u'.';
        // Always seven digits when present, one per decimal place of a tick: half a second prints
        // as ".5000000".
        AppendDigits(out, static_cast<int64_t>(fraction), 7);
    }
    return mr::String::FromUtf16(text, static_cast<size_t>(out - text));
}

// ---- DateTime ----

DateTime::DateTime(int64_t ticks, DateTimeKind kind)
{
    // MaxTicks itself is allowed. FromTicksUnchecked relies on this test and the one on kind
    // having been made.
    if (ticks < 0 || ticks > MaxTicks)
        ThrowDateRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    CheckDateKind(kind);
    *this = FromTicksUnchecked(ticks, kind);
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, int32_t millisecond,
                   DateTimeKind kind)
{
    // The kind is tested first, so when both the kind and a date part are bad, the kind is the one
    // reported.
    CheckDateKind(kind);
    *this = FromTicksUnchecked(DateTicksOf(year, month, day, hour, minute, second, millisecond), kind);
}

void DateTime::Construct(DateTime& self, int64_t ticks)
{
    // The checked constructor finishes before the assignment, so an exception leaves self
    // unchanged. The other overloads work the same way.
    self = DateTime(ticks);
}
void DateTime::Construct(DateTime& self, int64_t ticks, DateTimeKind kind)
{
    self = DateTime(ticks, kind);
}
void DateTime::Construct(DateTime& self, int32_t year, int32_t month, int32_t day)
{
    self = DateTime(year, month, day);
}
void DateTime::Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    self = DateTime(year, month, day, hour, minute, second);
}
void DateTime::Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                         DateTimeKind kind)
{
    // The 0 fills the millisecond place, which comes before the kind in the full constructor.
    self = DateTime(year, month, day, hour, minute, second, 0, kind);
}
void DateTime::Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                         int32_t millisecond)
{
    self = DateTime(year, month, day, hour, minute, second, millisecond);
}
void DateTime::Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                         int32_t millisecond, DateTimeKind kind)
{
    self = DateTime(year, month, day, hour, minute, second, millisecond, kind);
}

DateTime DateTime::get_UtcNow()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds are cut to whole ticks: 123456789 ns become 1234567. The real-time clock can be
    // set back, so a later call may return an earlier time.
    int64_t ticks = mr::kUnixEpochTicks + static_cast<int64_t>(now.tv_sec) * TimeSpan::TicksPerSecond + now.tv_nsec / 100;
    return ClampedDate(ticks, DateTimeKind::Utc);
}

DateTime DateTime::get_Now()
{
    // Built from the UTC reading, so the offset is the one in force at this very instant.
    return ToLocalTime(get_UtcNow());
}

DateTime DateTime::get_Today()
{
    DateTime now = get_Now();
    // Taking off the remainder of a day leaves local midnight, not UTC midnight.
    return FromTicksUnchecked(now.Ticks() - now.Ticks() % TimeSpan::TicksPerDay, DateTimeKind::Local);
}

bool DateTime::IsLeapYear(int32_t year)
{
    // Throws rather than answering false, so code that must not throw has to check the year first,
    // as TryParseText does.
    if (year < 1 || year > 9999)
        ThrowDateRange("year", "Year must be between 1 and 9999.");
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t DateTime::DaysInMonth(int32_t year, int32_t month)
{
    if (month < 1 || month > 12)
        ThrowDateRange("month", "Month must be between one and twelve.");
    static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year is consulted for February only. Callers in this file range-check the year before
    // they come here.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Whole days since 0001-01-01 are turned back into a full date and two of its parts dropped. Code
// that needs several parts should call CivilFromDays once, as ToString does.
int32_t DateTime::get_Year(DateTime d)
{
    int32_t y, m, day;
    CivilFromDays(d.Ticks() / TimeSpan::TicksPerDay, y, m, day);
    return y;
}

int32_t DateTime::get_Month(DateTime d)
{
    int32_t y, m, day;
    CivilFromDays(d.Ticks() / TimeSpan::TicksPerDay, y, m, day);
    return m;
}

int32_t DateTime::get_Day(DateTime d)
{
    int32_t y, m, day;
    CivilFromDays(d.Ticks() / TimeSpan::TicksPerDay, y, m, day);
    return day;
}

int32_t DateTime::get_DayOfYear(DateTime d)
{
    int64_t days = d.Ticks() / TimeSpan::TicksPerDay;
    // 1 January is zero days from itself, hence the + 1; 1 February gives 32.
    return static_cast<int32_t>(days - DaysFromCivil(get_Year(d), 1, 1) + 1);
}

DateTime DateTime::get_Date(DateTime d)
{
    // The kind is kept, where get_Today sets it to Local.
    return FromTicksUnchecked(d.Ticks() - d.Ticks() % TimeSpan::TicksPerDay, d.Kind());
}

// The other Add methods for spans of time end here, so this is where their range is enforced.
DateTime DateTime::AddTicks(DateTime d, int64_t ticks)
{
    int64_t r;
    // The overflow test comes first, because a wrapped sum could fall inside the valid range.
    if (__builtin_add_overflow(d.Ticks(), ticks, &r) || r < 0 || r > MaxTicks)
        ThrowDateArithmeticRange();
    // The kind goes along unchanged and no offset is consulted: adding 24 hours to a local time
    // keeps the clock reading even across a summer time change.
    return FromTicksUnchecked(r, d.Kind());
}

DateTime DateTime::AddMilliseconds(DateTime d, double value)
{
    // Rounded to whole milliseconds first, so adding 0.4 ms changes nothing. AddTicks takes finer
    // steps.
    return AddTicks(d, RoundedMillisecondTicks(value, 1.0, true));
}
DateTime DateTime::AddSeconds(DateTime d, double value)
{
    return AddTicks(d, RoundedMillisecondTicks(value, 1000.0, true));
}
DateTime DateTime::AddMinutes(DateTime d, double value)
{
    return AddTicks(d, RoundedMillisecondTicks(value, 60000.0, true));
}
DateTime DateTime::AddHours(DateTime d, double value)
{
    return AddTicks(d, RoundedMillisecondTicks(value, 3600000.0, true));
}
DateTime DateTime::AddDays(DateTime d, double value)
{
    // Days are fixed spans of 86400000 ms and may be fractional or negative: 0.5 adds twelve
    // hours.
    return AddTicks(d, RoundedMillisecondTicks(value, 86400000.0, true));
}

// Moves the calendar month and shortens the day where the new month lacks it, so adding a month
// and taking it off again need not give the first date back.
DateTime DateTime::AddMonths(DateTime d, int32_t months)
{
    if (months < -120000 || months > 120000)
        ThrowDateRange("months", "Months value must be between +/-120000.");
    int32_t y, m, day;
    CivilFromDays(d.Ticks() / TimeSpan::TicksPerDay, y, m, day);
    // Months are numbered in one run to carry over years. 2024-01-31 plus 1 gives 24289, which is
    // year 2024 and month 2; the day then drops from 31 to 29.
    int64_t index = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    int64_t year = index / 12, month = index % 12 + 1;
    // Also catches a negative index, whose remainder is no valid month, before DaysInMonth sees
    // it.
    if (year < 1 || year > 9999)
        ThrowDateRange("months", "The added or subtracted value results in an un-representable DateTime.");
    int32_t last = DaysInMonth(static_cast<int32_t>(year), static_cast<int32_t>(month));
    int64_t days = DaysFromCivil(year, month, std::min(day, last));
    // The time of day is taken over from the old value untouched.
    return FromTicksUnchecked(days * TimeSpan::TicksPerDay + d.Ticks() % TimeSpan::TicksPerDay, d.Kind());
}

DateTime DateTime::AddYears(DateTime d, int32_t years)
{
    // 10000 years are 120000 months, just the limit of AddMonths, and the bound keeps the product
    // below from overflowing. 29 February plus one year becomes 28 February.
    if (years < -10000 || years > 10000)
        ThrowDateRange("years", "Years value must be between +/-10000.");
    return AddMonths(d, years * 12);
}

DateTime DateTime::Subtract(DateTime d, TimeSpan t)
{
    // This span cannot be negated, and taking it away would leave the date range in any case.
    if (t._ticks == INT64_MIN)
        ThrowDateArithmeticRange();
    return AddTicks(d, -t._ticks);
}

int32_t DateTime::CompareTo(DateTime self, mr::Ref<mr::Object> other)
{
    if (!other)
        return 1;
    // Only a boxed DateTime can be ordered against this one; null was dealt with above and sorts
    // first.
    if (other->GetClass() != mr::ClassOf<DateTime>())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Object must be of type DateTime."));
    return Compare(self, mr::Unbox<DateTime>(other));
}

bool DateTime::Equals(DateTime self, mr::Ref<mr::Object> other)
{
    // The kind plays no part: noon marked Utc equals noon marked Local, though they may be
    // different instants.
    return other && other->GetClass() == mr::ClassOf<DateTime>() && mr::Unbox<DateTime>(other).Ticks() == self.Ticks();
}

int32_t DateTime::GetHashCode(DateTime self)
{
    int64_t t = self.Ticks();
    // Folds the upper half of the ticks into the lower. The kind is left out because values that
    // Equals calls equal must have the same hash.
    return static_cast<int32_t>(t ^ (t >> 32));
}

DateTime DateTime::SpecifyKind(DateTime d, DateTimeKind kind)
{
    CheckDateKind(kind);
    // Only the label changes; the clock reading is not shifted as ToLocalTime and ToUniversalTime
    // do.
    return FromTicksUnchecked(d.Ticks(), kind);
}

// A value of kind Unspecified is taken as local time here, while ToLocalTime takes it as UTC.
DateTime DateTime::ToUniversalTime(DateTime d)
{
    if (d.Kind() == DateTimeKind::Utc)
        return d;
    // The offset at the local value taken as UTC, then at the UTC instant that gives.
    int64_t local = d.Ticks();
    int64_t guess = local - mr::LocalOffsetTicksAtUtc(local);
    // The second lookup corrects the first near a clock change. Say the offset goes from +1 to +2
    // at 01:00 UTC: local 01:30 read as UTC gives +2 and a guess of 23:30 the day before, where
    // the offset is +1, so the result is 00:30.
    int64_t utc = local - mr::LocalOffsetTicksAtUtc(guess);
    return ClampedDate(utc, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime(DateTime d)
{
    if (d.Kind() == DateTimeKind::Local)
        return d;
    // Ticks are already a UTC instant here, so a single offset lookup is enough.
    return ClampedDate(d.Ticks() + mr::LocalOffsetTicksAtUtc(d.Ticks()), DateTimeKind::Local);
}

// Packs ticks and kind into one number: the ticks fit below bit 62, and the two top bits give the
// kind. FromBinary reads it back.
int64_t DateTime::ToBinary(DateTime d)
{
    switch (d.Kind()) {
    case DateTimeKind::Utc: return static_cast<int64_t>(static_cast<uint64_t>(d.Ticks()) | (uint64_t(1) << 62));
    case DateTimeKind::Local: {
        // A local time is stored as its UTC instant, so that reading it under another zone gives
        // the same moment with that zone's clock reading.
        int64_t utc = d.Ticks() - mr::LocalOffsetTicksAtUtc(ToUniversalTime(d).Ticks());
        // Without the clamp, a negative value would set the top bits that carry the kind.
        utc = std::clamp<int64_t>(utc, 0, MaxTicks);
        return static_cast<int64_t>(static_cast<uint64_t>(utc) | (uint64_t(1) << 63));
    }
    // Unspecified leaves both top bits clear, so the number is simply the ticks.
    default: return d.Ticks();
    }
}

DateTime DateTime::FromBinary(int64_t data)
{
    uint64_t bits = static_cast<uint64_t>(data);
    int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    bool utc = (bits >> 62) & 1, local = (bits >> 63) & 1;
    // ToBinary sets at most one of the two bits, so both together mark data it did not write.
    if (ticks > MaxTicks || (utc && local))
        mr::Throw<ArgumentException>(mr::String::FromUtf8("The binary data must result in a DateTime with ticks between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks."),
                                     mr::String::FromUtf8("dateData"));
    // The stored ticks are UTC and are shifted by the zone rules of the reading process.
    if (local)
        return ToLocalTime(FromTicksUnchecked(ticks, DateTimeKind::Utc));
    return FromTicksUnchecked(ticks, utc ? DateTimeKind::Utc : DateTimeKind::Unspecified);
}

// Writes MM/dd/yyyy HH:mm:ss, such as "03/07/2024 09:05:00", whatever the culture. The fraction of
// a second and the kind are lost, so parsing the text back gives whole seconds and kind
// Unspecified.
mr::String DateTime::ToString(DateTime d)
{
    int32_t y, m, day;
    CivilFromDays(d.Ticks() / TimeSpan::TicksPerDay, y, m, day);
    // The text is 19 characters long, as the year never has more than four digits.
    char16_t text[20];
    char16_t* out = text;
    AppendDigits(out, m, 2);
    *out++ = u'/';
    AppendDigits(out, day, 2);
    *out++ = u'/';
    AppendDigits(out, y, 4);
    *out++ = u' ';
    AppendDigits(out, get_Hour(d), 2);
    *out++ = u':';
    AppendDigits(out, get_Minute(d), 2);
    *out++ = u':';
    AppendDigits(out, get_Second(d), 2);
    return mr::String::FromUtf16(text, static_cast<size_t>(out - text));
}

mr::String DateTime::ToString(DateTime d, mr::String format)
{
    std::u16string_view f = format.View();
    if (f.empty() || f == u"G")
        return ToString(d);
    // Only the general form and the round-trip form are supported; another format throws rather
    // than falling back to one of them.
    if (f != u"o" && f != u"O")
        mr::Throw<FormatException>(mr::String::FromUtf8("Input string was not in a correct format."));
    int32_t y, m, day;
    CivilFromDays(d.Ticks() / TimeSpan::TicksPerDay, y, m, day);
    // The longest result, with a numeric offset, takes 33 characters.
    char16_t text[40];
    char16_t* out = text;
    AppendDigits(out, y, 4);
    *out++ = u'-';
    AppendDigits(out, m, 2);
    *out++ = u'-';
    AppendDigits(out, day, 2);
    *out++ = u'T';
    AppendDigits(out, get_Hour(d), 2);
    *out++ = u':';
    AppendDigits(out, get_Minute(d), 2);
    *out++ = u':';
    AppendDigits(out, get_Second(d), 2);
    *out++ = u'.';
    // All seven digits are written, zeros included, so no tick is lost on the way through text.
    AppendDigits(out, d.Ticks() % TimeSpan::TicksPerSecond, 7);
    // The suffix records the kind: Z for Utc, a numeric offset for Local and nothing for
    // Unspecified.
    if (d.Kind() == DateTimeKind::Utc) {
        *out++ = u'Z';
    } else if (d.Kind() == DateTimeKind::Local) {
        // The offset is looked up at the UTC instant and cut to whole minutes.
        int64_t offset = mr::LocalOffsetTicksAtUtc(ToUniversalTime(d).Ticks()) / TimeSpan::TicksPerMinute;
        *out++ = offset < 0 ? u'-' : u'+';
        // The sign is already written, so the division and remainder work on the magnitude: -210
        // minutes print as "-03:30".
        offset = offset < 0 ? -offset : offset;
        AppendDigits(out, offset / 60, 2);
        *out++ = u':';
        AppendDigits(out, offset % 60, 2);
    }
    return mr::String::FromUtf16(text, static_cast<size_t>(out - text));
}

mr::String DateTime::ToString(DateTime d, mr::String format, mr::Ref<IFormatProvider>)
{
    // The provider is ignored.
    return ToString(d, format);
}

// Accepts the two shapes that ToString writes, with some parts optional, and reports bad text by
// returning false. The result is reset first and set again only on success, so a failure leaves
// the default value.
bool DateTime::TryParseText(std::u16string_view v, DateTime& result)
{
    result = DateTime();
    while (!v.empty() && DateBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && DateBlank(v.back()))
        v.remove_suffix(1);
    // The longest accepted form has 33 characters, so this turns away only text that would fail
    // anyway.
    if (v.size() > 64)
        return false;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;
    size_t at = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    int64_t offsetTicks = 0;
    bool hasOffset = false;
    // A slash in third place selects the general form. The length test keeps that read, and the
    // first separator read below, within the text.
    if (v.size() >= 10 && v[2] == u'/') {
        // MM/dd/yyyy[ HH:mm:ss]
        if (!ReadDigits(v, at, 2, month) || v[at++] != u'/' || !ReadDigits(v, at, 2, day) || at >= v.size() || v[at++] != u'/' ||
            !ReadDigits(v, at, 4, year))
            return false;
        // After the date comes either the end or a complete time; this form takes no fraction and
        // no zone.
        if (at < v.size()) {
            if (v[at++] != u' ' || !ReadDigits(v, at, 2, hour) || at >= v.size() || v[at++] != u':' || !ReadDigits(v, at, 2, minute) ||
                at >= v.size() || v[at++] != u':' || !ReadDigits(v, at, 2, second))
                return false;
        }
    } else {
        // yyyy-MM-dd[THH:mm:ss[.fffffff]][Z|±hh:mm]
        if (!ReadDigits(v, at, 4, year) || at >= v.size() || v[at++] != u'-' || !ReadDigits(v, at, 2, month) || at >= v.size() ||
            v[at++] != u'-' || !ReadDigits(v, at, 2, day))
            return false;
        // The time is optional here, and the zone part below may follow a bare date as well.
        if (at < v.size() && v[at] == u'T') {
            ++at;
            if (!ReadDigits(v, at, 2, hour) || at >= v.size() || v[at++] != u':' || !ReadDigits(v, at, 2, minute) || at >= v.size() ||
                v[at++] != u':' || !ReadDigits(v, at, 2, second))
                return false;
            if (at < v.size() && v[at] == u'.') {
                ++at;
                int digits = 0;
                while (at < v.size() && v[at] >= u'0' && v[at] <= u'9') {
                    // An eighth digit refuses the text instead of being rounded away, as it would
                    // be finer than a tick.
                    if (digits < 7) {
                        fraction = fraction * 10 + (v[at] - u'0');
                        ++digits;
                    } else {
                        return false;
                    }
                    ++at;
                }
                if (digits == 0)
                    return false;
                // Scales a short fraction up to ticks: ".5" is read as 5 and multiplied by ten six
                // times, giving 5000000.
                for (; digits < 7; ++digits)
                    fraction *= 10;
            }
        }
        // Another character here leaves the position where it is, and the end test below then
        // refuses the text.
        if (at < v.size()) {
            if (v[at] == u'Z') {
                ++at;
                kind = DateTimeKind::Utc;
            } else if (v[at] == u'+' || v[at] == u'-') {
                bool negative = v[at++] == u'-';
                int32_t oh = 0, om = 0;
                // Offsets up to 14:59 either way pass.
                if (!ReadDigits(v, at, 2, oh) || at >= v.size() || v[at++] != u':' || !ReadDigits(v, at, 2, om) || oh > 14 || om > 59)
                    return false;
                offsetTicks = (oh * TimeSpan::TicksPerHour + om * TimeSpan::TicksPerMinute) * (negative ? -1 : 1);
                // A separate flag is needed because "+00:00" gives zero ticks but still names an
                // instant to be converted.
                hasOffset = true;
            }
        }
    }
    if (at != v.size())
        return false;
    // Year and month are tested before DaysInMonth, which would throw on bad ones. The time parts
    // need no lower bound, since ReadDigits yields no negative number.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return false;
    int64_t ticks = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                    minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond + fraction;
    if (hasOffset) {
        // Local time is ahead of UTC by the offset, so it is taken off: 12:00 at +02:00 is 10:00
        // UTC.
        int64_t utc = ticks - offsetTicks;
        // A text outside the range fails here rather than being clamped, such as
        // 0001-01-01T00:00:00+01:00.
        if (utc < 0 || utc > MaxTicks)
            return false;
        // The result is in this machine's local time, so the offset given in the text is not kept.
        result = ToLocalTime(FromTicksUnchecked(utc, DateTimeKind::Utc));
        return true;
    }
    // Text ending in Z stays in UTC, unlike text with a numeric offset; without either the kind is
    // Unspecified.
    result = FromTicksUnchecked(ticks, kind);
    return true;
}

DateTime DateTime::Parse(mr::String text)
{
    // Null gets an exception of its own; text that is present but unreadable gives
    // FormatException.
    if (!text)
        mr::Throw(mr::CreateArgumentNullException("s"));
    DateTime d;
    if (!TryParseText(text.View(), d))
        mr::Throw<FormatException>(mr::String::FromUtf8("String was not recognized as a valid DateTime."));
    return d;
}

bool DateTime::TryParse(mr::String text, DateTime& result)
{
    // Covers null text, for which TryParseText, with its own reset, is not called.
    result = DateTime();
    return text && TryParseText(text.View(), result);
}

}  // namespace System
