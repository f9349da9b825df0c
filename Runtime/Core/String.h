// The engine's byte string: up to 15 characters live inside the object, longer text on the
// heap under the string's memory label, or the string refers to text it does not own.
// A string belongs to one thread at a time.
#pragma once

// Keeps a slow path out of line and out of interprocedural constant folding; clang knows only
// the weaker noinline.
#if defined(__clang__)
#define ONDREL_STRING_OUT_OF_LINE __attribute__((noinline))
#else
#define ONDREL_STRING_OUT_OF_LINE __attribute__((noipa))
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"

namespace core
{
/// Storage record of the engine string: {data, 16-byte union of capacity or inline text, size, label}.
/// data == null: inline text. data != null and capacity != 0: owned heap text. capacity == 0: external reference.
template<typename TChar>
struct StringStorageDefault
{
    static constexpr size_t kInlineBytes = 16;
    // One unit is kept for the terminator: one-byte characters give 16 - 1 = 15, two-byte ones 16
    // / 2 - 1 = 7.
    static constexpr size_t kInlineCapacity = kInlineBytes / sizeof(TChar) - 1;

    TChar* m_Data = nullptr;
    union
    {
        // Owned blocks always have a capacity above kInlineCapacity, which leaves 0 free to mark a
        // reference. The field shares its bytes with m_Inline, so writing either one destroys the
        // other.
        uint64_t m_Capacity;
        TChar m_Inline[kInlineBytes / sizeof(TChar)];
    };
    uint64_t m_Size = 0;
    MemLabelId m_Label;
};

// Every method works from the three storage states of the record. Inline text is marked by a null
// m_Data rather than by a pointer into the object, which is why copies and moves may transfer the
// record as plain bytes. When growth fails, resize returns with the old size, so its callers
// compare size() to learn whether the change took effect.
template<typename TChar, typename TStorage = StringStorageDefault<TChar>>
class basic_string
{
public:
    using value_type = TChar;
    using size_type = size_t;
    using iterator = TChar*;
    using const_iterator = const TChar*;
    static constexpr size_type npos = static_cast<size_type>(-1);
    static constexpr size_type kInlineCapacity = TStorage::kInlineCapacity;

    basic_string() : basic_string(kMemString) {}
    explicit basic_string(MemLabelId label)
    {
        m_S.m_Label = label;
        m_S.m_Inline[0] = 0;
    }
    basic_string(const TChar* text) : basic_string(text, Length(text), kMemString) {}
    basic_string(const TChar* text, MemLabelId label) : basic_string(text, Length(text), label) {}
    basic_string(const TChar* text, size_type length, MemLabelId label = kMemString) : basic_string(label)
    {
        assign(text, length);
    }
    basic_string(const basic_string& other)
    {
        // Inline text (and a reference) is the whole record, label included.
        if (!other.owns_data())
        {
            // A copied reference still points at the same foreign text, so that text must outlive
            // the copy too.
            std::memcpy(static_cast<void*>(&m_S), &other.m_S, sizeof(m_S));
            return;
        }
        m_S.m_Label = other.m_S.m_Label;
        // assign reads the current text and capacity, so the record must already be a valid empty
        // string. It remains one if the allocation fails.
        m_S.m_Inline[0] = 0;
        assign(other.c_str(), other.size());
    }
    // Unlike the plain copy constructor, this keeps `label` even for short text, because
    // assignment does not take over the source's label.
    basic_string(const basic_string& other, MemLabelId label) : basic_string(label) { *this = other; }
    /// Substring of `source`; count is clamped to what remains after `position`.
    basic_string(const basic_string& source, size_type position, size_type count) : basic_string(source.m_S.m_Label)
    {
        // Clamping position first keeps the subtraction below from wrapping. With size 5, position
        // 3 and count npos, count becomes 2.
        if (position > source.size())
            position = source.size();
        if (count > source.size() - position)
            count = source.size() - position;
        assign(source.c_str() + position, count);
    }
    /// Moving takes over the source's storage (a byte copy); the source is left empty and inline.
    basic_string(basic_string&& other) noexcept
    {
        std::memcpy(static_cast<void*>(&m_S), &other.m_S, sizeof(m_S));
        // The block now belongs to this string; a null m_Data keeps the source's destructor from
        // freeing it.
        other.m_S.m_Data = nullptr;
        other.m_S.m_Size = 0;
        other.m_S.m_Inline[0] = 0;
    }
    ~basic_string() { FreeOwned(); }

    basic_string& operator=(const basic_string& other)
    {
        if (this == &other)
            return *this;
        // A target with a heap block goes on to assign instead, which can reuse the block;
        // overwriting the record here would lose it.
        if (other.is_inline() && !owns_data())
        {
            // Short text into a string without a heap block: copy the inline buffer as a whole.
            m_S.m_Data = nullptr;
            std::memcpy(m_S.m_Inline, other.m_S.m_Inline, sizeof(m_S.m_Inline));
            m_S.m_Size = other.m_S.m_Size;
            return *this;
        }
        if (other.is_external())
            return assign_external(other.m_S.m_Data, other.size());
        return assign(other.c_str(), other.size());
    }
    basic_string& operator=(basic_string&& other) noexcept
    {
        if (this == &other)
            return *this;
        // Only an owned block under the same label can change hands, since it will be freed under
        // this string's label. In the other cases the text is copied and the source keeps its
        // value.
        if (!(m_S.m_Label == other.m_S.m_Label) || other.is_external() || !other.owns_data())
            return *this = static_cast<const basic_string&>(other);
        deallocate();
        std::memcpy(static_cast<void*>(&m_S), &other.m_S, sizeof(m_S));
        other.m_S.m_Data = nullptr;
        other.m_S.m_Size = 0;
        other.m_S.m_Inline[0] = 0;
        return *this;
    }
    basic_string& operator=(const TChar* text) { return assign(text, Length(text)); }

    basic_string& assign(const TChar* text) { return assign(text, Length(text)); }
    basic_string& assign(const TChar* text, size_type length);
    basic_string& assign(const basic_string& other) { return *this = other; }
    /// Refers to `text` (which must stay alive and end with a 0) without owning or writing it.
    basic_string& assign_external(const TChar* text, size_type length)
    {
        // FreeOwned reads m_Data and m_Capacity, so it must run before both are replaced. A null
        // `text` with length 0 ends up as an empty inline string: m_Data is null and the zero
        // capacity clears the first inline bytes.
        FreeOwned();
        m_S.m_Data = const_cast<TChar*>(text);
        m_S.m_Capacity = 0;
        m_S.m_Size = length;
        return *this;
    }
    basic_string& assign_external(const TChar* text) { return assign_external(text, Length(text)); }

    const TChar* c_str() const { return m_S.m_Data ? m_S.m_Data : m_S.m_Inline; }
    const TChar* data() const { return c_str(); }
    /// Mutable access: an external reference first becomes owned (or inline) text.
    TChar* data()
    {
        MakeWritable();
        return m_S.m_Data ? m_S.m_Data : m_S.m_Inline;
    }
    const_iterator begin() const { return c_str(); }
    const_iterator end() const { return c_str() + size(); }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }

    size_type size() const { return static_cast<size_type>(m_S.m_Size); }
    size_type length() const { return size(); }
    bool empty() const { return m_S.m_Size == 0; }
    /// 15 inline, the stored capacity when owned, the size for an external reference.
    size_type capacity() const
    {
        if (m_S.m_Data == nullptr)
            return kInlineCapacity;
        return m_S.m_Capacity != 0 ? static_cast<size_type>(m_S.m_Capacity) : size();
    }
    bool is_external() const { return m_S.m_Data != nullptr && m_S.m_Capacity == 0; }
    bool is_inline() const { return m_S.m_Data == nullptr; }
    bool owns_data() const { return m_S.m_Data != nullptr && m_S.m_Capacity != 0; }
    MemLabelId get_memory_label() const { return m_S.m_Label; }

    TChar operator[](size_type i) const { return c_str()[i]; }
    TChar& operator[](size_type i) { return data()[i]; }
    TChar front() const { return c_str()[0]; }
    TChar back() const { return c_str()[size() - 1]; }

    void reserve(size_type n);
    // Only grows, whereas reserve can also shrink. At n == capacity() reserve leaves an owned
    // string alone but turns a reference into text of its own.
    void ensure_capacity(size_type n)
    {
        if (n >= capacity())
            reserve(n);
    }
    /// Sets the size to n; new characters are not initialised. With `grow`, capacity doubles when that is enough.
    void resize(size_type n, bool grow = false);
    void resize(size_type n, TChar fill)
    {
        const size_type old = size();
        resize(n, false);
        // After a failed resize the size is still the old one, and filling up to n would run past
        // the buffer.
        if (size() == n)
            for (size_type i = old; i < n; ++i)
                WritableBuffer()[i] = fill;
    }
    void clear()
    {
        // Dropping the pointer avoids writing a terminator into text the string does not own.
        if (is_external())
        {
            m_S.m_Data = nullptr;
            m_S.m_Size = 0;
            m_S.m_Inline[0] = 0;
            return;
        }
        m_S.m_Size = 0;
        WritableBuffer()[0] = 0;
    }
    /// Frees owned text and leaves an empty inline string.
    void deallocate()
    {
        FreeOwned();
        m_S.m_Data = nullptr;
        m_S.m_Size = 0;
        m_S.m_Inline[0] = 0;
    }

    basic_string& append(const TChar* text, size_type n);
    basic_string& append(const TChar* text) { return append(text, Length(text)); }
    basic_string& append(const basic_string& other) { return append(other.c_str(), other.size()); }
    basic_string& append(size_type count, TChar c)
    {
        const size_type old = size();
        resize(old + count, true);
        if (size() == old + count)
            for (size_type i = 0; i < count; ++i)
                WritableBuffer()[old + i] = c;
        return *this;
    }
    basic_string& operator+=(const basic_string& other) { return append(other); }
    basic_string& operator+=(const TChar* text) { return append(text); }
    // `c` is a by-value copy, so its address never lies in this string's text, and s += s[0] reads
    // the right character even when the buffer moves.
    basic_string& operator+=(TChar c) { return append(&c, 1); }
    void push_back(TChar c) { append(&c, 1); }

    basic_string& erase(size_type position = 0, size_type n = npos);
    basic_string substr(size_type position = 0, size_type count = npos) const { return basic_string(*this, position, count); }

    size_type find(const TChar* needle, size_type position, size_type length) const;
    size_type find(const TChar* needle, size_type position = 0) const { return find(needle, position, Length(needle)); }
    size_type find(const basic_string& needle, size_type position = 0) const { return find(needle.c_str(), position, needle.size()); }
    size_type find(TChar c, size_type position = 0) const { return find(&c, position, 1); }
    size_type rfind(TChar c, size_type position = npos) const
    {
        if (empty())
            return npos;
        // Clamped before the + 1 below, which would otherwise wrap npos to 0 and skip the search.
        if (position >= size())
            position = size() - 1;
        for (size_type i = position + 1; i-- > 0;)
            if (c_str()[i] == c)
                return i;
        return npos;
    }

    int compare(const basic_string& other) const { return Compare(c_str(), size(), other.c_str(), other.size()); }
    bool operator==(const basic_string& other) const
    {
        return size() == other.size() && std::memcmp(c_str(), other.c_str(), size() * sizeof(TChar)) == 0;
    }
    bool operator==(const TChar* text) const
    {
        const size_type n = Length(text);
        return size() == n && std::memcmp(c_str(), text, n * sizeof(TChar)) == 0;
    }
    bool operator!=(const basic_string& other) const { return !(*this == other); }
    bool operator!=(const TChar* text) const { return !(*this == text); }
    /// Unsigned comparison over the common length; on a common prefix the shorter string is less.
    bool operator<(const basic_string& other) const { return compare(other) < 0; }

    static size_type Length(const TChar* text)
    {
        if (text == nullptr)
            return 0;
        size_type n = 0;
        while (text[n] != 0)
            ++n;
        return n;
    }
    static int Compare(const TChar* a, size_type na, const TChar* b, size_type nb)
    {
        using Unsigned = std::make_unsigned_t<TChar>;
        const size_type n = na < nb ? na : nb;
        if constexpr (sizeof(TChar) == 1)
        {
            // memcmp compares as unsigned char, as the loop below does.
            const int order = n != 0 ? std::memcmp(a, b, n) : 0;
            if (order != 0)
                return order < 0 ? -1 : 1;
            return na == nb ? 0 : (na < nb ? -1 : 1);
        }
        // Wider units are compared one by one as unsigned values. memcmp goes byte by byte, and on
        // a little-endian machine it would sort 0x0100 before 0x0001.
        for (size_type i = 0; i < n; ++i)
        {
            const Unsigned ca = static_cast<Unsigned>(a[i]), cb = static_cast<Unsigned>(b[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }

private:
    // Does not check for a reference: callers make the text writable, or rule a reference out,
    // first.
    TChar* WritableBuffer() { return m_S.m_Data ? m_S.m_Data : m_S.m_Inline; }
    // Leaves m_Data and m_Capacity as they were, so each caller must overwrite or discard the
    // record afterwards.
    void FreeOwned()
    {
        if (owns_data())
            FreeMemory(m_S.m_Data, m_S.m_Label);
    }
    TChar* AllocateText(size_type characters)
    {
        // Keeps (characters + 1) * sizeof(TChar) from wrapping to a small size that the later copy
        // would overrun. Such a length is passed on as the largest size_t instead.
        if (characters > (static_cast<size_type>(-1) / sizeof(TChar)) - 1)
            return static_cast<TChar*>(AllocateMemory(static_cast<size_t>(-1), 16, m_S.m_Label, 0, __FILE__, __LINE__));
        return static_cast<TChar*>(AllocateMemory((characters + 1) * sizeof(TChar), 16, m_S.m_Label, 0, __FILE__, __LINE__));
    }
    void MakeWritable()
    {
        if (is_external())
            reserve(size());
    }
    void AssignToHeap(const TChar* text, size_type length);
    // The end counts as inside: a pointer at the terminator is an empty piece of the text.
    bool PointsIntoText(const TChar* p) const { return p >= c_str() && p <= c_str() + size(); }

    TStorage m_S;
};

// Tries the cheapest storage first: slide a piece of the string's own text, reuse the current
// buffer, go inline, and only then allocate. A null text is treated as length 0.
template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::assign(const TChar* text, size_type length)
{
    if (text == nullptr)
        length = 0;
    const bool inside = text != nullptr && PointsIntoText(text);
    if (inside)
    {
        // A piece of our own text: clamp to what lies between it and the end.
        const size_type available = static_cast<size_type>(c_str() + size() - text);
        if (length > available)
            length = available;
    }
    if (inside && !is_external())
    {
        // Slide it down in place.
        TChar* buffer = WritableBuffer();
        // Source and destination may overlap, hence memmove. With "abcdef", `text` at the 'c' and
        // length 3, the buffer becomes "cde".
        if (text != buffer)
            std::memmove(buffer, text, length * sizeof(TChar));
        buffer[length] = 0;
        m_S.m_Size = length;
        return *this;
    }
    // capacity() of a reference is its size, so the is_external() test keeps this branch from
    // writing into foreign text. A heap block stays in use even when the new text would fit
    // inline: "abc" assigned to a string with capacity 40 stays on the heap.
    if (!is_external() && capacity() >= length)
    {
        TChar* buffer = WritableBuffer();
        if (length)
            std::memcpy(buffer, text, length * sizeof(TChar));
        buffer[length] = 0;
        m_S.m_Size = length;
        return *this;
    }
    if (length <= kInlineCapacity)
    {
        // Either an external reference (possibly to `text` itself) or too small inline: copy first.
        TChar temp[kInlineCapacity + 1];
        if (length)
            std::memcpy(temp, text, length * sizeof(TChar));
        FreeOwned();
        m_S.m_Data = nullptr;
        std::memcpy(m_S.m_Inline, temp, length * sizeof(TChar));
        m_S.m_Inline[length] = 0;
        m_S.m_Size = length;
        return *this;
    }
    AssignToHeap(text, length);
    return *this;
}

template<typename TChar, typename TStorage>
ONDREL_STRING_OUT_OF_LINE void basic_string<TChar, TStorage>::AssignToHeap(const TChar* text, size_type length)
{
    // Out of line: keeps the short-text path small and the heap copy away from constant folding.
    TChar* block = AllocateText(length);
    // Nothing has been freed yet, so a failed allocation leaves the string unchanged.
    if (block == nullptr)
        return;
    std::memcpy(block, text, length * sizeof(TChar));
    block[length] = 0;
    FreeOwned();
    m_S.m_Data = block;
    m_S.m_Capacity = length;
    m_S.m_Size = length;
}

// Raises n to the current size if needed, then may shrink as well as grow. An owned string with
// capacity 100 and size 20 gets capacity 20 from reserve(0); with size 5 it moves back inline and
// its block is freed.
template<typename TChar, typename TStorage>
void basic_string<TChar, TStorage>::reserve(size_type n)
{
    if (n < size())
        n = size();
    if (is_inline())
    {
        if (n <= kInlineCapacity)
            return;
        TChar* block = AllocateText(n);
        if (block == nullptr)
            return;
        // Must come before m_Capacity is set, because that field overlays the first inline
        // characters. The + 1 takes the terminator along.
        std::memcpy(block, m_S.m_Inline, (size() + 1) * sizeof(TChar));
        m_S.m_Data = block;
        m_S.m_Capacity = n;
        return;
    }
    if (owns_data())
    {
        if (n > kInlineCapacity)
        {
            if (n == m_S.m_Capacity)
                return;
            void* block = ReallocateMemory(m_S.m_Data, (n + 1) * sizeof(TChar), 16, m_S.m_Label, 0, __FILE__, __LINE__);
            // The pointer and capacity are replaced only on success; a null result leaves the
            // record as it was.
            if (block == nullptr)
                return;
            m_S.m_Data = static_cast<TChar*>(block);
            m_S.m_Capacity = n;
            return;
        }
        // The inline copy overwrites the capacity, so the block is kept in `old` as the source and
        // freed only after the copy. The text fits, as size() <= n <= kInlineCapacity here.
        TChar* old = m_S.m_Data;
        const size_type count = size();
        m_S.m_Data = nullptr;
        std::memcpy(m_S.m_Inline, old, count * sizeof(TChar));
        m_S.m_Inline[count] = 0;
        FreeMemory(old, m_S.m_Label);
        return;
    }
    // External reference: make an owned copy.
    const TChar* text = m_S.m_Data;
    const size_type count = size();
    if (n <= kInlineCapacity)
    {
        m_S.m_Data = nullptr;
        std::memcpy(m_S.m_Inline, text, count * sizeof(TChar));
        m_S.m_Inline[count] = 0;
        return;
    }
    TChar* block = AllocateText(n);
    if (block == nullptr)
        return;
    std::memcpy(block, text, count * sizeof(TChar));
    block[count] = 0;
    m_S.m_Data = block;
    m_S.m_Capacity = n;
}

template<typename TChar, typename TStorage>
void basic_string<TChar, TStorage>::resize(size_type n, bool grow)
{
    // Gives a reference its own storage at its current size, so that the capacity below describes
    // memory the string may write.
    MakeWritable();
    if (n > capacity())
    {
        // With `grow`, an inline char string going from 10 to 20 characters reserves 30 (twice
        // 15), while a jump to 40 reserves exactly 40.
        const size_type twice = capacity() * 2;
        reserve(grow && n < twice ? twice : n);
        if (n > capacity())
            return; // the memory manager has reported the failure
    }
    m_S.m_Size = n;
    // Index n is in bounds even at full capacity, since each buffer holds one unit more than its
    // capacity.
    WritableBuffer()[n] = 0;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::append(const TChar* text, size_type n)
{
    if (n == 0 || text == nullptr)
        return *this;
    // Appending part of ourselves: remember the offset, the text may move when it grows.
    const bool inside = PointsIntoText(text);
    // When ten inline characters are appended to themselves, resize moves the text to a heap block
    // and `text` is left pointing at the old place; buffer + offset finds it again.
    const size_type offset = inside ? static_cast<size_type>(text - c_str()) : 0;
    const size_type old = size();
    // Keeps old + n from wrapping; an append that large leaves the string unchanged.
    if (n > npos - old - 1)
        return *this;
    resize(old + n, true);
    if (size() != old + n)
        return *this;
    TChar* buffer = WritableBuffer();
    const TChar* source = inside ? buffer + offset : text;
    std::memmove(buffer + old, source, n * sizeof(TChar));
    return *this;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage>& basic_string<TChar, TStorage>::erase(size_type position, size_type n)
{
    if (position >= size())
        return *this;
    // The default npos is cut down to what remains, so erase(position) removes the whole tail.
    if (n > size() - position)
        n = size() - position;
    if (n == 0)
        return *this;
    MakeWritable();
    TChar* buffer = WritableBuffer();
    // Erasing 2 characters at position 1 of "abcdef" moves "def" down to index 1, which gives
    // "adef".
    std::memmove(buffer + position, buffer + position + n, (size() - position - n) * sizeof(TChar));
    m_S.m_Size -= n;
    buffer[m_S.m_Size] = 0;
    return *this;
}

template<typename TChar, typename TStorage>
typename basic_string<TChar, TStorage>::size_type
basic_string<TChar, TStorage>::find(const TChar* needle, size_type position, size_type length) const
{
    if (length == 0)
        return position;
    // Subtracting instead of adding keeps a huge length from wrapping, and once both tests pass,
    // `last` cannot wrap either. Size 5 and length 2 give 3 as the last possible start.
    if (position > size() || length > size() - position)
        return npos;
    const TChar* text = c_str();
    const size_type last = size() - length;
    for (size_type i = position; i <= last; ++i)
        if (text[i] == needle[0] && std::memcmp(text + i, needle, length * sizeof(TChar)) == 0)
            return i;
    return npos;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& a, const TChar* b)
{
    const size_t nb = basic_string<TChar, TStorage>::Length(b);
    basic_string<TChar, TStorage> result(a.get_memory_label());
    // Reserving the full length first means the two appends need at most one allocation, without
    // the doubling that append would ask for.
    result.reserve(a.size() + nb);
    result.append(a.c_str(), a.size());
    result.append(b, nb);
    return result;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& a, const basic_string<TChar, TStorage>& b)
{
    // The left operand decides the label of the result.
    basic_string<TChar, TStorage> result(a.get_memory_label());
    result.reserve(a.size() + b.size());
    result.append(a.c_str(), a.size());
    result.append(b.c_str(), b.size());
    return result;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage> operator+(const TChar* a, const basic_string<TChar, TStorage>& b)
{
    const size_t na = basic_string<TChar, TStorage>::Length(a);
    // Only b carries a label here, so the result takes it.
    basic_string<TChar, TStorage> result(b.get_memory_label());
    result.reserve(na + b.size());
    result.append(a, na);
    result.append(b.c_str(), b.size());
    return result;
}

using string = basic_string<char>;
} // namespace core

/// A copy (same label) with ASCII 'A'-'Z' lowered; other bytes unchanged.
core::string ToLower(const core::string& text);
