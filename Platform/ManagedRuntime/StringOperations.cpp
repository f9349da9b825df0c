// System.String's members on mr::String: searching, comparing, splitting, joining, trimming,
// padding, case mapping and hashing. All ordinal or invariant.
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <xxhash.h>

#include <algorithm>

namespace mr {

using System::StringComparison;
using System::StringSplitOptions;

namespace {

[[noreturn]] void ThrowStringArgumentRange(const char* parameter)
{
    Throw<System::ArgumentOutOfRangeException>(String::FromUtf8(parameter));
}

[[noreturn]] void ThrowStringArgumentNull(const char* parameter)
{
    Throw(CreateArgumentNullException(parameter));
}

void CheckComparison(StringComparison comparison)
{
    // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
    // ends of the range.
    if (static_cast<uint32_t>(comparison) > static_cast<uint32_t>(StringComparison::OrdinalIgnoreCase))
        Throw<System::ArgumentException>(String::FromUtf8("The string comparison type passed in is currently not supported."),
                                         String::FromUtf8("comparisonType"));
}

// Culture forms compare ordinally; their ignore-case forms as OrdinalIgnoreCase.
bool IgnoresCase(StringComparison comparison)
{
    // Validation happens here, so callers that need only the check call this function and drop its
    // result.
    CheckComparison(comparison);
    return comparison == StringComparison::CurrentCultureIgnoreCase || comparison == StringComparison::InvariantCultureIgnoreCase ||
           comparison == StringComparison::OrdinalIgnoreCase;
}

char16_t UpperUnit(char16_t c)
{
    // ASCII is mapped inline and the character tables are asked only from 0x80 up. Comparison,
    // search and the ignore-case hash all fold through this function, which keeps them in
    // agreement.
    return c < 0x80 ? (c >= u'a' && c <= u'z' ? c - 32 : c) : System::Char::ToUpper(c);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Folding works unit by unit and never changes a length, so texts of different lengths cannot
    // be equal.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i]))
            return false;
    return true;
}

// Returns an offset into `in`, or npos. An empty value is found at 0 in both modes.
size_t FindText(std::u16string_view in, std::u16string_view value, bool ignoreCase)
{
    if (!ignoreCase)
        return in.find(value);
    if (value.size() > in.size())
        return std::u16string_view::npos;
    for (size_t i = 0; i + value.size() <= in.size(); ++i)
        if (EqualIgnoringCase(in.substr(i, value.size()), value))
            return i;
    return std::u16string_view::npos;
}

size_t FindTextBackwards(std::u16string_view in, std::u16string_view value, bool ignoreCase)
{
    if (!ignoreCase)
        return in.rfind(value);
    // Must come before the loop: the sizes are unsigned, and the start position below would wrap
    // for a value longer than the text.
    if (value.size() > in.size())
        return std::u16string_view::npos;
    // The test runs before the decrement, so offset 0 is still tried and i never wraps inside the
    // body: a text of 5 and a value of 2 try 3, 2, 1, 0.
    for (size_t i = in.size() - value.size() + 1; i-- > 0;)
        if (EqualIgnoringCase(in.substr(i, value.size()), value))
            return i;
    return std::u16string_view::npos;
}

String NewText(std::u16string_view text)
{
    return String::FromUtf16(text.data(), text.size());
}

void CheckResultLength(size_t length)
{
    // Lengths arrive as size_t so that sums beyond the int32 range are still seen here. Callers
    // that can work out the length call this before they reserve or fill the result.
    if (length > static_cast<size_t>(kMaxStringLength))
        ThrowOutOfMemory();
}

bool InCharSet(char16_t c, Array<char16_t> set)
{
    // A null or empty set means white space for splitting as well as for trimming, so callers pass
    // a null array to ask for it.
    if (!set || set.get_Length() == 0)
        return IsWhiteSpaceUnit(c);
    const char16_t* data = set.Data();
    return std::find(data, data + set.get_Length(), c) != data + set.get_Length();
}

// Trims the units of the set (white space for null or empty) at the chosen ends.
String TrimWith(const String& s, Array<char16_t> set, bool start, bool end)
{
    std::u16string_view v = s->m_Length ? s.View() : std::u16string_view();
    // The kept text is [first, last). Both loops stop when the bounds meet, so a text made up
    // wholly of trimmed units ends as an empty range instead of running past the other end.
    size_t first = 0, last = v.size();
    if (start)
        while (first < last && InCharSet(v[first], set))
            ++first;
    if (end)
        while (last > first && InCharSet(v[last - 1], set))
            --last;
    // With nothing trimmed the same string object is returned and nothing is allocated.
    if (first == 0 && last == v.size())
        return s;
    return NewText(v.substr(first, last - first));
}

Array<char16_t> SingleChar(char16_t c)
{
    auto a = Array<char16_t>::New(1);
    a.Data()[0] = c;
    return a;
}

// Maps in place on a copy, so the result always has as many units as the source. A surrogate pair
// is mapped as one code point, and a lone surrogate goes through the single-unit mapping.
String MapCase(const String& s, bool upper)
{
    std::u16string_view v = s.View();
    std::u16string out(v);
    for (size_t i = 0; i < out.size(); ++i) {
        char16_t c = out[i];
        if (System::Char::IsHighSurrogate(c) && i + 1 < out.size() && System::Char::IsLowSurrogate(out[i + 1])) {
            // Each half carries 10 bits above 0x10000: D801 DC28 gives 0x10000 + (1 << 10) + 0x28
            // = 0x10428.
            uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (out[i + 1] - 0xDC00u);
            uint32_t mapped = upper ? CodePointToUpper(cp) : CodePointToLower(cp);
            // The result is split back into a pair: 0x10400 becomes 0x400, then D801 and DC00. A
            // mapping that falls below 0x10000 would not fill two units, so the pair then stays as
            // it was.
            if (mapped >= 0x10000) {
                mapped -= 0x10000;
                out[i] = static_cast<char16_t>(0xD800 + (mapped >> 10));
                out[i + 1] = static_cast<char16_t>(0xDC00 + (mapped & 0x3FF));
            }
            // Steps over the low half, which has been handled together with the high one.
            ++i;
        } else {
            out[i] = upper ? System::Char::ToUpper(c) : System::Char::ToLower(c);
        }
    }
    // Text that the mapping leaves alone keeps its string object.
    if (out == v)
        return s;
    return NewText(out);
}

// The parts are views into the text being split; each one is copied into a string of its own here.
Array<String> MakeStringArray(const std::vector<std::u16string_view>& parts)
{
    auto result = Array<String>::New(static_cast<int64_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        result[static_cast<int64_t>(i)] = NewText(parts[i]);
    return result;
}

// Splits at separators found by `match` (the separator length at a position, or 0).
template <class Match> Array<String> SplitWith(std::u16string_view v, int32_t count, StringSplitOptions options, Match&& match)
{
    // Both arguments are checked before the early return, so a bad count or option throws for an
    // empty text too.
    if (count < 0)
        ThrowStringArgumentRange("count");
    if (static_cast<uint32_t>(options) > 1)
        Throw<System::ArgumentException>(String::FromUtf8("Illegal enum value."), String::FromUtf8("options"));
    const bool removeEmpty = options == StringSplitOptions::RemoveEmptyEntries;
    std::vector<std::u16string_view> parts;
    // Without RemoveEmptyEntries an empty text goes on and yields one empty part; with it the
    // array has no elements.
    if (count == 0 || (removeEmpty && v.empty()))
        return MakeStringArray(parts);
    size_t start = 0;
    // Stops one part short of count, since the rest of the text becomes the last part uncut:
    // "a,b,c" with count 2 gives "a" and "b,c". With count 1 the loop never runs.
    for (size_t i = 0; i < v.size() && static_cast<int32_t>(parts.size()) + 1 < count;) {
        size_t length = match(v, i);
        if (length == 0) {
            ++i;
            continue;
        }
        // i equals start when two separators touch or one opens the text. Under RemoveEmptyEntries
        // that empty part is neither stored nor counted towards the limit.
        if (!removeEmpty || i > start)
            parts.push_back(v.substr(start, i - start));
        i += length;
        start = i;
    }
    // What follows the last separator. It is empty when the text ends with one, and is then kept
    // only without RemoveEmptyEntries.
    if (!removeEmpty || start < v.size())
        parts.push_back(v.substr(start));
    return MakeStringArray(parts);
}

void AppendObjectString(std::u16string& out, Ref<Object> o)
{
    // A null object adds nothing to the text.
    if (o)
        out.append(o->ToString().View());
}

}  // namespace

// ---- comparison and hashing -------------------------------------------------------------------

int32_t CompareOrdinalText(std::u16string_view a, std::u16string_view b)
{
    // Compares code units by value and reduces the result to -1, 0 or 1, so callers never see the
    // library's own magnitude.
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The first pair of units that still differs after folding decides; if the shared length has none,
// the shorter text comes first: "ab" against "ABC" gives -1.
int32_t CompareOrdinalIgnoreCaseText(std::u16string_view a, std::u16string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = UpperUnit(a[i]), y = UpperUnit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int32_t OrdinalHash(std::u16string_view text)
{
    // XXH3 over the units' bytes: the hash of every string-keyed table, so it reads words, not bytes.
    uint64_t h = XXH3_64bits(text.data(), text.size() * sizeof(char16_t));
    // Folds the high half into the low one so that all 64 bits affect the 32-bit result.
    return static_cast<int32_t>(static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32));
}

// FNV-1a over the low, then the high byte of each folded unit. It must fold with UpperUnit as
// EqualIgnoringCase does: texts equal without case have to hash alike, or a table lookup would
// miss them.
int32_t OrdinalIgnoreCaseHash(std::u16string_view text)
{
    uint32_t h = 2166136261u;
    for (char16_t c : text) {
        c = UpperUnit(c);
        h = (h ^ (c & 0xFF)) * 16777619u;
        h = (h ^ (c >> 8)) * 16777619u;
    }
    return static_cast<int32_t>(h);
}

String String::Empty()
{
    return u""_ms;
}

String String::New(char16_t c, int32_t count)
{
    if (count < 0)
        ThrowStringArgumentRange("count");
    // The count is known to be non-negative here, so the cast to size_t cannot turn it into a huge
    // length.
    StringObject* s = AllocateStringObject(static_cast<size_t>(count));
    std::fill(s->m_Chars, s->m_Chars + count, c);
    return String(s);
}

String String::New(Array<char16_t> chars)
{
    // A null array gives the empty string here, while the overload with a range throws for it.
    if (!chars)
        return Empty();
    return FromUtf16(chars.Data(), static_cast<size_t>(chars.get_Length()));
}

String String::New(Array<char16_t> chars, int32_t start, int32_t length)
{
    if (!chars)
        ThrowStringArgumentNull("value");
    // Written as a subtraction because start + length could overflow int32. With 10 units, start 5
    // and length INT32_MAX, the right side is negative and the range is rejected. A start that is
    // too large is reported as "length".
    if (start < 0 || length < 0 || start > chars.get_Length() - length)
        ThrowStringArgumentRange(start < 0 ? "startIndex" : "length");
    return FromUtf16(chars.Data() + start, static_cast<size_t>(length));
}

bool String::IsNullOrWhiteSpace(String s)
{
    // There is no separate null test: null takes the same path through View(), and an empty view
    // skips the loop and gives true.
    for (char16_t c : s.View())
        if (!IsWhiteSpaceUnit(c))
            return false;
    return true;
}

String String::Substring(int32_t start) const
{
    // The range checks are left to the other overload. A negative start is not subtracted, which
    // could overflow. A start past the end makes the length negative, but start is tested first
    // and so is the one named in the exception.
    return Substring(start, get_Length() - (start < 0 ? 0 : start));
}

String String::Substring(int32_t start, int32_t length) const
{
    int32_t n = get_Length();
    // A start equal to the length is allowed and can only give an empty text.
    if (start < 0 || start > n)
        ThrowStringArgumentRange("startIndex");
    if (length < 0 || start > n - length)
        ThrowStringArgumentRange("length");
    // The whole range returns this string itself without a copy.
    if (start == 0 && length == n)
        return *this;
    return FromUtf16(m_Ptr->m_Chars + start, static_cast<size_t>(length));
}

int32_t String::IndexOf(char16_t c) const
{
    return IndexOf(c, 0, get_Length());
}

int32_t String::IndexOf(char16_t c, int32_t start) const
{
    // The count reaches to the end of the text. It is negative for a start past the end, but the
    // full overload tests start first and names it.
    return IndexOf(c, start, get_Length() - start);
}

int32_t String::IndexOf(char16_t c, int32_t start, int32_t count) const
{
    int32_t n = get_Length();
    if (start < 0 || start > n)
        ThrowStringArgumentRange("startIndex");
    if (count < 0 || start > n - count)
        ThrowStringArgumentRange("count");
    size_t at = View().substr(static_cast<size_t>(start), static_cast<size_t>(count)).find(c);
    // The search ran on a slice, so start is added back: in "hello" with start 3 and count 2 the
    // slice is "lo", 'l' is at 0 and the result is 3.
    return at == std::u16string_view::npos ? -1 : start + static_cast<int32_t>(at);
}

int32_t String::IndexOf(String value) const
{
    return IndexOf(value, 0, get_Length(), StringComparison::Ordinal);
}

int32_t String::IndexOf(String value, int32_t start) const
{
    return IndexOf(value, start, get_Length() - start, StringComparison::Ordinal);
}

int32_t String::IndexOf(String value, int32_t start, int32_t count) const
{
    return IndexOf(value, start, count, StringComparison::Ordinal);
}

int32_t String::IndexOf(String value, StringComparison comparison) const
{
    return IndexOf(value, 0, get_Length(), comparison);
}

int32_t String::IndexOf(String value, int32_t start, StringComparison comparison) const
{
    return IndexOf(value, start, get_Length() - start, comparison);
}

// The overloads that search for a string end up here. The checks run in a fixed order, null value,
// range, then comparison, which decides the exception when several arguments are bad. An empty
// value is found at start.
int32_t String::IndexOf(String value, int32_t start, int32_t count, StringComparison comparison) const
{
    int32_t n = get_Length();
    if (!value)
        ThrowStringArgumentNull("value");
    if (start < 0 || start > n)
        ThrowStringArgumentRange("startIndex");
    if (count < 0 || start > n - count)
        ThrowStringArgumentRange("count");
    bool ignoreCase = IgnoresCase(comparison);
    size_t at = FindText(View().substr(static_cast<size_t>(start), static_cast<size_t>(count)), value.View(), ignoreCase);
    return at == std::u16string_view::npos ? -1 : start + static_cast<int32_t>(at);
}

int32_t String::LastIndexOf(char16_t c) const
{
    int32_t n = get_Length();
    // An empty text has no last index to start from, so it is answered here.
    return n == 0 ? -1 : LastIndexOf(c, n - 1, n);
}

int32_t String::LastIndexOf(char16_t c, int32_t start) const
{
    // Searching backwards, start + 1 units cover everything from start down to index 0.
    return LastIndexOf(c, start, start + 1);
}

int32_t String::LastIndexOf(char16_t c, int32_t start, int32_t count) const
{
    int32_t n = get_Length();
    // Comes before the range checks, so any start and count are accepted on an empty text.
    if (n == 0)
        return -1;
    if (start < 0 || start >= n)
        ThrowStringArgumentRange("startIndex");
    if (count < 0 || count > start + 1)
        ThrowStringArgumentRange("count");
    // start is the last index searched and the window reaches back from it: in "hello", start 3
    // and count 2 give begin 2 and the slice "ll", where 'l' is last at 1, so the result is 3.
    // With count 0 begin is start + 1, at most n, and the slice is empty.
    size_t begin = static_cast<size_t>(start - count + 1);
    size_t at = View().substr(begin, static_cast<size_t>(count)).rfind(c);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(begin + at);
}

int32_t String::LastIndexOf(String value) const
{
    return LastIndexOf(value, StringComparison::Ordinal);
}

int32_t String::LastIndexOf(String value, int32_t start) const
{
    return LastIndexOf(value, start, start + 1, StringComparison::Ordinal);
}

int32_t String::LastIndexOf(String value, int32_t start, int32_t count) const
{
    return LastIndexOf(value, start, count, StringComparison::Ordinal);
}

int32_t String::LastIndexOf(String value, StringComparison comparison) const
{
    int32_t n = get_Length();
    // n - 1 would be -1 here, so an empty text is settled without the full overload, with the same
    // checks and results.
    if (n == 0) {
        if (!value)
            ThrowStringArgumentNull("value");
        // Called only to throw for an invalid comparison.
        IgnoresCase(comparison);
        return value.get_Length() == 0 ? 0 : -1;
    }
    return LastIndexOf(value, n - 1, n, comparison);
}

int32_t String::LastIndexOf(String value, int32_t start, StringComparison comparison) const
{
    return LastIndexOf(value, start, start + 1, comparison);
}

int32_t String::LastIndexOf(String value, int32_t start, int32_t count, StringComparison comparison) const
{
    int32_t n = get_Length();
    if (!value)
        ThrowStringArgumentNull("value");
    bool ignoreCase = IgnoresCase(comparison);
    // Null and comparison have been checked by now, but start and count are ignored for an empty
    // text, in which only an empty value is found.
    if (n == 0)
        return value.get_Length() == 0 ? 0 : -1;
    if (start < 0 || start >= n)
        ThrowStringArgumentRange("startIndex");
    if (count < 0 || count > start + 1)
        ThrowStringArgumentRange("count");
    size_t begin = static_cast<size_t>(start - count + 1);
    // A match must lie wholly inside the window, so it may not run past start: "bc" in "abcabc"
    // with start 4 is searched in "abcab" and gives 1, not 4.
    size_t at = FindTextBackwards(View().substr(begin, static_cast<size_t>(count)), value.View(), ignoreCase);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(begin + at);
}

int32_t String::IndexOfAny(Array<char16_t> chars) const
{
    return IndexOfAny(chars, 0, get_Length());
}

int32_t String::IndexOfAny(Array<char16_t> chars, int32_t start) const
{
    return IndexOfAny(chars, start, get_Length() - start);
}

int32_t String::IndexOfAny(Array<char16_t> chars, int32_t start, int32_t count) const
{
    int32_t n = get_Length();
    if (!chars)
        ThrowStringArgumentNull("anyOf");
    if (start < 0 || start > n)
        ThrowStringArgumentRange("startIndex");
    if (count < 0 || start > n - count)
        ThrowStringArgumentRange("count");
    // An empty array is an empty set that matches nothing and gives -1; it does not stand for
    // white space as it does in Trim and Split.
    std::u16string_view set(chars.Data(), static_cast<size_t>(chars.get_Length()));
    size_t at = View().substr(static_cast<size_t>(start), static_cast<size_t>(count)).find_first_of(set);
    return at == std::u16string_view::npos ? -1 : start + static_cast<int32_t>(at);
}

int32_t String::LastIndexOfAny(Array<char16_t> chars) const
{
    int32_t n = get_Length();
    // The comma expression gives the throwing call an int value so that it fits in the
    // conditional. A null array therefore throws for an empty text as well.
    return n == 0 ? (chars ? -1 : (ThrowStringArgumentNull("anyOf"), -1)) : LastIndexOfAny(chars, n - 1);
}

int32_t String::LastIndexOfAny(Array<char16_t> chars, int32_t start) const
{
    int32_t n = get_Length();
    if (!chars)
        ThrowStringArgumentNull("anyOf");
    if (start < 0 || start >= n)
        ThrowStringArgumentRange("startIndex");
    std::u16string_view set(chars.Data(), static_cast<size_t>(chars.get_Length()));
    // start is the last index included, so the slice holds start + 1 units and begins at 0; the
    // offset found needs no correction.
    size_t at = View().substr(0, static_cast<size_t>(start) + 1).find_last_of(set);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

bool String::Contains(String value) const
{
    // An empty value counts as contained, since IndexOf finds it at 0; a null one throws there.
    return IndexOf(value) >= 0;
}

bool String::StartsWith(String value) const
{
    return StartsWith(value, StringComparison::Ordinal);
}

bool String::StartsWith(String value, StringComparison comparison) const
{
    // The comma evaluates operator-> on this string first and drops its result, so the receiver is
    // accessed before any argument is checked. The other members that open this way follow the
    // same order.
    std::u16string_view v = (operator->(), View());
    if (!value)
        ThrowStringArgumentNull("value");
    std::u16string_view p = value.View();
    // The answer is already known, but the comparison is still validated, so an invalid one throws
    // whatever the lengths are.
    if (p.size() > v.size())
        return IgnoresCase(comparison), false;
    return IgnoresCase(comparison) ? EqualIgnoringCase(v.substr(0, p.size()), p) : v.substr(0, p.size()) == p;
}

bool String::EndsWith(String value) const
{
    return EndsWith(value, StringComparison::Ordinal);
}

bool String::EndsWith(String value, StringComparison comparison) const
{
    std::u16string_view v = (operator->(), View());
    if (!value)
        ThrowStringArgumentNull("value");
    std::u16string_view p = value.View();
    // Also keeps the unsigned subtraction below from wrapping when the suffix is longer than the
    // text.
    if (p.size() > v.size())
        return IgnoresCase(comparison), false;
    std::u16string_view tail = v.substr(v.size() - p.size());
    return IgnoresCase(comparison) ? EqualIgnoringCase(tail, p) : tail == p;
}

bool String::Equals(String other) const
{
    operator->();
    return *this == other;
}

bool String::Equals(String other, StringComparison comparison) const
{
    operator->();
    return Equals(*this, other, comparison);
}

bool String::Equals(String a, String b, StringComparison comparison)
{
    // Evaluated before the null tests, so an invalid comparison throws even when both strings are
    // null.
    bool ignoreCase = IgnoresCase(comparison);
    // Two nulls are equal; a null never equals a string, not even an empty one.
    if (!a || !b)
        return !a && !b;
    return ignoreCase ? EqualIgnoringCase(a.View(), b.View()) : a.View() == b.View();
}

int32_t String::Compare(String a, String b)
{
    // The culture value selects the same code-unit order as Ordinal, so "Z" (0x5A) sorts before
    // "a" (0x61).
    return Compare(a, b, StringComparison::CurrentCulture);
}

int32_t String::Compare(String a, String b, bool ignoreCase)
{
    return Compare(a, b, ignoreCase ? StringComparison::CurrentCultureIgnoreCase : StringComparison::CurrentCulture);
}

int32_t String::Compare(String a, String b, StringComparison comparison)
{
    bool ignoreCase = IgnoresCase(comparison);
    // Null sorts before every string, including the empty one, and equals only another null.
    if (!a || !b)
        return !a ? (!b ? 0 : -1) : 1;
    return ignoreCase ? CompareOrdinalIgnoreCaseText(a.View(), b.View()) : CompareOrdinalText(a.View(), b.View());
}

int32_t String::CompareOrdinal(String a, String b)
{
    return Compare(a, b, StringComparison::Ordinal);
}

int32_t String::CompareTo(String other) const
{
    operator->();
    return Compare(*this, other);
}

int32_t String::GetHashCode() const
{
    return operator->()->GetHashCode();
}

// ---- building new texts -----------------------------------------------------------------------

String String::Replace(char16_t oldChar, char16_t newChar) const
{
    std::u16string_view v = (operator->(), View());
    size_t first = v.find(oldChar);
    // Without a match nothing is copied and the same string comes back.
    if (first == std::u16string_view::npos)
        return *this;
    std::u16string out(v);
    // The units before the first match are known not to need replacing, so the pass starts there.
    std::replace(out.begin() + static_cast<ptrdiff_t>(first), out.end(), oldChar, newChar);
    return NewText(out);
}

String String::Replace(String oldValue, String newValue) const
{
    std::u16string_view v = (operator->(), View());
    if (!oldValue)
        ThrowStringArgumentNull("oldValue");
    // An empty search text would match everywhere without moving the search on, so the loops below
    // would never end.
    if (oldValue.get_Length() == 0)
        Throw<System::ArgumentException>(String::FromUtf8("String cannot be of zero length."), String::FromUtf8("oldValue"));
    std::u16string_view from = oldValue.View(), to = newValue.View();
    size_t matches = 0;
    // Counts matches that do not overlap, resuming after each one. The second loop must step the
    // same way, or the length worked out here would be wrong.
    for (size_t at = v.find(from); at != std::u16string_view::npos; at = v.find(from, at + from.size()))
        ++matches;
    if (matches == 0)
        return *this;
    // The matches lie apart within the text, so the subtraction cannot go below zero. "aaa" with
    // "aa" replaced by "b" has one match: 3 - 2 + 1 = 2, for "ba".
    CheckResultLength(v.size() - matches * from.size() + matches * to.size());
    std::u16string out;
    out.reserve(v.size() - matches * from.size() + matches * to.size());
    size_t start = 0;
    for (size_t at = v.find(from); at != std::u16string_view::npos; at = v.find(from, start)) {
        out.append(v.substr(start, at - start));
        out.append(to);
        // The search resumes in the source after the match, so inserted text is never searched
        // again.
        start = at + from.size();
    }
    out.append(v.substr(start));
    return NewText(out);
}

Array<String> String::Split(char16_t separator, StringSplitOptions options) const
{
    // INT32_MAX stands for no limit on the number of parts. The one-element array also keeps the
    // character from being read as a missing set, which would split at white space.
    return Split(SingleChar(separator), INT32_MAX, options);
}

Array<String> String::Split(Array<char16_t> separators) const
{
    return Split(separators, INT32_MAX, StringSplitOptions::None);
}

Array<String> String::Split(Array<char16_t> separators, int32_t count) const
{
    return Split(separators, count, StringSplitOptions::None);
}

Array<String> String::Split(Array<char16_t> separators, StringSplitOptions options) const
{
    return Split(separators, INT32_MAX, options);
}

Array<String> String::Split(Array<char16_t> separators, int32_t count, StringSplitOptions options) const
{
    std::u16string_view v = (operator->(), View());
    // Each separator is one unit long, so touching separators give empty parts unless the options
    // remove them.
    return SplitWith(v, count, options, [&](std::u16string_view text, size_t i) -> size_t { return InCharSet(text[i], separators) ? 1 : 0; });
}

Array<String> String::Split(Array<String> separators, StringSplitOptions options) const
{
    return Split(separators, INT32_MAX, options);
}

Array<String> String::Split(Array<String> separators, int32_t count, StringSplitOptions options) const
{
    std::u16string_view v = (operator->(), View());
    std::vector<std::u16string_view> texts;
    // Null and empty separators are dropped. An empty one would return length 0, which SplitWith
    // reads as no match, and so hide the separators listed after it.
    for (int32_t i = 0; separators && i < separators.get_Length(); ++i)
        if (String s = separators[i]; s && s.get_Length() > 0)
            texts.push_back(s.View());
    // With no usable separator the split falls back to white space, by way of a null character
    // set.
    if (texts.empty())
        return Split(Array<char16_t>(), count, options);
    return SplitWith(v, count, options, [&](std::u16string_view text, size_t i) -> size_t {
        // The first separator in array order wins, not the longest: with "<" before "<=", "x<=y"
        // splits into "x" and "=y". Near the end substr returns fewer units, which cannot equal a
        // longer separator.
        for (std::u16string_view t : texts)
            if (text.substr(i, t.size()) == t)
                return t.size();
        return 0;
    });
}

String String::Join(String separator, Array<String> values)
{
    if (!values)
        ThrowStringArgumentNull("value");
    return Join(separator, values, 0, values.get_Length());
}

String String::Join(String separator, Array<String> values, int32_t start, int32_t count)
{
    if (!values)
        ThrowStringArgumentNull("value");
    if (start < 0)
        ThrowStringArgumentRange("startIndex");
    // Subtracting avoids overflow in start + count. A start equal to the length passes with count
    // 0 and gives an empty text.
    if (count < 0 || start > values.get_Length() - count)
        ThrowStringArgumentRange("count");
    std::u16string out;
    size_t total = 0;
    // The separator is counted for every value but the first: lengths 2, 3 and 4 with a separator
    // of 2 make 9 + 4 = 13. The sum is checked before anything is reserved.
    for (int32_t i = 0; i < count; ++i)
        total += String(values[start + i]).View().size() + (i ? separator.View().size() : 0);
    CheckResultLength(total);
    out.reserve(total);
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            out.append(separator.View());
        out.append(String(values[start + i]).View());
    }
    return NewText(out);
}

String String::Join(String separator, Array<Ref<Object>> values)
{
    if (!values)
        ThrowStringArgumentNull("values");
    std::u16string out;
    for (int32_t i = 0; i < values.get_Length(); ++i) {
        if (i)
            out.append(separator.View());
        // A null element adds no text but keeps its separator: "a", null, "b" joined with ","
        // gives "a,,b".
        AppendObjectString(out, values[i]);
        // The lengths are unknown until each ToString has run, so the limit is tested after every
        // element and the loop stops at the first one that passes it.
        CheckResultLength(out.size());
    }
    return NewText(out);
}

String String::Concat(String a, String b, String c)
{
    // Goes through an intermediate string for a and b, unlike the four-part form, which gathers
    // everything in one buffer.
    return Concat(Concat(a, b), c);
}

String String::Concat(String a, String b, String c, String d)
{
    std::u16string out(a.View());
    out.append(b.View()).append(c.View()).append(d.View());
    return NewText(out);
}

String String::Concat(Array<String> values)
{
    // Tested here although Join tests too, because Join would name the parameter "value" in the
    // exception.
    if (!values)
        ThrowStringArgumentNull("values");
    return Join(String(), values);
}

String String::Concat(Ref<Object> a)
{
    std::u16string out;
    AppendObjectString(out, a);
    return NewText(out);
}

String String::Concat(Ref<Object> a, Ref<Object> b)
{
    std::u16string out;
    AppendObjectString(out, a);
    AppendObjectString(out, b);
    return NewText(out);
}

String String::Concat(Ref<Object> a, Ref<Object> b, Ref<Object> c)
{
    std::u16string out;
    AppendObjectString(out, a);
    AppendObjectString(out, b);
    AppendObjectString(out, c);
    return NewText(out);
}

String String::Concat(Array<Ref<Object>> values)
{
    // Throws under this method's own parameter name; Join would report "values".
    if (!values)
        ThrowStringArgumentNull("args");
    return Join(String(), values);
}

String String::Trim() const
{
    // The null array selects white space, and the two flags select the start and the end of the
    // text.
    return TrimWith(*this, nullptr, true, true);
}

String String::Trim(char16_t c) const
{
    return TrimWith(*this, SingleChar(c), true, true);
}

String String::Trim(Array<char16_t> chars) const
{
    return TrimWith(*this, chars, true, true);
}

String String::TrimStart() const
{
    return TrimWith(*this, nullptr, true, false);
}

String String::TrimStart(char16_t c) const
{
    return TrimWith(*this, SingleChar(c), true, false);
}

String String::TrimStart(Array<char16_t> chars) const
{
    return TrimWith(*this, chars, true, false);
}

String String::TrimEnd() const
{
    return TrimWith(*this, nullptr, false, true);
}

String String::TrimEnd(char16_t c) const
{
    return TrimWith(*this, SingleChar(c), false, true);
}

String String::TrimEnd(Array<char16_t> chars) const
{
    return TrimWith(*this, chars, false, true);
}

String String::PadLeft(int32_t totalWidth) const
{
    return PadLeft(totalWidth, u' ');
}

String String::PadLeft(int32_t totalWidth, char16_t padding) const
{
    int32_t n = get_Length();
    // Tested before the shortcut below, which would otherwise accept a negative width and return
    // the string.
    if (totalWidth < 0)
        ThrowStringArgumentRange("totalWidth");
    if (totalWidth <= n)
        return *this;
    StringObject* s = AllocateStringObject(static_cast<size_t>(totalWidth));
    // The padding takes the first totalWidth - n units and the text the rest: "abc" to width 5
    // fills 0 and 1, then copies to 2 through 4. Together they write every unit of the new object.
    std::fill(s->m_Chars, s->m_Chars + (totalWidth - n), padding);
    std::copy(m_Ptr->m_Chars, m_Ptr->m_Chars + n, s->m_Chars + (totalWidth - n));
    return String(s);
}

String String::PadRight(int32_t totalWidth) const
{
    return PadRight(totalWidth, u' ');
}

String String::PadRight(int32_t totalWidth, char16_t padding) const
{
    int32_t n = get_Length();
    if (totalWidth < 0)
        ThrowStringArgumentRange("totalWidth");
    if (totalWidth <= n)
        return *this;
    StringObject* s = AllocateStringObject(static_cast<size_t>(totalWidth));
    // The text keeps its positions and the padding fills from n to totalWidth, so no unit is left
    // unwritten.
    std::copy(m_Ptr->m_Chars, m_Ptr->m_Chars + n, s->m_Chars);
    std::fill(s->m_Chars + n, s->m_Chars + totalWidth, padding);
    return String(s);
}

String String::Insert(int32_t index, String value) const
{
    int32_t n = get_Length();
    if (!value)
        ThrowStringArgumentNull("value");
    // An index equal to the length is valid and appends.
    if (index < 0 || index > n)
        ThrowStringArgumentRange("startIndex");
    // Added as size_t, since the sum of two int32 lengths could overflow before it is compared
    // with the limit.
    CheckResultLength(static_cast<size_t>(n) + static_cast<size_t>(value.get_Length()));
    std::u16string out(View().substr(0, static_cast<size_t>(index)));
    out.append(value.View()).append(View().substr(static_cast<size_t>(index)));
    return NewText(out);
}

String String::Remove(int32_t start) const
{
    int32_t n = get_Length();
    // A start equal to the length is rejected here, while the overload with a count accepts it
    // when the count is 0.
    if (start < 0 || start >= n)
        ThrowStringArgumentRange("startIndex");
    return Substring(0, start);
}

String String::Remove(int32_t start, int32_t count) const
{
    int32_t n = get_Length();
    if (start < 0)
        ThrowStringArgumentRange("startIndex");
    // As count is not negative, this also catches a start past the end, and reports it as "count".
    if (count < 0 || start > n - count)
        ThrowStringArgumentRange("count");
    std::u16string out(View().substr(0, static_cast<size_t>(start)));
    out.append(View().substr(static_cast<size_t>(start + count)));
    return NewText(out);
}

Array<char16_t> String::ToCharArray() const
{
    return ToCharArray(0, get_Length());
}

Array<char16_t> String::ToCharArray(int32_t start, int32_t length) const
{
    int32_t n = get_Length();
    // All conditions share one throw, and the inner test picks the name: "startIndex" if start
    // itself is outside the text, otherwise "length".
    if (start < 0 || start > n || length < 0 || start > n - length)
        ThrowStringArgumentRange(start < 0 || start > n ? "startIndex" : "length");
    auto chars = Array<char16_t>::New(length);
    std::copy(m_Ptr->m_Chars + start, m_Ptr->m_Chars + start + length, chars.Data());
    return chars;
}

String String::ToUpper() const
{
    // Accesses the receiver before MapCase takes its view; the result is not used.
    operator->();
    return MapCase(*this, true);
}

String String::ToLower() const
{
    operator->();
    return MapCase(*this, false);
}

}  // namespace mr
