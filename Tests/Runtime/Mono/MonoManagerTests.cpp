/*
 * Exercises the manager that turns assembly names into loaded images, classes and script caches. A
 * ScriptingWorld builds the manager, usually from a list of assembly names, and its destructor
 * takes the manager down again, so a test must have its hooks, log captures and current directory
 * in place before it constructs the world. Lookups are compared as text or by pointer, while the
 * stored form goes out through a transfer wrapper and comes back into a second manager. The load
 * callbacks take no arguments and report through two counters shared at file scope.
 */
#include "Runtime/Mono/MonoManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/StackTraceUtility.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

namespace
{
struct MonoManagerName
{
    static constexpr const char* kTypeName = "MonoManager";
};
using StoredManager = ObjectTransferVia<MonoManagerName>;

// Flattens a class to "assembly:namespace.name", for example "Foo:FooNs.FooClass". A failed lookup
// becomes "null", so hits and misses fit in one table of strings.
std::string ClassText(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return "null";
    return std::string(mirrak_class_get_assemblyname(klass)) + ":" + mirrak_class_get_namespace(klass) + "." + mirrak_class_get_name(klass);
}

// The hooks are plain functions without arguments, so their call counts have to live at file
// scope. A test that uses them must zero both before building a world.
int g_AssembliesLoaded = 0;
int g_FieldTables = 0;
void OnAssembliesLoaded() { ++g_AssembliesLoaded; }
void OnFieldTables()
{
    ++g_FieldTables;
    // The own counter has already gone up here, hence the minus one. In the first world this sees
    // 0 loaded against 1 - 1, and in the second 1 against 2 - 1.
    EXPECT_EQ(g_AssembliesLoaded, g_FieldTables - 1); // before the assemblies-loaded list
}

// Lists the nodes in stored order with one leading space per level, so a level 2 node reads "
// Array Array" and the root has no indent. Comparing these strings checks nesting, types and names
// at once.
std::vector<std::string> ChildPath(const TypeTree& tree)
{
    std::vector<std::string> path;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeCursor node(&tree, i);
        path.push_back(std::string(node.GetNode().m_Level, ' ') + node.Type() + " " + node.Name());
    }
    return path;
}
} // namespace

TEST(MonoManager, ClassFromAssemblyTable)
{
    ScriptingWorld world;
    MonoManager& manager = world.Manager();
    // The global pointer, the table accessor and the generic manager slot must all lead to the
    // same object.
    EXPECT_EQ(GetMonoManagerPtr(), &manager);
    EXPECT_EQ(GetMonoManagerFromTable(), &manager);
    EXPECT_EQ(GetGameManagerIfExists(kMonoManagerIndex), &manager);
    const struct
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        // Names the assembly that really holds the class, which can differ from the one asked for:
        // a request to "OndrelEngine.dll" may be answered from OndrelEngine.CoreModule.
        const char* expected;
    } cases[] = {
        {"mscorlib.dll", "System", "String", "mscorlib:System.String"},       // not listed, never in the map
        {"OndrelEngine.dll", "OndrelEngine", "Object", "OndrelEngine.CoreModule:OndrelEngine.Object"}, // index 0 scans on
        {"OndrelEngine.dll", "OndrelEngine", "FixtureBase", "OndrelEngine.FixtureModule:OndrelEngine.FixtureBase"},
        {"OndrelEngine.CoreModule.dll", "OndrelEngine", "Object", "OndrelEngine.CoreModule:OndrelEngine.Object"},
        {"OndrelEngine.CoreModule", "OndrelEngine", "Object", "OndrelEngine.CoreModule:OndrelEngine.Object"},
        {"BridgeFixture.dll", "OndrelEngine", "Object", "null"},                  // a miss elsewhere does not scan
        {"Managed/Foo.dll", "FooNs", "FooClass", "Foo:FooNs.FooClass"},           // as listed
        {"Foo", "FooNs", "FooClass", "Foo:FooNs.FooClass"},                       // bare name
        {"Foo.dll", "FooNs", "FooClass", "null"},                                 // file name: not a key
        {"OndrelEngine.dll", "OndrelEngine", "NoSuchClass", "null"},
        {"Unknown.dll", "System", "String", "null"},
        {nullptr, "System", "String", "null"},
    };
    // The null assembly name is swapped for "(null)" in the failure message, because streaming a
    // null char pointer is undefined.
    for (const auto& c : cases)
        EXPECT_EQ(ClassText(manager.ClassFromAssembly(c.assembly, c.nameSpace, c.name)), c.expected) << (c.assembly ? c.assembly : "(null)") << " " << c.name;
    EXPECT_EQ(Scripting::ClassFromAssembly("Foo", "FooNs", "FooClass"), manager.ClassFromAssembly("Foo", "FooNs", "FooClass"));

    ScriptingClassPtr foo = manager.ClassFromAssembly("Foo", "FooNs", "FooClass");
    // Index 4 is Foo's place in the assembly list. The core library can be searched by name but
    // has no place in that list, so its image gives -1, just as null does.
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(mirrak_class_get_image(foo)), 4);
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(mirrak_get_corlib()), -1);
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(nullptr), -1);
    // The keys are the name as listed and the bare name, such as "Managed/Foo.dll" and "Foo". Ten
    // keys therefore mean five assemblies.
    EXPECT_EQ(manager.GetAssemblyIndexMap().Size(), 10u); // two keys per assembly
}

TEST(MonoManager, LoadAssembliesSkipsEmptyAndUnopenableNamesAndTheFirstNameWins)
{
    // Must be declared before the world, since the assemblies are opened, and the failure logged,
    // while the world is constructed.
    LogEntryCapture log;
    ScriptingWorld world({"OndrelEngine.dll", "", "Missing.dll", "BridgeFixture.dll", "Other/BridgeFixture.dll", "OndrelEngine.CoreModule.dll"});
    MonoManager& manager = world.Manager();
    EXPECT_EQ(log.Count("The script assembly Missing.dll could not be opened."), 1u);
    // Names that load nothing still occupy their index, so BridgeFixture stays at 3 and the core
    // module at 5. Closing the gaps would shift the indexes of later assemblies.
    EXPECT_EQ(manager.GetAssemblyImage(1), nullptr);
    EXPECT_EQ(manager.GetAssemblyImage(2), nullptr);
    ASSERT_NE(manager.GetAssemblyImage(3), nullptr);
    // Both names lead to one image, so going back from image to index is ambiguous; the lower
    // index, 3, is the answer.
    EXPECT_EQ(manager.GetAssemblyImage(4), manager.GetAssemblyImage(3));
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(manager.GetAssemblyImage(3)), 3);
    // Entries 3 and 4 both reduce to the bare name "BridgeFixture". The first one keeps the key,
    // and the second is still reachable under its full listed name.
    const int32_t* bare = manager.GetAssemblyIndexMap().Find(std::string_view("BridgeFixture"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(*bare, 3);
    const int32_t* other = manager.GetAssemblyIndexMap().Find(std::string_view("Other/BridgeFixture.dll"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(*other, 4);
    EXPECT_EQ(manager.GetAssemblyIndexMap().Find(std::string_view("")), nullptr);
    // The facade scan skips the missing images and reaches index 5.
    EXPECT_NE(manager.ClassFromAssembly("OndrelEngine.dll", "OndrelEngine", "StackTraceUtility"), nullptr);
}

TEST(MonoManager, AfterLoadRunsItsStepsAndSetsTheProjectFolder)
{
    g_AssembliesLoaded = 0;
    g_FieldTables = 0;
    EngineCallbackLists::Get().assembliesLoaded.Register(&OnAssembliesLoaded);
    // The setter hands back the hook it replaces, which is kept so that the end of the test can
    // restore it.
    ScriptFieldHandlerTablesHook previous = SetCreateScriptFieldHandlerTablesHook(&OnFieldTables);
    {
        // No file system: the current directory is empty and reaches the managed side without '/'.
        ScriptingWorld world;
        EXPECT_EQ(g_AssembliesLoaded, 1);
        EXPECT_EQ(g_FieldTables, 1);
        EXPECT_EQ(OndrelEngine::StackTraceUtility::StaticsStorage().projectFolder.ToUtf8(), "");
        EXPECT_NE(GetCommonScriptingClasses().string, nullptr);
        EXPECT_NE(world.Manager().GetWrapperClassForType(&ClassType::Object), nullptr);
    }
    CreateFileSystem();
    // Has to happen before the world is built, because the project folder is passed to the managed
    // side during loading.
    GetFileSystem().SetCurrentDirectory("/tmp/project");
    {
        ScriptingWorld world;
        // A non-empty directory gets a closing slash: "/tmp/project" becomes "/tmp/project/".
        EXPECT_EQ(OndrelEngine::StackTraceUtility::StaticsStorage().projectFolder.ToUtf8(), "/tmp/project/");
    }
    DestroyFileSystem();
    // The hook and the callback list outlive the worlds, so both are undone; otherwise later tests
    // would keep calling these counters.
    SetCreateScriptFieldHandlerTablesHook(previous);
    EngineCallbackLists::Get().assembliesLoaded.Unregister(&OnAssembliesLoaded);
    EXPECT_EQ(GetMonoManagerPtr(), nullptr);
    EXPECT_EQ(GetCommonScriptingClasses().string, nullptr);
}

TEST(MonoManager, StoredFormRoundTripsDropsUnresolvedScriptsAndRemaps)
{
    ScriptingWorld world({}, {}, false);
    MonoManager& manager = world.Manager();
    // The 0 in the middle refers to no script. It is gone after the round trip, and the two others
    // keep their order.
    manager.SetScripts({-14, 0, -20});
    manager.SetAssemblyNames({"OndrelEngine.dll", "", "OndrelEngine.dll", "Managed/Foo.dll"});

    StoredManager out{&manager};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    // This second manager belongs to the test and is deleted at its end.
    MonoManager* back = static_cast<MonoManager*>(Object::Produce(&ClassType::MonoManager, &ClassType::MonoManager, 0, kMemManager, kCreateObjectDefault));
    StoredManager in{back};
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, in), bytes.size());
    EXPECT_EQ(back->GetScripts(), (std::vector<int32_t>{-14, -20}));
    ASSERT_EQ(back->GetAssemblyNames().size(), 4u);
    EXPECT_EQ(back->GetAssemblyNames()[3], "Managed/Foo.dll");
    EXPECT_EQ(back->GetAssemblyNames()[1], "");
    // The test never sets the types, yet there is one for each of the four names, including the
    // empty and the repeated one.
    EXPECT_EQ(back->GetAssemblyTypes().size(), 4u);

    // A truncated form is the transfer's error and leaves no partial manager.
    {
        LogEntryCapture log;
        // The cut hits the tail of the data, after the scripts have been stored. The manager still
        // holds the previous read, so empty lists show that a failed read clears it instead of
        // leaving old or half-read values.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() - 6);
        ReadBytes<BinaryReadTransfer>(cut, in);
        EXPECT_GE(log.Count("[Position out of bounds!]"), 1u);
        EXPECT_TRUE(back->GetScripts().empty());
        EXPECT_TRUE(back->GetAssemblyNames().empty());
    }

    // The type tree: version 3, a set of script references, names, types.
    StoredObject stored = Store(out);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 3);
    const std::vector<std::string> nodes = ChildPath(stored.tree);
    const std::vector<std::string> expected = {"MonoManager Base", " set m_Scripts", "  Array Array", "   int size", "   PPtr<MonoScript> data",
        "    int m_FileID", "    SInt64 m_PathID", " vector m_AssemblyNames", "  Array Array", "   int size", "   string data", "    Array Array",
        "     int size", "     char data", " vector m_AssemblyTypes", "  Array Array", "   int size", "   int data"};
    EXPECT_EQ(nodes, expected);
    CheckedRead(stored.tree, stored.bytes, in);
    EXPECT_EQ(back->GetScripts(), (std::vector<int32_t>{-14, -20}));
    EXPECT_EQ(back->GetAssemblyNames().size(), 4u);

    // Remapping rewrites every script reference.
    struct Negate : GenerateIDFunctor
    {
        // Negation makes a skipped reference easy to spot: -14 and -20 must become 14 and 20, and
        // an untouched one would stay negative.
        SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags) override { return -id; }
    } negate;
    ReferenceRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&negate);
    back->TransferRemapPPtr(remap);
    EXPECT_EQ(back->GetScripts(), (std::vector<int32_t>{14, 20}));
    DeleteObjectInternal(back);
}

TEST(MonoManager, ScriptCacheRegistryKeepsCachesStillInUse)
{
    ScriptingWorld world;
    MonoManager& manager = world.Manager();
    ScriptingClassPtr klass = manager.ClassFromAssembly("BridgeFixture.dll", "BridgeFixture", "PlayerScript");
    const uint64_t key = ScriptingManager::ScriptCacheKey(klass);
    // The key is the class pointer with all its bits inverted, so it is unique per class and needs
    // no table.
    EXPECT_EQ(key, ~reinterpret_cast<uint64_t>(klass));
    EXPECT_EQ(manager.FindScriptCache(key), nullptr);
    MonoScriptCache* cache = MonoScriptCache::Create(klass);
    // A successful insert takes over the reference that Create returned, so the test does not
    // release it. When the insert is refused, the caller still owns its cache and must release it,
    // as with the second one.
    EXPECT_TRUE(manager.InsertScriptCache(key, cache));
    MonoScriptCache* other = MonoScriptCache::Create(klass);
    EXPECT_FALSE(manager.InsertScriptCache(key, other)); // the key is taken
    other->Release();
    EXPECT_EQ(manager.FindScriptCache(key), cache);

    cache->Retain(); // held elsewhere: release keeps it
    manager.ReleaseScriptCache(key);
    EXPECT_EQ(manager.FindScriptCache(key), cache);
    cache->Release();
    manager.ReleaseScriptCache(key); // the registry's was the last reference
    EXPECT_EQ(manager.FindScriptCache(key), nullptr);
    manager.ReleaseScriptCache(key); // absent: nothing
}
