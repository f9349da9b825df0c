// Pointer hits: the physics query cache's bindings (the program's physics classes, a module that
// is not compiled in, the fixture's classes, a wrong signature), the physics raycasters against the
// fixture's scripted queries, and the canvas graphic raycaster over stand-in canvases, cameras and
// renderers.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Events/PhysicsEventRaycasters.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"

namespace
{
using namespace UiStandIns;
using OndrelEngine::Quaternion;
using OndrelEngine::RaycastHit;
using OndrelEngine::RaycastHit2D;
using UIFixture::TestGraphic;
using Strings = std::vector<std::string>;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

mr::Ref<System::Type> TypeNamed(const char* name)
{
    return System::Type::GetType(mr::String::FromUtf8(name));
}

// Which of the six callbacks are bound, in field order.
std::string Bound(mr::Ref<PhysicsQueryCache> cache)
{
    std::string bound;
    bound += cache->raycast3D.ObjectStart() != nullptr ? "r3 " : "-- ";
    bound += cache->raycastAll3D.ObjectStart() != nullptr ? "a3 " : "-- ";
    bound += cache->raycast2D.ObjectStart() != nullptr ? "r2 " : "-- ";
    bound += cache->rayIntersectionAll2D.ObjectStart() != nullptr ? "a2 " : "-- ";
    bound += cache->rayIntersectionIntoBuffer2D.ObjectStart() != nullptr ? "b2 " : "-- ";
    bound += cache->raycastIntoBuffer3D.ObjectStart() != nullptr ? "b3" : "--";
    return bound;
}

// The game object a renderer lookup finds the stand-in 2D renderer on.
mr::Object* g_Renderer2DOwner = nullptr;
mr::Object* g_Renderer2D = nullptr;
using FastPathFunction = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, mr::IntPtr);
FastPathFunction g_RealGameObjectFastPath = nullptr;
void RendererFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr slot)
{
    if (type == mr::TypeOf<OndrelEngine::Renderer>().ObjectStart())
    {
        *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>::FromObject(AsObject(self) == g_Renderer2DOwner ? g_Renderer2D : nullptr);
        return;
    }
    g_RealGameObjectFastPath(self, type, slot);
}

class PointerHits : public StandInTest
{
protected:
    mr::Ref<PointerEventRecord> Pointer(float x, float y)
    {
        mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(nullptr);
        record->position = Vector2(x, y);
        return record;
    }
    mr::Ref<RaycastResultList> Cast(mr::Ref<UiRaycaster> raycaster, float x, float y, mr::Ref<RaycastResultList> into = nullptr)
    {
        mr::Ref<RaycastResultList> results = into.ObjectStart() != nullptr ? into : mr::New<RaycastResultList>();
        raycaster->Raycast(Pointer(x, y), results);
        return results;
    }
    static Strings Names(mr::Ref<RaycastResultList> results)
    {
        Strings names;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            names.push_back(Name(results->get_Item(i).hitObject));
        return names;
    }
    // A collider wrapper for the engine component of a fixture script on a new object.
    mr::Ref<OndrelEngine::Collider> ColliderNamed(const char* name)
    {
        return StandIn<OndrelEngine::BoxCollider>(&Make(name));
    }
    RaycastHit Hit3D(const char* name, float distance)
    {
        RaycastHit hit{};
        hit.m_Point = Vector3(0, 0, distance);
        hit.m_Normal = Vector3(0, 0, -1);
        hit.m_Distance = distance;
        hit.m_Collider = ColliderNamed(name);
        return hit;
    }
    RaycastHit2D Hit2D(GameObject& owner, Vector2 point)
    {
        RaycastHit2D hit{};
        hit.m_Point = point;
        hit.m_Normal = Vector2(0, 1);
        hit.m_Collider = StandIn<OndrelEngine::Collider2D>(&owner);
        return hit;
    }
};

TEST_F(PointerHits, QueryCacheBindsByNameAndExactParameterTypes)
{
    // The program's own physics classes: the single-ray and all-hits queries of both modules;
    // neither module offers the buffer forms yet.
    EXPECT_EQ(Bound(mr::New<PhysicsQueryCache>()), "r3 a3 r2 a2 -- --");
    // Modules that are not compiled in: the type lookup finds nothing, every field stays null.
    mr::Ref<System::Type> absent3D = TypeNamed("OndrelEngine.Physics, OndrelEngine.AbsentPhysicsModule");
    mr::Ref<System::Type> absent2D = TypeNamed("OndrelEngine.Physics2D, OndrelEngine.AbsentPhysics2DModule");
    EXPECT_EQ(absent3D.ObjectStart(), nullptr);
    EXPECT_EQ(Bound(mr::New<PhysicsQueryCache>(absent3D, absent2D)), "-- -- -- -- -- --");
    EXPECT_EQ(Bound(FixtureQueries(true, false)), "r3 a3 -- -- -- b3");
    EXPECT_EQ(Bound(FixtureQueries(false, true)), "-- -- r2 a2 b2 --");
    EXPECT_EQ(Bound(FixtureQueries()), "r3 a3 r2 a2 b2 b3");
    // The names with other parameter types bind nothing, and nothing throws.
    EXPECT_EQ(Bound(mr::New<PhysicsQueryCache>(mr::TypeOf<UIFixture::WrongPhysics3D>(), nullptr)), "-- -- -- -- -- --");

    // A bound callback calls the method it was bound to.
    mr::Ref<PhysicsQueryCache> fixture = FixtureQueries();
    UIFixture::g_Physics.hits3D = {Hit3D("Box", 4.0f)};
    RaycastHit hit{};
    EXPECT_TRUE(fixture->raycast3D->Invoke(OndrelEngine::Ray(), hit, 7.0f, 3));
    EXPECT_EQ(hit.m_Distance, 4.0f);
    EXPECT_EQ(fixture->raycastAll3D->Invoke(OndrelEngine::Ray(), 8.0f, 5).get_Length(), 1);
    EXPECT_EQ(UIFixture::g_Physics.calls, (Strings{"Raycast3D 7.000000 3", "RaycastAll 8.000000 5"}));
}

TEST_F(PointerHits, TheInstanceRunsItsLookupsOnce)
{
    PhysicsQueryCache::S().instance = nullptr;
    const int32_t before = PhysicsQueryCache::S().constructions;
    mr::Ref<PhysicsQueryCache> first = PhysicsQueryCache::get_Instance();
    EXPECT_TRUE(mr::ReferenceEquals(PhysicsQueryCache::get_Instance(), first));
    EXPECT_EQ(PhysicsQueryCache::S().constructions, before + 1);
}

TEST_F(PointerHits, PhysicsRaycasterCameraMaskDepthAndPixelRect)
{
    GameObject& owner = Make("Raycaster");
    mr::Ref<PhysicsEventRaycaster> raycaster = Add<PhysicsEventRaycaster>(owner);
    UIFixture::g_Physics.hits3D = {Hit3D("Box", 4.0f)};

    // No camera anywhere: no hits, no query, the depth of "no camera", all layers.
    EXPECT_EQ(Cast(raycaster, 10, 10)->get_Count(), 0);
    EXPECT_TRUE(UIFixture::g_Physics.calls.empty());
    EXPECT_EQ(raycaster->get_CameraDepth(), 16777215);
    EXPECT_EQ(raycaster->get_EffectiveLayerMask(), -1);

    // The main camera, looked up per call, when the object has none.
    StandInCamera main;
    main.cullingMask = 0b1011;
    main.depth = -2.7f;
    main.pixelRect = Rect(10, 20, 100, 50);
    GameObject& mainObject = Make("Main");
    g_MainCamera = CameraOn(mainObject, main).ObjectStart();
    EXPECT_EQ(raycaster->get_CameraDepth(), -2); // truncated toward zero
    EXPECT_EQ(raycaster->get_EffectiveLayerMask(), 0b1011);
    raycaster->set_eventMask(0b0110);
    EXPECT_EQ(raycaster->get_EffectiveLayerMask(), 0b0010);

    // Half-open pixel rectangle [10, 110) x [20, 70); a pointer that is not a number lies outside.
    struct Case
    {
        float x, y;
        bool casts;
    };
    for (const Case& c : {Case{10, 20, true}, Case{109.9f, 69.9f, true}, Case{110, 30, false}, Case{50, 70, false}, Case{9.9f, 30, false},
             Case{kNaN, 30, false}, Case{kInf, 30, false}})
    {
        UIFixture::g_Physics.calls.clear();
        mr::Ref<RaycastResultList> results = Cast(raycaster, c.x, c.y);
        EXPECT_EQ(results->get_Count(), c.casts ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(UIFixture::g_Physics.calls.size(), c.casts ? 1u : 0u);
    }
    // The distance is the clip range over the ray's z: (1000 - 0.5) / 1 along +z.
    UIFixture::g_Physics.calls.clear();
    mr::Ref<RaycastResultList> results = Cast(raycaster, 50, 30);
    EXPECT_EQ(UIFixture::g_Physics.calls, Strings{"RaycastAll 999.500000 2"});
    const RaycastResultRecord& hit = results->get_Item(0);
    EXPECT_EQ(Name(hit.hitObject), "Box");
    EXPECT_EQ(hit.distance, 4.0f);
    EXPECT_EQ(hit.worldPosition.z, 4.0f);
    EXPECT_EQ(hit.worldNormal.z, -1.0f);
    EXPECT_EQ(hit.screenPosition.x, 50.0f);
    EXPECT_TRUE(mr::ReferenceEquals(hit.raycaster, mr::Ref<UiRaycaster>(raycaster)));

    // A ray along the image plane casts without a distance limit.
    g_StandInCameras[g_MainCamera].direction = Vector3(1, 0, 0);
    UIFixture::g_Physics.calls.clear();
    Cast(raycaster, 50, 30);
    EXPECT_EQ(UIFixture::g_Physics.calls, Strings{"RaycastAll inf 2"});

    // The camera on the raycaster's own object wins over the main camera.
    StandInCamera own;
    own.depth = 3.0f;
    raycaster->cachedCamera = CameraOn(Make("Own"), own);
    EXPECT_EQ(raycaster->get_CameraDepth(), 3);
}

TEST_F(PointerHits, PhysicsRaycasterBuffersSortAndClamp)
{
    StandInCamera record;
    g_MainCamera = CameraOn(Make("Main"), record).ObjectStart();
    GameObject& owner = Make("Raycaster");
    mr::Ref<PhysicsEventRaycaster> raycaster = Add<PhysicsEventRaycaster>(owner);
    UIFixture::g_Physics.hits3D = {Hit3D("Far", 9.0f), Hit3D("Near", 2.0f), Hit3D("Middle", 5.0f)};

    // Every hit, nearest first, appended after what the list already holds.
    mr::Ref<RaycastResultList> results = mr::New<RaycastResultList>();
    results->Add(RaycastResultRecord{});
    Cast(raycaster, 1, 1, results);
    ASSERT_EQ(results->get_Count(), 4);
    EXPECT_EQ(results->get_Item(1).index, 1.0f);
    EXPECT_EQ(Name(results->get_Item(1).hitObject), "Near");
    EXPECT_EQ(Name(results->get_Item(3).hitObject), "Far");

    // Two into a reused buffer; three reallocates on the next cast.
    raycaster->set_maxHits(2);
    EXPECT_EQ(Names(Cast(raycaster, 1, 1)), (Strings{"Near", "Far"})); // the first two written, sorted
    Cast(raycaster, 1, 1);
    raycaster->set_maxHits(3);
    EXPECT_EQ(Names(Cast(raycaster, 1, 1)), (Strings{"Near", "Middle", "Far"}));
    EXPECT_EQ(UIFixture::g_Physics.bufferLengths, (std::vector<int32_t>{2, 2, 3}));
    EXPECT_EQ(raycaster->allocatedMaxHits, 3);

    // A query that reports more hits than its buffer holds is read only as far as the buffer goes.
    UIFixture::g_Physics.reportedExtra = 5;
    EXPECT_EQ(Cast(raycaster, 1, 1)->get_Count(), 3);
    // A null array from the all-hits query is no hits.
    raycaster->set_maxHits(0);
    UIFixture::g_Physics.nullArrays = true;
    EXPECT_EQ(Cast(raycaster, 1, 1)->get_Count(), 0);

    // A negative maxHits is refused by the setter; a stored one casts nothing and is reported once.
    harness.Log().Clear();
    raycaster->set_maxHits(-1);
    EXPECT_EQ(raycaster->get_maxHits(), 0);
    EXPECT_EQ(Logged("maxHits cannot be negative (-1)"), 1u);
    raycaster->maxHits = -4;
    UIFixture::g_Physics.nullArrays = false;
    UIFixture::g_Physics.calls.clear();
    Cast(raycaster, 1, 1);
    Cast(raycaster, 1, 1);
    EXPECT_TRUE(UIFixture::g_Physics.calls.empty());
    EXPECT_EQ(Logged("maxHits is negative (-4)"), 1u);

    // Without the queries, nothing happens and nothing fails.
    raycaster->maxHits = 0;
    PhysicsQueryCache::S().instance = mr::New<PhysicsQueryCache>(nullptr, nullptr);
    EXPECT_EQ(Cast(raycaster, 1, 1)->get_Count(), 0);
    raycaster->set_maxHits(2);
    EXPECT_EQ(Cast(raycaster, 1, 1)->get_Count(), 0);
}

TEST_F(PointerHits, Physics2DRaycasterDistanceSortingAndNoPixelRect)
{
    StandInCamera record;
    record.pixelRect = Rect(0, 0, 10, 10);
    GameObject& cameraObject = Make("Main");
    W(cameraObject)->get_transform()->set_position(Vector3(0, 0, -10));
    g_MainCamera = CameraOn(cameraObject, record).ObjectStart();
    GameObject& owner = Make("Raycaster");
    mr::Ref<Physics2DEventRaycaster> raycaster = Add<Physics2DEventRaycaster>(owner);

    GameObject& plain = Make("Plain");
    GameObject& drawn = Make("Drawn");
    UIFixture::g_Physics.hits2D = {Hit2D(drawn, Vector2(6, 8)), Hit2D(plain, Vector2(0, 0))};
    // The renderer found on the hit object gives the sorting layer and order.
    g_Renderer2DOwner = W(drawn).ObjectStart();
    g_Renderer2D = StandIn<OndrelEngine::SpriteRenderer>(&drawn).ObjectStart();
    g_RealGameObjectFastPath = reinterpret_cast<FastPathFunction>(RealInternalCall("OndrelEngine.GameObject::GetComponentFastPath"));
    Fake fastPath{"OndrelEngine.GameObject::GetComponentFastPath", &RendererFastPath};
    Fake layer{"OndrelEngine.Renderer::get_sortingLayerID", +[](ScriptingObjectPtr) { return int32_t(7); }};
    Fake order{"OndrelEngine.Renderer::get_sortingOrder", +[](ScriptingObjectPtr) { return int32_t(-3); }};

    // Outside the camera's pixel rectangle the 2D cast still runs; hits keep the query's order.
    mr::Ref<RaycastResultList> results = Cast(raycaster, 500, 500);
    ASSERT_EQ(results->get_Count(), 2);
    const RaycastResultRecord& first = results->get_Item(0);
    EXPECT_EQ(Name(first.hitObject), "Drawn");
    EXPECT_FLOAT_EQ(first.distance, std::sqrt(36.0f + 64.0f + 100.0f));
    EXPECT_EQ(first.worldPosition.z, 0.0f);
    EXPECT_EQ(first.worldNormal.y, 1.0f);
    EXPECT_EQ(first.sortingLayer, 7);
    EXPECT_EQ(first.sortingOrder, -3);
    EXPECT_EQ(Name(results->get_Item(1).hitObject), "Plain");
    EXPECT_FLOAT_EQ(results->get_Item(1).distance, 10.0f);
    EXPECT_EQ(results->get_Item(1).sortingLayer, 0);
    EXPECT_EQ(results->get_Item(1).index, 1.0f);

    raycaster->set_maxHits(1);
    EXPECT_EQ(Names(Cast(raycaster, 1, 1)), Strings{"Drawn"});
    EXPECT_EQ(UIFixture::g_Physics.bufferLengths, std::vector<int32_t>{1});
    g_MainCamera = nullptr;
    EXPECT_EQ(Cast(raycaster, 1, 1)->get_Count(), 0);
}

class CanvasHits : public PointerHits
{
protected:
    mr::Ref<OndrelEngine::Canvas> canvas;
    mr::Ref<CanvasGraphicRaycaster> raycaster;
    GameObject* root = nullptr;

    void Canvas(int32_t renderMode, mr::Ref<OndrelEngine::Camera> worldCamera = nullptr)
    {
        root = &RectNode("Canvas", nullptr, 640, 480);
        StandInCanvas record;
        record.renderMode = renderMode;
        record.worldCamera = worldCamera.ObjectStart();
        record.sortingOrder = 4;
        record.renderOrder = 2;
        record.sortingLayerID = 9;
        canvas = CanvasOn(*root, record);
        raycaster = Add<CanvasGraphicRaycaster>(*root);
        raycaster->cachedCanvas = canvas;
    }
    // A graphic of the canvas covering the screen rectangle, at a depth, optionally placed.
    mr::Ref<TestGraphic> Graphic(const char* name, int32_t depth, Rect screen = Rect(0, 0, 640, 480), Vector3 position = Vector3())
    {
        GameObject& node = RectNode(name, root);
        W(node)->get_transform()->set_position(position);
        mr::Ref<TestGraphic> graphic = GraphicOn<TestGraphic>(node, depth);
        g_ScreenRects[RectOf(node).ObjectStart()] = screen;
        GraphicCanvasTable::RegisterGraphic(canvas, graphic);
        return graphic;
    }
};

TEST_F(CanvasHits, OverlayCanvasFiltersAndSortsByDepth)
{
    Canvas(0);
    EXPECT_EQ(raycaster->get_raycastCamera().ObjectStart(), nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 4);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), 2);
    Graphic("Low", 1);
    Graphic("High", 5);
    Graphic("Outside", 9, Rect(300, 300, 10, 10));
    Graphic("Unplaced", -1);
    Graphic("Deaf", 7)->set_receivesRaycasts(false);
    Renderer(Graphic("Culled", 8)).cull = true;
    // Blocking never applies to an overlay canvas.
    raycaster->set_BlockingObjects(RaycastBlockers::AllColliders);
    UIFixture::g_Physics.hits3D = {Hit3D("Blocker", 0.0f)};

    mr::Ref<RaycastResultList> results = mr::New<RaycastResultList>();
    results->Add(RaycastResultRecord{});
    results->Add(RaycastResultRecord{});
    Cast(raycaster, 100, 100, results);
    ASSERT_EQ(results->get_Count(), 4);
    EXPECT_EQ(Name(results->get_Item(2).hitObject), "High");
    EXPECT_EQ(Name(results->get_Item(3).hitObject), "Low");
    const RaycastResultRecord& first = results->get_Item(2);
    EXPECT_EQ(first.index, 2.0f);
    EXPECT_EQ(first.distance, 0.0f);
    EXPECT_EQ(first.depth, 5);
    EXPECT_EQ(first.sortingLayer, 9);
    EXPECT_EQ(first.sortingOrder, 4);
    EXPECT_TRUE(UIFixture::g_Physics.calls.empty());

    // Outside the screen, not a number, or a screen of no size: no hits.
    for (Vector2 p : {Vector2(-1, 10), Vector2(641, 10), Vector2(kNaN, 10), Vector2(10, kInf)})
        EXPECT_EQ(Cast(raycaster, p.x, p.y)->get_Count(), 0) << p.x << "," << p.y;
    g_ScreenWidth = 0;
    EXPECT_EQ(Cast(raycaster, 0, 10)->get_Count(), 0);
}

// Hits of equal depth keep the canvas's order, also past the sort's short-run size.
TEST_F(CanvasHits, EqualDepthsKeepTheCanvasOrder)
{
    Canvas(0);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 23; ++i)
    {
        names.push_back("G" + std::to_string(i));
        Graphic(names.back().c_str(), (i * 7) % 3);
    }
    mr::Ref<RaycastResultList> results = Cast(raycaster, 100, 100);
    ASSERT_EQ(results->get_Count(), 23);
    std::vector<std::string> expected;
    for (int32_t depth : {2, 1, 0})
        for (int32_t i = 0; i < 23; ++i)
            if ((i * 7) % 3 == depth)
                expected.push_back(names[size_t(i)]);
    for (int32_t i = 0; i < 23; ++i)
    {
        EXPECT_EQ(Name(results->get_Item(i).hitObject), expected[size_t(i)]) << i;
        EXPECT_EQ(results->get_Item(i).index, float(i));
    }
}

TEST_F(CanvasHits, CamerasOfScreenSpaceAndWorldSpaceCanvases)
{
    // Screen-space camera canvas without a world camera: no camera, the screen's size.
    Canvas(1);
    Graphic("A", 0);
    EXPECT_EQ(raycaster->get_raycastCamera().ObjectStart(), nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(raycaster->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Names(Cast(raycaster, 600, 400)), Strings{"A"});
    g_ScreenWidth = 320;
    EXPECT_EQ(Cast(raycaster, 600, 400)->get_Count(), 0);

    // World space without a world camera: the main camera; with one, that camera.
    g_StandInCanvases[canvas.ObjectStart()].renderMode = 2;
    mr::Ref<OndrelEngine::Camera> main = CameraOn(Make("Main"));
    g_MainCamera = main.ObjectStart();
    EXPECT_TRUE(mr::ReferenceEquals(raycaster->get_raycastCamera(), main));
    mr::Ref<OndrelEngine::Camera> world = CameraOn(Make("World"));
    g_StandInCanvases[canvas.ObjectStart()].worldCamera = world.ObjectStart();
    EXPECT_TRUE(mr::ReferenceEquals(raycaster->get_raycastCamera(), world));
    g_StandInCanvases[canvas.ObjectStart()].renderMode = 1;
    EXPECT_TRUE(mr::ReferenceEquals(raycaster->get_raycastCamera(), world));
}

TEST_F(CanvasHits, WorldSpaceBlockingReversedAndEdgeOnGraphics)
{
    StandInCamera record; // at the origin, looking along +z
    mr::Ref<OndrelEngine::Camera> camera = CameraOn(Make("Camera"), record);
    Canvas(2, camera);
    Graphic("Near", 1, Rect(0, 0, 640, 480), Vector3(0, 0, 3));
    Graphic("Far", 2, Rect(0, 0, 640, 480), Vector3(0, 0, 10));
    Graphic("Behind", 3, Rect(0, 0, 640, 480), Vector3(0, 0, -3));
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), (Strings{"Far", "Near"}));
    const float distance = Cast(raycaster, 10, 10)->get_Item(0).distance;
    EXPECT_FLOAT_EQ(distance, 10.0f);

    // A 3D collider 5 units in front drops the graphic at 10 and keeps the one at 3.
    UIFixture::g_Physics.hits3D = {Hit3D("Blocker", 5.0f)};
    raycaster->set_BlockingObjects(RaycastBlockers::Colliders3D);
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), Strings{"Near"});
    EXPECT_EQ(UIFixture::g_Physics.calls, Strings{"RaycastAll 999.500000 -1"});
    // Only 2D colliders asked for: the 3D one does not block.
    raycaster->set_BlockingObjects(RaycastBlockers::Colliders2D);
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), (Strings{"Far", "Near"}));
    raycaster->set_BlockingObjects(RaycastBlockers::NoBlockers);

    // Turned 180 degrees about y: dropped only while reversed graphics are ignored.
    mr::Ref<TestGraphic> turned = Graphic("Turned", 4, Rect(0, 0, 640, 480), Vector3(0, 0, 6));
    turned->get_transform()->set_rotation(Quaternion::Euler(0, 180, 0));
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), (Strings{"Far", "Near"}));
    raycaster->set_IgnoreReversedGraphics(false);
    // Its forward now faces the camera: d = dot(f, p - o) / dot(f, dir) = 6 again.
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), (Strings{"Turned", "Far", "Near"}));

    // Beyond the far plane: not a hit.
    g_StandInCameras[camera.ObjectStart()].farPlane = 8.0f;
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), (Strings{"Turned", "Near"}));

    // A ray along the plane of a graphic that the camera's position lies in: the distance is
    // 0 / 0, and a distance that is not a number is never a hit (it would pass both distance
    // tests and sort first). The others are infinitely far along this ray.
    GraphicCanvasTable::UnregisterGraphic(canvas, turned);
    Graphic("EdgeOn", 6, Rect(0, 0, 640, 480), Vector3(10, 10, 0));
    g_StandInCameras[camera.ObjectStart()].direction = Vector3(1, 0, 0);
    EXPECT_EQ(Names(Cast(raycaster, 10, 10)), Strings{});
}
} // namespace
