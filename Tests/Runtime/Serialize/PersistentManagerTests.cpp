/*
 * Drives the persistent manager, its instance id table and the load integration queues against
 * small serialized files built in memory and written to a temporary folder. A test usually builds
 * a file, writes it, enters a path and path id to get an instance id, then loads by that id and
 * inspects the object, the captured log or the list of after-load calls. Loading has two stages
 * that the tests keep apart: an object is first read and held as pending, then integrated into the
 * instance id map. Hooks, class factories and scripting are process-wide state, so tests that
 * replace them put them back before ending.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Tests/Runtime/Serialize/PersistentTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
std::string g_Console;

// Stands in for the console print hook: it formats each message and appends it to g_Console, so a
// test can compare the whole output as one string. A message longer than 511 characters is cut by
// vsnprintf. The buffer is not emptied here, so a test clears it before installing the hook.
int CaptureConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Console += text;
    return 0;
}

// Gives each test its own folder, type tree and manager, so file slots and instance ids start
// afresh. Expected values such as a first id of 2 depend on that.
class PersistentManagerTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        CreateFileSystem();
        // mkdtemp overwrites the six X characters in place, so it needs a writable, named string
        // rather than a temporary or a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "persistentXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        // Builders keep a pointer to this tree and not a copy, so it is a member that lives as
        // long as the test.
        m_Tree = ThingTree(ClassType::Material);
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    }
    void TearDown() override
    {
        // The hook is global and some tests point it at lambdas that use the manager; cleared
        // here, it can't run during teardown or in the next test.
        g_OnThingRead = nullptr;
        // Objects made live by a test go with the object model; the manager goes first.
        m_Manager.reset();
        // With an error code the removal reports failure instead of throwing, so the base teardown
        // below still runs.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        ObjectModelFixture::TearDown();
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    // Replaces any file of that name. The stream closes when the function returns, so the bytes
    // are on hand for the load that follows. An empty vector leaves a file of length 0.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A v17 file of Material objects at the given path ids; object p holds a = p, b = -p and the
    // references given for it.
    SerializedFileBuilder Materials(const std::vector<int64_t>& pathIDs, const std::vector<std::string>& externals = {})
    {
        SerializedFileBuilder builder;
        BuilderType type;
        type.classID = 21;
        type.tree = &m_Tree;
        builder.types.push_back(type);
        for (int64_t pathID : pathIDs)
        {
            BuilderObject object;
            object.pathID = pathID;
            object.bytes = ThingBytes(builder, static_cast<int32_t>(pathID), static_cast<int32_t>(-pathID));
            builder.objects.push_back(object);
        }
        // The order of the names sets the local file index that references use: 0 is the file
        // itself, the first external is 1, the second is 2. Full paths are stored so that they
        // match the names entered through IDOf.
        for (const std::string& external : externals)
        {
            BuilderExternal entry;
            entry.pathName = PathOf(external);
            builder.externals.push_back(entry);
        }
        return builder;
    }
    // Rebuilds the object's bytes from its path id, so a and b keep their usual values and both
    // references are replaced together. The object argument is an index into the builder's list,
    // not a path id, and the call has to come before Build to have an effect on the file.
    void SetReferences(SerializedFileBuilder& builder, size_t object, int32_t strongFile, int64_t strongPath, int32_t weakFile = 0, int64_t weakPath = 0)
    {
        const int64_t p = builder.objects[object].pathID;
        builder.objects[object].bytes = ThingBytes(builder, static_cast<int32_t>(p), static_cast<int32_t>(-p), strongFile, strongPath, weakFile, weakPath);
    }

    // Enters the path and path id if they are new and returns the same instance id on later calls.
    // The file need not exist: some tests ask for ids in files they never write. The order of
    // first calls matters, since it decides the file indices and which id each object gets.
    int32_t IDOf(const std::string& name, int64_t pathID) { return m_Manager->PathAndPathIDToInstanceID(core::string(PathOf(name).c_str()), pathID); }
    // An unchecked cast: null stays null, but the caller must know that the object was made as a
    // MaterialThing.
    static MaterialThing* AsThing(Object* object) { return static_cast<MaterialThing*>(object); }

    std::string m_Folder;
    TypeTree m_Tree;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

// The second argument says whether an unknown path may be added. With false the lookup of "other"
// gives -1 and leaves no slot behind, which is why the count is still 1 at the end.
TEST_F(PersistentManagerTest, PathTableIgnoresAsciiCaseAndKeepsTheFirstSpelling)
{
    const int first = m_Manager->InsertPathNameInternal("Library/Shared.assets", true);
    EXPECT_EQ(first, m_Manager->InsertPathNameInternal("library/shared.ASSETS", true));
    EXPECT_EQ(-1, m_Manager->InsertPathNameInternal("other", false));
    EXPECT_EQ(core::string("Library/Shared.assets"), m_Manager->PathIDToPathName(first));
    EXPECT_EQ(m_Manager->GetFileSlotCount(), 1u);
}

TEST_F(PersistentManagerTest, InstanceIDsAndThePreallocatedRange)
{
    InstanceIDTable& table = m_Manager->GetInstanceIDTable();
    // Ids from the counter go up in steps of 2, so two new identifiers get 2 and 4, and asking for
    // the first again gives 2. A negative file index names no file and yields 0, the id for no
    // object.
    EXPECT_EQ(2, m_Manager->SerializedObjectIdentifierToInstanceID({0, 7}));
    EXPECT_EQ(4, m_Manager->SerializedObjectIdentifierToInstanceID({0, 8}));
    EXPECT_EQ(2, m_Manager->SerializedObjectIdentifierToInstanceID({0, 7}));
    EXPECT_EQ(0, m_Manager->SerializedObjectIdentifierToInstanceID({-1, 7}));

    // Inside the range, ids are computed and not stored: id = 100 + 2 * path id for file 5. So 120
    // goes back to (120 - 100) / 2 = 10, and path id 7 becomes 114, with the map size unchanged.
    // Path id 21 would need 142, beyond 140, so it takes the next counter id, 6.
    table.SetPreallocatedRange(100, 140, 5);
    const size_t mapSize = table.GetMapSize();
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(120, identifier));
    EXPECT_EQ(5, identifier.serializedFileIndex);
    EXPECT_EQ(10, identifier.localIdentifierInFile);
    EXPECT_EQ(114, m_Manager->SerializedObjectIdentifierToInstanceID({5, 7}));
    EXPECT_EQ(mapSize, table.GetMapSize());
    // Path ids past the range use the maps.
    EXPECT_EQ(6, m_Manager->SerializedObjectIdentifierToInstanceID({5, 21}));
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(142, identifier));
    // Clearing the range takes away the computed ids but not the entries made in the maps, so {5,
    // 21} is still 6 below.
    table.ClearPreallocatedRange();
    // An identifier below the last one entered is placed by search, and both maps agree.
    EXPECT_EQ(8, m_Manager->SerializedObjectIdentifierToInstanceID({0, 3}));
    EXPECT_EQ(8, m_Manager->SerializedObjectIdentifierToInstanceID({0, 3}));
    EXPECT_EQ(6, m_Manager->SerializedObjectIdentifierToInstanceID({5, 21}));
    ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(8, identifier));
    EXPECT_EQ(0, identifier.serializedFileIndex);
    EXPECT_EQ(3, identifier.localIdentifierInFile);

    // Exhausted ids give 0, never a negative id.
    table.SetCounter(INT32_MAX - 1);
    LogCapture log;
    EXPECT_EQ(0, m_Manager->SerializedObjectIdentifierToInstanceID({0, 99}));
    EXPECT_EQ(1u, log.CountContaining("run out of instance ids"));
}

TEST_F(PersistentManagerTest, ReferencesResolveAcrossExternals)
{
    // The strong reference names local file 1, path id 5, which is b.assets. The weak one names
    // local file 3, while the two externals reach only to 2, so it must resolve to 0 instead of
    // reading past the list. c.assets is listed but never written, and that does not stop the
    // load.
    SerializedFileBuilder a = Materials({1}, {"b.assets", "c.assets"});
    SetReferences(a, 0, 1, 5, 3, 7);
    Write("a.assets", a.Build());
    Write("b.assets", Materials({5}).Build());
    const int32_t id = IDOf("a.assets", 1);
    MaterialThing* thing = AsThing(Object::IDToPointer(id));
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(1, thing->m_A);
    EXPECT_EQ(IDOf("b.assets", 5), thing->m_Strong.instanceID);
    EXPECT_EQ(0, thing->m_Weak.instanceID); // local file 3 of a file with two externals
    // The referenced object loads on demand from the external file.
    MaterialThing* referenced = AsThing(Object::IDToPointer(thing->m_Strong.instanceID));
    ASSERT_NE(nullptr, referenced);
    EXPECT_EQ(-5, referenced->m_B);
    EXPECT_FALSE(g_AfterLoads.empty());
}

TEST_F(PersistentManagerTest, WritingReferencesAddsExternals)
{
    // a.assets starts without externals, so the first reference to z.assets adds it as local file
    // 1. The second reference, to another object of the same file, must find that entry again and
    // return 1, not add a 2. z.assets itself is never written; its name is enough.
    Write("a.assets", Materials({1}).Build());
    const int32_t other = IDOf("z.assets", 3);
    LocalSerializedObjectIdentifier local;
    LogCapture log;
    m_Manager->InstanceIDToLocalSerializedObjectIdentifier(other, local);
    EXPECT_EQ(0, local.localSerializedFileIndex);
    EXPECT_EQ(1u, log.Entries().size()); // no file being written
    ASSERT_NE(nullptr, m_Manager->GetSerializedFile(core::string(PathOf("a.assets").c_str())));
    m_Manager->SetCurrentWriteFile(m_Manager->InsertPathNameInternal(core::string(PathOf("a.assets").c_str()), false));
    m_Manager->InstanceIDToLocalSerializedObjectIdentifier(other, local);
    EXPECT_EQ(1, local.localSerializedFileIndex);
    EXPECT_EQ(3, local.localIdentifierInFile);
    m_Manager->InstanceIDToLocalSerializedObjectIdentifier(IDOf("z.assets", 4), local);
    EXPECT_EQ(1, local.localSerializedFileIndex);
    m_Manager->SetCurrentWriteFile(-1);
}

TEST_F(PersistentManagerTest, LoadErrors)
{
    // Two failures with different messages: a well-formed file whose version 18 is one above the
    // 17 the builder writes by default, and three bytes that are too few to be a serialized file.
    SerializedFileBuilder newer = Materials({1});
    newer.version = 18;
    Write("newer.assets", newer.Build());
    Write("broken.assets", {1, 2, 3});
    Write("good.assets", Materials({1}).Build());
    LogCapture log;
    const core::string newerPath(PathOf("newer.assets").c_str());
    const core::string brokenPath(PathOf("broken.assets").c_str());
    EXPECT_EQ(Format("Failed to load '%s' because its serialized file version is higher than what this version of Ondrel supports.", newerPath.c_str()), m_Manager->GetLoadError(newerPath));
    EXPECT_EQ(Format("Unknown error occurred while loading '%s'.", brokenPath.c_str()), m_Manager->GetLoadError(brokenPath));
    EXPECT_EQ(core::string(), m_Manager->GetLoadError(core::string(PathOf("good.assets").c_str())));
    // A missing file is no error: its objects are simply not there.
    EXPECT_EQ(core::string(), m_Manager->GetLoadError(core::string(PathOf("missing.assets").c_str())));
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf("missing.assets", 1)));
}

TEST_F(PersistentManagerTest, TheEnteredBuiltinNameMarksTheFile)
{
    Write("resources.bin", Materials({1}).Build());
    // The bytes come from resources.bin, but the objects are entered under the builtin name. The
    // hide flags on the loaded object show that the mark follows the entered name and not the
    // remapped path on disk.
    m_Manager->SetPathRemap("Library/Ondrel Default Resources", core::string(PathOf("resources.bin").c_str()));
    Object* object = Object::IDToPointer(m_Manager->PathAndPathIDToInstanceID("Library/Ondrel Default Resources", 1));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(63u, object->GetHideFlags());
}

// LoadObjectFromDisk stops after the read: the object is held as completed but is not yet in the
// instance id map. LoadObject then has to pick up that same pointer and run its after-load once,
// leaving nothing pending.
TEST_F(PersistentManagerTest, CompletedObjectsOnlyIntegrate)
{
    Write("a.assets", Materials({1}).Build());
    const int32_t id = IDOf("a.assets", 1);
    Object* read = m_Manager->LoadObjectFromDisk(id);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(read, m_Manager->FindCompletedObject(id));
    EXPECT_EQ(nullptr, GetInstanceIDMap()->Find(id));
    // Without its file the completed object still integrates.
    m_Manager->UnloadFile(core::string(PathOf("a.assets").c_str()), true);
    std::filesystem::remove(PathOf("a.assets"));
    EXPECT_EQ(read, m_Manager->LoadObject(id));
    EXPECT_EQ(read, GetInstanceIDMap()->Find(id));
    EXPECT_EQ(1u, g_AfterLoads.size());
    EXPECT_EQ(0u, m_Manager->GetPendingCount());
}

// The main thread integrates completed objects early while a load still reads; a loading thread
// that looked in the id map just before that step goes on to read the object or to make its
// placeholder. Both must come back with the live object: a second object with its id would be
// refused by the map and owned by nobody.
TEST_F(PersistentManagerTest, AnObjectIntegratedEarlyIsNotMadeAgain)
{
    Write("a.assets", Materials({1}).Build());
    const int32_t id = IDOf("a.assets", 1);
    Object* read = m_Manager->LoadObjectFromDisk(id);
    ASSERT_NE(nullptr, read);
    Object* integrated = nullptr;
    // Takes the main thread's part on this one thread, placed between the two reads, so the
    // interleaving is the same on every run. The single after-load and the empty pending list
    // below show that the second read made no other object.
    ASSERT_TRUE(m_Manager->TryIntegrateCompletedObject(id, &integrated));
    ASSERT_EQ(read, integrated);
    ASSERT_EQ(read, GetInstanceIDMap()->Find(id));
    EXPECT_EQ(read, m_Manager->LoadObjectFromDisk(id));
    EXPECT_EQ(0u, m_Manager->GetPendingCount());
    EXPECT_EQ(1u, g_AfterLoads.size());
}

// Objects read on a loading thread but never integrated go with the manager (a shutdown in the
// middle of a load leaks nothing).
int s_CountedThingsDestroyed = 0;
// Adds a count of destructor runs to the ordinary test object. Produce has the signature of a
// class factory, so it can be put in place of the registered one.
struct CountedThing : MaterialThing
{
    explicit CountedThing(MemLabelId label) : MaterialThing(label) {}
    ~CountedThing() override { ++s_CountedThingsDestroyed; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(CountedThing, label)(label); }
};

TEST_F(PersistentManagerTest, PendingObjectsAreDestroyedWithTheManager)
{
    // The registered class makes counted objects for this test only.
    const ObjectFactory saved = ClassType::Material.factory;
    ClassType::Material.factory = &CountedThing::Produce;
    s_CountedThingsDestroyed = 0;
    Write("a.assets", Materials({1, 2}).Build());
    const int32_t ids[] = {IDOf("a.assets", 1), IDOf("a.assets", 2)};
    // The objects are read by the time this returns but are not integrated, so they are absent
    // from the id map and the manager is their sole owner.
    m_Manager->LoadObjectsThreaded(ids, 2, nullptr, true);
    ASSERT_EQ(2u, m_Manager->GetPendingCount());
    EXPECT_EQ(nullptr, GetInstanceIDMap()->Find(ids[0]));
    // Destroyed here and not in TearDown, so that the destructors can be counted. The reset in
    // TearDown then acts on an empty pointer and does nothing.
    m_Manager.reset();
    ClassType::Material.factory = saved;
    EXPECT_EQ(2, s_CountedThingsDestroyed);
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefused)
{
    Write("a.assets", Materials({1, 2}).Build());
    static int32_t s_Other;
    static Object* s_Seen;
    s_Other = IDOf("a.assets", 2);
    // A marker that is neither null nor a real object and is never dereferenced. Finding null
    // afterwards proves that the hook ran and that the lookup was refused; starting from null
    // would prove neither.
    s_Seen = reinterpret_cast<Object*>(1);
    // The lambda captures nothing and reaches its data through the statics above. It acts only for
    // the object with a = 1, the one whose load is in progress.
    g_OnThingRead = [](Object& object) {
        if (static_cast<MaterialThing&>(object).m_A == 1)
            s_Seen = Object::IDToPointer(s_Other);
    };
    LogCapture log;
    MaterialThing* thing = AsThing(Object::IDToPointer(IDOf("a.assets", 1)));
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(nullptr, s_Seen);
    // The refusal affects the inner lookup alone: the outer object is still read to its last
    // field.
    EXPECT_EQ(-1, thing->m_B);
    EXPECT_EQ(1u, log.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either. See stacktrace.)"));
}

TEST_F(PersistentManagerTest, ProductionFailures)
{
    SerializedFileBuilder builder = Materials({1});
    builder.types[0].classID = 155; // a class without a factory
    Write("a.assets", builder.Build());
    LogCapture log;
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf("a.assets", 1)));
    EXPECT_EQ(1u, log.Count("Could not produce class with ID 155.\nThis could be caused by a class being stripped from the build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings."));
}

TEST_F(PersistentManagerTest, PlaceholdersAreReadBeforeTheBatchEnds)
{
    Write("a.assets", Materials({1, 2}).Build());
    static PersistentManager* s_Manager;
    static int32_t s_Other;
    s_Manager = m_Manager.get();
    s_Other = IDOf("a.assets", 2);
    // While object 1 is being read, the hook asks for object 2, which was not in the request. That
    // creates an unread placeholder, and the batch must fill it before returning, so its a is
    // already 2. Integration then has to publish that same pointer, since others may hold it by
    // then.
    g_OnThingRead = [](Object& object) {
        if (static_cast<MaterialThing&>(object).m_A == 1)
            s_Manager->GetOrCreateObjectThreaded(s_Other);
    };
    const int32_t first = IDOf("a.assets", 1);
    m_Manager->LoadObjectsThreaded(&first, 1, nullptr, true);
    Object* placeholder = m_Manager->FindCompletedObject(s_Other);
    ASSERT_NE(nullptr, placeholder);
    EXPECT_EQ(2, AsThing(placeholder)->m_A);
    m_Manager->IntegrateAllPending();
    EXPECT_EQ(placeholder, GetInstanceIDMap()->Find(s_Other));
}

TEST_F(PersistentManagerTest, ThreadedLoadsReadReferencedObjectsInTheSameBatch)
{
    SerializedFileBuilder a = Materials({1, 2}, {"b.assets"});
    // The strong reference points to path id 2 in the same file (local file 0) and the weak one to
    // path id 5 in the first external. Both kinds have to be followed by the batch.
    SetReferences(a, 0, 0, 2, 1, 5);
    Write("a.assets", a.Build());
    Write("b.assets", Materials({5}).Build());
    const int32_t first = IDOf("a.assets", 1);
    const int32_t same = IDOf("a.assets", 2);
    const int32_t other = IDOf("b.assets", 5);

    // A single object read on demand leaves what it names to be loaded when dereferenced.
    ASSERT_NE(nullptr, m_Manager->LoadObjectFromDisk(first));
    EXPECT_EQ(nullptr, m_Manager->FindPendingObject(same));
    EXPECT_EQ(nullptr, m_Manager->FindPendingObject(other));
    m_Manager->IntegrateAllPending();
    // Cuts the tie between the id and its place in the file. The id is therefore asked for again
    // below, and the batch reads the object anew instead of finding the live one.
    m_Manager->MakeObjectUnpersistent(first, 0);

    // A threaded batch reads them before it ends, and puts the setting back.
    const int32_t again = IDOf("a.assets", 1);
    m_Manager->LoadObjectsThreaded(&again, 1, nullptr, true);
    EXPECT_FALSE(m_Manager->IsResolvingPlaceholders());
    Object* referenced = m_Manager->FindCompletedObject(same);
    Object* external = m_Manager->FindCompletedObject(other);
    ASSERT_NE(nullptr, referenced);
    ASSERT_NE(nullptr, external);
    EXPECT_EQ(-2, AsThing(referenced)->m_B);
    EXPECT_EQ(-5, AsThing(external)->m_B);
    EXPECT_EQ(same, AsThing(m_Manager->FindCompletedObject(again))->m_Strong.instanceID);
    m_Manager->IntegrateAllPending();
}

TEST_F(PersistentManagerTest, AnUnreadablePlaceholderIsDroppedAndTheLoopEnds)
{
    Write("a.assets", Materials({1, 2}).Build());
    const int32_t other = IDOf("a.assets", 2);
    ASSERT_NE(nullptr, m_Manager->GetOrCreateObjectThreaded(other));
    // The placeholder now has an id that leads to no file, so it can never be read. It has to be
    // discarded; if it stayed in the list, ReadPlaceholders would meet it again on each pass and
    // not finish.
    m_Manager->MakeObjectUnpersistent(other, 0);
    m_Manager->ReadPlaceholders();
    EXPECT_EQ(0u, m_Manager->GetPendingCount());
}

TEST_F(PersistentManagerTest, RequestsAreReadInFileAndPathOrder)
{
    Write("a.assets", Materials({1, 2, 3}).Build());
    Write("b.assets", Materials({1}).Build());
    // Elements of a braced list are evaluated from left to right, so b.assets is entered before
    // a.assets. The path ids of a.assets are given as 3, 1, 2 on purpose, to show that they are
    // sorted before reading.
    const int32_t ids[] = {IDOf("b.assets", 1), IDOf("a.assets", 3), IDOf("a.assets", 1), IDOf("a.assets", 2)};
    static std::vector<int32_t> s_Order;
    // The vector is static so that the callback can reach it, and would otherwise keep the entries
    // of an earlier run in the same process.
    s_Order.clear();
    LoadProgress progress;
    std::atomic<float> fraction{0};
    progress.progress = &fraction;
    // Progress is a share of this total: four objects read out of four give 1.0.
    progress.total = 4;
    progress.callbacks.push_back({[](Object* object, void*) { s_Order.push_back(object->GetInstanceID()); }, nullptr});
    m_Manager->LoadObjectsThreaded(ids, 4, &progress, true);
    // b.assets was entered first, so it has the lower file index.
    EXPECT_EQ((std::vector<int32_t>{ids[0], ids[2], ids[3], ids[1]}), s_Order);
    EXPECT_FLOAT_EQ(1.0f, fraction.load());
    m_Manager->IntegrateAllPending();
}

TEST_F(PersistentManagerTest, PreallocatedWholeFileLoad)
{
    Write("a.assets", Materials({1, 4, 10}).Build());
    const int32_t before = m_Manager->GetInstanceIDTable().GetCounter();
    std::vector<int64_t> pathIDs = {1, 4, 10};
    std::vector<int32_t> ids(3, 0);
    // The return value is false on success. The ids array is filled by the call: each id is the
    // old counter + 2 + 2 * path id, so path ids 1, 4 and 10 give +4, +10 and +22. The counter
    // moves to the highest of them, gaps included, so later ids can't collide.
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded(core::string(PathOf("a.assets").c_str()), pathIDs.data(), ids.data(), 3, true, nullptr));
    EXPECT_EQ(before + 22, m_Manager->GetInstanceIDTable().GetCounter());
    EXPECT_EQ(before + 2 + 2 * 4, ids[1]);
    Object* object = m_Manager->FindCompletedObject(ids[2]);
    ASSERT_NE(nullptr, object);
    // The computed ids hold only during the load. Afterwards they lead back to no file, so the
    // objects count as not persistent, though they still integrate under those ids.
    EXPECT_FALSE(object->IsPersistent());
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(ids[2], identifier));
    m_Manager->IntegrateAllPending();
    EXPECT_EQ(object, GetInstanceIDMap()->Find(ids[2]));
}

TEST_F(PersistentManagerTest, LoadFileCompletelyIntegratesEverything)
{
    Write("a.assets", Materials({1, 2, 3}).Build());
    EXPECT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("a.assets").c_str())));
    EXPECT_EQ(3u, g_AfterLoads.size());
    EXPECT_NE(nullptr, GetInstanceIDMap()->Find(IDOf("a.assets", 3)));
    EXPECT_TRUE(m_Manager->LoadFileCompletely(core::string(PathOf("missing.assets").c_str())));
}

// A companion resource file is read only when its bytes are asked for: one that states 4 GiB
// (sparse here) costs the open nothing, where it once reserved and zeroed the whole length.
TEST_F(PersistentManagerTest, ACompanionThatStatesGigabytesIsNotReadAtOpen)
{
    Write("a.assets", Materials({1}).Build());
    Write("a.assets.res", {});
    // resize_file needs an existing file, hence the empty write before it. The length becomes
    // 4294967295 bytes, the largest value that fits in 32 bits.
    std::filesystem::resize_file(PathOf("a.assets.res"), (uint64_t(1) << 32) - 1);
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemResource);
    const size_t usedBefore = allocator->GetAllocatedMemorySize();
    const size_t peakBefore = allocator->GetPeakAllocatedMemorySize();
    EXPECT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("a.assets").c_str())));
    EXPECT_NE(nullptr, GetInstanceIDMap()->Find(IDOf("a.assets", 1)));
    const size_t kLimit = 64u << 20;
    EXPECT_LT(allocator->GetAllocatedMemorySize(), usedBefore + kLimit);
    // A peak never goes down, so earlier work may already have pushed it above the limit; the
    // larger of the two bounds allows for that. This check also catches a buffer that was taken
    // and given back during the load, which the current size would miss.
    EXPECT_LE(allocator->GetPeakAllocatedMemorySize(), std::max(peakBefore, usedBefore + kLimit));
}

TEST_F(PersistentManagerTest, ReloadFromDiskMessages)
{
    Write("a.assets", Materials({1}).Build());
    Object* loose = Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
    LogCapture log;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*loose));
    EXPECT_EQ(1u, log.Count("Trying to reload asset from disk that is not stored on disk"));
    DeleteObjectInternal(loose);

    MaterialThing* thing = AsThing(Object::IDToPointer(IDOf("a.assets", 1)));
    ASSERT_NE(nullptr, thing);
    // A changed value in memory shows that the reload writes into the same object: the pointer
    // stays valid and a returns to 1.
    thing->m_A = 99;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(*thing));
    EXPECT_EQ(1, thing->m_A);
    m_Manager->UnloadFile(core::string(PathOf("a.assets").c_str()), true);
    std::filesystem::remove(PathOf("a.assets"));
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*thing));
    EXPECT_EQ(1u, log.Count("Trying to reload asset but can't find object on disk"));
}

TEST_F(PersistentManagerTest, UnpersistedObjectsStayUnloadedAndKeepTheirFile)
{
    Write("a.assets", Materials({1, 2}).Build());
    Write("b.assets", Materials({1}).Build());
    const core::string a(PathOf("a.assets").c_str());
    const int32_t id = IDOf("a.assets", 2);
    // The object is never loaded, yet its id stops leading to the file: LoadObject gives null and
    // the listing drops path id 2, leaving 1.
    m_Manager->MakeObjectUnpersistent(id, 1);
    EXPECT_EQ(nullptr, m_Manager->LoadObject(id));
    std::vector<int64_t> listed;
    m_Manager->ListObjectsOfFile(a, listed);
    EXPECT_EQ((std::vector<int64_t>{1}), listed);
    ASSERT_NE(nullptr, m_Manager->GetSerializedFile(core::string(PathOf("b.assets").c_str())));

    g_Console.clear();
    const ConsolePrintHook saved = GetConsolePrintHook();
    SetConsolePrintHook(&CaptureConsole);
    // Both files are open at this point, but only b.assets may go. The second call finds nothing
    // more to unload, which shows that a.assets is kept on purpose and not just missed by one
    // pass.
    m_Manager->UnloadUnusedSerializedFiles();
    m_Manager->UnloadUnusedSerializedFiles();
    SetConsolePrintHook(saved);
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n"
              "Unloading 0 Unused Serialized files (Serialized files now loaded: 1)\n",
              g_Console);
    EXPECT_NE(nullptr, m_Manager->GetFileSlot(m_Manager->InsertPathNameInternal(a, false)).file);
}

class IntegrationQueueTest : public ObjectModelFixture
{
protected:
    // Objects are made directly, without a file or a manager. The test owns them and must delete
    // them itself, as integration does not take them over.
    Object* Make(const TypeRecord& type) { return Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault); }
};

// Reports the same execution order for all behaviours, which forces the queues to break ties by
// id. The queue override applies to Texture2D alone and starts as none.
class OrderScripting : public IPersistentScripting
{
public:
    int GetExecutionOrder(Object&) override { return 0; }
    int GetIntegrationQueueOverride(const TypeRecord* type) override { return type == &ClassType::Texture2D ? overrideForTexture : kNoQueueOverride; }
    int overrideForTexture = kNoQueueOverride;
};

TEST_F(IntegrationQueueTest, KindsIntegrateInQueueOrder)
{
    // Rule table: the first rule that applies names the queue.
    struct Case
    {
        const TypeRecord* type;
        int queue;
    };
    // The objects are created in an order different from their queues, so the expected list has to
    // come from sorting: queues 1, 2, 3, 5, 17 give class ids 1, 4, 28, 21, 114. Each entry in
    // g_AfterLoads is the class id, a colon and the instance id.
    const Case cases[] = {{&ClassType::Transform, 2}, {&ClassType::MonoBehaviour, 17}, {&ClassType::GameObject, 1}, {&ClassType::Material, 5}, {&ClassType::Texture2D, 3}};
    std::vector<Object*> made;
    LoadIntegrationQueues queues(kMemTempAlloc);
    for (const Case& c : cases)
    {
        made.push_back(Make(*c.type));
        EXPECT_EQ(c.queue, GetIntegrationQueueIndex(*made.back())) << c.type->className;
        queues.Add(*made.back());
    }
    queues.IntegrateSortedByID();
    const std::vector<std::string> expected = {"1:" + std::to_string(made[2]->GetInstanceID()), "4:" + std::to_string(made[0]->GetInstanceID()),
                                               "28:" + std::to_string(made[4]->GetInstanceID()), "21:" + std::to_string(made[3]->GetInstanceID()),
                                               "114:" + std::to_string(made[1]->GetInstanceID())};
    EXPECT_EQ(expected, g_AfterLoads);

    // Overrides inside the range win; outside it they count as none.
    OrderScripting scripting;
    SetPersistentScripting(&scripting);
    // Queue 0 is a valid override and replaces the usual 3, so zero must not be taken to mean
    // none. 40 lies outside the range and falls back to 3.
    scripting.overrideForTexture = 0;
    EXPECT_EQ(0, GetIntegrationQueueIndex(*made[4]));
    scripting.overrideForTexture = 40;
    EXPECT_EQ(3, GetIntegrationQueueIndex(*made[4]));
    // The scripting object is a local, so the global pointer is cleared before it goes out of
    // scope.
    SetPersistentScripting(nullptr);
    for (Object* object : made)
        DeleteObjectInternal(object);
}

TEST_F(IntegrationQueueTest, BehaviourOrderAndDestroyedObjects)
{
    OrderScripting scripting;
    SetPersistentScripting(&scripting);
    Object* first = Make(ClassType::MonoBehaviour);
    Object* second = Make(ClassType::MonoBehaviour);
    Object* gone = Make(ClassType::Material);
    // Sorted here so that the expectations do not depend on the order in which ids are handed out.
    const int32_t low = std::min(first->GetInstanceID(), second->GetInstanceID());
    const int32_t high = std::max(first->GetInstanceID(), second->GetInstanceID());
    for (bool inOrder : {true, false})
    {
        LoadIntegrationQueues queues(kMemTempAlloc);
        queues.Add(*first);
        queues.Add(*second);
        if (inOrder)
        {
            queues.Add(*gone);
            // Deleted while the queue still lists it. Integration must pass over it, so the result
            // holds two entries and not three. The object exists once, so this is done in the
            // first pass only.
            DeleteObjectInternal(gone);
        }
        g_AfterLoads.clear();
        if (inOrder)
            queues.IntegrateInOrder(0, true);
        else
            queues.IntegrateSortedByID();
        // Equal execution orders: higher id first in order, lower id first by id.
        const int32_t a = inOrder ? high : low, b = inOrder ? low : high;
        EXPECT_EQ((std::vector<std::string>{"114:" + std::to_string(a), "114:" + std::to_string(b)}), g_AfterLoads);
    }
    SetPersistentScripting(nullptr);
    DeleteObjectInternal(first);
    DeleteObjectInternal(second);
}
} // namespace
