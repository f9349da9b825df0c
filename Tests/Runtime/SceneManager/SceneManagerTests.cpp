// Scene loads from serialized files written by the tests' builder, through the loading thread and
// the scene manager: what each mode destroys, keeps and awakens, in which order the callbacks
// run, the objects a scene never loads, the scene manager's resolve, unload and activation
// rules, and two lightmapped scenes whose lightmaps merge on an additive load and part again when
// the first unloads.
#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/PreloadData.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentIdentifiers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
using ObjectModelTest::g_Events;

// Stands in for real time: time moves only when somebody reads the clock. With the default step a
// 5 ms span passes after 5000 readings, so a frame budget is spent by the amount of work done and
// not by the speed of the machine. The fields are atomic because the loading thread may read the
// clock while a test changes the step.
class InstantClock final : public IPreloadClock
{
public:
    // fetch_add returns the value before the addition, so readings run 1, 1001, 2001 and so on.
    uint64_t NowNanoseconds() override { return now.fetch_add(step.load()); }
    // Only yields and leaves the time as it is, so a wait costs no real time.
    void Sleep(double) override { std::this_thread::yield(); }
    std::atomic<uint64_t> now{1};
    std::atomic<uint64_t> step{1000}; // nanoseconds each reading moves the clock on
};

// Turns a scene into the word the event log uses: "none" for a null record, "empty" for a scene
// without a name, otherwise its name. The result is a copy, so it stays valid after the record is
// destroyed.
std::string HandleName(SceneRecord* scene)
{
    return scene == nullptr ? "none" : (scene->GetName().empty() ? "empty" : scene->GetName().c_str());
}

// This recorder and the ones below append one line each to g_Events, and the tests compare the
// whole list, so an extra, missing or misplaced callback fails them. The number is the load mode:
// 0 in the single loads, 1 in the additive load and 2 in the first-scene load.
void OnBeforeAwake(int, LoadIntegrationQueues&, int mode) { g_Events.push_back("beforeAwake " + std::to_string(mode)); }
void OnAfterAwake(int, LoadIntegrationQueues&, int mode) { g_Events.push_back("afterAwake " + std::to_string(mode)); }
void OnLevelLoaded() { g_Events.push_back("levelLoaded"); }
void OnActiveChanged(SceneRecord* previous, SceneRecord* scene) { g_Events.push_back("active " + HandleName(previous) + " > " + HandleName(scene)); }
void OnSceneUnloaded(int) { g_Events.push_back("sceneUnloaded"); }
void OnRootAdded(GameObject* gameObject) { g_Events.push_back(std::string("root ") + gameObject->GetName()); }
void OnObjectsUnloaded() { g_Events.push_back("objectsUnloaded"); }
void OnCleanup() { g_Events.push_back("cleanup"); }
// The handler is registered for MeshFilter, and the cast to RecordingComponent is unchecked, so a
// MeshFilter that gets this message in these tests has to be a RecordingComponent. The number is
// the build index given to the load, hence "listener.OnLevelWasLoaded 3" for index 3.
void OnLevelWasLoadedMessage(Object* receiver, int, MessageData& data)
{
    g_Events.push_back(static_cast<ObjectModelTest::RecordingComponent*>(receiver)->Tag() + ".OnLevelWasLoaded " + std::to_string(data.intValue));
}

// Path ids of the objects a test writes into one file, by instance id.
class WrittenFileReferences final : public IPersistentIdentifierConverter
{
public:
    std::map<int32_t, int64_t> pathIDs;
    // File index 0 means the file being written. An object missing from the map is written as path
    // 0, a null reference, without any error, so the map has to be complete before the first
    // object is serialized.
    void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        const auto found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
    }
    // Needed by the interface alone: the converter is installed just while objects are written,
    // and loading uses the converter that was there before.
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
};

// Builds a small engine around each test: message table, file system, persistent manager, preload
// manager with the fake clock, and the callback recorders. The Write helpers put serialized files
// into a temporary folder, StartLoad queues a load of them, RunUntilDone pumps frames until it has
// finished, and the tests then look at g_Events, the live objects and the scene records.
class SceneManagerTest : public ObjectModelTest::ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelTest::ObjectModelFixture::SetUp();
        // The fixture's message table again, with the scene load's message added to it.
        m_SavedLevelWasLoadedID = kLevelWasLoaded.messageID;
        // kLevelWasLoaded is shared by the whole process. Its id is noted before it enters this
        // fixture's registry, and TearDown puts the noted value back so that later tests find it
        // as it was.
        m_Registry.Add(&kLevelWasLoaded);
        MessageHandler& handler = GetMessageHandler();
        // Cleanup and Initialize start the table afresh, so the base fixture's MeshFilter
        // callbacks are registered again next to the new one. ResolveCallbacks comes after the
        // last registration; a callback added later would not be part of the resolved table.
        handler.Cleanup();
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kLayersChanged, &OnMessage, nullptr);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kDidRemoveComponent, &OnMessage, &ClassType::Component);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, m_Ping, &OnMessage, nullptr);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kLevelWasLoaded, &OnLevelWasLoadedMessage, &MessageParameterType::Int);
        handler.ResolveCallbacks();
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "sceneloadXXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why it gets the string's own
        // writable buffer. Each test has a folder to itself, so equal names such as level0 do not
        // collide between tests.
        m_Folder = mkdtemp(pattern.data());
        CreatePersistentManager();
        // The clock is in place before the preload manager exists, and TearDown puts the previous
        // one back only after that manager is gone, so the manager works with one clock for its
        // whole life.
        m_PreviousClock = SetPreloadClock(&m_Clock);
        m_Preload = std::make_unique<PreloadManager>();
        GetRuntimeSceneManager().SetPreloadManager(m_Preload.get());
        // The type trees come from throwaway instances of the real classes. The builders keep
        // plain pointers to these trees, which is why they are fixture members and not locals. The
        // instances stay alive until the sweep in TearDown.
        GenerateTypeTree(*MakeGameObject("layout", false, false), m_GameObjectTree, 0);
        GenerateTypeTree(*Make<Transform>(ClassType::Transform), m_TransformTree, 0);
        GenerateTypeTree(*Make<PreloadData>(ClassType::PreloadData), m_PreloadTree, 0);
        GenerateTypeTree(*Make<TextAsset>(ClassType::TextAsset), m_TextTree, 0);
        EngineCallbackLists& lists = EngineCallbackLists::Get();
        lists.beforeAwake.Register(&OnBeforeAwake);
        lists.afterAwake.Register(&OnAfterAwake);
        lists.levelLoaded.Register(&OnLevelLoaded);
        lists.activeSceneChanged.Register(&OnActiveChanged);
        lists.sceneUnloaded.Register(&OnSceneUnloaded);
        lists.rootAdded.Register(&OnRootAdded);
        lists.sceneObjectsUnloaded.Register(&OnObjectsUnloaded);
        lists.afterSceneLoadCleanup.Register(&OnCleanup);
        // Drops whatever the set-up itself recorded, so a test starts with an empty log.
        g_Events.clear();
    }
    void TearDown() override
    {
        // The recorders leave the process-wide lists before anything is destroyed, so the sweep
        // below adds no events and no later test calls into this fixture's recorders.
        EngineCallbackLists& lists = EngineCallbackLists::Get();
        lists.beforeAwake.Unregister(&OnBeforeAwake);
        lists.afterAwake.Unregister(&OnAfterAwake);
        lists.levelLoaded.Unregister(&OnLevelLoaded);
        lists.activeSceneChanged.Unregister(&OnActiveChanged);
        lists.sceneUnloaded.Unregister(&OnSceneUnloaded);
        lists.rootAdded.Unregister(&OnRootAdded);
        lists.sceneObjectsUnloaded.Unregister(&OnObjectsUnloaded);
        lists.afterSceneLoadCleanup.Unregister(&OnCleanup);
        // Loading is stopped before the sweep; otherwise new objects could appear while the list
        // of live ones is being worked through.
        m_Preload->Stop();
        // Every object still alive, loaded ones included, goes while the scene roots are known:
        // components first, while their game objects are there for them to leave (a renderer
        // leaves its scene through its game object's transform), then transforms, then the rest.
        // A component goes through the engine's own destruction, which takes it out of its game
        // object's list: deleted on its own it stayed listed, and a renderer deleted after it read
        // it through that list while leaving its scene.
        dynamic_array<int32_t> all(kMemTempAlloc);
        // Ids are collected and not pointers, because destroying one object can take others with
        // it. Each pass looks the id up again and skips those already gone.
        Object::FindAllObjectsOfType(&ClassType::Object, all);
        for (int pass = 0; pass < 3; ++pass)
            for (int32_t id : all)
                if (Object* object = GetInstanceIDMap()->Find(id))
                {
                    const bool component = object->IsDerivedFrom(&ClassType::Component);
                    const bool transform = object->IsDerivedFrom(&ClassType::Transform);
                    // Sorts an object into its pass: a MeshRenderer gives 0, a Transform 1, and a
                    // GameObject or LightmapSettings 2. Transform is itself a component, so it has
                    // to be excluded from the first case.
                    const int objectPass = component && !transform ? 0 : transform ? 1 : 2;
                    if (objectPass == pass && pass == 0)
                        DestroyObjectHighLevel(object, true);
                    else if (objectPass == pass)
                        DeleteObjectInternal(object);
                }
        // The scene manager holds a plain pointer to the preload manager, so it goes first. The
        // persistent manager and the file system follow once nothing loads through them any more.
        DestroyRuntimeSceneManager();
        m_Preload.reset();
        SetPreloadClock(m_PreviousClock);
        DestroyPersistentManager();
        DestroyFileSystem();
        ClearGameManagerTable();
        kLevelWasLoaded.messageID = m_SavedLevelWasLoadedID;
        ObjectModelTest::ObjectModelFixture::TearDown();
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_Folder, error);
    }

    core::string PathOf(const std::string& name) const { return core::string((m_Folder + "/" + name).c_str()); }

    // Writes a string as the serialized files hold it: a 32-bit length, the bytes, then zeros up
    // to a multiple of four. The padding counts from the start of the object's bytes, not of the
    // string. In an empty buffer "notes" takes 4 + 5 = 9 bytes padded to 12, and "hello" after it
    // ends at 24.
    static void PutString(const SerializedFileBuilder& b, std::vector<uint8_t>& out, const std::string& text)
    {
        b.Put<int32_t>(out, static_cast<int32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    void Write(const std::string& name, const SerializedFileBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.Build();
        std::ofstream out(PathOf(name).c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A level file of one root game object (path 1) with its Transform (2), and a project-wide
    // manager (3) that a scene must never load.
    void WriteLevel(const std::string& name, const std::string& rootName)
    {
        SerializedFileBuilder b;
        // The order of this list gives the type indices used below: 0 for the game object, 1 for
        // the transform, 2 for the manager. Changing the order means changing each object's type
        // field too.
        for (auto [classID, tree] : {std::pair<int32_t, const TypeTree*>{1, &m_GameObjectTree}, {4, &m_TransformTree}, {141, &m_TransformTree}})
        {
            BuilderType type;
            type.classID = classID;
            type.tree = tree;
            b.types.push_back(type);
        }
        BuilderObject go, transform, manager;
        go.pathID = 1;
        go.type = 0;
        // One component entry follows: the count 1, then a reference made of file index 0 and path
        // 2, which is the transform below. The transform in turn starts with a reference to path
        // 1, and the two have to agree for the pair to load as one object.
        b.Put<int32_t>(go.bytes, 1);
        b.Put<int32_t>(go.bytes, 0);
        b.Put<int64_t>(go.bytes, 2);
        b.Put<uint32_t>(go.bytes, 0);
        PutString(b, go.bytes, rootName);
        b.Put<uint16_t>(go.bytes, 0);
        go.bytes.push_back(1);
        transform.pathID = 2;
        transform.type = 1;
        b.Put<int32_t>(transform.bytes, 0);
        b.Put<int64_t>(transform.bytes, 1);
        // Ten floats in the transform's own order: the identity rotation (0, 0, 0, 1), the
        // position (0, 0, 0) and the scale (1, 1, 1).
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
            b.Put<float>(transform.bytes, value);
        // No children, then a null reference for the parent. Having no parent is what makes this
        // transform a root of its scene.
        b.Put<int32_t>(transform.bytes, 0);
        b.Put<int32_t>(transform.bytes, 0);
        b.Put<int64_t>(transform.bytes, 0);
        manager.pathID = 3;
        manager.type = 2;
        // The manager borrows the transform's layout and bytes. Its content does not matter,
        // because the load is expected to pass over the object without creating it.
        manager.bytes = transform.bytes;
        b.objects = {go, transform, manager};
        Write(name, b);
    }

    // A shared-assets file: preload data (path 1) listing a text asset (path 2).
    void WriteShared(const std::string& name, bool withPreloadData = true)
    {
        SerializedFileBuilder b;
        // Both types are listed even when no preload data is written, so the text asset has type
        // index 1 in either form of the file.
        for (auto [classID, tree] : {std::pair<int32_t, const TypeTree*>{150, &m_PreloadTree}, {49, &m_TextTree}})
        {
            BuilderType type;
            type.classID = classID;
            type.tree = tree;
            b.types.push_back(type);
        }
        BuilderObject preload, text;
        preload.pathID = 1;
        preload.type = 0;
        // The preload object has an empty name, then a list of one reference (file index 0, path
        // 2) to the text asset, then an empty list.
        PutString(b, preload.bytes, "");
        b.Put<int32_t>(preload.bytes, 1);
        b.Put<int32_t>(preload.bytes, 0);
        b.Put<int64_t>(preload.bytes, 2);
        b.Put<int32_t>(preload.bytes, 0);
        // The text asset is at path 2 behind the preload data, or at path 1 when it is alone. A
        // test that looks it up by path id has to know which form it wrote.
        text = TextObject(b, withPreloadData ? 2 : 1, 1, "hello");
        b.objects = withPreloadData ? std::vector<BuilderObject>{preload, text} : std::vector<BuilderObject>{text};
        Write(name, b);
    }
    static BuilderObject TextObject(const SerializedFileBuilder& b, int64_t pathID, int32_t type, const std::string& text)
    {
        BuilderObject object;
        object.pathID = pathID;
        object.type = type;
        PutString(b, object.bytes, "notes");
        PutString(b, object.bytes, text);
        return object;
    }
    // A file of text assets only, each at its path id.
    void WriteTexts(const std::string& name, const std::vector<std::pair<int64_t, std::string>>& texts)
    {
        // The path ids are taken as given and need not start at 1. The bundle test relies on that:
        // it writes only path 2 and leaves path 1 to stand for the bundle.
        SerializedFileBuilder b;
        BuilderType type;
        type.classID = 49;
        type.tree = &m_TextTree;
        b.types.push_back(type);
        for (const auto& [pathID, text] : texts)
            b.objects.push_back(TextObject(b, pathID, 0, text));
        Write(name, b);
    }
    // Looks among the live objects only, so asking for a text does not load it, and "not loaded"
    // is a real answer about what the scene load did. The cast is unchecked: the path id has to
    // belong to a text asset.
    std::string TextOf(const std::string& file, int64_t pathID)
    {
        Object* object = GetInstanceIDMap()->Find(GetPersistentManager().PathAndPathIDToInstanceID(PathOf(file), pathID));
        return object == nullptr ? "not loaded" : static_cast<TextAsset*>(object)->GetScriptText().c_str();
    }

    // Runs frames until the operation is done (bounded in real time).
    bool RunUntilDone(AsyncOperation* operation)
    {
        // The limit uses the system's steady clock, since the fake preload clock moves with each
        // reading and says nothing about real waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!operation->IsDone())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_Preload->UpdatePreloading();
            std::this_thread::yield();
        }
        // Also finishes what was queued behind the operation, such as the unused-asset collection
        // that follows a single load, so it does not run on into the test's checks. After a
        // timeout this is skipped and false is returned.
        m_Preload->WaitForAllOperations();
        return true;
    }

    // The game object becomes a root of the given scene only through AddRoot, which takes its
    // transform. This also records a "root" event, so tests clear the log afterwards when they
    // compare it.
    GameObject* MakeRootIn(SceneRecord& scene, const char* name)
    {
        GameObject* go = MakeGameObject(name);
        scene.AddRoot(*go->QueryTransform());
        return go;
    }

    LoadSceneOperation* StartLoad(const std::string& scenePath, const std::string& level, const std::string& shared, int mode, SceneRecord** scene,
        int buildIndex = 0)
    {
        // The scene path is only an identity, from which the scene takes its name, and no file has
        // to exist there. The level and shared names are files in the test's folder. The tests
        // release the returned operation once when they are done with it.
        static const uint8_t kZero[16] = {};
        return GetRuntimeSceneManager().CreateSceneAndLoad(core::string(scenePath.c_str()), PathOf(level), PathOf(shared), kZero, buildIndex, mode, false,
            scene);
    }

    // "loaded" as the one root of level0, with the shared file's preload list, loaded in single
    // mode with build index 3; the events recorded so far are cleared.
    LoadSceneOperation* WriteAndStartSingleLoad(SceneRecord** scene)
    {
        WriteLevel("level0", "loaded");
        WriteShared("sharedassets0.assets");
        // Cleared after the caller has built its world and before the load is queued, so the log
        // holds the load's events and none from making the empty scene or its roots.
        g_Events.clear();
        return StartLoad("Assets/Scenes/First.scene", "level0", "sharedassets0.assets", kSceneLoadSingle, scene, 3);
    }

    // A level file of one root game object with its Transform and a mesh renderer per baked
    // lightmap index, and the scene's lightmap settings with `lightmaps` lightmaps in `mode`: made
    // in memory, written through their transfers, then destroyed.
    void WriteLightmappedLevel(const std::string& name, const char* rootName, int lightmaps, int mode, const std::vector<uint16_t>& indices)
    {
        GameObject* go = MakeGameObject(rootName, false);
        // The position in this list fixes the path ids: game object 1, transform 2, settings 3,
        // renderers from 4 on. With the indices {0, 4, 0xFFFF} the renderers get the paths 4, 5
        // and 6.
        std::vector<Object*> stored{go, go->QueryTransform()};
        LightmapSettings* settings = Make<LightmapSettings>(ClassType::LightmapSettings);
        settings->Reset();
        settings->SetLightmapsMode(mode);
        // The entries are default-made, as the tests only look at how many lightmaps there are and
        // which index a renderer holds.
        const std::vector<LightmapData> data(static_cast<size_t>(lightmaps));
        settings->SetLightmaps(data.data(), data.size());
        stored.push_back(settings);
        for (uint16_t index : indices)
        {
            MeshRenderer* renderer = Make<MeshRenderer>(ClassType::MeshRenderer);
            renderer->SetLightmapIndex(index);
            renderer->SetRealtimeLightmapIndex(0xFFFF);
            go->AddComponentInternalNoAwake(renderer);
            stored.push_back(renderer);
        }
        go->SetSelfActiveInternal(true); // stored active, never woken here
        WrittenFileReferences references;
        for (size_t i = 0; i < stored.size(); ++i)
            references.pathIDs[stored[i]->GetInstanceID()] = static_cast<int64_t>(i + 1);
        IPersistentIdentifierConverter* previous = GetPersistentIdentifierConverter();
        // From here the objects' references to each other are written as path ids of this file.
        // The previous converter comes back before the objects are destroyed, because the local
        // one ends with this function.
        SetPersistentIdentifierConverter(&references);
        SerializedFileBuilder b;
        std::vector<std::unique_ptr<TypeTree>> trees;
        std::map<const TypeRecord*, int32_t> typeIndex;
        for (size_t i = 0; i < stored.size(); ++i)
        {
            Object& object = *stored[i];
            // One type entry serves all objects of a class: a root, its transform, the settings
            // and three renderers make six objects but four types, and the three renderers share
            // index 3.
            if (typeIndex.count(object.GetType()) == 0)
            {
                // The builder type keeps a plain pointer to its tree. Holding the trees through
                // unique_ptr keeps those addresses fixed while the vector grows, and they live
                // until Write has built the file.
                trees.push_back(std::make_unique<TypeTree>());
                GenerateTypeTree(object, *trees.back(), 0);
                BuilderType type;
                type.classID = object.GetType()->persistentTypeID;
                type.tree = trees.back().get();
                typeIndex[object.GetType()] = static_cast<int32_t>(b.types.size());
                b.types.push_back(type);
            }
            BuilderObject entry;
            entry.pathID = static_cast<int64_t>(i + 1);
            entry.bytes = WriteObjectBytes(object, kTransferPersistentReferences);
            entry.type = typeIndex[object.GetType()];
            b.objects.push_back(entry);
        }
        SetPersistentIdentifierConverter(previous);
        Write(name, b);
        // The originals have to go, or FindGameObject could return one of them instead of the
        // loaded root of the same name. Deleting in reverse takes the renderers first and the game
        // object last, so a component still has its game object when it leaves.
        go->SetSelfActiveInternal(false);
        for (auto it = stored.rbegin(); it != stored.rend(); ++it)
            DeleteObjectInternal(*it);
    }
    // The baked lightmap indices of the renderers on the loaded root of that name, in order.
    std::vector<int> LoadedLightmapIndices(const char* rootName)
    {
        // An unknown root gives an empty list, which fails the comparison in the test without a
        // crash. The order is that of the components on the game object, hence the order in which
        // the renderers were written.
        std::vector<int> indices;
        GameObject* go = FindGameObject(rootName);
        for (int i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
        {
            Component* component = go->GetComponentPtrAtIndex(i);
            if (component != nullptr && component->IsDerivedFrom(&ClassType::Renderer))
                indices.push_back(static_cast<BaseRenderer*>(static_cast<Renderer*>(component))->GetLightmapIndex());
        }
        return indices;
    }

    GameObject* FindGameObject(const char* name)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllObjectsOfType(&ClassType::GameObject, ids);
        // The first live object with the name wins, so tests that use this give their game objects
        // distinct names.
        for (int32_t id : ids)
            if (Object* o = GetInstanceIDMap()->Find(id); o != nullptr && std::string(o->GetName()) == name)
                return static_cast<GameObject*>(o);
        return nullptr;
    }

    std::string m_Folder;
    TypeTree m_GameObjectTree, m_TransformTree, m_PreloadTree, m_TextTree;
    InstantClock m_Clock;
    IPreloadClock* m_PreviousClock = nullptr;
    std::unique_ptr<PreloadManager> m_Preload;
    int32_t m_SavedLevelWasLoadedID = -1;
};
} // namespace

TEST_F(SceneManagerTest, SingleLoadReplacesTheWorldButKeepsDontDestroyOnLoad)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_TRUE(scenes.CreateEmptySceneAndActivate());
    SceneRecord* empty = scenes.GetActiveSceneRecord();
    GameObject* old = MakeRootIn(*empty, "old");
    GameObject* kept = MakeRootIn(*empty, "kept");
    GameObject* keptChild = MakeGameObject("keptChild");
    Parent(*keptChild, *kept);
    AddRecording(*keptChild, "listener");
    EXPECT_FALSE(scenes.DontDestroyOnLoad(keptChild->QueryTransform())) << "not a root";
    ASSERT_TRUE(scenes.DontDestroyOnLoad(kept->QueryTransform()));
    EXPECT_EQ(SceneRecord::GetSceneOfRoot(*kept->QueryTransform()), &scenes.GetDontDestroyOnLoadScene());
    // The ids are taken before the load, because the pointer to the old object is no longer valid
    // afterwards. An id can still be looked up and then gives null.
    const int32_t oldID = old->GetInstanceID(), keptID = kept->GetInstanceID(), childID = keptChild->GetInstanceID();
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = WriteAndStartSingleLoad(&scene);
    ASSERT_NE(operation, nullptr);
    // Waiting and in-flight operations are added up because the count should not depend on whether
    // the loading thread has already picked one up.
    EXPECT_EQ((m_Preload->GetWaitingCount() + m_Preload->GetInFlightCount()), 2u) << "the scene load, then the unused-asset collection";
    EXPECT_EQ(scene->GetLoadState(), SceneRecord::kLoading);
    EXPECT_EQ(scene->GetName(), "First");
    ASSERT_TRUE(RunUntilDone(operation));

    EXPECT_EQ(GetInstanceIDMap()->Find(oldID), nullptr);
    EXPECT_NE(GetInstanceIDMap()->Find(keptID), nullptr);
    EXPECT_NE(GetInstanceIDMap()->Find(childID), nullptr);
    EXPECT_EQ(kept->GetHideFlags() & 4u, 0u) << "the protecting flag is cleared again";
    GameObject* loaded = FindGameObject("loaded");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SceneRecord::GetSceneOfRoot(*loaded->QueryTransform()), scene);
    EXPECT_EQ(scenes.GetActiveSceneRecord(), scene);
    EXPECT_EQ(scene->GetLoadState(), SceneRecord::kLoaded);
    EXPECT_EQ(scenes.GetLoadingCount(), 0u);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    ASSERT_EQ(scenes.GetScenes().size(), 1u) << "the empty scene was dropped";
    dynamic_array<int32_t> managers(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::BuildSettings, managers);
    EXPECT_TRUE(managers.empty()) << "project-wide managers in a level file are never loaded";
    // The previous scene in the last event is "none" because the empty scene was already dropped
    // when the new one became active. The listener is on a child of the kept object, so the
    // message reaches the whole kept hierarchy, and it comes after the awakening and the clean-up.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"sceneUnloaded", "objectsUnloaded", "beforeAwake 0", "root loaded", "afterAwake 0", "cleanup",
                            "listener.OnLevelWasLoaded 3", "levelLoaded", "active none > First"}));
    operation->Release();
}

// A clock that moves 5 ms at every reading ends every slice of the final integration at its first
// look at the deadline: the integration spreads over many frames, and its messages come in the
// order of the one-frame integration above.
TEST_F(SceneManagerTest, ASlicedSingleLoadKeepsTheOrderOfItsMessages)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_TRUE(scenes.CreateEmptySceneAndActivate());
    GameObject* kept = MakeRootIn(*scenes.GetActiveSceneRecord(), "kept");
    AddRecording(*kept, "listener");
    ASSERT_TRUE(scenes.DontDestroyOnLoad(kept->QueryTransform()));
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = WriteAndStartSingleLoad(&scene);
    ASSERT_NE(operation, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Frames start the loading thread and take in the early-integrated assets (the fast clock
    // would leave them no time); the final integration cannot begin in the frame that sees the
    // load finished with nothing early left (it waits one step).
    EarlyIntegrationQueues& early = operation->GetEarlyIntegrationQueues();
    while ((operation->GetStatus() != PreloadManagerOperation::kLoaded || !early.objectQueue.IsEmpty<int32_t>() ||
               !early.uploadQueue.IsEmpty<EarlyIntegrationQueues::Upload>()) &&
           std::chrono::steady_clock::now() < deadline)
    {
        m_Preload->UpdatePreloading();
        std::this_thread::yield();
    }
    ASSERT_EQ(operation->GetStatus(), PreloadManagerOperation::kLoaded);
    // The slow step starts only once the load is finished and the early queues are empty, so the
    // frames counted below belong to the final integration.
    m_Clock.step = 5000000;
    int framesIntegrating = 0;
    // The limit of 100 frames keeps an integration that never ends from hanging the test; the
    // check after the loop then reports it.
    while (!operation->IsDone() && framesIntegrating < 100)
    {
        m_Preload->UpdatePreloading();
        ++framesIntegrating;
        if (!operation->IsDone())
        {
            EXPECT_TRUE(m_Preload->IsBusy());
            EXPECT_GE(m_Preload->GetInFlightCount(), 1u) << "an operation being finished is still in flight";
        }
    }
    // Back to the normal step before waiting for the rest, so the collection queued behind the
    // load has a usable budget again.
    m_Clock.step = 1000;
    ASSERT_TRUE(operation->IsDone());
    EXPECT_GE(framesIntegrating, 5) << "one frame for each phase at least";
    m_Preload->WaitForAllOperations();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"sceneUnloaded", "objectsUnloaded", "beforeAwake 0", "root loaded", "afterAwake 0", "cleanup",
                            "listener.OnLevelWasLoaded 3", "levelLoaded", "active none > First"}));
    EXPECT_EQ(scenes.GetActiveSceneRecord(), scene);
    EXPECT_NE(FindGameObject("loaded"), nullptr);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();
}

// The clean-up after the awakening passes over the whole world and cannot stop at the deadline:
// it never follows the awakening in the same slice, however much of the budget is left.
TEST_F(SceneManagerTest, TheCleanUpAfterASingleLoadBeginsASliceOfItsOwn)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    ASSERT_TRUE(scenes.CreateEmptySceneAndActivate());
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = WriteAndStartSingleLoad(&scene);
    ASSERT_NE(operation, nullptr);
    auto happened = [](const char* event) { return std::find(g_Events.begin(), g_Events.end(), event) != g_Events.end(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop ends after the frame in which the new root was added. With the default step that
    // frame still has budget left, so a missing "afterAwake 0" afterwards shows that the slice was
    // ended on purpose and not by the deadline.
    while (!happened("root loaded") && !operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        m_Preload->UpdatePreloading();
        std::this_thread::yield();
    }
    ASSERT_TRUE(happened("root loaded"));
    EXPECT_FALSE(happened("afterAwake 0"));
    EXPECT_FALSE(operation->IsDone());
    m_Preload->UpdatePreloading();
    EXPECT_TRUE(happened("afterAwake 0"));
    EXPECT_TRUE(happened("cleanup"));
    EXPECT_TRUE(operation->IsDone()) << "the rest fits in the frame's budget";
    m_Preload->WaitForAllOperations();
    // No listener was kept in this world, so the list has no level-loaded message, while the
    // remaining order is the same as in the other single loads.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"sceneUnloaded", "objectsUnloaded", "beforeAwake 0", "root loaded", "afterAwake 0", "cleanup",
                            "levelLoaded", "active none > First"}));
    operation->Release();
}

TEST_F(SceneManagerTest, AdditiveAndFirstSceneLoads)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    WriteLevel("level0", "first");
    WriteLevel("level1", "added");
    WriteShared("sharedassets0.assets", false);
    WriteShared("sharedassets1.assets");
    ASSERT_TRUE(scenes.CreateEmptySceneAndActivate());
    // A listener that survives both loads: neither the first scene nor an added one sends it the
    // level-loaded message.
    GameObject* keeper = MakeRootIn(*scenes.GetActiveSceneRecord(), "keeper");
    AddRecording(*keeper, "listener");
    ASSERT_TRUE(scenes.DontDestroyOnLoad(keeper->QueryTransform()));
    g_Events.clear();

    SceneRecord* first = nullptr;
    LoadSceneOperation* firstLoad = StartLoad("First", "level0", "sharedassets0.assets", kSceneLoadFirstScene, &first);
    // A first-scene load replaces the world like a single load, yet it queues no unused-asset
    // collection behind it.
    EXPECT_EQ((m_Preload->GetWaitingCount() + m_Preload->GetInFlightCount()), 1u);
    ASSERT_TRUE(RunUntilDone(firstLoad));
    EXPECT_EQ(g_Events, (std::vector<std::string>{"sceneUnloaded", "objectsUnloaded", "beforeAwake 2", "root first", "afterAwake 2", "cleanup",
                            "levelLoaded", "active none > First"}));
    EXPECT_EQ(scenes.GetActiveSceneRecord(), first);

    g_Events.clear();
    SceneRecord* added = nullptr;
    LoadSceneOperation* addLoad = StartLoad("Levels/Added.scene", "level1", "sharedassets1.assets", kSceneLoadAdditive, &added);
    EXPECT_EQ((m_Preload->GetWaitingCount() + m_Preload->GetInFlightCount()), 1u) << "no collection after an additive load";
    ASSERT_TRUE(RunUntilDone(addLoad));
    // An additive load destroys nothing and activates nothing, so neither the unload events, the
    // clean-up, the level-loaded callback nor a change of the active scene may appear here.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"beforeAwake 1", "root added", "afterAwake 1"}));
    EXPECT_EQ(scenes.GetActiveSceneRecord(), first) << "an added scene does not take over";
    EXPECT_EQ(added->GetLoadState(), SceneRecord::kLoaded);
    ASSERT_NE(FindGameObject("first"), nullptr);
    ASSERT_NE(FindGameObject("added"), nullptr);
    EXPECT_EQ(SceneRecord::GetSceneOfRoot(*FindGameObject("added")->QueryTransform()), added);
    // Path 2 is the text asset, because this shared file was written with preload data in front of
    // it.
    const int32_t textID = GetPersistentManager().PathAndPathIDToInstanceID(PathOf("sharedassets1.assets"), 2);
    Object* text = GetInstanceIDMap()->Find(textID);
    ASSERT_NE(text, nullptr) << "the preloaded asset was integrated early";
    EXPECT_EQ(static_cast<TextAsset*>(text)->GetScriptText(), "hello");

    // Unloading the active scene hands activity to the first other loaded scene before its roots go.
    g_Events.clear();
    EXPECT_TRUE(scenes.UnloadScene(first));
    EXPECT_EQ(scenes.GetActiveSceneRecord(), added);
    EXPECT_EQ(FindGameObject("first"), nullptr);
    // The order matters to listeners: when the scene's unload is announced, the active scene is
    // already the one that stays.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"active First > Added", "sceneUnloaded"}));
    LogCapture log;
    // The DontDestroyOnLoad scene still holds the keeper, but it does not count as a loaded scene
    // here, so the added scene is the last one and the unload is refused with a single message.
    EXPECT_FALSE(scenes.UnloadScene(added));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
        "Unloading the last loaded scene Levels/Added.scene(build index: 0), is not supported. Please use "
        "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.");
    firstLoad->Release();
    addLoad->Release();
}

TEST_F(SceneManagerTest, AnAdditiveLoadMergesTheLightmapsAndUnloadingTheFirstSceneMovesTheRestDown)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    BuildManagerTypeTable(); // scenes get their level managers, as in the player
    // Merging and splitting the lightmaps hangs on these callbacks, so they are registered before
    // the first load and removed after the last unload; they would otherwise stay active in later
    // tests.
    LightmapSettings::RegisterSceneCallbacks();
    WriteLightmappedLevel("level0", "first", 5, 1, {0, 4, 0xFFFF});
    // The modes differ on purpose to bring out the warning checked below. The index 0xFFFF stands
    // for a renderer without a lightmap, which must not be shifted by a merge or a split.
    WriteLightmappedLevel("level1", "added", 3, 0, {0, 1, 2, 0xFFFF});
    WriteShared("sharedassets0.assets", false);
    WriteShared("sharedassets1.assets", false);

    SceneRecord* first = nullptr;
    LoadSceneOperation* firstLoad = StartLoad("First", "level0", "sharedassets0.assets", kSceneLoadSingle, &first);
    ASSERT_TRUE(RunUntilDone(firstLoad));
    ASSERT_NE(GetLightmapSettings(), nullptr);
    EXPECT_EQ(GetLightmapSettings()->GetLightmaps().size(), 5u);
    EXPECT_EQ(LoadedLightmapIndices("first"), (std::vector<int>{0, 4, 65535}));

    SceneRecord* added = nullptr;
    LogCapture log;
    LoadSceneOperation* addLoad = StartLoad("Added", "level1", "sharedassets1.assets", kSceneLoadAdditive, &added);
    ASSERT_TRUE(RunUntilDone(addLoad));
    EXPECT_EQ(log.Count("The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: Non-Directional. "
                        "Will use: Directional."),
        1u);
    EXPECT_EQ(GetLightmapSettings()->GetLightmaps().size(), 8u) << "the active scene's settings hold both scenes' lightmaps";
    EXPECT_EQ(GetLightmapSettings()->GetLightmapsMode(), 1) << "the active mode stays";
    // The first scene owns the entries 0 to 4, so the added scene's indices move up by 5: 0, 1 and
    // 2 become 5, 6 and 7, and 65535 stays.
    EXPECT_EQ(LoadedLightmapIndices("added"), (std::vector<int>{5, 6, 7, 65535}));
    EXPECT_EQ(LoadedLightmapIndices("first"), (std::vector<int>{0, 4, 65535}));

    // The first scene goes: the added one becomes active and takes the lightmaps over, and its
    // renderers move down to the lightmaps they kept.
    EXPECT_TRUE(scenes.UnloadScene(first));
    EXPECT_EQ(scenes.GetActiveSceneRecord(), added);
    ASSERT_NE(GetLightmapSettings(), nullptr);
    EXPECT_EQ(GetLightmapSettings()->GetLightmaps().size(), 3u);
    // With the first five of eight entries gone the shift is undone: 5, 6 and 7 become 0, 1 and 2
    // again.
    EXPECT_EQ(LoadedLightmapIndices("added"), (std::vector<int>{0, 1, 2, 65535}));
    LightmapSettings::UnregisterSceneCallbacks();
    firstLoad->Release();
    addLoad->Release();
}

TEST_F(SceneManagerTest, ABundleSceneLoadsOnlyItsOwnSlicesOfTheBundlePreloadTable)
{
    // The loaded bundle stored at local id 1 of the scene's shared-assets file keeps, per scene, ranges
    // of its preload table: this scene's ranges are loaded with it, another scene's are not, and a
    // range past the table's end is reported and contributes nothing.
    WriteLevel("level0", "bundled");
    WriteTexts("scene.sharedAssets", {{2, "shared"}});
    WriteTexts("other.assets", {{1, "wanted"}, {2, "unwanted"}, {3, "also wanted"}});
    PersistentManager& files = GetPersistentManager();
    auto other = [&](int64_t pathID) { return files.PathAndPathIDToInstanceID(PathOf("other.assets"), pathID); };
    const core::string scenePath("Assets/Scenes/Bundled.ondrel");
    AssetBundle bundle;
    bundle.name = "scenes";
    // The scene finds its bundle through this id: it is the one belonging to path 1 of the scene's
    // shared-assets file, a path for which the file itself has no object.
    bundle.instanceID = files.PathAndPathIDToInstanceID(PathOf("scene.sharedAssets"), 1);
    // The table order differs from the path ids on purpose: entry 0 is "unwanted", entry 1
    // "wanted" and entry 2 "also wanted". Reading a range as path ids would load the wrong texts.
    for (int64_t pathID : {2, 1, 3})
        bundle.preloadTable.push_back(other(pathID));
    // The first two numbers are the start and the length of a range. {1, 1} gives "wanted" and {2,
    // 1} gives "also wanted". {2, 5} would end at 7 in a table of 3 entries and is the one
    // reported. The other scene's {0, 1} covers "unwanted".
    bundle.container.insert({scenePath, AssetBundleAssetInfo{1, 1, 0}});
    bundle.container.insert({scenePath, AssetBundleAssetInfo{2, 1, 0}});
    bundle.container.insert({scenePath, AssetBundleAssetInfo{2, 5, 0}});
    bundle.container.insert({core::string("Assets/Scenes/Other.ondrel"), AssetBundleAssetInfo{0, 1, 0}});
    GetAssetBundleManager().AddAssetBundle(bundle);
    ASSERT_TRUE(GetRuntimeSceneManager().CreateEmptySceneAndActivate());

    LogCapture log;
    SceneRecord* scene = nullptr;
    LoadSceneOperation* load = StartLoad(scenePath.c_str(), "level0", "scene.sharedAssets", kSceneLoadAdditive, &scene);
    // The result is kept and checked only after the bundle is removed. A failing ASSERT leaves the
    // test at once, and the local bundle would then still be registered.
    const bool done = RunUntilDone(load);
    GetAssetBundleManager().RemoveAssetBundle(bundle);
    ASSERT_TRUE(done);
    EXPECT_EQ(TextOf("other.assets", 1), "wanted");
    EXPECT_EQ(TextOf("other.assets", 3), "also wanted");
    EXPECT_EQ(TextOf("other.assets", 2), "not loaded") << "another scene's slice";
    EXPECT_EQ(TextOf("scene.sharedAssets", 2), "shared");
    EXPECT_NE(FindGameObject("bundled"), nullptr);
    EXPECT_EQ(log.CountContaining("preload range (2, 5) outside its preload table of 3 entries"), 1u);
    load->Release();
}

TEST_F(SceneManagerTest, AHeldUploadAndTheOneStepDelayHoldBackTheFinalIntegration)
{
    // The load is queued on a manager nobody pumps; the test plays the loading thread itself.
    WriteLevel("level0", "root");
    WriteShared("sharedassets0.assets");
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    PreloadManager idle;
    scenes.SetPreloadManager(&idle);
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = StartLoad("Delayed", "level0", "sharedassets0.assets", kSceneLoadAdditive, &scene);
    // The load stays with the idle manager, but the scene manager gets the usual one back, since
    // the idle manager is a local that ends with this test.
    scenes.SetPreloadManager(m_Preload.get());
    operation->RunOnLoadingThread();
    // Sets the status by hand, as no manager does it here. The progress stops at 0.9 for a load
    // that is read but not integrated, and reaches 1.0 only after the final integration.
    operation->SetStatus(PreloadManagerOperation::kLoaded);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);

    // The queued upload waits on this variable: while it still holds 5 the upload counts as
    // unfinished, and once it is 6 the queue can empty. It is volatile because it plays a value
    // that changes outside the code polling it.
    volatile int32_t uploadRecord = 5;
    operation->GetEarlyIntegrationQueues().uploadQueue.Push(EarlyIntegrationQueues::Upload{&uploadRecord, 5, 0});
    // The budget is the largest 32-bit integer, so running out of time cannot be the reason for
    // the false answers.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(operation->IntegrateStep(2147483647)) << "the upload is still in flight";
    uploadRecord = 6;
    EXPECT_TRUE(operation->IntegrateQueues(2147483647));
    // Exactly one more step answers false once the queues are empty, whatever the budget.
    EXPECT_FALSE(operation->IntegrateStep(2147483647));
    EXPECT_TRUE(operation->IntegrateStep(2147483647));
    // Called directly, as the manager would do once IntegrateStep has answered true.
    operation->IntegrateOnMainThread();
    EXPECT_EQ(scene->GetLoadState(), SceneRecord::kLoaded);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_NE(FindGameObject("root"), nullptr);
    operation->Release();
}

TEST_F(SceneManagerTest, ResolvingScenesByNameAndIndex)
{
    BuildSettings* settings = Make<BuildSettings>(ClassType::BuildSettings);
    ImageWriter image;
    // Two scenes share the name Main, at the indices 0 and 2, so that a lookup by bare name has to
    // choose between them.
    image.Int(3).String("Assets/Scenes/Main.scene").String("Assets/Menu.scene").String("Other/Main.scene");
    for (int list = 0; list < 3; ++list)
        image.Int(0);
    for (int b = 0; b < 16; ++b)
        image.Byte(0);
    image.Byte(0).Byte(1).Byte(0).Byte(1).Byte(0).Byte(1).Byte(1).Align();
    image.String("2026.1.0f1").String("").Int(0).Int(0).Int(0);
    ReadObject(*settings, image.bytes);
    settings->AfterLoad(0);
    // AfterLoad runs before the settings are put into their slot, so the scene manager finds them
    // complete. The slot is emptied again at the end of the test, before the object itself is
    // destroyed.
    SetGameManager(10, settings);

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // A bare name matches without regard to case, and the first match wins, so "main" gives index
    // 0. The second Main can be reached by its full path or by its index. An index that is not
    // negative decides alone, as in {"ignored", 2}.
    const struct
    {
        const char* name;
        int index;
        int resolved;
        const char* path;
    } found[] = {{"main", -1, 0, "Assets/Scenes/Main.scene"}, {"MENU", -1, 1, "Assets/Menu.scene"}, {"Other/Main.scene", -1, 2, "Other/Main.scene"},
        {"", 1, 1, "Assets/Menu.scene"}, {"ignored", 2, 2, "Other/Main.scene"}};
    for (const auto& c : found)
    {
        SCOPED_TRACE(c.name);
        core::string path, level, shared;
        // A value that no lookup returns, so the check below shows that the result was really
        // written.
        int resolved = -7;
        ASSERT_TRUE(scenes.ResolveScene(core::string(c.name), c.index, path, level, shared, resolved));
        EXPECT_EQ(resolved, c.resolved);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(level, ("level" + std::to_string(c.resolved)).c_str());
        EXPECT_EQ(shared, ("sharedassets" + std::to_string(c.resolved) + ".assets").c_str());
    }

    const struct
    {
        const char* name;
        int index;
        const char* message;
    } failures[] = {
        {"", 3, "Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the "
                "build settings use the menu File->Build Settings..."},
        {"%s%n", -1, "Scene '%s%n' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
                     "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -2, "Cannot load scene: Invalid scene name (empty string) and invalid build index -2"},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.index);
        LogCapture log;
        EXPECT_EQ(scenes.LoadSceneAsyncByNameOrIndex(core::string(c.name), c.index, false, false), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
    EXPECT_TRUE(scenes.GetScenes().empty()) << "no record for a scene that does not resolve";
    EXPECT_FALSE(m_Preload->IsBusy());
    SetGameManager(10, nullptr);
}

TEST_F(SceneManagerTest, HandlesActivationAndUnloadRules)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    SceneRecord& special = scenes.GetDontDestroyOnLoadScene();
    EXPECT_EQ(special.GetName(), "DontDestroyOnLoad");
    EXPECT_EQ(special.GetPath(), "DontDestroyOnLoad");
    EXPECT_EQ(special.GetBuildIndex(), -1);
    EXPECT_LT(special.GetHandle(), 0);
    EXPECT_EQ(scenes.GetSceneByHandle(special.GetHandle()), &special);
    EXPECT_EQ(scenes.GetSceneByHandle(12345), nullptr);
    // The script-facing functions accept a handle that belongs to no scene and answer with -1 or
    // null. For the active scene the handle 0 means that there is none.
    EXPECT_EQ(Scene_GetBuildIndex(12345), -1);
    EXPECT_EQ(Scene_GetName(12345), nullptr);
    EXPECT_EQ(SceneManager_GetActiveSceneHandle(), 0);

    ASSERT_TRUE(scenes.CreateEmptySceneAndActivate());
    SceneRecord* empty = scenes.GetActiveSceneRecord();
    EXPECT_EQ(SceneManager_GetActiveSceneHandle(), empty->GetHandle());
    EXPECT_FALSE(scenes.SetActiveScene(empty)) << "already active";
    dynamic_array<SceneRecord*> loaded(kMemTempAlloc);
    scenes.GetLoadedScenes(loaded);
    ASSERT_EQ(loaded.size(), 1u) << "never the DontDestroyOnLoad scene";
    EXPECT_FALSE(scenes.UnloadScene(&special)) << "not in the scenes array";
    EXPECT_FALSE(scenes.UnloadScene(nullptr));

    // A scene still loading can neither be activated nor unloaded.
    WriteLevel("level0", "x");
    WriteShared("sharedassets0.assets");
    SceneRecord* loading = nullptr;
    LoadSceneOperation* operation = StartLoad("Loading", "level0", "sharedassets0.assets", kSceneLoadAdditive, &loading);
    // No frame has run since the load was queued, so the scene is certainly still in its loading
    // state for both checks.
    EXPECT_FALSE(scenes.SetActiveScene(loading));
    EXPECT_FALSE(scenes.UnloadScene(loading));
    ASSERT_TRUE(RunUntilDone(operation));

    // Merging moves the roots and unloads the source.
    GameObject* moved = MakeRootIn(*loading, "moved");
    // The source scene has two roots by now, the loaded "x" and the added "moved", so the checks
    // show that all roots move and not just one. The source record is gone afterwards, and its
    // pointer must not be used again.
    EXPECT_TRUE(scenes.MergeScenes(loading, empty));
    EXPECT_EQ(SceneRecord::GetSceneOfRoot(*moved->QueryTransform()), empty);
    EXPECT_EQ(SceneRecord::GetSceneOfRoot(*FindGameObject("x")->QueryTransform()), empty);
    EXPECT_EQ(scenes.GetScenes().size(), 1u);

    EXPECT_FALSE(scenes.DontDestroyOnLoad(nullptr));
    EXPECT_FALSE(scenes.DontDestroyOnLoad(Make<TextAsset>(ClassType::TextAsset))) << "neither a game object nor a component: no message";
    operation->Release();
}
