// The engine's open-addressing hash map, shared by the type registry, the instance-id map and the
// script manager's assembly names: buckets of {hash word, key, value}, triangular probing, maximum
// load 2/3. Keys and values may be class types (engine strings): buckets construct and destroy them.
// Not synchronised: callers guard concurrent writers themselves; readers need no lock while no one writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"

// Robert Jenkins' 32-bit integer hash.
inline uint32_t JenkinsIntegerHash(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

inline constexpr uint32_t kFNV1aOffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t kFNV1aPrime = 16777619u;

// 32-bit FNV-1a over a NUL-terminated string.
inline uint32_t FNV1aHash(const char* text)
{
    uint32_t hash = kFNV1aOffsetBasis;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        hash = (hash ^ *p) * kFNV1aPrime;
    return hash;
}

struct IntegerKeyHasher
{
    uint32_t operator()(int32_t key) const { return JenkinsIntegerHash(static_cast<uint32_t>(key)); }
    bool Equal(int32_t a, int32_t b) const { return a == b; }
};

struct CStringKeyHasher
{
    uint32_t operator()(const char* key) const { return FNV1aHash(key); }
    bool Equal(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

struct PointerKeyHasher
{
    uint32_t operator()(const void* key) const
    {
        return static_cast<uint32_t>(reinterpret_cast<uint64_t>(key) * 0x106689D45497FDB5ull);
    }
    bool Equal(const void* a, const void* b) const { return a == b; }
};

template <typename Key, typename Value, typename Hasher>
class HashMap
{
public:
    static constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
    static constexpr uint32_t kMinimumCapacity = 64;

    struct Bucket
    {
        uint32_t hash;
        Key key;
        Value value;
    };

    explicit HashMap(MemLabelId label)
        : m_Buckets(const_cast<Bucket*>(&kSharedEmptyBucket)), m_Mask(0), m_Count(0), m_FreeSlots(0), m_Label(label)
    {
    }
    // Starts with a bucket array of the given power-of-two capacity (at least 64).
    HashMap(MemLabelId label, uint32_t initialCapacity) : HashMap(label)
    {
        uint32_t capacity = kMinimumCapacity;
        while (capacity < initialCapacity)
            capacity *= 2;
        Rebuild(capacity);
    }
    ~HashMap() { FreeBuckets(); }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    uint32_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    // Number of buckets; 0 while the map still points at the shared empty bucket.
    uint32_t Capacity() const { return IsUsingSharedBucket() ? 0 : (m_Mask >> 3) + 1; }
    uint32_t FreeSlots() const { return m_FreeSlots; }

    // Pointer to the stored value, or null. A hasher may accept other lookup types than Key
    // (a string view for string keys), so that a lookup needs no Key of its own.
    template <typename LookupKey = Key>
    Value* Find(const LookupKey& key) const
    {
        Bucket* bucket = FindBucket(key);
        return bucket ? &bucket->value : nullptr;
    }

    // Starts fetching the key's first bucket into the cache (for loops that look many keys up).
    template <typename LookupKey = Key>
    void PrefetchBucket(const LookupKey& key) const
    {
        __builtin_prefetch(&m_Buckets[StartBucket(HashWord(key))]);
    }

    // Inserts when the key is absent; an existing entry stays unchanged. True when inserted.
    bool Insert(const Key& key, const Value& value)
    {
        bool inserted = false;
        Bucket& bucket = FindOrInsertBucket(key, inserted);
        if (inserted)
            bucket.value = value;
        return inserted;
    }

    // Returns the value slot for the key, creating a value-initialised one when absent.
    Value& FindOrInsert(const Key& key)
    {
        bool inserted = false;
        Bucket& bucket = FindOrInsertBucket(key, inserted);
        if (inserted)
            bucket.value = Value();
        return bucket.value;
    }

    // Marks the key's bucket deleted. True when the key was present. Never shrinks.
    bool Erase(const Key& key)
    {
        Bucket* bucket = FindBucket(key);
        if (!bucket)
            return false;
        bucket->hash = kDeletedHash;
        if constexpr (!std::is_trivially_destructible_v<Key>)
            bucket->key = Key();
        --m_Count;
        return true;
    }

    // Erase, only when the key maps to `value`; one probe. True when erased.
    bool EraseIfValue(const Key& key, const Value& value)
    {
        Bucket* bucket = FindBucket(key);
        if (!bucket || !(bucket->value == value))
            return false;
        bucket->hash = kDeletedHash;
        if constexpr (!std::is_trivially_destructible_v<Key>)
            bucket->key = Key();
        --m_Count;
        return true;
    }

    // Makes room for `count` entries in all without a rebuild on the way (never shrinks).
    void Reserve(uint32_t count)
    {
        if (count == 0)
            return;
        uint32_t capacity = Capacity() == 0 ? kMinimumCapacity : Capacity();
        while (capacity * 2 / 3 < count && capacity < (1u << 30))
            capacity *= 2;
        if (capacity != Capacity() || m_FreeSlots < count - std::min(count, m_Count))
            Rebuild(capacity);
    }

    // Frees the bucket array and returns to the shared empty bucket.
    void Clear()
    {
        FreeBuckets();
        m_Buckets = const_cast<Bucket*>(&kSharedEmptyBucket);
        m_Mask = 0;
        m_Count = 0;
        m_FreeSlots = 0;
    }

    // Calls f(key, value&) for every live entry, in bucket order.
    template <typename F>
    void ForEach(F&& f) const
    {
        if (IsUsingSharedBucket())
            return;
        const uint32_t capacity = Capacity();
        for (uint32_t i = 0; i < capacity; ++i)
        {
            Bucket& bucket = m_Buckets[i];
            if (bucket.hash < kDeletedHash)
                f(bucket.key, bucket.value);
        }
    }

private:
    static inline const Bucket kSharedEmptyBucket = {kEmptyHash, Key(), Value()};

    bool IsUsingSharedBucket() const { return m_Buckets == &kSharedEmptyBucket; }

    template <typename LookupKey>
    Bucket* FindBucket(const LookupKey& key) const
    {
        const uint32_t hash = HashWord(key);
        const uint32_t indexMask = m_Mask >> 3;
        uint32_t index = StartBucket(hash);
        for (uint32_t step = 1;; ++step)
        {
            Bucket& bucket = m_Buckets[index];
            if (bucket.hash == hash && m_Hasher.Equal(bucket.key, key))
                return &bucket;
            if (bucket.hash == kEmptyHash)
                return nullptr;
            index = (index + step) & indexMask;
        }
    }

    // A stored hash has its two low bits cleared so it never equals a marker.
    template <typename LookupKey>
    uint32_t HashWord(const LookupKey& key) const { return m_Hasher(key) & ~3u; }
    // The mask is kept in units of eight (capacity - 1, times eight), so the start bucket comes
    // from the hash bits above the cleared ones.
    // A hasher may name the lowest hash bit that selects the start bucket (kStartShift; 3 by default).
    template <typename H, typename = void>
    struct StartShiftOf
    {
        static constexpr uint32_t value = 3;
    };
    template <typename H>
    struct StartShiftOf<H, std::void_t<decltype(H::kStartShift)>>
    {
        static constexpr uint32_t value = H::kStartShift;
    };
    uint32_t StartBucket(uint32_t hash) const { return (hash >> StartShiftOf<Hasher>::value) & (m_Mask >> 3); }

    Bucket& FindOrInsertBucket(const Key& key, bool& inserted)
    {
        const uint32_t hash = HashWord(key);
        if (Bucket* existing = FindBucket(key))
        {
            inserted = false;
            return *existing;
        }
        if (m_FreeSlots == 0)
            Grow();
        // The key is absent: take the first deleted or empty bucket on its probe path.
        const uint32_t indexMask = m_Mask >> 3;
        uint32_t index = StartBucket(hash);
        for (uint32_t step = 1;; ++step)
        {
            Bucket& bucket = m_Buckets[index];
            if (bucket.hash >= kDeletedHash)
            {
                if (bucket.hash == kEmptyHash)
                    --m_FreeSlots;
                bucket.hash = hash;
                bucket.key = key;
                ++m_Count;
                inserted = true;
                return bucket;
            }
            index = (index + step) & indexMask;
        }
    }

    void Grow()
    {
        uint32_t capacity = Capacity();
        if (capacity == 0)
            capacity = kMinimumCapacity;
        else if (m_Count >= capacity / 3)
            capacity *= 2;
        // else: the free slots were eaten by deleted markers; rebuild at the same size.
        Rebuild(capacity);
    }

    void Rebuild(uint32_t capacity)
    {
        Bucket* buckets = static_cast<Bucket*>(ONDREL_MALLOC_ALIGNED(m_Label, sizeof(Bucket) * capacity, 16));
        for (uint32_t i = 0; i < capacity; ++i)
        {
            buckets[i].hash = kEmptyHash;
            ::new (static_cast<void*>(&buckets[i].key)) Key();
            ::new (static_cast<void*>(&buckets[i].value)) Value();
        }
        const uint32_t indexMask = capacity - 1;
        if (!IsUsingSharedBucket())
        {
            const uint32_t oldCapacity = Capacity();
            for (uint32_t i = 0; i < oldCapacity; ++i)
            {
                const Bucket& old = m_Buckets[i];
                if (old.hash >= kDeletedHash)
                    continue;
                uint32_t index = (old.hash & (indexMask << 3)) >> 3;
                for (uint32_t step = 1; buckets[index].hash != kEmptyHash; ++step)
                    index = (index + step) & indexMask;
                buckets[index].hash = old.hash;
                buckets[index].key = std::move(old.key);
                buckets[index].value = std::move(old.value);
            }
            FreeBuckets();
        }
        m_Buckets = buckets;
        m_Mask = indexMask << 3;
        m_FreeSlots = capacity * 2 / 3 - m_Count;
    }

    void FreeBuckets()
    {
        if (IsUsingSharedBucket())
            return;
        if constexpr (!std::is_trivially_destructible_v<Key> || !std::is_trivially_destructible_v<Value>)
        {
            const uint32_t capacity = Capacity();
            for (uint32_t i = 0; i < capacity; ++i)
            {
                m_Buckets[i].key.~Key();
                m_Buckets[i].value.~Value();
            }
        }
        ONDREL_FREE(m_Label, m_Buckets);
    }

    Bucket* m_Buckets;
    uint32_t m_Mask; // (capacity - 1) * 8
    uint32_t m_Count;
    uint32_t m_FreeSlots;
    MemLabelId m_Label;
    [[no_unique_address]] Hasher m_Hasher;
};
