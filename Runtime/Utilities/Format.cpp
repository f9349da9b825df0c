/*
 * Turns printf formats, numbered placeholders and numbers into strings. The printf path writes
 * into a fixed stack buffer and cuts long output, whereas the placeholder path measures first and
 * then fills a temporary buffer of the exact size. The byte-size texts are built on Format, and
 * the number texts share one small template.
 */
#include "Runtime/Utilities/Format.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/TempMemoryScope.h"

core::string FormatVA(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format != nullptr ? format : "", args);
    if (written < 0)
        return core::string();
    // vsnprintf returns the length the full text would have had, not what it stored. A
    // 12000-character result is therefore clamped to the 10239 characters really in the buffer.
    const size_t length = static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1;
    return core::string(buffer, length, kMemString);
}

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = FormatVA(format, args);
    va_end(args);
    return result;
}

int FormatToBufferVA(char* buffer, size_t size, const char* format, va_list args)
{
    // A result of size or more means the text was cut, so callers must not use it as the stored
    // length unchecked.
    return std::vsnprintf(buffer, size, format, args);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = FormatToBufferVA(buffer, size, format, args);
    va_end(args);
    return result;
}

namespace
{
// Walks the pattern once; with a null output it only counts.
size_t ExpandPlaceholders(const char* pattern, const char* const* arguments, int count, char* out)
{
    // Counts the output in both passes. The measuring and writing passes take the same branches,
    // so the second writes exactly the bytes the first counted; a change to the walk must keep
    // that true.
    size_t n = 0;
    auto put = [&](const char* text, size_t length) {
        if (out != nullptr)
            std::memcpy(out + n, text, length);
        n += length;
    };
    const char* p = pattern;
    while (*p != 0)
    {
        // Doubled braces are tested before placeholders, so "{{0}" gives the literal text "{0}".
        if (p[0] == '{' && p[1] == '{')
        {
            put("{", 1);
            p += 2;
            continue;
        }
        if (p[0] == '}' && p[1] == '}')
        {
            put("}", 1);
            p += 2;
            continue;
        }
        if (*p != '{')
        {
            put(p, 1);
            ++p;
            continue;
        }
        const char* close = std::strchr(p, '}');
        if (close == nullptr)
            break; // an unclosed "{" ends the output
        if (p[1] >= '0' && p[1] <= '9')
        {
            // One digit is read and the rest up to the closing brace is skipped, so "{1:x}" acts
            // like "{1}".
            const int index = p[1] - '0';
            if (index < count)
                put(arguments[index], std::strlen(arguments[index]));
            else
                put(p, static_cast<size_t>(close - p) + 1);
        }
        p = close + 1;
    }
    return n;
}
} // namespace

core::string FormatWithPlaceholdersArray(const char* pattern, const char* const* arguments, int count)
{
    if (pattern == nullptr)
        return core::string();
    // Without arguments the pattern is returned untouched, with doubled braces still doubled.
    if (count <= 0)
        return core::string(pattern);
    const size_t length = ExpandPlaceholders(pattern, arguments, count, nullptr);
    TempMemoryScope scope;
    // The extra byte keeps the request above zero when the pattern expands to nothing. No
    // terminator is written, because the length is passed to the string.
    char* buffer = static_cast<char*>(TEMP_MEMORY_SCOPE_ALLOC(scope, length + 1));
    if (buffer == nullptr)
        return core::string();
    ExpandPlaceholders(pattern, arguments, count, buffer);
    return core::string(buffer, length, kMemString);
}

core::string FormatWithPlaceholders(const char* pattern, ...)
{
    const char* arguments[kMaxPlaceholderArguments];
    int count = 0;
    va_list args;
    va_start(args, pattern);
    // The list must end with a null pointer unless it holds ten arguments, in which case the loop
    // stops before reading an eleventh.
    while (count < kMaxPlaceholderArguments)
    {
        const char* argument = va_arg(args, const char*);
        if (argument == nullptr)
            break;
        arguments[count++] = argument;
    }
    va_end(args);
    return FormatWithPlaceholdersArray(pattern, arguments, count);
}

core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return core::string("Unknown");
    if (bytes <= 511)
        return Format("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return Format("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    if (bytes <= 536870911)
        return Format("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return Format("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}

namespace
{
// The value goes through a variadic call, so T must match the format exactly; the 64-bit callers
// cast to long long for that reason.
template<typename T>
core::string NumberToString(const char* format, T value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return core::string(buffer);
}
}

core::string IntToString(int32_t value) { return NumberToString("%i", value); }
core::string UnsignedIntToString(uint32_t value) { return NumberToString("%u", value); }
core::string Int64ToString(int64_t value) { return NumberToString("%lli", static_cast<long long>(value)); }
core::string UInt64ToString(uint64_t value) { return NumberToString("%llu", static_cast<unsigned long long>(value)); }
// Six decimals are written: 0.5 becomes "0.500000".
core::string FloatToString(double value) { return NumberToString("%f", value); }
