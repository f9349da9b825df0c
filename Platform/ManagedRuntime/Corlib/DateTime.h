// System.DateTime, System.TimeSpan, DateTimeKind and DayOfWeek. A DateTime is a count of 100 ns
// ticks since 0001-01-01 00:00 (up to 9999-12-31 23:59:59.9999999) and a kind; comparisons
// look at the ticks only. Local time is the system time zone (localtime_r, so TZ applies).
// Texts are invariant: "MM/dd/yyyy HH:mm:ss" and the ISO 8601 round-trip form ("o").
// Plain values: any thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"

#include <string_view>

namespace System {

enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek : int32_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

struct TimeSpan {
    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = 10000000;
    static constexpr int64_t TicksPerMinute = TicksPerSecond * 60;
    static constexpr int64_t TicksPerHour = TicksPerMinute * 60;
    static constexpr int64_t TicksPerDay = TicksPerHour * 24;

    int64_t _ticks = 0;

    TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : _ticks(ticks) {}
    static void Construct(TimeSpan& self, int64_t ticks) { self._ticks = ticks; }
    // (hours, minutes, seconds) and (days, hours, minutes, seconds[, milliseconds]); past the
    // range: ArgumentOutOfRangeException.
    static void Construct(TimeSpan& self, int32_t hours, int32_t minutes, int32_t seconds);
    static void Construct(TimeSpan& self, int32_t days, int32_t hours, int32_t minutes, int32_t seconds);
    static void Construct(TimeSpan& self, int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds);

    static TimeSpan Zero() { return TimeSpan(); }
    static TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
    static TimeSpan MinValue() { return TimeSpan(INT64_MIN); }
    static TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
    // Rounded to the millisecond; NaN: ArgumentException; past the range: OverflowException.
    static TimeSpan FromMilliseconds(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromDays(double value);

    static int64_t get_Ticks(TimeSpan t) { return t._ticks; }
    static int32_t get_Days(TimeSpan t) { return static_cast<int32_t>(t._ticks / TicksPerDay); }
    static int32_t get_Hours(TimeSpan t) { return static_cast<int32_t>(t._ticks / TicksPerHour % 24); }
    static int32_t get_Minutes(TimeSpan t) { return static_cast<int32_t>(t._ticks / TicksPerMinute % 60); }
    static int32_t get_Seconds(TimeSpan t) { return static_cast<int32_t>(t._ticks / TicksPerSecond % 60); }
    static int32_t get_Milliseconds(TimeSpan t) { return static_cast<int32_t>(t._ticks / TicksPerMillisecond % 1000); }
    static double get_TotalDays(TimeSpan t) { return static_cast<double>(t._ticks) / TicksPerDay; }
    static double get_TotalHours(TimeSpan t) { return static_cast<double>(t._ticks) / TicksPerHour; }
    static double get_TotalMinutes(TimeSpan t) { return static_cast<double>(t._ticks) / TicksPerMinute; }
    static double get_TotalSeconds(TimeSpan t) { return static_cast<double>(t._ticks) / TicksPerSecond; }
    static double get_TotalMilliseconds(TimeSpan t);  // clamped to the range of whole milliseconds

    // Overflow: OverflowException.
    static TimeSpan Add(TimeSpan a, TimeSpan b);
    static TimeSpan Subtract(TimeSpan a, TimeSpan b);
    static TimeSpan Negate(TimeSpan t);
    static TimeSpan Duration(TimeSpan t);
    static TimeSpan op_Addition(TimeSpan a, TimeSpan b) { return Add(a, b); }
    static TimeSpan op_Subtraction(TimeSpan a, TimeSpan b) { return Subtract(a, b); }
    static TimeSpan op_UnaryNegation(TimeSpan t) { return Negate(t); }
    static bool op_Equality(TimeSpan a, TimeSpan b) { return a._ticks == b._ticks; }
    static bool op_Inequality(TimeSpan a, TimeSpan b) { return a._ticks != b._ticks; }
    static bool op_LessThan(TimeSpan a, TimeSpan b) { return a._ticks < b._ticks; }
    static bool op_LessThanOrEqual(TimeSpan a, TimeSpan b) { return a._ticks <= b._ticks; }
    static bool op_GreaterThan(TimeSpan a, TimeSpan b) { return a._ticks > b._ticks; }
    static bool op_GreaterThanOrEqual(TimeSpan a, TimeSpan b) { return a._ticks >= b._ticks; }
    static int32_t Compare(TimeSpan a, TimeSpan b) { return (a._ticks > b._ticks) - (a._ticks < b._ticks); }
    static int32_t CompareTo(TimeSpan self, TimeSpan other) { return Compare(self, other); }
    static int32_t CompareTo(TimeSpan self, mr::Ref<mr::Object> other);  // null: 1; another type: ArgumentException
    static bool Equals(TimeSpan self, TimeSpan other) { return self._ticks == other._ticks; }
    static bool Equals(TimeSpan self, mr::Ref<mr::Object> other);
    static int32_t GetHashCode(TimeSpan self) { return static_cast<int32_t>(self._ticks ^ (self._ticks >> 32)); }
    // "[-][d.]hh:mm:ss[.fffffff]"
    static mr::String ToString(TimeSpan self);
};

struct DateTime {
    static constexpr int64_t MaxTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
    static constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
    static constexpr int kKindShift = 62;

    // The ticks in the low 62 bits, the kind in the top two.
    uint64_t dateData = 0;

    DateTime() = default;
    // Ticks outside 0 … MaxTicks or a kind outside the enumeration: ArgumentOutOfRangeException.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0, int32_t second = 0,
             int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, DateTimeKind kind)
        : DateTime(year, month, day, hour, minute, second, 0, kind)
    {
    }

    // The managed constructors.
    static void Construct(DateTime& self, int64_t ticks);
    static void Construct(DateTime& self, int64_t ticks, DateTimeKind kind);
    static void Construct(DateTime& self, int32_t year, int32_t month, int32_t day);
    static void Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    static void Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          DateTimeKind kind);
    static void Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond);
    static void Construct(DateTime& self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond, DateTimeKind kind);

    static DateTime get_Now();     // local
    static DateTime get_UtcNow();  // clock_gettime(CLOCK_REALTIME)
    static DateTime get_Today();   // local midnight
    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return FromTicksUnchecked(MaxTicks, DateTimeKind::Unspecified); }
    static bool IsLeapYear(int32_t year);
    static int32_t DaysInMonth(int32_t year, int32_t month);

    int64_t Ticks() const { return static_cast<int64_t>(dateData & kTicksMask); }
    DateTimeKind Kind() const { return static_cast<DateTimeKind>(dateData >> kKindShift); }
    static int64_t get_Ticks(DateTime d) { return d.Ticks(); }
    static DateTimeKind get_Kind(DateTime d) { return d.Kind(); }
    static int32_t get_Year(DateTime d);
    static int32_t get_Month(DateTime d);
    static int32_t get_Day(DateTime d);
    static int32_t get_DayOfYear(DateTime d);
    static int32_t get_Hour(DateTime d) { return static_cast<int32_t>(d.Ticks() / TimeSpan::TicksPerHour % 24); }
    static int32_t get_Minute(DateTime d) { return static_cast<int32_t>(d.Ticks() / TimeSpan::TicksPerMinute % 60); }
    static int32_t get_Second(DateTime d) { return static_cast<int32_t>(d.Ticks() / TimeSpan::TicksPerSecond % 60); }
    static int32_t get_Millisecond(DateTime d) { return static_cast<int32_t>(d.Ticks() / TimeSpan::TicksPerMillisecond % 1000); }
    static DayOfWeek get_DayOfWeek(DateTime d) { return static_cast<DayOfWeek>((d.Ticks() / TimeSpan::TicksPerDay + 1) % 7); }
    static DateTime get_Date(DateTime d);
    static TimeSpan get_TimeOfDay(DateTime d) { return TimeSpan(d.Ticks() % TimeSpan::TicksPerDay); }

    // Results outside the range: ArgumentOutOfRangeException. The fractional forms round to the
    // nearest millisecond.
    static DateTime AddTicks(DateTime d, int64_t ticks);
    static DateTime AddMilliseconds(DateTime d, double value);
    static DateTime AddSeconds(DateTime d, double value);
    static DateTime AddMinutes(DateTime d, double value);
    static DateTime AddHours(DateTime d, double value);
    static DateTime AddDays(DateTime d, double value);
    static DateTime AddMonths(DateTime d, int32_t months);
    static DateTime AddYears(DateTime d, int32_t years);
    static DateTime Add(DateTime d, TimeSpan t) { return AddTicks(d, t._ticks); }
    static DateTime Subtract(DateTime d, TimeSpan t);
    static TimeSpan Subtract(DateTime d, DateTime other) { return TimeSpan(d.Ticks() - other.Ticks()); }
    static DateTime op_Addition(DateTime d, TimeSpan t) { return Add(d, t); }
    static DateTime op_Subtraction(DateTime d, TimeSpan t) { return Subtract(d, t); }
    static TimeSpan op_Subtraction(DateTime a, DateTime b) { return Subtract(a, b); }
    static bool op_Equality(DateTime a, DateTime b) { return a.Ticks() == b.Ticks(); }
    static bool op_Inequality(DateTime a, DateTime b) { return a.Ticks() != b.Ticks(); }
    static bool op_LessThan(DateTime a, DateTime b) { return a.Ticks() < b.Ticks(); }
    static bool op_LessThanOrEqual(DateTime a, DateTime b) { return a.Ticks() <= b.Ticks(); }
    static bool op_GreaterThan(DateTime a, DateTime b) { return a.Ticks() > b.Ticks(); }
    static bool op_GreaterThanOrEqual(DateTime a, DateTime b) { return a.Ticks() >= b.Ticks(); }
    static int32_t Compare(DateTime a, DateTime b) { return (a.Ticks() > b.Ticks()) - (a.Ticks() < b.Ticks()); }
    static int32_t CompareTo(DateTime self, DateTime other) { return Compare(self, other); }
    static int32_t CompareTo(DateTime self, mr::Ref<mr::Object> other);  // null: 1; another type: ArgumentException
    static bool Equals(DateTime self, DateTime other) { return self.Ticks() == other.Ticks(); }
    static bool Equals(DateTime self, mr::Ref<mr::Object> other);
    static int32_t GetHashCode(DateTime self);

    static DateTime SpecifyKind(DateTime d, DateTimeKind kind);
    // UTC and local through the system time zone; an unspecified value counts as local for
    // ToUniversalTime and as UTC for ToLocalTime. Results are clamped to the range.
    static DateTime ToUniversalTime(DateTime d);
    static DateTime ToLocalTime(DateTime d);

    // The stored 64-bit form: the ticks, bit 62 set for UTC; a local value becomes UTC ticks
    // with bit 63 set; unspecified values carry neither. FromBinary turns a bit-63 value back
    // into local time; ticks out of range or both bits: ArgumentException.
    static int64_t ToBinary(DateTime d);
    static DateTime FromBinary(int64_t data);

    static mr::String ToString(DateTime d);  // "MM/dd/yyyy HH:mm:ss"
    // null, "" or "G": as ToString(); "o"/"O": "yyyy-MM-ddTHH:mm:ss.fffffff" and "Z", the local
    // offset "+hh:mm" or nothing by kind. Others: FormatException.
    static mr::String ToString(DateTime d, mr::String format);
    static mr::String ToString(DateTime d, mr::String format, mr::Ref<IFormatProvider> provider);
    // "MM/dd/yyyy[ HH:mm:ss]" and "yyyy-MM-dd[THH:mm:ss[.fffffff]][Z|±hh:mm]", blanks around;
    // "Z" gives UTC, an offset local time, none unspecified. null: ArgumentNullException;
    // anything else: FormatException. TryParse never throws.
    static DateTime Parse(mr::String text);
    static bool TryParse(mr::String text, DateTime& result);
    static bool TryParseText(std::u16string_view text, DateTime& result);

    static DateTime FromTicksUnchecked(int64_t ticks, DateTimeKind kind)
    {
        DateTime d;
        d.dateData = static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << kKindShift);
        return d;
    }
};

}  // namespace System

namespace mr {
// The local time zone's offset from UTC, in ticks, at a UTC instant given in ticks.
int64_t LocalOffsetTicksAtUtc(int64_t utcTicks);
// Ticks since 0001-01-01 of 1970-01-01 00:00.
inline constexpr int64_t kUnixEpochTicks = 621355968000000000;
}  // namespace mr
