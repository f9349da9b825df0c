/*
 * Checks the scriptable render path from small helpers up to whole frames: aspect fitting, state
 * overrides, context lifetime, the call into a managed pipeline and the default-material getters.
 * The managed tests share one pattern: settings go into manager slot 6, a pipeline asset is made
 * active by writing its instance ID into them, and the harness's event list shows which managed
 * methods ran. TakeEvents also empties that list, so each check covers only what happened since
 * the previous one. Teardown cleans up the pipeline, clears the slot and then deletes the objects.
 */
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Rendering/RenderPipelineManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/BuiltinDefaultMaterials.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
TEST(ScriptableRenderContext, FitRectPreservingAspect)
{
    struct Case
    {
        // The source is a by b, and c by d is the area it has to fit in.
        int a, b, c, d;
        RectInt want;
    };
    // The side that limits the fit fills the area, the other is scaled and centred, and both
    // divisions round down. For 16x9 in 101x101 the height is 101 * 9 / 16 = 56 and y is (101 -
    // 56) / 2 = 22. A source side of zero or less has no aspect, so the whole area comes back. In
    // the last case the width rounds to 0, which leaves x at half the area, 50000.
    const Case cases[] = {
        {200, 100, 100, 100, {0, 25, 100, 50}},
        {100, 200, 100, 100, {25, 0, 50, 100}},
        {100, 100, 100, 100, {0, 0, 100, 100}},
        {16, 9, 101, 101, {0, 22, 101, 56}},
        {0, 100, 640, 480, {0, 0, 640, 480}},
        {100, 0, 640, 480, {0, 0, 640, 480}},
        {100, 100, 0, 480, {0, 0, 0, 480}},
        {-5, 100, 640, 480, {0, 0, 640, 480}},
        // Products beyond 32 bits.
        {INT_MAX, 1, INT_MAX, INT_MAX, {0, INT_MAX / 2, INT_MAX, 1}},
        {1, INT_MAX, 100000, 100000, {50000, 0, 0, 100000}},
    };
    for (const Case& c : cases)
    {
        const RectInt r = FitRectPreservingAspect(c.a, c.b, c.c, c.d);
        EXPECT_EQ(r.x, c.want.x) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(r.y, c.want.y) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(r.width, c.want.width) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(r.height, c.want.height) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
    }
}

TEST(ScriptableRenderContext, RenderStateOverrideFollowsItsMaskBits)
{
    // Distinct addresses stand for the four state objects; they are only copied.
    alignas(8) static const char objects[4][8] = {};
    RenderStateOverride override;
    override.states.blend = reinterpret_cast<const DeviceBlendState*>(objects[0]);
    override.states.raster = reinterpret_cast<const DeviceRasterState*>(objects[1]);
    override.states.depth = reinterpret_cast<const DeviceDepthState*>(objects[2]);
    override.states.stencil = reinterpret_cast<const DeviceStencilState*>(objects[3]);
    override.stencilReference = 7;
    // Covers all sixteen masks. The bits do not follow the order of the fields: 1 is blend, 2 is
    // depth, 4 is raster and 8 is stencil. Mask 6, for example, must set depth and raster and
    // leave blend and stencil null.
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        override.mask = mask;
        PassDeviceStates pass;
        // A value the override never supplies, so an untouched reference can be told from a
        // written one. The reference travels with the stencil bit: mask 8 gives 7, mask 7 leaves
        // -1.
        int stencilRef = -1;
        ApplyRenderStateOverride(override, pass, stencilRef);
        EXPECT_EQ(pass.blend != nullptr, (mask & 1) != 0) << mask;
        EXPECT_EQ(pass.raster != nullptr, (mask & 4) != 0) << mask;
        EXPECT_EQ(pass.depth != nullptr, (mask & 2) != 0) << mask;
        EXPECT_EQ(pass.stencil != nullptr, (mask & 8) != 0) << mask;
        EXPECT_EQ(stencilRef, (mask & 8) != 0 ? 7 : -1) << mask;
    }
}
TEST(ScriptableRenderContext, NoScriptPipelineWhileNoneIsInstalled)
{
    // Other cases of the same process may have started the managed runtime; either way no test
    // installs a custom pipeline, so none is active.
    EXPECT_FALSE(IsScriptablePipelineActive());
}
} // namespace

namespace
{
// Shared by both counted types, so a test must reset it before it counts.
int g_DestroyedRenderPieces = 0;
struct CountedShared final : ScriptableRenderContextSharedObject
{
    ~CountedShared() override { ++g_DestroyedRenderPieces; }
};
struct CountedCull final : ScriptableCullResults
{
    ~CountedCull() override { ++g_DestroyedRenderPieces; }
};

// New graphics settings installed as the game manager, and a pipeline asset not yet theirs.
std::pair<GraphicsSettings*, MonoBehaviour*> InstallSettingsAndPipelineAsset()
{
    GraphicsSettings* settings =
        static_cast<GraphicsSettings*>(Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetGameManager(6, settings);
    MonoBehaviour* asset =
        static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    asset->SetClass(mr::ClassOf<ScriptFixture::PipelineAsset>());
    // The caller owns both objects. It must clear slot 6 before deleting the settings, and clean
    // up the pipeline before deleting the asset.
    return {settings, asset};
}
} // namespace

TEST(ScriptableRenderContext, ContextCleansUpAndRetriesTheMissingBlitShader)
{
    ScriptHarness::Harness harness;
    harness.Log().Clear();
    g_DestroyedRenderPieces = 0;
    // Starts with one reference, held by the test. Adding it to the context takes a second one,
    // which is why the count below is 2.
    CountedShared* kept = new CountedShared;
    {
        ScriptableRenderContext first;
        EXPECT_GE(first.GetArenaCapacity(), ScriptableRenderContext::kArenaSize);
        EXPECT_GE(first.GetItemCapacity(), ScriptableRenderContext::kInitialItemCapacity);
        first.AddSharedObject(kept);
        CountedShared* handedOver = new CountedShared;
        first.AddSharedObject(handedOver);
        handedOver->Release(); // only the context's reference is left: destroyed with it
        // Cull results are handed over outright: the test keeps no pointer, and the context
        // destroys them.
        first.AddCullResults(new CountedCull);
        EXPECT_EQ(kept->GetReferenceCount(), 2);
        // Constructed while the first context is still alive. Each constructor looks for the blit
        // shader and logs its absence, so a failed lookup is not remembered.
        ScriptableRenderContext second;
    }
    EXPECT_EQ(harness.Log().Count("Unable to use Blit. Shader is not yet initialized!"), 2u); // tried again by the next
    EXPECT_EQ(ScriptableRenderContext::GetBlitShader(), nullptr);
    // The two are the handed-over object and the cull results. The kept one survives on the test's
    // own reference.
    EXPECT_EQ(g_DestroyedRenderPieces, 2);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    // Release returns true when it drops the last reference, and the destructor then brings the
    // counter to 3.
    EXPECT_TRUE(kept->Release());
    EXPECT_EQ(g_DestroyedRenderPieces, 3);
}

TEST(ScriptableRenderContext, ScriptPipelineRendersTheCamerasAndAnswersItsMaterialGetters)
{
    ScriptHarness::Harness harness;
    auto [settings, asset] = InstallSettingsAndPipelineAsset();
    ASSERT_NE(asset->GetInstance(), nullptr);
    EXPECT_FALSE(IsScriptablePipelineActive());
    // Without an active pipeline a getter answers null, the same answer the fixture's pipeline
    // gives later, so only the events tell the two apart.
    EXPECT_EQ(CallScriptablePipelineMaterialGetter("GetDefaultMaterial"), nullptr);
    // Writing the ID is all it takes to activate the pipeline; no instance of it is created until
    // the first render.
    settings->m_CustomRenderPipeline.instanceID = asset->GetInstanceID();
    EXPECT_TRUE(IsScriptablePipelineActive());
    harness.TakeEvents();

    Object* camera = Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    // The same camera is listed twice on purpose of the count: the pipeline must be told of 2, so
    // the list is passed on without merging duplicates.
    cameras.push_back(static_cast<Camera*>(camera));
    cameras.push_back(static_cast<Camera*>(camera));
    RenderWithScriptablePipeline(cameras, nullptr, nullptr);
    // Create appears here only. The later renders reuse the instance, even after one of them has
    // thrown.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Pipeline.Create", "Pipeline.Render cameras 2 with context"}));
    // A throwing pipeline is logged; the render returns and the next one runs.
    harness.Log().Clear();
    ScriptFixture::g_PipelineThrows = true;
    RenderWithScriptablePipeline(cameras, nullptr, nullptr);
    ScriptFixture::g_PipelineThrows = false;
    EXPECT_GE(harness.Log().Count("pipeline failed"), 1u);
    RenderWithScriptablePipeline(cameras, nullptr, nullptr);
    // One event comes from the throwing render, which records itself before it fails, and one from
    // the render after it.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Pipeline.Render cameras 2 with context", "Pipeline.Render cameras 2 with context"}));

    const char* getters[] = {"GetDefaultMaterial", "GetDefaultParticleMaterial", "GetDefaultLineMaterial", "GetDefaultTerrainMaterial",
        "GetDefaultUIMaterial", "GetDefaultUIOverdrawMaterial", "GetDefault2DMaterial", "GetDefaultUIETC1SupportedMaterial"};
    for (const char* getter : getters)
    {
        EXPECT_EQ(CallScriptablePipelineMaterialGetter(getter), nullptr);
        // Each name must reach exactly the managed method of that name, and do so once.
        EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{getter});
    }
    // An unknown name gives null and runs no managed code.
    EXPECT_EQ(CallScriptablePipelineMaterialGetter("NoSuchGetter"), nullptr);
    EXPECT_TRUE(harness.TakeEvents().empty());

    OndrelEngine::Experimental::Rendering::RenderPipelineManager::CleanupRenderPipeline();
    SetGameManager(6, nullptr);
    DeleteObjectInternal(camera);
    DeleteObjectInternal(asset);
    DeleteObjectInternal(settings);
}

namespace
{
// Counts calls to either hook below, so zero proves that neither the cull nor the render step ran.
int g_HookedCameraSteps = 0;
void CountCull(Camera&, CullResults&, uint32_t)
{
    ++g_HookedCameraSteps;
}
void CountRender(Camera&, CullResults&, ShaderPassContext*, uint32_t, CameraRenderHook)
{
    ++g_HookedCameraSteps;
}

// The camera belongs to the game object it is added to, so destroying that object is enough and
// the test must not delete the camera itself.
Camera* CameraOn(GameObject& go, float depth)
{
    Camera* camera = static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
    camera->Reset();
    camera->SetDepth(depth);
    go.AddComponentInternal(camera);
    return camera;
}
} // namespace

TEST(ScriptableRenderContext, WithAPipelineEveryCameraGoesToItInOneListScreenCamerasFirst)
{
    ScriptHarness::Harness harness;
    auto [settings, asset] = InstallSettingsAndPipelineAsset();
    settings->m_CustomRenderPipeline.instanceID = asset->GetInstanceID();
    ASSERT_TRUE(IsScriptablePipelineActive());
    // The hooks are global. The previous ones are kept and put back at the end, or later tests
    // would cull and render nothing.
    const CameraCullFunction previousCull = SetCameraCullFunction(&CountCull);
    const CameraRenderFunction previousRender = SetCameraRenderFunction(&CountRender);
    g_HookedCameraSteps = 0;

    GameObject& holder = harness.NewGameObject("cameras");
    CameraTest::TargetTextureStandIn* texture = CameraTest::TargetTextureStandIn::Make();
    // Has the lowest depth of the three, so sorting by depth alone would put it first.
    Camera* onTexture = CameraOn(holder, -5.0f);
    onTexture->SetTargetTexture(texture);
    Camera* deep = CameraOn(holder, 5.0f);
    Camera* shallow = CameraOn(holder, 1.0f);
    harness.TakeEvents();

    RenderManager& manager = GetRenderManager();
    manager.RenderOffscreenCameras();
    EXPECT_TRUE(harness.TakeEvents().empty()) << "the texture pass leaves every camera to the pipeline";
    manager.RenderCameras(0);
    // One render call carries all three cameras, the one with a target texture included.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Pipeline.Create", "Pipeline.Render cameras 3 with context"}));
    EXPECT_EQ(g_HookedCameraSteps, 0) << "no stacks, no per-camera cull or render";
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    manager.CollectScriptPipelineCameras(0, cameras);
    // Screen cameras come first in rising depth, 1 and then 5; the texture camera follows in spite
    // of its depth of -5.
    EXPECT_EQ(std::vector<Camera*>(cameras.begin(), cameras.end()), (std::vector<Camera*>{shallow, deep, onTexture}));
    // The array still holds three cameras from the call above, so an empty result also shows that
    // the function clears its output first.
    manager.CollectScriptPipelineCameras(1, cameras);
    EXPECT_TRUE(cameras.empty()) << "display 1 is never active";

    SetCameraCullFunction(previousCull);
    SetCameraRenderFunction(previousRender);
    OndrelEngine::Experimental::Rendering::RenderPipelineManager::CleanupRenderPipeline();
    SetGameManager(6, nullptr);
    // The cameras go with their holder, before the texture that one of them targets.
    harness.Destroy(holder);
    DeleteObjectInternal(texture);
    DeleteObjectInternal(asset);
    DeleteObjectInternal(settings);
}


TEST(BuiltinDefaultMaterials, AskThePipelineOnEveryCallAndRunNothingWithoutOne)
{
    ScriptHarness::Harness harness;
    auto [settings, asset] = InstallSettingsAndPipelineAsset();
    harness.TakeEvents();
    // The bound is inclusive, so the loop also asks for the first kind past the table.
    for (uint32_t kind = 0; kind <= kBuiltinDefaultMaterialKindCount; ++kind)
        EXPECT_EQ(GetBuiltinDefaultMaterial(kind), nullptr) << kind;
    EXPECT_TRUE(harness.TakeEvents().empty()) << "no pipeline: no managed code";

    settings->m_CustomRenderPipeline.instanceID = asset->GetInstanceID();
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultMaterial), nullptr) << "the pipeline answers null";
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultMaterial), nullptr);
    // Another kind asks another getter; the event list below ties each kind to its name.
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefault2DMaterial), nullptr);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"GetDefaultMaterial", "GetDefaultMaterial", "GetDefault2DMaterial"}))
        << "nothing is remembered between calls";
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultMaterialKindCount), nullptr);
    EXPECT_TRUE(harness.TakeEvents().empty()) << "a kind outside the table asks nothing";

    // A throwing getter answers null, logged once per call; a result of another class is refused.
    harness.Log().Clear();
    // Makes the fixture's getter throw; the value 2 further down makes it return an object of
    // another class, and 0 restores the null answer.
    ScriptFixture::g_PipelineDefaultMaterialAnswer = 1;
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultMaterial), nullptr);
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultMaterial), nullptr);
    // Two calls give two messages, so a failure does not stop the next call from asking again.
    EXPECT_EQ(harness.Log().Count("no default material"), 2u);
    ScriptFixture::g_PipelineDefaultMaterialAnswer = 2;
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultMaterial), nullptr);
    ScriptFixture::g_PipelineDefaultMaterialAnswer = 0;
    harness.TakeEvents();
    // A getter the pipeline's class inherits is found.
    asset->SetClass(mr::ClassOf<ScriptFixture::DerivedPipelineAsset>());
    // Changing the class must leave the asset with a managed instance, since the getter is called
    // on it.
    ASSERT_NE(asset->GetInstance(), nullptr);
    EXPECT_EQ(GetBuiltinDefaultMaterial(kBuiltinDefaultUIMaterial), nullptr);
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"GetDefaultUIMaterial"});

    OndrelEngine::Experimental::Rendering::RenderPipelineManager::CleanupRenderPipeline();
    SetGameManager(6, nullptr);
    DeleteObjectInternal(asset);
    DeleteObjectInternal(settings);
}
