// The hashed table behind Dictionary`2 and HashSet`1. Entries are appended to the entries array
// in insertion order and chained from a power-of-two bucket array (bucket and link values are
// index + 1, so that zeroed arrays are empty). A removed entry is marked and cleared, never
// reused: enumeration stays in strict insertion order, a key added again goes to the end, and
// replacing a value keeps its place. Marked entries are dropped, order kept, when the entries
// array is full and rebuilt. The owner holds the fields _buckets, _entries, _count (entries
// used), _removed, _version and _comparer (null: the default equality). Used by the thread that
// owns the collection.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"

#include <bit>

namespace mr::HashedTable {

inline constexpr int32_t kRemovedEntry = -1;

template <class O, class K> int32_t HashOf(O* o, const K& key)
{
    if (o->_comparer.ObjectStart()) [[unlikely]]
        return o->_comparer->GetHashCode(key) & 0x7FFFFFFF;
    return DefaultHash(key) & 0x7FFFFFFF;
}

template <class O, class K> bool KeysEqual(O* o, const K& a, const K& b)
{
    if (o->_comparer.ObjectStart()) [[unlikely]]
        return o->_comparer->Equals(a, b);
    return DefaultEquals(a, b);
}

// The bucket of a hash: its top bits after a multiplicative mix, so that hashes that differ
// only in high bits or share low ones (identity hashes, small integers) spread. bucketCount is
// a power of two, at least 4.
inline uint32_t BucketOf(int32_t hash, uint32_t bucketCount)
{
    uint32_t shift = 33 + static_cast<uint32_t>(std::countl_zero(bucketCount));  // 64 - log2(bucketCount)
    uint64_t mixed = static_cast<uint64_t>(static_cast<uint32_t>(hash)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> shift);
}

template <class O> auto* Entries(O* o)
{
    using E = typename std::remove_cvref_t<decltype(o->_entries)>::ArrayElement;
    return reinterpret_cast<E*>(o->_entries.get()->Elements());
}

template <class O> int32_t* Buckets(O* o)
{
    return reinterpret_cast<int32_t*>(o->_buckets.get()->Elements());
}

// The chain walk of Find, with the equality and hash of Eq (the default one, or the comparer's).
template <class O, class K, class Eq> int32_t FindIn(O* o, const K& key, Eq& equality)
{
    ArrayObject* buckets = o->_buckets.get();
    if (!buckets)
        return -1;
    int32_t hash = equality.Hash(key) & 0x7FFFFFFF;
    auto* entries = Entries(o);
    const int32_t* links = reinterpret_cast<const int32_t*>(buckets->Elements());
    for (int32_t i = links[BucketOf(hash, static_cast<uint32_t>(buckets->m_Length))] - 1; i >= 0; i = entries[i].next - 1)
        if (entries[i].hashCode == hash && equality.Equal(entries[i].key, key))
            return i;
    return -1;
}

template <class K> struct DefaultEquality {
    int32_t Hash(const K& key) const { return DefaultHash(key); }
    bool Equal(const K& a, const K& b) const { return DefaultEquals(a, b); }
};

template <class K> struct ComparerEquality {
    System::Collections::Generic::IEqualityComparer<K>* m_Comparer;
    int32_t Hash(const K& key) const { return m_Comparer->GetHashCode(key); }
    bool Equal(const K& a, const K& b) const { return m_Comparer->Equals(a, b); }
};

template <class O, class K> [[gnu::noinline]] int32_t FindWithComparer(O* o, const K& key)
{
    ComparerEquality<K> equality{o->_comparer.get()};
    return FindIn(o, key, equality);
}

// The entry holding key, or -1.
template <class O, class K> inline int32_t Find(O* o, const K& key)
{
    if (o->_comparer.ObjectStart()) [[unlikely]]
        return FindWithComparer(o, key);
    DefaultEquality<K> equality;
    return FindIn(o, key, equality);
}

// New entries and buckets for `capacity` entries, the live ones copied over in order.
template <class O> void Rebuild(O* o, int32_t capacity)
{
    using EntryArray = std::remove_cvref_t<decltype(o->_entries)>;
    EntryArray fresh = EntryArray::New(capacity);
    uint32_t bucketCount = std::bit_ceil(static_cast<uint32_t>(std::max(capacity, 4)));
    Array<int32_t> buckets = Array<int32_t>::New(bucketCount);
    auto* to = reinterpret_cast<typename EntryArray::ArrayElement*>(fresh.get()->Elements());
    int32_t* links = reinterpret_cast<int32_t*>(buckets.get()->Elements());
    int32_t live = 0;
    if (o->_entries.get()) {
        auto* from = Entries(o);
        for (int32_t i = 0; i < o->_count; ++i) {
            if (from[i].hashCode == kRemovedEntry)
                continue;
            to[live] = from[i];
            uint32_t b = BucketOf(to[live].hashCode, bucketCount);
            to[live].next = links[b];
            links[b] = live + 1;
            ++live;
        }
    }
    o->_entries = fresh;
    o->_buckets = buckets;
    o->_count = live;
    o->_removed = 0;
}

// Sizes the table for `capacity` entries before the first one (CheckCapacity's errors).
template <class O> void Reserve(O* o, int64_t capacity)
{
    CheckCapacity(capacity);
    if (capacity > 0)
        Rebuild(o, static_cast<int32_t>(capacity));
}

// Appends an entry for a key that is not present and returns its index; the caller sets the
// value and advances the version.
template <class O, class K> int32_t Append(O* o, const K& key)
{
    int32_t hash = HashOf(o, key);
    int32_t capacity = o->_entries.get() ? static_cast<int32_t>(o->_entries.get()->m_Length) : 0;
    if (o->_count == capacity) {
        int32_t live = o->_count - o->_removed;
        // Mostly marked entries: compact in place; otherwise grow.
        Rebuild(o, live + 1 <= capacity / 2 ? capacity : GrownCapacity(capacity, int64_t(live) + 1));
    }
    auto* entries = Entries(o);
    int32_t index = o->_count++;
    entries[index].hashCode = hash;
    entries[index].key = key;
    uint32_t b = BucketOf(hash, static_cast<uint32_t>(o->_buckets.get()->m_Length));
    entries[index].next = Buckets(o)[b];
    Buckets(o)[b] = index + 1;
    return index;
}

// Unlinks and clears key's entry; false when absent.
template <class O, class K> bool Remove(O* o, const K& key)
{
    if (!o->_buckets.get())
        return false;
    int32_t hash = HashOf(o, key);
    auto* entries = Entries(o);
    int32_t* link = &Buckets(o)[BucketOf(hash, static_cast<uint32_t>(o->_buckets.get()->m_Length))];
    for (int32_t i = *link - 1; i >= 0; link = &entries[i].next, i = *link - 1) {
        if (entries[i].hashCode != hash || !KeysEqual(o, entries[i].key, key))
            continue;
        *link = entries[i].next;
        using E = std::remove_reference_t<decltype(entries[i])>;
        entries[i] = E{};
        entries[i].hashCode = kRemovedEntry;
        ++o->_removed;
        return true;
    }
    return false;
}

template <class O> void Clear(O* o)
{
    if (o->_count == 0)
        return;
    using E = std::remove_reference_t<decltype(*Entries(o))>;
    std::memset(static_cast<void*>(Entries(o)), 0, sizeof(E) * static_cast<size_t>(o->_count));
    std::memset(Buckets(o), 0, sizeof(int32_t) * o->_buckets.get()->m_Length);
    o->_count = 0;
    o->_removed = 0;
}

// The next live entry from cursor on (insertion order), or -1 at the end.
template <class O> int32_t NextLive(O* o, int32_t& cursor)
{
    if (cursor >= o->_count)
        return -1;
    auto* entries = Entries(o);
    while (cursor < o->_count) {
        int32_t i = cursor++;
        if (entries[i].hashCode != kRemovedEntry)
            return i;
    }
    return -1;
}

}  // namespace mr::HashedTable
