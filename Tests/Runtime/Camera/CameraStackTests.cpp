/*
 * Checks how cameras are grouped into stacks, where a stack draws, and how long its borrowed
 * textures live. The fixture pins the device limits, the HDR tiers and the sample count, so the
 * expected results don't depend on the machine. The tests then follow a stack's life: keys decide
 * which neighbours join, the state built from them gives a target type, and that type decides
 * whether a texture is taken from the shared buffer pool. The pool, the render manager and the
 * graphics caps are global, so each test must hand back what it borrowed and TearDown restores
 * what SetUp replaced.
 */
#include "Runtime/Camera/CameraStack.h"

#include <string>
#include <vector>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

using namespace CameraTest;

namespace
{
// Cameras over a recording device, with graphics settings whose tier allows HDR and quality
// settings of 4 samples on a device that multisamples.
class CameraStackTest : public CameraFixture
{
public:
    // The old device and caps are saved before anything is changed, because TearDown puts back
    // exactly these copies.
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_SavedDevice = SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        // The limit of 4096 is what makes the 100000 wide request in the builtin texture test
        // fail.
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().maxAntiAliasingSamples = 8;
        GetGraphicsCaps().hasMultiSample = true;
        m_Graphics = Make<GraphicsSettings>(ClassType::GraphicsSettings);
        // All tiers are changed, so the result does not depend on which tier is active.
        for (TierGraphicsSettings& tier : m_Graphics->m_TierSettings)
            tier.useHDR = true;
        SetGameManager(6, m_Graphics);
        m_Quality = Make<QualitySettings>(ClassType::QualitySettings);
        m_Quality->GetLevels().assign(1, QualitySettings::BuiltinLevel(5));
        m_Quality->GetLevels()[0].antiAliasing = 4;
        SetGameManager(11, m_Quality);
    }
    void TearDown() override
    {
        // The pool is emptied first, while m_Device is still the installed device and the caps
        // still hold the test's limits.
        GetRenderBufferManager().Cleanup();
        SetGameManager(6, nullptr);
        SetGameManager(11, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
        CameraFixture::TearDown();
    }

    // The stacks of the cameras in this order, as "a,b|c".
    static std::string Stacks(const std::vector<Camera*>& cameras, dynamic_array<CameraStack>* out = nullptr)
    {
        // BuildCameraStacks takes instance IDs rather than pointers, and the order of the IDs is
        // the order in which neighbours are compared.
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        dynamic_array<CameraStack> stacks(kMemTempAlloc);
        BuildCameraStacks(ids, stacks);
        std::string text;
        // The separator goes before every stack but the first, so three single cameras give
        // "a|b|c" and no stacks give an empty string.
        for (const CameraStack& stack : stacks)
            text += (text.empty() ? "" : "|") + Order(stack.cameras);
        if (out != nullptr)
            *out = stacks;
        return text;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    GraphicsSettings* m_Graphics = nullptr;
    QualitySettings* m_Quality = nullptr;
};
} // namespace

// Each step changes one property and rebuilds the stacks, since an already built stack does not
// follow later changes to its cameras or settings.
TEST_F(CameraStackTest, StacksAreRunsOfNeighboursWithEqualKeys)
{
    Camera* a = MakeCamera("a");
    Camera* b = MakeCamera("b");
    Camera* c = MakeCamera("c");
    // HDR is left on for a alone. The three still share one stack, so HDR is not part of the key,
    // and one HDR camera is enough to make the stack HDR.
    for (Camera* camera : {a, b, c})
        camera->SetHDR(false);
    a->SetHDR(true);
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    EXPECT_EQ(Stacks({a, b, c}, &stacks), "a,b,c");
    EXPECT_TRUE(stacks[0].hdr) << "the tier allows HDR";
    EXPECT_TRUE(stacks[0].msaa);
    for (TierGraphicsSettings& tier : m_Graphics->m_TierSettings)
        tier.useHDR = false;
    Stacks({a, b, c}, &stacks);
    EXPECT_FALSE(stacks[0].hdr);

    // A texture camera between two screen cameras: three stacks, not two.
    TargetTextureStandIn* texture = TargetTextureStandIn::Make();
    b->SetTargetTexture(texture);
    EXPECT_EQ(Stacks({a, b, c}), "a|b|c");
    b->SetTargetTexture(nullptr);
    a->SetTargetTexture(nullptr);
    c->SetTargetTexture(nullptr);
    EXPECT_EQ(Stacks({a, b, c}), "a,b,c");

    // Viewports compare exactly.
    a->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 1.0f});
    // Floats just above 0.5 are about 0.00000006 apart, so 0.5000001f is a different value, two
    // steps up. A comparison with a tolerance would join these cameras.
    b->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5000001f, 1.0f});
    EXPECT_EQ(Stacks({a, b}), "a|b");

    // A disabled camera is left out; a deferred camera clears the stack's multisampling.
    b->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 1.0f});
    // c gets the same viewport as a and b, so being disabled is the one thing that keeps it out of
    // their stack.
    c->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 1.0f});
    c->SetEnabled(false);
    GetGraphicsCaps().hasDeferred = true;
    // Only b asks for the deferred path, yet the whole stack becomes deferred and loses
    // multisampling, although the quality level still has 4 samples.
    b->SetRenderingPath(3);
    EXPECT_EQ(Stacks({a, b, c}, &stacks), "a,b");
    EXPECT_TRUE(stacks[0].deferred);
    EXPECT_FALSE(stacks[0].msaa);
    // One sample: no multisampling either.
    b->SetRenderingPath(1);
    // b has just left the deferred path, so the missing multisampling below can come only from the
    // quality level.
    m_Quality->GetLevels()[0].antiAliasing = 0;
    Stacks({a, b}, &stacks);
    EXPECT_FALSE(stacks[0].msaa);
    DeleteObjectInternal(texture);
}

// The keys start out equal and differ in one field at a time, so each expectation points at a
// single field.
TEST_F(CameraStackTest, KeysIgnoreTheSinglePassModeAndTheOffscreenCount)
{
    RenderSurfaceBase surface;
    CameraStackKey a, b;
    a.colorSurfaces[0] = b.colorSurfaces[0] = &surface;
    a.offscreenColorCount = 1;
    b.singlePassMode = 2;
    EXPECT_TRUE(CameraStackKeysEqual(a, b));
    b.stereo = true;
    EXPECT_FALSE(CameraStackKeysEqual(a, b));
    // Stereo is switched back before the depth surface is set. Otherwise the keys would still
    // differ by stereo and the last comparison would prove nothing.
    b.stereo = false;
    b.depthSurface = &surface;
    EXPECT_FALSE(CameraStackKeysEqual(a, b));

    // Explicit target buffers count as off-screen colour surfaces unless they are the back buffer's.
    Camera* camera = MakeCamera("buffers");
    // Two colour buffers are passed and one is the back buffer's, so the expected count is 1.
    RenderSurfaceBase* colors[2] = {&surface, m_Device.GetBackBufferColorSurface()};
    camera->SetTargetBuffers(2, colors, nullptr, nullptr);
    EXPECT_EQ(MakeCameraStackKey(*camera).offscreenColorCount, 1);
}

// A stack may draw straight into its target only when that target suits it. An LDR target with HDR
// on needs an intermediate, while the same target without HDR is used directly.
TEST_F(CameraStackTest, TargetTypes)
{
    RenderTexture* hdrTarget = RenderTexture::CreateFromCode(0);
    RenderTexture* ldrTarget = RenderTexture::CreateFromCode(0);
    RenderTexture* multisampled = RenderTexture::CreateFromCode(0);
    hdrTarget->SetColorFormat(kRTFormatDefaultHDR);
    ldrTarget->SetColorFormat(0);
    multisampled->SetAntiAliasing(4);
    const struct
    {
        const char* name;
        RenderTexture* target;
        int offscreen;
        bool forceIntoRT, hdr, deferred, dynamicResolution;
        CameraStackTargetType want;
    } kCases[] = {
        {"plain screen", nullptr, 0, false, false, false, false, kStackTargetBackBuffer},
        {"forced into a texture", nullptr, 0, true, false, false, false, kStackTargetIntermediate},
        {"HDR screen", nullptr, 0, false, true, false, false, kStackTargetIntermediate},
        {"dynamic resolution", nullptr, 0, false, false, false, true, kStackTargetIntermediate},
        {"default HDR target with HDR", hdrTarget, 0, false, true, false, false, kStackTargetTexture},
        {"LDR target with HDR", ldrTarget, 0, false, true, false, false, kStackTargetIntermediate},
        {"LDR target", ldrTarget, 0, false, false, false, false, kStackTargetTexture},
        {"multisampled target, deferred", multisampled, 0, false, false, true, false, kStackTargetIntermediate},
        {"target buffers, forward", nullptr, 1, false, false, false, false, kStackTargetTexture},
        {"target buffers, deferred", nullptr, 1, false, false, true, false, kStackTargetIntermediate},
    };
    for (const auto& c : kCases)
    {
        // A fresh state for each case keeps one row's flags from leaking into the next.
        CameraStackState state;
        state.key.targetTexture = c.target;
        state.key.offscreenColorCount = c.offscreen;
        state.forceIntoRT = c.forceIntoRT;
        state.hdr = c.hdr;
        state.deferred = c.deferred;
        state.dynamicResolution = c.dynamicResolution;
        EXPECT_EQ(ComputeStackTargetType(state), c.want) << c.name;
    }
    // A stereo stack without an eye texture draws into the stereo intermediates.
    CameraStackState stereo;
    stereo.key.stereo = true;
    stereo.isFirstStack = true;
    EXPECT_EQ(ComputeStackTargetType(stereo), kStackTargetStereoIntermediate);
    for (RenderTexture* texture : {hdrTarget, ldrTarget, multisampled})
        DestroyObjectHighLevel(texture, true);
}

// Follows the pool's taken count through several stacks: it must rise once per texture borrowed
// and return to 0 after each release.
TEST_F(CameraStackTest, BuiltinTexturesLiveAsLongAsTheirStack)
{
    Camera* camera = MakeCamera("camera");
    GetRenderManager().SetCurrentCamera(camera);
    RenderBufferManager& pool = GetRenderBufferManager();
    CameraStackState state;
    RenderTexture* motion = GetTemporaryBuiltinRenderTexture(state, 15, 64, 64, 0, 0, 0, 1, 1);
    ASSERT_NE(motion, nullptr);
    // The lookup goes by type alone. The second request asks for 128x128 but gets the 64x64
    // texture already held in slot 15.
    EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 15, 128, 128, 0, 0, 0, 1, 1), motion) << "one texture per type per stack";
    EXPECT_EQ(state.builtinTextures[15], motion);

    // Type 1 is whatever render texture is active, and is never kept.
    RenderTexture::SetActive(motion, 0, -1);
    EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 1, 64, 64, 0, 0, 0, 1, 1), motion);
    RenderTexture::SetActive(nullptr, 0, -1);
    // With no active texture the answer is null. The earlier result was not stored in slot 1, or
    // it would come back here.
    EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 1, 64, 64, 0, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(state.builtinTextures[1], nullptr);

    // A texture the pool cannot make: a warning with the request, and null kept.
    EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 7, 100000, 64, 2, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(m_Log.Count("Failed to create temporary builtin render texture (type 7 size 100000x64 color format 0 depth format 2)"), 1u);
    EXPECT_EQ(state.builtinTextures[7], nullptr);

    // The stack's end gives everything back; the next stack borrows again.
    EXPECT_EQ(pool.GetTakenCount(), 1u);
    // One texture was taken so far: the type 15 one. The type 1 requests and the failed type 7
    // request added nothing to the count.
    ReleaseStackTextures(state);
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(state.builtinTextures[15], nullptr);
    CameraStackState next;
    // The new state has empty slots of its own, so it must borrow again even though the type is
    // the same.
    EXPECT_NE(GetTemporaryBuiltinRenderTexture(next, 15, 64, 64, 0, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(pool.GetTakenCount(), 1u);
    ReleaseStackTextures(next);

    // A stack's intermediate is borrowed once and given back with the stack.
    CameraStackState forced;
    forced.forceIntoRT = true;
    forced.currentCamera = forced.firstCamera = forced.lastCamera = camera;
    // The target type is computed before the target is requested, because forceIntoRT acts through
    // it: here it gives the intermediate type.
    forced.targetType = ComputeStackTargetType(forced);
    RenderTexture* intermediate = GetStackRenderTarget(forced);
    ASSERT_NE(intermediate, nullptr);
    EXPECT_EQ(GetStackCurrentTarget(forced, true), intermediate);
    EXPECT_EQ(GetStackCurrentTarget(forced, false), nullptr) << "the last camera's output goes to its own target, the screen";
    // Mips generated, drawn upside down (its sRGB bit goes in gamma space).
    EXPECT_EQ(intermediate->GetDescriptor().flags & 0x82u, 0x82u);
    // Still 1 after three target queries, so the later ones reused the intermediate instead of
    // borrowing another.
    EXPECT_EQ(pool.GetTakenCount(), 1u);
    ReleaseStackTextures(forced);
    EXPECT_FALSE(forced.stereoTexture.allocated);
    EXPECT_EQ(pool.GetTakenCount(), 0u);

    // Only the stereo types have a stereo target.
    CameraStackState mono;
    mono.targetType = kStackTargetTexture;
    // The message prints the numeric value of the target type, so renumbering the enum would
    // change the expected text.
    EXPECT_EQ(GetStackStereoTarget(mono, false), nullptr);
    EXPECT_EQ(m_Log.Count("Unknown camera stack stereo target type: 1."), 1u);
}

TEST_F(CameraStackTest, AStandaloneStackIsCurrentWhileItLives)
{
    Camera* outer = MakeCamera("outer");
    Camera* single = MakeCamera("single");
    single->SetHDR(true);
    RenderManager& manager = GetRenderManager();
    // An outer camera is made current first, so that restoring it can be told apart from merely
    // clearing the current camera.
    manager.SetCurrentCamera(outer);
    {
        StandaloneCameraStackScope scope(*single);
        EXPECT_EQ(manager.GetCurrentCamera(), single);
        EXPECT_EQ(manager.GetCurrentStackState(), &scope.GetState());
        EXPECT_EQ(scope.GetState().targetType, kStackTargetIntermediate) << "an HDR camera draws into an intermediate";
        // The camera has no target texture of its own, so a non-null result here comes from the
        // stack's intermediate.
        EXPECT_NE(single->GetCurrentTargetTexture(), nullptr);
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u);
    }
    // Leaving the block ran the scope's destructor, which must restore the previous camera and
    // stack state and return the borrowed texture.
    EXPECT_EQ(manager.GetCurrentCamera(), outer);
    EXPECT_EQ(manager.GetCurrentStackState(), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}
