// A process-wide, reference-counted set of asset instance ids that must survive the unloading of
// unused assets although nothing serialized references them: the collection runs the storage's
// marking callback, which marks every stored id. Held in a registered static named
// "AssetReferenceStorage", created at runtime initialisation and freed at cleanup. Main thread
// only; no locks.
#pragma once

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

class GarbageCollectorThreadState;

class AssetReferenceStorage
{
public:
    static constexpr int32_t kEmptyHash = -1;
    static constexpr int32_t kDeletedHash = -2;
    static constexpr uint32_t kFirstTableSize = 64;

    // 12 bytes: the stored hash (or a marker), the id, its reference count.
    struct Entry
    {
        int32_t hash;
        int32_t instanceID;
        int32_t count;
    };
    static_assert(sizeof(Entry) == 12, "stored entries are 12 bytes");

    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // Inserts the id with count 1 or adds one to its count; 0 is ignored.
    void Add(int32_t instanceID);
    // Takes one from the id's count and forgets the id at 0; 0 and absent ids are ignored.
    void Release(int32_t instanceID);
    // 0 for an id that is not stored.
    int32_t GetReferenceCount(int32_t instanceID) const;
    uint32_t GetLiveCount() const { return m_LiveCount; }
    uint32_t GetTableSize() const { return m_Mask + 1; }

    // Marks every stored id as a root of the running collection.
    void MarkRoots(GarbageCollectorThreadState& state) const;
    // The form registered with the collection's marking list (user data: the storage).
    static void MarkRootsCallback(const void* storage, GarbageCollectorThreadState& state);

private:
    static int32_t HashOf(int32_t instanceID);
    // The entry holding the id, or null.
    Entry* Find(int32_t instanceID) const;
    void Rebuild(uint32_t size);

    Entry* m_Table;
    uint32_t m_Mask;        // table size - 1 (the size is a power of two)
    uint32_t m_LiveCount;
    uint32_t m_UsedCount;   // live and deleted entries
};

// The process-wide storage; null before runtime initialisation and after cleanup.
AssetReferenceStorage* GetAssetReferenceStorage();
