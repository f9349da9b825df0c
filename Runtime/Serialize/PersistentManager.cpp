/*
 * Ties instance ids to objects in serialized files and opens those files on demand. A path becomes
 * a file index, which selects a name, a file slot and a pair of reference maps, while the
 * instance-id table pairs file index and path id with an id. Queries go from an id through the
 * table to a slot, where OpenFileSlot reads the file if none is open. The manager mutex covers
 * table and slots; pending entries and the keep-open set have their own mutexes. Constructing the
 * path-name manager also installs it as the process-wide one.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
PersistentManager* s_PersistentManager = nullptr;

// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 sequences, pass
// unchanged.
core::string AsciiLowercase(const core::string& text)
{
    core::string lower(text);
    for (size_t i = 0; i < lower.size(); ++i)
    {
        const char c = lower[i];
        if (c >= 'A' && c <= 'Z')
            lower[i] = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool IsBuiltinResourcesName(const core::string& name)
{
    const core::string lower = AsciiLowercase(name);
    return lower == "library/ondrel default resources" || lower == "library/ondrel editor resources";
}

int AwakeQueueOrder(const Object& object)
{
    return GetIntegrationQueueIndex(object);
}
}

// ---- instance-id table -------------------------------------------------------------------------

bool InstanceIDTable::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const
{
    // Ids in the preallocated range are computed and need no map entry: with a first id of 1000,
    // id 1006 is path id 3. Widening to 64 bits keeps the subtraction from overflowing.
    if (InPreallocatedRange(instanceID))
    {
        identifier = {m_PreallocatedFile, (static_cast<int64_t>(instanceID) - m_PreallocatedFirst) / 2};
        return true;
    }
    const auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
    {
        identifier = SerializedObjectIdentifier();
        return false;
    }
    identifier = found->second;
    return true;
}

// Returns the known id of an identifier or assigns the next one, so asking is enough to enter an
// object in the table. File index -1 gives 0, the id of no object.
int32_t InstanceIDTable::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    // Only path ids inside the range map into it; the file's other objects use the maps.
    if (identifier.serializedFileIndex == m_PreallocatedFile && identifier.localIdentifierInFile >= 0 &&
        identifier.localIdentifierInFile <= (static_cast<int64_t>(m_PreallocatedLast) - m_PreallocatedFirst) / 2)
        return static_cast<int32_t>(m_PreallocatedFirst + 2 * identifier.localIdentifierInFile);
    // The last id that fits is still handed out: at INT32_MAX - 2 the counter can move once more,
    // to INT32_MAX. After that, known identifiers are still answered and only new ones fail.
    if (m_Counter > INT32_MAX - 2)
    {
        const auto found = m_IdentifierToID.find(identifier);
        if (found != m_IdentifierToID.end())
            return found->second;
        // Wrapping would hand out the negative ids of run-time objects.
        ErrorString("The persistent manager has run out of instance ids; the object cannot be given one.");
        return 0;
    }
    // A file's objects are entered in path-id order, each beyond every identifier known so far:
    // such an identifier is new and goes at the end without a search.
    if (m_IdentifierToID.empty() || std::prev(m_IdentifierToID.end())->first < identifier)
    {
        m_Counter += 2;
        m_IdentifierToID.emplace_hint(m_IdentifierToID.end(), identifier, m_Counter);
        m_IDToIdentifier.emplace_hint(m_IDToIdentifier.end(), m_Counter, identifier);
        return m_Counter;
    }
    // One lookup both finds a known identifier and places a new one.
    const auto placed = m_IdentifierToID.try_emplace(identifier, m_Counter + 2);
    if (!placed.second)
        return placed.first->second;
    // The counter moves only when the identifier was new; a mere lookup uses up no id. Since it
    // only rises here, the new id belongs at the end of the id map.
    m_Counter += 2;
    m_IDToIdentifier.emplace_hint(m_IDToIdentifier.end(), m_Counter, identifier);
    return m_Counter;
}

void InstanceIDTable::Remove(int32_t instanceID)
{
    const auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
        return;
    // Both maps must lose the pair, and this one goes first because its key is read from the entry
    // erased next. The counter does not go back, so an identifier asked for again later gets a new
    // id.
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

// Sets the range for one file; ids step by two, so first 1000 and last 1010 cover path ids 0 to 5.
void InstanceIDTable::SetPreallocatedRange(int32_t first, int32_t last, int32_t fileIndex)
{
    m_PreallocatedFirst = first;
    m_PreallocatedLast = last;
    m_PreallocatedFile = fileIndex;
}

// ---- manager -----------------------------------------------------------------------------------

struct PersistentManager::ManagerLock
{
    // Holds the manager mutex for a scope. Locked methods call other locked methods, as
    // GetLoadOrderInfo calls GetSerializedClassOfInstanceID, so the mutex has to let its owner
    // lock it again.
    explicit ManagerLock(PersistentManager& manager) : m_Manager(manager) { m_Manager.LockManagerMutex(); }
    ~ManagerLock() { m_Manager.m_ManagerMutex.Unlock(); }
    PersistentManager& m_Manager;
};

PersistentManager::PersistentManager(MemLabelId label) : m_Label(label), m_Pending(label) {}

PersistentManager::~PersistentManager()
{
    // Objects read but never integrated (a shutdown during a load) belong to nobody else.
    std::vector<Object*> pendingObjects;
    // The pointers are copied out under the pending mutex and the objects deleted after it is
    // released, so no object is destroyed while that mutex is held.
    m_PendingMutex.Lock();
    m_Pending.ForEach([&](int32_t, PendingEntry& entry) {
        if (entry.object != nullptr)
            pendingObjects.push_back(entry.object);
    });
    m_Pending.Clear();
    m_PendingMutex.Unlock();
    for (Object* object : pendingObjects)
        DeleteObjectWithoutUnpersist(object);

    m_ManagerMutex.Lock();
    for (size_t i = 0; i < m_Slots.size(); ++i)
        ReleaseSlot(i, true);
    m_ManagerMutex.Unlock();
}

void PersistentManager::LockManagerMutex()
{
    // The assertion comes before the lock, so a thread that must not take the mutex is reported
    // before it can block on it.
    AssertPersistentManagerLockAllowed();
    m_ManagerMutex.Lock();
}

void PersistentManager::LockManager()
{
    LockManagerMutex();
}

void PersistentManager::UnlockManager()
{
    m_ManagerMutex.Unlock();
}

// The three lists share the file index and must grow together. Growing can move the slots, so a
// FileSlot reference taken before this call must not be used after it.
void PersistentManager::AddFileSlot()
{
    m_Slots.emplace_back();
    m_LocalToGlobal.emplace_back();
    m_GlobalToLocal.emplace_back();
}

void PersistentManager::ReleaseSlot(size_t index, bool freeDestroyedList)
{
    FileSlot& slot = m_Slots[index];
    if (slot.file != nullptr)
    {
        slot.file->Release();
        slot.file = nullptr;
    }
    // A kept list still hides destroyed objects when the file is opened again. The slot itself and
    // its index remain in either case, so identifiers naming this file keep their meaning.
    if (freeDestroyedList)
        slot.destroyed.reset();
    m_LocalToGlobal[index].clear();
    m_GlobalToLocal[index].clear();
}

bool PersistentManager::IsDestroyed(const FileSlot& slot, int64_t pathID) const
{
    return slot.destroyed && std::find(slot.destroyed->begin(), slot.destroyed->end(), pathID) != slot.destroyed->end();
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier)
{
    ManagerLock lock(*this);
    return m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

int32_t PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    ManagerLock lock(*this);
    return m_InstanceIDs.SerializedObjectIdentifierToInstanceID(identifier);
}

int32_t PersistentManager::PathAndPathIDToInstanceID(const core::string& path, int64_t pathID)
{
    ManagerLock lock(*this);
    const int fileIndex = InsertPathNameInternal(path, true);
    return m_InstanceIDs.SerializedObjectIdentifierToInstanceID({fileIndex, pathID});
}

// Resolves a reference relative to the file being read. Path id 0 is the null reference, and local
// file 0 is the current file itself; other local files go through the map that OpenFileSlot
// filled. A local index missing from that map gives 0.
int32_t PersistentManager::LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    ManagerLock lock(*this);
    if (local.localIdentifierInFile == 0)
        return 0;
    int fileIndex = m_CurrentReadFile;
    if (local.localSerializedFileIndex != 0)
    {
        if (m_CurrentReadFile < 0 || static_cast<size_t>(m_CurrentReadFile) >= m_LocalToGlobal.size())
            return 0;
        const auto& map = m_LocalToGlobal[static_cast<size_t>(m_CurrentReadFile)];
        const auto found = map.find(local.localSerializedFileIndex);
        if (found == map.end())
            return 0;
        fileIndex = found->second;
    }
    const int32_t instanceID = m_InstanceIDs.SerializedObjectIdentifierToInstanceID({fileIndex, local.localIdentifierInFile});
    // In this mode the referenced object is also fetched or created at once, with the manager
    // mutex still held.
    if (instanceID != 0 && m_ResolvePlaceholders)
        GetOrCreateObjectThreaded(instanceID);
    return instanceID;
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& local)
{
    ManagerLock lock(*this);
    // Cleared first, so that each early return below leaves a null reference.
    local = LocalSerializedObjectIdentifier();
    SerializedObjectIdentifier identifier;
    if (instanceID == 0 || !m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    if (m_CurrentWriteFile < 0 || static_cast<size_t>(m_CurrentWriteFile) >= m_Slots.size() || m_Slots[static_cast<size_t>(m_CurrentWriteFile)].file == nullptr)
    {
        ErrorString("A reference can only be written while a serialized file is being written.");
        return;
    }
    const size_t written = static_cast<size_t>(m_CurrentWriteFile);
    auto& globalToLocal = m_GlobalToLocal[written];
    const auto found = globalToLocal.find(identifier.serializedFileIndex);
    int32_t localIndex = 0;
    if (found != globalToLocal.end())
        localIndex = found->second;
    else
    {
        // The first reference to another file adds it to the written file's externals. Recording
        // the index in both maps lets later references reuse it instead of adding the file twice.
        localIndex = m_Slots[written].file->AddExternal(PathIDToFileIdentifier(identifier.serializedFileIndex));
        globalToLocal[identifier.serializedFileIndex] = localIndex;
        m_LocalToGlobal[written][localIndex] = identifier.serializedFileIndex;
    }
    local.localSerializedFileIndex = localIndex;
    local.localIdentifierInFile = identifier.localIdentifierInFile;
}

// Returns the slot with its file open if possible. The file stays null when the name is unknown,
// nothing exists at the path or reading fails, so callers must check it; a later call then tries
// again. The caller must hold the manager mutex.
PersistentManager::FileSlot& PersistentManager::OpenFileSlot(int fileIndex)
{
    FileSlot& slot = m_Slots[static_cast<size_t>(fileIndex)];
    if (slot.file != nullptr)
        return slot;
    const core::string name = PathIDToPathName(fileIndex);
    if (name.empty())
        return slot;
    core::string resolved;
    // Remapped paths are registered lower-cased ("library/ondrel default resources"); the built-in
    // resource table names its file "Library/ondrel default resources".
    auto remapped = m_PathRemap.find(name);
    if (remapped == m_PathRemap.end())
        remapped = m_PathRemap.find(AsciiLowercase(name));
    if (remapped != m_PathRemap.end())
        resolved = remapped->second;
    else if (FileSystem* fileSystem = GetFileSystemPtr())
        resolved = fileSystem->ToAbsolute(name.c_str());
    else
        resolved = name;
    if (!IsFileCreated(resolved))
        return slot;

    const uint32_t options = IsBuiltinResourcesName(name) ? static_cast<uint32_t>(kSerializedFileBuiltinResources) : 0u;
    SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ResourceImageGroup group;
    const char* const extensions[] = {"resG", "res", "resS"};
    for (int i = 0; i < 2; ++i)
    {
        // The extension is appended to the whole name: data.assets is looked up with
        // data.assets.resG and data.assets.res.
        const core::string companion = resolved + "." + extensions[i];
        if (IsFileCreated(companion))
            group.resourceImages[i] = ONDREL_NEW(ResourceImage, kMemResource)(companion);
    }
    const int result = file->InitializeRead(resolved, group, kCacheBlockSize, false, options);
    // Stored for failures too, because GetLoadError builds its message from it.
    slot.loadResult = result;
    if (result != 0)
    {
        file->Release();
        return slot;
    }
    slot.file = file;
    slot.highestPathID = std::max(slot.highestPathID, file->GetHighestPathID());
    const std::vector<FileIdentifier>& externals = file->GetExternals();
    // Externals count from 1 because 0 means the file itself: with externals A and B, local 1 is A
    // and local 2 is B. They only get an index and a slot here and are not opened, so files that
    // refer to each other cause no endless recursion.
    for (size_t n = 1; n <= externals.size(); ++n)
    {
        const int global = InsertPathName(externals[n - 1], true);
        // The slot vectors may have grown: index them again.
        m_LocalToGlobal[static_cast<size_t>(fileIndex)][static_cast<int32_t>(n)] = global;
        m_GlobalToLocal[static_cast<size_t>(fileIndex)][global] = static_cast<int32_t>(n);
    }
    // Written after the loop, so the file's own index maps to 0 even if its externals name it too.
    m_LocalToGlobal[static_cast<size_t>(fileIndex)][0] = fileIndex;
    m_GlobalToLocal[static_cast<size_t>(fileIndex)][fileIndex] = 0;
    return m_Slots[static_cast<size_t>(fileIndex)];
}

// Takes no lock itself; the caller holds the manager mutex, as ListObjectsAndClassesOfFile does.
// The pointer is good only until the slot is released.
SerializedFile* PersistentManager::GetSerializedFile(const core::string& path)
{
    const int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex < 0)
        return nullptr;
    return OpenFileSlot(fileIndex).file;
}

// May open the file to find the class. An id the table does not know, or a file that cannot be
// opened, gives null.
const TypeRecord* PersistentManager::GetSerializedClassOfInstanceID(int32_t instanceID)
{
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier) || identifier.serializedFileIndex < 0 ||
        static_cast<size_t>(identifier.serializedFileIndex) >= m_Slots.size())
        return nullptr;
    SerializedFile* file = OpenFileSlot(identifier.serializedFileIndex).file;
    return file != nullptr ? file->GetClassOfObject(identifier.localIdentifierInFile) : nullptr;
}

void PersistentManager::GetSerializedClassesOfInstanceIDs(const std::vector<int32_t>& ids, std::vector<const TypeRecord*>& classes, std::vector<SerializedObjectIdentifier>& identifiers)
{
    ManagerLock lock(*this);
    for (int32_t id : ids)
    {
        SerializedObjectIdentifier identifier;
        // The result can be ignored because a failed lookup resets the identifier. Each id thus
        // adds one entry to both lists, which keeps them parallel even for unknown ids.
        m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(id, identifier);
        classes.push_back(GetSerializedClassOfInstanceID(id));
        identifiers.push_back(identifier);
    }
}

// Fills arrays supplied by the caller, which need room for count entries each. Unknown ids get a
// null type and the default location, so positions match the input.
void PersistentManager::GetLoadOrderInfo(const int32_t* instanceIDs, size_t count, const TypeRecord** types, SerializedObjectLocation* locations)
{
    ManagerLock lock(*this);
    for (size_t i = 0; i < count; ++i)
    {
        SerializedObjectIdentifier identifier;
        m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceIDs[i], identifier);
        locations[i].fileIndex = identifier.serializedFileIndex;
        locations[i].pathID = identifier.localIdentifierInFile;
        types[i] = GetSerializedClassOfInstanceID(instanceIDs[i]);
    }
}

void PersistentManager::ListObjectsOfFile(const core::string& path, std::vector<int64_t>& pathIDs)
{
    ManagerLock lock(*this);
    const int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex < 0)
        return;
    FileSlot& slot = OpenFileSlot(fileIndex);
    if (slot.file == nullptr)
        return;
    // Only the part appended below is filtered for destroyed objects; path ids the caller already
    // had in the list stay untouched.
    const size_t first = pathIDs.size();
    slot.file->ListProducibleObjects(pathIDs);
    if (slot.destroyed)
        pathIDs.erase(std::remove_if(pathIDs.begin() + static_cast<ptrdiff_t>(first), pathIDs.end(), [&](int64_t id) { return IsDestroyed(slot, id); }), pathIDs.end());
}

void PersistentManager::ListObjectsAndClassesOfFile(const core::string& path, std::vector<int64_t>& pathIDs, std::vector<const TypeRecord*>& classes)
{
    ManagerLock lock(*this);
    // Classes are added just for the path ids appended by this call, one each and in the same
    // order, with null where no class is found.
    const size_t first = pathIDs.size();
    ListObjectsOfFile(path, pathIDs);
    SerializedFile* file = GetSerializedFile(path);
    for (size_t i = first; i < pathIDs.size(); ++i)
        classes.push_back(file != nullptr ? file->GetClassOfObject(pathIDs[i]) : nullptr);
}

bool PersistentManager::IsObjectAvailableOnDisk(int32_t instanceID)
{
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_InstanceIDs.InstanceIDToSerializedObjectIdentifier(instanceID, identifier) || identifier.serializedFileIndex < 0 ||
        static_cast<size_t>(identifier.serializedFileIndex) >= m_Slots.size())
        return false;
    FileSlot& slot = OpenFileSlot(identifier.serializedFileIndex);
    if (slot.file == nullptr || !slot.file->HasObject(identifier.localIdentifierInFile) || IsDestroyed(slot, identifier.localIdentifierInFile))
        return false;
    // The object must also have a known class that can be instantiated, so an entry of an unknown
    // or abstract class counts as unavailable.
    const TypeRecord* type = slot.file->GetClassOfObject(identifier.localIdentifierInFile);
    return type != nullptr && !type->isAbstract;
}

core::string PersistentManager::GetLoadError(const core::string& path)
{
    ManagerLock lock(*this);
    const int fileIndex = InsertPathNameInternal(path, true);
    int result = -1;
    if (fileIndex >= 0)
        result = OpenFileSlot(fileIndex).loadResult;
    if (result == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of Ondrel supports.", path.c_str());
    if (result != -1)
        return core::string();
    return Format("Unknown error occurred while loading '%s'.", path.c_str());
}

// An empty target removes the entry. The map is read only when a slot is opened, so a file already
// open keeps its source until it is unloaded.
void PersistentManager::SetPathRemap(const core::string& path, const core::string& target)
{
    if (target.empty())
        m_PathRemap.erase(path);
    else
        m_PathRemap[path] = target;
}

bool PersistentManager::IsPathInKeepOpenSet(const core::string& path)
{
    // The set has its own mutex, so this query need not wait for a thread that holds the manager
    // mutex while opening a file.
    Mutex::AutoLock lock(m_KeepOpenMutex);
    return m_KeepOpen.count(path) != 0;
}

void PersistentManager::AddToKeepOpenSet(const core::string& path)
{
    Mutex::AutoLock lock(m_KeepOpenMutex);
    m_KeepOpen.insert(path);
}

void PersistentManager::UnloadFile(const core::string& path, bool freeDestroyedList)
{
    ManagerLock lock(*this);
    // Looked up without creating: unloading a path never seen must not give it an index and a
    // slot.
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex < 0 || m_Slots[static_cast<size_t>(fileIndex)].file == nullptr)
        return;
    ReleaseSlot(static_cast<size_t>(fileIndex), freeDestroyedList);
    // Taken while the manager mutex is held. Code that needs both must use this order, or two
    // threads could deadlock.
    Mutex::AutoLock keepOpen(m_KeepOpenMutex);
    m_KeepOpen.erase(path);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    ManagerLock lock(*this);
    int unloaded = 0, kept = 0;
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        FileSlot& slot = m_Slots[i];
        if (slot.file == nullptr)
            continue;
        // A file with destroyed objects stays loaded because the release below also drops that
        // list, and those objects would then count as available again.
        if (slot.file->m_KeepLoaded[0] != 0 || slot.file->m_KeepLoaded[1] != 0 || (slot.destroyed && !slot.destroyed->empty()))
        {
            ++kept;
            continue;
        }
        ReleaseSlot(i, true);
        ++unloaded;
    }
    PrintfConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, kept);
}

// ---- path-name manager -------------------------------------------------------------------------

PathNamePersistentManager::PathNamePersistentManager(MemLabelId label) : PersistentManager(label)
{
    RegisterStandardConversions(GetConversionRegistry());
    // The newest manager replaces any earlier one as the process-wide manager, and this pointer is
    // how CreatePersistentManager's result is reached.
    s_PersistentManager = this;
    SetObjectPersistentManager(this);
    SetPersistentIdentifierConverter(this);
    SetAwakeQueueOrderFunction(&AwakeQueueOrder);
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    // Runs before the base destructor, so GetPersistentManagerPtr already returns null while
    // pending objects are deleted and files released. A manager that was replaced leaves the hooks
    // alone.
    if (s_PersistentManager == this)
    {
        s_PersistentManager = nullptr;
        if (GetObjectPersistentManager() == this)
            SetObjectPersistentManager(nullptr);
        if (GetPersistentIdentifierConverter() == this)
            SetPersistentIdentifierConverter(nullptr);
        SetAwakeQueueOrderFunction(nullptr);
    }
}

int PathNamePersistentManager::InsertPathName(const FileIdentifier& identifier, bool create)
{
    return InsertPathNameInternal(identifier.pathName, create);
}

// Finds a path regardless of ASCII case: Data/A and data/a share one index, and the spelling seen
// first is the one kept. Returns -1 for an unknown path when create is false.
int PathNamePersistentManager::InsertPathNameInternal(const core::string& path, bool create)
{
    const core::string lower = AsciiLowercase(path);
    const auto found = m_LowercaseToIndex.find(lower);
    if (found != m_LowercaseToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The new index is the position in the name list, so each new name needs its AddFileSlot call
    // to keep names and slots in step.
    const int index = static_cast<int>(m_PathNames.size());
    m_PathNames.push_back(path);
    m_LowercaseToIndex.emplace(lower, index);
    AddFileSlot();
    return index;
}

core::string PathNamePersistentManager::PathIDToPathName(int fileIndex)
{
    // An index out of range gives an empty name, which OpenFileSlot takes as nothing to open.
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_PathNames.size())
        return core::string();
    return m_PathNames[static_cast<size_t>(fileIndex)];
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifier(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathName(fileIndex);
    return identifier;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

// Needs an existing manager; callers that may run before creation or after destruction use the
// pointer version and check for null.
PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

void CreatePersistentManager()
{
    // The new object's address is not kept here because its constructor stores it. A second call
    // does nothing.
    if (s_PersistentManager == nullptr)
        ONDREL_NEW(PathNamePersistentManager, kMemManager)(kMemManager);
}

void DestroyPersistentManager()
{
    // The destructor clears the pointer, so calling this again is harmless.
    if (s_PersistentManager != nullptr)
        ONDREL_DELETE(s_PersistentManager, kMemManager);
}
