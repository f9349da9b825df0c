// Text comparison in which runs of digits compare by their numeric value, as version numbers
// do ("10.3.1" after "10.3", "9" before "9.1", "10.0" after "9.3"). Any thread.
#pragma once

#include <string_view>

enum NSComparisonResult : int
{
    NSOrderedAscending = -1,
    NSOrderedSame = 0,
    NSOrderedDescending = 1,
};

/// How `a` orders against `b`; a text that is a prefix of the other orders first.
NSComparisonResult CompareNumeric(std::string_view a, std::string_view b);

/// True when `version` is `minimum` or newer.
inline bool IsVersionAtLeast(std::string_view version, std::string_view minimum)
{
    return CompareNumeric(version, minimum) != NSOrderedAscending;
}
