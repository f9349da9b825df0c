// What the geometry, piece-graph and viewpoint tests share: a screen of a chosen size, a real main
// camera, scripted physics rays (every RaycastAll answers the scripted hits, every single Raycast
// the scripted hit; both count their calls; a hit's collider is a stand-in on a chosen transform),
// a flow manager whose proximity linker is the counting fixture linker, and a builder of pieces:
// a collider object with the piece on a child and the points on the piece's children.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Pieces/ConnectionPoint.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"

namespace PieceTestSupport
{
using Brelloq::ConnectablePiece;
using Brelloq::ConnectionPoint;
using OndrelEngine::RaycastHit;
using OndrelEngine::Vector3;
using Fake = ScriptingTestHarness::FakeInternalCall;
using TransformRef = mr::Ref<OndrelEngine::Transform>;
using PointRef = mr::Ref<ConnectionPoint>;
using PieceRef = mr::Ref<ConnectablePiece>;

// PieceTest installs one of these through SetScreenManager. The size is read from the plain
// members on every call, so a test can change width or height midway and the next query sees it.
class SizedScreen final : public ScreenManager
{
public:
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int width = 1000;
    int height = 1000;
};

// The script and the counters are static because the fakes are captureless lambdas turned into
// function pointers by the unary plus, so they have no instance to read from. Two of these alive
// at once would share one script.
struct ScriptedRays
{
    // Answered in the order stored here, with no sorting by distance; a test that cares about
    // order must script it.
    static inline std::vector<RaycastHit> hits;
    static inline int allCalls = 0;
    static inline bool singleHits = false;
    static inline RaycastHit single{};
    static inline int singleCalls = 0;
    static inline Vector3 singleOrigin, singleDirection;
    static inline std::map<mr::Object*, mr::Object*> transforms; // stand-in collider -> transform
    static inline TransformRef (*realTransform)(mr::Ref<OndrelEngine::Component>) = nullptr;

    // Members are initialised in declaration order, so this runs before the fakes below are
    // constructed and the lookup still finds the real get_transform. Moved below them, it could
    // pick up the fake, whose fallback would then call itself without end.
    bool saved = [] {
        hits.clear();
        transforms.clear();
        allCalls = singleCalls = 0;
        // The single hit itself is not cleared, but it is read only while singleHits is true, so
        // set it before turning the flag on.
        singleHits = false;
        realTransform = reinterpret_cast<TransformRef (*)(mr::Ref<OndrelEngine::Component>)>(
            ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::get_transform()"));
        return true;
    }();
    // The ray, its length and its mask are ignored: a hit scripted at distance 50 is returned even
    // for a ray of length 10.
    Fake all{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll", +[](Vector3&, Vector3&, float, int32_t, int32_t) {
        ++allCalls;
        mr::Array<RaycastHit> array = mr::Array<RaycastHit>::New(static_cast<int64_t>(hits.size()));
        for (size_t i = 0; i < hits.size(); ++i)
            array[static_cast<int64_t>(i)] = hits[i];
        return array;
    }};
    // Origin and direction are recorded for misses as well, and each call overwrites the last. On
    // a miss the out parameter is reset to an empty hit, so no earlier collider shows through.
    Fake one{"OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast", +[](Vector3& origin, Vector3& direction, RaycastHit& hit, float, int32_t, int32_t) {
        ++singleCalls;
        singleOrigin = origin;
        singleDirection = direction;
        hit = singleHits ? single : RaycastHit{};
        return singleHits;
    }};
    Fake body{"OndrelEngine.Collider::get_attachedRigidbody", +[](mr::Ref<OndrelEngine::Collider>) { return mr::Ref<OndrelEngine::Rigidbody>(); }};
    Fake transform{"OndrelEngine.Component::get_transform()", +[](mr::Ref<OndrelEngine::Component> self) -> TransformRef {
        auto found = transforms.find(self.ObjectStart());
        return found != transforms.end() ? TransformRef::FromObject(found->second) : realTransform(self);
    }};

    UtilTestSupport::StandIns standIns;
    // A hit at that distance on a stand-in collider of the transform.
    RaycastHit HitOn(TransformRef on, float distance)
    {
        mr::Ref<OndrelEngine::Collider> collider = standIns.Make<OndrelEngine::BoxCollider>();
        // This entry is what links the collider to the transform in the get_transform fake.
        transforms[collider.ObjectStart()] = on.ObjectStart();
        RaycastHit hit{};
        // The point is the transform's own position and is not derived from the distance: a
        // transform at (0, 0, 5) with distance 2 gives the point (0, 0, 5) and the distance 2.
        hit.m_Point = on->get_position();
        hit.m_Distance = distance;
        hit.m_Collider = collider;
        return hit;
    }
    // The containers are static and would otherwise carry references to this test's objects past
    // its end.
    ~ScriptedRays()
    {
        hits.clear();
        transforms.clear();
    }
};

// The points stand in the order of the offsets, so points[i] is the same object as
// piece->points[i].
struct BuiltPiece
{
    TransformRef collider;
    PieceRef piece;
    std::vector<PointRef> points;
};

class PieceTest : public GameTestSupport::GameTest
{
protected:
    SizedScreen screen;
    ScreenManager* previousScreen = nullptr;
    // Built together with the fixture, so the fakes are in place before SetUp runs.
    ScriptedRays rays;
    mr::Ref<Brelloq::AppFlowManager> flow;
    mr::Ref<GameFixture::CountingLinker> linker;

    void SetUp() override
    {
        GameTest::SetUp();
        previousScreen = SetScreenManager(&screen);
        GameFixture::CountingLinker::calls.clear();
        // Awake only: the manager's start (the application start-up) never runs here.
        flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        linker = mr::New<GameFixture::CountingLinker>();
        flow->proximityLinker = linker;
    }
    void TearDown() override
    {
        // The references are dropped first, so the fixture holds neither object while the base
        // class tears down.
        flow = nullptr;
        linker = nullptr;
        GameTest::TearDown();
        // The pointer must be put back before the fixture dies, because screen is a member and
        // would be left dangling. The base teardown still sees the sized screen.
        SetScreenManager(previousScreen);
        GameFixture::CountingLinker::calls.clear();
    }

    template <class T>
    mr::Ref<T> Add(GameObject& gameObject, bool enabled = true)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
    }
    // The position is in world space whatever the parent: SetParent with false keeps the local
    // values, and set_position then overrides the place.
    TransformRef Object(const char* name, TransformRef parent = nullptr, Vector3 position = Vector3())
    {
        GameObject& made = harness.NewGameObject(name);
        TransformRef transform = GameTestSupport::Wrap<OndrelEngine::Transform>(*made.QueryTransform());
        if (parent)
            transform->SetParent(parent, false);
        transform->set_position(position);
        return transform;
    }
    // The main camera (tag 5) at position looking along +z, orthographic with size 5.
    mr::Ref<OndrelEngine::Camera> MainCamera(Vector3 position, bool orthographic = true, GameObject** made = nullptr)
    {
        // Created inactive, so the tag, the position and the projection are all set before
        // Activate brings the camera to life.
        GameObject& gameObject = harness.NewGameObject("Main Camera", false);
        gameObject.SetTagInternal(5);
        gameObject.QueryTransform()->SetPosition(Vector3f(position.x, position.y, position.z));
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        // Reset comes before the setters so that it cannot undo the projection chosen here.
        camera->Reset();
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(5.0f);
        gameObject.AddComponentInternal(camera);
        gameObject.Activate();
        if (made)
            *made = &gameObject;
        return GameTestSupport::Wrap<OndrelEngine::Camera>(*camera);
    }
    // A collider object at position, the piece on its child, one point per offset (from the piece).
    BuiltPiece MakePiece(const std::string& name, Vector3 position, const std::vector<Vector3>& offsets, bool initialise = false)
    {
        BuiltPiece built;
        built.collider = Object((name + ".collider").c_str(), nullptr, position);
        TransformRef pieceObject = Object(name.c_str(), built.collider, position);
        built.piece = Add<ConnectablePiece>(*static_cast<GameObject*>(GameTestSupport::NativeOf(pieceObject->get_gameObject())));
        built.piece->points = mr::Array<PointRef>::New(static_cast<int64_t>(offsets.size()));
        for (size_t i = 0; i < offsets.size(); ++i)
        {
            // With the piece at (3, 0, 0), an offset of (0.1, 0, 0) puts the point at (3.1, 0, 0)
            // in the world.
            TransformRef pointObject = Object((name + ".p" + std::to_string(i)).c_str(), pieceObject, position + offsets[i]);
            PointRef point = Add<ConnectionPoint>(*static_cast<GameObject*>(GameTestSupport::NativeOf(pointObject->get_gameObject())));
            built.piece->points[static_cast<int64_t>(i)] = point;
            built.points.push_back(point);
        }
        // Left off by default so that a caller can set the points' targets first and call
        // InitializePoints afterwards, as a graph of linked pieces needs.
        if (initialise)
            built.piece->InitializePoints();
        return built;
    }
    // A null list gives "(none)" and an empty list gives "", so a test can tell no path from a
    // path without steps. Names are joined by single spaces, as in "N1 N3".
    static std::string Names(mr::Ref<ConnectionPoint::PieceList> pieces)
    {
        if (!pieces)
            return "(none)";
        std::string names;
        for (int32_t i = 0; i < pieces->get_Count(); ++i)
            names += (names.empty() ? "" : " ") + GameTestSupport::Utf8(pieces->get_Item(i)->get_gameObject()->get_name());
        return names;
    }
};
} // namespace PieceTestSupport
