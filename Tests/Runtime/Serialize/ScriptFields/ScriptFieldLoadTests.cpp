// Script components loaded through the persistent manager from files made with the test builder:
// their script assets come from a second file of the file table, their fields are read by the plain
// reader when the stored layout is the current one and by the type-tree-checked reader when it
// differs (or when the file has the other byte order), and the references between them are stored
// as (file, path) pairs that the file table maps to instance ids.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/Managed/ScriptFieldFixture/ScriptFieldFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace ScriptFieldLoadTests
{
namespace F = ScriptFieldFixture;

struct MonoScriptTypeName
{
    static constexpr const char* kTypeName = "MonoScript";
};

std::string Utf8(const mr::String& s)
{
    return s.get() == nullptr ? "<null>" : Scripting::StringToCoreString(s.get()).c_str();
}

std::vector<int32_t> Elements(const mr::Array<int32_t>& array)
{
    if (array.get() == nullptr)
        return {};
    return std::vector<int32_t>(array.Data(), array.Data() + array.get_Length());
}

// One stored script component: the behaviour's own fields, then the script's.
struct StoredComponent
{
    int64_t pathID;
    int32_t count;
    const char* title;
    std::vector<int32_t> values;
    int64_t peerPathID; // in the same file; 0 for none
};

// A script harness with the fixture assembly, a persistent manager and a temporary folder of
// files; the loaded objects go before the manager, the manager before the harness.
class LoadWorld
{
public:
    LoadWorld()
    {
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "scriptfieldloadXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{F::kAssembly});
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    }
    ~LoadWorld()
    {
        for (size_t i = m_Loaded.size(); i-- > 0;)
        {
            if (Object* object = Object::IDToPointer(m_Loaded[i]))
                DeleteObjectInternal(object);
        }
        m_Manager.reset();
        m_Harness.reset();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    LoadWorld(const LoadWorld&) = delete;
    LoadWorld& operator=(const LoadWorld&) = delete;

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Object* Loaded(const std::string& name, int64_t pathID)
    {
        const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(PathOf(name).c_str()), pathID);
        m_Loaded.push_back(id);
        return Object::IDToPointer(id);
    }

    // "scripts.assets": the script asset of the class at path id 1, loaded and bound.
    void LoadScriptFile(ScriptingClassPtr klass)
    {
        MonoScript& script = m_Harness->ScriptFor(klass);
        ObjectTransferVia<MonoScriptTypeName> out{&script};
        TypeTree tree;
        GenerateTypeTree(script, tree, 0);
        SerializedFileBuilder b;
        BuilderType type;
        type.classID = 115;
        type.tree = &tree;
        b.types.push_back(type);
        BuilderObject object;
        object.pathID = 1;
        object.bytes = WriteBytes(out);
        b.objects.push_back(object);
        WriteFile("scripts.assets", b.Build());
        EXPECT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("scripts.assets").c_str())));
        Object* loaded = Loaded("scripts.assets", 1);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(static_cast<MonoScript*>(loaded)->GetClass(), klass);
    }

    // The layout a script component of the class stores, as the type-tree kind describes it.
    TypeTree StoredTree(ScriptingClassPtr klass)
    {
        GameObject& go = m_Harness->NewGameObject("layout", false);
        MonoBehaviour* behaviour = m_Harness->AddScript(go, klass);
        TypeTree tree;
        GenerateTypeTree(*behaviour, tree, 0);
        return tree;
    }

    // "components.assets": script components whose script asset is "scripts.assets" path 1, stored
    // with the tree given and the bytes of `before` (the earlier layout) or of the current one.
    void WriteComponentFile(const TypeTree& tree, const std::vector<StoredComponent>& components, bool before, bool bigEndian)
    {
        SerializedFileBuilder b;
        b.bigEndian = bigEndian;
        BuilderType type;
        type.classID = 114;
        type.scriptTypeIndex = 0;
        type.tree = &tree;
        b.types.push_back(type);
        b.scriptTypes.push_back(BuilderScriptType{1, 1});
        BuilderExternal scripts;
        scripts.pathName = PathOf("scripts.assets");
        b.externals.push_back(scripts);
        for (const StoredComponent& c : components)
        {
            BuilderObject object;
            object.pathID = c.pathID;
            std::vector<uint8_t>& out = object.bytes;
            auto reference = [&](int32_t fileID, int64_t pathID) {
                b.Put<int32_t>(out, fileID);
                b.Put<int64_t>(out, pathID);
            };
            auto align = [&] {
                while (out.size() % 4 != 0)
                    out.push_back(0);
            };
            auto text = [&](const char* value) {
                const std::string s(value);
                b.Put<int32_t>(out, static_cast<int32_t>(s.size()));
                out.insert(out.end(), s.begin(), s.end());
                align();
            };
            auto ints = [&](const std::vector<int32_t>& values) {
                b.Put<int32_t>(out, static_cast<int32_t>(values.size()));
                for (int32_t v : values)
                    b.Put<int32_t>(out, v);
            };
            reference(0, 0); // m_GameObject
            out.push_back(1); // m_Enabled
            align();
            reference(1, 1); // m_Script
            text("");        // m_Name
            if (before)
            {
                b.Put<int16_t>(out, static_cast<int16_t>(-c.count));
                align();
                text(c.title);
                b.Put<int32_t>(out, c.count);
                ints(c.values);
                reference(0, c.peerPathID);
                b.Put<int32_t>(out, 99); // removed
            }
            else
            {
                b.Put<int32_t>(out, c.count);
                b.Put<float>(out, 0.5f * static_cast<float>(c.count));
                text(c.title);
                ints(c.values);
                reference(0, c.peerPathID);
                b.Put<int32_t>(out, -c.count);
                b.Put<int32_t>(out, 7);
            }
            b.objects.push_back(object);
        }
        WriteFile("components.assets", b.Build());
    }

    ScriptHarness::Harness& GetHarness() { return *m_Harness; }
    PathNamePersistentManager& GetManager() { return *m_Manager; }

private:
    std::string m_Folder;
    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<int32_t> m_Loaded;
};

TEST(ScriptFieldLoad, ScriptComponentsCarryTheirFieldsAndReferences)
{
    struct Case
    {
        const char* name;
        bool storedBefore; // the stored layout is the earlier one
        bool bigEndian;
        int comparisonState; // 0: read by the plain reader, 1: through the stored tree
    };
    const Case cases[] = {
        {"current layout", false, false, 0},
        {"current layout, other byte order", false, true, 0},
        {"earlier layout", true, false, 1},
        {"earlier layout, other byte order", true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadWorld world;
        ScriptingClassPtr now = mr::ClassOf<F::StoredNow>();
        const TypeTree tree = world.StoredTree(c.storedBefore ? mr::ClassOf<F::StoredBefore>() : now);
        world.LoadScriptFile(now);
        const std::vector<StoredComponent> stored = {
            {1, 5, "first", {1, 2, 3}, 2},
            {2, 8, "second", {}, 1},
            {3, 2, "alone", {9}, 0},
        };
        world.WriteComponentFile(tree, stored, c.storedBefore, c.bigEndian);
        ScriptingTestHarness::LogEntryCapture& log = world.GetHarness().Log();
        log.Clear();
        const core::string path(world.PathOf("components.assets").c_str());
        EXPECT_FALSE(world.GetManager().LoadFileCompletely(path));
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
        EXPECT_EQ(world.GetManager().GetSerializedFile(path)->GetTypes()[0].comparisonState, c.comparisonState);

        std::vector<F::StoredNow*> instances;
        for (const StoredComponent& s : stored)
        {
            SCOPED_TRACE(s.title);
            Object* object = world.Loaded("components.assets", s.pathID);
            ASSERT_NE(object, nullptr);
            ASSERT_TRUE(object->IsDerivedFrom(&ClassType::MonoBehaviour));
            auto* behaviour = static_cast<MonoBehaviour*>(object);
            ASSERT_EQ(behaviour->GetClass(), now);
            auto* instance = static_cast<F::StoredNow*>(behaviour->GetInstance());
            ASSERT_NE(instance, nullptr);
            instances.push_back(instance);
            EXPECT_EQ(instance->count, s.count);
            EXPECT_EQ(Utf8(instance->title), s.title);
            EXPECT_EQ(Elements(instance->values), s.values);
            EXPECT_EQ(instance->small, -s.count); // widened from "SInt16" in the earlier layout
            EXPECT_EQ(instance->speed, c.storedBefore ? 0.0f : 0.5f * static_cast<float>(s.count));
            EXPECT_EQ(instance->added, c.storedBefore ? 42 : 7); // absent: the constructor's value
        }
        // (0, path id) pairs named the file's own components.
        EXPECT_EQ(static_cast<void*>(instances[0]->peer.get()), static_cast<void*>(instances[1]));
        EXPECT_EQ(static_cast<void*>(instances[1]->peer.get()), static_cast<void*>(instances[0]));
        EXPECT_EQ(instances[2]->peer.get(), nullptr);
    }
}
} // namespace ScriptFieldLoadTests
