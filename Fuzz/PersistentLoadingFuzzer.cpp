// Loading around serialized files from outside bytes: the persistent manager opening a file with
// an external file and a resource companion (loose, or as nodes of a mounted archive), following
// references into the external, whole-file and one-by-one loads; a serialized file opened at an
// offset and length inside a larger file; and the file-based stream reader driven by arbitrary
// block locks and direct reads, whose bytes must match the file's. Each input gets a fresh
// manager; every object it made is deleted and every file removed before the next.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/Support/PersistentLoadingFuzzLayout.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
namespace fuzz = persistentloadingfuzz;
using Bytes = std::vector<uint8_t>;

// Bounds the work per input, both when following references and when reading objects at an offset.
constexpr size_t kMaxObjectsFollowed = 256;
// An operation takes four bytes, so at most the first 2048 bytes of the operations part are used.
constexpr size_t kMaxStreamOperations = 512;
// Direct-read sizes are taken modulo this, so the largest is 16383 bytes.
constexpr uint32_t kMaxDirectRead = 1 << 14;

// The written count is compared as well, so a short write counts as a failure.
bool WriteMemoryFile(const std::string& path, const Bytes& bytes)
{
    FileAccessor file;
    uint64_t written = 0;
    return file.Open(path.c_str(), kFileOpenWrite) && file.Write(bytes.size(), bytes.data(), written) && written == bytes.size();
}

void DeleteMemoryFile(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    entry.Delete(false);
}

std::vector<int32_t> LiveObjectIDs()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::Object, ids, true);
    return std::vector<int32_t>(ids.begin(), ids.end());
}

// The objects the start-up made, kept across inputs.
const std::vector<int32_t>& StartupObjects()
{
    // The list is taken on the first call and never refreshed, so that call must come before any
    // input has made objects; the start-up block of the entry point makes it.
    static const std::vector<int32_t> s_IDs = LiveObjectIDs();
    return s_IDs;
}

// Deletes what an input made. Called with no persistent manager installed, so a lookup never
// loads; an object a deletion took with it is simply no longer found.
void DeleteObjectsMadeByInput()
{
    const std::vector<int32_t>& kept = StartupObjects();
    // LiveObjectIDs() returns its own copy, so deleting objects inside the loop does not disturb
    // the iteration.
    for (int32_t id : LiveObjectIDs())
    {
        // The binary search needs the start-up IDs in ascending order; they are kept as
        // FindAllObjectsOfType returned them.
        if (std::binary_search(kept.begin(), kept.end(), id))
            continue;
        if (Object* object = Object::IDToPointer(id))
            DeleteObjectInternal(object);
    }
}

// Follows the references of every object of the main file, loading into the external on demand.
void FollowReferences(PersistentManager& manager, const core::string& mainPath)
{
    std::vector<int64_t> pathIDs;
    manager.ListObjectsOfFile(mainPath, pathIDs);
    if (pathIDs.size() > kMaxObjectsFollowed)
        pathIDs.resize(kMaxObjectsFollowed);
    for (int64_t pathID : pathIDs)
    {
        Object* object = Object::IDToPointer(manager.PathAndPathIDToInstanceID(mainPath, pathID));
        if (object == nullptr || object->GetType() != &ClassType::Material)
            continue;
        // The cast rests on the type check above: only a Material is treated as a LoadFuzzThing
        // here.
        const fuzz::LoadFuzzThing& thing = *static_cast<fuzz::LoadFuzzThing*>(object);
        // Both IDs are copied out before the first lookup, so nothing is read through thing once
        // loading has begun.
        const int32_t strong = thing.m_Strong.instanceID, weak = thing.m_Weak.instanceID;
        Object::IDToPointer(strong);
        Object::IDToPointer(weak);
    }
}

// Shared by the loose and archive modes, which differ only in what stands behind the folder.
void LoadThroughManager(const std::string& folder, uint8_t flags)
{
    PathNamePersistentManager* manager = ONDREL_NEW(PathNamePersistentManager, kMemManager)(kMemManager);
    const core::string mainPath((folder + "/" + fuzz::kMainName).c_str());
    manager->GetLoadError(mainPath);
    // With kLoadOneByOne set, the whole-file load is skipped and objects are loaded only by the
    // lookups in FollowReferences.
    if ((flags & fuzz::kLoadOneByOne) == 0)
        manager->LoadFileCompletely(mainPath);
    FollowReferences(*manager, mainPath);
    // The manager goes first, because DeleteObjectsMadeByInput must run with none installed.
    ONDREL_DELETE(manager, kMemManager);
    DeleteObjectsMadeByInput();
}

void LoadLooseFiles(const std::vector<Bytes>& parts, uint8_t flags)
{
    const std::string folder = fuzz::kLooseFolder;
    // Parts are matched to names by index, so parts may hold three entries at most; with fewer,
    // the later files simply do not exist for this input.
    const char* const names[] = {fuzz::kMainName, fuzz::kExternalName, fuzz::kResourceName};
    for (size_t i = 0; i < parts.size(); ++i)
        WriteMemoryFile(folder + "/" + names[i], parts[i]);
    LoadThroughManager(folder, flags);
    // All three names are deleted, however many were written, so no file is left for the next
    // input.
    for (const char* name : names)
        DeleteMemoryFile(folder + "/" + name);
}

void LoadFromArchive(const Bytes& archiveBytes, uint8_t flags)
{
    const std::string archivePath = "mem:/container.ondrel3d";
    if (!WriteMemoryFile(archivePath, archiveBytes))
        return;
    ArchiveFileSystem* archive = ONDREL_NEW(ArchiveFileSystem, kMemFile)(kMemFile, fuzz::kArchiveFolder);
    // The archive joins the file system only after its bytes were accepted; a refused archive goes
    // straight to the clean-up below.
    if (archive->MountArchive(archivePath.c_str(), "") && GetFileSystem().Mount(archive))
    {
        LoadThroughManager(fuzz::kArchiveFolder, flags);
        // Unmounting comes before the delete, so the file system holds no pointer to a destroyed
        // archive.
        GetFileSystem().Unmount(archive);
    }
    ONDREL_DELETE(archive, kMemFile);
    DeleteMemoryFile(archivePath);
}

void LoadAtOffset(const Bytes& container, uint8_t flags, uint32_t baseOffset, uint32_t windowEnd)
{
    const std::string path = "mem:/container.bin";
    if (!WriteMemoryFile(path, container))
        return;
    PathNamePersistentManager* manager = ONDREL_NEW(PathNamePersistentManager, kMemManager)(kMemManager);
    SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // All ones becomes -1; any other value stays non-negative in 64 bits, for example 0x80000000
    // becomes 2147483648.
    const int64_t window = windowEnd == 0xFFFFFFFFu ? -1 : int64_t(windowEnd);
    if (file->InitializeRead(core::string(path.c_str()), ResourceImageGroup(), fuzz::BlockSizeOf(flags), (flags & fuzz::kReadAhead) != 0, 0, baseOffset, window) == 0)
    {
        size_t read = 0;
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            if (++read > kMaxObjectsFollowed)
                break;
            // Whatever type the entry claims, its bytes are read into a fresh Material, which is
            // deleted before the next entry.
            Object* object = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
            const TypeTree* stored = nullptr;
            bool withTree = false;
            file->ReadObject(entry.pathID, 1, false, &stored, &withTree, *object);
            DeleteObjectInternal(object);
        }
    }
    file->Release();
    ONDREL_DELETE(manager, kMemManager);
    DeleteObjectsMadeByInput();
    DeleteMemoryFile(path);
}

// Every byte handed out must be the file's own (zeros past its end or after a refused read).
void CheckBytes(const uint8_t* got, const Bytes& file, size_t position, size_t size)
{
    for (size_t i = 0; i < size; ++i)
    {
        // For a 10-byte file, position 8 and size 4, the first two bytes must equal file bytes 8
        // and 9 and the last two must be zero.
        const uint8_t expected = position + i < file.size() ? file[position + i] : 0;
        if (got[i] != expected)
            std::abort();
    }
}

void ReadThroughStreamReader(const Bytes& fileBytes, const Bytes& operations, uint8_t flags)
{
    const std::string path = "mem:/stream.bin";
    if (!WriteMemoryFile(path, fileBytes))
        return;
    const size_t blockSize = fuzz::BlockSizeOf(flags);
    {
        // The inner scope destroys the reader before its file is deleted.
        FileCacherRead reader(kMemSerialization, core::string(path.c_str()), blockSize, (flags & fuzz::kReadAhead) != 0);
        if (reader.GetFileLength() != fileBytes.size())
            std::abort();
        std::vector<int> locked;
        Bytes direct;
        // A trailing group of fewer than four bytes is ignored.
        for (size_t at = 0; at + 4 <= operations.size() && at / 4 < kMaxStreamOperations; at += 4)
        {
            // 0 locks a block, 1 reads directly, 2 unlocks the newest held block, or does nothing
            // when none is held.
            const uint8_t kind = operations[at] % 3;
            // Three bytes, lowest first: 01 02 00 gives 513.
            const uint32_t value = uint32_t(operations[at + 1]) | uint32_t(operations[at + 2]) << 8 | uint32_t(operations[at + 3]) << 16;
            if (kind == 0)
            {
                // Two slots: at most two blocks are held at once.
                if (locked.size() == FileCacherRead::kSlotCount)
                {
                    // The front is the oldest lock. A block locked twice stands in the list twice,
                    // so each lock gets its own unlock.
                    reader.UnlockCacheBlock(locked.front());
                    locked.erase(locked.begin());
                }
                // The range is -8 to 4087.
                const int block = int(value % 4096) - 8; // a few negative blocks too
                uint8_t* start = nullptr;
                uint8_t* end = nullptr;
                reader.LockCacheBlock(block, &start, &end);
                if (start == nullptr || end < start || size_t(end - start) > blockSize)
                    std::abort();
                // A negative block wraps to a position near the top of size_t. As the range is no
                // longer than one block, adding the index cannot wrap back into the file, so zeros
                // are expected.
                if (end > start)
                    CheckBytes(start, fileBytes, size_t(block) * blockSize, size_t(end - start));
                locked.push_back(block);
            }
            else if (kind == 1)
            {
                // The added 64 keeps the divisor above zero for an empty file and lets reads start
                // up to 63 bytes past the end.
                const size_t position = value % (fileBytes.size() + 64);
                // The kind byte also varies the size: with value 513, byte 1 gives 644 and byte 4
                // gives 1037.
                const size_t size = (size_t(operations[at]) * 131 + value) % kMaxDirectRead;
                // The filler makes bytes the reader left untouched show up as a mismatch, unless
                // the file holds 0xCD there.
                direct.assign(size, 0xCD);
                reader.DirectRead(direct.data(), position, size);
                CheckBytes(direct.data(), fileBytes, position, size);
            }
            else if (!locked.empty())
            {
                reader.UnlockCacheBlock(locked.back());
                locked.pop_back();
            }
        }
        // Blocks still held are unlocked while the reader exists.
        for (int block : locked)
            reader.UnlockCacheBlock(block);
    }
    DeleteMemoryFile(path);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    // Runs once per process. StartupObjects() comes last, so that everything made by the steps
    // before it is kept between inputs.
    static const bool s_Started = [] {
        InitializeRuntime();
        fuzz::BindLoadFuzzThing();
        InitializeEngine();
        GetFileSystem().Mount(&GetFileSystem().GetMemoryFileSystem());
        StartupObjects();
        return true;
    }();
    (void)s_Started;
    if (size < fuzz::kHeaderSize)
        return 0;
    // The low two bits choose the mode, and the whole byte is passed on for the other options.
    const uint8_t flags = data[0];
    const std::vector<Bytes> parts = fuzz::Parts(data + fuzz::kHeaderSize, size - fuzz::kHeaderSize, 3);
    switch (flags & 3)
    {
        case fuzz::kModeLoose: LoadLooseFiles(parts, flags); break;
        case fuzz::kModeArchive: LoadFromArchive(parts[0], flags); break;
        case fuzz::kModeOffset: LoadAtOffset(parts[0], flags, fuzz::LE32(data + 1), fuzz::LE32(data + 5)); break;
        // Without a second part there are no operations, and only the file length is checked.
        default: ReadThroughStreamReader(parts[0], parts.size() > 1 ? parts[1] : Bytes(), flags); break;
    }
    return 0;
}
