/*
 * Counts references to instance ids in an open-addressed hash table and presents the ids still
 * counted as roots when unused assets are unloaded. A static registration object hooks creation
 * and destruction of the single storage into runtime initialisation and cleanup, and the marking
 * callback is registered and unregistered along with it. Add and Release both look an id up
 * through Find, but only Add can replace the table, by way of Rebuild. Released slots stay behind
 * as deleted markers until they are reused or a rebuild drops them.
 */
#include "Runtime/Misc/AssetReferenceStorage.h"

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/HashSetStorage.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/RegisteredStatic.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace AssetReferenceStorageDetail
{
RegisteredStatic<AssetReferenceStorage> g_Storage(kMemAssetReference);
// The storage whose callback is in the marking list: the holder's own clean-up may already have
// freed it (and cleared the holder) when ours runs.
const AssetReferenceStorage* g_RegisteredStorage = nullptr;

void UnregisterMarkingCallback()
{
    // Unregistering needs the same function and user data that were registered, so the remembered
    // pointer is passed; g_Storage may already be null.
    if (g_RegisteredStorage != nullptr)
        EngineCallbackLists::Get().unloadUnusedAssetsMarking.Unregister(&AssetReferenceStorage::MarkRootsCallback, g_RegisteredStorage);
    g_RegisteredStorage = nullptr;
}

void InitializeStorage(void*)
{
    if (g_Storage.Get() == nullptr)
        RegisteredStatic<AssetReferenceStorage>::Create(&g_Storage);
    // Running initialisation again with the same storage must not put a second callback in the
    // list.
    if (g_Storage.Get() == g_RegisteredStorage)
        return;
    UnregisterMarkingCallback();
    // The pointer is remembered only if Register succeeds, so a refused registration is never
    // unregistered later.
    if (EngineCallbackLists::Get().unloadUnusedAssetsMarking.Register(&AssetReferenceStorage::MarkRootsCallback, g_Storage.Get()))
        g_RegisteredStorage = g_Storage.Get();
}

void CleanupStorage(void*)
{
    // The callback leaves the list before the storage is destroyed; the other order would leave
    // the list holding a dangling pointer.
    UnregisterMarkingCallback();
    RegisteredStatic<AssetReferenceStorage>::Destroy(&g_Storage);
}

struct StorageRegistration
{
    // Runs during static initialisation. It may use g_Storage because that object is defined
    // earlier in the same source file and so is already constructed.
    StorageRegistration()
    {
        g_Storage.Init("AssetReferenceStorage", "", kRegisteredStaticCreateAtInitialize, 0);
        // The marking callback joins and leaves the collection's list with the storage.
        RegisterRuntimeInitializeAndCleanup::Register(&InitializeStorage, &CleanupStorage, 0, nullptr);
    }
} g_StorageRegistration;
} // namespace AssetReferenceStorageDetail

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return AssetReferenceStorageDetail::g_Storage.Get();
}

// Allocates nothing: the table is the shared empty one, seen through mask 0 as a single slot. Add
// swaps it for a real table before its first write.
AssetReferenceStorage::AssetReferenceStorage()
    : m_Table(static_cast<Entry*>(GetSharedEmptyHashSetTable())), m_Mask(0), m_LiveCount(0), m_UsedCount(0)
{
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    FreeHashSetTable(m_Table, kMemAssetReference);
}

int32_t AssetReferenceStorage::HashOf(int32_t instanceID)
{
    // Never negative, so never one of the two markers.
    return static_cast<int32_t>(JenkinsIntegerHash(static_cast<uint32_t>(instanceID)) & 0x7FFFFFFFu);
}

AssetReferenceStorage::Entry* AssetReferenceStorage::Find(int32_t instanceID) const
{
    const int32_t hash = HashOf(instanceID);
    uint32_t index = static_cast<uint32_t>(hash) & m_Mask;
    // Triangular probing (offsets 1, 2, 3 ... entries) visits every slot of a power-of-two table.
    for (uint32_t step = 1; step <= m_Mask + 1; ++step)
    {
        Entry& entry = m_Table[index];
        if (entry.hash == kEmptyHash)
            return nullptr;
        // HashOf clears the top bit, so two ids can share a hash; the id itself decides. A deleted
        // slot matches neither test and the probe goes on past it.
        if (entry.hash == hash && entry.instanceID == instanceID)
            return &entry;
        // In a table of 64, a probe starting at 62 goes on to 63, 1 and 4.
        index = (index + step) & m_Mask;
    }
    return nullptr;
}

// The size must be a power of two with room for the live entries. It may equal the current size,
// in which case the rebuild just clears out deleted markers. Entry pointers obtained earlier from
// Find dangle afterwards.
void AssetReferenceStorage::Rebuild(uint32_t size)
{
    Entry* table = static_cast<Entry*>(ONDREL_MALLOC_ALIGNED(kMemAssetReference, size * sizeof(Entry), alignof(Entry)));
    for (uint32_t i = 0; i < size; ++i)
        table[i] = Entry{kEmptyHash, 0, 0};
    const uint32_t mask = size - 1;
    for (uint32_t i = 0; i <= m_Mask; ++i)
    {
        const Entry& old = m_Table[i];
        if (old.hash < 0)
            continue;
        uint32_t index = static_cast<uint32_t>(old.hash) & mask;
        // Ids are unique in the old table and the new one has no deleted slots, so the first empty
        // slot is right without comparing ids.
        for (uint32_t step = 1; table[index].hash != kEmptyHash; ++step)
            index = (index + step) & mask;
        table[index] = old;
    }
    FreeHashSetTable(m_Table, kMemAssetReference);
    m_Table = table;
    m_Mask = mask;
    m_UsedCount = m_LiveCount;
}

void AssetReferenceStorage::Add(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    if (Entry* entry = Find(instanceID))
    {
        ++entry->count;
        return;
    }
    // Live and deleted entries stay below two thirds of the table, so a probe always ends.
    const uint32_t size = IsSharedEmptyHashSetTable(m_Table) ? 0 : m_Mask + 1;
    // With 64 slots and 42 used, 43 * 3 = 129 exceeds 128 and the table is rebuilt. If 20 of those
    // are live, 21 * 3 = 63 fits within 64 and the size stays; with 21 live, 66 does not and it
    // doubles to 128.
    if ((m_UsedCount + 1) * 3 > size * 2)
        Rebuild(size == 0 ? kFirstTableSize : ((m_LiveCount + 1) * 3 > size ? size * 2 : size));
    const int32_t hash = HashOf(instanceID);
    // Computed after the possible rebuild, which changes m_Mask.
    uint32_t index = static_cast<uint32_t>(hash) & m_Mask;
    for (uint32_t step = 1; m_Table[index].hash >= 0; ++step)
        index = (index + step) & m_Mask;
    // A reused deleted slot is already included in m_UsedCount.
    if (m_Table[index].hash == kEmptyHash)
        ++m_UsedCount;
    m_Table[index] = Entry{hash, instanceID, 1};
    ++m_LiveCount;
}

void AssetReferenceStorage::Release(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    Entry* entry = Find(instanceID);
    if (entry == nullptr || --entry->count > 0)
        return;
    // Marked deleted rather than empty, because an empty slot would end the probes for ids stored
    // further along. m_UsedCount therefore stays as it is.
    entry->hash = kDeletedHash;
    --m_LiveCount;
}

int32_t AssetReferenceStorage::GetReferenceCount(int32_t instanceID) const
{
    const Entry* entry = instanceID != 0 ? Find(instanceID) : nullptr;
    return entry != nullptr ? entry->count : 0;
}

void AssetReferenceStorage::MarkRoots(GarbageCollectorThreadState& state) const
{
    if (m_LiveCount == 0)
        return;
    for (uint32_t i = 0; i <= m_Mask; ++i)
    {
        // Deleted slots still hold their old id, so the hash must be tested before the id is used.
        if (m_Table[i].hash >= 0)
            MarkInstanceIDAsRoot(m_Table[i].instanceID, state);
    }
}

void AssetReferenceStorage::MarkRootsCallback(const void* storage, GarbageCollectorThreadState& state)
{
    static_cast<const AssetReferenceStorage*>(storage)->MarkRoots(state);
}
