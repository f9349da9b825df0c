// Pointer messages through the engine's entry point: fixture cameras, a recording 3D ray fake
// that answers by camera, and a receiver script on each target. A table of frame sequences
// (press and release over one object or elsewhere, two cameras, clear flags, the frame after
// SetMouseMoved, another display, the rectangle's edge), then the probe's distance and masks, and
// a camera's GUI-layer probe, which runs every frame and so must leave no managed garbage.
#include <cmath>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/SendMouseEvents.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/EngineHelpersFixture/EngineHelpersFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using Events = std::vector<std::string>;

class MouseEventsScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 200; }
    int GetHeight() override { return 100; }
};

// Hits the object registered for the camera whose ray it is (cameras stand at distinct x).
struct PerCameraRaycast final : IRaycast
{
    bool Raycast(const ::Ray& r, int32_t m, int32_t, RaycastHitRecord&, float d) override
    {
        ++calls;
        mask = m;
        distance = d;
        current = nullptr;
        for (const auto& [x, target] : targets)
            if (std::fabs(r.m_Origin.x - x) < 1.0f)
                current = target;
        return current != nullptr;
    }
    GameObject* GetRaycastHitGameObject(const RaycastHitRecord&) override { return current; }

    std::vector<std::pair<float, GameObject*>> targets;
    GameObject* current = nullptr;
    int calls = 0;
    int32_t mask = 0;
    float distance = 0.0f;
};

// The camera that renders into a texture, and a live engine object standing in for its texture
// (only its liveness is read).
ScriptingObjectPtr g_TextureCamera = nullptr;
ScriptingObjectPtr g_TextureStandIn = nullptr;

ScriptingObjectPtr TargetTextureOfOneCamera(ScriptingObjectPtr self)
{
    return self == g_TextureCamera ? g_TextureStandIn : nullptr;
}

// (x, y, display 1) for every position: the pointer is on the second display.
int32_t MouseOnSecondDisplay(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    *rx = x;
    *ry = y;
    return 1;
}

class MouseEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousScreen = SetScreenManager(&m_Screen);
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        m_Input->Reset();
        SetGameManager(kInputManagerIndex, m_Input);
        m_PreviousRaycast = GetIRaycast();
        SetRaycastInterface(&m_Raycast);
        OndrelEngine::SendMouseEvents::ResetForTests();
        m_A = &Target("A");
        m_B = &Target("B");
    }
    void TearDown() override
    {
        OndrelEngine::SendMouseEvents::ResetForTests();
        SetRaycastInterface(m_PreviousRaycast);
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
        SetScreenManager(m_PreviousScreen);
    }

    GameObject& Target(const char* name)
    {
        GameObject& target = harness.NewGameObject(name);
        harness.AddScript<EngineHelpersFixture::MouseReceiver>(target);
        return target;
    }
    // A camera at (x, 0, -10) looking along +z, drawn after cameras of lower depth.
    ::Camera* AddCamera(float x, float depth, uint32_t clearFlags = 1)
    {
        GameObject& gameObject = harness.NewGameObject("camera", false);
        gameObject.QueryTransform()->SetPosition(Vector3f(x, 0.0f, -10.0f));
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetClearFlags(clearFlags);
        gameObject.AddComponentInternal(camera);
        gameObject.Activate();
        return camera;
    }

    enum Button
    {
        kUp,
        kPress,
        kHold,
        kRelease,
    };
    // One frame: the button's change, then the engine's call by name with the frame's flag.
    Events Frame(Button button, float x = 100.0f, float y = 50.0f, int32_t skipTextureCameras = 1)
    {
        m_Input->ClearFrameState();
        if (button == kPress)
            m_Input->SetKeyState(323, true);
        if (button == kRelease)
            m_Input->SetKeyState(323, false);
        m_Input->SetMousePosition(Vector2f(x, y));
        harness.TakeEvents();
        ScriptingMethodCall call(GetCoreScriptingClasses().doSendMouseEvents);
        call.AddInt(skipTextureCameras);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
        return harness.TakeEvents();
    }

    ScriptHarness::Harness harness{{EngineHelpersFixture::kAssembly}};
    MouseEventsScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    GameManager* m_PreviousInput = nullptr;
    InputManager* m_Input = nullptr;
    IRaycast* m_PreviousRaycast = nullptr;
    PerCameraRaycast m_Raycast;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
};

TEST_F(MouseEvents, FrameSequencesSendTheMessagesOfEachRole)
{
    struct Step
    {
        Button button;
        float x;
        const char* hits; // "A", "B" or "" (what the first camera's ray finds)
        bool mouseMoved;  // SetMouseMoved before the frame
        Events expected;
    };
    struct Case
    {
        const char* name;
        uint32_t secondCameraClearFlags; // 0: one camera only; else a second camera at x = 100 hitting B
        bool secondCameraHitsNothing;
        bool onSecondDisplay;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press and release over one object", 0, false, false,
            {{kPress, 100, "A", false, {"OnMouseDown:A", "OnMouseEnter:A", "OnMouseOver:A"}},
                {kHold, 100, "A", false, {"OnMouseDrag:A", "OnMouseOver:A"}},
                {kRelease, 100, "A", false, {"OnMouseUpAsButton:A", "OnMouseUp:A", "OnMouseOver:A"}},
                {kUp, 100, "A", false, {"OnMouseOver:A"}}}},
        {"press over one, release over another", 0, false, false,
            {{kPress, 100, "A", false, {"OnMouseDown:A", "OnMouseEnter:A", "OnMouseOver:A"}},
                {kRelease, 100, "B", false, {"OnMouseUp:A", "OnMouseExit:A", "OnMouseEnter:B", "OnMouseOver:B"}},
                {kUp, 100, "", false, {"OnMouseExit:B"}}}},
        {"the later camera's hit replaces the earlier one's", 1, false, false,
            {{kUp, 100, "A", false, {"OnMouseEnter:B", "OnMouseOver:B"}}}},
        {"a later camera with clear flags 3 and no hit keeps the earlier hit", 3, true, false,
            {{kUp, 100, "A", false, {"OnMouseEnter:A", "OnMouseOver:A"}}}},
        {"a later camera with clear flags 2 and no hit clears it", 2, true, false, {{kUp, 100, "A", false, {}}}},
        {"the frame after SetMouseMoved probes nothing", 0, false, false,
            {{kUp, 100, "A", false, {"OnMouseEnter:A", "OnMouseOver:A"}}, {kUp, 100, "A", true, {"OnMouseExit:A"}},
                {kUp, 100, "A", false, {"OnMouseEnter:A", "OnMouseOver:A"}}}},
        {"a pointer on another display skips the camera", 0, false, true, {{kPress, 100, "A", false, {}}}},
        {"the rectangle's right edge is outside, the pixel before it inside", 0, false, false,
            {{kUp, 200, "A", false, {}}, {kUp, 199.5f, "A", false, {"OnMouseEnter:A", "OnMouseOver:A"}}, {kUp, -0.5f, "A", false, {"OnMouseExit:A"}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OndrelEngine::SendMouseEvents::ResetForTests();
        ::Camera* first = AddCamera(0.0f, 0.0f);
        ::Camera* second = c.secondCameraClearFlags != 0 ? AddCamera(100.0f, 1.0f, c.secondCameraClearFlags) : nullptr;
        std::unique_ptr<ScriptingTestHarness::FakeInternalCall> display;
        if (c.onSecondDisplay)
        {
            display = std::make_unique<ScriptingTestHarness::FakeInternalCall>("OndrelEngine.Display::RelativeMouseAtImpl", &MouseOnSecondDisplay);
            mr::testing::ResetBindingSlots(); // a binding resolved earlier sees the fake
        }
        int frame = 0;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(frame++);
            m_Raycast.targets.clear();
            const std::string hits = step.hits;
            if (!hits.empty())
                m_Raycast.targets.push_back({0.0f, hits == "A" ? m_A : m_B});
            if (second != nullptr && !c.secondCameraHitsNothing)
                m_Raycast.targets.push_back({100.0f, m_B});
            if (step.mouseMoved)
                SendMouseMovedToScripts(); // as the GUI does, by name
            EXPECT_EQ(Frame(step.button, step.x), step.expected);
        }
        m_Input->SetKeyState(323, false);
        display.reset();
        harness.Destroy(*first->GetGameObject());
        if (second != nullptr)
            harness.Destroy(*second->GetGameObject());
    }
}

TEST_F(MouseEvents, TheProbeUsesTheClipRangeOverZAndBothMasksAndReusesTheCameraArray)
{
    ::Camera* camera = AddCamera(0.0f, 0.0f);
    camera->SetCullingMask(0xF0F3u);
    camera->SetEventMask(0x0FF1u);
    m_Raycast.targets.push_back({0.0f, m_A});
    Frame(kUp);
    ASSERT_EQ(m_Raycast.calls, 1);
    EXPECT_EQ(m_Raycast.mask, 0x00F1);
    // The centre ray points along +z: the clip range divided by its z.
    EXPECT_NEAR(m_Raycast.distance, 1000.0f - 0.3f, 1e-2f);

    // Looking along +x the ray's z is about 0: no limit.
    camera->GetGameObject()->QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f), 4));
    Frame(kUp);
    EXPECT_EQ(m_Raycast.distance, std::numeric_limits<float>::infinity());

    // The same camera count keeps the array; another count replaces it.
    mr::Array<mr::Ref<OndrelEngine::Camera>> cameras = OndrelEngine::SendMouseEvents::CamerasForTests();
    Frame(kUp);
    EXPECT_EQ(OndrelEngine::SendMouseEvents::CamerasForTests().ObjectStart(), cameras.ObjectStart());
    ::Camera* other = AddCamera(100.0f, 1.0f, 3); // hits nothing and keeps the first camera's hit
    Frame(kUp);
    EXPECT_NE(OndrelEngine::SendMouseEvents::CamerasForTests().ObjectStart(), cameras.ObjectStart());
    EXPECT_EQ(OndrelEngine::SendMouseEvents::CamerasForTests().get_Length(), 2);

    // A camera with a target texture is skipped while the flag is non-zero.
    {
        g_TextureCamera = Scripting::GetOrCreateWrapperForObject(camera);
        g_TextureStandIn = Scripting::GetOrCreateWrapperForObject(m_B);
        ScriptingTestHarness::FakeInternalCall texture("OndrelEngine.Camera::get_targetTexture", &TargetTextureOfOneCamera);
        mr::testing::ResetBindingSlots();
        EXPECT_EQ(Frame(kUp, 100.0f, 50.0f, 1), Events{"OnMouseExit:A"});
        EXPECT_EQ(Frame(kUp, 100.0f, 50.0f, 0), (Events{"OnMouseEnter:A", "OnMouseOver:A"}));
        g_TextureCamera = g_TextureStandIn = nullptr;
    }

    // An event mask of 0 ends the camera before any ray is cast; no camera has a GUI layer.
    m_Raycast.calls = 0;
    camera->SetEventMask(0);
    other->SetEventMask(0);
    EXPECT_EQ(Frame(kUp), Events{"OnMouseExit:A"});
    EXPECT_EQ(m_Raycast.calls, 0);
}

// The GUI-layer probe asks each camera's layer every frame. With a layer that holds no element
// nothing is hit and nothing is sent, and the frames allocate no managed memory (a frame that
// left garbage behind would have the collector's heap creep through fresh pages in a long run).
TEST_F(MouseEvents, AGUILayerWithoutElementsHitsNothingAndItsProbeAllocatesNothing)
{
    ::Camera* camera = AddCamera(0.0f, 0.0f);
    GUILayer* layer = static_cast<GUILayer*>(Object::Produce(&ClassType::GUILayer, &ClassType::GUILayer, 0, kMemBaseObject, kCreateObjectDefault));
    camera->GetGameObject()->AddComponentInternal(layer);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Frame(kUp).empty());
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
        Frame(i % 2 == 0 ? kPress : kRelease, 150.0f, 20.0f);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}
} // namespace
