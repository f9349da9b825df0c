// JsonValue's reader, writer, builders and description.
//
// The reader (JsonValueParse) on a text: trimmed of the whitespace set (space, tab, line feed,
// carriage return); the keywords true, false and null in any letter case; Infinity, -Infinity and
// NaN exactly; a text starting with a quote is a String of everything between its first and last
// character, kept raw; a bracket starts a container; anything else is a single-precision number
// (sign, digits, "," groups, ".", exponent) or Null. A container is scanned once, counting
// brackets (of either kind) outside quotes; each top-level piece (split on commas, ended by the
// closing bracket) is trimmed and read again as a value of its own, one level deeper. Containers
// deeper than kMaxDepth, and numbers beyond the single-precision range, read as Null with one
// warning per read, so no outside text can recurse without bound or raise out of the reader.
#include "Game/Json/JsonValue.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Platform/Simd/Simd4.h"

namespace Brelloq
{
namespace
{
// The reader compares these words with incoming text and the writer appends the same constants, so
// a changed spelling alters both directions at once, and texts written with the old word stop
// matching.
constexpr std::u16string_view kJsonTrueWord = u"true";
constexpr std::u16string_view kJsonFalseWord = u"false";
constexpr std::u16string_view kJsonNullWord = u"null";
constexpr std::u16string_view kJsonPositiveInfinityWord = u"Infinity";
constexpr std::u16string_view kJsonNegativeInfinityWord = u"-Infinity";
constexpr std::u16string_view kJsonNotANumberWord = u"NaN";
constexpr std::u16string_view kJsonLineBreak = u"\n";
constexpr std::u16string_view kJsonIndentUnit = u"  ";
// The number form: sign, digits, thousands separators, decimal point and exponent.
constexpr System::Globalization::NumberStyles kJsonNumberStyles = System::Globalization::NumberStyles::AllowLeadingSign |
    System::Globalization::NumberStyles::AllowThousands | System::Globalization::NumberStyles::AllowDecimalPoint |
    System::Globalization::NumberStyles::AllowExponent;

bool IsJsonWhitespace(char16_t c)
{
    // Only these four characters count as blank. Others, such as a no-break space, stay in the
    // text and reach the keyword and number tests, where they prevent a keyword match.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The characters that matter to the container scan inside quotes, and inside a nested container
// (outside quotes).
constexpr char16_t kJsonQuotedStops[] = {u'"', u'\\'};
// Commas and colons are absent because they belong to the nested container here. ScanJsonContainer
// must see each bracket to keep its nesting count, and each quote so that brackets inside strings
// are not counted.
constexpr char16_t kJsonNestedStops[] = {u'"', u'\\', u'[', u']', u'{', u'}'};

// The first position from i on whose character is one of the stops, or length: eight characters
// at a time where the processor has SSE2, one at a time elsewhere and for the tail.
template <size_t N>
size_t FindJsonStop(const char16_t* chars, size_t i, size_t length, const char16_t (&stops)[N])
{
#if ONDREL_SIMD_SSE2
    // One vector per stop, with the stop repeated in all eight 16-bit lanes, so that a block of
    // text is compared with each stop in a single instruction.
    __m128i wanted[N];
    for (size_t k = 0; k < N; ++k)
        wanted[k] = _mm_set1_epi16(static_cast<short>(stops[k]));
    // The bound keeps the 16-byte load inside the text. Up to seven characters can remain, and the
    // plain loop below takes those.
    for (; i + 8 <= length; i += 8)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        __m128i hits = _mm_cmpeq_epi16(block, wanted[0]);
        for (size_t k = 1; k < N; ++k)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, wanted[k]));
        // The mask has one bit per byte, so a matching character sets two neighbouring bits. A
        // first hit at lane 2 sets bits 4 and 5; the count of trailing zeros is 4, and halving it
        // gives lane 2 again.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    for (; i < length; ++i)
    {
        for (char16_t stop : stops)
        {
            if (chars[i] == stop)
                return i;
        }
    }
    return length;
}

// Answers a view into the same characters, without a copy, so the result lives only as long as the
// text passed in. A text of nothing but whitespace gives an empty view, because the second loop
// stops at begin.
std::u16string_view TrimJsonWhitespace(std::u16string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsJsonWhitespace(text[begin]))
        ++begin;
    while (end > begin && IsJsonWhitespace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

mr::String JsonText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// What one read reports at most once, and the entry names it has made so far: a save document
// repeats a handful of names in every record, and texts are immutable, so each name is made once
// per read and shared. The names are held by the tree being read (reachable from its root for
// the whole read), and the views point into the text being read.
struct JsonReadReport
{
    // Bounds the linear search in Name. Once 32 different names are held, a further new name is
    // made afresh at each use instead of being shared, which costs memory but changes no result.
    static constexpr size_t kMaxSharedNames = 32;

    bool depthWarned = false;
    bool rangeWarned = false;
    std::vector<std::pair<std::u16string_view, mr::String>> names;

    mr::String Name(std::u16string_view name)
    {
        // The search compares characters, not positions, so a name found at another place in the
        // text still matches. With "id" in 500 records, one string is made and 500 key lists refer
        // to it.
        for (const auto& [text, made] : names)
        {
            if (text == name)
                return made;
        }
        mr::String made = mr::String::FromUtf16(name.data(), name.size());
        // The stored view points at this occurrence in the source text, which is why a report must
        // not outlive the read it was made for.
        if (names.size() < kMaxSharedNames)
            names.emplace_back(name, made);
        return made;
    }
};

void WarnJsonRead(bool& warned, std::u16string_view first, std::u16string_view middle, std::u16string_view last)
{
    // The flag belongs to the caller, which thereby chooses how often a warning appears: the
    // reader passes a flag that lasts for the whole read, ToTextDictionary a new one for each
    // entry.
    if (warned)
        return;
    warned = true;
    std::u16string message(first);
    message.append(middle).append(last);
    OndrelEngine::Debug::LogWarning(JsonText(message));
}

// The number as the writer writes it: the non-finite words, else invariant general format with at
// most seven significant digits.
void AppendJsonNumber(std::u16string& out, float value)
{
    // The non-finite values are handled first so that they come out as the exact words
    // ReadJsonText accepts. Finite values are rounded to seven digits: 16777216 is written as
    // 1.677722 times ten to the seventh and reads back as 16777220.
    if (value == std::numeric_limits<float>::infinity())
        out.append(kJsonPositiveInfinityWord);
    else if (value == -std::numeric_limits<float>::infinity())
        out.append(kJsonNegativeInfinityWord);
    else if (std::isnan(value))
        out.append(kJsonNotANumberWord);
    else
        mr::AppendSingle(out, value, u"G7");
}

void AppendJsonIndent(std::u16string& out, int32_t depth)
{
    for (int32_t i = 0; i < depth; ++i)
        out.append(kJsonIndentUnit);
}

// Declared ahead because the two functions call each other: the scan reads each piece through
// ReadJsonText, which starts a new scan when the piece is itself a container. The level argument
// counts that recursion and bounds it.
void ReadJsonText(JsonValue* target, std::u16string_view text, int32_t maxDepth, bool storeRaw, bool strict, int32_t level,
    JsonReadReport& report);

// The container scan: target is a fresh Object or Array and text its trimmed text, opening
// bracket first. Each element's piece runs from its token start up to the character that ends it.
void ScanJsonContainer(JsonValue* target, std::u16string_view text, int32_t maxDepth, bool storeRaw, int32_t level, JsonReadReport& report)
{
    const bool isObject = target->kind == JsonValueKind::Object;
    const size_t length = text.size();
    // The loop increments before it looks, so the scan begins at index 1, just past the opening
    // bracket, and start already points at the first element.
    size_t i = 0;
    size_t start = 1;
    // Counts brackets opened inside this container. It is 0 between the container's own elements
    // and becomes -1 at its own closing bracket, which is how the last element is recognised
    // without a comma after it.
    int64_t nesting = 0;
    bool inQuotes = false;
    bool colonSeen = false;
    std::u16string_view name = u"";
    // A maxDepth of -1 means that the elements are not read, and anything lower means no limit, so
    // the unlimited case is passed on as it is instead of being counted down. With 0, [1,[2]]
    // gives 1 and an empty array: the inner container is scanned with -1 and its element is
    // dropped.
    const int32_t childDepth = maxDepth < -1 ? JsonValue::kNoDepthLimit : maxDepth - 1;
    const char16_t* const chars = text.data();
    // Traced on {"a":1,"b":[2,3]}: the quotes at 1 and 3 give the name a, the colon at 4 sets
    // start to 5, and the comma at 6 ends the piece "1". For b, start becomes 11; the comma at 13
    // is passed over because nesting is 1, and the brace at 16 ends the piece "[2,3]".
    for (;;)
    {
        if (++i >= length)
            return; // an unterminated container loses its last element
        // Fast paths over characters the rules pass over: inside quotes only a quote or a
        // backslash matters, and inside a nested container only those and the brackets.
        if (inQuotes)
            i = FindJsonStop(chars, i, length, kJsonQuotedStops);
        else if (nesting > 0)
            i = FindJsonStop(chars, i, length, kJsonNestedStops);
        // The search answers length when no stop is left, so this test must come before the
        // character is read.
        if (i >= length)
            return;
        char16_t c = chars[i];
        // Whitespace never ends an element. What lies around a piece is trimmed off when the piece
        // is cut, and what lies inside a string stays, since pieces are cut from the source text
        // by position.
        if (IsJsonWhitespace(c))
            continue;
        if (c == u'\\')
        {
            // The character after a backslash is never looked at.
            i += 2;
            if (i >= length)
                return;
            c = text[i];
        }
        if (c == u'"' && !inQuotes)
        {
            // In an object start moves to the opening quote, so that the name can be cut from it
            // at the closing quote. In an array start stays behind the previous comma, and
            // trimming removes the blanks before the string.
            inQuotes = true;
            if (nesting == 0 && isObject)
                start = i;
            continue;
        }
        if (inQuotes)
        {
            if (c != u'"')
                continue;
            // The closing quote is not skipped with continue; it falls through to the tests below,
            // which pass over it because it is no bracket, colon or comma. A string after the
            // colon leaves the name alone, since colonSeen is set by then.
            inQuotes = false;
            if (nesting == 0 && !colonSeen && isObject)
                name = text.substr(start + 1, i - start - 1);
        }
        if (nesting == 0 && isObject && c == u':')
        {
            // Only a colon outside quotes and at nesting 0 arrives here, so the colons of nested
            // objects and of texts such as "12:30" do not move start.
            colonSeen = true;
            start = i + 1;
        }
        if (c == u'[' || c == u'{')
            ++nesting;
        else if (c == u']' || c == u'}')
            --nesting;
        // Inside a nested container everything is passed over, and at this container's own level
        // everything but a comma. The bracket that brings nesting back to 0 is passed over too, so
        // a nested container ends at the comma or bracket that follows it.
        if (nesting > 0 || (nesting == 0 && c != u','))
            continue;

        // The element ends here.
        const std::u16string_view piece = TrimJsonWhitespace(start < i ? text.substr(start, i - start) : std::u16string_view());
        // An empty piece adds nothing: [] has no elements, [1,,2] has two, and a comma before the
        // closing bracket makes no extra one. Name and value are skipped together, which keeps the
        // two lists in step.
        if (!piece.empty() && (maxDepth != -1 || storeRaw))
        {
            mr::Ref<JsonValue> child;
            if (maxDepth == -1)
            {
                // The piece is kept as text and not looked into. With maxDepth -1 and storeRaw,
                // [1,[2]] gives the Raw values 1 and [2].
                child = JsonValue::CreateRaw(JsonText(piece));
            }
            else
            {
                child = mr::New<JsonValue>();
                // Neither storeRaw nor strict is passed down: raw pieces are kept only directly
                // under the value the caller asked for, and only the outermost text can be
                // required to be a container.
                ReadJsonText(child.get(), piece, childDepth, false, false, level + 1, report);
            }
            // The name is made only when a value goes with it and is added at once. That keeps the
            // string reachable from the tree while the report still holds it.
            if (isObject)
                target->keys->Add(report.Name(name));
            target->values->Add(child);
        }
        colonSeen = false;
        start = i + 1;
        inQuotes = false;
    }
}

void ReadJsonText(JsonValue* target, std::u16string_view text, int32_t maxDepth, bool storeRaw, bool strict, int32_t level,
    JsonReadReport& report)
{
    // Null is set before any test, so each path that recognises nothing can simply return.
    target->kind = JsonValueKind::Null;
    text = TrimJsonWhitespace(text);
    // In strict mode a bare "5" or "true" is Null, while [5] is read as usual.
    if (text.empty() || (strict && text[0] != u'[' && text[0] != u'{'))
        return;
    // The keywords, ignoring case (only texts of their lengths can match).
    if (text.size() == kJsonTrueWord.size() && mr::CompareOrdinalIgnoreCaseText(text, kJsonTrueWord) == 0)
    {
        target->kind = JsonValueKind::Bool;
        target->flag = true;
        return;
    }
    if (text.size() == kJsonFalseWord.size() && mr::CompareOrdinalIgnoreCaseText(text, kJsonFalseWord) == 0)
    {
        target->kind = JsonValueKind::Bool;
        target->flag = false;
        return;
    }
    if (text.size() == kJsonNullWord.size() && mr::CompareOrdinalIgnoreCaseText(text, kJsonNullWord) == 0)
        return;
    // These words are matched with their exact case and before the number parser runs, whose
    // non-finite results are refused further down.
    if (text == kJsonPositiveInfinityWord || text == kJsonNegativeInfinityWord || text == kJsonNotANumberWord)
    {
        target->kind = JsonValueKind::Number;
        target->number = text == kJsonPositiveInfinityWord ? std::numeric_limits<float>::infinity()
            : text == kJsonNegativeInfinityWord            ? -std::numeric_limits<float>::infinity()
                                                           : std::numeric_limits<float>::quiet_NaN();
        return;
    }
    if (text[0] == u'"')
    {
        target->kind = JsonValueKind::String;
        // The text between the quotes keeps its escapes: a backslash followed by n stays two
        // characters. The writer puts such text back unchanged, so it survives a read and a write.
        // A lone quote gives an empty text.
        target->text = JsonText(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::u16string_view());
        return;
    }
    if (text[0] == u'[' || text[0] == u'{')
    {
        // The outermost container has level 0, so kMaxDepth + 1 containers inside one another are
        // read. One that lies deeper stays Null but is still added by the scan, so the elements
        // after it keep their positions.
        if (level > JsonValue::kMaxDepth)
        {
            WarnJsonRead(report.depthWarned, u"JsonValue: containers nested deeper than 101 levels are read as null", u"", u"");
            return;
        }
        target->kind = text[0] == u'{' ? JsonValueKind::Object : JsonValueKind::Array;
        // Only objects get a key list; arrays leave keys as it was, which is why the key lookups
        // test for a missing list first.
        target->values = mr::New<JsonValue::ValueList>();
        if (target->kind == JsonValueKind::Object)
            target->keys = mr::New<JsonValue::KeyList>();
        ScanJsonContainer(target, text, maxDepth, storeRaw, level, report);
        return;
    }
    float value = 0.0f;
    // Thousands separators count only for a text read by itself: "1,000" is 1000, whereas [1,000]
    // has already been split at the comma into 1 and 0.
    switch (mr::ParseSingleText(text, kJsonNumberStyles, value))
    {
        case mr::ParseStatus::kOk:
            // The number parser also takes the non-finite symbols in any case; only the exact
            // words above name them, so a finite result is required here.
            if (std::isfinite(value))
            {
                target->kind = JsonValueKind::Number;
                target->number = value;
            }
            break;
        case mr::ParseStatus::kOverflow:
            // At most 64 characters of the number are quoted, so a digit run of great length does
            // not fill the log.
            WarnJsonRead(report.rangeWarned, u"JsonValue: the number ", text.substr(0, 64), u" is beyond the single-precision range and is read as null");
            break;
        case mr::ParseStatus::kFormat:
            break;
    }
}

// The dictionaries ToDictionary answers beyond text-to-float, by their class.
std::vector<std::pair<mr::ManagedClass*, mr::Ref<mr::Object> (*)(mr::Ref<JsonValue>)>>& JsonDictionaryMakers()
{
    // Made on first use, so a maker can be registered from another file's static initialiser,
    // whatever order those initialisers run in.
    static std::vector<std::pair<mr::ManagedClass*, mr::Ref<mr::Object> (*)(mr::Ref<JsonValue>)>> makers;
    return makers;
}
} // namespace

void JsonValue::ctor(mr::Ref<ValueDictionary> entries)
{
    Base::ctor();
    kind = JsonValueKind::Object;
    keys = mr::New<KeyList>();
    values = mr::New<ValueList>();
    for (auto entry : *entries.operator->())
    {
        // Keys and values are parallel lists: the entry at index i of one belongs to index i of
        // the other. Null values are added here too, unlike in AddField, and the writer passes
        // over them.
        keys->Add(entry.key);
        values->Add(entry.value);
    }
}

void JsonValue::ctor(mr::Array<mr::Ref<JsonValue>> items)
{
    Base::ctor();
    kind = JsonValueKind::Array;
    values = mr::New<ValueList>();
    // The list is new but the elements are shared with the array, so a change to one of them shows
    // through both.
    values->AddRange(items);
}

mr::Ref<JsonValue> JsonValue::Create()
{
    return mr::New<JsonValue>();
}

mr::Ref<JsonValue> JsonValue::Create(JsonValueKind valueKind)
{
    mr::Ref<JsonValue> value = mr::New<JsonValue>();
    value->kind = valueKind;
    // The lists are made along with the kind because AddField relies on them for a value that is
    // already an Object and creates them only for other kinds.
    if (valueKind == JsonValueKind::Object)
        value->keys = mr::New<KeyList>();
    if (valueKind == JsonValueKind::Object || valueKind == JsonValueKind::Array)
        value->values = mr::New<ValueList>();
    return value;
}

mr::Ref<JsonValue> JsonValue::Create(bool value)
{
    mr::Ref<JsonValue> result = mr::New<JsonValue>();
    result->kind = JsonValueKind::Bool;
    result->flag = value;
    return result;
}

mr::Ref<JsonValue> JsonValue::Create(float value)
{
    mr::Ref<JsonValue> result = mr::New<JsonValue>();
    result->kind = JsonValueKind::Number;
    result->number = value;
    return result;
}

mr::Ref<JsonValue> JsonValue::Create(int32_t value)
{
    // Numbers are held in single precision, so integers are exact only up to 16777216 in size;
    // 16777217 becomes 16777216.
    return Create(static_cast<float>(value));
}

mr::Ref<JsonValue> JsonValue::CreateString(mr::String value)
{
    mr::Ref<JsonValue> result = mr::New<JsonValue>();
    result->kind = JsonValueKind::String;
    result->text = value;
    return result;
}

mr::Ref<JsonValue> JsonValue::CreateRaw(mr::String value)
{
    mr::Ref<JsonValue> result = mr::New<JsonValue>();
    // The writer emits Raw text without quotes, so it has to be a complete piece of JSON by
    // itself. CreateString is the counterpart that is written between quotes.
    result->kind = JsonValueKind::Raw;
    result->text = value;
    return result;
}

mr::Ref<JsonValue> JsonValue::Create(mr::String json, int32_t maxDepth, bool storeRaw, bool strict)
{
    // A value is returned even when the text cannot be read; its kind is then Null, so callers
    // test the kind and not the reference.
    mr::Ref<JsonValue> result = mr::New<JsonValue>();
    JsonValueParse(result, json, maxDepth, storeRaw, strict);
    return result;
}

mr::Ref<JsonValue> JsonValue::Create(mr::Ref<Fill> fill)
{
    mr::Ref<JsonValue> result = mr::New<JsonValue>();
    // The callback receives the new value and fills it in place. Whatever kind it leaves there is
    // what the caller gets.
    fill->Invoke(result);
    return result;
}

mr::Ref<JsonValue> JsonValue::Create(mr::Ref<TextDictionary> entries)
{
    mr::Ref<JsonValue> result = Create(JsonValueKind::Object);
    for (auto entry : *entries.operator->())
    {
        result->keys->Add(entry.key);
        result->values->Add(CreateString(entry.value));
    }
    return result;
}

mr::Ref<JsonValue> JsonValue::Create(mr::Ref<NumberDictionary> entries)
{
    mr::Ref<JsonValue> result = Create(JsonValueKind::Object);
    for (auto entry : *entries.operator->())
    {
        result->keys->Add(entry.key);
        result->values->Add(Create(entry.value));
    }
    return result;
}

int32_t JsonValue::get_Integer()
{
    // Truncation toward zero, saturating as the target's conversion does (C++ leaves NaN and
    // out-of-range conversions undefined).
    if (std::isnan(number))
        return 0;
    // The bound is 2 to the 31st, because the largest int32, 2147483647, has no exact float. The
    // greatest float below the bound is 2147483520, which converts without trouble.
    if (number >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (number <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

mr::Ref<JsonValue> JsonValue::GetAt(int32_t index)
{
    // Serves arrays and objects alike, as it looks at the values list and not at the kind. A
    // missing list or an index out of range gives null instead of raising.
    if (!values.ObjectStart() || index < 0 || index >= values->get_Count())
        return nullptr;
    return values->get_Item(index);
}

void JsonValue::SetAt(int32_t index, mr::Ref<JsonValue> value)
{
    // Never extends the list: an index equal to the count is ignored, and Add is the way to
    // append.
    if (values.ObjectStart() && index >= 0 && index < values->get_Count())
        values->set_Item(index, value);
}

int32_t JsonValue::IndexOfKey(mr::String name)
{
    // A linear search that answers the first match, so where a name occurs twice the earlier entry
    // is the one that GetField, SetField and RemoveField work on.
    if (!keys.ObjectStart())
        return -1;
    const int32_t count = keys->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        if (keys->get_Item(i) == name)
            return i;
    }
    return -1;
}

mr::Ref<JsonValue> JsonValue::GetField(mr::String name)
{
    // The kind is tested and not just the key list, since Add turns an object into an Array but
    // leaves its keys in place.
    if (kind != JsonValueKind::Object)
        return nullptr;
    const int32_t index = IndexOfKey(name);
    return index >= 0 ? GetAt(index) : nullptr;
}

bool JsonValue::HasField(mr::String name)
{
    // Looks at the names only, so it can be true while GetField gives null, namely when the value
    // stored under the name is null.
    return kind == JsonValueKind::Object && IndexOfKey(name) >= 0;
}

bool JsonValue::HasFields(mr::Array<mr::String> names)
{
    // Only the key list is needed here, not the Object kind. With an empty array of names the
    // answer is true as soon as that list exists.
    if (!keys.ObjectStart())
        return false;
    const int32_t count = names.get_Length();
    for (int32_t i = 0; i < count; ++i)
    {
        if (IndexOfKey(names[i]) < 0)
            return false;
    }
    return true;
}

void JsonValue::EnsureValues()
{
    if (!values.ObjectStart())
        values = mr::New<ValueList>();
}

void JsonValue::EnsureKeys()
{
    if (!keys.ObjectStart())
        keys = mr::New<KeyList>();
}

void JsonValue::Add(mr::Ref<JsonValue> value)
{
    if (!value.ObjectStart())
        return;
    // Any value becomes an Array here, whatever it was. Elements already in the list stay in front
    // of the new one, so adding to an object keeps its values as the first elements.
    kind = JsonValueKind::Array;
    EnsureValues();
    values->Add(value);
}

void JsonValue::AddField(mr::String name, mr::Ref<JsonValue> value)
{
    // A null value is ignored before anything changes, so the call does not even turn the value
    // into an Object. SetField relies on this when it is used to clear a field.
    if (!value.ObjectStart())
        return;
    if (kind != JsonValueKind::Object)
    {
        EnsureKeys();
        if (kind == JsonValueKind::Array && values.ObjectStart())
        {
            // The elements of an array need names once it becomes an object, so they get their
            // indices: adding x to an array of two gives the names "0", "1" and "x".
            const int32_t count = values->get_Count();
            for (int32_t i = 0; i < count; ++i)
                keys->Add(System::Int32::ToString(i));
        }
        EnsureValues();
        // Set after the block above, which still needs the old kind to know whether there are
        // elements to name.
        kind = JsonValueKind::Object;
    }
    // There is no check for an existing name: a second entry is appended, is written out as well,
    // but stays hidden from lookups behind the first. SetField is the call that replaces.
    keys->Add(name);
    values->Add(value);
}

void JsonValue::SetField(mr::String name, mr::Ref<JsonValue> value)
{
    // A replaced field moves to the end: setting a to 3 in {"a":1,"b":2} gives {"b":2,"a":3}. With
    // a null value the old field is removed and AddField adds nothing, so the field is gone.
    if (HasField(name))
    {
        // The first occurrence of the found value object, then the first key of that name.
        const mr::Ref<JsonValue> found = GetField(name);
        const int32_t count = values->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            if (mr::ReferenceEquals(values->get_Item(i), found))
            {
                values->RemoveAt(i);
                break;
            }
        }
        keys->RemoveAt(IndexOfKey(name));
    }
    AddField(name, value);
}

void JsonValue::RemoveField(mr::String name)
{
    const int32_t index = IndexOfKey(name);
    if (index < 0)
        return;
    // Both lists lose the same index, otherwise each later name would point at its neighbour's
    // value. Only the first entry of that name goes; a duplicate behind it becomes visible to
    // lookups.
    if (values.ObjectStart() && index < values->get_Count())
        values->RemoveAt(index);
    keys->RemoveAt(index);
}

void JsonValue::Absorb(mr::Ref<JsonValue> other)
{
    // Counts are read first, so a value may absorb itself.
    if (mr::Ref<ValueList> from = other->values; from.ObjectStart())
    {
        // The other value's elements are appended as shared references, not copied, so later
        // changes to them are seen from both values.
        EnsureValues();
        const int32_t count = from->get_Count();
        for (int32_t i = 0; i < count; ++i)
            values->Add(from->get_Item(i));
    }
    if (mr::Ref<KeyList> from = other->keys; from.ObjectStart())
    {
        // Equal names are not merged. If both sides have a field a, both entries remain, and
        // lookups find the one this value had before.
        EnsureKeys();
        const int32_t count = from->get_Count();
        for (int32_t i = 0; i < count; ++i)
            keys->Add(from->get_Item(i));
    }
    // The scalars and the kind are taken over outright, whatever was here. Absorbing a Number
    // therefore makes this value a Number, even though its lists keep their elements.
    text = other->text;
    number = other->number;
    flag = other->flag;
    kind = other->kind;
}

mr::String JsonValue::Print(bool pretty)
{
    // One buffer per thread, kept with its capacity: the writer calls out to nothing, so it is
    // never entered twice on a thread.
    thread_local std::u16string buffer;
    buffer.clear();
    JsonValuePrint(this, 0, buffer, pretty);
    mr::String printed = JsonText(buffer);
    // The capacity counts 16-bit characters, so a buffer of more than 1048576 of them, 2 MiB, is
    // given back after use, and one huge document does not hold its memory for the life of the
    // thread.
    if (buffer.capacity() > (1u << 20))
        std::u16string().swap(buffer);
    return printed;
}

mr::Ref<JsonValue::TextDictionary> JsonValue::ToTextDictionary()
{
    // Gives null for anything but an object, and an empty dictionary for an object without fields.
    // Texts, numbers and booleans are converted, a String without text becoming the empty one;
    // other entries are warned about and left out.
    if (kind != JsonValueKind::Object)
        return nullptr;
    mr::Ref<TextDictionary> result = mr::New<TextDictionary>();
    const int32_t count = keys.ObjectStart() ? keys->get_Count() : 0;
    std::u16string number;
    for (int32_t i = 0; i < count; ++i)
    {
        const mr::String name = keys->get_Item(i);
        const mr::Ref<JsonValue> entry = GetAt(i);
        mr::String entryText;
        if (entry.ObjectStart() && entry->kind == JsonValueKind::String)
            entryText = entry->text ? entry->text : mr::String::Empty();
        else if (entry.ObjectStart() && entry->kind == JsonValueKind::Number)
        {
            // One buffer serves all numbers in the loop, so it must be cleared before each. The
            // digits come from the writer's own routine, so a number reads the same here as in
            // printed JSON.
            number.clear();
            AppendJsonNumber(number, entry->number);
            entryText = JsonText(number);
        }
        else if (entry.ObjectStart() && entry->kind == JsonValueKind::Bool)
            entryText = System::Boolean::ToString(entry->flag);
        else
        {
            // The flag is new for each entry, so every entry left out is reported by name and not
            // only the first.
            bool warned = false;
            WarnJsonRead(warned, u"JsonValue: the entry \"", name.View(), u"\" is neither a string, a number nor a boolean and is left out");
            continue;
        }
        // Duplicate names: the first entry holds, as for every lookup.
        if (!result->ContainsKey(name))
            result->Add(name, entryText);
    }
    return result;
}

mr::Ref<mr::Object> JsonValue::ToDictionary(mr::Ref<JsonValue> value, mr::Ref<System::Type> requestedType)
{
    if (!requestedType.ObjectStart())
        return nullptr;
    mr::ManagedClass* requested = requestedType->GetClassRecord();
    // The class must match exactly; a related dictionary type is not accepted in its place. This
    // case is tested before the registered makers, so a maker registered for NumberDictionary is
    // never reached.
    if (requested == mr::ClassOf<NumberDictionary>())
    {
        if (!value.ObjectStart() || !value->keys.ObjectStart())
            return nullptr;
        mr::Ref<NumberDictionary> result = mr::New<NumberDictionary>();
        mr::Ref<KeyList> names = value->keys;
        for (int32_t i = 0; i < names->get_Count(); ++i)
        {
            const mr::String name = names->get_Item(i);
            // Looked up by name and not by index, so a repeated name stores the first entry's
            // number again instead of the later one. The number is taken whatever the entry's
            // kind, and a missing entry counts as 0.
            const mr::Ref<JsonValue> entry = value->GetField(name);
            result->set_Item(name, entry.ObjectStart() ? entry->number : 0.0f);
        }
        return result;
    }
    for (const auto& [dictionaryClass, maker] : JsonDictionaryMakers())
    {
        if (dictionaryClass == requested)
            return maker(value);
    }
    return nullptr;
}

void JsonValue::AddDictionaryMaker(mr::ManagedClass* dictionaryClass, DictionaryMaker maker)
{
    // There is one maker per class: registering a class again replaces its maker, so the latest
    // registration counts.
    for (auto& entry : JsonDictionaryMakers())
    {
        if (entry.first == dictionaryClass)
        {
            entry.second = maker;
            return;
        }
    }
    JsonDictionaryMakers().emplace_back(dictionaryClass, maker);
}

void JsonValue::JsonValueParse(mr::Ref<JsonValue> target, mr::String json, int32_t maxDepth, bool storeRaw, bool strict)
{
    // A report lasts for one call, so each read warns afresh, and its views into the text are gone
    // before the caller can release that text.
    JsonReadReport report;
    // The target need not be new: its kind is reset and the fields of the kind that was read are
    // written, while fields of other kinds keep their old contents. Readers therefore have to go
    // by the kind.
    ReadJsonText(target.operator->(), json.View(), maxDepth, storeRaw, strict, 0, report);
}

void JsonValue::AppendNumberText(std::u16string& buffer, float value)
{
    AppendJsonNumber(buffer, value);
}

bool JsonValue::ReadNumberText(std::u16string_view text, float& value)
{
    // Takes the reader's number form, so "1,234.5" gives 1234.5, but nothing is trimmed here, no
    // warning is logged, and the words for infinity and NaN answer false.
    return mr::ParseSingleText(text, kJsonNumberStyles, value) == mr::ParseStatus::kOk && std::isfinite(value);
}

void JsonValue::JsonValuePrint(JsonValue* value, int32_t depth, std::u16string& buffer, bool pretty)
{
    // Bounds the recursion even for a value that was added to itself, which would otherwise never
    // end.
    if (depth > kMaxDepth)
        return;
    switch (value->kind)
    {
        case JsonValueKind::Null:
            buffer.append(kJsonNullWord);
            return;
        case JsonValueKind::Bool:
            buffer.append(value->flag ? kJsonTrueWord : kJsonFalseWord);
            return;
        case JsonValueKind::Raw:
            buffer.append(value->text.View());
            return;
        case JsonValueKind::String:
            buffer.push_back(u'"');
            // The text is copied without escaping, matching the reader, which leaves escapes in
            // place. Text from CreateString must therefore already hold its quotes and backslashes
            // in escaped form.
            buffer.append(value->text.View());
            buffer.push_back(u'"');
            return;
        case JsonValueKind::Number:
            AppendJsonNumber(buffer, value->number);
            return;
        case JsonValueKind::Object:
        case JsonValueKind::Array:
            break;
        default:
            return;
    }
    const bool isObject = value->kind == JsonValueKind::Object;
    buffer.push_back(isObject ? u'{' : u'[');
    // Remembers the length just after the opening bracket, so that a container in which nothing
    // was written can be cut back to it.
    const size_t opened = buffer.size();
    ValueList* items = value->values.get();
    KeyList* names = value->keys.get();
    const int32_t count = items != nullptr ? items->get_Count() : 0;
    const int32_t nameCount = names != nullptr ? names->get_Count() : 0;
    if (count > 0 && pretty)
        buffer.append(kJsonLineBreak);
    bool wrote = false;
    for (int32_t i = 0; i < count; ++i)
    {
        JsonValue* item = items->get_Item(i).get();
        // Null elements leave no trace, not even the word null, so the elements after them move up
        // when the text is read again. In an object the name at that index is passed over as well.
        if (item == nullptr)
            continue;
        if (pretty)
            AppendJsonIndent(buffer, depth + 1);
        if (isObject)
        {
            buffer.push_back(u'"');
            // Names are taken by the value's own index, so skipped elements do not shift them. A
            // value beyond the end of the key list gets an empty name.
            if (i < nameCount)
                buffer.append(names->get_Item(i).View());
            buffer.append(u"\":");
        }
        JsonValuePrint(item, depth + 1, buffer, pretty);
        // Each element is followed by a comma, the last one too; the surplus is cut off after the
        // loop, which is simpler than finding out beforehand whether another non-null element
        // follows.
        buffer.push_back(u',');
        if (pretty)
            buffer.append(kJsonLineBreak);
        wrote = true;
    }
    if (!wrote)
    {
        // Also removes the line break that was written in advance for a pretty container whose
        // elements were all null, so the result is [] or {} on one line.
        buffer.resize(opened);
    }
    else
    {
        // Drops the last comma and, in pretty form, the line break behind it. Compact [1,2,
        // becomes [1,2 before the bracket closes it; in pretty form a new line break and the
        // parent's indent follow, so the bracket lines up with the line that opened it.
        buffer.resize(buffer.size() - 1 - (pretty ? kJsonLineBreak.size() : 0));
        if (pretty)
        {
            buffer.append(kJsonLineBreak);
            AppendJsonIndent(buffer, depth);
        }
    }
    buffer.push_back(isObject ? u'}' : u']');
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::JsonValueKind, c)
{
    using K = Brelloq::JsonValueKind;
    // The strings are the names the runtime is given for the type and its values, and they are
    // separate from the C++ identifiers: renaming an enumerator does not change them.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "JsonValueKind")
        .Value("Null", K::Null)
        .Value("String", K::String)
        .Value("Number", K::Number)
        .Value("Object", K::Object)
        .Value("Array", K::Array)
        .Value("Bool", K::Bool)
        .Value("Raw", K::Raw);
}

MR_DESCRIBE(Brelloq::JsonValue, c)
{
    using J = Brelloq::JsonValue;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "JsonValue");
    MR_FIELD(c, kind, mr::Private);
    MR_FIELD(c, values, mr::Private);
    MR_FIELD(c, keys, mr::Private);
    MR_FIELD(c, text, mr::Private);
    MR_FIELD(c, number, mr::Private);
    MR_FIELD(c, flag, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<J::ValueDictionary>));
    MR_CTOR_SIG(c, ctor, void(mr::Array<mr::Ref<J>>));
    // Create has many overloads, so each is registered with its full signature to tell which one
    // is meant. A new overload needs a line of its own here.
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>());
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(Brelloq::JsonValueKind));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(bool));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(float));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(int32_t));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(mr::String, int32_t, bool, bool));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(mr::Ref<J::Fill>));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(mr::Ref<J::TextDictionary>));
    MR_STATIC_METHOD_SIG(c, Create, mr::Public, mr::Ref<J>(mr::Ref<J::NumberDictionary>));
    MR_STATIC_METHOD(c, CreateString, mr::Public);
    MR_STATIC_METHOD(c, CreateRaw, mr::Public);
    MR_PROPERTY(c, Kind);
    MR_PROPERTY(c, Values);
    MR_PROPERTY(c, Keys);
    MR_PROPERTY(c, Text);
    MR_PROPERTY(c, Number);
    MR_PROPERTY(c, Flag);
    MR_PROPERTY_GET(c, Integer);
    MR_PROPERTY_GET(c, IsContainer);
    MR_STATIC_METHOD(c, op_Implicit, mr::Public);
    MR_METHOD(c, GetAt, mr::Public);
    MR_METHOD(c, SetAt, mr::Public);
    MR_METHOD(c, GetField, mr::Public);
    // The indexer is registered by hand under the name Item with a getter alone; the null in the
    // setter's place makes it read-only, and writing goes through SetField or SetAt.
    c.Property("Item", MR_METHOD(c, get_Item, mr::Public).Info(), nullptr);
    MR_METHOD(c, HasField, mr::Public);
    MR_METHOD(c, HasFields, mr::Public);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD_SIG(c, AddField, mr::Public, void(mr::String, mr::Ref<J>));
    MR_METHOD_SIG(c, AddField, mr::Public, void(mr::String, bool));
    MR_METHOD_SIG(c, AddField, mr::Public, void(mr::String, float));
    MR_METHOD_SIG(c, AddField, mr::Public, void(mr::String, mr::String));
    MR_METHOD(c, SetField, mr::Public);
    MR_METHOD(c, RemoveField, mr::Public);
    MR_METHOD(c, Absorb, mr::Public);
    MR_METHOD_SIG(c, ToString, mr::Public, mr::String()).Virtual();
    MR_METHOD_SIG(c, ToString, mr::Public, mr::String(bool));
    MR_METHOD(c, Print, mr::Public);
    MR_METHOD(c, ToTextDictionary, mr::Public);
    MR_STATIC_METHOD(c, ToDictionary, mr::Public);
    MR_STATIC_METHOD(c, JsonValueParse, mr::Private);
}
