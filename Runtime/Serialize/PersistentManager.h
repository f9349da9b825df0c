#pragma once
// The registry of stored objects: gives every object of a serialized file an instance id and every
// file a file index, opens files on first use, resolves references between files, and loads objects
// in two phases (read on any thread into the pending table, integrate on the main thread).
// Three recursive mutexes, always taken in this order: the manager mutex, the pending-table mutex,
// the object model's object-map mutex. Loading threads and the main thread both call it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MemoryPool.h"

class LoadIntegrationQueues;

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
};

/// Map nodes of the instance-id table come from one pool: a scene file enters tens of thousands
/// of identifiers at once. Larger requests go to the heap.
template<class T>
class InstanceIDTableAllocator
{
public:
    using value_type = T;
    explicit InstanceIDTableAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U>
    InstanceIDTableAllocator(const InstanceIDTableAllocator<U>& other) : m_Pool(other.m_Pool)
    {
    }
    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetBlockSize())
            return static_cast<T*>(m_Pool->Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetBlockSize())
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }
    template<class U>
    bool operator==(const InstanceIDTableAllocator<U>& other) const { return m_Pool == other.m_Pool; }
    template<class U>
    bool operator!=(const InstanceIDTableAllocator<U>& other) const { return m_Pool != other.m_Pool; }

    MemoryPool* m_Pool;
};

/// Instance id <-> stored identifier, with one preallocated range that maps a whole file without
/// map entries. Guarded by the manager mutex.
class InstanceIDTable
{
public:
    static constexpr uint32_t kNodeBlockSize = 64;
    static constexpr uint32_t kNodeBubbleSize = 64 * 1024;

    InstanceIDTable()
        : m_NodePool(kMemSerialization, false, "InstanceIDTable", kNodeBlockSize, kNodeBubbleSize),
          m_IDToIdentifier(std::less<int32_t>(), IDAllocator(&m_NodePool)),
          m_IdentifierToID(std::less<SerializedObjectIdentifier>(), IdentifierAllocator(&m_NodePool))
    {
    }
    InstanceIDTable(const InstanceIDTable&) = delete;
    InstanceIDTable& operator=(const InstanceIDTable&) = delete;

    /// False (and {-1, 0}) for an id without an identifier.
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const;
    /// Known ids are returned; a new identifier gets the next id (0 when the ids are used up).
    int32_t SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    void Remove(int32_t instanceID);

    void SetPreallocatedRange(int32_t first, int32_t last, int32_t fileIndex);
    void ClearPreallocatedRange() { SetPreallocatedRange(0, 0, -1); }
    int32_t GetCounter() const { return m_Counter; }
    void SetCounter(int32_t counter) { m_Counter = counter; }
    size_t GetMapSize() const { return m_IDToIdentifier.size(); }

private:
    bool InPreallocatedRange(int32_t instanceID) const { return m_PreallocatedFile != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast; }

    typedef InstanceIDTableAllocator<std::pair<const int32_t, SerializedObjectIdentifier>> IDAllocator;
    typedef InstanceIDTableAllocator<std::pair<const SerializedObjectIdentifier, int32_t>> IdentifierAllocator;

    // The pool is declared first so that it outlives both maps.
    MemoryPool m_NodePool;
    std::map<int32_t, SerializedObjectIdentifier, std::less<int32_t>, IDAllocator> m_IDToIdentifier;
    std::map<SerializedObjectIdentifier, int32_t, std::less<SerializedObjectIdentifier>, IdentifierAllocator> m_IdentifierToID;
    int32_t m_Counter = 0;
    int32_t m_PreallocatedFirst = 0;
    int32_t m_PreallocatedLast = 0;
    int32_t m_PreallocatedFile = -1;
};

/// Hashes instance ids for the pending-object table. Ids handed out together (a file's objects,
/// two apart) fall into neighbouring buckets, so that a batch walks the table front to back
/// instead of at random. The bits above are folded into the low ones (which shuffles each run of
/// 4,096 by its run number), so that ids a large power of two apart still spread over many
/// buckets.
struct PendingInstanceIDHasher
{
    static constexpr uint32_t kStartShift = 3;
    uint32_t operator()(int32_t key) const
    {
        const uint32_t half = static_cast<uint32_t>(key) >> 1;
        return (half ^ (half >> 12) ^ (half >> 21)) << 3;
    }
    bool Equal(int32_t a, int32_t b) const { return a == b; }
};

/// Reported while objects are read by the loading operations.
struct LoadProgress
{
    typedef void Callback(Object* object, void* userData);
    std::atomic<float>* progress = nullptr;  // read by other threads while the loading thread writes it
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    std::vector<std::pair<Callback*, void*>> callbacks;
};

class PersistentManager : public IPersistentManager, public IPersistentIdentifierConverter
{
public:
    static constexpr size_t kCacheBlockSize = 7168;

    struct FileSlot
    {
        SerializedFile* file = nullptr;
        int64_t highestPathID = 0;
        std::unique_ptr<std::vector<int64_t>> destroyed;
        int32_t loadResult = 0;
    };
    struct PendingEntry
    {
        Object* object = nullptr;
        const TypeTree* storedTypeTree = nullptr;
        bool readWithTypeTree = false;
        bool completed = false;
        bool loadRequested = false;
    };

    explicit PersistentManager(MemLabelId label);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // File names (the concrete manager decides how files are named).
    virtual int InsertPathName(const FileIdentifier& identifier, bool create) = 0;
    virtual int InsertPathNameInternal(const core::string& path, bool create) = 0;
    virtual core::string PathIDToPathName(int fileIndex) = 0;
    virtual FileIdentifier PathIDToFileIdentifier(int fileIndex) = 0;

    // Identifiers.
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier);
    int32_t SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    int32_t PathAndPathIDToInstanceID(const core::string& path, int64_t pathID);
    /// Relative to the file being read.
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override;
    /// Relative to the file being written.
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& local) override;
    const TypeRecord* GetSerializedClassOfInstanceID(int32_t instanceID);
    void GetSerializedClassesOfInstanceIDs(const std::vector<int32_t>& ids, std::vector<const TypeRecord*>& classes, std::vector<SerializedObjectIdentifier>& identifiers);
    void ListObjectsOfFile(const core::string& path, std::vector<int64_t>& pathIDs);
    void ListObjectsAndClassesOfFile(const core::string& path, std::vector<int64_t>& pathIDs, std::vector<const TypeRecord*>& classes);
    bool IsObjectAvailableOnDisk(int32_t instanceID);
    core::string GetLoadError(const core::string& path);

    // Files (callers hold the manager mutex).
    SerializedFile* GetSerializedFile(const core::string& path);
    FileSlot& OpenFileSlot(int fileIndex);
    void SetPathRemap(const core::string& path, const core::string& target);
    bool IsPathInKeepOpenSet(const core::string& path);
    void AddToKeepOpenSet(const core::string& path);
    void UnloadFile(const core::string& path, bool freeDestroyedList);
    void LockManager();
    void UnlockManager();
    /// The file index being read or written (-1 none); set by the loading and writing code.
    void SetCurrentWriteFile(int fileIndex) { m_CurrentWriteFile = fileIndex; }
    int GetCurrentReadFile() const { return m_CurrentReadFile; }
    /// Whether references resolved by the current read produce placeholders.
    bool IsResolvingPlaceholders() const { return m_ResolvePlaceholders; }
    InstanceIDTable& GetInstanceIDTable() { return m_InstanceIDs; }
    size_t GetFileSlotCount() const { return m_Slots.size(); }
    const FileSlot& GetFileSlot(int fileIndex) const { return m_Slots[static_cast<size_t>(fileIndex)]; }

    // Loading.
    Object* LoadObject(int32_t instanceID) override;
    Object* LoadObjectFromDisk(int32_t instanceID);
    Object* ReadObjectFromFile(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* file, bool persistent);
    Object* ProduceObject(SerializedFile& file, int fileIndex, int64_t pathID, int32_t instanceID);
    /// The pending entry of an id, produced when there is none; null when production fails or
    /// when the id's object is live already (then *live is that object).
    PendingEntry* ProduceOrFindPending(SerializedFile& file, int fileIndex, int64_t pathID, int32_t instanceID, bool loadRequested, Object** live);
    void MarkPendingLoaded(int32_t instanceID, const TypeTree* storedTypeTree, bool readWithTypeTree);
    SerializedFile* GetFileIfObjectPresent(int fileIndex, int64_t pathID);
    void ReadPlaceholders();
    void IntegratePendingObjects();
    void IntegrateAllPending();
    Object* GetOrCreateObjectThreaded(int32_t instanceID);
    Object* FindCompletedObject(int32_t instanceID);
    /// Main thread, while a loading thread may still be reading: false when the pending table is
    /// busy (it is only try-locked, so the main thread never waits). Otherwise a completed object
    /// of that id leaves the table, is registered and gets AfterLoad(3); `integrated` (may be
    /// null) receives it, or null when none was completed.
    bool TryIntegrateCompletedObject(int32_t instanceID, Object** integrated);
    Object* FindPendingObject(int32_t instanceID);
    void FilterAlreadyLoaded(int32_t* ids, size_t count);
    void LoadObjectsThreaded(const int32_t* ids, size_t count, LoadProgress* progress, bool sort);
    /// count -1 loads the whole file. Returns true when it failed.
    bool LoadFileCompletelyThreaded(const core::string& path, int64_t* pathIDs, int32_t* ids, int count, bool preallocate, LoadProgress* progress);
    bool LoadFileCompletely(const core::string& path);
    void TakePendingIntoQueues(const int32_t* ids, size_t count, LoadIntegrationQueues& queues);
    void ListPendingInQueueOrder(std::vector<int32_t>& ids);
    bool ReloadFromDisk(Object& object);
    /// Whether the object has an identity in a file that still holds it.
    bool IsObjectStoredOnDisk(int32_t instanceID);
    /// mode 1 destroys: the object is never loaded from its file again.
    void MakeObjectUnpersistent(int32_t instanceID, int mode);
    void UnloadUnusedSerializedFiles();
    size_t GetPendingCount();
    void SetAbort(bool abort) { m_Abort.store(abort, std::memory_order_relaxed); }

    // The object model's seam.
    Object* ReadObjectThreaded(int32_t instanceID) override;
    Object* FindObjectLoadedOnLoadingThread(int32_t instanceID) override { return FindPendingObject(instanceID); }
    void MakeObjectUnpersistent(int32_t instanceID, bool destroying) override { MakeObjectUnpersistent(instanceID, destroying ? 1 : 0); }
    bool IsObjectAvailable(int32_t instanceID) override { return IsObjectAvailableOnDisk(instanceID); }
    void GetLoadOrderInfo(const int32_t* instanceIDs, size_t count, const TypeRecord** types, SerializedObjectLocation* locations) override;

protected:
    /// Appends the zeroed slot and empty reference maps of a new file index.
    void AddFileSlot();
    void LockManagerMutex();

    MemLabelId m_Label;

private:
    struct LoadRequest
    {
        SerializedObjectIdentifier identifier;
        int32_t instanceID;
        bool operator<(const LoadRequest& other) const { return identifier < other.identifier; }
    };
    struct ManagerLock;
    struct PendingLock;
    /// Turns placeholder resolution on or off for a scope and puts the previous setting back.
    struct PlaceholderResolutionScope;

    void ReleaseSlot(size_t index, bool freeDestroyedList);
    void ReadRequests(std::vector<LoadRequest>& requests, LoadProgress* progress, bool persistent);
    bool IsDestroyed(const FileSlot& slot, int64_t pathID) const;

    Mutex m_ManagerMutex;
    Mutex m_PendingMutex;
    Mutex m_KeepOpenMutex;
    InstanceIDTable m_InstanceIDs;
    std::vector<FileSlot> m_Slots;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::map<core::string, core::string> m_PathRemap;
    std::set<core::string> m_KeepOpen;
    HashMap<int32_t, PendingEntry, PendingInstanceIDHasher> m_Pending;
    int m_CurrentReadFile = -1;
    int m_CurrentWriteFile = -1;
    /// While set (the reads of the threaded loads), a reference resolved during a read also
    /// produces its object as a placeholder, read before the batch ends. Guarded by the manager
    /// mutex.
    bool m_ResolvePlaceholders = false;
    std::atomic<bool> m_Abort{false};
};

/// Names files by their path; the one concrete manager.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label = kMemManager);
    ~PathNamePersistentManager() override;

    int InsertPathName(const FileIdentifier& identifier, bool create) override;
    int InsertPathNameInternal(const core::string& path, bool create) override;
    core::string PathIDToPathName(int fileIndex) override;
    FileIdentifier PathIDToFileIdentifier(int fileIndex) override;

private:
    std::vector<core::string> m_PathNames;
    std::map<core::string, int> m_LowercaseToIndex;
};

/// The process-wide manager (null before start-up and after shutdown).
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
/// Creates the process-wide manager, installs it in the object model and registers the
/// standard conversions.
void CreatePersistentManager();
void DestroyPersistentManager();
