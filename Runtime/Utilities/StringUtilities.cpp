/*
 * Converts between text and numbers or hexadecimal, and compares, joins, trims, splits and
 * searches strings, keeping no state between calls. Case folding goes through ToLowerAscii, so the
 * case-insensitive functions do not depend on the locale. The pointer versions of the suffix tests
 * measure their arguments and hand over to the length-based ones. InSet decides membership for
 * Trim and the index searches, so they treat null sets and null characters alike.
 */
#include "Runtime/Utilities/StringUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int64_t StringToInt(const char* text)
{
    // strtoll must not be given null. It skips leading white space and stops at the first
    // character that is no digit, so " 12ab" gives 12.
    if (text == nullptr)
        return 0;
    return static_cast<int64_t>(std::strtoll(text, nullptr, 10)); // saturates at the limits
}

uint64_t StringToUInt64(const char* text)
{
    if (text == nullptr)
        return 0;
    return static_cast<uint64_t>(std::strtoull(text, nullptr, 10));
}

float StringToFloat(const char* text, int* consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr)
        return 0.0f;
    const char* p = text;
    double sign = 1.0;
    if (*p == '+' || *p == '-')
    {
        sign = *p == '-' ? -1.0 : 1.0;
        ++p;
    }
    // The sum stays in double and is narrowed to float once at the end. For "-12.5x" the digits
    // give 12, the fraction adds 5 × 0.1, and the result is -12.5 with 5 characters consumed.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (consumed != nullptr)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(sign * value);
}

void BytesToHexString(const void* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[i * 2] = kDigits[b[i] >> 4];
        out[i * 2 + 1] = kDigits[b[i] & 15];
    }
}

core::string Hash128ToString(const uint8_t bytes[16])
{
    // Each snprintf writes two digits and a terminator that the next pair overwrites; the last one
    // lands in text[32], hence 33 characters.
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + i * 2, 3, "%02hhx", bytes[i]);
    return core::string(text, 32, kMemString);
}

namespace
{
uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    // 'A' is 65 and 'a' is 97, so subtracting 55 or 87 maps both to 10.
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 55);
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 87);
    return 0;
}
}

void HexStringToBytes(const char* text, size_t byteCount, void* out)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    size_t i = 0;
    if (text != nullptr)
    {
        for (; i < byteCount; ++i)
        {
            const char high = text[i * 2];
            // The high character is tested before the low one is read, so the loop never reads
            // past the terminator.
            if (high == 0)
                break;
            const char low = text[i * 2 + 1];
            if (low == 0)
            {
                // A lone last digit fills the high half: "ABC" into 3 bytes gives AB C0 00. The
                // increment makes the zero fill start after this byte.
                bytes[i++] = static_cast<uint8_t>(HexDigitValue(high) << 4);
                break;
            }
            bytes[i] = static_cast<uint8_t>((HexDigitValue(high) << 4) | HexDigitValue(low));
        }
    }
    // Null text arrives here with i still 0, so the whole output is zeroed.
    for (; i < byteCount; ++i)
        bytes[i] = 0;
}

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool BeginsWith(const char* text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // strncmp stops at the terminator of a text shorter than the prefix, which then fails; an
    // empty prefix matches any text.
    return std::strncmp(text, prefix, n) == 0;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return StrNICmp(text, prefix, n) == 0;
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // The length test must come first: with a longer suffix the subtraction would point before the
    // text.
    return suffixLength <= length && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    if (suffixLength > length)
        return false;
    const char* tail = text + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
        if (ToLowerAscii(tail[i]) != ToLowerAscii(suffix[i]))
            return false;
    return true;
}

bool EndsWith(const char* text, const char* suffix)
{
    return EndsWith(text, std::strlen(text), suffix, std::strlen(suffix));
}

bool EndsWithCaseInsensitive(const char* text, const char* suffix)
{
    return EndsWithCaseInsensitive(text, std::strlen(text), suffix, std::strlen(suffix));
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Testing x alone is enough, because if y ends first the bytes differ. "abc" against "ab"
    // gives 'c' - 0 = 99.
    while (*x != 0 && *x == *y)
        ++x, ++y;
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char x = static_cast<unsigned char>(ToLowerAscii(*a));
        const unsigned char y = static_cast<unsigned char>(ToLowerAscii(*b));
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(ToLowerAscii(b[i]));
        // Stopping at a shared terminator lets n exceed both lengths; n of 0 skips the loop and
        // compares equal.
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
    return 0;
}

int StrNCmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
    return 0;
}

const char* FindSubstring(const char* text, const char* pattern)
{
    return std::strstr(text, pattern);
}

core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b)
{
    core::string result(a.get_memory_label());
    const size_t separatorLength = core::string::Length(separator);
    const bool both = !a.empty() && !b.empty();
    result.reserve(a.size() + (both ? separatorLength : 0) + b.size());
    result.append(a);
    if (both)
        result.append(separator, separatorLength);
    result.append(b);
    return result;
}

core::string Concat(const char* a, const char* b)
{
    core::string result(kMemString);
    const size_t na = core::string::Length(a), nb = core::string::Length(b);
    result.reserve(na + nb);
    result.append(a, na);
    result.append(b, nb);
    return result;
}

core::string Concat(const core::string& a, const char* b)
{
    return Concat(a.c_str(), b);
}

namespace
{
bool InSet(char c, const char* characters)
{
    // strchr also finds the terminator, so without the zero test a null character would count as a
    // member of any set.
    return characters != nullptr && c != 0 && std::strchr(characters, c) != nullptr;
}
}

core::string Trim(const core::string& text, const char* characters)
{
    size_t first = 0, last = text.size();
    // Text made up of set characters moves first up to last and gives an empty string; the second
    // loop's bound keeps last from passing first.
    while (first < last && InSet(text[first], characters))
        ++first;
    while (last > first && InSet(text[last - 1], characters))
        --last;
    return core::string(text.c_str() + first, last - first, text.get_memory_label());
}

void Split(const core::string& text, char separator, dynamic_array<core::string>& out, int maximum)
{
    if (maximum == 1)
    {
        out.push_back(text);
        return;
    }
    int remaining = maximum;
    size_t position = 0;
    const size_t size = text.size();
    while (position <= size)
    {
        const size_t found = text.find(separator, position);
        const size_t end = found == core::string::npos ? size : found;
        if (end > position)
        {
            out.push_back(core::string(text.c_str() + position, end - position, text.get_memory_label()));
            // With maximum 3, "a,b,c,d" stores "a" and "b", which brings remaining to 1, and "c,d"
            // follows whole. Empty pieces do not count, and a maximum of 0 or less never starts
            // the countdown.
            if (remaining > 0 && --remaining == 1 && found != core::string::npos)
            {
                // The last allowed piece takes the rest of the text after this separator.
                if (found + 1 < size)
                    out.push_back(core::string(text.c_str() + found + 1, size - found - 1, text.get_memory_label()));
                return;
            }
        }
        if (found == core::string::npos)
            return;
        position = found + 1;
    }
}

int FindFirstNotOf(const core::string& text, const char* characters, int start)
{
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < text.size(); ++i)
        if (!InSet(text[i], characters))
            return static_cast<int>(i);
    return -1;
}

int FindLastNotOf(const core::string& text, const char* characters, int start)
{
    if (text.empty())
        return -1;
    size_t i = start < 0 || static_cast<size_t>(start) >= text.size() ? text.size() - 1 : static_cast<size_t>(start);
    for (;; --i)
    {
        if (!InSet(text[i], characters))
            return static_cast<int>(i);
        // The index is unsigned, so 0 has to be caught before the decrement would wrap it.
        if (i == 0)
            return -1;
    }
}

// Mirrors FindLastNotOf with the test reversed; a null set has no members, so the search returns
// -1.
int FindLastOf(const core::string& text, const char* characters, int start)
{
    if (text.empty())
        return -1;
    size_t i = start < 0 || static_cast<size_t>(start) >= text.size() ? text.size() - 1 : static_cast<size_t>(start);
    for (;; --i)
    {
        if (InSet(text[i], characters))
            return static_cast<int>(i);
        if (i == 0)
            return -1;
    }
}
