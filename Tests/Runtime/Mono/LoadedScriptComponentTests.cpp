// Script components loaded from a file through the persistent manager, as a scene load reads
// them: a game object with its Transform and a script component whose script asset lives in a
// second file, loaded first. Reading binds the script; integration wakes an active component
// (an inactive one wakes when its game object is activated), and the frames then run the same
// lifecycle order as for a component added in code.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace LoadedScriptComponentTests
{
using Events = std::vector<std::string>;

struct MonoScriptTypeName
{
    static constexpr const char* kTypeName = "MonoScript";
};

class LoadedScriptWorld
{
public:
    LoadedScriptWorld()
    {
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "loadedscriptXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Harness = std::make_unique<ScriptHarness::Harness>();
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    }
    ~LoadedScriptWorld()
    {
        for (size_t i = m_Loaded.size(); i-- > 0;)
        {
            if (Object* object = Object::IDToPointer(m_Loaded[i]))
            {
                if (object->IsDerivedFrom(&ClassType::GameObject))
                    m_Harness->Destroy(*static_cast<GameObject*>(object));
                else if (!object->IsDerivedFrom(&ClassType::Component))
                    DeleteObjectInternal(object);
            }
        }
        m_Manager.reset();
        m_Harness.reset();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    LoadedScriptWorld(const LoadedScriptWorld&) = delete;
    LoadedScriptWorld& operator=(const LoadedScriptWorld&) = delete;

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    void Write(const std::string& name, const SerializedFileBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.Build();
        std::ofstream out(PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Object* Loaded(const std::string& name, int64_t pathID)
    {
        const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(PathOf(name).c_str()), pathID);
        m_Loaded.push_back(id);
        return Object::IDToPointer(id);
    }

    // "scripts.assets": the script asset of the class at path id 1.
    void WriteScriptFile(ScriptingClassPtr klass)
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
        Write("scripts.assets", b);
    }

    // "scene.assets": game object 1 (active or not) with Transform 2 and the script component 3,
    // whose script is "scripts.assets" path 1; the layouts are those the classes write now.
    void WriteSceneFile(ScriptingClassPtr klass, bool active)
    {
        TypeTree goTree, transformTree, behaviourTree;
        GameObject& layout = m_Harness->NewGameObject("layout", false);
        GenerateTypeTree(layout, goTree, 0);
        GenerateTypeTree(*layout.QueryTransform(), transformTree, 0);
        GenerateTypeTree(*m_Harness->AddScript(layout, klass), behaviourTree, 0);
        m_Harness->Destroy(layout);

        SerializedFileBuilder b;
        for (auto [classID, tree] : {std::pair<int32_t, const TypeTree*>{1, &goTree}, {4, &transformTree}, {114, &behaviourTree}})
        {
            BuilderType type;
            type.classID = classID;
            type.tree = tree;
            type.scriptTypeIndex = classID == 114 ? 0 : -1;
            b.types.push_back(type);
        }
        b.scriptTypes.push_back(BuilderScriptType{1, 1});
        BuilderExternal scripts;
        scripts.pathName = PathOf("scripts.assets");
        b.externals.push_back(scripts);

        auto reference = [&](std::vector<uint8_t>& out, int32_t fileID, int64_t pathID) {
            b.Put<int32_t>(out, fileID);
            b.Put<int64_t>(out, pathID);
        };
        auto align = [](std::vector<uint8_t>& out) {
            while (out.size() % 4 != 0)
                out.push_back(0);
        };
        auto text = [&](std::vector<uint8_t>& out, const std::string& value) {
            b.Put<int32_t>(out, static_cast<int32_t>(value.size()));
            out.insert(out.end(), value.begin(), value.end());
            align(out);
        };
        BuilderObject go, transform, behaviour;
        go.pathID = 1;
        go.type = 0;
        b.Put<int32_t>(go.bytes, 2);
        reference(go.bytes, 0, 2);
        reference(go.bytes, 0, 3);
        b.Put<uint32_t>(go.bytes, 0); // layer
        text(go.bytes, "loaded");
        b.Put<uint16_t>(go.bytes, 0); // tag
        go.bytes.push_back(active ? 1 : 0);

        transform.pathID = 2;
        transform.type = 1;
        reference(transform.bytes, 0, 1);
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
            b.Put<float>(transform.bytes, value);
        b.Put<int32_t>(transform.bytes, 0); // children
        reference(transform.bytes, 0, 0);   // father

        behaviour.pathID = 3;
        behaviour.type = 2;
        reference(behaviour.bytes, 0, 1); // m_GameObject
        behaviour.bytes.push_back(1);     // m_Enabled
        align(behaviour.bytes);
        reference(behaviour.bytes, 1, 1); // m_Script
        text(behaviour.bytes, "");        // m_Name
        b.objects = {go, transform, behaviour};
        Write("scene.assets", b);
    }

    // The script assets first, as the script manager's start-up loads them before any scene.
    bool LoadScripts() { return m_Manager->LoadFileCompletely(core::string(PathOf("scripts.assets").c_str())); }
    // The scene's three objects as a scene load reads them: read on the loading side into
    // integration queues, the level file released (its objects stay, no longer persistent), then
    // registered and integrated queue by queue, which wakes what is active.
    void LoadScene()
    {
        PersistentManager& manager = *m_Manager;
        const core::string path(PathOf("scene.assets").c_str());
        int64_t pathIDs[] = {1, 2, 3};
        int32_t ids[] = {0, 0, 0};
        LoadIntegrationQueues queues(kMemTempAlloc);
        manager.LockManager();
        manager.LoadFileCompletelyThreaded(path, pathIDs, ids, 3, true, nullptr);
        manager.TakePendingIntoQueues(ids, 3, queues);
        manager.UnloadFile(path, false);
        manager.UnlockManager();
        m_Loaded.insert(m_Loaded.end(), ids, ids + 3);
        queues.RegisterAll();
        queues.IntegrateSortedByID();
    }
    Object* SceneObject(int index) const { return Object::IDToPointer(m_Loaded[m_Loaded.size() - 3 + index]); }

    // The script asset and the scene read together on another thread, as the loading thread
    // reads a scene whose script lives in a file not loaded yet; `beforeIntegration` runs on the
    // calling thread once the reads are done, then everything integrates here.
    template <class Check>
    void LoadScriptsAndSceneOnAnotherThread(Check beforeIntegration)
    {
        PersistentManager& manager = *m_Manager;
        int64_t scriptPathIDs[] = {1};
        int64_t scenePathIDs[] = {1, 2, 3};
        int32_t ids[] = {0, 0, 0, 0};
        std::thread loading([&] {
            Scripting::AttachCurrentThread(Scripting::GetRootDomain());
            manager.LockManager();
            // The script's file as a scene's shared assets load (ids from the maps), the scene's
            // own file with its preallocated range.
            manager.LoadFileCompletelyThreaded(core::string(PathOf("scripts.assets").c_str()), scriptPathIDs, ids, 1, false, nullptr);
            manager.LoadFileCompletelyThreaded(core::string(PathOf("scene.assets").c_str()), scenePathIDs, ids + 1, 3, true, nullptr);
            manager.UnlockManager();
        });
        loading.join();
        beforeIntegration(ids[0]);
        LoadIntegrationQueues queues(kMemTempAlloc);
        manager.LockManager();
        manager.TakePendingIntoQueues(ids, 4, queues);
        manager.UnlockManager();
        m_Loaded.insert(m_Loaded.end(), ids, ids + 4);
        queues.RegisterAll();
        queues.IntegrateSortedByID();
    }

    ScriptHarness::Harness& GetHarness() { return *m_Harness; }

private:
    std::string m_Folder;
    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<int32_t> m_Loaded;
};

TEST(LoadedScriptComponent, WakesOnIntegrationAndRunsTheLifecycleInOrder)
{
    // Stored active, the component wakes when the scene integrates; stored inactive, when its
    // game object is activated later.
    for (bool storedActive : {true, false})
    {
        SCOPED_TRACE(storedActive ? "stored active" : "stored inactive");
        LoadedScriptWorld world;
        ScriptHarness::Harness& harness = world.GetHarness();
        const ScriptingClassPtr klass = mr::ClassOf<ScriptFixture::Lifecycle>();
        world.WriteScriptFile(klass);
        world.WriteSceneFile(klass, storedActive);
        EXPECT_FALSE(world.LoadScripts());
        EXPECT_NE(world.Loaded("scripts.assets", 1), nullptr);
        harness.TakeEvents();
        harness.Log().Clear();

        world.LoadScene();
        EXPECT_TRUE(harness.Log().Entries().empty()) << harness.Log().Entries().front().message;
        Object* goObject = world.SceneObject(0);
        Object* behaviourObject = world.SceneObject(2);
        ASSERT_NE(goObject, nullptr);
        ASSERT_NE(behaviourObject, nullptr);
        ASSERT_TRUE(behaviourObject->IsDerivedFrom(&ClassType::MonoBehaviour));
        GameObject& go = *static_cast<GameObject*>(goObject);
        auto& behaviour = *static_cast<MonoBehaviour*>(behaviourObject);
        EXPECT_EQ(behaviour.GetClass(), klass);
        EXPECT_NE(behaviour.GetInstance(), nullptr);
        EXPECT_EQ(behaviour.GetGameObject(), &go);
        EXPECT_EQ(go.GetComponentCount(), 2);
        EXPECT_FALSE(go.IsPersistent());
        if (storedActive)
        {
            EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake", "Lifecycle.OnEnable"}));
        }
        else
        {
            EXPECT_EQ(harness.TakeEvents(), Events{});
            go.Activate();
            EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake", "Lifecycle.OnEnable"}));
        }
        harness.Step(0.02f);
        EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Start", "Lifecycle.FixedUpdate", "Lifecycle.Update", "Lifecycle.LateUpdate"}));
        harness.Step(0.02f);
        EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.FixedUpdate", "Lifecycle.Update", "Lifecycle.LateUpdate"}));
        harness.Destroy(go);
        EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable", "Lifecycle.OnDestroy"}));
    }
}

TEST(LoadedScriptComponent, ReadOnAnotherThreadBindsWithoutRegisteringTheScript)
{
    // The behaviour's read binds the script the same read produced; the script waits for the
    // main thread's integration like every other object read there, instead of being registered
    // (and awakened) on the reading thread.
    LoadedScriptWorld world;
    ScriptHarness::Harness& harness = world.GetHarness();
    const ScriptingClassPtr klass = mr::ClassOf<ScriptFixture::Lifecycle>();
    world.WriteScriptFile(klass);
    world.WriteSceneFile(klass, true);
    harness.TakeEvents();
    harness.Log().Clear();

    world.LoadScriptsAndSceneOnAnotherThread([](int32_t scriptID) {
        ASSERT_NE(scriptID, 0);
        LockObjectCreation();
        const Object* registered = GetInstanceIDMap()->Find(scriptID);
        UnlockObjectCreation();
        EXPECT_EQ(registered, nullptr) << "the reading thread registered the script asset";
    });
    EXPECT_TRUE(harness.Log().Entries().empty()) << harness.Log().Entries().front().message;
    Object* behaviourObject = world.SceneObject(2);
    ASSERT_NE(behaviourObject, nullptr);
    ASSERT_TRUE(behaviourObject->IsDerivedFrom(&ClassType::MonoBehaviour));
    auto& behaviour = *static_cast<MonoBehaviour*>(behaviourObject);
    EXPECT_EQ(behaviour.GetClass(), klass);
    EXPECT_NE(behaviour.GetInstance(), nullptr);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake", "Lifecycle.OnEnable"}));
    harness.Destroy(*behaviour.GetGameObject());
}
} // namespace LoadedScriptComponentTests
