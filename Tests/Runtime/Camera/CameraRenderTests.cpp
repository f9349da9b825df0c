// The render entry of a camera with scripts around it (re-entry, a camera broken or destroyed by
// its own "OnPreRender", replacement renders, script renders of disabled cameras, the order of
// the steps), and the tables of the render-loop dispatch, the forward pass choice, the
// per-object state caches and the probe constants. No device: the steps and values are checked,
// the pictures are the Mesa tests'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using ScriptHarness::Harness;
using Events = std::vector<std::string>;

// A perform function that records that it ran.
struct RecordingPerform final : Camera::PerformRenderFunction
{
    void Perform(Camera&, int, CullResults&) override { ScriptFixture::Record("perform"); }
};

class CameraRenderScripts : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedScene = SetRendererScene(&m_Scene); }
    void TearDown() override
    {
        ScriptFixture::g_OnPreRender = nullptr;
        if (m_Holder != nullptr)
            m_Harness.Destroy(*m_Holder);
        GetRenderManager().SetCurrentCamera(nullptr);
        SetRendererScene(m_SavedScene);
    }
    Camera& MakeCamera()
    {
        m_Holder = &m_Harness.NewGameObject("camera");
        m_Harness.AddScript<ScriptFixture::CameraRenderMessages>(*m_Holder);
        m_Harness.AddScript<ScriptFixture::RenderHooks>(*m_Holder);
        m_Camera = static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        m_Camera->Reset();
        m_Holder->AddComponentInternal(m_Camera);
        // A first render runs the scripts' Start.
        RenderOnce();
        m_Harness.TakeEvents();
        return *m_Camera;
    }
    // One render of the camera as the render manager does it, with the recording perform.
    void RenderOnce(uint32_t flags = kCameraRenderSetupViewport)
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        m_Results = &results;
        m_Camera->Render(results, nullptr, flags, &m_Perform, nullptr);
        m_Results = nullptr;
    }
    size_t CountLog(const char* text)
    {
        size_t n = 0;
        for (const auto& entry : m_Harness.Log().Entries())
            n += entry.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

public:
    RendererScene m_Scene;
    RendererScene* m_SavedScene = nullptr;
    Harness m_Harness;
    GameObject* m_Holder = nullptr;
    Camera* m_Camera = nullptr;
    RecordingPerform m_Perform;
    CullResults* m_Results = nullptr;
};

CameraRenderScripts* g_RenderScripts = nullptr;

TEST_F(CameraRenderScripts, TheStepsRunInOrderAroundThePerformFunction)
{
    MakeCamera();
    RenderOnce();
    EXPECT_EQ(m_Harness.TakeEvents(),
        (Events{"CameraRenderMessages.OnPreRender", "perform", "CameraRenderMessages.OnPostRender", "RenderHooks.OnRenderObject"}));
    EXPECT_FALSE(m_Camera->GetIsRendering());
    EXPECT_EQ(m_Camera->GetRenderLoop()->context, nullptr) << "the loop context goes with the render";
}

// What hooks into the start of a camera's render hears it once the camera is marked rendering,
// before its scripts, in registration order, and not for a render that is refused.
TEST_F(CameraRenderScripts, TheCameraWillRenderListRunsInOrderOnceTheCameraIsRendering)
{
    MakeCamera();
    struct Hooks
    {
        static void Plain(Camera& camera) { ScriptFixture::Record(camera.GetIsRendering() ? "plain, rendering" : "plain, idle"); }
        static void WithData(const void* data, Camera& camera)
        {
            const std::string event = std::string(static_cast<const char*>(data)) + (&camera == g_RenderScripts->m_Camera ? ", this camera" : ", another camera");
            ScriptFixture::Record(event.c_str());
        }
    };
    static const char kData[] = "with data";
    g_RenderScripts = this;
    CallbackArrayWithArgs<Camera&>& list = EngineCallbackLists::Get().cameraWillRender;
    ASSERT_TRUE(list.Register(&Hooks::WithData, kData));
    ASSERT_TRUE(list.Register(&Hooks::Plain));
    RenderOnce();
    // A render from inside the first is refused before the list runs again.
    ScriptFixture::g_OnPreRender = [] {
        g_RenderScripts->m_Camera->Render(*g_RenderScripts->m_Results, nullptr, kCameraRenderSetupViewport, &g_RenderScripts->m_Perform,
            nullptr);
    };
    RenderOnce();
    list.Unregister(&Hooks::WithData, kData);
    list.Unregister(&Hooks::Plain);
    const Events once{"with data, this camera", "plain, rendering", "CameraRenderMessages.OnPreRender", "perform",
        "CameraRenderMessages.OnPostRender", "RenderHooks.OnRenderObject"};
    Events twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(m_Harness.TakeEvents(), twice);
    ScriptFixture::g_OnPreRender = nullptr;
    RenderOnce();
    const Events after = m_Harness.TakeEvents();
    EXPECT_EQ(std::count(after.begin(), after.end(), "plain, rendering"), 0) << "unregistered hooks are not called";
}

// A script's render of one camera first runs the player's two before-render hooks and then the
// before-standalone-render list with the camera, before the camera's own render; a camera of the
// type that skips those hooks runs none of them.
TEST_F(CameraRenderScripts, AStandaloneRenderRunsTheBeforeRenderHooksAndListFirstUnlessItsTypeSkipsThem)
{
    MakeCamera();
    struct Hooks
    {
        static void First() { ScriptFixture::Record("before-render hook 1"); }
        static void Second() { ScriptFixture::Record("before-render hook 2"); }
        static void List(Camera& camera) { ScriptFixture::Record(camera.GetIsRendering() ? "list, rendering" : "list, not yet rendering"); }
    };
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    const PlayerLoopPhaseFunction saved1 = table.subSlots[kPlayerLoopSubSlotCanvasStep1];
    const PlayerLoopPhaseFunction saved2 = table.subSlots[kPlayerLoopSubSlotCanvasStep2];
    table.subSlots[kPlayerLoopSubSlotCanvasStep1] = &Hooks::First;
    table.subSlots[kPlayerLoopSubSlotCanvasStep2] = &Hooks::Second;
    CallbackArrayWithArgs<Camera&>& list = EngineCallbackLists::Get().beforeStandaloneRender;
    ASSERT_TRUE(list.Register(&Hooks::List));
    m_Camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", &m_Perform);
    const Events first = m_Harness.TakeEvents();
    m_Camera->SetCameraType(kCameraTypeNoBeforeRenderHooks);
    m_Camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", &m_Perform);
    const Events second = m_Harness.TakeEvents();
    list.Unregister(&Hooks::List);
    table.subSlots[kPlayerLoopSubSlotCanvasStep1] = saved1;
    table.subSlots[kPlayerLoopSubSlotCanvasStep2] = saved2;
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(Events(first.begin(), first.begin() + 4),
        (Events{"before-render hook 1", "before-render hook 2", "list, not yet rendering", "CameraRenderMessages.OnPreRender"}));
    EXPECT_EQ(std::count(first.begin(), first.end(), "perform"), 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), "perform"), 1) << "the camera still renders";
    for (const char* hook : {"before-render hook 1", "before-render hook 2", "list, not yet rendering"})
        EXPECT_EQ(std::count(second.begin(), second.end(), hook), 0) << hook;
}

TEST_F(CameraRenderScripts, RenderingTheCameraFromItsOwnPreRenderWarnsOnceAndDrawsOnce)
{
    MakeCamera();
    g_RenderScripts = this;
    ScriptFixture::g_OnPreRender = [] {
        g_RenderScripts->m_Camera->Render(*g_RenderScripts->m_Results, nullptr, kCameraRenderSetupViewport, &g_RenderScripts->m_Perform,
            nullptr);
    };
    RenderOnce();
    EXPECT_EQ(CountLog("Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if you "
                       "wish to do this."),
        1u);
    const Events events = m_Harness.TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "perform"), 1);
}

TEST_F(CameraRenderScripts, ACameraBrokenByItsPreRenderDrawsNothingAndRendersAgainOnceRepaired)
{
    MakeCamera();
    ScriptFixture::g_OnPreRender = [] {
        g_RenderScripts->m_Camera->SetNear(10.0f);
        g_RenderScripts->m_Camera->SetFar(5.0f);
    };
    g_RenderScripts = this;
    RenderOnce();
    EXPECT_EQ(CountLog("After executing OnPreRender callback Camera is no longer valid to render."), 1u);
    EXPECT_EQ(m_Harness.TakeEvents(), (Events{"CameraRenderMessages.OnPreRender"}));
    // The early stop left the camera free to render: a repaired camera draws.
    ScriptFixture::g_OnPreRender = nullptr;
    m_Camera->SetNear(0.3f);
    m_Camera->SetFar(1000.0f);
    EXPECT_FALSE(m_Camera->GetIsRendering());
    RenderOnce();
    const Events events = m_Harness.TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "perform"), 1);
}

TEST_F(CameraRenderScripts, DestroyingTheCameraFromItsPreRenderIsRefused)
{
    MakeCamera();
    g_RenderScripts = this;
    ScriptFixture::g_OnPreRender = [] { Scripting::DestroyObjectImmediate(g_RenderScripts->m_Camera, false); };
    RenderOnce();
    EXPECT_EQ(CountLog("Destroying object \"camera\" is not allowed at this time."), 1u);
    EXPECT_NE(Object::IDToPointer(m_Camera->GetInstanceID()), nullptr);
    EXPECT_EQ(m_Camera->GetHideFlags() & 0x40u, 0u) << "the mark goes after the message";
}

TEST_F(CameraRenderScripts, ScriptRendersOfDisabledCamerasAndWithoutMessages)
{
    MakeCamera();
    m_Camera->SetEnabled(false);
    // A disabled camera rendered by script (flag 0x1) runs the post-render steps; without the
    // flag it does not.
    const struct
    {
        uint32_t flags;
        Events events;
    } cases[] = {
        {kCameraRenderSetupViewport | kCameraRenderEvenIfInactive,
            {"CameraRenderMessages.OnPreRender", "perform", "CameraRenderMessages.OnPostRender", "RenderHooks.OnRenderObject"}},
        {kCameraRenderSetupViewport, {"CameraRenderMessages.OnPreRender", "perform", "CameraRenderMessages.OnPostRender"}},
        {kCameraRenderSetupViewport | kCameraRenderEvenIfInactive | kCameraRenderNoScriptMessages, {"perform", "RenderHooks.OnRenderObject"}},
    };
    for (const auto& c : cases)
    {
        CullResults results;
        m_Camera->StandaloneCull(nullptr, 0, results);
        m_Camera->Render(results, nullptr, c.flags, &m_Perform, nullptr);
        EXPECT_EQ(m_Harness.TakeEvents(), c.events) << c.flags;
    }
}

// ---- the dispatch's items ----

// Shaders made by hand: one subshader per entry of `tags` (the tag's value, 0 for none) with one
// untagged pass, the shader's queue `queue`.
class DispatchItems : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        for (Shader* shader : m_Shaders)
            DestroyObjectHighLevel(shader, true);
    }
    Shader* MakeShader(std::vector<int32_t> tagValues, int32_t tagID)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        m_Shaders.push_back(shader);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        for (int32_t value : tagValues)
        {
            SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
            subShader->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
            if (value != 0)
                subShader->GetTags()[tagID] = value;
            form->AddSubShader(subShader);
        }
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        return shader;
    }
    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        SharedMaterialData* data = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
        data->shaderInstanceID = shader->GetInstanceID();
        data->materialInstanceID = static_cast<int32_t>(m_Materials.size() + 1);
        m_Materials.push_back(data);
        return data;
    }
    // A node with `materials` (custom queues beside them) and its static-batch sub-meshes.
    RenderNode& AddNode(RenderNodeQueue& queue, std::vector<RenderNodeMaterial> materials, uint16_t firstSubMesh, uint16_t subMeshCount)
    {
        m_NodeMaterials.push_back(materials);
        for (const RenderNodeMaterial& m : materials)
            m.sharedMaterial->AddRef(); // the node's, dropped by the queue
        RenderNode& node = *queue.AddNode();
        node.nodeKind = kRenderNodeRenderer;
        node.sortingGroup = 0xFFFFFu << 12;
        node.materialCount = static_cast<int32_t>(materials.size());
        node.materials = m_NodeMaterials.back().data();
        node.staticBatchInfo.firstSubMesh = firstSubMesh;
        node.staticBatchInfo.subMeshCount = subMeshCount;
        node.worldBounds = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
        return node;
    }

    Harness m_Harness; // the object registry and classes
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::vector<RenderNodeMaterial>> m_NodeMaterials;
};

std::vector<int> SubMeshes(const dynamic_array<RenderQueueItem>& items)
{
    std::vector<int> out;
    for (const RenderQueueItem& item : items)
        out.push_back(item.subMeshIndex);
    return out;
}

TEST_F(DispatchItems, SubMeshesQueuesAndShadowsOnlyNodes)
{
    Shader* shader = MakeShader({0}, 0);
    SharedMaterialData* a = MakeMaterial(shader);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderLoopContext context(kMemTempAlloc);
    context.queue = &queue;
    context.transparencySortMode = 1;
    // Three materials over a static batch of two sub-meshes starting at 4, then over none.
    AddNode(queue, {{a, -1}, {a, -1}, {a, -1}}, 4, 2);
    BuildRenderQueueItems(context, nullptr, 0);
    EXPECT_EQ(SubMeshes(context.opaqueItems), (std::vector<int>{4, 5, 5}));
    queue.GetNode(0).staticBatchInfo.subMeshCount = 0;
    BuildRenderQueueItems(context, nullptr, 0);
    EXPECT_EQ(SubMeshes(context.opaqueItems), (std::vector<int>{4, 5, 6}));
    // Custom queues split at 2500/2501; a node casting shadows only gives nothing.
    queue.GetNode(0).materials[0].customRenderQueue = 2500;
    queue.GetNode(0).materials[1].customRenderQueue = 2501;
    BuildRenderQueueItems(context, nullptr, 0);
    ASSERT_EQ(context.opaqueItems.size(), 2u);
    ASSERT_EQ(context.transparentItems.size(), 1u);
    EXPECT_EQ(context.opaqueItems[0].renderQueue, 2500);
    EXPECT_EQ(context.transparentItems[0].renderQueue, 2501);
    EXPECT_EQ(context.transparentItems[0].materialIndex, 1);
    queue.GetNode(0).rendererFlags = 3u << 6;
    BuildRenderQueueItems(context, nullptr, 0);
    EXPECT_TRUE(context.opaqueItems.empty() && context.transparentItems.empty());
}

TEST_F(DispatchItems, ReplacementShadersByTag)
{
    const int32_t tag = 77, opaque = 78, other = 79;
    Shader* own = MakeShader({opaque}, tag);
    Shader* replacement = MakeShader({other, opaque}, tag);
    Shader* unmatched = MakeShader({other}, tag);
    SharedMaterialData* a = MakeMaterial(own);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderLoopContext context(kMemTempAlloc);
    context.queue = &queue;
    context.transparencySortMode = 1;
    AddNode(queue, {{a, -1}, {a, 3100}}, 0, 0);
    BuildRenderQueueItems(context, replacement, tag);
    ASSERT_EQ(context.opaqueItems.size(), 1u);
    EXPECT_EQ(context.opaqueItems[0].shader, replacement);
    EXPECT_EQ(context.opaqueItems[0].subShaderIndex, 1) << "the subshader whose tag value matches";
    ASSERT_EQ(context.transparentItems.size(), 1u);
    EXPECT_EQ(context.transparentItems[0].renderQueue, 3100) << "a custom queue survives replacement";
    BuildRenderQueueItems(context, unmatched, tag);
    EXPECT_TRUE(context.opaqueItems.empty() && context.transparentItems.empty()) << "no matching tag: no item";
}

TEST_F(DispatchItems, AMaterialWhoseShaderWentDrawsWithTheErrorShader)
{
    Shader* errorShader = MakeShader({0}, 0);
    Shader* previous = Shader::PeekErrorShader();
    Shader::SetErrorShader(errorShader);
    Shader* gone = MakeShader({0}, 0);
    SharedMaterialData* a = MakeMaterial(gone);
    m_Shaders.pop_back();
    DestroyObjectHighLevel(gone, true);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderLoopContext context(kMemTempAlloc);
    context.queue = &queue;
    context.transparencySortMode = 1;
    AddNode(queue, {{a, -1}}, 0, 0);
    BuildRenderQueueItems(context, nullptr, 0);
    ASSERT_EQ(context.opaqueItems.size(), 1u);
    EXPECT_EQ(context.opaqueItems[0].shader, errorShader);
    Shader::SetErrorShader(previous);
    // The test's error shader lent its form as the default form of shaders without one: it goes
    // with the test, or a later case's shaders would draw with it (the built-in one loads again
    // when asked for).
    if (previous == nullptr)
        Shader::UnloadDefaultShaders();
}

TEST(DispatchDistances, PerspectiveOrthographicAndCustomAxis)
{
    RenderLoopContext context(kMemTempAlloc);
    context.worldToCamera.SetIdentity();
    context.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f centre(0.0f, 3.0f, 4.0f); // 5 away
    float sort = 0.0f, z = 0.0f;
    context.transparencySortMode = 1;
    CalculateSortDistances(context, centre, 0.0f, sort, z);
    EXPECT_FLOAT_EQ(sort, -25.0f);
    EXPECT_FLOAT_EQ(z, 4.0f);
    CalculateSortDistances(context, centre, -7.0f, sort, z); // h = 5 - 7 = -2
    EXPECT_FLOAT_EQ(sort, 4.0f);
    context.transparencySortMode = 2;
    CalculateSortDistances(context, centre, 1.0f, sort, z);
    EXPECT_FLOAT_EQ(sort, 3.0f);
    context.transparencySortMode = 3;
    context.transparencySortAxis = Vector3f(0.0f, 1.0f, 0.0f);
    CalculateSortDistances(context, centre, 0.5f, sort, z);
    EXPECT_FLOAT_EQ(sort, -3.5f);
    sort = z = 123.0f;
    context.transparencySortMode = 0;
    CalculateSortDistances(context, centre, 0.0f, sort, z);
    EXPECT_EQ(sort, 123.0f) << "no other mode writes";
}

TEST_F(CameraRenderScripts, ADefaultSortModeFollowsTheProjection)
{
    MakeCamera();
    CameraRenderLoop& holder = *m_Camera->GetRenderLoop();
    for (bool orthographic : {false, true})
    {
        m_Camera->SetOrthographic(orthographic);
        RenderLoopContext* context = CreateRenderLoopContext(*m_Camera, nullptr, &holder.context);
        PrepareSortParameters(holder, false, false);
        EXPECT_EQ(context->transparencySortMode, orthographic ? 2 : 1);
        ReleaseRenderLoopContext(holder);
    }
}

// ---- the dispatch and the forward job on a recording device ----

std::vector<std::string>* g_Trace = nullptr;

GfxDevice* g_TraceDevice = nullptr;

// Records the step; the transparent loop starts with a scissor set, and the scissor is recorded
// after it.
void TraceStep(const char* step)
{
    const std::string name = step;
    if (name == "depth textures")
    {
        const RectInt r = g_TraceDevice->GetScissorRect();
        g_Trace->push_back(std::string("scissor ") + (g_TraceDevice->IsScissorEnabled() ? "on " : "off ") + std::to_string(r.x) + " " +
                           std::to_string(r.y) + " " + std::to_string(r.width) + " " + std::to_string(r.height));
    }
    g_Trace->push_back("step " + name);
    if (name == "transparent")
        g_TraceDevice->SetScissorRect(RectInt{1, 2, 3, 4});
}

int TraceApply(SharedMaterialData*, ShaderPassContext& pass, Shader*, ShaderPass* shaderPass, int, void*, DrawPassInfo&)
{
    const int mode = shaderPass->GetLightMode();
    g_Trace->push_back(std::string("apply ") + (mode == kPassLightModeForwardBase ? "base" : mode == kPassLightModeForwardAdd ? "add" : "always") +
                       (pass.keywords.IsEnabled(kKeywordShadowsShadowmask) ? " shadowmask" : ""));
    return 1;
}

void TraceDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, const void*, int subMeshOrQueue)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    g_Trace->push_back(node.nodeKind == kRenderNodeProjector ? "projector " + std::to_string(subMeshOrQueue)
                                                             : "draw " + std::to_string(node.customPropertiesHash));
}

// A recording device that cuts the loops into as many slices as the test asks.
class SlicingDevice final : public RecordingGfxDevice
{
public:
    int GetRenderJobCount() const override { return jobs; }
    int GetMinRenderNodesPerJob() const override { return 1; }
    int jobs = 1;
};

class ForwardJobTrace : public CameraRenderScripts
{
protected:
    void SetUp() override
    {
        CameraRenderScripts::SetUp();
        m_MadeTags = GetShaderTagRegistry() == nullptr;
        if (m_MadeTags)
            InitShaderTags();
        m_MadeContext = GetSharedPassContext() == nullptr;
        if (m_MadeContext)
            InitSharedPassContext();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        m_PreviousApply = SetForwardLoopPassApplyFunction(&TraceApply);
        m_PreviousHook = SetRenderLoopStepHook(&TraceStep);
        g_Trace = &m_Trace;
        g_TraceDevice = &m_Device;
    }
    void TearDown() override
    {
        g_Trace = nullptr;
        SetRenderLoopStepHook(m_PreviousHook);
        SetForwardLoopPassApplyFunction(m_PreviousApply);
        SetGfxDevice(m_PreviousDevice);
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        for (Shader* shader : m_Shaders)
            DestroyObjectHighLevel(shader, true);
        if (m_MadeContext)
            CleanupSharedPassContext();
        if (m_MadeTags)
            CleanupShaderTags();
        CameraRenderScripts::TearDown();
    }
    // A shader of one subshader with one pass of the light mode named (an untagged pass for null).
    SharedMaterialData* MakeMaterial(const char* lightMode) { return MakeMaterial(std::vector<const char*>{lightMode}); }
    // A shader of one subshader with one pass per light mode named, in order.
    SharedMaterialData* MakeMaterial(const std::vector<const char*>& lightModes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        m_Shaders.push_back(shader);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        for (const char* lightMode : lightModes)
        {
            ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
            if (lightMode != nullptr)
                pass->GetTags()[g_BuiltinShaderTags.lightMode] = GetShaderTagID(lightMode);
            pass->ClassifyLightMode();
            subShader->AddPass(pass);
        }
        form->AddSubShader(subShader);
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        SharedMaterialData* data = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
        data->shaderInstanceID = shader->GetInstanceID();
        data->materialInstanceID = static_cast<int32_t>(m_Materials.size() + 1);
        m_Materials.push_back(data);
        return data;
    }
    // A renderer node at depth z with one material and a custom queue; its name is its hash.
    void AddRenderer(SharedRendererData& shared, SharedMaterialData* material, int32_t queue, float z, uint32_t name)
    {
        material->AddRef(); // the node's
        m_NodeMaterials.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, queue}));
        RenderNode& node = *shared.renderNodes.AddNode();
        node.nodeKind = kRenderNodeRenderer;
        node.sortingGroup = 0xFFFFFu << 12;
        node.lightmapIndex = 0xFFFF;
        node.materialCount = 1;
        node.materials = m_NodeMaterials.back().get();
        node.worldBounds = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
        node.localBounds = node.worldBounds;
        node.worldMatrix.SetIdentity();
        node.drawCallback = &TraceDraw;
        node.customPropertiesHash = name;
    }
    void AddProjector(SharedRendererData& shared, int32_t queue)
    {
        RenderNode& node = *shared.renderNodes.AddNode();
        node.nodeKind = kRenderNodeProjector;
        node.layer = queue;
        node.drawCallback = &TraceDraw;
    }
    // The dispatch with the extra render flag: no projector nodes.
    struct WithoutProjectors final : Camera::PerformRenderFunction
    {
        void Perform(Camera& camera, int path, CullResults& results) override { DoRenderLoop(*camera.GetRenderLoop(), path, results, nullptr, true); }
    };
    // A visible light as light culling records it: point lights by their sphere (the run counts
    // are the caller's to set), each holding a reference on a record of the test's.
    void AddLight(ActiveLights& lights, int type, const Vector3f& position, float range, uint32_t cullingMask)
    {
        SharedLightData* record = SharedLightData::Create(kMemTempAlloc);
        record->m_Type = type;
        record->m_Range = range;
        record->m_FinalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        record->m_LocalToWorld.SetTranslate(position);
        record->m_WorldToLocal.SetTranslate(-position);
        ActiveLight entry;
        entry.light = record; // the entry's reference, dropped when the lights are cleared
        entry.type = type;
        entry.range = range;
        entry.position = position;
        entry.sphere = Vector4f(position.x, position.y, position.z, range);
        entry.bounds = AABB(position, Vector3f(range, range, range));
        entry.cullingMask = cullingMask;
        entry.onScreen = true;
        entry.importance = 1.0f;
        lights.m_Lights.push_back(entry);
    }
    void Render(SharedRendererData* shared, Camera::PerformRenderFunction* perform = nullptr,
        const std::function<void(ActiveLights&)>& addLights = nullptr)
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        if (addLights != nullptr)
            addLights(results.visibleLights);
        results.sharedRendererData = shared;
        m_Camera->Render(results, GetSharedPassContext(), kCameraRenderSetupViewport, perform, nullptr);
    }
    SharedRendererData* MakeProjectorScene()
    {
        SharedMaterialData* always = MakeMaterial(nullptr);
        SharedMaterialData* base = MakeMaterial("ForwardBase");
        SharedRendererData* shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        AddRenderer(*shared, always, 2002, 1.0f, 3);
        AddRenderer(*shared, base, 2000, 2.0f, 2);
        AddRenderer(*shared, base, 2000, 1.0f, 1);
        AddRenderer(*shared, always, 3000, 1.0f, 4);
        shared->renderNodes.SetJobNodeCount(4);
        AddProjector(*shared, 2000);
        AddProjector(*shared, 2001);
        shared->renderNodes.SetExtraNodeCount(2);
        return shared;
    }

    // A device lost recoverably works again.
    void RecoverDevice() { m_Device.HandleInvalidState(); }

    SlicingDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    DrawPassApplyFunc m_PreviousApply = nullptr;
    RenderLoopStepHook m_PreviousHook = nullptr;
    std::vector<std::string> m_Trace;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_NodeMaterials;
    bool m_MadeTags = false;
    bool m_MadeContext = false;
};

TEST_F(ForwardJobTrace, StepsProjectorsShadowmaskScissorAndWireframe)
{
    MakeCamera();
    // State the dispatch and the jobs must leave as they found it (the wireframe switch, the
    // scissor), and a keyword that only a base pass without a main light clears (in its job).
    m_Device.SetWireframe(true);
    // One slice, then slices of two passes: a later slice starts past the projectors the earlier
    // ones drew.
    for (int jobs : {1, 4})
    {
        m_Device.jobs = jobs;
        m_Trace.clear();
        GetSharedPassContext()->keywords.Enable(kKeywordShadowsShadowmask);
        Render(MakeProjectorScene());
        // Projector 2000 before the first item of queue 2000, 2001 after the last of them; none
        // in the transparent loop. With four jobs every opaque pass is a slice of its own, which
        // applies its pass again with its own copy of the pass context (the base pass's clearing
        // stays in its slice).
        std::vector<std::string> expected{"step opaque", "projector 2000", "apply base", "draw 1"};
        if (jobs == 4)
            expected.push_back("apply base");
        for (const char* t : {"draw 2", "projector 2001", jobs == 1 ? "apply always" : "apply always shadowmask", "draw 3", "step skybox",
                 "step motion vectors", "step halos", "step opaque image effects", "step transparent", "apply always shadowmask", "draw 4",
                 "scissor on 1 2 3 4", "step depth textures"})
            expected.push_back(t);
        EXPECT_EQ(m_Trace, expected)
            << jobs << " jobs";
    }
    EXPECT_TRUE(m_Device.GetWireframe());
    m_Trace.clear();
    WithoutProjectors perform;
    Render(MakeProjectorScene(), &perform);
    EXPECT_EQ(std::count_if(m_Trace.begin(), m_Trace.end(), [](const std::string& t) { return t.rfind("projector", 0) == 0; }), 0);
    EXPECT_EQ(std::count_if(m_Trace.begin(), m_Trace.end(), [](const std::string& t) { return t.rfind("draw", 0) == 0; }), 4);
}

// The forward loop takes each object's lights from the per-renderer light lists: an object with
// a FORWARDADD pass draws it once per point light that reaches it and its layer, and not at all
// without one; the main directional light stays with the base pass.
TEST_F(ForwardJobTrace, ObjectsDrawTheirAdditivePassOncePerPointLightReachingThem)
{
    MakeCamera();
    SharedMaterialData* lit = MakeMaterial(std::vector<const char*>{"ForwardBase", "ForwardAdd"});
    SharedRendererData* shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
    constexpr int kExcludedLayer = 5;
    // Names 1-4: near two lights; near them on the layer one light excludes; near a light of its
    // own far away; and out of every light's reach.
    AddRenderer(*shared, lit, 2000, 1.0f, 1);
    AddRenderer(*shared, lit, 2000, 2.0f, 2);
    shared->renderNodes.GetNode(1).layer = kExcludedLayer;
    AddRenderer(*shared, lit, 2000, 20.0f, 3);
    AddRenderer(*shared, lit, 2000, 10.0f, 4);
    shared->renderNodes.SetJobNodeCount(4);
    Render(shared, nullptr, [this](ActiveLights& lights) {
        AddLight(lights, kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 0xFFFFFFFFu);
        AddLight(lights, kLightPoint, Vector3f(0.0f, 0.0f, 1.0f), 2.0f, 0xFFFFFFFFu);
        AddLight(lights, kLightPoint, Vector3f(0.0f, 0.0f, 1.0f), 2.0f, ~(1u << kExcludedLayer));
        AddLight(lights, kLightPoint, Vector3f(0.0f, 0.0f, 20.0f), 1.0f, 0xFFFFFFFFu);
        lights.m_HasMainLight = true;
        lights.m_DirectionalCount = 1;
        lights.m_OnScreenPointCount = 3;
    });
    const auto draws = [&](uint32_t name) { return std::count(m_Trace.begin(), m_Trace.end(), "draw " + std::to_string(name)); };
    // Applications by pass, whatever keyword an earlier render left on after the pass's name.
    const auto applies = [&](const std::string& pass) {
        return std::count_if(m_Trace.begin(), m_Trace.end(), [&](const std::string& t) { return t.rfind("apply " + pass, 0) == 0; });
    };
    // The base draw and one more per light.
    EXPECT_EQ(draws(1), 3);
    EXPECT_EQ(draws(2), 2);
    EXPECT_EQ(draws(3), 2);
    EXPECT_EQ(draws(4), 1);
    EXPECT_EQ(applies("add"), 4);
    EXPECT_EQ(applies("base"), 4);
}

TEST_F(ForwardJobTrace, AScriptRenderOnADeviceInAnInvalidStateDrawsNothingAndClosesTheFrame)
{
    MakeCamera();
    m_Device.EndFrame();
    m_Harness.TakeEvents();
    m_Device.SimulateDeviceLoss(true);
    m_Camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", &m_Perform);
    EXPECT_TRUE(m_Harness.TakeEvents().empty());
    EXPECT_FALSE(m_Device.IsInsideFrame());
    // The refused render left nothing behind: a render on a working device draws.
    RecoverDevice();
    m_Camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", &m_Perform);
    const Events events = m_Harness.TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "perform"), 1);
}

// ---- the forward pass choice ----

TEST(ForwardPassChoice, PassTypesByModeLightmapsAndDisabledPasses)
{
    const bool madeTags = GetShaderTagRegistry() == nullptr;
    if (madeTags)
        InitShaderTags();
    SharedMaterialData material(kMemTempAlloc);
    const struct
    {
        int type;
        bool lightmapped, vertexLit, additionalLights;
        bool applies;
    } cases[] = {
        {kPassLightModeAlways, false, false, false, true},
        {kPassLightModeForwardBase, false, false, false, true},
        {kPassLightModeForwardAdd, false, false, false, false}, // never without additional lights
        {kPassLightModeForwardAdd, false, false, true, true},
        {kPassLightModeVertex, false, false, false, false},
        {kPassLightModeVertex, false, true, false, true},
        {kPassLightModeVertex, true, true, false, false},
        {kPassLightModeVertexLM, true, true, false, true},
        {kPassLightModeForwardBase, false, true, false, false},
        {kPassLightModeShadowCaster, false, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForwardPassApplies(true, false, c.type, c.lightmapped, c.vertexLit, c.additionalLights, &material), c.applies) << c.type;
    EXPECT_FALSE(ForwardPassApplies(false, true, kPassLightModeAlways, false, false, false, &material)) << "soft vegetation off";
    // A material disabling FORWARDBASE keeps its other passes.
    material.disabledPasses.push_back(g_ShaderPassTypeTags[kPassLightModeForwardBase]);
    EXPECT_FALSE(ForwardPassApplies(true, false, kPassLightModeForwardBase, false, false, false, &material));
    EXPECT_TRUE(ForwardPassApplies(true, false, kPassLightModeAlways, false, false, false, &material));
    if (madeTags)
        CleanupShaderTags();
}

// ---- the state caches and probe constants ----

BuiltinShaderVector Vector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return device.GetBuiltinParamValues().GetVectorParam(index);
}

TEST(PerObjectStateCaches, LODFadeWritesOnlyOnChange)
{
    EXPECT_FLOAT_EQ(QuantizeLODFade(1.0f), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(QuantizeLODFade(-3.0f), 15.0f / 16.0f) << "fades beyond [-1, 1] are clamped before quantising";
    const struct
    {
        float first, second;
        int writes;
    } cases[] = {{0.51f, 0.55f, 1}, {0.49f, 0.51f, 2}, {0.3f, -0.3f, 2}, {-0.3f, -0.3f, 1}, {0.0f, -0.0f, 0}};
    for (const auto& c : cases)
    {
        LODFadeStateCache cache;
        cache.Init(nullptr);
        cache.Apply(c.first);
        cache.Apply(c.second);
        EXPECT_EQ(cache.writes, c.writes) << c.first << " then " << c.second;
    }
    ShaderPassContext pass(kMemTempAlloc);
    SetLODFadeKeywordState(pass, -1);
    EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(pass.keywords.IsEnabled(kKeywordLODFadeCrossfade));
    SetLODFadeKeywordState(pass, 1);
    EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordLODFadeCrossfade));
    EXPECT_FALSE(pass.keywords.IsEnabled(kKeywordLODFadePercentage));
}

TEST(PerObjectStateCaches, ProxyVolumesAndProbeResetOnTheDevice)
{
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    GfxDevice* previous = SetGfxDevice(&device);
    // A used volume of zero extent has no inverse size.
    ProbeVolumeStateCache volumes;
    volumes.Init(nullptr);
    ProbeVolumeData data = GetDefaultProbeVolumeData();
    data.extents = Vector3f(0.0f, 0.0f, 0.0f);
    ApplyProbeVolumeData(volumes, data, 0, true);
    BuiltinShaderVector inverse = Vector(device, "ondrel_ProbeVolumeSizeInv");
    EXPECT_EQ((std::vector<float>{inverse.x, inverse.y, inverse.z, inverse.w}), (std::vector<float>{1, 1, 1, 0}));
    data.extents = Vector3f(2.0f, 4.0f, 0.5f);
    ApplyProbeVolumeData(volumes, data, 0, true);
    inverse = Vector(device, "ondrel_ProbeVolumeSizeInv");
    EXPECT_EQ((std::vector<float>{inverse.x, inverse.y, inverse.z, inverse.w}), (std::vector<float>{0.25f, 0.125f, 1.0f, 0}));
    // After a reset every SH vector is zero but the w of "ondrel_SHC", and LIGHTPROBE_SH is off.
    ShaderPassContext pass(kMemTempAlloc);
    pass.keywords.Enable(kKeywordLightProbeSH);
    SphericalHarmonicsL2 some;
    some.SetZero();
    some.Get(0, 0) = 2.0f;
    SetProbeSHOnDevice(device.GetBuiltinParamValues(), pass, some, true);
    ProbeLightingState state;
    ResetProbeLightingState(state, nullptr, &pass, nullptr);
    EXPECT_FALSE(pass.keywords.IsEnabled(kKeywordLightProbeSH));
    for (const char* name : {"ondrel_SHAr", "ondrel_SHAg", "ondrel_SHAb", "ondrel_SHBr", "ondrel_SHBg", "ondrel_SHBb", "ondrel_SHC"})
    {
        const BuiltinShaderVector v = Vector(device, name);
        const bool shc = std::string(name) == "ondrel_SHC";
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{0, 0, 0, shc ? 1.0f : 0.0f})) << name;
    }
    SetGfxDevice(previous);
}

// What the batch draw saw of "ondrel_SHAr".w when it drew.
std::vector<float>* g_DrawnSH = nullptr;
void RecordBatchSH(const RenderNodeQueue&, const RenderNodeBatch& batch, const void*)
{
    g_DrawnSH->push_back(static_cast<float>(batch.count) * 100.0f + Vector(*GetGfxDevice(), "ondrel_SHAr").w);
}
int ApplyBatchingPass(SharedMaterialData*, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
{
    return 1; // batchable
}

TEST(ProbeConstants, SetProbeSHForBatchDrawsThePendingNodesFirst)
{
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    GfxDevice* previous = SetGfxDevice(&device);
    std::vector<float> drawn;
    g_DrawnSH = &drawn;
    {
        RenderNodeQueue queue(kMemTempAlloc);
        for (int i = 0; i < 2; ++i)
        {
            RenderNode& node = *queue.AddNode();
            node.batchingKey = DrawBatcher::kKeyMayBatch;
            node.drawMultipleCallback = &RecordBatchSH;
            node.worldMatrix.SetIdentity();
        }
        ShaderPassContext pass(kMemTempAlloc);
        DrawBatcher batcher;
        batcher.Init(queue, true, false, &ApplyBatchingPass);
        SphericalHarmonicsL2 first, second;
        first.SetZero();
        second.SetZero();
        first.Get(0, 0) = 1.0f;  // "ondrel_SHAr".w = 1
        second.Get(0, 0) = 2.0f; // = 2
        SetProbeSHForBatch(batcher, pass, first, true);
        batcher.SetupPass(pass, nullptr, nullptr, nullptr, 0, DrawBatcher::kKeyMayBatch, false, nullptr);
        batcher.Add(BatchEntry{0, 0});
        batcher.Add(BatchEntry{1, 0});
        EXPECT_EQ(batcher.GetPendingCount(), 2u);
        SetProbeSHForBatch(batcher, pass, second, true);
        EXPECT_EQ(batcher.GetPendingCount(), 0u);
        EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordLightProbeSH));
        batcher.EndJob(pass);
    }
    // Both pending nodes drew as one batch with the first value; the second value came after.
    EXPECT_EQ(drawn, (std::vector<float>{201.0f}));
    EXPECT_FLOAT_EQ(Vector(device, "ondrel_SHAr").w, 2.0f);
    g_DrawnSH = nullptr;
    SetGfxDevice(previous);
}

// The irradiance of an order-2 SH value at a normal from the seven packed vectors, as a shader
// evaluates them.
float PackedIrradiance(const Vector4f v[7], int channel, const Vector3f& n)
{
    const Vector4f& a = v[channel];
    const Vector4f& b = v[3 + channel];
    const float linear = a.x * n.x + a.y * n.y + a.z * n.z + a.w;
    const float quadratic = b.x * n.x * n.y + b.y * n.y * n.z + b.z * n.z * n.z + b.w * n.z * n.x;
    const float c = (channel == 0 ? v[6].x : channel == 1 ? v[6].y : v[6].z) * (n.x * n.x - n.y * n.y);
    return linear + quadratic + c;
}

TEST(ProbeConstants, PackingResetAndTheNineBasisEvaluation)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    for (int c = 0; c < 3; ++c)
        sh.Get(c, 6) = 1.0f;
    Vector4f v[SphericalHarmonicsL2::kShaderConstantCount];
    sh.GetShaderConstants(v);
    EXPECT_FLOAT_EQ(v[0].w, -1.0f);
    EXPECT_FLOAT_EQ(v[3].z, 3.0f);
    // Sloan, "Stupid Spherical Harmonics (SH) Tricks" (2008): the packed vectors give the same
    // value as the nine-basis sum c0 + c1 y + c2 z + c3 x + c4 xy + c5 yz + c6 (3z² - 1) + c7 xz
    // + c8 (x² - y²), for values whose coefficients hold the basis constants already.
    std::mt19937 random(98);
    std::uniform_real_distribution<float> coefficient(-1.0f, 1.0f);
    for (float& f : sh.m_Coefficients)
        f = coefficient(random);
    sh.GetShaderConstants(v);
    for (int i = 0; i < 100; ++i)
    {
        Vector3f n(coefficient(random), coefficient(random), coefficient(random));
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length < 1e-3f)
            continue;
        n = Vector3f(n.x / length, n.y / length, n.z / length);
        for (int c = 0; c < 3; ++c)
        {
            const float nine = sh.Get(c, 0) + sh.Get(c, 1) * n.y + sh.Get(c, 2) * n.z + sh.Get(c, 3) * n.x + sh.Get(c, 4) * n.x * n.y +
                               sh.Get(c, 5) * n.y * n.z + sh.Get(c, 6) * (3.0f * n.z * n.z - 1.0f) + sh.Get(c, 7) * n.x * n.z +
                               sh.Get(c, 8) * (n.x * n.x - n.y * n.y);
            EXPECT_NEAR(PackedIrradiance(v, c, n), nine, 1e-5f);
        }
    }
}
} // namespace
