/*
 * Parses NUL-terminated JSON text in one forward pass and feeds each value to a JsonDocument as
 * events. The document's Populate calls the parser object, whose loop keeps open containers on its
 * own frame stack, while ParseValue, ParseString and ParseNumber advance the shared position m_At.
 * The in-place form rewrites strings inside the caller's buffer, and the copying form leaves the
 * text alone. The first error stores a code and byte offset and stops the pass, after which
 * ParseJsonWith sets the document to null.
 */
#include "Runtime/Serialize/Json/JsonTextReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <type_traits>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace JsonTextReaderDetail
{
using rapidjson::SizeType;

// Characters a string holds as they are: not a quote, a backslash or a control character.
struct PlainStringCharacters
{
    // Indexed by the byte as unsigned char. The NUL entry is false, so a scan over plain
    // characters stops at the end of the text without a length check; bytes from 0x80 up are true,
    // so UTF-8 sequences pass through unchanged.
    bool plain[256];
    constexpr PlainStringCharacters() : plain()
    {
        for (int c = 0x20; c < 256; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainStringCharacters kPlain;

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Writes one code point as one to four bytes, without a terminator, and returns the position after
// them. The caller provides the room. For example 0x20AC takes the three-byte branch and gives E2
// 82 AC.
char* PutUtf8(char* out, unsigned code)
{
    if (code < 0x80)
        *out++ = static_cast<char>(code);
    else if (code < 0x800)
    {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// A number the text states beyond a double's range, as the nearest double (an infinity or a
// zero of the number's sign): the decimal exponent of its first significant digit tells which.
double OutOfRangeDouble(const char* digits, const char* integerEnd, const char* end, bool minus)
{
    int64_t lead = 0;
    const char* p = digits;
    if (*p != '0')
        lead = integerEnd - digits - 1;
    else
    {
        p = integerEnd;
        if (p < end && *p == '.')
            ++p;
        while (p < end && *p == '0')
            ++p;
        // The distance counts the point but not the first non-zero digit, which evens out: in
        // 0.001 it covers the point and two zeros, so lead is -3. In the branch above, 123 gives
        // 2.
        lead = -(p - integerEnd);
    }
    while (p < end && *p != 'e' && *p != 'E')
        ++p;
    int64_t exponent = 0;
    if (p < end)
    {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // The cap keeps a very long exponent from overflowing the sum.
        for (; p < end && exponent < 1000000000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    // The number is known to be out of range, so the sum is far from zero and its sign is enough:
    // 1e400 gives 400 and an infinity, 1e-400 gives -400 and a zero.
    const double magnitude = lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return minus ? -magnitude : magnitude;
}

// Holds the state of one parse and is made for a single run, as nothing resets the position or the
// result.
template <bool kInSitu>
class JsonTextParser
{
public:
    using Text = std::conditional_t<kInSitu, char*, const char*>;

    JsonTextParser(Text text) : m_Begin(text), m_At(text), m_Frames(kMemTempAlloc), m_Unescaped(kMemTempAlloc) {}

    JsonParseResult Result() const { return m_Result; }

    // The generator the document runs: sends the text's values to it.
    bool operator()(JsonDocument& handler)
    {
        SkipSpace();
        if (*m_At == '\0')
            return Fail(rapidjson::kParseErrorDocumentEmpty);
        // True when a value must come next: at the start, after a comma, and after a container was
        // opened. Otherwise the next character has to be a comma or the closer of the innermost
        // container.
        bool wantValue = true;
        for (;;)
        {
            if (wantValue)
            {
                m_Opened = false;
                if (!ParseValue(handler))
                    return false;
                // A container just opened wants its first value.
                if (m_Opened)
                    continue;
                wantValue = false;
            }
            if (m_Frames.empty())
                break;
            SkipSpace();
            // The reference stays valid over ParseMemberName, which reads a string and pushes no
            // frame.
            Frame& frame = m_Frames.back();
            const char c = *m_At;
            if (c == ',')
            {
                // A comma commits to another entry, so a trailing one is an error: [1,] fails in
                // ParseNumber at the bracket, {"a":1,} in ParseMemberName at the brace.
                ++m_At;
                if (frame.isObject && !ParseMemberName(handler))
                    return false;
                ++frame.count;
                wantValue = true;
            }
            else if (frame.isObject && c == '}')
            {
                ++m_At;
                handler.EndObject(frame.count);
                m_Frames.pop_back();
            }
            else if (!frame.isObject && c == ']')
            {
                ++m_At;
                handler.EndArray(frame.count);
                m_Frames.pop_back();
            }
            else
                return Fail(frame.isObject ? rapidjson::kParseErrorObjectMissCommaOrCurlyBracket : rapidjson::kParseErrorArrayMissCommaOrSquareBracket);
        }
        SkipSpace();
        if (*m_At != '\0')
            return Fail(rapidjson::kParseErrorDocumentRootNotSingular);
        return true;
    }

private:
    // One open container that has at least one entry; empty ones are closed in ParseValue and
    // never pushed.
    struct Frame
    {
        // Starts at 1 for the first entry and grows with each comma, so [1,2,3] ends with 3.
        SizeType count;
        bool isObject;
    };

    bool Fail(rapidjson::ParseErrorCode code) { return Fail(code, m_At); }
    // Returns false so that callers can pass the failure straight on. The offset counts bytes from
    // the start of the text.
    bool Fail(rapidjson::ParseErrorCode code, const char* at)
    {
        m_Result.code = code;
        m_Result.offset = static_cast<size_t>(at - m_Begin);
        return false;
    }

    void SkipSpace()
    {
        while (*m_At == ' ' || *m_At == '\n' || *m_At == '\r' || *m_At == '\t')
            ++m_At;
    }

    // Moves m_At along even when the match then fails, which is why ParseLiteral keeps the start
    // for its error. The NUL at the end of the text differs from every character of the word, so
    // it is never passed.
    bool Consume(const char* word)
    {
        for (; *word != '\0'; ++word, ++m_At)
        {
            if (*m_At != *word)
                return false;
        }
        return true;
    }

    // White space, a name, white space, a colon: what opens each member.
    bool ParseMemberName(JsonDocument& handler)
    {
        SkipSpace();
        if (*m_At != '"')
            return Fail(rapidjson::kParseErrorObjectMissName);
        if (!ParseString(handler))
            return false;
        SkipSpace();
        if (*m_At != ':')
            return Fail(rapidjson::kParseErrorObjectMissColon);
        ++m_At;
        return true;
    }

    // One value; a container with members or elements is opened instead (its frame pushed,
    // m_Opened set) and the loop above reads the rest, so nesting never recurses.
    bool ParseValue(JsonDocument& handler)
    {
        SkipSpace();
        switch (*m_At)
        {
            case '{':
                ++m_At;
                handler.StartObject();
                SkipSpace();
                if (*m_At == '}')
                {
                    ++m_At;
                    handler.EndObject(0);
                    return true;
                }
                m_Frames.push_back(Frame{1, true});
                m_Opened = true;
                return ParseMemberName(handler);
            case '[':
                ++m_At;
                handler.StartArray();
                SkipSpace();
                if (*m_At == ']')
                {
                    ++m_At;
                    handler.EndArray(0);
                    return true;
                }
                m_Frames.push_back(Frame{1, false});
                m_Opened = true;
                return true;
            case '"': return ParseString(handler);
            case 't': return ParseLiteral("true", [&] { handler.Bool(true); });
            case 'f': return ParseLiteral("false", [&] { handler.Bool(false); });
            case 'n': return ParseLiteral("null", [&] { handler.Null(); });
            default: return ParseNumber(handler);
        }
    }

    template <class Emit>
    bool ParseLiteral(const char* word, Emit&& emit)
    {
        const char* start = m_At;
        if (!Consume(word))
            return Fail(rapidjson::kParseErrorValueInvalid, start);
        emit();
        return true;
    }

    bool ParseString(JsonDocument& handler)
    {
        Text start = m_At + 1;
        Text at = start;
        while (kPlain.plain[static_cast<unsigned char>(*at)])
            ++at;
        if (*at == '"')
        {
            // No escapes: the text is the string.
            const size_t length = static_cast<size_t>(at - start);
            m_At = at + 1;
            if (length > std::numeric_limits<SizeType>::max())
                return Fail(rapidjson::kParseErrorStringMissQuotationMark, start - 1);
            // In place, the closing quote becomes the terminator and the value points into the
            // text; otherwise the document makes its own copy.
            if constexpr (kInSitu)
            {
                *at = '\0';
                handler.String(start, static_cast<SizeType>(length), false);
            }
            else
                handler.String(start, static_cast<SizeType>(length), true);
            return true;
        }
        // Escapes: unescaped in place (the result is never longer than its text), or into a
        // buffer of our own when the text must stay.
        char* out;
        if constexpr (kInSitu)
            out = at;
        else
        {
            const size_t prefix = static_cast<size_t>(at - start);
            m_Unescaped.resize_uninitialized(prefix + 16);
            std::copy(start, at, m_Unescaped.data());
            out = m_Unescaped.data() + (at - start);
        }
        for (;;)
        {
            const char c = *at;
            if (c == '"')
                break;
            if (c == '\\')
            {
                const char* escape = at;
                // Looking past the backslash stays inside the text: at worst this is the NUL,
                // which falls to the default error.
                const char e = at[1];
                char plain = 0;
                switch (e)
                {
                    case '"': plain = '"'; break;
                    case '\\': plain = '\\'; break;
                    case '/': plain = '/'; break;
                    case 'b': plain = '\b'; break;
                    case 'f': plain = '\f'; break;
                    case 'n': plain = '\n'; break;
                    case 'r': plain = '\r'; break;
                    case 't': plain = '\t'; break;
                    case 'u': break;
                    default: return Fail(rapidjson::kParseErrorStringEscapeInvalid, escape);
                }
                if (e != 'u')
                {
                    at += 2;
                    out = Put(out, plain);
                    continue;
                }
                at += 2;
                unsigned code = 0;
                if (!ReadHex4(at, code, escape))
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF)
                {
                    unsigned low = 0;
                    if (at[0] != '\\' || at[1] != 'u')
                        return Fail(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, escape);
                    at += 2;
                    if (!ReadHex4(at, low, escape))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Fail(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, escape);
                    code = (((code - 0xD800) << 10) | (low - 0xDC00)) + 0x10000;
                }
                out = PutCode(out, code);
                continue;
            }
            // The NUL means the text ended inside the string; other control characters have to be
            // written as escapes.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(c == '\0' ? rapidjson::kParseErrorStringMissQuotationMark : rapidjson::kParseErrorStringEscapeInvalid, at);
            out = Put(out, c);
            ++at;
        }
        m_At = at + 1;
        const char* first;
        if constexpr (kInSitu)
            first = start;
        else
            first = m_Unescaped.data();
        const size_t length = static_cast<size_t>(out - first);
        if (length > std::numeric_limits<SizeType>::max())
            return Fail(rapidjson::kParseErrorStringMissQuotationMark, start - 1);
        // The copying form must ask for a copy, since the next string with escapes overwrites
        // m_Unescaped.
        if constexpr (kInSitu)
        {
            *out = '\0';
            handler.String(start, static_cast<SizeType>(length), false);
        }
        else
            handler.String(first, static_cast<SizeType>(length), true);
        return true;
    }

    char* Put(char* out, char c)
    {
        if constexpr (!kInSitu)
            out = Reserve(out, 1);
        *out = c;
        return out + 1;
    }
    char* PutCode(char* out, unsigned code)
    {
        if constexpr (!kInSitu)
            out = Reserve(out, 4);
        return PutUtf8(out, code);
    }
    // Room for `count` more bytes in the unescaping buffer (copying reads only).
    char* Reserve(char* out, size_t count)
    {
        // Kept as an offset, since the resize may move the buffer; callers must go on with the
        // returned pointer.
        const size_t used = static_cast<size_t>(out - m_Unescaped.data());
        // Adds half of what is used on top of the need, so a long string is not resized for each
        // character: with 100 used and 1 wanted the size becomes 151.
        if (used + count > m_Unescaped.size())
            m_Unescaped.resize_uninitialized(used + count + used / 2);
        return m_Unescaped.data() + used;
    }

    // Reads exactly four digits into code, which the caller has to start at 0, and leaves at
    // behind them. An error is reported at the backslash where the escape, or the surrogate pair,
    // began.
    bool ReadHex4(Text& at, unsigned& code, const char* escape)
    {
        for (int i = 0; i < 4; ++i, ++at)
        {
            const int digit = ParseHexDigit(*at);
            if (digit < 0)
                return Fail(rapidjson::kParseErrorStringUnicodeEscapeInvalidHex, escape);
            code = code * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, or NaN, Inf, Infinity after an optional
    // minus. Integers that fit 32 or 64 bits keep their integer kinds; the rest become doubles.
    bool ParseNumber(JsonDocument& handler)
    {
        const char* start = m_At;
        const bool minus = *m_At == '-';
        if (minus)
            ++m_At;
        const char* digits = m_At;
        // A zero ends the integer part at once, so 01 gives the value 0 and the parse then fails
        // on the 1.
        if (*m_At == '0')
            ++m_At;
        else if (*m_At >= '1' && *m_At <= '9')
        {
            while (IsDigit(*m_At))
                ++m_At;
        }
        else if (*m_At == 'N' || *m_At == 'I')
        {
            const bool isNaN = *m_At == 'N';
            // After Inf, a following i demands the rest of Infinity. A minus before NaN is
            // accepted and has no effect.
            if (isNaN ? !Consume("NaN") : !Consume("Inf") || (*m_At == 'i' && !Consume("inity")))
                return Fail(rapidjson::kParseErrorValueInvalid);
            const double infinity = std::numeric_limits<double>::infinity();
            handler.Double(isNaN ? std::numeric_limits<double>::quiet_NaN() : minus ? -infinity : infinity);
            return true;
        }
        else
            return Fail(rapidjson::kParseErrorValueInvalid);
        const char* integerEnd = m_At;
        bool integral = true;
        if (*m_At == '.')
        {
            ++m_At;
            if (!IsDigit(*m_At))
                return Fail(rapidjson::kParseErrorNumberMissFraction);
            while (IsDigit(*m_At))
                ++m_At;
            integral = false;
        }
        if (*m_At == 'e' || *m_At == 'E')
        {
            ++m_At;
            if (*m_At == '+' || *m_At == '-')
                ++m_At;
            if (!IsDigit(*m_At))
                return Fail(rapidjson::kParseErrorNumberMissExponent);
            while (IsDigit(*m_At))
                ++m_At;
            integral = false;
        }
        // UINT64_MAX has 20 digits and leading zeros cannot occur here, so a longer number cannot
        // fit and goes to the double path.
        if (integral && integerEnd - digits <= 20)
        {
            uint64_t value = 0;
            bool fits = true;
            for (const char* p = digits; p < integerEnd; ++p)
            {
                const uint64_t digit = static_cast<uint64_t>(*p - '0');
                // Tests before multiplying whether value * 10 + digit would pass UINT64_MAX: after
                // 1844674407370955161 a 5 still fits and a 6 does not.
                if (value > (UINT64_MAX - digit) / 10)
                {
                    fits = false;
                    break;
                }
                value = value * 10 + digit;
            }
            if (fits && !minus)
            {
                if (value <= UINT32_MAX)
                    handler.Uint(static_cast<unsigned>(value));
                else
                    handler.Uint64(value);
                return true;
            }
            // Only negative numbers get here with fits set. A magnitude of 2^63 is the last one
            // allowed, so -9223372036854775809 becomes a double. -0 comes out as the integer 0.
            if (fits && value <= uint64_t(1) << 63)
            {
                // Two's complement negation in unsigned arithmetic: -2^63 and -2^31 included.
                const uint64_t negated = ~value + 1;
                if (value <= uint64_t(1) << 31)
                    handler.Int(static_cast<int32_t>(static_cast<uint32_t>(negated)));
                else
                    handler.Int64(static_cast<int64_t>(negated));
                return true;
            }
        }
        double value = 0.0;
        // from_chars ignores the locale and reads the minus itself, so it begins at start and not
        // at digits.
        const std::from_chars_result read = std::from_chars(start, m_At, value);
        // from_chars leaves value unmodified in this case, so the result is worked out from the
        // text.
        if (read.ec == std::errc::result_out_of_range)
            value = OutOfRangeDouble(digits, integerEnd, m_At, minus);
        else if (read.ec != std::errc() || read.ptr != m_At)
            return Fail(rapidjson::kParseErrorValueInvalid, start);
        handler.Double(value);
        return true;
    }

    Text m_Begin;
    Text m_At;
    dynamic_array<Frame> m_Frames;
    dynamic_array<char> m_Unescaped;
    JsonParseResult m_Result;
    bool m_Opened = false;
};
} // namespace JsonTextReaderDetail

template <bool kInSitu, class Text>
JsonParseResult ParseJsonWith(JsonDocument& document, Text text)
{
    const unsigned assertionsBefore = GetJsonLibraryAssertionCount();
    char empty[1] = {'\0'};
    // Stands in for a null text, which therefore ends as kParseErrorDocumentEmpty.
    JsonTextReaderDetail::JsonTextParser<kInSitu> parser(text != nullptr ? text : empty);
    document.Populate(parser);
    JsonParseResult result = parser.Result();
    // A broken invariant inside the library during the build of the document.
    if (!result.IsError() && GetJsonLibraryAssertionCount() != assertionsBefore)
        result.code = rapidjson::kParseErrorUnspecificSyntaxError;
    // Populate installs no new root when the parser fails, so without this the document would keep
    // what it held before the call.
    if (result.IsError())
        document.SetNull();
    return result;
}

// Strings are unescaped and terminated as they are read, also those ahead of an error, so the
// buffer cannot be parsed a second time whatever the result.
JsonParseResult ParseJsonInSitu(JsonDocument& document, char* text)
{
    return ParseJsonWith<true>(document, text);
}

// The document holds its own copies of the strings, so the text need not outlive the call.
JsonParseResult ParseJsonCopy(JsonDocument& document, const char* text)
{
    return ParseJsonWith<false>(document, text);
}
