// What the drag handle tests share: the input test's touch scripting, a square screen with an
// orthographic main camera looking straight down (100 pixels per unit, screen x along world x,
// screen y along world z), the scene queries answered by the query seam, stand-in colliders that
// their objects' collider look-ups find, the layer table with entries 8 to 15 (every ray layer
// but 10 to 13), and the lever scene: a lever target with a handle child and its collider.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Game/Interaction/PointerTargetFinder.h"
#include "Game/World/LayerTable.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/Input/InputTestSupport.h"
#include "Tests/Game/Support/SceneQuerySeam.h"
#include "Tests/Support/Managed/GameFixture/HandleFixture.h"

namespace HandleTestSupport
{
using OndrelEngine::Vector3;
using TransformRef = mr::Ref<OndrelEngine::Transform>;
using ColliderRef = mr::Ref<OndrelEngine::Collider>;
using Fake = ScriptingTestHarness::FakeInternalCall;

class SquareScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1000; }
    int GetHeight() override { return 1000; }
};

// Stand-in colliders on objects: the collider look-up of an object and its children finds them
// (active objects only, unless asked), and their game object is the one they were given to.
struct HandleColliders
{
    static inline std::vector<std::pair<mr::Object*, mr::Object*>> owned; // collider, game object
    static inline mr::Ref<mr::Object> (*realComponents)(mr::Ref<OndrelEngine::GameObject>, mr::Ref<System::Type>, bool, bool, bool, bool, mr::Ref<mr::Object>) = nullptr;
    static inline mr::Ref<OndrelEngine::GameObject> (*realGameObject)(mr::Ref<OndrelEngine::Component>) = nullptr;
    bool saved = [] {
        owned.clear();
        realComponents = reinterpret_cast<decltype(realComponents)>(ScriptingTestHarness::RegisteredInternalCall(
            "OndrelEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)"));
        realGameObject = reinterpret_cast<decltype(realGameObject)>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::get_gameObject()"));
        return true;
    }();
    Fake components{"OndrelEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)",
        +[](mr::Ref<OndrelEngine::GameObject> self, mr::Ref<System::Type> type, bool typed, bool recursive, bool includeInactive, bool reverse,
             mr::Ref<mr::Object> results) -> mr::Ref<mr::Object> {
            if (type.ObjectStart() != mr::TypeOf<OndrelEngine::Collider>().ObjectStart() || results)
                return realComponents(self, type, typed, recursive, includeInactive, reverse, results);
            std::vector<mr::Object*> found;
            TransformRef root = self->get_transform();
            for (auto [collider, gameObject] : owned)
            {
                mr::Ref<OndrelEngine::GameObject> holder = mr::Ref<OndrelEngine::GameObject>::FromObject(gameObject);
                TransformRef at = holder->get_transform();
                const bool under = recursive ? at->IsChildOf(root) : at.ObjectStart() == root.ObjectStart();
                if (under && (includeInactive || holder->get_activeInHierarchy()))
                    found.push_back(collider);
            }
            mr::Array<ColliderRef> array = mr::Array<ColliderRef>::New(static_cast<int64_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                array[static_cast<int64_t>(i)] = ColliderRef::FromObject(found[i]);
            return array;
        }};
    Fake gameObject{"OndrelEngine.Component::get_gameObject()", +[](mr::Ref<OndrelEngine::Component> self) -> mr::Ref<OndrelEngine::GameObject> {
        for (auto [collider, holder] : owned)
            if (collider == self.ObjectStart())
                return mr::Ref<OndrelEngine::GameObject>::FromObject(holder);
        return realGameObject(self);
    }};
    ~HandleColliders() { owned.clear(); }
};

class HandleTest : public InputTestSupport::InputTest
{
protected:
    SquareScreen screen;
    ScreenManager* previousScreen = nullptr;
    SceneQuerySeam::Seam queries;
    HandleColliders colliders;
    mr::Ref<Gestures::TouchManager> manager;
    int32_t savedEntries[Brelloq::LayerTable::kEntryCount] = {};
    int32_t savedRayMask = 0;

    static constexpr int32_t kGrabLayer = 10;  // layer entry 2
    static constexpr int32_t kSecondGrabLayer = 11; // layer entry 3

    void SetUp() override
    {
        InputTest::SetUp();
        previousScreen = SetScreenManager(&screen);
        Brelloq::LayerTable::Statics& layers = Brelloq::LayerTable::S();
        for (int i = 0; i < Brelloq::LayerTable::kEntryCount; ++i)
        {
            savedEntries[i] = layers.layerEntries[i];
            layers.layerEntries[i] = 8 + i;
        }
        savedRayMask = layers.rayMask;
        layers.rayMask = ~((1 << 10) | (1 << 11) | (1 << 12) | (1 << 13));
        GameFixture::Lever::moves.clear();
        NewScene();
    }
    void TearDown() override
    {
        manager = nullptr;
        GameFixture::Lever::moves.clear();
        InputTest::TearDown();
        SetScreenManager(previousScreen);
        Brelloq::LayerTable::Statics& layers = Brelloq::LayerTable::S();
        for (int i = 0; i < Brelloq::LayerTable::kEntryCount; ++i)
            layers.layerEntries[i] = savedEntries[i];
        layers.rayMask = savedRayMask;
    }
    // Everything made so far goes; a new camera and touch manager.
    void NewScene()
    {
        manager = nullptr;
        harness.DestroyAllObjects();
        Gestures::Gesture::StaticsStorage().enabled = nullptr;
        Gestures::TouchManager::StaticsStorage().instance = nullptr;
        SceneQuerySeam::Seam::shapes.clear();
        SceneQuerySeam::Seam::transforms.clear();
        HandleColliders::owned.clear();
        Brelloq::AppFlowManager::S().disabledCount = 0;
        GameObject& cameraObject = harness.NewGameObject("Main Camera", false);
        cameraObject.SetTagInternal(5);
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        cameraObject.AddComponentInternal(camera);
        cameraObject.Activate();
        TransformRef cameraTransform = Transform(cameraObject);
        cameraTransform->set_position(Vector3(0, 10, 0));
        cameraTransform->set_rotation(OndrelEngine::Quaternion::Euler(90, 0, 0));
        manager = NewManager();
        // The scene's flow manager (awake only), as every scene has one.
        ScriptHarness::Harness& h = harness;
        mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(h.AddScript<Brelloq::AppFlowManager>(h.NewGameObject("Flow"), false)->GetInstance()));
    }
    TransformRef Transform(GameObject& object) { return GameTestSupport::Wrap<OndrelEngine::Transform>(*object.QueryTransform()); }
    GameObject& Native(TransformRef transform) { return *static_cast<GameObject*>(GameTestSupport::NativeOf(transform->get_gameObject())); }
    TransformRef Object(const std::string& name, TransformRef parent = nullptr, Vector3 position = Vector3(), int32_t layer = 0, bool active = true)
    {
        GameObject& made = harness.NewGameObject(name.c_str(), active);
        made.SetLayer(static_cast<uint32_t>(layer));
        TransformRef transform = Transform(made);
        if (parent)
            transform->SetParent(parent, false);
        transform->set_position(position);
        return transform;
    }
    // A box collider of that size on the object, on the object's layer.
    ColliderRef Box(TransformRef on, Vector3 size = Vector3(2, 2, 2))
    {
        ColliderRef collider = queries.AddBox(on, size, on->get_gameObject()->get_layer());
        HandleColliders::owned.push_back({collider.ObjectStart(), on->get_gameObject().ObjectStart()});
        return collider;
    }
    // One pointer down at the screen point, moved by dx pixels in steps of stepPixels, then lifted.
    void Drag(float x, float y, float dx, float stepPixels = 25.0f, bool lift = true)
    {
        mr::Ref<Gestures::Pointer> pointer = manager->BeginPointer(OndrelEngine::Vector2(x, y), mr::New<Gestures::Tags>());
        for (float moved = stepPixels; moved <= dx + 1e-3f; moved += stepPixels)
            manager->MovePointer(pointer->id, OndrelEngine::Vector2(x + moved, y));
        if (lift)
            manager->EndPointer(pointer->id);
    }
    // The screen point above a world point on y = 0.
    static OndrelEngine::Vector2 Above(float worldX, float worldZ) { return OndrelEngine::Vector2(500.0f + 100.0f * worldX, 500.0f + 100.0f * worldZ); }
    static float MovedX()
    {
        float total = 0.0f;
        for (const Vector3& move : GameFixture::Lever::moves)
            total += move.x;
        return total;
    }
};
} // namespace HandleTestSupport
