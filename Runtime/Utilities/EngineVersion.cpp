/*
 * Turns a version text into five numbers and orders versions by them. Parse passes a cursor
 * through the number readers, each returning the next unread character or null once an error is
 * logged, so the first failure ends the parse. Text may stop early, in which case the remaining
 * numbers stay 0.
 */
#include "Runtime/Utilities/EngineVersion.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
void ReportInvalid(const char* expected, char got)
{
    ReportLogMessage(Format("Invalid version provided - %s or end of string expected, got %c", expected, got), 0, __FILE__,
        __LINE__, kLogModeError);
}

// A run of digits, or 0 at the end of the text; null after an error.
const char* ReadNumber(const char* p, int32_t& value)
{
    value = 0;
    if (*p == 0)
        return p;
    if (*p < '0' || *p > '9')
    {
        ReportInvalid("number digit(0 - 9)", *p);
        return nullptr;
    }
    int64_t accumulated = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Digits stop counting once the limit is reached but are still skipped, so the 64-bit sum
        // cannot overflow: "99999999999" ends as INT32_MAX.
        if (accumulated < INT32_MAX)
            accumulated = accumulated * 10 + (*p - '0');
        ++p;
    }
    value = accumulated > INT32_MAX ? INT32_MAX : static_cast<int32_t>(accumulated);
    return p;
}

const char* ReadSeparatedNumber(const char* p, int32_t& value)
{
    if (*p == '.')
        ++p;
    else if (*p != 0)
    {
        ReportInvalid("separator (.)", *p);
        return nullptr;
    }
    return ReadNumber(p, value);
}
} // namespace

const char* EngineVersion::Parse(const char* text)
{
    *this = EngineVersion();
    if (text == nullptr)
        return nullptr;
    const char* p = ReadNumber(text, major);
    if (p == nullptr || (p = ReadSeparatedNumber(p, minor)) == nullptr || (p = ReadSeparatedNumber(p, revision)) == nullptr)
        return nullptr;
    char c = *p;
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + ('a' - 'A'));
    switch (c)
    {
        // Without a letter the version is a final release: "2026.1" reads as 2026.1.0, kFinal,
        // number 0.
        case 0: releaseType = kFinal; return p;
        case 'a': releaseType = kAlpha; break;
        case 'b': releaseType = kBeta; break;
        case 'f': releaseType = kFinal; break;
        case 'p': releaseType = kPatch; break;
        // No number is read after x; the caller gets the rest of the text.
        case 'x': releaseType = kExperimental; return p + 1;
        default: ReportInvalid("release type(a|b|f|p|x)", *p); return nullptr;
    }
    return ReadNumber(p + 1, releaseNumber);
}

bool EngineVersion::IsOlderThan(const EngineVersion& other) const
{
    // The first differing field decides, so 2026.1.0a5 is older than 2026.1.0b1 despite its higher
    // release number.
    const int32_t a[] = {major, minor, revision, releaseType, releaseNumber};
    const int32_t b[] = {other.major, other.minor, other.revision, other.releaseType, other.releaseNumber};
    for (int i = 0; i < 5; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}

const EngineVersion& GetEngineVersion()
{
    static const EngineVersion version = [] {
        EngineVersion v;
        v.Parse(ONDREL_VERSION_TEXT);
        return v;
    }();
    return version;
}
