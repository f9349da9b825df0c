#include "Runtime/Misc/ResourceManager.h"

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Runtime/Misc/ResourceTestSupport.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"

using namespace SettingsFixtureNs;

namespace
{
// The stored image of a manager: container entries in key order, then the dependency records.
struct StoredResources
{
    std::vector<std::pair<std::string, int32_t>> entries;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> records;

    std::vector<uint8_t> Bytes() const
    {
        ImageWriter w;
        w.Int(static_cast<int32_t>(entries.size()));
        for (const auto& [path, id] : entries)
            w.String(path).PPtr(id, 0);
        w.Int(static_cast<int32_t>(records.size()));
        for (const auto& [object, dependencies] : records)
        {
            w.PPtr(object, 0).Int(static_cast<int32_t>(dependencies.size()));
            for (int32_t dependency : dependencies)
                w.PPtr(dependency, 0);
            w.Align();
        }
        return w.Align().bytes;
    }
};

class ResourceManagerTest : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ASSERT_TRUE(m_ManagedRuntime);
        m_Path = WriteFile("resources.assets", {{1, &ClassType::Texture2D}, {2, &ClassType::Material}, {3, &ClassType::GameObject},
                                                   {4, &ClassType::Material}, {5, &ClassType::MonoScript}, {6, &ClassType::MonoScript},
                                                   {7, &ClassType::GameObject}});
        for (int64_t p = 1; p <= 7; ++p)
            m_IDs[p] = IDOf(m_Path, p);
    }
    ResourceManager* MakeManager(const StoredResources& image)
    {
        Object* object = Object::Produce(&ClassType::ResourceManager, &ClassType::ResourceManager, 0, kMemManager, kCreateObjectDefault);
        ReadObject(*object, image.Bytes());
        return static_cast<ResourceManager*>(object);
    }
    // Stone: a texture, then a material under the same path; two prefabs; the texture needs a
    // material and a script (listed last), the material needs the texture back and another script.
    StoredResources StandardImage() const
    {
        StoredResources image;
        image.entries = {{"prefabs/empty", m_IDs[7]}, {"prefabs/hero", m_IDs[3]}, {"textures/stone", m_IDs[1]}, {"textures/stone", m_IDs[2]}};
        image.records = {{m_IDs[4], {m_IDs[1], m_IDs[6], m_IDs[6]}}, {m_IDs[1], {m_IDs[4], m_IDs[5]}}};
        return image;
    }
    mr::Object* Load(const char* path, mr::ManagedClass* klass)
    {
        return ResourcesBindings::Resources_Load(mirrak_string_new(path), SystemTypeOf(klass));
    }
    int32_t WrappedID(mr::Object* wrapper) { return wrapper != nullptr ? static_cast<FixtureEngineObject*>(wrapper)->instanceID : 0; }

    std::string m_Path;
    int32_t m_IDs[8] = {};
};

// Runs a native and returns the text of the managed exception it raised ("" when none).
template<class F>
std::string RaisedBy(F&& native)
{
    try
    {
        native();
    }
    catch (const mr::MirrakExceptionWrapper& exception)
    {
        return mr::ExceptionToText(exception.Object()).substr(0, mr::ExceptionToText(exception.Object()).find('\n'));
    }
    return "";
}
} // namespace

TEST_F(ResourceManagerTest, StoredFormReplacesTheContainerAndSortsTheRecords)
{
    EXPECT_EQ(ClassType::ResourceManager.persistentTypeID, 147);
    EXPECT_EQ(GetManagerType(12), &ClassType::ResourceManager);
    const StoredResources image = StandardImage();
    ResourceManager* manager = MakeManager(image);
    ASSERT_EQ(manager->GetContainer().size(), 4u);
    EXPECT_TRUE(manager->IsSpecialAssetClass());
    const auto stone = manager->GetPathRange("TEXTURES/Stone");
    ASSERT_EQ(std::distance(stone.first, stone.second), 2);
    EXPECT_EQ(stone.first->second.GetInstanceID(), m_IDs[1]); // equal keys keep their stored order
    EXPECT_EQ(std::next(stone.first)->second.GetInstanceID(), m_IDs[2]);
    const auto& records = manager->GetDependentAssets();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_LT(records[0].m_Object.GetInstanceID(), records[1].m_Object.GetInstanceID());

    // Written back: entries in key order, records in their (sorted) order.
    StoredResources sorted = image;
    std::swap(sorted.records[0], sorted.records[1]);
    EXPECT_EQ(WriteObject(*manager), sorted.Bytes());
    ResourceManager* checked = static_cast<ResourceManager*>(Object::Produce(&ClassType::ResourceManager, &ClassType::ResourceManager, 0, kMemManager, kCreateObjectDefault));
    CheckedReadObject(*checked, ObjectTree(*checked), image.Bytes());
    EXPECT_EQ(WriteObject(*checked), sorted.Bytes());

    // Remapping visits the entries in key order, then each record's object and dependencies;
    // keys never change.
    EXPECT_EQ(VisitReferences(*manager), (std::vector<int32_t>{m_IDs[7], m_IDs[3], m_IDs[1], m_IDs[2], m_IDs[1], m_IDs[4], m_IDs[5],
        m_IDs[4], m_IDs[1], m_IDs[6], m_IDs[6]}));

    // A second read replaces, not extends.
    StoredResources other;
    other.entries = {{"other", m_IDs[2]}};
    ReadObject(*manager, other.Bytes());
    EXPECT_EQ(manager->GetContainer().size(), 1u);
    EXPECT_TRUE(manager->GetDependentAssets().empty());

    const std::vector<std::string> expected = {"Base ResourceManager -1 v1", "  m_Container map -1 v1", "    Array Array -1 v1 array",
        "      size int 4 v1", "      data pair -1 v1", "        first string -1 v1", "          Array Array -1 v1 align array internal",
        "            size int 4 v1 internal", "            data char 1 v1 internal", "        second PPtr<Object> 12 v1",
        "          m_FileID int 4 v1 internal", "          m_PathID SInt64 8 v1 internal", "  m_DependentAssets vector -1 v1", "    Array Array -1 v1 align array",
        "      size int 4 v1", "      data ResourceManager_Dependency -1 v1", "        m_Object PPtr<Object> 12 v1",
        "          m_FileID int 4 v1 internal", "          m_PathID SInt64 8 v1 internal", "        m_Dependencies vector -1 v1",
        "          Array Array -1 v1 align array", "            size int 4 v1", "            data PPtr<Object> 12 v1",
        "              m_FileID int 4 v1 internal", "              m_PathID SInt64 8 v1 internal"};
    EXPECT_EQ(NodeList(ObjectTree(*manager)), expected);

    // Cut short: the container and the records arrive whole or keep their values.
    const std::vector<uint8_t> bytes = image.Bytes();
    for (size_t cut = 0; cut < bytes.size(); cut += 5)
    {
        LogCapture log;
        ResourceManager* read = MakeManager(other);
        ReadObject(*read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(read->GetContainer().size() == 1u || read->GetContainer().size() == 4u) << cut;
        EXPECT_TRUE(read->GetDependentAssets().empty()) << cut;
    }
}

TEST_F(ResourceManagerTest, LoadFindsPathsByTypeAndLoadsScriptsFirst)
{
    ResourceManager* manager = MakeManager(StandardImage());
    EXPECT_EQ(Load("textures/stone", mr::ClassOf<FixtureTexture>()), nullptr); // mend: no manager loaded yet
    SetGameManager(12, manager);
    EXPECT_EQ(GetResourceManager(), manager);
    TakeReads();

    // The texture, with its scripts loaded before its other dependency although listed last.
    EXPECT_EQ(WrappedID(Load("Textures\\Stone", mr::ClassOf<FixtureTexture>())), m_IDs[1]);
    EXPECT_EQ(TakeReads(), (std::vector<std::string>{"Texture2D:1", "MonoScript:6", "MonoScript:5", "Material:4"}));
    EXPECT_EQ(manager->PreloadDependencies(m_IDs[1]), 4u); // two records per pass, the cycle entered once
    EXPECT_EQ(manager->PreloadDependencies(m_IDs[5]), 0u); // no record: nothing, not marked

    // The first entry whose object matches the type wins; others are tried in stored order.
    EXPECT_EQ(WrappedID(Load("textures/stone", mr::ClassOf<FixtureMaterial>())), m_IDs[2]);
    EXPECT_EQ(WrappedID(Load("TEXTURES/STONE", mr::ClassOf<FixtureEngineObject>())), m_IDs[1]);
    EXPECT_EQ(Load("textures/stone/", mr::ClassOf<FixtureTexture>()), nullptr);
    EXPECT_EQ(Load("textures/stones", mr::ClassOf<FixtureTexture>()), nullptr);
    EXPECT_EQ(Load("textures", mr::ClassOf<FixtureTexture>()), nullptr);

    // A stored game object answers with its first component of the requested type.
    Object* component = Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    static int32_t s_Hero;
    static Object* s_Component;
    s_Hero = m_IDs[3];
    s_Component = component;
    GetResourceScriptingHooks().findComponentOfType = [](Object* gameObject, mr::ManagedClass*) -> ScriptingObjectPtr {
        return gameObject->GetInstanceID() == s_Hero ? Scripting::GetOrCreateWrapper(s_Component) : nullptr;
    };
    static int s_Waits;
    s_Waits = 0;
    GetResourceScriptingHooks().waitForProceduralMaterials = [] { ++s_Waits; };
    EXPECT_EQ(WrappedID(Load("prefabs/hero", mr::ClassOf<FixtureComponent>())), component->GetInstanceID());
    EXPECT_EQ(Load("prefabs/empty", mr::ClassOf<FixtureComponent>()), nullptr);
    EXPECT_EQ(WrappedID(Load("prefabs/hero", mr::ClassOf<FixtureGameObject>())), m_IDs[3]);
    EXPECT_EQ(s_Waits, 3);
    DeleteObjectInternal(component);

    EXPECT_EQ(RaisedBy([] { ResourcesBindings::Resources_Load(mirrak_string_new("x"), nullptr); }), "System.NullReferenceException: (null)");
}

TEST_F(ResourceManagerTest, BuiltinResourceArgumentsAreCheckedInOrder)
{
    mr::Object* texture = SystemTypeOf(mr::ClassOf<FixtureTexture>());
    EXPECT_EQ(RaisedBy([] { ResourcesBindings::Resources_GetBuiltinResource(nullptr, mirrak_string_new("")); }),
        "System.NullReferenceException: (null)");
    EXPECT_EQ(RaisedBy([&] { ResourcesBindings::Resources_GetBuiltinResource(texture, mirrak_string_new("")); }),
        "System.ArgumentException: Invalid path");
    EXPECT_EQ(RaisedBy([&] { ResourcesBindings::Resources_GetBuiltinResource(texture, nullptr); }), "System.ArgumentException: Invalid path");
    // Without the built-in table there is nothing to hand out.
    EXPECT_EQ(RaisedBy([&] { EXPECT_EQ(ResourcesBindings::Resources_GetBuiltinResource(texture, mirrak_string_new("Soft.psd")), nullptr); }), "");
}
