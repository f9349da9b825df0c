// A read-mostly hash map for the graphics caches (texture ids to native textures, vertex
// declarations): readers take no lock and read whichever table is current; writers take a
// mutex, write into the current table when no resize is due, and otherwise build a resized
// copy, publish it and retire the old table until the end of the next frame, so that readers
// still inside it finish safely. The table is an open-addressing dense table with sparsehash's
// rules: power-of-two bucket counts (at least 32), an empty and a deleted marker key,
// triangular probing, growth above half full (deleted buckets count) and shrinking below a
// fifth after erasures. Find: any thread, any time. Update and Erase: any thread.
//
// There is no portable 16-byte atomic store, so a bucket is written value first and key last
// (release); readers load the key (acquire) and then the value, and a value of 0 is absent.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <xxhash.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/EndOfFrameCallbacks.h"
#include "Runtime/Threads/Mutex.h"

// xxHash32 over the key's bytes with the graphics caches' seed. Keys of 4 and 8 bytes (texture
// ids, declaration keys) take the algorithm's short-input steps inline, which give the library's
// value without the call.
template <typename Key>
struct GfxGenericHash
{
    static constexpr uint32_t kSeed = 0x8F37154Bu;
    uint32_t operator()(const Key& key) const
    {
        if constexpr (sizeof(Key) == 4 || sizeof(Key) == 8)
        {
            constexpr uint32_t kPrime2 = 0x85EBCA77u, kPrime3 = 0xC2B2AE3Du, kPrime4 = 0x27D4EB2Fu, kPrime5 = 0x165667B1u;
            unsigned char bytes[sizeof(Key)];
            std::memcpy(bytes, &key, sizeof(Key));
            uint32_t h = kSeed + kPrime5 + static_cast<uint32_t>(sizeof(Key));
            for (size_t at = 0; at < sizeof(Key); at += 4)
            {
                const uint32_t lane = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
                h += lane * kPrime3;
                h = ((h << 17) | (h >> 15)) * kPrime4;
            }
            h ^= h >> 15;
            h *= kPrime2;
            h ^= h >> 13;
            h *= kPrime3;
            h ^= h >> 16;
            return h;
        }
        else
            return XXH32(&key, sizeof(Key), kSeed);
    }
};

template <typename Key, typename Value, typename Hash = GfxGenericHash<Key>>
class GfxDoubleCache
{
public:
    static constexpr uint32_t kMinBucketCount = 32;
    static constexpr size_t kCacheLineBytes = 64;

    struct alignas(16) Bucket
    {
        Key key;
        Value value;
    };

    // `retireQueue` receives the retired tables; null: the process-wide end-of-frame queue.
    GfxDoubleCache(Key emptyKey, Key deletedKey, MemLabelId label, EndOfFrameCallbackQueue* retireQueue = nullptr)
        : m_EmptyKey(emptyKey), m_DeletedKey(deletedKey), m_ReaderLinePadding(), m_Label(label), m_RetireQueue(retireQueue)
    {
        m_Table.store(NewTable(kMinBucketCount), std::memory_order_release);
    }
    ~GfxDoubleCache()
    {
        FreeTable(m_Table.load(std::memory_order_acquire));
        while (m_Unqueued != nullptr)
        {
            Table* next = m_Unqueued->nextUnqueued;
            FreeTable(m_Unqueued);
            m_Unqueued = next;
        }
    }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // The stored value's location when the key is present with a non-zero value, else
    // `fallback`. No lock, no allocation.
    const Value* Find(Key key, const Value* fallback) const
    {
        if (key == m_EmptyKey || key == m_DeletedKey)
            return fallback;
        const Table* table = m_Table.load(std::memory_order_acquire);
        const uint32_t mask = table->bucketCount - 1;
        uint32_t index = Hash()(key) & mask;
        for (uint32_t probes = 1; probes <= table->bucketCount; ++probes)
        {
            Bucket& bucket = table->buckets[index];
            const Key stored = std::atomic_ref<Key>(bucket.key).load(std::memory_order_acquire);
            if (stored == m_EmptyKey)
                return fallback;
            if (stored == key)
                return std::atomic_ref<Value>(bucket.value).load(std::memory_order_acquire) != Value(0) ? &bucket.value : fallback;
            index = (index + probes) & mask;
        }
        return fallback;
    }

    // Inserts the pair when the key is absent; a present key keeps its value. Returns the
    // stored value's location; null (with an error) for the two marker keys.
    const Value* Update(Key key, Value value)
    {
        if (key == m_EmptyKey || key == m_DeletedKey)
        {
            ErrorString("GfxDoubleCache: the empty and deleted marker keys cannot be stored");
            return nullptr;
        }
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        uint32_t insertAt = 0;
        if (Bucket* found = Probe(*table, key, insertAt))
            return &found->value;
        uint32_t target = 0;
        if (NeedsResize(*table, target))
        {
            Table* copy = CopyTable(*table, target);
            m_Table.store(copy, std::memory_order_release);
            Retire(table);
            table = copy;
            Probe(*table, key, insertAt);
        }
        Bucket& bucket = table->buckets[insertAt];
        const Key previous = bucket.key;
        if (previous == m_DeletedKey)
            --table->deletedCount;
        else
            ++table->usedCount;
        std::atomic_ref<Value>(bucket.value).store(value, std::memory_order_relaxed);
        std::atomic_ref<Key>(bucket.key).store(key, std::memory_order_release);
        return &bucket.value;
    }

    // Removes the key when present (the marker keys are refused with an error).
    void Erase(Key key)
    {
        if (key == m_EmptyKey || key == m_DeletedKey)
        {
            ErrorString("GfxDoubleCache: the empty and deleted marker keys cannot be erased");
            return;
        }
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        uint32_t insertAt = 0;
        Bucket* found = Probe(*table, key, insertAt);
        if (found == nullptr)
            return;
        std::atomic_ref<Key>(found->key).store(m_DeletedKey, std::memory_order_release);
        std::atomic_ref<Value>(found->value).store(Value(0), std::memory_order_release);
        ++table->deletedCount;
        table->considerShrink = true;
    }

    // Empties the map: a new empty table is published and the old one retired as after a resize,
    // so readers still inside it finish safely.
    void Clear()
    {
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        if (table->usedCount == 0)
            return;
        m_Table.store(NewTable(kMinBucketCount), std::memory_order_release);
        Retire(table);
    }

    // Reads a value location returned by Find or Update while writers may run.
    static Value Load(const Value* location) { return std::atomic_ref<Value>(*const_cast<Value*>(location)).load(std::memory_order_acquire); }

    // Counts of the current table (for tests and statistics; take them while no writer runs).
    uint32_t GetBucketCount() const { return m_Table.load(std::memory_order_acquire)->bucketCount; }
    uint32_t GetLiveCount() const
    {
        const Table* t = m_Table.load(std::memory_order_acquire);
        return t->usedCount - t->deletedCount;
    }
    uint32_t GetDeletedCount() const { return m_Table.load(std::memory_order_acquire)->deletedCount; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    // The key in bucket `index` of the current table (the empty or deleted marker for none).
    Key GetBucketKey(uint32_t index) const
    {
        const Table* t = m_Table.load(std::memory_order_acquire);
        return index < t->bucketCount ? std::atomic_ref<Key>(t->buckets[index].key).load(std::memory_order_acquire) : m_EmptyKey;
    }

private:
    // Readers touch only the first two fields; the writers' counters sit a cache line further
    // on, so that a registration does not evict the line every lookup reads.
    struct Table
    {
        uint32_t bucketCount;
        Bucket* buckets;
        char readerLinePadding[kCacheLineBytes];
        uint32_t usedCount;    // live plus deleted buckets
        uint32_t deletedCount;
        bool considerShrink;
        Table* nextUnqueued;
    };

    // Frees a retired table at the end of the frame after the one it was retired in.
    class DelayedDeletor final : public EndOfFrameCallback
    {
    public:
        DelayedDeletor(Table* table, MemLabelId label) : m_RetiredTable(table), m_Label(label) {}
        void Invoke() override
        {
            FreeTableWithLabel(m_RetiredTable, m_Label);
            const MemLabelId label = m_Label;
            ONDREL_DELETE(this, label);
        }

    private:
        Table* m_RetiredTable;
        MemLabelId m_Label;
    };

    static void FreeTableWithLabel(Table* table, MemLabelId label)
    {
        if (table != nullptr)
            ONDREL_FREE(label, table);
    }
    void FreeTable(Table* table) const { FreeTableWithLabel(table, m_Label); }

    // The smallest power of two, at least `wanted` and 4, whose half exceeds `elements`.
    static uint32_t MinBuckets(uint32_t elements, uint32_t wanted)
    {
        uint32_t size = 4;
        while (size < wanted || elements >= static_cast<uint32_t>(size * 0.5f))
            size *= 2;
        return size;
    }

    Table* NewTable(uint32_t bucketCount) const
    {
        const size_t header = (sizeof(Table) + 15) & ~size_t(15);
        uint8_t* memory = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(m_Label, header + sizeof(Bucket) * bucketCount, 16));
        Table* table = reinterpret_cast<Table*>(memory);
        table->bucketCount = bucketCount;
        table->usedCount = 0;
        table->deletedCount = 0;
        table->considerShrink = false;
        table->nextUnqueued = nullptr;
        table->buckets = reinterpret_cast<Bucket*>(memory + header);
        for (uint32_t i = 0; i < bucketCount; ++i)
        {
            table->buckets[i].key = m_EmptyKey;
            table->buckets[i].value = Value(0);
        }
        return table;
    }

    // The key's bucket, or null with `insertAt` set to the first deleted or empty bucket of the
    // probe path. Writers only (under the mutex).
    Bucket* Probe(Table& table, Key key, uint32_t& insertAt) const
    {
        const uint32_t mask = table.bucketCount - 1;
        uint32_t index = Hash()(key) & mask;
        bool haveInsert = false;
        for (uint32_t probes = 1;; ++probes)
        {
            Bucket& bucket = table.buckets[index];
            if (bucket.key == m_EmptyKey)
            {
                if (!haveInsert)
                    insertAt = index;
                return nullptr;
            }
            if (bucket.key == m_DeletedKey)
            {
                if (!haveInsert)
                {
                    insertAt = index;
                    haveInsert = true;
                }
            }
            else if (bucket.key == key)
                return &bucket;
            index = (index + probes) & mask;
        }
    }

    // Whether one more entry needs a resized copy, and its bucket count.
    static bool NeedsResize(Table& table, uint32_t& target)
    {
        uint32_t count = table.bucketCount;
        uint32_t used = table.usedCount;
        const uint32_t live = table.usedCount - table.deletedCount;
        bool resize = false;
        if (table.considerShrink)
        {
            const uint32_t shrinkThreshold = static_cast<uint32_t>(count * 0.2f);
            if (shrinkThreshold > 0 && live < shrinkThreshold && count > kMinBucketCount)
            {
                uint32_t size = count / 2;
                while (size > kMinBucketCount && live < size * 0.2f)
                    size /= 2;
                count = MinBuckets(live, size);
                used = live;
                resize = true;
            }
            table.considerShrink = false;
        }
        target = count;
        if (used + 1 <= static_cast<uint32_t>(count * 0.5f))
            return resize;
        const uint32_t needed = MinBuckets(used + 1, 0);
        if (needed <= count)
            return resize;
        uint32_t resizeTo = MinBuckets(live + 1, count);
        if (resizeTo < needed && live + 1 >= static_cast<uint32_t>(resizeTo * 2 * 0.2f))
            resizeTo *= 2;
        target = MinBuckets(live, resizeTo);
        return true;
    }

    Table* CopyTable(const Table& from, uint32_t bucketCount) const
    {
        Table* copy = NewTable(bucketCount);
        const uint32_t mask = bucketCount - 1;
        for (uint32_t i = 0; i < from.bucketCount; ++i)
        {
            const Bucket& source = from.buckets[i];
            if (source.key == m_EmptyKey || source.key == m_DeletedKey)
                continue;
            uint32_t index = Hash()(source.key) & mask;
            for (uint32_t probes = 1; copy->buckets[index].key != m_EmptyKey; ++probes)
                index = (index + probes) & mask;
            copy->buckets[index] = source;
            ++copy->usedCount;
        }
        return copy;
    }

    void Retire(Table* table)
    {
        EndOfFrameCallbackQueue* queue = m_RetireQueue != nullptr ? m_RetireQueue : GetEndOfFrameCallbackQueue();
        if (queue == nullptr)
        {
            // Without an end-of-frame queue there is no safe moment: keep it until destruction.
            table->nextUnqueued = m_Unqueued;
            m_Unqueued = table;
            return;
        }
        queue->Queue(ONDREL_NEW(DelayedDeletor, m_Label)(table, m_Label), true);
    }

    // What Find reads comes first; the mutex and the writers' fields start a cache line later.
    std::atomic<Table*> m_Table{nullptr};
    Key m_EmptyKey;
    Key m_DeletedKey;
    char m_ReaderLinePadding[kCacheLineBytes];
    Mutex m_Mutex;
    MemLabelId m_Label;
    EndOfFrameCallbackQueue* m_RetireQueue;
    Table* m_Unqueued = nullptr;
};
