// 200 walkers sliding at once in the script harness: each stands on a piece of its own, is put 100
// units off it and walks back (one slide of 10 s at its default speed: 600 frames of the slide
// routine and the lift update) beside 200 bare coroutines on the same task runner that set the
// same eased local positions of 200 objects for 600 frames. The collector's bytes per frame of
// sliding (after the moves have started) are counted.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Tasks/Task.h"
#include "Game/Walkers/WalkerAnimator.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using OndrelEngine::Vector3;

constexpr int kSlidingWalkers = 200;
constexpr int kSlideFrames = 600;
constexpr float kSlideFrame = 1.0f / 60.0f;
constexpr float kSlideDistance = 100.0f;

template <class T>
mr::Ref<T> AddWalkerScript(ScriptHarness::Harness& harness, GameObject& gameObject, bool enabled = true)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
}

mr::Ref<OndrelEngine::Transform> WalkerTransformOf(GameObject& gameObject)
{
    return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&gameObject)))->get_transform();
}

struct SlideScene
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}};
    ScriptingTestHarness::FakeInternalCall deltaTime{"OndrelEngine.Time::get_deltaTime", +[]() { return kSlideFrame; }};
    SlideScene()
    {
        GameObject& cameraObject = harness.NewGameObject("Main Camera", false);
        cameraObject.SetTagInternal(kMainCameraTag);
        AddComponentOfType(cameraObject, ClassType::Camera);
        cameraObject.Activate();
        // Awake only: the flow manager answers the interaction switch; its start never runs.
        AddWalkerScript<Brelloq::AppFlowManager>(harness, harness.NewGameObject("Flow"), false);
    }
    ~SlideScene() { harness.DestroyAllObjects(); }
};

void BM_Slide200Walkers600Frames_Engine(benchmark::State& state)
{
    SlideScene scene;
    std::vector<mr::Ref<Brelloq::WaypointWalker>> walkers;
    std::vector<mr::Ref<Brelloq::ConnectablePiece>> pieces;
    for (int i = 0; i < kSlidingWalkers; ++i)
    {
        GameObject& collider = scene.harness.NewGameObject("Collider");
        GameObject& pieceObject = scene.harness.NewGameObject("Piece");
        WalkerTransformOf(pieceObject)->SetParent(WalkerTransformOf(collider), false);
        WalkerTransformOf(collider)->set_position(Vector3(static_cast<float>(i), 0, 0));
        mr::Ref<Brelloq::ConnectablePiece> piece = AddWalkerScript<Brelloq::ConnectablePiece>(scene.harness, pieceObject);
        piece->points = mr::Array<mr::Ref<Brelloq::ConnectionPoint>>::New(0);
        GameObject& walkerObject = scene.harness.NewGameObject("Walker");
        GameObject& lifted = scene.harness.NewGameObject("Lifted");
        WalkerTransformOf(lifted)->SetParent(WalkerTransformOf(walkerObject), false);
        mr::Ref<Brelloq::WaypointWalker> walker = AddWalkerScript<Brelloq::WaypointWalker>(scene.harness, walkerObject);
        walker->liftedVisual = WalkerTransformOf(lifted);
        walker->WakeUp();
        walker->AttachTo(piece, false);
        walkers.push_back(walker);
        pieces.push_back(piece);
    }
    double bytesPerFrame = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < kSlidingWalkers; ++i)
        {
            walkers[static_cast<size_t>(i)]->get_transform()->set_localPosition(Vector3(static_cast<float>(i), kSlideDistance, 0));
            walkers[static_cast<size_t>(i)]->ClearDestination();
            walkers[static_cast<size_t>(i)]->MoveTo(pieces[static_cast<size_t>(i)], true, nullptr);
        }
        // The first frame starts the routines (each makes its transition once).
        scene.harness.Step(kSlideFrame);
        const size_t before = GC_get_total_bytes();
        for (int frame = 1; frame < kSlideFrames; ++frame)
            scene.harness.Step(kSlideFrame);
        bytesPerFrame = static_cast<double>(GC_get_total_bytes() - before) / static_cast<double>(kSlideFrames - 1);
    }
    state.counters["collectorBytesPerFrame"] = bytesPerFrame;
    state.counters["arrivedAtY"] = walkers[0]->get_transform()->get_localPosition().y;
}
BENCHMARK(BM_Slide200Walkers600Frames_Engine)->Unit(benchmark::kMillisecond);

// The same eased positions from bare coroutines: one transition per object, a local position each
// frame.
mr::Enumerator BareSlide(mr::Ref<OndrelEngine::Transform> transform, Vector3 start, Vector3 end)
{
    mr::Ref<Brelloq::EaseUtil::ProgressSequence> progress = Brelloq::EaseUtil::Progress(Brelloq::EaseType::Smooth, 10.0f / kSlideDistance, 0.0f);
    while (progress->MoveNext())
    {
        transform->set_localPosition(Brelloq::EaseUtil::EaseVector3(Brelloq::EaseType::Smooth, start, end, progress->get_CurrentTyped()));
        co_yield nullptr;
    }
}

void BM_Slide200Walkers600Frames_Baseline(benchmark::State& state)
{
    SlideScene scene;
    std::vector<mr::Ref<OndrelEngine::Transform>> transforms;
    for (int i = 0; i < kSlidingWalkers; ++i)
        transforms.push_back(WalkerTransformOf(scene.harness.NewGameObject("Mover")));
    for (auto _ : state)
    {
        for (int i = 0; i < kSlidingWalkers; ++i)
        {
            const Vector3 start(static_cast<float>(i), kSlideDistance, 0), end(static_cast<float>(i), 0, 0);
            transforms[static_cast<size_t>(i)]->set_localPosition(start);
            (void)mr::New<Brelloq::Task>(BareSlide(transforms[static_cast<size_t>(i)], start, end), false, true);
        }
        for (int frame = 0; frame < kSlideFrames; ++frame)
            scene.harness.Step(kSlideFrame);
    }
}
BENCHMARK(BM_Slide200Walkers600Frames_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
