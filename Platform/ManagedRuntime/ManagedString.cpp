/*
 * Creates managed string objects and converts their text between UTF-16 and UTF-8. String creation
 * here ends in AllocateStringObject, which reserves collector memory and sets class and length;
 * FromUtf16 then copies the units and the terminator, while FromUtf8 and Concat first build their
 * text in a native buffer and hand it to FromUtf16. Malformed input never fails a conversion: bad
 * UTF-8 turns into replacement characters, and a lone surrogate is encoded by itself. A null
 * reference stays distinct from an empty string in equality, though ToUtf8 and Concat read both as
 * empty text.
 */
#include "Platform/ManagedRuntime/ManagedString.h"

#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <cstring>
#include <mutex>

namespace mr {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

StringObject* AllocateStringObject(size_t length)
{
    // Checked before any arithmetic, so the byte count cannot wrap and the length fits the int32_t
    // field below.
    if (length > static_cast<size_t>(kMaxStringLength))
        ThrowOutOfMemory();
    constexpr size_t kCharsOffset = 20;  // after the header and the 32-bit length
    // The extra unit holds the terminator: 3 characters take 20 + 4 * 2 = 28 bytes, an empty
    // string 22.
    size_t bytes = kCharsOffset + (length + 1) * sizeof(char16_t);
    void* memory = GcHeap::AllocatePointerFree(bytes);
    if (!memory)
        ThrowOutOfMemory();
    ManagedClass* k = ClassOf<StringObject>();
    k->m_Construct(memory);
    StringObject* s = static_cast<StringObject*>(static_cast<Object*>(memory));
    // Class and length are written after the constructor has run over the memory, so nothing it
    // initialises can overwrite them.
    ObjectAccess::SetClass(s, k);
    s->m_Length = static_cast<int32_t>(length);
    return s;
}

namespace {

// The leading byte carries the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
// Surrogate values are not rejected, which is what lets Utf16ToUtf8 pass a lone one through.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const char* bytes, size_t length)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes; four bytes give
    // at most two.
    out.reserve(length);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        unsigned char b = s[i];
        uint32_t c;
        size_t need;
        uint32_t min;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // Leads C0 and C1 are left out because they could only start overlong forms of ASCII;
            // min catches the longer overlong forms, such as E0 80 80, after decoding.
            c = b & 0x1F, need = 1, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F, need = 2, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07, need = 3, min = 0x10000;
        } else {
            out += kReplacement;  // a stray continuation byte or an invalid lead byte
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= need; ++j) {
            if (i + j >= length || (s[i + j] & 0xC0) != 0x80)
                break;
            c = (c << 6) | (s[i + j] & 0x3F);
        }
        // j <= need means the sequence broke off early. For E2 82 41 the loop stops at j = 2, so
        // two bytes become one replacement and 0x41 is decoded afresh as 'A'.
        if (j <= need || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // One replacement for the maximal invalid prefix, then continue after it.
            out += kReplacement;
            i += j > 1 ? j : 1;
            continue;
        }
        if (c >= 0x10000) {
            // Splits the 20 remaining bits over a surrogate pair: 0x1F600 leaves 0xF600, giving
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += need + 1;
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* units, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = units[i];
        // The i + 1 < length test comes before the read of the next unit, so a high surrogate at
        // the very end counts as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);  // an unpaired surrogate is encoded alone (3 bytes)
    }
    return out;
}

String String::FromUtf16(const char16_t* units, size_t length)
{
    StringObject* s = AllocateStringObject(length);
    // An empty text may come with null units, as from FromUtf8, so the copy is skipped then.
    if (length)
        std::memcpy(s->m_Chars, units, length * sizeof(char16_t));
    s->m_Chars[length] = 0;
    return String(s);
}

String String::FromUtf8(const char* text)
{
    if (!text)
        return String();
    return FromUtf8(text, std::strlen(text));
}

String String::FromUtf8(const char* bytes, size_t length)
{
    // Null bytes with length 0 give an empty string, unlike the overload above, where null text
    // gives a null reference.
    if (!bytes)
        return length == 0 ? FromUtf16(nullptr, 0) : String();
    std::u16string units = Utf8ToUtf16(bytes, length);
    return FromUtf16(units.data(), units.size());
}

std::string String::ToUtf8() const
{
    if (!m_Ptr)
        return std::string();
    return Utf16ToUtf8(m_Ptr->m_Chars, static_cast<size_t>(m_Ptr->m_Length));
}

char16_t String::get_Chars(int32_t index) const
{
    // Throws on a null reference before the index is looked at.
    StringObject* s = operator->();
    if (index < 0 || index >= s->m_Length)
        ThrowIndexOutOfRange();
    return s->m_Chars[index];
}

String String::Concat(String a, String b)
{
    // View reads null as empty, so joining two nulls yields a new empty string, not null.
    std::u16string text(a.View());
    text += b.View();
    return FromUtf16(text.data(), text.size());
}

bool operator==(String a, String b)
{
    // Also settles the case of two nulls, so the next test only sees one null at most.
    if (a.m_Ptr == b.m_Ptr)
        return true;
    if (!a.m_Ptr || !b.m_Ptr)
        return false;
    return a.View() == b.View();
}

String StringObject::ToString()
{
    return String(this);
}

bool StringObject::Equals(Ref<Object> other)
{
    Object* o = other.ObjectStart();
    // FromObject casts without checking, so the class must be compared first.
    if (!o || o->GetClass() != GetClass())
        return false;
    return String(this) == String::FromObject(o);
}

int32_t StringObject::GetHashCode()
{
    return OrdinalHash(std::u16string_view(m_Chars, static_cast<size_t>(m_Length)));
}

StringObject* InternLiteral(const char16_t* units, size_t length)
{
    // The literal's static slot keeps the object; the object itself is pointer-free.
    return String::FromUtf16(units, length).get();
}

}  // namespace mr
