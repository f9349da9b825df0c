/*
 * Checks how cameras move between the render manager's off-screen and screen lists as their target
 * texture is set, replaced, cleared or destroyed, and how render callbacks are matched to events.
 * The list tests compare camera names joined in list order, so one string proves both membership
 * and position. Where a camera is drawing, the test plays the renderer's part itself: it registers
 * a local stack state as current and takes it back before that state goes out of scope.
 */
#include <algorithm>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

using namespace CameraTest;

namespace
{
class CameraTargetsTest : public CameraFixture
{
public:
    // Textures go first, while the cameras and the object registry are still up; the base TearDown
    // then takes those down. The lookup by instance id skips a texture that is no longer
    // registered.
    void TearDown() override
    {
        for (TargetTextureStandIn* texture : m_Textures)
            if (Object::IDToPointer(texture->GetInstanceID()) != nullptr)
                DeleteObjectInternal(texture);
        CameraFixture::TearDown();
    }
    TargetTextureStandIn* MakeTexture()
    {
        m_Textures.push_back(TargetTextureStandIn::Make());
        return m_Textures.back();
    }
    static std::string Offscreen() { return Order(GetRenderManager().GetOffscreenCameras()); }
    static std::string Onscreen() { return Order(GetRenderManager().GetOnscreenCameras()); }

    std::vector<TargetTextureStandIn*> m_Textures;
};

// Global because a render callback is a plain function pointer and can't capture the fixture. It
// outlives a test, so a test clears it before recording.
std::vector<std::string> g_Callbacks;
void RecordRenderCallback(Camera& camera, void* userData)
{
    // userData must point to a C string: camera "cam" with tag "first" records "cam:first".
    g_Callbacks.push_back(camera.GetGameObject()->GetName() + std::string(":") + static_cast<const char*>(userData));
}
} // namespace

TEST_F(CameraTargetsTest, TargetChangesAndTheRenderManagersLists)
{
    TargetTextureStandIn* first = MakeTexture();
    TargetTextureStandIn* second = MakeTexture();
    Camera* x = MakeCamera("x");
    Camera* y = MakeCamera("y");
    x->SetTargetTexture(first);
    y->SetTargetTexture(first);
    EXPECT_EQ(Offscreen(), "x,y");
    // The same texture again: nothing moves (a re-added x would follow y).
    x->SetTargetTexture(first);
    EXPECT_EQ(Offscreen(), "x,y");

    // A camera that is not in the manager only takes the fields.
    Camera* idle = MakeCamera("idle", 0.0f, Vector3f(0, 0, -10), false);
    idle->SetTargetTexture(second);
    EXPECT_EQ(idle->GetTargetTexture(), second);
    EXPECT_EQ(Offscreen(), "x,y");
    EXPECT_EQ(Onscreen(), "");

    // x changes its off-screen target while it draws: the stack takes the new texture, the lists stay.
    RenderManager& manager = GetRenderManager();
    // The key is built while x still targets the first texture, so finding the second one's id in
    // it later proves that the change reached the stack.
    CameraStackState stack;
    stack.key = MakeCameraStackKey(*x);
    manager.SetCurrentCamera(x, &stack);
    x->SetIsRendering(true);
    x->SetTargetTexture(second);
    EXPECT_EQ(Offscreen(), "x,y");
    EXPECT_EQ(stack.key.targetTextureID, second->GetInstanceID());
    // Back to the screen while drawing: sorted into the screen list.
    x->SetTargetTexture(nullptr);
    EXPECT_EQ(Offscreen(), "y");
    EXPECT_EQ(Onscreen(), "x");
    x->SetIsRendering(false);
    manager.SetCurrentCamera(nullptr, nullptr);
}

TEST_F(CameraTargetsTest, ReleasedTargetsFallBackToTheScreen)
{
    TargetTextureStandIn* texture = MakeTexture();
    Camera* a = MakeCamera("a");
    Camera* b = MakeCamera("b");
    Camera* disabled = MakeCamera("disabled");
    for (Camera* camera : {a, b, disabled})
        camera->SetTargetTexture(texture);
    // Disabled only after it got the texture, so it still refers to the target while it is in
    // neither list.
    disabled->SetEnabled(false);
    // Only the notification is sent; the texture object itself lives on until TearDown.
    OnTargetTextureDestroyed(texture->GetInstanceID(), nullptr);
    EXPECT_EQ(m_Log.Count("Releasing render texture that is set as Camera.targetTexture!"), 2u) << "only enabled cameras are told";
    for (Camera* camera : {a, b, disabled})
        EXPECT_EQ(camera->GetState().m_TargetTexture, 0);
    EXPECT_EQ(Onscreen(), "a,b");

    // A texture that goes while a stack draws into it is dropped from the stack, which then holds
    // no pointer to it.
    RenderTexture* drawnInto = RenderTexture::CreateFromCode(0);
    CameraStackState stack;
    stack.key.targetTexture = drawnInto;
    stack.targetType = kStackTargetTexture;
    GetRenderManager().SetCurrentCamera(a, &stack);
    // A fresh texture's id matches no camera, so the pointer to drawnInto alone has to find the
    // stack.
    OnTargetTextureDestroyed(MakeTexture()->GetInstanceID(), drawnInto);
    EXPECT_EQ(stack.key.targetTexture, nullptr);
    EXPECT_EQ(GetStackRenderTarget(stack), nullptr) << "the screen";
    // The manager must let go of the local stack before the test returns.
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
    DeleteObjectInternal(drawnInto);

    // The depth surface of explicit target buffers goes: one null colour slot, no depth.
    RenderSurfaceBase color0, color1, depth;
    RenderSurfaceBase* colors[2] = {&color0, &color1};
    a->SetTargetBuffers(2, colors, &depth, nullptr);
    OnRenderSurfaceReleased(&depth, 0, nullptr);
    EXPECT_EQ(m_Log.Count("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!"), 1u);
    EXPECT_EQ(a->GetTargetColorBufferCount(), 1);
    EXPECT_EQ(a->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(a->GetTargetDepthBuffer(), nullptr);
    // A surface no camera holds changes nothing.
    b->SetTargetBuffers(2, colors, nullptr, nullptr);
    RenderSurfaceBase unrelated;
    OnRenderSurfaceReleased(&unrelated, 0, nullptr);
    EXPECT_EQ(b->GetTargetColorBufferCount(), 2);
}

TEST_F(CameraTargetsTest, RenderCallbacksRunAtTheirEventOnly)
{
    Camera* camera = MakeCamera("cam");
    g_Callbacks.clear();
    // Writable arrays, because userData is a non-const void*.
    char first[] = "first", second[] = "second";
    camera->AddRenderCallback(&RecordRenderCallback, first, 5);
    camera->AddRenderCallback(&RecordRenderCallback, second, 5);
    camera->AddRenderCallback(&RecordRenderCallback, second, 7);
    // Event 6 lies between the registered 5 and 7, so silence here shows that events match
    // exactly, not as a threshold.
    camera->InvokeRenderCallbacks(6);
    EXPECT_TRUE(g_Callbacks.empty());
    camera->InvokeRenderCallbacks(5);
    EXPECT_EQ(g_Callbacks, (std::vector<std::string>{"cam:first", "cam:second"}));
    // Function and event are the same for both entries at 5, so the user data decides which one
    // goes.
    camera->RemoveRenderCallback(&RecordRenderCallback, first, 5);
    g_Callbacks.clear();
    camera->InvokeRenderCallbacks(5);
    EXPECT_EQ(g_Callbacks, (std::vector<std::string>{"cam:second"}));
}
