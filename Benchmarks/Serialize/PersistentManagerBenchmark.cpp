// Serialized files and the persistent manager beside plain baselines: opening a file of 100,000
// object entries, handing out instance ids for 100,000 identifiers (and through a preallocated
// range), and loading 10,000 small objects through the manager.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Benchmarks/Support/PlainAllocator.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
// Serves as the implementation of the Material class during these benchmarks. Its three transfer
// overrides go through one template, so plain reads, checked reads and type tree generation agree
// on the fields and their order.
class BenchThing : public EditorExtension
{
public:
    explicit BenchThing(MemLabelId label) : EditorExtension(label) {}
    // Must name the same type that Environment attaches the factory to, so that an object made for
    // Material also reports itself as Material.
    const TypeRecord* GetType() const override { return &ClassType::Material; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The order of these two calls is the stored layout: the integer first, then the string.
        // The object bytes built in Environment follow the same order, and changing one side alone
        // would make the reads misinterpret the data.
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
    }
    void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override { Transfer(transfer); }
    void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) override { Transfer(transfer); }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(BenchThing, label)(label); }

    SInt32 m_Value = 0;
    core::string m_Text;
};

constexpr int kEntryCount = 100000;
constexpr int kObjectCount = 10000;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

struct Environment
{
    // The order matters: memory is set up before anything that allocates through the engine, and
    // the class implementation is attached before the types are registered and initialized. Only
    // then are the test files written.
    Environment()
    {
        InitializeMemory();
        CreateFileSystem();
        // Skipped when a table is already present, so an existing one is not initialized a second
        // time.
        if (GetCommonStringTable() == nullptr)
            InitializeCommonStringTable();
        // Starts from the current implementation and replaces only the factory and the size, so
        // the other members keep their values. The size has to match the type that the factory
        // constructs.
        ClassImplementation implementation = GetClassImplementation(ClassType::Material);
        implementation.factory = &BenchThing::Produce;
        implementation.size = sizeof(BenchThing);
        AttachClassImplementation(ClassType::Material, implementation);
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();

        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string. The resulting unique path is copied into folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "persistentbenchXXXXXX").string();
        folder = mkdtemp(pattern.data());

        // 100,000 entries of one type, stripped: the reader parses the tables only.
        SerializedFileBuilder entries;
        entries.hasTypeTrees = false;
        BuilderType type;
        type.classID = 21;
        entries.types.push_back(type);
        entries.objects.resize(kEntryCount);
        for (int i = 0; i < kEntryCount; ++i)
        {
            // Path ids run from 1 to 100,000, so zero is not used as an id.
            entries.objects[size_t(i)].pathID = i + 1;
            // Offset and size are both forced to zero, so the entries carry no object data.
            entries.objects[size_t(i)].byteStartOverride = 0;
            entries.objects[size_t(i)].byteSizeOverride = 0;
        }
        entriesBytes = entries.Build();
        // Reads the first four bytes as a big-endian number: 00 1E 84 80 gives 2,000,000. Widening
        // before the shift keeps a high first byte from reaching the sign bit of an int.
        metadataSize = (size_t(entriesBytes[0]) << 24) | (size_t(entriesBytes[1]) << 16) | (size_t(entriesBytes[2]) << 8) | entriesBytes[3];
        entriesPath = folder + "/entries.assets";
        WriteFile(entriesPath, entriesBytes);

        // 10,000 objects of an int and a string each.
        SerializedFileBuilder objects;
        objects.hasTypeTrees = false;
        objects.types.push_back(type);
        for (int i = 0; i < kObjectCount; ++i)
        {
            BuilderObject object;
            object.pathID = i + 1;
            // Lays out one object by hand: the integer, the text length, the characters, then zero
            // bytes up to a multiple of four. "object 7" takes 4 + 4 + 8 = 16 bytes and needs no
            // padding; "object 10" takes 17 and is padded to 20.
            objects.Put<int32_t>(object.bytes, i);
            const std::string text = "object " + std::to_string(i);
            objects.Put<int32_t>(object.bytes, static_cast<int32_t>(text.size()));
            object.bytes.insert(object.bytes.end(), text.begin(), text.end());
            while (object.bytes.size() % 4 != 0)
                object.bytes.push_back(0);
            // Copied before the move on the next statement empties the object. The baseline reads
            // these same bytes straight from memory.
            objectBytes.push_back(object.bytes);
            objects.objects.push_back(std::move(object));
        }
        objectsPath = folder + "/objects.assets";
        WriteFile(objectsPath, objects.Build());
    }
    // Deletes the temporary folder with both files. It runs at normal program exit, because the
    // single instance is a function-local static.
    ~Environment() { std::filesystem::remove_all(folder); }

    std::string folder;
    std::vector<uint8_t> entriesBytes;
    // Number of bytes the opening baseline reads in place of the engine's metadata read.
    size_t metadataSize = 0;
    std::string entriesPath;
    std::string objectsPath;
    std::vector<std::vector<uint8_t>> objectBytes;
};

Environment& Env()
{
    // Constructed on first use. The benchmarks fetch it before their loops, so setup and file
    // writing are not timed.
    static Environment s_Environment;
    return s_Environment;
}

void BM_OpenSerializedFile_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        // A new file object per pass, so the tables are read again each time. Creating and
        // releasing it are both inside the measured time.
        SerializedFile* file = ONDREL_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        const int result = file->InitializeRead(core::string(env.entriesPath.c_str()), ResourceImageGroup(), PersistentManager::kCacheBlockSize, false, 0);
        benchmark::DoNotOptimize(result);
        file->Release();
    }
}
BENCHMARK(BM_OpenSerializedFile_Engine)->Unit(benchmark::kMillisecond);

void BM_OpenSerializedFile_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    struct Record
    {
        int64_t pathID;
        uint32_t start, size;
        int32_t type;
    };
    for (auto _ : state)
    {
        std::vector<uint8_t> metadata(env.metadataSize);
        FILE* file = std::fopen(env.entriesPath.c_str(), "rb");
        // Skips the start of the file, which includes the four bytes that metadataSize was taken
        // from, and reads that many bytes in one go.
        std::fseek(file, 20, SEEK_SET);
        const size_t got = std::fread(metadata.data(), 1, metadata.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        // The records are generated rather than decoded from the bytes just read. Their ids
        // descend from 100,000 to 1, so the sort below has to reorder them.
        std::vector<Record> records(kEntryCount);
        for (int i = 0; i < kEntryCount; ++i)
            records[size_t(i)] = {kEntryCount - i, uint32_t(i), 0u, 0};
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.pathID < b.pathID; });
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_OpenSerializedFile_Baseline)->Unit(benchmark::kMillisecond);

void BM_IdentifierToInstanceID_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        // An empty table per pass, so the lookups meet identifiers it has not seen and have to
        // hand out new ids.
        InstanceIDTable table;
        // The low three bits of i spread the identifiers over eight values of the first member: i
        // = 9 gives {1, 9}. The second member is i itself, so no identifier repeats.
        for (int i = 0; i < kEntryCount; ++i)
            benchmark::DoNotOptimize(table.SerializedObjectIdentifierToInstanceID({i & 7, i}));
    }
}
BENCHMARK(BM_IdentifierToInstanceID_Engine)->Unit(benchmark::kMillisecond);

void BM_IdentifierToInstanceID_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        // On plain malloc: the baseline must not run on the engine's allocator.
        std::map<int32_t, SerializedObjectIdentifier, std::less<int32_t>, PlainAllocator<std::pair<const int32_t, SerializedObjectIdentifier>>> forward;
        // The reverse direction, from identifier to id. Two maps are filled so that lookups would
        // work both ways.
        std::map<SerializedObjectIdentifier, int32_t, std::less<SerializedObjectIdentifier>, PlainAllocator<std::pair<const SerializedObjectIdentifier, int32_t>>> backward;
        int32_t counter = 0;
        for (int i = 0; i < kEntryCount; ++i)
        {
            // Ids advance in steps of two, from 2 up to 200,000.
            counter += 2;
            const SerializedObjectIdentifier identifier{i & 7, i};
            forward.emplace(counter, identifier);
            backward.emplace(identifier, counter);
            benchmark::DoNotOptimize(counter);
        }
    }
}
BENCHMARK(BM_IdentifierToInstanceID_Baseline)->Unit(benchmark::kMillisecond);

// The preallocated range against the map path it replaces (the ratio shows the speed-up).
void BM_PreallocatedRange_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        InstanceIDTable table;
        // The range is 200,000 wide, room for 100,000 ids in steps of two. The last argument
        // matches the first member of the identifiers looked up below.
        table.SetPreallocatedRange(2, 2 + 2 * kEntryCount, 3);
        for (int i = 0; i < kEntryCount; ++i)
            benchmark::DoNotOptimize(table.SerializedObjectIdentifierToInstanceID({3, i}));
    }
}
BENCHMARK(BM_PreallocatedRange_Engine)->Unit(benchmark::kMillisecond);

void BM_PreallocatedRange_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The same engine table without a preallocated range. This baseline therefore compares two
        // paths of one class, unlike the others here, which avoid the engine's own implementation.
        InstanceIDTable table;
        for (int i = 0; i < kEntryCount; ++i)
            benchmark::DoNotOptimize(table.SerializedObjectIdentifierToInstanceID({3, i}));
    }
}
BENCHMARK(BM_PreallocatedRange_Baseline)->Unit(benchmark::kMillisecond);

// Clearing the list afterwards leaves no pointers to deleted objects and lets the caller reuse the
// vector on the next pass.
void DeleteAll(std::vector<Object*>& objects)
{
    for (Object* object : objects)
        DeleteObjectInternal(object);
    objects.clear();
}

void BM_LoadFileCompletely_Engine(benchmark::State& state)
{
    Environment& env = Env();
    std::vector<Object*> loaded;
    for (auto _ : state)
    {
        // A new manager per pass, so no earlier load is remembered. It is destroyed after timing
        // resumes, so its teardown is counted.
        PathNamePersistentManager manager(kMemManager);
        const core::string path(env.objectsPath.c_str());
        manager.LoadFileCompletely(path);
        // Finding and deleting the loaded objects is excluded from the time. It has to happen
        // while the manager still exists, because the manager translates path ids into instance
        // ids.
        state.PauseTiming();
        // Starts at 1 because the objects were written with path ids 1 to 10,000.
        for (int i = 1; i <= kObjectCount; ++i)
            loaded.push_back(Object::IDToPointer(manager.PathAndPathIDToInstanceID(path, i)));
        DeleteAll(loaded);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFileCompletely_Engine)->Unit(benchmark::kMillisecond);

void BM_LoadFileCompletely_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    std::vector<Object*> loaded;
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& bytes : env.objectBytes)
        {
            Object* object = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
            uint8_t* block = const_cast<uint8_t*>(bytes.data());
            // The record is presented as a single block as large as itself. The maximum with 1
            // keeps the block size from becoming zero for an empty record.
            MemoryCacherReadBlocks cacher(&block, bytes.size(), std::max<size_t>(bytes.size(), 1));
            BinaryReadTransfer transfer;
            transfer.SetupRead(kTransferPersistentReferences).InitRead(cacher, 0, bytes.size());
            // Dispatches to BenchThing, since the factory attached in Environment produces that
            // type. The baseline thus runs the same field reads, without a file or a manager.
            object->TransferRead(transfer);
            transfer.GetCache().End();
            loaded.push_back(object);
        }
        state.PauseTiming();
        DeleteAll(loaded);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFileCompletely_Baseline)->Unit(benchmark::kMillisecond);
}
