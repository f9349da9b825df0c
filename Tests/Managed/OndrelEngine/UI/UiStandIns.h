// Stand-in engine objects for the pointer-hit and masking tests: cameras, canvases and canvas
// renderers are managed wrappers whose engine calls the test answers from records. A stand-in
// that needs a place in the hierarchy (a canvas, a camera) wraps the engine component of a fixture
// script on its game object, so that its transform and game object are real. Rect transforms are
// real; which screen points a rect contains is a screen rectangle the test gives it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/UI/Events/PhysicsQueryCache.h"
#include "Managed/OndrelEngine/UI/Graphics/GraphicCanvasTable.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Support/Managed/UIFixture/PhysicsFixture.h"

namespace UiStandIns
{
using namespace UiTestSupport;
using OndrelEngine::Color;
using OndrelEngine::Rect;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using Fake = ScriptingTestHarness::FakeInternalCall;

// A non-zero native pointer for stand-ins that the engine never sees.
constexpr intptr_t kDetachedNative = 0x5EED;

// What the camera fakes answer for one camera wrapper. They read the record at call time, so a
// test may change a field between two queries and the next call sees the new value.
struct StandInCamera
{
    Rect pixelRect = Rect(0, 0, 640, 480);
    // As a 32-bit mask, -1 has each bit set, so a test for any layer bit passes until the test
    // narrows it.
    int32_t cullingMask = -1;
    float depth = 0.0f;
    float nearPlane = 0.5f;
    float farPlane = 1000.0f;
    int32_t targetDisplay = 0;
    Vector3 position; // where its rays start, the screen point added on x and y
    Vector3 direction = Vector3(0, 0, 1);
};

// The state behind the canvas fakes. The fakes read it and write nothing back, so it holds what
// the test put there, apart from the owner, which CanvasOn fills in.
struct StandInCanvas
{
    // The component search matches this pointer by identity, so a record whose owner stays null is
    // not found on any game object.
    mr::Object* owner = nullptr; // the managed game object it sits on
    int32_t renderMode = 0;
    mr::Object* worldCamera = nullptr;
    int32_t sortingOrder = 0;
    int32_t renderOrder = 0;
    int32_t targetDisplay = 0;
    int32_t sortingLayerID = 0;
    bool overrideSorting = false;
    mr::Object* rootCanvas = nullptr; // itself when none is given
};

// Works in both directions: the test sets depth and hasMoved for the library to read, while the
// clip, pop and material fields are what the library's calls left behind for the test to check.
// The cull flag is both read and written by fakes.
struct StandInRenderer
{
    int32_t depth = 0;
    bool cull = false;
    bool hasMoved = false;
    bool hasPopInstruction = false;
    int32_t popMaterialCount = 0;
    mr::Object* popMaterial = nullptr;
    bool clipping = false;
    Rect clipRect;
    // Counts calls, not changes of state: enabling twice and disabling once gives 3.
    int32_t clipCalls = 0; // EnableRectClipping and DisableRectClipping
    // Goes up on a set_cull call even when the value stays the same, so a test can tell a
    // redundant set from none.
    int32_t cullSets = 0;
    mr::Object* material = nullptr;
};

// The records are keyed by the managed object's address and are global because the fakes are
// captureless lambdas, which cannot reach the test instance. They outlive a single test, hence the
// clearing in StandInTest's constructor.
inline std::map<mr::Object*, StandInCamera> g_StandInCameras;
inline std::map<mr::Object*, StandInCanvas> g_StandInCanvases;
inline std::map<mr::Object*, StandInRenderer> g_StandInRenderers;
inline std::map<mr::Object*, Rect> g_ScreenRects; // rect transform -> the screen points it contains
inline mr::Object* g_MainCamera = nullptr;
inline int32_t g_ScreenWidth = 640;
inline int32_t g_ScreenHeight = 480;

inline mr::Object* AsObject(ScriptingObjectPtr p)
{
    return static_cast<mr::Object*>(p);
}
// Indexing creates a default record for a camera that has none, so a fake called on an
// unregistered wrapper answers defaults instead of failing. The reference stays valid while other
// records are added, since std::map does not move its nodes. CanvasOf and RendererOf work the same
// way.
inline StandInCamera& CameraOf(ScriptingObjectPtr camera)
{
    return g_StandInCameras[AsObject(camera)];
}
inline StandInCanvas& CanvasOf(ScriptingObjectPtr canvas)
{
    return g_StandInCanvases[AsObject(canvas)];
}
inline StandInRenderer& RendererOf(ScriptingObjectPtr renderer)
{
    return g_StandInRenderers[AsObject(renderer)];
}

using ComponentSearch = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, bool, bool, bool, bool, ScriptingObjectPtr);
// The engine's own component search, saved by StandInTest's constructor before the fake takes its
// place; the fake forwards to it whatever it does not answer itself.
inline ComponentSearch g_RealComponentSearch = nullptr;

// Resolves the call's shape from its name first, because the target lookup needs both. Gives null
// when no target is found, so a caller that means to invoke the result needs a registered name.
inline void* RealInternalCall(const char* name)
{
    const mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    const mr::InternalCallTarget* target = registry.ResolveTarget(name, registry.ResolveShape(name));
    return target != nullptr ? target->m_Function : nullptr;
}

// Appends without clearing, so that an upward search can gather several objects into one list. Two
// canvases on the same object come out in the map's key order, that is by address, not in the
// order they were made.
inline void AddStandInCanvasesOn(mr::Object* owner, ScriptingObjectPtr results)
{
    auto list = mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>>::FromObject(AsObject(results));
    for (auto& [canvas, record] : g_StandInCanvases)
        if (record.owner == owner)
            list->Add(mr::Ref<mr::Object>::FromObject(canvas));
}

// Canvas searches (on one object, or up through the active ancestors) find the stand-ins.
inline ScriptingObjectPtr SearchWithStandInCanvases(
    ScriptingObjectPtr self, ScriptingObjectPtr type, bool asArray, bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr results)
{
    if (type == mr::TypeOf<OndrelEngine::Canvas>().ObjectStart() && results != nullptr)
    {
        auto gameObject = mr::Ref<OndrelEngine::GameObject>::FromObject(AsObject(self));
        // The list may still hold the results of an earlier search, and the helper only appends.
        mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>>::FromObject(AsObject(results))->Clear();
        // A search on one object does not look at whether that object is active.
        if (!recursive)
        {
            AddStandInCanvasesOn(gameObject.ObjectStart(), results);
            // The results are in the caller's list, so there is no array to return.
            return nullptr;
        }
        if (reverse)
        {
            // Walks from the object itself to the root, so the nearest canvas comes first: with
            // canvases on a parent and a grandparent, the parent's is at index 0. An inactive
            // object is skipped but the walk goes on, so an active ancestor above it is still
            // found.
            for (mr::Ref<OndrelEngine::Transform> t = gameObject->get_transform(); t.ObjectStart() != nullptr; t = t->get_parent())
                if (includeInactive || t->get_gameObject()->get_activeInHierarchy())
                    AddStandInCanvasesOn(t->get_gameObject().ObjectStart(), results);
            return nullptr;
        }
    }
    // A recursive canvas search that is not reversed, meaning one down through the children, also
    // ends here.
    return g_RealComponentSearch(self, type, asArray, recursive, includeInactive, reverse, results);
}

// Passing false hands the cache a null type in place of that fake, which lets a test run as if the
// 3D or 2D physics were not there.
inline mr::Ref<PhysicsQueryCache> FixtureQueries(bool with3D = true, bool with2D = true)
{
    return mr::New<PhysicsQueryCache>(with3D ? mr::TypeOf<UIFixture::FakePhysics3D>() : nullptr,
        with2D ? mr::TypeOf<UIFixture::FakePhysics2D>() : nullptr);
}

// The fakes, for a test's lifetime; the records start empty.
class StandInTest : public UiTest
{
protected:
    // The fakes are members, so they are built after the base class's harness and before the
    // constructor body runs, and they are destroyed before the harness is.
    Fake cameraMain{"OndrelEngine.Camera::get_main", +[]() -> ScriptingObjectPtr { return g_MainCamera; }};
    Fake cameraPixelRect{"OndrelEngine.Camera::INTERNAL_get_pixelRect", +[](ScriptingObjectPtr self, Rect& out) { out = CameraOf(self).pixelRect; }};
    Fake cameraCulling{"OndrelEngine.Camera::get_cullingMask", +[](ScriptingObjectPtr self) { return CameraOf(self).cullingMask; }};
    Fake cameraDepth{"OndrelEngine.Camera::get_depth", +[](ScriptingObjectPtr self) { return CameraOf(self).depth; }};
    Fake cameraNear{"OndrelEngine.Camera::get_nearClipPlane", +[](ScriptingObjectPtr self) { return CameraOf(self).nearPlane; }};
    Fake cameraFar{"OndrelEngine.Camera::get_farClipPlane", +[](ScriptingObjectPtr self) { return CameraOf(self).farPlane; }};
    Fake cameraDisplay{"OndrelEngine.Camera::get_targetDisplay", +[](ScriptingObjectPtr self) { return CameraOf(self).targetDisplay; }};
    // The ray starts at the camera position shifted by the screen point, whose z is ignored. With
    // the camera at (0, 0, -10), the point (30, 40) gives a ray from (30, 40, -10) along the
    // recorded direction.
    Fake cameraRay{"OndrelEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
        +[](ScriptingObjectPtr self, Vector3& p, OndrelEngine::Ray& out) {
            const StandInCamera& c = CameraOf(self);
            out = OndrelEngine::Ray(c.position + Vector3(p.x, p.y, 0), c.direction);
        }};
    // Maps the pixel rect to 0..1 on both axes and passes z through. With the default rect, (320,
    // 240) becomes (0.5, 0.5) and x = 800 becomes 1.25, which lies outside the view. The rect
    // needs a non-zero width and height.
    Fake cameraViewport{"OndrelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
        +[](ScriptingObjectPtr self, Vector3& p, Vector3& out) {
            const Rect r = CameraOf(self).pixelRect;
            out = Vector3((p.x - r.get_x()) / r.get_width(), (p.y - r.get_y()) / r.get_height(), p.z);
        }};
    // World x and y serve directly as screen x and y; z becomes the distance in front of the
    // camera. For a camera at z = -10, a point at z = 5 gets 15, and a negative result lies behind
    // the camera.
    Fake cameraWorldToScreen{"OndrelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
        +[](ScriptingObjectPtr self, Vector3& p, Vector3& out) { out = Vector3(p.x, p.y, p.z - CameraOf(self).position.z); }};
    Fake screenWidth{"OndrelEngine.Screen::get_width", +[]() { return g_ScreenWidth; }};
    Fake screenHeight{"OndrelEngine.Screen::get_height", +[]() { return g_ScreenHeight; }};
    Fake renderMode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr self) { return CanvasOf(self).renderMode; }};
    Fake worldCamera{"OndrelEngine.Canvas::get_worldCamera", +[](ScriptingObjectPtr self) -> ScriptingObjectPtr { return CanvasOf(self).worldCamera; }};
    Fake sortingOrder{"OndrelEngine.Canvas::get_sortingOrder", +[](ScriptingObjectPtr self) { return CanvasOf(self).sortingOrder; }};
    Fake renderOrder{"OndrelEngine.Canvas::get_renderOrder", +[](ScriptingObjectPtr self) { return CanvasOf(self).renderOrder; }};
    Fake canvasDisplay{"OndrelEngine.Canvas::get_targetDisplay", +[](ScriptingObjectPtr self) { return CanvasOf(self).targetDisplay; }};
    Fake sortingLayer{"OndrelEngine.Canvas::get_sortingLayerID", +[](ScriptingObjectPtr self) { return CanvasOf(self).sortingLayerID; }};
    Fake overrideSorting{"OndrelEngine.Canvas::get_overrideSorting", +[](ScriptingObjectPtr self) { return CanvasOf(self).overrideSorting; }};
    Fake rootCanvas{"OndrelEngine.Canvas::get_rootCanvas", +[](ScriptingObjectPtr self) -> ScriptingObjectPtr {
                        mr::Object* root = CanvasOf(self).rootCanvas;
                        // A canvas without a recorded root is its own root, so a test of a single
                        // canvas need not set one.
                        return root != nullptr ? root : AsObject(self);
                    }};
    Fake scaleFactor{"OndrelEngine.Canvas::get_scaleFactor", +[](ScriptingObjectPtr) { return 1.0f; }};
    Fake pixelPerfect{"OndrelEngine.Canvas::get_pixelPerfect", +[](ScriptingObjectPtr) { return false; }};
    Fake defaultMaterial{"OndrelEngine.Canvas::GetDefaultCanvasMaterial", +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake depth{"OndrelEngine.CanvasRenderer::get_absoluteDepth", +[](ScriptingObjectPtr self) { return RendererOf(self).depth; }};
    Fake getCull{"OndrelEngine.CanvasRenderer::get_cull", +[](ScriptingObjectPtr self) { return RendererOf(self).cull; }};
    Fake setCull{"OndrelEngine.CanvasRenderer::set_cull", +[](ScriptingObjectPtr self, bool value) {
                     RendererOf(self).cull = value;
                     ++RendererOf(self).cullSets;
                 }};
    Fake hasMoved{"OndrelEngine.CanvasRenderer::get_hasMoved", +[](ScriptingObjectPtr self) { return RendererOf(self).hasMoved; }};
    Fake popInstruction{"OndrelEngine.CanvasRenderer::set_hasPopInstruction",
        +[](ScriptingObjectPtr self, bool value) { RendererOf(self).hasPopInstruction = value; }};
    Fake popCount{"OndrelEngine.CanvasRenderer::set_popMaterialCount", +[](ScriptingObjectPtr self, int32_t n) { RendererOf(self).popMaterialCount = n; }};
    // The slot index is dropped, so the record keeps the material of the last call whichever slot
    // it was for. SetMaterial below does the same.
    Fake popMaterial{"OndrelEngine.CanvasRenderer::SetPopMaterial",
        +[](ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t) { RendererOf(self).popMaterial = AsObject(material); }};
    Fake enableClip{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", +[](ScriptingObjectPtr self, Rect& rect) {
                        StandInRenderer& r = RendererOf(self);
                        r.clipping = true;
                        r.clipRect = rect;
                        ++r.clipCalls;
                    }};
    // Leaves clipRect as it was, so a test can still read the last rectangle after clipping goes
    // off.
    Fake disableClip{"OndrelEngine.CanvasRenderer::DisableRectClipping", +[](ScriptingObjectPtr self) {
                         StandInRenderer& r = RendererOf(self);
                         r.clipping = false;
                         ++r.clipCalls;
                     }};
    Fake setMaterial{"OndrelEngine.CanvasRenderer::SetMaterial",
        +[](ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t) { RendererOf(self).material = AsObject(material); }};
    Fake materialCount{"OndrelEngine.CanvasRenderer::set_materialCount", +[](ScriptingObjectPtr, int32_t) {}};
    Fake setTexture{"OndrelEngine.CanvasRenderer::SetTexture", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake clear{"OndrelEngine.CanvasRenderer::Clear", +[](ScriptingObjectPtr) {}};
    // Ignores the camera argument, as the test gives its rectangles in screen points already.
    Fake contains{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
        +[](ScriptingObjectPtr rect, Vector2& p, ScriptingObjectPtr) {
            // Uses find rather than indexing, so a rect transform without an entry contains no
            // point and gains no record by being asked.
            auto found = g_ScreenRects.find(AsObject(rect));
            if (found == g_ScreenRects.end())
                return false;
            const Rect& r = found->second;
            // Both edges count as inside: a rect from (0, 0) to (100, 50) contains (100, 50) but
            // not (100.5, 50).
            return p.x >= r.get_xMin() && p.x <= r.get_xMax() && p.y >= r.get_yMin() && p.y <= r.get_yMax();
        }};
    Fake marker{"OndrelEngine.UISystemProfilerApi::AddMarker", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture", +[]() -> ScriptingObjectPtr { return nullptr; }};
    // Held by pointer because this fake must be installed in the constructor body, after the real
    // search has been looked up; a plain member would be in place too early.
    std::unique_ptr<Fake> components;
    // The wrappers made by StandIn, kept so that TearDown can reach them and clear their native
    // pointers.
    std::vector<mr::Ref<OndrelEngine::Object>> standIns;

    StandInTest()
    {
        g_StandInCameras.clear();
        g_StandInCanvases.clear();
        g_StandInRenderers.clear();
        g_ScreenRects.clear();
        g_MainCamera = nullptr;
        g_ScreenWidth = 640;
        g_ScreenHeight = 480;
        UIFixture::g_Physics = UIFixture::ScriptedPhysics{};
        // Has to come before the next line: looked up afterwards, the name could lead to the fake
        // itself, and a forwarded search would then call itself without end.
        g_RealComponentSearch = reinterpret_cast<ComponentSearch>(RealInternalCall("OndrelEngine.GameObject::GetComponentsInternal"));
        components = std::make_unique<Fake>("OndrelEngine.GameObject::GetComponentsInternal", &SearchWithStandInCanvases);
        // A test that wants just one kind of physics replaces this instance with its own
        // FixtureQueries call.
        PhysicsQueryCache::S().instance = FixtureQueries();
    }
    void TearDown() override
    {
        // The rebuild queues are emptied before the objects go, so no rebuild stays queued for a
        // component that is about to be destroyed.
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        harness.DestroyAllObjects();
        // The two registries are cleared after the destruction, so that components can still take
        // themselves out when they are disabled; this removes what is left.
        GraphicCanvasTable::get_Instance()->graphicsByCanvas->Clear();
        ClipRegistry::get_Instance()->clippers->Clear();
        // The wrappers hold either the pointer of an Anchor component that has just been destroyed
        // or the made-up kDetachedNative. Zeroing it leaves neither behind in a managed object
        // that may live longer than the test.
        for (mr::Ref<OndrelEngine::Object> standIn : standIns)
            standIn->cachedPtr.m_Value = 0;
        PhysicsQueryCache::S().instance = nullptr;
        // Comes last because it also takes down the scene manager, which the steps above may still
        // need.
        UiTest::TearDown();
    }

    // A wrapper of class T for the engine component of a fresh fixture script on the object (or
    // for no engine object at all).
    template <class T>
    mr::Ref<T> StandIn(GameObject* owner = nullptr)
    {
        mr::Ref<T> object = mr::New<T>();
        object->cachedPtr.m_Value = kDetachedNative;
        if (owner != nullptr)
            object->cachedPtr.m_Value = reinterpret_cast<intptr_t>(NativeOf(Add<UIFixture::Anchor>(*owner)));
        standIns.push_back(mr::Ref<OndrelEngine::Object>(object));
        return object;
    }
    // Stores a copy of the record; later changes go through CameraOf. The camera does not become
    // the main one until the test assigns g_MainCamera.
    mr::Ref<OndrelEngine::Camera> CameraOn(GameObject& owner, StandInCamera record = {})
    {
        mr::Ref<OndrelEngine::Camera> camera = StandIn<OndrelEngine::Camera>(&owner);
        g_StandInCameras[camera.ObjectStart()] = record;
        return camera;
    }
    mr::Ref<OndrelEngine::Canvas> CanvasOn(GameObject& owner, StandInCanvas record = {})
    {
        mr::Ref<OndrelEngine::Canvas> canvas = StandIn<OndrelEngine::Canvas>(&owner);
        // Overwrites any owner the caller put in the record, so the canvas is found on the object
        // that its wrapper really belongs to.
        record.owner = W(owner).ObjectStart();
        g_StandInCanvases[canvas.ObjectStart()] = record;
        return canvas;
    }
    // A rect-transform object of width x height with its pivot at the lower left corner.
    GameObject& RectNode(const char* name, GameObject* parent = nullptr, float width = 100.0f, float height = 50.0f, bool active = true)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        if (active)
            made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        mr::Ref<OndrelEngine::RectTransform> managed = RectOf(*made);
        // With the pivot at (0, 0), the default node's local rect runs from (0, 0) to (100, 50)
        // instead of being centred on its position.
        managed->set_pivot(Vector2(0, 0));
        managed->set_sizeDelta(Vector2(width, height));
        return *made;
    }
    static mr::Ref<OndrelEngine::RectTransform> RectOf(GameObject& object)
    {
        return mr::As<OndrelEngine::RectTransform>(W(object)->get_transform());
    }
    // A graphic of class T with a recording renderer of the given depth, enabled unless asked.
    template <class T>
    mr::Ref<T> GraphicOn(GameObject& owner, int32_t depth = 0, bool enable = true)
    {
        // Added disabled so that the recording renderer and its depth are in place before the
        // graphic is first enabled; otherwise its enabling code would run without them.
        mr::Ref<T> graphic = Add<T>(owner, false);
        // The renderer has no owner and so carries the detached pointer: calls on it must be among
        // the faked ones, as there is no engine object behind it.
        graphic->cachedCanvasRenderer = StandIn<OndrelEngine::CanvasRenderer>();
        g_StandInRenderers[graphic->cachedCanvasRenderer.ObjectStart()].depth = depth;
        if (enable)
            NativeOf(graphic)->SetEnabled(true);
        return graphic;
    }
    template <class T>
    static StandInRenderer& Renderer(mr::Ref<T> graphic)
    {
        return g_StandInRenderers[graphic->cachedCanvasRenderer.ObjectStart()];
    }
};
} // namespace UiStandIns
