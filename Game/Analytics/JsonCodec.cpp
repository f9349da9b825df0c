/*
 * Turns JSON text into managed objects and back. Decoding is a recursive descent over one reader,
 * which peeks at a token, picks the matching parser and moves a shared index forward; encoding
 * recurses over the value's type and appends to one buffer. Both directions limit their nesting
 * depth, and both report failure by returning null. Decode also leaves its text and error index in
 * class-wide state, so the error snippet describes the latest decode and must be read before the
 * next one. Encode does not touch that state.
 */
#include "Game/Analytics/JsonCodec.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <string>

#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
namespace
{
// The four white-space characters of JSON; other Unicode spaces are not skipped and start no
// token.
bool IsJsonWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Digits, signs, the decimal point and the exponent letters: a "," is no part of a number, or
// "[1,2]" would read as 12.
bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

// index must not exceed the text's length, because the subtraction is unsigned and would wrap
// round.
bool Spells(std::u16string_view text, size_t index, std::u16string_view word)
{
    return text.size() - index >= word.size() && text.substr(index, word.size()) == word;
}

// A number span as a float: an optional sign, digits with a decimal point and an exponent; null
// when it does not parse or lies outside the float range.
mr::Ref<mr::Object> ParseFloatSpan(std::u16string_view span)
{
    // Narrowing loses nothing, since IsNumberChar lets only ASCII characters into the span.
    std::string narrow;
    narrow.reserve(span.size());
    for (char16_t c : span)
        narrow.push_back(static_cast<char>(c));
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();
    bool negative = false;
    // std::from_chars accepts no leading "+", so the sign is taken off here and applied at the
    // end. A second sign, as in "--1", is refused below.
    if (begin != end && (*begin == '+' || *begin == '-'))
    {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return nullptr;
    double value = 0.0;
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    // The whole span has to be used: "1.2.3" stops at the second point and gives null.
    if (parsed.ptr != end)
        return nullptr;
    // from_chars reports too large and too small alike, so the exponent's sign decides: "1e999"
    // gives null, "1e-999" gives 0.
    if (parsed.ec == std::errc::result_out_of_range)
    {
        // Too small for a double is 0; too large is outside the range.
        if (std::string_view(begin, end).find_first_of("eE") != std::string_view::npos &&
            std::string_view(begin, end).find("e-") == std::string_view::npos && std::string_view(begin, end).find("E-") == std::string_view::npos)
            return nullptr;
        value = 0.0;
    }
    else if (parsed.ec != std::errc())
        return nullptr;
    // Catches what fits a double but not a float, such as "1e39".
    if (std::fabs(value) > static_cast<double>(FLT_MAX))
        return nullptr;
    float result = static_cast<float>(value);
    if (negative)
        result = -result;
    return mr::Box(result);
}

// One decode: the text, the index, and whether the nesting limit stopped it.
struct JsonReader
{
    // A view, not a copy: the string it was taken from must outlive the reader.
    std::u16string_view text;
    size_t index = 0;
    int32_t depth = 0;
    bool tooDeep = false;
    bool partFailed = false; // the last ParseValue's object, array or string failed

    void SkipWhiteSpace()
    {
        while (index < text.size() && IsJsonWhiteSpace(text[index]))
            ++index;
    }

    // Reads one token and moves past it, except for a number, where the index stays on the first
    // character so that ParseNumber can read the whole span. A string's opening quote is consumed,
    // yet ParseString expects to find it, so callers use LookAhead before parsing a string. kNone
    // stands for the end of the text as well as for an unknown character.
    int32_t Next()
    {
        SkipWhiteSpace();
        if (index >= text.size())
            return JsonCodec::kNone;
        switch (text[index])
        {
        case u'"':
            ++index;
            return JsonCodec::kString;
        case u',':
            ++index;
            return JsonCodec::kComma;
        case u':':
            ++index;
            return JsonCodec::kColon;
        case u'{':
            ++index;
            return JsonCodec::kObjectOpen;
        case u'}':
            ++index;
            return JsonCodec::kObjectClose;
        case u'[':
            ++index;
            return JsonCodec::kArrayOpen;
        case u']':
            ++index;
            return JsonCodec::kArrayClose;
        default:
            break;
        }
        const char16_t c = text[index];
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return JsonCodec::kNumber;
        if (Spells(text, index, u"false"))
        {
            index += 5;
            return JsonCodec::kFalse;
        }
        if (Spells(text, index, u"true"))
        {
            index += 4;
            return JsonCodec::kTrue;
        }
        if (Spells(text, index, u"null"))
        {
            index += 4;
            return JsonCodec::kNull;
        }
        return JsonCodec::kNone;
    }

    int32_t LookAhead()
    {
        const size_t saved = index;
        const int32_t token = Next();
        index = saved;
        return token;
    }

    // The value at the index; clears success for a token that starts no value. A nested part that
    // fails gives null with success kept (a missing value); partFailed tells it apart from null.
    mr::Ref<mr::Object> ParseValue(bool& success)
    {
        // Each call starts clean. For objects and arrays the flag is set again after the nested
        // parse, which overwrites whatever the inner values left in it, so the caller sees the
        // outcome of this value alone.
        partFailed = false;
        mr::Ref<mr::Object> part;
        switch (LookAhead())
        {
        case JsonCodec::kString:
        {
            mr::String text;
            if (ParseString(text))
                return text;
            partFailed = true;
            return nullptr;
        }
        case JsonCodec::kNumber:
            // A number that does not parse gives null with success kept and partFailed clear, so
            // "[1.2.3]" decodes to a list holding one null.
            return ParseNumber();
        case JsonCodec::kObjectOpen:
            part = ParseObject();
            partFailed = !part;
            return part;
        case JsonCodec::kArrayOpen:
            part = ParseArray();
            partFailed = !part;
            return part;
        case JsonCodec::kTrue:
            Next();
            return mr::Box(true);
        case JsonCodec::kFalse:
            Next();
            return mr::Box(false);
        case JsonCodec::kNull:
            Next();
            return nullptr;
        default:
            // Reached for a comma, a colon, a closing bracket or no token at all, none of which
            // can start a value.
            success = false;
            return nullptr;
        }
    }

    // Counts the containers that are open, the outermost being 1. Once the limit is passed tooDeep
    // stays set, and every level above returns null as soon as it sees it. This bounds the
    // recursion, and with it the stack that a deeply nested text can use.
    bool Enter()
    {
        if (++depth > JsonCodec::kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    }

    // Called with the index at the opening brace, which the first Next consumes.
    mr::Ref<mr::Object> ParseObject()
    {
        Next();
        if (!Enter())
            return nullptr;
        mr::Ref<JsonCodec::Object> object = mr::New<JsonCodec::Object>();
        for (;;)
        {
            if (tooDeep)
                return nullptr;
            const int32_t token = LookAhead();
            // Commas are skipped wherever a name could start and are not counted, so doubled,
            // trailing or absent commas do not fail the object.
            if (token == JsonCodec::kComma)
            {
                Next();
                continue;
            }
            if (token == JsonCodec::kObjectClose)
            {
                Next();
                --depth;
                return object;
            }
            if (token == JsonCodec::kNone)
                return nullptr;
            mr::String name;
            if (!ParseString(name))
                return nullptr;
            // Next consumes the colon, so ParseValue starts at the value itself.
            if (Next() != JsonCodec::kColon)
                return nullptr;
            bool valueSuccess = true;
            mr::Ref<mr::Object> value = ParseValue(valueSuccess);
            // valueSuccess is cleared only by a token that starts no value. A nested part that
            // failed arrives as null with success kept, and is stored under its name.
            if (!valueSuccess || tooDeep)
                return nullptr;
            // A repeated name replaces the earlier value.
            object->set_Item(name, value);
        }
    }

    // Follows ParseObject without the names. Commas are skipped in the same way, so "[1,,2]" gives
    // two elements, not three.
    mr::Ref<mr::Object> ParseArray()
    {
        Next();
        if (!Enter())
            return nullptr;
        mr::Ref<JsonCodec::Array> array = mr::New<JsonCodec::Array>();
        for (;;)
        {
            if (tooDeep)
                return nullptr;
            const int32_t token = LookAhead();
            if (token == JsonCodec::kComma)
            {
                Next();
                continue;
            }
            if (token == JsonCodec::kArrayClose)
            {
                Next();
                --depth;
                return array;
            }
            if (token == JsonCodec::kNone)
                return nullptr;
            bool valueSuccess = true;
            mr::Ref<mr::Object> value = ParseValue(valueSuccess);
            if (!valueSuccess || tooDeep)
                return nullptr;
            array->Add(value);
        }
    }

    // False when the text ends first (or the string is not one).
    bool ParseString(mr::String& result)
    {
        SkipWhiteSpace();
        if (index >= text.size() || text[index] != u'"')
            return false;
        ++index;
        // Collects the text with its escapes resolved, since it can differ in length from the
        // source.
        std::u16string built;
        while (index < text.size())
        {
            const char16_t c = text[index++];
            if (c == u'"')
            {
                result = mr::String::FromUtf16(built.data(), built.size());
                return true;
            }
            if (c != u'\\')
            {
                built.push_back(c);
                continue;
            }
            // The text ends right after a backslash.
            if (index >= text.size())
                return false;
            const char16_t escaped = text[index++];
            switch (escaped)
            {
            case u'"':
            case u'\\':
            case u'/':
                built.push_back(escaped);
                break;
            case u'b':
                built.push_back(u'\b');
                break;
            case u'f':
                built.push_back(u'\f');
                break;
            case u'n':
                built.push_back(u'\n');
                break;
            case u'r':
                built.push_back(u'\r');
                break;
            case u't':
                built.push_back(u'\t');
                break;
            case u'u':
                // Four more characters must follow. They are copied as text and not turned into a
                // character or checked to be hex digits: the escape for 0041 yields the opening
                // marker, "0041" and the closing marker.
                if (text.size() - index < 4)
                    return false;
                built.append(JsonCodec::kEscapeOpen);
                built.append(text.substr(index, 4));
                built.append(JsonCodec::kEscapeClose);
                index += 4;
                break;
            default:
                break; // an unknown escape is dropped
            }
        }
        // No closing quote was found; the index is now at the end of the text, and a failing
        // decode reports it from there.
        return false;
    }

    // Takes the longest run of number characters before parsing, so "1-2" is one span that fails
    // as a whole and leaves no rest behind to be read as a second number.
    mr::Ref<mr::Object> ParseNumber()
    {
        SkipWhiteSpace();
        const size_t start = index;
        while (index < text.size() && IsNumberChar(text[index]))
            ++index;
        return ParseFloatSpan(text.substr(start, index - start));
    }
};

// Writing: false when the value holds a type that cannot be written.
bool WriteString(std::u16string& out, std::u16string_view text)
{
    out.push_back(u'"');
    for (char16_t c : text)
    {
        switch (c)
        {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'\b':
            out.append(u"\\b");
            break;
        case u'\f':
            out.append(u"\\f");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        default:
            // Only printable ASCII is copied as it stands. Other characters become four hex
            // digits, highest first: é (0x00E9) gives 0, 0, e, 9 for shifts 12, 8, 4 and 0.
            if (c >= 32 && c <= 126)
                out.push_back(c);
            else
            {
                // Everything else as an escape (a surrogate pair as two), never dropped.
                static constexpr char16_t kHex[] = u"0123456789abcdef";
                out.append(u"\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.push_back(kHex[(c >> shift) & 0xF]);
            }
            break;
        }
    }
    out.push_back(u'"');
    return true;
}

// Declared ahead because WriteList and WriteValue call each other.
bool WriteValue(std::u16string& out, mr::Ref<mr::Object> value, int32_t depth);

bool WriteList(std::u16string& out, mr::Ref<JsonCodec::Array> list, int32_t depth)
{
    out.push_back(u'[');
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        if (!WriteValue(out, list->get_Item(i), depth + 1))
            return false;
    }
    out.push_back(u']');
    return true;
}

bool WriteValue(std::u16string& out, mr::Ref<mr::Object> value, int32_t depth)
{
    // The outermost value has depth 0. The limit also ends a list or object that contains itself,
    // which would otherwise recurse without end.
    if (depth > JsonCodec::kMaxDepth)
        return false;
    // Tested first, because the type checks below need an object to look at.
    if (!value)
    {
        out.append(u"null");
        return true;
    }
    if (mr::Is<mr::String>(value))
        return WriteString(out, mr::As<mr::String>(value).View());
    if (mr::IsBoxOf(value.ObjectStart(), mr::ClassOf<char16_t>()))
    {
        const char16_t c = mr::Unbox<char16_t>(value);
        // A single character is written as a string of one unit; the view points at the local c,
        // which lives through the call.
        return WriteString(out, std::u16string_view(&c, 1));
    }
    if (mr::IsBoxOf(value.ObjectStart(), mr::ClassOf<bool>()))
    {
        out.append(mr::Unbox<bool>(value) ? u"true" : u"false");
        return true;
    }
    if (mr::IsBoxOf(value.ObjectStart(), mr::ClassOf<float>()))
    {
        out.append(value->ToString().View());
        return true;
    }
    if (mr::Ref<JsonCodec::Object> object = mr::As<JsonCodec::Object>(value))
    {
        out.push_back(u'{');
        bool first = true;
        for (auto entry : mr::Foreach(object))
        {
            if (!first)
                out.push_back(u',');
            first = false;
            // A null key is written as an empty name. The result can be ignored, since WriteString
            // returns true for any text.
            WriteString(out, entry.get_Key() ? entry.get_Key().View() : std::u16string_view());
            out.push_back(u':');
            // On failure the text written so far stays in out; Encode throws the buffer away.
            if (!WriteValue(out, entry.get_Value(), depth + 1))
                return false;
        }
        out.push_back(u'}');
        return true;
    }
    if (mr::Ref<JsonCodec::Array> list = mr::As<JsonCodec::Array>(value))
        return WriteList(out, list, depth);
    mr::Object* raw = value.ObjectStart();
    mr::ManagedClass* klass = raw->GetClass();
    if (klass->m_IsArray && klass->m_ElementClass)
    {
        // An array of any element type, as a list (value elements boxed one at a time).
        mr::ArrayObject* array = static_cast<mr::ArrayObject*>(raw);
        mr::ManagedClass* element = klass->m_ElementClass;
        const uintptr_t length = array->m_Length;
        out.push_back(u'[');
        for (uintptr_t i = 0; i < length; ++i)
        {
            if (i > 0)
                out.push_back(u',');
            char* at = array->Elements() + i * element->m_ValueSize;
            // Value elements lie inline in the array and need a box before WriteValue can test
            // their type; for other elements the slot holds the object pointer itself.
            mr::Ref<mr::Object> item = element->m_IsValueType ? mr::Ref<mr::Object>::FromObject(mr::BoxValue(element, at))
                                                              : mr::Ref<mr::Object>::FromObject(*reinterpret_cast<mr::Object**>(at));
            if (!WriteValue(out, item, depth + 1))
                return false;
        }
        out.push_back(u']');
        return true;
    }
    // A boxed integer, for one, matches none of the branches above. One such value anywhere inside
    // makes the whole encode fail.
    return false;
}
} // namespace

mr::Ref<mr::Object> JsonCodec::Decode(mr::String text)
{
    Statics& s = S();
    // Stored before parsing, so that GetLastErrorSnippet has the text to cut from if the decode
    // fails.
    s.lastDecoded = text;
    if (!text)
        return nullptr;
    JsonReader reader;
    reader.text = text.View();
    bool success = true;
    mr::Ref<mr::Object> value = reader.ParseValue(success);
    // A failed top-level object, array or string fails the decode at the index it reached.
    if (!success || reader.tooDeep || reader.partFailed)
    {
        s.lastErrorIndex = static_cast<int32_t>(reader.index);
        return nullptr;
    }
    // -1 marks success. It is what tells a decoded JSON null from a failure, as both return null.
    s.lastErrorIndex = -1;
    return value;
}

mr::String JsonCodec::Encode(mr::Ref<mr::Object> value)
{
    std::u16string out;
    // Reserves room up front to save repeated growth; the buffer still grows past it when needed.
    out.reserve(kEncodeCapacity);
    if (!WriteValue(out, value, 0))
        return nullptr;
    return mr::String::FromUtf16(out.data(), out.size());
}

// Cuts from 5 characters before the error index to 15 after it, kept within the text. For index 10
// in a text of 30, start is 5 and end 25, so 21 characters are returned. After an error at the
// very end, end is the last character.
mr::String JsonCodec::GetLastErrorSnippet()
{
    Statics& s = S();
    if (s.lastErrorIndex == -1 || !s.lastDecoded)
        return mr::String::Empty();
    const int32_t length = s.lastDecoded.get_Length();
    const int32_t start = std::max(0, s.lastErrorIndex - 5);
    const int32_t end = std::min(s.lastErrorIndex + 15, length - 1);
    // An empty text has end = -1, and there is nothing to cut.
    if (end < start)
        return mr::String::Empty();
    return s.lastDecoded.Substring(start, end - start + 1);
}

// Works on a reader of its own, so the state of the last decode is unaffected. A negative index
// counts as 0, and one past the end gives kNone.
int32_t JsonCodec::PeekToken(std::u16string_view text, int32_t index)
{
    JsonReader reader;
    reader.text = text;
    reader.index = static_cast<size_t>(std::max(0, index));
    return reader.LookAhead();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::JsonCodec, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "JsonCodec");
    MR_STATIC_FIELD(c, lastErrorIndex, mr::Private);
    MR_STATIC_FIELD(c, lastDecoded, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Decode, mr::Public);
    MR_STATIC_METHOD(c, Encode, mr::Public);
    MR_STATIC_METHOD(c, LastDecodeSuccessful, mr::Public);
    MR_STATIC_METHOD(c, GetLastErrorIndex, mr::Public);
    MR_STATIC_METHOD(c, GetLastErrorSnippet, mr::Public);
}
