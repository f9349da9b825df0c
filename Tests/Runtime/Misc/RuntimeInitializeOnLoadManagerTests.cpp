/*
 * Checks how the initialise-on-load manager is stored and which static methods it runs, in which
 * order, before and after a scene load. Tests fill lists of indices into method records, which
 * point to class records, which point to assembly and namespace names. The probe methods append
 * their names to one process-wide list that the tests compare. Running them needs the managed
 * runtime started first, and the scene callbacks find the manager through slot 18 of the game
 * manager table. The last test reads a player settings property through its managed binding.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include <gtest/gtest.h>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Tests/Runtime/Misc/SettingsManagedFixture.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using SettingsFixtureNs::InitializeOnLoadCalls;

namespace
{
class RuntimeInitializeOnLoadTest : public SettingsTest
{
protected:
    using Manager = RuntimeInitializeOnLoadManager;

    void SetUp() override
    {
        SettingsTest::SetUp();
        // The call list is a function static that outlives a test, so entries from an earlier test
        // would otherwise show up in this one's comparison.
        InitializeOnLoadCalls().clear();
    }
    Manager* MakeManager() { return Make<Manager>(ClassType::RuntimeInitializeOnLoadManager); }

    // Methods 0 First, 1 Second, 2 Throws, 3 TakesInt, 4 First through DerivedProbe, 5 a method
    // the class lacks, 6 a class the assembly lacks, 7 a class of an assembly that is not there.
    Manager* MakeProbeManager()
    {
        Manager* manager = MakeManager();
        manager->m_AssemblyNames = {"SettingsFixture.dll", "Missing.dll"};
        manager->m_NamespaceNames = {"SettingsFixtureNs"};
        auto klass = [](int32_t assembly, const char* name) {
            Manager::ClassInfo info;
            info.m_AssemblyNameIndex = assembly;
            info.m_ClassName = name;
            return info;
        };
        manager->m_ClassInfos = {klass(0, "InitProbe"), klass(0, "DerivedProbe"), klass(0, "NoSuchClass"), klass(1, "InitProbe")};
        auto method = [](int32_t classIndex, const char* name) {
            Manager::ClassMethodInfo info;
            info.m_ClassIndex = classIndex;
            info.m_MethodName = name;
            return info;
        };
        // The position in this list is the number the execution lists use. Entry 4 gives class 1,
        // DerivedProbe, whose assembly index 0 gives SettingsFixture.dll; entry 7 gives class 3,
        // whose assembly index 1 gives Missing.dll.
        manager->m_ClassMethodInfos = {method(0, "First"), method(0, "Second"), method(0, "Throws"), method(0, "TakesInt"),
            method(1, "First"), method(0, "Gone"), method(2, "First"), method(3, "First")};
        return manager;
    }

    // An image with every list holding something, the layout written out by hand.
    static std::vector<uint8_t> Image()
    {
        ImageWriter w;
        w.Int(2).String("SettingsFixture.dll").String("Missing.dll");
        w.Int(1).String("SettingsFixtureNs");
        // One class record: assembly 0, namespace 0, name, 2 methods, another int, then the flag
        // byte. The byte leaves the image at 109 bytes, so padding to 112 is needed before the
        // next count.
        w.Int(1).Int(0).Int(0).String("InitProbe").Int(2).Int(0).Byte(1).Align();
        w.Int(2).Int(0).String("First").Int(5).Int(0).String("Second").Int(6);
        // Four int lists, each a count and then its values: {0}, {1}, {1, 0} and {1}. The last is
        // the after-load list that the test expects to read back as {1}.
        w.Int(1).Int(0).Int(1).Int(1).Int(2).Int(1).Int(0).Int(1).Int(1);
        return w.bytes;
    }
};

// Stored data from before the script lists existed: no "m_BeforeMethodExecutionOrders".
struct PartialInitializeOnLoadData
{
    std::vector<core::string> assemblies{"SettingsFixture.dll"};
    std::vector<core::string> namespaces{"SettingsFixtureNs"};
    std::vector<int32_t> after{7};
    static const char* GetTypeString() { return "RuntimeInitializeOnLoadManager"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(assemblies, "m_AssemblyNames");
        t.Transfer(namespaces, "m_NamespaceNames");
        t.Transfer(after, "m_AfterMethodExecutionOrders");
    }
};
} // namespace

TEST_F(RuntimeInitializeOnLoadTest, StoredFormRoundTripsAndMissingListsStayEmpty)
{
    EXPECT_EQ(ClassType::RuntimeInitializeOnLoadManager.persistentTypeID, 300);
    EXPECT_EQ(GetManagerType(18), &ClassType::RuntimeInitializeOnLoadManager);
    Manager* manager = MakeManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), nullptr);
    SetGameManager(18, manager);
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), manager);

    const TypeTree tree = ObjectTree(*manager);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    std::vector<std::string> fields;
    // Walks the direct children of the root, so the expected list pins both the field order and
    // which fields are followed by alignment.
    for (TypeTreeCursor field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        fields.push_back(std::string(field.Name()) + ((field.GetNode().m_MetaFlag & kMetaAlignAfter) ? " align" : ""));
    EXPECT_EQ(fields, (std::vector<std::string>{"m_AssemblyNames", "m_NamespaceNames align", "m_ClassInfos align", "m_ClassMethodInfos align",
        "m_BeforeOndrelMethodExecutionOrders", "m_AfterOndrelMethodExecutionOrders", "m_BeforeMethodExecutionOrders",
        "m_AfterMethodExecutionOrders align"}));
    // NodeList indents by two spaces a level, so the eight leading spaces place the field at level
    // 4: list, array, element, field.
    EXPECT_EQ(NodesContaining(tree, "m_IsOndrelClass"), (std::vector<std::string>{"        m_IsOndrelClass bool 1 v1 align"}));
    EXPECT_EQ(NodesContaining(tree, "m_MethodIndex"), (std::vector<std::string>{"        m_MethodIndex int 4 v1 align"}));
    EXPECT_NE(tree.Root().FindChild("m_ClassMethodInfos.Array").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);

    const std::vector<uint8_t> image = Image();
    Manager* streamed = MakeManager();
    EXPECT_EQ(ReadObject(*streamed, image), image.size());
    ASSERT_EQ(streamed->m_ClassInfos.size(), 1u);
    EXPECT_EQ(streamed->m_ClassInfos[0].m_NumOfMethods, 2);
    EXPECT_TRUE(streamed->m_ClassInfos[0].m_IsOndrelClass);
    EXPECT_EQ(streamed->m_ClassMethodInfos[1].m_OrderNumber, 6);
    EXPECT_EQ(streamed->m_AfterMethodExecutionOrders, (std::vector<int32_t>{1}));
    EXPECT_EQ(WriteObject(*streamed), image);
    Manager* checked = MakeManager();
    EXPECT_EQ(CheckedReadObject(*checked, tree, image), image.size());
    EXPECT_EQ(WriteObject(*checked), image);

    PartialInitializeOnLoadData partialData;
    const StoredObject partial = Store(partialData);
    Manager* older = MakeManager();
    // The checked read resets the object and then goes by the stored tree, so lists absent from it
    // stay empty while the after-load list gets its 7.
    CheckedReadObject(*older, partial.tree, partial.bytes);
    EXPECT_EQ(older->m_AfterMethodExecutionOrders, (std::vector<int32_t>{7}));
    EXPECT_TRUE(older->m_BeforeMethodExecutionOrders.empty());
    EXPECT_EQ(older->m_AssemblyNames.size(), 1u);

    // The image is 192 bytes long, so the cuts run from 0 to 189 in steps of 7. Even the longest
    // loses 3 bytes of the last element, so the final list must stay empty at each cut.
    for (size_t cut = 0; cut < image.size(); cut += 7)
    {
        LogCapture log;
        Manager* read = MakeManager();
        ReadObject(*read, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(read->m_AfterMethodExecutionOrders.empty()) << cut;
        EXPECT_TRUE(read->m_ClassInfos.empty() || read->m_ClassInfos.size() == 1u) << cut;
        EXPECT_GE(log.CountContaining("corrupted"), 1u) << cut;
    }
}

TEST_F(RuntimeInitializeOnLoadTest, RunsListsInOrderPassingOverWhatItCannotRun)
{
    ASSERT_TRUE(StartManagedRuntimeForSettingsTests());
    Manager* manager = MakeProbeManager();
    manager->m_BeforeOndrelMethodExecutionOrders = {1};
    // Traced by index: 0 First, 2 Throws, 0 First, 4 First, 5 to 7 nothing, 3 an error for its
    // parameter, 99 and -1 range errors, 1 Second. With Second from the list above in front, that
    // gives the six calls expected.
    manager->m_BeforeMethodExecutionOrders = {0, 2, 0, 4, 5, 6, 7, 3, 99, -1, 1};
    manager->m_AfterOndrelMethodExecutionOrders = {4};
    manager->m_AfterMethodExecutionOrders = {1, 0};
    ClearLogMessageOnceSet();
    LogCapture log;
    manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    // The engine-class list first; the same index twice runs twice; a throwing method does not
    // stop the list; missing classes, methods and assemblies are passed over.
    EXPECT_EQ(InitializeOnLoadCalls(), (std::vector<std::string>{"Second", "First", "Throws", "First", "First", "Second"}));
    EXPECT_EQ(log.CountContaining("init failed"), 1u);
    EXPECT_EQ(log.Count("RuntimeInitializeOnLoadManager: index 99 out of range in m_BeforeMethodExecutionOrders"), 1u);
    EXPECT_EQ(log.Count("RuntimeInitializeOnLoadManager: index -1 out of range in m_BeforeMethodExecutionOrders"), 1u);
    EXPECT_EQ(log.CountContaining("takes parameters"), 1u);
    // One entry each for the exception, the two bad indices and the method with a parameter, so
    // the unresolved methods 5, 6 and 7 log nothing.
    EXPECT_EQ(log.Entries().size(), 4u);

    InitializeOnLoadCalls().clear();
    manager->ExecuteInitializeOnLoad(kAfterSceneLoad);
    EXPECT_EQ(InitializeOnLoadCalls(), (std::vector<std::string>{"First", "Second", "First"}));

    // Indices reached through the records are checked too.
    manager->m_ClassMethodInfos[0].m_ClassIndex = 40;
    manager->m_ClassInfos[1].m_NamespaceIndex = 3;
    InitializeOnLoadCalls().clear();
    // Method 0 now points at class 40 of 4. Method 4 points at class 1, whose namespace index 3 is
    // beyond the single name. Method 1 still resolves through class 0, so Second runs.
    manager->ExecuteMethods({0, 4, 1});
    EXPECT_EQ(InitializeOnLoadCalls(), (std::vector<std::string>{"Second"}));
    EXPECT_EQ(log.Count("RuntimeInitializeOnLoadManager: index 40 out of range in m_ClassInfos"), 1u);
    EXPECT_EQ(log.Count("RuntimeInitializeOnLoadManager: index 3 out of range in m_NamespaceNames"), 1u);
}

TEST_F(RuntimeInitializeOnLoadTest, PhasesRunOnlyForTheFirstSceneModes)
{
    ASSERT_TRUE(StartManagedRuntimeForSettingsTests());
    LoadIntegrationQueues queues(kMemTempAlloc);
    // No manager: nothing runs in either phase.
    Manager::BeforeSceneLoadCallback(0, queues, 2);
    Manager::AfterSceneLoadCallback(2);

    Manager* manager = MakeProbeManager();
    manager->m_BeforeMethodExecutionOrders = {0};
    manager->m_AfterMethodExecutionOrders = {1};
    SetGameManager(18, manager);
    Manager::InitializeClass();
    CallbackArrayWithArgs<int, LoadIntegrationQueues&, int>& beforeAwake = EngineCallbackLists::Get().beforeAwake;
    EXPECT_TRUE(beforeAwake.IsRegistered(&Manager::BeforeSceneLoadCallback));
    for (int mode : {0, 1, 2, 3, 4, 5})
    {
        InitializeOnLoadCalls().clear();
        // The before phase goes through the callback list, which tests the registration as well;
        // the after phase is called directly.
        beforeAwake.Invoke(-12, queues, mode);
        Manager::AfterSceneLoadCallback(mode);
        // Just modes 2 and 4 run the lists; the other four must leave the call list empty.
        const std::vector<std::string> expected = mode == 2 || mode == 4 ? std::vector<std::string>{"First", "Second"} : std::vector<std::string>{};
        EXPECT_EQ(InitializeOnLoadCalls(), expected) << mode;
    }
    Manager::CleanupClass();
    EXPECT_FALSE(beforeAwake.IsRegistered(&Manager::BeforeSceneLoadCallback));
    InitializeOnLoadCalls().clear();
    beforeAwake.Invoke(-12, queues, 2);
    EXPECT_TRUE(InitializeOnLoadCalls().empty());
}

TEST_F(RuntimeInitializeOnLoadTest, AbsoluteURLIsAnEmptyManagedString)
{
    ASSERT_TRUE(StartManagedRuntimeForSettingsTests());
    // With and without the player settings the managed property reads an empty string.
    for (int withSettings = 0; withSettings < 2; ++withSettings)
    {
        // The first pass runs with slot 0 empty, since TearDown clears the table between tests;
        // the second puts player settings there.
        if (withSettings)
            SetGameManager(0, Make<PlayerSettings>(ClassType::PlayerSettings));
        auto* url = static_cast<mr::StringObject*>(PlayerSettingsBindings::Application_Get_AbsoluteURL());
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(mirrak_string_length(url), 0);
    }
}
