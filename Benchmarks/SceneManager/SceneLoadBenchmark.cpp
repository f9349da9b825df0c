// A single-mode load of a scene of 5,000, 20,000 or 80,000 objects (the argument: hierarchies of
// 100 game objects, each with its transform) at the loading thread's default priority, pumped one
// frame at a time as the player loop does: the time reported is the longest frame the main thread
// spent integrating, beside the same load finished in one blocking call (the main thread's whole
// stall without time slicing). Counters: the longest frame against the priority's budget and the
// frames one load takes (both per load), and the worst frame of all the loads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/PreloadData.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
constexpr int kGameObjectsPerHierarchy = 100;

void PutSceneString(const SerializedFileBuilder& b, std::vector<uint8_t>& out, const std::string& text)
{
    b.Put<int32_t>(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void PutLocalReference(const SerializedFileBuilder& b, std::vector<uint8_t>& out, int64_t pathID)
{
    b.Put<int32_t>(out, 0);
    b.Put<int64_t>(out, pathID);
}

void WriteSceneFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void GenerateTreeOf(const TypeRecord& type, TypeTree& tree)
{
    Object* object = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
    GenerateTypeTree(*object, tree, 0);
    DeleteObjectInternal(object);
}

// The engine's classes and managers, set up once for the whole run.
struct SceneEngine
{
    SceneEngine()
    {
        InitializeMemory();
        CreateFileSystem();
        if (GetCommonStringTable() == nullptr)
            InitializeCommonStringTable();
        // The process-wide registries (the message identifiers among them) exist from here on.
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GameObject::InitializeClass();
        InitializeBehaviourManagers();
        GetMessageHandler().Initialize(&ClassType::Object);
        GetMessageHandler().ResolveCallbacks();
        CreatePersistentManager();
        BatchDelete::Initialize();
        GetRuntimeSceneManager().SetPreloadManager(&preload);
        GetRuntimeSceneManager().CreateEmptySceneAndActivate();
    }
    PreloadManager preload;
};

SceneEngine& GetSceneEngine()
{
    static SceneEngine* engine = new SceneEngine;
    return *engine;
}

// The level and shared-assets files of one scene size, in a folder of their own.
struct SceneWorld
{
    explicit SceneWorld(int objects) : gameObjects(objects / 2), preload(GetSceneEngine().preload)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "scenebenchXXXXXX").string();
        folder = mkdtemp(pattern.data());
        levelPath = folder + "/level0";
        sharedPath = folder + "/sharedassets0.assets";
        WriteLevel();
        WriteShared();
    }
    ~SceneWorld() { std::filesystem::remove_all(folder); }

    // Game object i at path 2i + 1, its transform at 2i + 2; the first of every hundred is the
    // root of the ninety-nine after it.
    void WriteLevel()
    {
        TypeTree gameObjectTree, transformTree;
        GenerateTreeOf(ClassType::GameObject, gameObjectTree);
        GenerateTreeOf(ClassType::Transform, transformTree);
        SerializedFileBuilder b;
        BuilderType gameObjectType, transformType;
        gameObjectType.classID = 1;
        gameObjectType.tree = &gameObjectTree;
        transformType.classID = 4;
        transformType.tree = &transformTree;
        b.types = {gameObjectType, transformType};
        for (int i = 0; i < gameObjects; ++i)
        {
            const int root = i - i % kGameObjectsPerHierarchy;
            BuilderObject go, transform;
            go.pathID = 2 * i + 1;
            go.type = 0;
            b.Put<int32_t>(go.bytes, 1);
            PutLocalReference(b, go.bytes, 2 * i + 2);
            b.Put<uint32_t>(go.bytes, 0);
            PutSceneString(b, go.bytes, "object " + std::to_string(i));
            b.Put<uint16_t>(go.bytes, 0);
            go.bytes.push_back(1);
            transform.pathID = 2 * i + 2;
            transform.type = 1;
            PutLocalReference(b, transform.bytes, 2 * i + 1);
            for (float value : {0.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(i % kGameObjectsPerHierarchy), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
                b.Put<float>(transform.bytes, value);
            if (i == root)
            {
                b.Put<int32_t>(transform.bytes, kGameObjectsPerHierarchy - 1);
                for (int child = root + 1; child < root + kGameObjectsPerHierarchy; ++child)
                    PutLocalReference(b, transform.bytes, 2 * child + 2);
                PutLocalReference(b, transform.bytes, 0);
            }
            else
            {
                b.Put<int32_t>(transform.bytes, 0);
                PutLocalReference(b, transform.bytes, 2 * root + 2);
            }
            b.objects.push_back(std::move(go));
            b.objects.push_back(std::move(transform));
        }
        WriteSceneFile(levelPath, b.Build());
    }

    // An empty preload list at local id 1.
    void WriteShared()
    {
        TypeTree preloadTree;
        GenerateTreeOf(ClassType::PreloadData, preloadTree);
        SerializedFileBuilder b;
        BuilderType type;
        type.classID = 150;
        type.tree = &preloadTree;
        b.types = {type};
        BuilderObject preloadData;
        preloadData.pathID = 1;
        PutSceneString(b, preloadData.bytes, "");
        b.Put<int32_t>(preloadData.bytes, 0);
        b.Put<int32_t>(preloadData.bytes, 0);
        b.objects = {preloadData};
        WriteSceneFile(sharedPath, b.Build());
    }

    LoadSceneOperation* StartLoad(SceneRecord** scene)
    {
        static const uint8_t kNoIdentifier[16] = {};
        return GetRuntimeSceneManager().CreateSceneAndLoad(core::string("Assets/Scenes/Large.ondrel"), core::string(levelPath.c_str()),
            core::string(sharedPath.c_str()), kNoIdentifier, 0, kSceneLoadSingle, false, scene);
    }

    // Leaves an empty active scene, so that every load replaces only it (outside the timings).
    void RemoveLoadedScene(SceneRecord* scene)
    {
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        scenes.CreateEmptySceneAndActivate();
        if (scene != nullptr)
            scenes.UnloadScene(scene);
        preload.WaitForAllOperations();
    }

    int gameObjects;
    PreloadManager& preload;
    std::string folder, levelPath, sharedPath;
};

SceneWorld& GetSceneWorld(int objects)
{
    static std::map<int, SceneWorld*> worlds;
    SceneWorld*& world = worlds[objects];
    if (world == nullptr)
        world = new SceneWorld(objects);
    return *world;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_LargeSceneLongestFrame_Engine(benchmark::State& state)
{
    SceneWorld& world = GetSceneWorld(static_cast<int>(state.range(0)));
    const double budgetMs = PreloadManager::GetBudgetForPriority(PreloadManager::kDefaultThreadPriority);
    double sumLongestMs = 0.0, worstMs = 0.0, frames = 0.0;
    for (auto _ : state)
    {
        SceneRecord* scene = nullptr;
        LoadSceneOperation* load = world.StartLoad(&scene);
        double longestMs = 0.0;
        while (world.preload.IsBusy())
        {
            const auto start = std::chrono::steady_clock::now();
            world.preload.UpdatePreloading();
            longestMs = std::max(longestMs, MillisecondsSince(start));
            frames += 1.0;
            std::this_thread::yield();
        }
        state.SetIterationTime(longestMs / 1000.0);
        sumLongestMs += longestMs;
        worstMs = std::max(worstMs, longestMs);
        load->Release();
        world.RemoveLoadedScene(scene);
    }
    // Per load, averaged over the iterations (the median of the repetitions is the figure).
    state.counters["longest_over_budget"] = benchmark::Counter(sumLongestMs / budgetMs, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_LargeSceneLongestFrame_Engine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3)
    ->Arg(5000)->Arg(20000)->Arg(80000);

void BM_LargeSceneLongestFrame_Baseline(benchmark::State& state)
{
    SceneWorld& world = GetSceneWorld(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        SceneRecord* scene = nullptr;
        const auto start = std::chrono::steady_clock::now();
        LoadSceneOperation* load = world.StartLoad(&scene);
        world.preload.WaitForAllOperations();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        load->Release();
        world.RemoveLoadedScene(scene);
    }
}
BENCHMARK(BM_LargeSceneLongestFrame_Baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3)
    ->Arg(5000)->Arg(20000)->Arg(80000);
} // namespace
