// The loading side of the persistent manager: producing and reading objects into the pending
// table, reading placeholders, integrating pending objects, bulk loads, reloading, making objects
// unpersistent.
#include <algorithm>
#include <climits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/InstanceIDSort.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Runtime/Utilities/Format.h"

// Loads stored objects in two steps around one shared pending table. The read step turns an
// instance id into a file position, produces an empty object, enters it in the table and fills it
// from the file. References met during a batch enter further unread objects, which are read in
// rounds until none is left. The integrate step moves objects out of the table into the id map and
// runs their AfterLoad. The manager mutex is taken before the pending mutex, and the current read
// file tells nested calls that a read is under way.
struct PersistentManager::PendingLock
{
    explicit PendingLock(PersistentManager& manager) : m_Manager(manager) { m_Manager.m_PendingMutex.Lock(); }
    ~PendingLock() { m_Manager.m_PendingMutex.Unlock(); }
    PersistentManager& m_Manager;
};

// Needs the manager mutex held, since it guards the flag. Scopes nest: a batch turns resolution
// on, ProduceObject turns it off for a script lookup, and leaving that inner scope turns it on
// again for the rest of the batch.
struct PersistentManager::PlaceholderResolutionScope
{
    PlaceholderResolutionScope(PersistentManager& manager, bool resolve) : m_Manager(manager), m_Previous(manager.m_ResolvePlaceholders)
    {
        m_Manager.m_ResolvePlaceholders = resolve;
    }
    ~PlaceholderResolutionScope() { m_Manager.m_ResolvePlaceholders = m_Previous; }
    PersistentManager& m_Manager;
    bool m_Previous;
};

namespace
{
// The live object of an id, without loading it.
Object* FindInMap(int32_t instanceID)
{
    LockObjectCreation();
    InstanceIDMap* map = GetInstanceIDMap();
    Object* object = map != nullptr && instanceID != 0 ? map->Find(instanceID) : nullptr;
    UnlockObjectCreation();
    return object;
}

// Recursive mutexes taken with the manager lock's rules: the same thread may nest them.
struct ScopedManager
{
    explicit ScopedManager(PersistentManager& manager) : m_Manager(manager) { m_Manager.LockManager(); }
    ~ScopedManager() { m_Manager.UnlockManager(); }
    PersistentManager& m_Manager;
};
}

// Counts placeholders and half-read objects as well as completed ones.
size_t PersistentManager::GetPendingCount()
{
    PendingLock lock(*this);
    return m_Pending.Size();
}

// Completed entries take a short way that needs no manager mutex, so an object already read does
// not wait for a load in progress. Otherwise the object is read here and the whole pending table
// is integrated, including whatever its references brought in.
Object* PersistentManager::LoadObject(int32_t instanceID)
{
    m_PendingMutex.Lock();
    if (PendingEntry* entry = m_Pending.Find(instanceID); entry != nullptr && entry->completed)
    {
        // Read already (by a loading thread): only integrate it.
        Object* object = entry->object;
        m_Pending.Erase(instanceID);
        // Registered before the pending mutex is released, so another thread finds the object
        // either in the table or in the id map, never in neither.
        Object::RegisterInstanceID(object);
        m_PendingMutex.Unlock();
        ScriptingThreadLocalClearScope clear;
        object->AfterLoad(3);
        return object;
    }
    // Must be released before the manager mutex is taken below; keeping it would reverse the lock
    // order and could deadlock with a loading thread.
    m_PendingMutex.Unlock();

    ScopedManager lock(*this);
    // The manager mutex is held throughout a read and is recursive, so a read file seen here
    // belongs to this same thread: the call comes from inside a read.
    if (m_CurrentReadFile != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectFromDisk(instanceID);
    if (object != nullptr)
        IntegratePendingObjects();
    return object;
}

// Leaves the object in the pending table; integrating it is up to the caller. Returns null for an
// id without an identifier or an object its file no longer offers.
Object* PersistentManager::LoadObjectFromDisk(int32_t instanceID)
{
    ScopedManager lock(*this);
    {
        PendingLock pending(*this);
        // An entry that is merely a placeholder does not count: it falls through and gets read
        // now.
        if (PendingEntry* entry = m_Pending.Find(instanceID); entry != nullptr && entry->loadRequested)
            return entry->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    return ReadObjectFromFile(instanceID, identifier, nullptr, true);
}

// The answer depends on whether a read is under way. Inside one, the object is at most produced
// and its data follows later, which keeps reads from nesting; outside one, it is read at once.
Object* PersistentManager::ReadObjectThreaded(int32_t instanceID)
{
    if (Object* live = FindInMap(instanceID))
        return live;
    ScopedManager lock(*this);
    if (m_CurrentReadFile != -1)
        return GetOrCreateObjectThreaded(instanceID);
    return LoadObjectFromDisk(instanceID);
}

// Null means the object cannot be loaded: the index is out of range, the file did not open, the
// file lacks the object, or the object was destroyed through MakeObjectUnpersistent and stays
// hidden although its data is still in the file.
SerializedFile* PersistentManager::GetFileIfObjectPresent(int fileIndex, int64_t pathID)
{
    ScopedManager lock(*this);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= GetFileSlotCount())
        return nullptr;
    FileSlot& slot = OpenFileSlot(fileIndex);
    if (slot.file == nullptr || !slot.file->HasObject(pathID) || IsDestroyed(slot, pathID))
        return nullptr;
    return slot.file;
}

// Produces the object or finds its entry, reads its data and marks it completed. An object that is
// live or completed already is returned without a second read, so a duplicate request in a batch
// costs a lookup.
Object* PersistentManager::ReadObjectFromFile(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* file, bool persistent)
{
    ScopedManager lock(*this);
    if (file == nullptr)
        file = GetFileIfObjectPresent(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    Object* live = nullptr;
    PendingEntry* entry = ProduceOrFindPending(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID, true, &live);
    // Without an entry, `live` tells the two cases apart: the object integrated in the meantime,
    // or null when production failed.
    if (entry == nullptr)
        return live;
    // The entry may move while the object reads (the table can grow): keep the object only.
    Object* object = entry->object;
    if (entry->completed)
        return object;
    const TypeTree* storedTree = nullptr;
    bool readWithTypeTree = false;
    // References inside the object's data are relative to its file, so the index must be set
    // before the read. It goes back to -1 afterwards because LoadObject and ReadObjectThreaded
    // take any other value as a read in progress.
    m_CurrentReadFile = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, 1, persistent, &storedTree, &readWithTypeTree, *object);
    m_CurrentReadFile = -1;
    MarkPendingLoaded(instanceID, storedTree, readWithTypeTree);
    return object;
}

// Call with the manager mutex held: production may change the current read file. The returned
// pointer is good until the table next changes, so take the object out of it early.
PersistentManager::PendingEntry* PersistentManager::ProduceOrFindPending(SerializedFile& file, int fileIndex, int64_t pathID, int32_t instanceID, bool loadRequested, Object** live)
{
    PendingLock lock(*this);
    if (PendingEntry* entry = m_Pending.Find(instanceID))
    {
        // The flag is raised here and not lowered again: a plain reference to an object already
        // requested must not turn it back into a placeholder.
        if (loadRequested)
            entry->loadRequested = true;
        return entry;
    }
    // The main thread integrates completed objects while a load still reads (textures, clips,
    // meshes and audio go early): an object leaves this table and enters the id map in one step
    // under the pending lock. A caller that looked in the map before that step must get the live
    // object here; producing it again would make a second object with its id, which the map
    // refuses and nobody owns.
    if (Object* object = FindInMap(instanceID))
    {
        if (live != nullptr)
            *live = object;
        return nullptr;
    }
    // Produced before the entry is inserted, so a failed production leaves no empty entry behind.
    Object* object = ProduceObject(file, fileIndex, pathID, instanceID);
    if (object == nullptr)
        return nullptr;
    const uint32_t before = m_Pending.Size();
    PendingEntry& entry = m_Pending.FindOrInsert(instanceID);
    // Production entered it already (it cannot, short of a fault elsewhere): keep that entry.
    if (m_Pending.Size() == before)
        return &entry;
    entry.object = object;
    entry.loadRequested = loadRequested;
    return &entry;
}

// Creates the object without reading its data. For a MonoBehaviour the script is attached here,
// ahead of the read. Null, with an error logged, when the type is missing or cannot be produced;
// null without one when the file has no creation info.
Object* PersistentManager::ProduceObject(SerializedFile& file, int fileIndex, int64_t pathID, int32_t instanceID)
{
    const TypeRecord* type = nullptr;
    SerializedFile::ScriptTypeEntry script{-1, 0};
    MemLabelId label = file.GetMemoryLabel();
    if (!file.GetObjectCreationInfo(pathID, type, script, label))
        return nullptr;
    Object* object = type != nullptr ? Object::Produce(type, type, instanceID, label, kCreateObjectFromLoadingThread) : nullptr;
    if (object == nullptr)
    {
        if (type == nullptr)
            ErrorString("Could not produce class with NULL type.");
        else
            ErrorString(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.", type->persistentTypeID));
        return nullptr;
    }
    // A local identifier of 0 means that the object has no script.
    if (script.localIdentifierInFile != 0)
    {
        // Production can happen in the middle of another object's read, so the read file is saved
        // and put back. If an object of file 2 refers to one in file 5, the index goes 2, 5, 2;
        // without the last step the rest of the outer read would resolve its references against
        // the wrong file.
        const int previous = m_CurrentReadFile;
        m_CurrentReadFile = fileIndex;
        LocalSerializedObjectIdentifier local;
        local.localSerializedFileIndex = script.localFileIndex;
        local.localIdentifierInFile = script.localIdentifierInFile;
        int32_t scriptID = 0;
        {
            // The script is only looked for here; the behaviour's own read names it again.
            PlaceholderResolutionScope noPlaceholders(*this, false);
            scriptID = LocalSerializedObjectIdentifierToInstanceID(local);
        }
        m_CurrentReadFile = previous;
        // The script may itself still be pending, so the table is searched before the id map. If
        // neither has it, the behaviour is set up with the script's id and a null object.
        Object* scriptObject = FindPendingObject(scriptID);
        if (scriptObject == nullptr)
            scriptObject = FindInMap(scriptID);
        if (object->IsDerivedFrom(&ClassType::MonoBehaviour))
            GetPersistentScripting().SetupBehaviourScript(*object, scriptID, scriptObject);
    }
    return object;
}

// Second half of a read. The loading-thread callback runs before `completed` is set, so
// TryIntegrateCompletedObject cannot hand the main thread an object whose callback has not run.
void PersistentManager::MarkPendingLoaded(int32_t instanceID, const TypeTree* storedTypeTree, bool readWithTypeTree)
{
    PendingLock lock(*this);
    PendingEntry* entry = m_Pending.Find(instanceID);
    if (entry == nullptr)
        return;
    entry->object->AfterLoadOnLoadingThread();
    // AfterLoadOnLoadingThread may have added entries: look the entry up again.
    entry = m_Pending.Find(instanceID);
    entry->storedTypeTree = storedTypeTree;
    entry->readWithTypeTree = readWithTypeTree;
    entry->completed = true;
}

// Gives a reference something to point at without reading it. A new entry has `loadRequested`
// false, which makes it a placeholder that ReadPlaceholders picks up later.
Object* PersistentManager::GetOrCreateObjectThreaded(int32_t instanceID)
{
    if (Object* live = FindInMap(instanceID))
        return live;
    ScopedManager lock(*this);
    if (Object* pending = FindPendingObject(instanceID))
        return pending;
    SerializedObjectIdentifier identifier;
    if (!m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetFileIfObjectPresent(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    Object* live = nullptr;
    // The live object is looked for again in here, under the pending mutex, because it may have
    // been integrated since the check at the top.
    PendingEntry* entry = ProduceOrFindPending(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID, false, &live);
    return entry != nullptr ? entry->object : live;
}

// Unlike FindPendingObject, gives null for placeholders and for an object whose read has not
// finished.
Object* PersistentManager::FindCompletedObject(int32_t instanceID)
{
    PendingLock lock(*this);
    PendingEntry* entry = m_Pending.Find(instanceID);
    return entry != nullptr && entry->completed ? entry->object : nullptr;
}

bool PersistentManager::TryIntegrateCompletedObject(int32_t instanceID, Object** integrated)
{
    if (integrated != nullptr)
        *integrated = nullptr;
    if (!m_PendingMutex.TryLock())
        return false;
    Object* object = nullptr;
    PendingEntry* entry = m_Pending.Find(instanceID);
    if (entry != nullptr && entry->completed && entry->object != nullptr)
    {
        object = entry->object;
        m_Pending.Erase(instanceID);
        // Registration happens while the pending mutex is still held, so a loading thread that
        // resolves this id meanwhile cannot miss the object in both places and produce a second
        // one.
        LockObjectCreation();
        Object::RegisterInstanceIDNoLock(object);
        UnlockObjectCreation();
    }
    // AfterLoad runs after the release, so a loading thread is not kept out of the table while it
    // works.
    m_PendingMutex.Unlock();
    if (object != nullptr)
        object->AfterLoad(3);
    if (integrated != nullptr)
        *integrated = object;
    return true;
}

Object* PersistentManager::FindPendingObject(int32_t instanceID)
{
    PendingLock lock(*this);
    PendingEntry* entry = m_Pending.Find(instanceID);
    return entry != nullptr ? entry->object : nullptr;
}

// Pending ids are zeroed in place rather than removed, so the array stays parallel to the caller's
// others: with 12 pending, {10, 12, 14} becomes {10, 0, 14}. ReadRequests skips the zeros.
// Placeholders are zeroed too; ReadPlaceholders reads them at the end of the batch.
void PersistentManager::FilterAlreadyLoaded(int32_t* ids, size_t count)
{
    {
        PendingLock lock(*this);
        for (size_t i = 0; i < count; ++i)
        {
            if (ids[i] != 0 && m_Pending.Find(ids[i]) != nullptr)
                ids[i] = 0;
        }
    }
    LockObjectCreation();
    Object::ClearLoadedInstanceIDs(ids, static_cast<int>(count));
    UnlockObjectCreation();
}

// Works in rounds. If A is read and names B and C, the next round reads B and C, and the one after
// finds nothing and stops. A read raises `loadRequested`, so no object is picked twice. An abort
// leaves the remaining placeholders in the table.
void PersistentManager::ReadPlaceholders()
{
    ScopedManager lock(*this);
    while (!m_Abort.load(std::memory_order_relaxed))
    {
        std::vector<int32_t> placeholders;
        {
            PendingLock pending(*this);
            // Ids are copied out first, because the reads below add entries to the table.
            m_Pending.ForEach([&](int32_t id, PendingEntry& entry) {
                if (!entry.loadRequested)
                    placeholders.push_back(id);
            });
        }
        if (placeholders.empty())
            break;
        std::vector<LoadRequest> requests;
        std::vector<int32_t> unreadable;
        for (int32_t id : placeholders)
        {
            SerializedObjectIdentifier identifier;
            if (m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(id, identifier))
                requests.push_back({identifier, id});
            else
                unreadable.push_back(id);
        }
        // Sorted by file, then by local identifier, so each file's objects are read together and
        // in ascending order.
        std::sort(requests.begin(), requests.end());
        size_t read = 0;
        // Reading a placeholder may name further objects: they become placeholders too.
        PlaceholderResolutionScope resolve(*this, true);
        for (const LoadRequest& request : requests)
        {
            if (m_Abort.load(std::memory_order_relaxed))
                return;
            if (ReadObjectFromFile(request.instanceID, request.identifier, nullptr, true) != nullptr)
                ++read;
            else
                unreadable.push_back(request.instanceID);
        }
        // A placeholder that cannot be read now never will be in this batch: drop it, or the
        // loop would find it again for ever.
        for (int32_t id : unreadable)
        {
            Object* object = nullptr;
            {
                PendingLock pending(*this);
                PendingEntry* entry = m_Pending.Find(id);
                // Skipped if the entry has gone or has been requested since; such an object is not
                // this loop's to delete.
                if (entry == nullptr || entry->loadRequested)
                    continue;
                object = entry->object;
                m_Pending.Erase(id);
            }
            DeleteObjectWithoutUnpersist(object);
        }
        // With nothing read, no new placeholders can have been named, so another round would bring
        // nothing.
        if (read == 0)
            break;
    }
}

void PersistentManager::IntegratePendingObjects()
{
    ScopedManager lock(*this);
    PendingLock pending(*this);
    // Entries added while a round integrates would otherwise be left behind, so the table is
    // checked again after each one. An abort ends the loop with the rest still pending.
    while (m_Pending.Size() != 0)
    {
        ReadPlaceholders();
        if (m_Abort.load(std::memory_order_relaxed))
            break;
        IntegrateAllPending();
    }
}

// Takes every entry without looking at `completed`, so reading the placeholders has to come before
// this call.
void PersistentManager::IntegrateAllPending()
{
    // Taken out of the table and sorted by id first: the queues then fill in the order they
    // integrate in (no sort of their own), and the objects are visited in the order they were
    // produced rather than the table's.
    struct Taken
    {
        int32_t instanceID;
        Object* object;
    };
    dynamic_array<Taken> taken(kMemTempAlloc);
    {
        PendingLock pending(*this);
        taken.reserve(m_Pending.Size());
        // Copying and clearing happen under one lock, so an entry added by another thread cannot
        // fall between the two and be lost.
        m_Pending.ForEach([&](int32_t id, PendingEntry& entry) { taken.push_back({id, entry.object}); });
        m_Pending.Clear();
    }
    InstanceIDSort::Sort(taken.data(), taken.size(), [](const Taken& item) { return item.instanceID; });
    LoadIntegrationQueues queues(kMemTempAlloc);
    for (const Taken& item : taken)
        queues.Add(*item.object);
    // The whole batch is registered before any of it is integrated, so that objects referring to
    // each other can be found by id whatever their order.
    queues.RegisterAll();
    queues.IntegrateSortedByID(3);
}

void PersistentManager::ReadRequests(std::vector<LoadRequest>& requests, LoadProgress* progress, bool persistent)
{
    for (const LoadRequest& request : requests)
    {
        if (m_Abort.load(std::memory_order_relaxed))
            break;
        if (progress != nullptr)
        {
            // Skipped requests advance the progress too, as the total includes them. With total 4
            // and scale 0.9, the third request stores 3 * 0.9 / 4 = 0.675. With total 0, `done`
            // stays 0 and 1.0 is stored instead of dividing by zero.
            progress->done = std::min(progress->done + 1.0f, progress->total);
            if (progress->progress != nullptr)
                progress->progress->store(progress->total == 0.0f ? 1.0f : progress->done * progress->scale / progress->total,
                    std::memory_order_relaxed);
        }
        if (request.instanceID == 0 || request.identifier.serializedFileIndex < 0)
            continue;
        Object* object = ReadObjectFromFile(request.instanceID, request.identifier, nullptr, persistent);
        if (object != nullptr && progress != nullptr)
        {
            // Callbacks see the object before this load integrates it, and also get objects that
            // were already completed or live.
            for (const auto& callback : progress->callbacks)
                callback.first(object, callback.second);
        }
    }
}

void PersistentManager::LoadObjectsThreaded(const int32_t* ids, size_t count, LoadProgress* progress, bool sort)
{
    if (count == 0)
        return;
    ScopedManager lock(*this);
    // The filter writes zeros into the array it is given, so it works on a copy of the caller's
    // ids.
    std::vector<int32_t> copy(ids, ids + count);
    FilterAlreadyLoaded(copy.data(), copy.size());
    std::vector<LoadRequest> requests;
    requests.reserve(count);
    for (int32_t id : copy)
    {
        SerializedObjectIdentifier identifier;
        // Ids that are filtered out or unknown become blank requests rather than being dropped, so
        // the request count still matches the progress total.
        if (id == 0 || !m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(id, identifier))
            requests.push_back({SerializedObjectIdentifier{}, 0});
        else
            requests.push_back({identifier, id});
    }
    // Blank requests have file index -1 and move to the front. Without `sort`, the caller's order
    // is kept.
    if (sort)
        std::stable_sort(requests.begin(), requests.end());
    {
        PendingLock pending(*this);
        m_Pending.Reserve(m_Pending.Size() + static_cast<uint32_t>(count));
    }
    {
        // Objects read later in the batch are referenced through placeholders.
        PlaceholderResolutionScope resolve(*this, true);
        ReadRequests(requests, progress, true);
    }
    ReadPlaceholders();
}

// Ids come from a preallocated range or from the maps, and are written to `ids` when the caller
// supplies it. True means that the path got no index or its file did not open; an aborted load
// still returns false.
bool PersistentManager::LoadFileCompletelyThreaded(const core::string& path, int64_t* pathIDs, int32_t* ids, int count, bool preallocate, LoadProgress* progress)
{
    ScopedManager lock(*this);
    const int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex < 0 || OpenFileSlot(fileIndex).file == nullptr)
        return true;
    std::vector<int64_t> listed;
    std::vector<int32_t> listedIDs;
    // The caller's arrays are not used in this case and may be null; local lists stand in for
    // them.
    if (count == -1)
    {
        ListObjectsOfFile(path, listed);
        count = static_cast<int>(listed.size());
        listedIDs.assign(listed.size(), 0);
        pathIDs = listed.data();
        ids = listedIDs.data();
        if (progress != nullptr)
            progress->total += static_cast<float>(count);
    }
    if (count <= 0)
    {
        ReadPlaceholders();
        return false;
    }
    int64_t largest = 0;
    bool negative = false;
    for (int i = 0; i < count; ++i)
    {
        largest = std::max(largest, pathIDs[i]);
        negative = negative || pathIDs[i] < 0;
    }
    // The range must fit the positive ids; otherwise the maps serve the whole file.
    const int64_t counter = m_InstanceIDs.GetCounter();
    if (preallocate && (negative || counter + 2 + 2 * largest > INT32_MAX))
        preallocate = false;
    if (preallocate)
    {
        // An id is computed straight from the path id. With the counter at 100 and a largest path
        // id of 50, the range is 102 to 202 and path id 7 gets 116. Gaps between path ids use up
        // ids as well.
        const int32_t first = static_cast<int32_t>(counter + 2);
        const int32_t last = static_cast<int32_t>(first + 2 * largest);
        // The counter moves past the range before anything is read, so ids handed out during the
        // load cannot fall inside it.
        m_InstanceIDs.SetCounter(last);
        m_InstanceIDs.SetPreallocatedRange(first, last, fileIndex);
        for (int i = 0; i < count; ++i)
            ids[i] = static_cast<int32_t>(first + 2 * pathIDs[i]);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            ids[i] = m_InstanceIDs.SerializedObjectIdentifierToInstanceID({fileIndex, pathIDs[i]});
        // These identifiers may have had ids before, so their objects may be loaded or pending
        // already; those ids become 0 and are not read again.
        FilterAlreadyLoaded(ids, static_cast<size_t>(count));
    }
    std::vector<LoadRequest> requests;
    requests.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        requests.push_back({SerializedObjectIdentifier{fileIndex, pathIDs[i]}, ids[i]});
    {
        // The batch's entries go in without the table growing on the way.
        PendingLock pending(*this);
        m_Pending.Reserve(m_Pending.Size() + static_cast<uint32_t>(count));
    }
    {
        PlaceholderResolutionScope resolve(*this, true);
        // Preallocated objects are read as not persistent: their range is cleared below, and with
        // it the link from id to file.
        ReadRequests(requests, progress, !preallocate);
    }
    ReadPlaceholders();
    // Cleared after the placeholders are read, since they too find their place in the file through
    // the range.
    if (preallocate)
        m_InstanceIDs.ClearPreallocatedRange();
    return false;
}

// Ids come from the maps here, so objects loaded earlier are skipped and new ones keep their link
// to the file. The integration takes the whole pending table, not just this file's objects.
bool PersistentManager::LoadFileCompletely(const core::string& path)
{
    ScopedManager lock(*this);
    const bool failed = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
    IntegrateAllPending();
    return failed;
}

// Moves the given objects from the table to the caller's queues; ids that are not pending are
// ignored. Once erased here an object is no longer found as pending, so the caller has to register
// and integrate it.
void PersistentManager::TakePendingIntoQueues(const int32_t* ids, size_t count, LoadIntegrationQueues& queues)
{
    PendingLock lock(*this);
    for (size_t i = 0; i < count; ++i)
    {
        PendingEntry* entry = m_Pending.Find(ids[i]);
        if (entry == nullptr)
            continue;
        if (entry->object != nullptr)
            queues.Add(*entry->object);
        m_Pending.Erase(ids[i]);
    }
}

// The queues serve just to work out the order: nothing is integrated and the table stays as it
// was. Ids are appended to whatever the list already holds.
void PersistentManager::ListPendingInQueueOrder(std::vector<int32_t>& ids)
{
    PendingLock lock(*this);
    LoadIntegrationQueues queues(kMemTempAlloc);
    m_Pending.ForEach([&](int32_t, PendingEntry& entry) { queues.Add(*entry.object); });
    for (int i = 0; i < LoadIntegrationQueues::kQueueCount; ++i)
    {
        for (const LoadIntegrationQueues::Item& item : queues.GetQueue(i))
            ids.push_back(item.instanceID);
    }
}

// Reads into the existing object, which therefore needs no pending entry of its own and keeps its
// instance id and address. False, with an error logged, when it has no identifier or its file no
// longer offers it.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    ScopedManager lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(object.GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
        return false;
    }
    SerializedFile* file = GetFileIfObjectPresent(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    m_CurrentReadFile = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, object);
    object.AfterLoadOnLoadingThread();
    // Reset before AfterLoad, which may load other objects: LoadObject refuses while a read file
    // is set.
    m_CurrentReadFile = -1;
    {
        ScriptingThreadLocalClearScope clear;
        object.AfterLoad(3);
    }
    // Brings in objects that the reload left in the pending table.
    IntegratePendingObjects();
    return true;
}

// May open the file to find out. An object destroyed through MakeObjectUnpersistent counts as not
// stored.
bool PersistentManager::IsObjectStoredOnDisk(int32_t instanceID)
{
    ScopedManager lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    return GetFileIfObjectPresent(identifier.serializedFileIndex, identifier.localIdentifierInFile) != nullptr;
}

// Cuts the link between an id and its file; it works for objects that are not loaded as well. In
// other modes than 1 the stored object can still be loaded later, under a new id.
void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int mode)
{
    Object* live = FindInMap(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    ScopedManager lock(*this);
    SerializedObjectIdentifier identifier;
    if (m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        if (mode == 1 && identifier.serializedFileIndex >= 0 && static_cast<size_t>(identifier.serializedFileIndex) < m_Slots.size())
        {
            FileSlot& slot = m_Slots[static_cast<size_t>(identifier.serializedFileIndex)];
            if (!slot.destroyed)
                slot.destroyed = std::make_unique<std::vector<int64_t>>();
            // Removing the id is not enough to destroy: the next reference to the same identifier
            // would get a fresh id and load the object again. GetFileIfObjectPresent checks this
            // list and turns such loads away.
            slot.destroyed->push_back(identifier.localIdentifierInFile);
        }
        m_InstanceIDs.Remove(instanceID);
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}
