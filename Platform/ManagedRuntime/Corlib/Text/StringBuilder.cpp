/*
 * Edits text held in one contiguous managed array, with m_ChunkLength marking where the text ends
 * inside it. Appends and padding go through Reserve, which makes room and returns the write
 * position without moving the end, so callers write their units first and advance m_ChunkLength
 * afterwards. Removal, clearing and character replacement work in place and keep the capacity,
 * while string replacement builds the new text aside and writes it back. Append, Insert, Remove,
 * Replace and Clear return the builder itself so calls can be chained. The block at the end
 * registers the class with the runtime.
 */
#include "Platform/ManagedRuntime/Corlib/Text/StringBuilder.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CompositeFormat.h"
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"

#include <algorithm>
#include <cstring>

namespace System::Text {

namespace {

[[noreturn]] void ThrowBuilderRange(const char* parameter)
{
    mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8(parameter));
}

// Accepts the range [start, start + count) inside a text of the given length; start may equal
// length, but then only a count of 0 passes. The two names let each caller report its own
// parameter.
void CheckBuilderRange(int32_t start, int32_t count, int32_t length, const char* startName, const char* countName)
{
    if (start < 0 || start > length)
        ThrowBuilderRange(startName);
    // Subtracting avoids the int32 overflow that start + count could hit. With length 10 and start
    // 4, a count of 6 passes and 7 throws; start is already known to be in range, so the
    // difference is not negative.
    if (count < 0 || count > length - start)
        ThrowBuilderRange(countName);
}

}  // namespace

void StringBuilder::ctor()
{
    ctor(kDefaultCapacity);
}

void StringBuilder::ctor(int32_t capacity)
{
    Base::ctor();
    if (capacity < 0)
        ThrowBuilderRange("capacity");
    // A capacity above the string limit is reported as lack of memory, the same way Reserve
    // reports growth past it, while a negative one is an argument error.
    if (capacity > mr::kMaxStringLength)
        mr::ThrowOutOfMemory();
    // Zero selects the default of 16, so the array has at least one unit from the start.
    m_ChunkChars = mr::Array<char16_t>::New(capacity ? capacity : kDefaultCapacity);
    m_ChunkLength = 0;
}

void StringBuilder::ctor(mr::String value)
{
    ctor(value, kDefaultCapacity);
}

void StringBuilder::ctor(mr::String value, int32_t capacity)
{
    // Checked here because std::max below would replace a negative capacity with the text's length
    // and hide the error.
    if (capacity < 0)
        ThrowBuilderRange("capacity");
    // Sizes the array for the larger of the two, so the append that follows does not have to grow
    // it. A null value counts as length 0 and leaves the builder empty.
    ctor(std::max(capacity, value ? value.get_Length() : 0));
    if (value)
        AppendUnits(value.View().data(), value.View().size());
}

// The view points into the current array and covers the text only, not the spare units. Later
// edits can change those units or swap the array, so take a new view after any edit.
std::u16string_view StringBuilder::View() const
{
    return std::u16string_view(m_ChunkChars.Data(), static_cast<size_t>(m_ChunkLength));
}

// Returns the address just past the text and leaves m_ChunkLength alone; the caller advances it
// after writing. The result belongs to the current array and goes stale at the next growth.
char16_t* StringBuilder::Reserve(int64_t extra)
{
    // The sum is formed in 64 bits, so a length near the int32 maximum cannot wrap and slip under
    // the limit check.
    const int64_t needed = static_cast<int64_t>(m_ChunkLength) + extra;
    if (needed > mr::kMaxStringLength)
        mr::ThrowOutOfMemory();
    const int32_t capacity = m_ChunkChars.get_Length();
    if (needed > capacity) {
        // Doubling keeps repeated small appends cheap, and a larger request gets just what it
        // needs. From capacity 16 and length 10, 10 more units need 20 and give 32, while 40 more
        // need 50 and give 50.
        int64_t grown = std::max<int64_t>(needed, static_cast<int64_t>(capacity) * 2);
        // Doubling may overshoot the limit even when the need does not; needed was checked above,
        // so the capped size still holds it.
        grown = std::min<int64_t>(grown, mr::kMaxStringLength);
        auto chars = mr::Array<char16_t>::New(grown);
        // Only the units in use are copied; the new array's spare part carries no text.
        std::memcpy(chars.Data(), m_ChunkChars.Data(), static_cast<size_t>(m_ChunkLength) * sizeof(char16_t));
        m_ChunkChars = chars;
    }
    return m_ChunkChars.Data() + m_ChunkLength;
}

// Common path of the text appends. An empty input returns before Reserve, so its pointer is not
// looked at.
void StringBuilder::AppendUnits(const char16_t* units, size_t count)
{
    if (count == 0)
        return;
    char16_t* at = Reserve(static_cast<int64_t>(count));
    std::memmove(at, units, count * sizeof(char16_t));
    m_ChunkLength += static_cast<int32_t>(count);
}

// Opens a gap of count units at index and fills it. An index equal to the length is valid and
// appends.
void StringBuilder::InsertUnits(int32_t index, const char16_t* units, size_t count)
{
    if (index < 0 || index > m_ChunkLength)
        ThrowBuilderRange("index");
    if (count == 0)
        return;
    // The inserted text may live in this builder's own buffer: copy it first.
    std::u16string copy(units, count);
    Reserve(static_cast<int64_t>(count));
    // Must be read after Reserve, which may have replaced the array.
    char16_t* data = m_ChunkChars.Data();
    // The tail overlaps its new place, hence memmove. Inserting "XY" at 1 in "abcd" moves the 3
    // units "bcd" from offset 1 to 3, and the copy below then gives "aXYbcd".
    std::memmove(data + index + count, data + index, static_cast<size_t>(m_ChunkLength - index) * sizeof(char16_t));
    std::memcpy(data + index, copy.data(), count * sizeof(char16_t));
    m_ChunkLength += static_cast<int32_t>(count);
}

mr::Ref<StringBuilder> StringBuilder::Append(mr::String value)
{
    if (value)
        AppendUnits(value.View().data(), value.View().size());
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(mr::String value, int32_t start, int32_t count)
{
    // A null string is accepted only with the empty range 0, 0; any other range over null raises
    // ArgumentNullException instead of a range error.
    if (!value) {
        if (start == 0 && count == 0)
            return this;
        mr::Throw(mr::CreateArgumentNullException("value"));
    }
    CheckBuilderRange(start, count, value.get_Length(), "startIndex", "count");
    AppendUnits(value.View().data() + start, static_cast<size_t>(count));
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(char16_t value)
{
    *Reserve(1) = value;
    ++m_ChunkLength;
    return this;
}

// A repeatCount of 0 passes through and changes nothing; only negative counts throw.
mr::Ref<StringBuilder> StringBuilder::Append(char16_t value, int32_t repeatCount)
{
    if (repeatCount < 0)
        ThrowBuilderRange("repeatCount");
    char16_t* at = Reserve(repeatCount);
    std::fill(at, at + repeatCount, value);
    m_ChunkLength += repeatCount;
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(mr::Array<char16_t> value)
{
    if (value)
        AppendUnits(value.Data(), static_cast<size_t>(value.get_Length()));
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(bool value)
{
    return Append(value ? u"True"_ms : u"False"_ms);
}

namespace {
// Formats into a temporary text with default options and appends it as a string. The type is
// picked at compile time: double, float and Decimal have their own formatters, and the remaining
// callers, uint32_t, int64_t and uint64_t, share the integer one.
template <class T> void AppendNumberToBuilder(StringBuilder* b, T value)
{
    std::u16string text;
    if constexpr (std::is_same_v<T, double>)
        mr::AppendDouble(text, value, {});
    else if constexpr (std::is_same_v<T, float>)
        mr::AppendSingle(text, value, {});
    else if constexpr (std::is_same_v<T, Decimal>)
        mr::AppendDecimal(text, value, {});
    else
        mr::AppendInteger(text, mr::MakeIntegerValue(value), {});
    b->Append(mr::String::FromUtf16(text.data(), text.size()));
}
}  // namespace

// Writes the digits itself, right to left into a small stack buffer, so no temporary string is
// made.
mr::Ref<StringBuilder> StringBuilder::Append(int32_t value)
{
    // The longest result, "-2147483648", takes 11 units.
    char16_t text[12];
    char16_t* end = text + 12;
    char16_t* p = end;
    // Negating as unsigned is defined for the smallest value too: -2147483648 gives the magnitude
    // 2147483648, which int32_t cannot hold.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // The body runs at least once, so 0 produces "0". For 305 it stores 5, 0, 3 backwards, and p
    // ends on the first digit.
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = u'-';
    AppendUnits(p, static_cast<size_t>(end - p));
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(uint32_t value)
{
    AppendNumberToBuilder(this, value);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(int64_t value)
{
    AppendNumberToBuilder(this, value);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(uint64_t value)
{
    AppendNumberToBuilder(this, value);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(float value)
{
    AppendNumberToBuilder(this, value);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(double value)
{
    AppendNumberToBuilder(this, value);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Append(Decimal value)
{
    AppendNumberToBuilder(this, value);
    return this;
}

// Calls the object's own ToString, and a null string coming back appends nothing, just as a null
// object does.
mr::Ref<StringBuilder> StringBuilder::Append(mr::Ref<mr::Object> value)
{
    if (value)
        Append(value->ToString());
    return this;
}

mr::Ref<StringBuilder> StringBuilder::AppendLine()
{
    return Append(u'\n');
}

// A null value adds no text, but the line end is still written.
mr::Ref<StringBuilder> StringBuilder::AppendLine(mr::String value)
{
    Append(value);
    return Append(u'\n');
}

// Shared end point of the AppendFormat overloads; args must hold count entries.
mr::Ref<StringBuilder> StringBuilder::AppendFormatArguments(mr::Ref<IFormatProvider> provider, mr::String format,
                                                            const mr::FormatArgument* args, int32_t count)
{
    if (!format)
        mr::Throw(mr::CreateArgumentNullException("format"));
    // The whole result is composed aside first, so an exception thrown while formatting leaves no
    // partial text in the builder.
    std::u16string out;
    mr::AppendComposite(out, provider, format.View(), args, count);
    AppendUnits(out.data(), out.size());
    return this;
}

mr::Ref<StringBuilder> StringBuilder::AppendFormat(mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    return AppendFormat(nullptr, format, args);
}

mr::Ref<StringBuilder> StringBuilder::AppendFormat(mr::Ref<IFormatProvider> provider, mr::String format, mr::Array<mr::Ref<mr::Object>> args)
{
    if (!format)
        mr::Throw(mr::CreateArgumentNullException("format"));
    if (!args)
        mr::Throw(mr::CreateArgumentNullException("args"));
    std::vector<mr::FormatArgument> list = mr::ArgumentsOf(args);
    return AppendFormatArguments(provider, format, list.data(), static_cast<int32_t>(list.size()));
}

mr::Ref<StringBuilder> StringBuilder::Insert(int32_t index, mr::String value)
{
    // Repeated here although InsertUnits checks too, since a null value skips that call and a bad
    // index must still throw.
    if (index < 0 || index > m_ChunkLength)
        ThrowBuilderRange("index");
    if (value)
        InsertUnits(index, value.View().data(), value.View().size());
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Insert(int32_t index, char16_t value)
{
    // One unit is passed as a text of length 1; InsertUnits does the index check.
    InsertUnits(index, &value, 1);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Insert(int32_t index, mr::Ref<mr::Object> value)
{
    // Tested before ToString runs, so a bad index throws without calling into the object, and also
    // when value is null.
    if (index < 0 || index > m_ChunkLength)
        ThrowBuilderRange("index");
    return value ? Insert(index, value->ToString()) : mr::Ref<StringBuilder>(this);
}

mr::Ref<StringBuilder> StringBuilder::Remove(int32_t start, int32_t length)
{
    CheckBuilderRange(start, length, m_ChunkLength, "startIndex", "length");
    char16_t* data = m_ChunkChars.Data();
    // Closes the gap by moving the tail down over it; the areas may overlap. Remove(1, 2) on
    // "abcdef" moves the 3 units "def" from offset 3 to 1, leaving "adef" once the length drops to
    // 4.
    std::memmove(data + start, data + start + length, static_cast<size_t>(m_ChunkLength - start - length) * sizeof(char16_t));
    m_ChunkLength -= length;
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Replace(mr::String oldValue, mr::String newValue)
{
    return Replace(oldValue, newValue, 0, m_ChunkLength);
}

// Copies the text into result with the matches swapped, then stores it back. Matches are taken
// left to right without overlap, and inserted text is not searched again: replacing "aa" by "a" in
// "aaaa" gives "aa".
mr::Ref<StringBuilder> StringBuilder::Replace(mr::String oldValue, mr::String newValue, int32_t start, int32_t count)
{
    CheckBuilderRange(start, count, m_ChunkLength, "startIndex", "count");
    if (!oldValue)
        mr::Throw(mr::CreateArgumentNullException("oldValue"));
    // An empty search text would match at each position without moving i forward, so the loop
    // could not end.
    if (oldValue.get_Length() == 0)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("String cannot be of zero length."), mr::String::FromUtf8("oldValue"));
    std::u16string_view from = oldValue.View();
    // A null newValue acts as an empty text, so matches are deleted.
    std::u16string_view to = newValue ? newValue.View() : std::u16string_view();
    std::u16string_view text = View();
    std::u16string result(text.substr(0, static_cast<size_t>(start)));
    const size_t end = static_cast<size_t>(start) + static_cast<size_t>(count);
    size_t i = static_cast<size_t>(start);
    while (i < end) {
        // Cutting the view at end makes a match count only when it lies wholly inside the range.
        // With "abc" and the range 0, 2, "bc" is not found. Positions still refer to the full
        // text, since the cut view starts at 0.
        size_t found = text.substr(0, end).find(from, i);
        if (found == std::u16string_view::npos)
            break;
        result.append(text.substr(i, found - i));
        result.append(to);
        i = found + from.size();
        // Testing after each match stops a growing result early instead of letting it run far past
        // the limit.
        if (result.size() > static_cast<size_t>(mr::kMaxStringLength))
            mr::ThrowOutOfMemory();
    }
    // Adds what follows the last match, including the text beyond the range; with no match at all,
    // i is still start and the text comes out unchanged.
    result.append(text.substr(i));
    if (result.size() > static_cast<size_t>(mr::kMaxStringLength))
        mr::ThrowOutOfMemory();
    // Reset only after the limit check, so an oversized result throws with the old text still in
    // place. AppendUnits then writes from offset 0, and an empty result simply leaves the length
    // at 0.
    m_ChunkLength = 0;
    AppendUnits(result.data(), result.size());
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Replace(char16_t oldChar, char16_t newChar)
{
    return Replace(oldChar, newChar, 0, m_ChunkLength);
}

mr::Ref<StringBuilder> StringBuilder::Replace(char16_t oldChar, char16_t newChar, int32_t start, int32_t count)
{
    CheckBuilderRange(start, count, m_ChunkLength, "startIndex", "count");
    char16_t* data = m_ChunkChars.Data();
    // One unit replaces one unit, so the length stays and no new array is needed.
    std::replace(data + start, data + start + count, oldChar, newChar);
    return this;
}

mr::Ref<StringBuilder> StringBuilder::Clear()
{
    m_ChunkLength = 0;
    return this;
}

void StringBuilder::set_Length(int32_t value)
{
    if (value < 0)
        ThrowBuilderRange("value");
    if (value > m_ChunkLength) {
        char16_t* at = Reserve(value - m_ChunkLength);
        // The spare units may hold old text, for example after Clear, so they are zeroed
        // explicitly before becoming part of the text.
        std::fill(at, at + (value - m_ChunkLength), char16_t(0));
    }
    m_ChunkLength = value;
}

// Reallocates to the requested size, larger or smaller, and keeps the text. Negative values fail
// the first check because the length is never below 0.
void StringBuilder::set_Capacity(int32_t value)
{
    if (value < m_ChunkLength)
        ThrowBuilderRange("value");
    if (value > mr::kMaxStringLength)
        mr::ThrowOutOfMemory();
    if (value == m_ChunkChars.get_Length())
        return;
    // A request for 0, possible only when the text is empty, still allocates one unit, and the
    // capacity then reads as 1.
    auto chars = mr::Array<char16_t>::New(std::max(value, 1));
    std::memcpy(chars.Data(), m_ChunkChars.Data(), static_cast<size_t>(m_ChunkLength) * sizeof(char16_t));
    m_ChunkChars = chars;
}

// Only ever grows, and to the exact size asked for rather than by doubling; returns the capacity
// in force afterwards.
int32_t StringBuilder::EnsureCapacity(int32_t capacity)
{
    if (capacity < 0)
        ThrowBuilderRange("capacity");
    if (capacity > get_Capacity())
        set_Capacity(capacity);
    return get_Capacity();
}

char16_t StringBuilder::get_Chars(int32_t index)
{
    // Reading outside the text throws IndexOutOfRangeException, while set_Chars throws
    // ArgumentOutOfRangeException for the same index. Spare units beyond the length count as
    // outside.
    if (index < 0 || index >= m_ChunkLength)
        mr::Throw<IndexOutOfRangeException>(mr::String::FromUtf8("Index was outside the bounds of the array."));
    return m_ChunkChars.Data()[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t value)
{
    if (index < 0 || index >= m_ChunkLength)
        ThrowBuilderRange("index");
    m_ChunkChars.Data()[index] = value;
}

mr::String StringBuilder::ToString()
{
    return mr::String::FromUtf16(m_ChunkChars.Data(), static_cast<size_t>(m_ChunkLength));
}

mr::String StringBuilder::ToString(int32_t start, int32_t length)
{
    CheckBuilderRange(start, length, m_ChunkLength, "startIndex", "length");
    return mr::String::FromUtf16(m_ChunkChars.Data() + start, static_cast<size_t>(length));
}

}  // namespace System::Text

// Overloaded members are registered with an explicit signature that selects one of them, so a new
// overload needs its own line here. Members with a single form, such as Remove and Clear, use the
// plain macro.
MR_DESCRIBE(System::Text::StringBuilder, c)
{
    using B = System::Text::StringBuilder;
    using R = mr::Ref<B>;
    using O = mr::Ref<mr::Object>;
    c.Name(mr::kCorlibImageName, "System.Text", "StringBuilder").Serializable().Sealed();
    MR_FIELD(c, m_ChunkChars, mr::Private);
    MR_FIELD(c, m_ChunkLength, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, int32_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(mr::String));
    MR_METHOD_SIG(c, Append, mr::Public, R(mr::String, int32_t, int32_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(char16_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(char16_t, int32_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(mr::Array<char16_t>));
    MR_METHOD_SIG(c, Append, mr::Public, R(bool));
    MR_METHOD_SIG(c, Append, mr::Public, R(int32_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(uint32_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(int64_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(uint64_t));
    MR_METHOD_SIG(c, Append, mr::Public, R(float));
    MR_METHOD_SIG(c, Append, mr::Public, R(double));
    MR_METHOD_SIG(c, Append, mr::Public, R(System::Decimal));
    MR_METHOD_SIG(c, Append, mr::Public, R(O));
    MR_METHOD_SIG(c, AppendLine, mr::Public, R());
    MR_METHOD_SIG(c, AppendLine, mr::Public, R(mr::String));
    MR_METHOD_SIG(c, AppendFormat, mr::Public, R(mr::String, mr::Array<O>));
    MR_METHOD_SIG(c, AppendFormat, mr::Public, R(mr::Ref<System::IFormatProvider>, mr::String, mr::Array<O>));
    MR_METHOD_SIG(c, Insert, mr::Public, R(int32_t, mr::String));
    MR_METHOD_SIG(c, Insert, mr::Public, R(int32_t, char16_t));
    MR_METHOD_SIG(c, Insert, mr::Public, R(int32_t, O));
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD_SIG(c, Replace, mr::Public, R(mr::String, mr::String));
    MR_METHOD_SIG(c, Replace, mr::Public, R(mr::String, mr::String, int32_t, int32_t));
    MR_METHOD_SIG(c, Replace, mr::Public, R(char16_t, char16_t));
    MR_METHOD_SIG(c, Replace, mr::Public, R(char16_t, char16_t, int32_t, int32_t));
    MR_METHOD(c, Clear, mr::Public);
    MR_PROPERTY(c, Length);
    MR_PROPERTY(c, Capacity);
    MR_PROPERTY_GET(c, MaxCapacity);
    MR_METHOD(c, EnsureCapacity, mr::Public);
    MR_PROPERTY(c, Chars);
    MR_METHOD_SIG(c, ToString, mr::Public, mr::String()).Virtual();
    MR_METHOD_SIG(c, ToString, mr::Public, mr::String(int32_t, int32_t));
}
