/*
 * Orders two texts in one pass, comparing digit runs by value where both sides have one and single
 * bytes elsewhere.
 */
#include "Platform/Foundation/NumericCompare.h"

NSComparisonResult CompareNumeric(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size())
    {
        if (isDigit(a[i]) && isDigit(b[j]))
        {
            // Compare the digit runs by value: skip leading zeros, then the longer run is larger,
            // then the first differing digit decides.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // With leading zeros gone, more digits mean a larger number ("10" against "9"), so
            // runs of whatever length compare without overflow. "1.00" and "1.0" come out the
            // same.
            if (endA - i != endB - j)
                return endA - i < endB - j ? NSOrderedAscending : NSOrderedDescending;
            for (; i < endA; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? NSOrderedAscending : NSOrderedDescending;
            continue;
        }
        // Compared as unsigned so that bytes from 0x80 up sort after ASCII even where char is
        // signed.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? NSOrderedAscending : NSOrderedDescending;
        ++i;
        ++j;
    }
    if (i < a.size())
        return NSOrderedDescending;
    if (j < b.size())
        return NSOrderedAscending;
    return NSOrderedSame;
}
