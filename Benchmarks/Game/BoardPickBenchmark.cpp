// PointerSelection.Pick on the demo's game board in the script harness: nine unit squares (box
// colliders with their top face's piece and a point on it) under an orthographic main camera
// looking straight down on a 1334 x 750 screen. Two picks: on a square (the direct ray hits) and
// beside the board (the ray misses and the sweep finds the nearest square on screen); either way
// the piece found tests its point's line of sight (a ray taking every hit) before it is taken.
// Each sits beside its baseline: the same scene queries made directly, with the same camera rays,
// so that the ratio is what picking adds to the queries it must make. The queries answer from the
// board's nine boxes through the physics internal calls (a slab test each, hits sorted by
// distance), on both sides alike; "bytes" counts the managed bytes one pick allocates.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Picking/PointerSelection.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/Support/RayBoxEntry.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using Brelloq::ConnectablePiece;
using Brelloq::ConnectionPoint;
using OndrelEngine::Vector3;
using TransformRef = mr::Ref<OndrelEngine::Transform>;
using BoardColliderRef = mr::Ref<OndrelEngine::Collider>;

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

class BoardScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1334; }
    int GetHeight() override { return 750; }
};

// The board's boxes as the physics queries see them: each a stand-in collider on its square's
// transform.
struct BoardBox
{
    Vector3 lo, hi;
    BoardColliderRef collider;
};
std::vector<BoardBox> g_Boxes;
std::map<mr::Object*, mr::Object*> g_ColliderTransforms;
TransformRef (*g_RealTransform)(mr::Ref<OndrelEngine::Component>) = nullptr;

float BoardEnter(const BoardBox& box, Vector3 origin, Vector3 direction, float inflate)
{
    const Vector3 grow(inflate, inflate, inflate);
    return RayBoxEntry::Enter(origin, direction, box.lo - grow, box.hi + grow);
}

// Every box the ray (grown by radius) enters, nearest first, into a fixed buffer.
int BoardCast(Vector3 origin, Vector3 direction, float radius, OndrelEngine::RaycastHit* hits)
{
    int count = 0;
    if (!std::isfinite(origin.x + origin.y + origin.z + direction.x + direction.y + direction.z))
        return 0;
    direction = Vector3::Normalize(direction);
    for (const BoardBox& box : g_Boxes)
    {
        const float t = BoardEnter(box, origin, direction, radius);
        if (t < 0.0f)
            continue;
        OndrelEngine::RaycastHit& hit = hits[count++];
        hit = OndrelEngine::RaycastHit{};
        hit.m_Distance = t;
        hit.m_Point = origin + direction * t;
        hit.m_Collider = box.collider;
    }
    std::stable_sort(hits, hits + count, [](const OndrelEngine::RaycastHit& a, const OndrelEngine::RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    return count;
}

template <class T>
mr::Ref<T> AddBoardScript(ScriptHarness::Harness& harness, GameObject& gameObject, bool enabled = true)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
}

TransformRef BoardTransformOf(GameObject& gameObject)
{
    return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&gameObject)))->get_transform();
}

struct BoardScene
{
    ConsoleCapture quiet;
    BoardScreen screen;
    ScreenManager* previousScreen = SetScreenManager(&screen);
    ScriptHarness::Harness harness{{"Game.dll"}};
    bool reset = [] {
        g_Boxes.clear();
        g_ColliderTransforms.clear();
        g_RealTransform = reinterpret_cast<TransformRef (*)(mr::Ref<OndrelEngine::Component>)>(
            ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::get_transform()"));
        return true;
    }();
    ScriptingTestHarness::FakeInternalCall ray{"OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
        +[](Vector3& origin, Vector3& direction, OndrelEngine::RaycastHit& hit, float, int32_t, int32_t) {
            OndrelEngine::RaycastHit hits[16];
            const int count = BoardCast(origin, direction, 0.0f, hits);
            hit = count > 0 ? hits[0] : OndrelEngine::RaycastHit{};
            return count > 0;
        }};
    ScriptingTestHarness::FakeInternalCall all{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll", +[](Vector3& origin, Vector3& direction, float, int32_t, int32_t) {
        OndrelEngine::RaycastHit hits[16];
        const int count = BoardCast(origin, direction, 0.0f, hits);
        mr::Array<OndrelEngine::RaycastHit> array = mr::Array<OndrelEngine::RaycastHit>::New(count);
        for (int i = 0; i < count; ++i)
            array[i] = hits[i];
        return array;
    }};
    ScriptingTestHarness::FakeInternalCall sweep{"OndrelEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
        +[](Vector3& point1, Vector3&, float radius, Vector3& direction, float, int32_t, int32_t) {
            OndrelEngine::RaycastHit hits[16];
            const int count = BoardCast(point1, direction, radius, hits);
            mr::Array<OndrelEngine::RaycastHit> array = mr::Array<OndrelEngine::RaycastHit>::New(count);
            for (int i = 0; i < count; ++i)
                array[i] = hits[i];
            return array;
        }};
    ScriptingTestHarness::FakeInternalCall body{"OndrelEngine.Collider::get_attachedRigidbody", +[](BoardColliderRef) { return mr::Ref<OndrelEngine::Rigidbody>(); }};
    ScriptingTestHarness::FakeInternalCall transform{"OndrelEngine.Component::get_transform()", +[](mr::Ref<OndrelEngine::Component> self) -> TransformRef {
        auto found = g_ColliderTransforms.find(self.ObjectStart());
        return found != g_ColliderTransforms.end() ? TransformRef::FromObject(found->second) : g_RealTransform(self);
    }};
    alignas(16) uint8_t zeroedNative[512] = {};
    std::vector<BoardColliderRef> standIns;
    mr::Ref<Brelloq::AppFlowManager> flow;
    mr::Ref<Brelloq::PointerSelection> selection;
    mr::Ref<OndrelEngine::Camera> camera;
    int32_t savedMasks[3] = {};

    BoardScene()
    {
        Brelloq::LayerTable::Statics& layers = Brelloq::LayerTable::StaticsStorage();
        savedMasks[0] = layers.pickMask;
        savedMasks[1] = layers.rayMask;
        savedMasks[2] = layers.pieceLayer;
        layers.pickMask = ~(1 << 31);
        layers.rayMask = ~(1 << 31);
        layers.pieceLayer = -1;
        flow = AddBoardScript<Brelloq::AppFlowManager>(harness, harness.NewGameObject("Flow"), false);
        selection = flow->proximityLinker;
        // The main camera, 10 above the board, looking down.
        GameObject& cameraObject = harness.NewGameObject("BoardCamera", false);
        cameraObject.SetTagInternal(5);
        cameraObject.QueryTransform()->SetPosition(Vector3f(0.0f, 10.0f, 0.0f));
        cameraObject.QueryTransform()->SetRotation(Quaternionf(0.7071068f, 0.0f, 0.0f, 0.7071068f));
        ::Camera* native = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        native->Reset();
        native->SetOrthographic(true);
        native->SetOrthographicSize(5.0f);
        cameraObject.AddComponentInternal(native);
        cameraObject.Activate();
        camera = mr::Ref<OndrelEngine::Camera>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(native)));

        TransformRef board = BoardTransformOf(harness.NewGameObject("Board"));
        mr::Array<mr::Ref<ConnectablePiece>> pieces = mr::Array<mr::Ref<ConnectablePiece>>::New(9);
        for (int i = 0; i < 9; ++i)
        {
            const Vector3 at(static_cast<float>(i % 3 - 1), 0.0f, static_cast<float>(i / 3 - 1));
            TransformRef tile = BoardTransformOf(harness.NewGameObject("Tile"));
            tile->SetParent(board, false);
            tile->set_position(at);
            mr::Ref<OndrelEngine::BoxCollider> collider = mr::New<OndrelEngine::BoxCollider>();
            collider->cachedPtr.m_Value = reinterpret_cast<intptr_t>(zeroedNative);
            standIns.push_back(BoardColliderRef(collider));
            g_ColliderTransforms[collider.ObjectStart()] = tile.ObjectStart();
            g_Boxes.push_back({at - Vector3(0.5f, 0.5f, 0.5f), at + Vector3(0.5f, 0.5f, 0.5f), BoardColliderRef(collider)});

            GameObject& squareObject = harness.NewGameObject("Square");
            TransformRef square = BoardTransformOf(squareObject);
            square->SetParent(tile, false);
            square->set_position(at + Vector3(0.0f, 0.5f, 0.0f));
            mr::Ref<ConnectablePiece> piece = AddBoardScript<ConnectablePiece>(harness, squareObject);
            GameObject& spotObject = harness.NewGameObject("Spot");
            BoardTransformOf(spotObject)->SetParent(square, false);
            BoardTransformOf(spotObject)->set_position(at + Vector3(0.25f, 0.5f, 0.25f));
            piece->points = mr::Array<mr::Ref<ConnectionPoint>>::New(1);
            piece->points[0] = AddBoardScript<ConnectionPoint>(harness, spotObject);
            pieces[i] = piece;
        }
        selection->SetGroups(pieces);
        // A link version after the points' first stamps, as the scene's set-up leaves it: each
        // pick tests the found square's sight.
        ++flow->linkVersion;
    }
    ~BoardScene()
    {
        for (BoardColliderRef& collider : standIns)
            collider.get()->cachedPtr.m_Value = 0;
        standIns.clear();
        selection = nullptr;
        flow = nullptr;
        camera = nullptr;
        harness.DestroyAllObjects();
        Brelloq::LayerTable::Statics& layers = Brelloq::LayerTable::StaticsStorage();
        layers.pickMask = savedMasks[0];
        layers.rayMask = savedMasks[1];
        layers.pieceLayer = savedMasks[2];
        SetScreenManager(previousScreen);
    }
    // The screen position of the square at grid column x, row z (-1 to 1), raised by lift
    // units along the screen's up.
    Vector3 ScreenOf(float x, float z, float lift = 0.0f) { return camera->WorldToScreenPoint(Vector3(x, 0.5f, z + lift)); }
};

enum class BoardPickKind
{
    OnSquare,
    BesideBoard,
};

Vector3 BoardPickPosition(BoardScene& scene, BoardPickKind kind)
{
    // Beside the board: half a unit beyond the top row's middle square, inside the sweep's reach.
    return kind == BoardPickKind::BesideBoard ? scene.ScreenOf(0.0f, 1.0f, 1.0f) : scene.ScreenOf(1.0f, 0.0f);
}

// Where the picked square's point aims its line of sight: a tenth of the way from the point
// (0.25 0 0.25 off the square's centre) to the square.
Vector3 BoardSightAim(BoardPickKind kind)
{
    const Vector3 square = kind == BoardPickKind::BesideBoard ? Vector3(0.0f, 0.5f, 1.0f) : Vector3(1.0f, 0.5f, 0.0f);
    const Vector3 point = square + Vector3(0.25f, 0.0f, 0.25f);
    return point + (square - point) * 0.1f;
}

void RunBoardPick(benchmark::State& state, BoardPickKind kind)
{
    BoardScene scene;
    const Vector3 at = BoardPickPosition(scene, kind);
    mr::Ref<Brelloq::PieceTest> any = mr::New<Brelloq::PieceTest>(mr::FromLambda([](mr::Ref<ConnectablePiece>) { return true; }));
    int64_t found = 0;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        mr::Ref<Brelloq::PointerSelection::PieceList> picked = scene.selection->Pick(any, at.x, at.y);
        found += picked ? picked->get_Count() : -1;
    }
    state.counters["bytes"] = static_cast<double>(GC_get_total_bytes() - before) / static_cast<double>(state.iterations());
    // 1 when every pick found the one square.
    state.counters["pieces"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// The queries the pick must make for the same position: the camera's ray through it, the single
// ray, (when it misses) the sweep of the same radius, and the line-of-sight ray towards the found
// square's point, each hit's transform read as the pick reads it.
void RunBoardQueries(benchmark::State& state, BoardPickKind kind)
{
    BoardScene scene;
    const Vector3 at = BoardPickPosition(scene, kind);
    const int32_t mask = Brelloq::LayerTable::get_pickMask();
    const float radius = 5.0f * 2.0f * Brelloq::PointerSelection::kSweepFactor;
    const Vector3 sightPoint = scene.camera->WorldToScreenPoint(BoardSightAim(kind));
    int64_t found = 0;
    for (auto _ : state)
    {
        const OndrelEngine::Ray ray = scene.camera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
        OndrelEngine::RaycastHit hit{};
        if (OndrelEngine::Physics::Raycast(ray, hit, kUnbounded, mask))
            found += hit.get_transform() ? 1 : 0;
        else
        {
            mr::Array<OndrelEngine::RaycastHit> hits = OndrelEngine::Physics::SphereSweepAll(ray, radius, kUnbounded, mask);
            found += hits.get_Length() > 0 && hits[0].get_transform() ? 1 : 0;
        }
        mr::Array<OndrelEngine::RaycastHit> sight = OndrelEngine::Physics::RaycastAll(scene.camera->ScreenPointToRay(sightPoint), kUnbounded, mask);
        found += sight.get_Length() > 0 && sight[0].get_transform() ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
}

void BM_PickOnSquare_Engine(benchmark::State& state)
{
    RunBoardPick(state, BoardPickKind::OnSquare);
}
void BM_PickOnSquare_Baseline(benchmark::State& state)
{
    RunBoardQueries(state, BoardPickKind::OnSquare);
}
void BM_PickBesideBoard_Engine(benchmark::State& state)
{
    RunBoardPick(state, BoardPickKind::BesideBoard);
}
void BM_PickBesideBoard_Baseline(benchmark::State& state)
{
    RunBoardQueries(state, BoardPickKind::BesideBoard);
}
BENCHMARK(BM_PickOnSquare_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickOnSquare_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickBesideBoard_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickBesideBoard_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
