// Stepped value groups in the script harness. The per-frame range update of 50 quarter-turn groups
// with 4 probes each beside the same 200 ray casts made directly: both sides ask the physics
// module's scene queries over the dynamics library, in a scene of four walls around the groups that
// every probe's ray meets, and a floor between them that makes only the reads and the debug line
// each probe needs besides its query. A drag frame of one outer group
// with 8 nested groups (the drag input, then the track's step that moves the poses) beside a plain
// loop that turns the same 9 transforms by the same steps. The full collection a natural walk end
// requests, beside the collector alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Stepped/StepRotator.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using OndrelEngine::Vector3;

constexpr int kGroups = 50;
constexpr int kProbesPerGroup = 4;
constexpr int kNested = 8;

template <class T>
mr::Ref<T> AddGroupScript(ScriptHarness::Harness& harness, GameObject& gameObject, bool enabled = true)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
}

mr::Ref<OndrelEngine::Transform> GroupTransformOf(GameObject& gameObject)
{
    return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&gameObject)))->get_transform();
}

// The harness with the physics module's classes, its kit world and a physics manager, and four
// unit boxes 3 units from the origin along +x, -x, +z and -z on the default layer.
struct GroupScene
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}, [](TypeManager&) {
                                       CoreCallbackLists lists;
                                       RegisterStaticallyLinkedModules(lists);
                                   }};
    PhysicsManager* manager = nullptr;
    GroupScene()
    {
        PhysicsScriptingClasses::Initialize();
        Collider::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        InitializePhysics();
        manager = static_cast<PhysicsManager*>(Object::Produce(&ClassType::PhysicsManager, &ClassType::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetGameManager(PhysicsManager::kManagerIndex, manager);
        const Vector3f walls[] = {Vector3f(3, 0, 0), Vector3f(-3, 0, 0), Vector3f(0, 0, 3), Vector3f(0, 0, -3)};
        for (const Vector3f& at : walls)
        {
            GameObject& wall = harness.NewGameObject("Wall", false);
            wall.QueryTransform()->SetPosition(at);
            BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(&ClassType::BoxCollider, &ClassType::BoxCollider, 0, kMemBaseObject, kCreateObjectDefault));
            box->Reset();
            wall.AddComponentInternal(box);
            wall.Activate();
        }
        manager->SyncTransforms();
        AddGroupScript<Brelloq::AppFlowManager>(harness, harness.NewGameObject("Flow"), false);
    }
    ~GroupScene()
    {
        harness.DestroyAllObjects();
        SetGameManager(PhysicsManager::kManagerIndex, nullptr);
        DeleteObjectInternal(manager);
    }

    mr::Ref<Brelloq::StepRotator> Group(int probes)
    {
        GameObject& made = harness.NewGameObject("Group");
        mr::Ref<Brelloq::StepRotator> group = AddGroupScript<Brelloq::StepRotator>(harness, made);
        group->smoothed = false;
        // The layer table is not set up here: the probes see every layer.
        group->probeLayerMask = -1;
        if (probes > 0)
        {
            GameObject& root = harness.NewGameObject("Probes");
            for (int p = 0; p < probes; ++p)
            {
                GameObject& probe = harness.NewGameObject("Probe");
                mr::Ref<OndrelEngine::Transform> t = GroupTransformOf(probe);
                t->SetParent(GroupTransformOf(root), false);
                t->set_rotation(OndrelEngine::Quaternion::Euler(0, 90.0f * static_cast<float>(p), 0));
            }
            group->probeRoot = GroupTransformOf(root);
        }
        group->Initialize();
        group->Start();
        group->set_enabled(true);
        return group;
    }
};

void BM_RangeUpdate50Groups4Probes_Engine(benchmark::State& state)
{
    GroupScene scene;
    std::vector<mr::Ref<Brelloq::StepRotator>> groups;
    for (int i = 0; i < kGroups; ++i)
        groups.push_back(scene.Group(kProbesPerGroup));
    for (auto _ : state)
        for (const mr::Ref<Brelloq::StepRotator>& group : groups)
            group->UpdateRange();
    // Every probe meets a wall, so the range is bounded on both sides.
    state.counters["rangeMax"] = groups[0]->rangeMax;
    state.counters["rangeMin"] = groups[0]->rangeMin;
}
BENCHMARK(BM_RangeUpdate50Groups4Probes_Engine)->Unit(benchmark::kMicrosecond);

void BM_RangeUpdate50Groups4Probes_Baseline(benchmark::State& state)
{
    GroupScene scene;
    std::vector<Vector3> origins, directions;
    int32_t mask = 0;
    for (int i = 0; i < kGroups; ++i)
    {
        mr::Ref<Brelloq::StepRotator> group = scene.Group(kProbesPerGroup);
        mask = group->probeLayerMask;
        for (mr::Ref<OndrelEngine::Transform> probe : mr::Foreach(group->probes))
        {
            origins.push_back(probe->get_position() + probe->get_forward() * 0.5f);
            directions.push_back(probe->get_forward());
        }
    }
    int hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < origins.size(); ++i)
        {
            OndrelEngine::RaycastHit hit{};
            hits += OndrelEngine::Physics::Raycast(origins[i], directions[i], hit, std::numeric_limits<float>::infinity(), mask) ? 1 : 0;
            benchmark::DoNotOptimize(hit);
        }
    state.counters["hitShare"] = state.iterations() > 0 ? static_cast<double>(hits) / static_cast<double>(state.iterations() * origins.size()) : 0.0;
}
BENCHMARK(BM_RangeUpdate50Groups4Probes_Baseline)->Unit(benchmark::kMicrosecond);

// The floor of the range update: only what every frame must do besides the baseline's 200 queries,
// over plain vectors and without the group's list, settings check or liveness tests. Per group its
// rest frame (the parent of its transform, which a scene may change, so looked up each frame) and
// the frame's position and rotation (the moving axis and the positive side); per probe its
// position and rotation (the forward direction) in one read through the managed Transform, the
// query, the debug line or ray, and the hit's projection onto the axis and side test, each probe
// read just before its query.
void BM_RangeUpdate50Groups4Probes_Floor(benchmark::State& state)
{
    GroupScene scene;
    std::vector<mr::Ref<OndrelEngine::Transform>> groupTransforms;
    std::vector<std::vector<mr::Ref<OndrelEngine::Transform>>> probes;
    int32_t mask = 0;
    for (int i = 0; i < kGroups; ++i)
    {
        mr::Ref<Brelloq::StepRotator> group = scene.Group(kProbesPerGroup);
        mask = group->probeLayerMask;
        groupTransforms.push_back(group->get_transform());
        probes.emplace_back();
        for (mr::Ref<OndrelEngine::Transform> probe : mr::Foreach(group->probes))
            probes.back().push_back(probe);
    }
    constexpr float kOffset = Brelloq::SteppedValueAnimator::kProbeOffset;
    float rangeMax = 0.0f, rangeMin = 0.0f;
    for (auto _ : state)
        for (size_t g = 0; g < groupTransforms.size(); ++g)
        {
            rangeMin = -1000.0f;
            rangeMax = 1000.0f;
            Vector3 position;
            OndrelEngine::Quaternion rotation;
            groupTransforms[g]->get_parent()->GetPositionAndRotation(position, rotation);
            const Vector3 axis = rotation * Vector3(0.0f, 0.0f, 1.0f);
            const Vector3 right = rotation * Vector3(1.0f, 0.0f, 0.0f);
            for (const mr::Ref<OndrelEngine::Transform>& probe : probes[g])
            {
                Vector3 probePosition;
                OndrelEngine::Quaternion probeRotation;
                probe->GetPositionAndRotation(probePosition, probeRotation);
                const Vector3 direction = probeRotation * Vector3(0.0f, 0.0f, 1.0f);
                const Vector3 origin = probePosition + direction * kOffset;
                OndrelEngine::RaycastHit hit{};
                if (!OndrelEngine::Physics::Raycast(origin, direction, hit, std::numeric_limits<float>::infinity(), mask))
                {
                    OndrelEngine::Debug::DrawRay(origin, direction * Brelloq::SteppedValueAnimator::kMissRayLength, OndrelEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
                    continue;
                }
                const Vector3 point = hit.m_Point;
                OndrelEngine::Debug::DrawLine(origin, point, OndrelEngine::Color(1.0f, 0.0f, 0.0f, 1.0f));
                const Vector3 onAxis = position + axis * Vector3::Dot(point - position, axis);
                const float distance = Vector3::Magnitude(point - onAxis);
                if (Vector3::Dot(point - position, right) > 0.0f)
                    rangeMax = std::min(distance - kOffset, rangeMax);
                else
                    rangeMin = std::max(-(distance - kOffset), rangeMin);
            }
        }
    state.counters["rangeMax"] = rangeMax;
    state.counters["rangeMin"] = rangeMin;
}
BENCHMARK(BM_RangeUpdate50Groups4Probes_Floor)->Unit(benchmark::kMicrosecond);

void BM_DragFrameOuterWith8Nested_Engine(benchmark::State& state)
{
    GroupScene scene;
    mr::Ref<Brelloq::StepRotator> outer = scene.Group(0);
    std::vector<mr::Ref<Brelloq::StepRotator>> nested;
    for (int i = 0; i < kNested; ++i)
        nested.push_back(scene.Group(0));
    // Members are read at start: a second outer group takes the nested ones.
    GameObject& made = scene.harness.NewGameObject("Outer");
    mr::Ref<Brelloq::StepRotator> group = AddGroupScript<Brelloq::StepRotator>(scene.harness, made);
    group->smoothed = false;
    for (const mr::Ref<Brelloq::StepRotator>& member : nested)
        group->memberSources->Add(member);
    group->Initialize();
    group->Start();
    group->SetDragValue(0.001f);
    float value = group->value;
    for (auto _ : state)
    {
        // The drag input, then the track's frame: the outer pose and the pushed nested poses.
        value += 0.01f;
        const float before = group->valueAnimator->value;
        group->SetDragValue(value);
        group->valueAnimator->AddDelta(group->value - before);
    }
    state.counters["nestedStep"] = nested[0]->valueAnimator->value;
    (void)outer;
}
BENCHMARK(BM_DragFrameOuterWith8Nested_Engine)->Unit(benchmark::kMicrosecond);

void BM_DragFrameOuterWith8Nested_Baseline(benchmark::State& state)
{
    GroupScene scene;
    std::vector<mr::Ref<OndrelEngine::Transform>> transforms;
    for (int i = 0; i < kNested + 1; ++i)
        transforms.push_back(GroupTransformOf(scene.harness.NewGameObject("Turned")));
    std::vector<float> steps(transforms.size(), 0.0f);
    for (auto _ : state)
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            steps[i] += 0.01f;
            transforms[i]->set_localRotation(OndrelEngine::Quaternion::Euler(0.0f, 0.0f, steps[i] * 90.0f));
        }
}
BENCHMARK(BM_DragFrameOuterWith8Nested_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace

// The full collection a tap walk requests at its natural end, on a heap holding the game's
// assembly and a walked scene's objects (a line of 4 pieces and a walker), beside the collection
// of the bare harness heap.
#include "Game/Walkers/TapWalkController.h"
#include "Platform/ManagedRuntime/GcHeap.h"

namespace
{
void BM_CollectionAfterAWalk_Engine(benchmark::State& state)
{
    GroupScene scene;
    mr::Ref<Brelloq::TapWalkController> walker = AddGroupScript<Brelloq::TapWalkController>(scene.harness, scene.harness.NewGameObject("Walker"));
    walker->WakeUp();
    std::vector<mr::Ref<Brelloq::StepRotator>> groups;
    for (int i = 0; i < kGroups; ++i)
        groups.push_back(scene.Group(kProbesPerGroup));
    for (auto _ : state)
        walker->OnWalkTaskFinished(false);
}
BENCHMARK(BM_CollectionAfterAWalk_Engine)->Unit(benchmark::kMillisecond);

void BM_CollectionAfterAWalk_Baseline(benchmark::State& state)
{
    GroupScene scene;
    for (auto _ : state)
        mr::GcHeap::Collect();
}
BENCHMARK(BM_CollectionAfterAWalk_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
