/*
 * Runs camera culls over a small scene and checks what they leave in CullResults: visible lists,
 * renderer callbacks, render nodes, reflection probes, lights, and the list of a custom cull
 * module. Tests write renderer boxes straight into the scene's bounds array, make one camera at z
 * = -10, and then call Cull, from which GetSharedRendererData builds the render nodes. Callbacks,
 * probe source, screen, module and Light class data are process-wide, so they are set before the
 * cull and put back afterwards. The shadow sphere arithmetic is tested on its own, without a
 * scene.
 */
#include "Runtime/Camera/CullResults.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/ICustomCullModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"

using namespace RendererTest;

namespace
{
// A fixed 200 by 100 screen, so that a result depending on the screen's size or its 2:1 shape is
// the same on every machine.
class CullResultsScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 200; }
    int GetHeight() override { return 100; }
};

// The callback is a plain function pointer with no user data, so it can only report through
// globals. SetUp clears the list and the call count between tests.
std::vector<BaseRenderer*> g_MeshVisible;
int g_MeshVisibleCalls = 0;
bool g_MeshVisibleHadParameters = false;
void RecordMeshVisible(BaseRenderer** renderers, int count, const CameraCullingParameters* parameters, const Matrix4x4f&)
{
    ++g_MeshVisibleCalls;
    g_MeshVisibleHadParameters = parameters != nullptr;
    // The list is replaced on each call while the count adds up, so a second call would show in
    // the count and not as extra entries here.
    g_MeshVisible.assign(renderers, renderers + count);
}

// Three probes: inside the view but in another scene, inside and in the camera's scene (moved
// there by its matrix, its box centred on its own origin), and behind the camera.
void FixtureProbes(dynamic_array<VisibleReflectionProbe>& out)
{
    const struct
    {
        float z;
        uint64_t mask;
    } kProbes[] = {{5.0f, 1}, {5.0f, CameraCullingParameters::kNoSceneValue}, {-30.0f, CameraCullingParameters::kNoSceneValue}};
    for (const auto& p : kProbes)
    {
        VisibleReflectionProbe probe;
        // The scale of 2 doubles the local box, and the translation carries it to z = 5 or -30. A
        // cull that tested localBounds without the matrix would give all three probes the same
        // answer.
        probe.localToWorld.SetTRS(Vector3f(0, 0, p.z), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
        probe.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        probe.sceneMask = p.mask;
        // 7 is neither of the two values the test expects later, so a 0 or a 1 proves that the
        // field was written and not just left alone.
        probe.visible = 7;
        out.push_back(probe);
    }
}

class CullResultsTest : public RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // m_Screen is a member of the fixture, so the manager it replaces is kept and put back in
        // TearDown, before this object goes away.
        m_PreviousScreen = SetScreenManager(&m_Screen);
        g_MeshVisible.clear();
        g_MeshVisibleCalls = 0;
    }
    void TearDown() override
    {
        // The camera goes first, while the base fixture and the test screen are still in place.
        // The pointer is null if a test ended before it made a camera.
        if (m_Camera != nullptr)
            DeleteObjectInternal(m_Camera);
        RendererFixture::TearDown();
        SetScreenManager(m_PreviousScreen);
    }
    // A camera at z = -10 looking along +z.
    Camera& MakeCullingCamera()
    {
        // Call this once per test: m_Camera holds one pointer, and TearDown deletes only the
        // camera stored last.
        GameObject* go = MakeGameObject("camera");
        go->QueryTransform()->SetPosition(Vector3f(0, 0, -10));
        m_Camera = Make<Camera>(ClassType::Camera);
        go->AddComponentInternal(m_Camera);
        return *m_Camera;
    }
    // A renderer whose world box sits at `z`; bit 28 when it wants "OnWillRenderObject".
    TestRenderer* Place(const char* name, float z, bool willRender = false)
    {
        TestRenderer* renderer = MakeRendererObject(name);
        const int handle = renderer->GetSceneHandle();
        // The box is written at the renderer's scene handle, which indexes both the bounds and the
        // entries. The transform is left alone, so the cull sees this box and not a position.
        m_Scene.GetBoundsArray()[handle] = AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1));
        if (willRender)
            m_Scene.GetEntry(handle).cullingFlags |= RendererSceneEntry::kWillRenderObjectBit;
        return renderer;
    }

    CullResultsScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

// Puts one renderer in view, one behind the camera and one with a NaN box, so every list must hold
// exactly "front". The same results object is then followed through its shared data, and a second
// cull without the callback shows what depends on it.
TEST_F(CullResultsTest, VisibleRenderersBecomeRenderNodesAndReachTheirTypesCallbacks)
{
    TestRenderer* front = Place("front", 5.0f, true);
    Place("behind", -30.0f, true);
    TestRenderer* nan = Place("nan", 5.0f);
    // A NaN centre makes every comparison with a plane false. The box must still count as out of
    // view, or "nan" would turn up in the mesh list and among the render nodes.
    m_Scene.GetBoundsArray()[nan->GetSceneHandle()].m_Center.x = std::nanf("");
    Camera& camera = MakeCullingCamera();
    auto& meshList = EngineCallbackLists::Get().rendererTypeVisible[kRendererMesh];
    // Must come before the cull: the list for a renderer type is gathered only while a callback is
    // registered for it, as the last block of this test shows.
    meshList.Register(&RecordMeshVisible);
    const ReflectionProbeSource previousProbes = SetReflectionProbeSource(&FixtureProbes);
    {
        CullResults results;
        EXPECT_EQ(GetSharedRendererData(results), nullptr) << "nothing to share before a cull";
        camera.Cull(results, 0);
        ASSERT_TRUE(results.culled);
        ASSERT_EQ(results.willRenderObject.size(), 1u);
        EXPECT_EQ(results.willRenderObject[0], front);
        const dynamic_array<BaseRenderer*>& meshVisible = results.rendererTypeVisible[kRendererMesh];
        EXPECT_EQ(std::vector<BaseRenderer*>(meshVisible.begin(), meshVisible.end()), std::vector<BaseRenderer*>{front});
        // The mesh list was checked above, so the condition lets it pass; every other type's list
        // must be empty.
        for (int t = 0; t < kRendererTypeVisibleListCount; ++t)
            EXPECT_TRUE(t == kRendererMesh || results.rendererTypeVisible[t].empty()) << t;
        EXPECT_EQ(g_MeshVisibleCalls, 1);
        EXPECT_TRUE(g_MeshVisibleHadParameters);
        EXPECT_EQ(g_MeshVisible, (std::vector<BaseRenderer*>{front}));

        // The render manager's cull asks for lights and shadows: shadow-culling data is made and
        // points back at the results.
        ASSERT_NE(results.shadowCullData, nullptr);
        EXPECT_EQ(results.shadowCullData->sceneCulling, &results);
        EXPECT_EQ(results.cullingPlanes.planeCount, 6);
        // This test adds no light, so shadow-culling data exists here even without a main light.
        EXPECT_FALSE(results.mainLightVisible);

        SharedRendererData* shared = GetSharedRendererData(results);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(GetSharedRendererData(results), shared) << "made once";
        // One node for three renderers: "behind" and "nan" must not reach the shared data either.
        ASSERT_EQ(shared->renderNodes.size(), 1u);
        EXPECT_EQ(shared->renderNodes.GetNode(0).renderer, front);
        EXPECT_EQ(shared->sortingGroupCount, shared->sortingGroups.size());
        // A probe in another scene is invisible although its box is in view.
        ASSERT_EQ(shared->reflectionProbes.size(), 3u);
        EXPECT_EQ(shared->reflectionProbes[0].visible, 0);
        EXPECT_EQ(shared->reflectionProbes[1].visible, 1);
        EXPECT_EQ(shared->reflectionProbes[2].visible, 0);
        // A loop that keeps the record past the results holds its own reference.
        shared->AddReference();
        // The results hold one reference and the line above adds another, 1 + 1 = 2. The Release
        // that follows leaves the results' own reference, which must last until the block ends.
        EXPECT_EQ(shared->referenceCount.load(), 2);
        shared->Release();
    }
    SetReflectionProbeSource(previousProbes);
    meshList.Unregister(&RecordMeshVisible);

    // Without callbacks for its type a renderer is gathered only for "OnWillRenderObject".
    CullResults plain;
    camera.Cull(plain, 0);
    // "front" is still in view and still wants its callback, so it stays in willRenderObject while
    // the mesh list is empty. The call count stays at 1 from the first cull.
    EXPECT_TRUE(plain.rendererTypeVisible[kRendererMesh].empty());
    EXPECT_EQ(plain.willRenderObject.size(), 1u);
    EXPECT_EQ(g_MeshVisibleCalls, 1);
}

TEST_F(CullResultsTest, RenderNodesAndGatheredListsDoNotDependOnTheWorkerCount)
{
    // Enough renderers for several gathering blocks (500) and preparation jobs (128).
    constexpr int kRenderers = 1300;
    // Every third renderer is behind the camera, the others lie at z = 5 to 11, and every even one
    // asks for "OnWillRenderObject". Visible and hidden entries therefore alternate inside each
    // block, and the two gathered lists differ.
    for (int i = 0; i < kRenderers; ++i)
        Place(("r" + std::to_string(i)).c_str(), i % 3 == 0 ? -30.0f : 5.0f + static_cast<float>(i % 7), i % 2 == 0);
    Camera& camera = MakeCullingCamera();
    auto& meshList = EngineCallbackLists::Get().rendererTypeVisible[kRendererMesh];
    meshList.Register(&RecordMeshVisible);
    struct Outcome
    {
        // Copies of what one run produced. The renderers belong to the scene, so these pointers
        // stay good after the run's results are gone.
        std::vector<BaseRenderer*> nodes, willRender, typeVisible;
        std::vector<float> nodeFields; // what each node says of its renderer, in node order
    };
    auto CullWithWorkers = [&](int processors) {
        // The override is set before the job system is created, so that the new system starts with
        // this count.
        SetProcessorCountOverride(processors);
        CreateJobSystem();
        Outcome outcome;
        {
            CullResults results;
            camera.Cull(results, 0);
            SharedRendererData* shared = GetSharedRendererData(results);
            // With no shared data the loop adds nothing, and the size check below fails instead of
            // a null pointer being read.
            for (size_t i = 0; shared != nullptr && i < shared->renderNodes.size(); ++i)
            {
                const RenderNode& node = shared->renderNodes.GetNode(i);
                outcome.nodes.push_back(node.renderer);
                // All fields go through float so that one vector can hold them. Both runs convert
                // alike, so the exact comparison below is fair even where a large integer loses
                // digits.
                outcome.nodeFields.insert(outcome.nodeFields.end(), {node.worldBounds.m_Center.z, float(node.layer),
                    float(node.materialCount), float(node.sortingKey), node.lodFade, float(node.rendererInstanceID)});
            }
            outcome.willRender.assign(results.willRenderObject.begin(), results.willRenderObject.end());
            outcome.typeVisible.assign(results.rendererTypeVisible[kRendererMesh].begin(), results.rendererTypeVisible[kRendererMesh].end());
        }
        // The inner block has already destroyed the results, so nothing from the cull is left when
        // the job system goes away.
        DestroyJobSystem();
        SetProcessorCountOverride(0);
        return outcome;
    };
    const Outcome one = CullWithWorkers(1);
    const Outcome eight = CullWithWorkers(8);
    meshList.Unregister(&RecordMeshVisible);
    // Indices 0, 3, ... 1299 are behind the camera: (1300 + 2) / 3 = 434, rounded up because index
    // 0 counts. That leaves 866 visible, more than one block of 500.
    const size_t visible = kRenderers - (kRenderers + 2) / 3;
    // Only the one-worker run is checked against the expected count; the eight-worker run is held
    // to it by the equalities below, which compare order as well as content.
    EXPECT_EQ(one.nodes.size(), visible);
    EXPECT_EQ(one.typeVisible.size(), visible);
    EXPECT_EQ(one.nodes, eight.nodes);
    EXPECT_EQ(one.nodeFields, eight.nodeFields);
    EXPECT_EQ(one.willRender, eight.willRender);
    EXPECT_EQ(one.typeVisible, eight.typeVisible);
    // Gathering keeps list order: the same order as the visible indices.
    EXPECT_TRUE(std::is_sorted(one.typeVisible.begin(), one.typeVisible.end(), [&](BaseRenderer* a, BaseRenderer* b) {
        return static_cast<Renderer*>(a)->GetSceneHandle() < static_cast<Renderer*>(b)->GetSceneHandle();
    }));
}

// In each case with a sphere, its far point stays 50 from the position against axisZ: centre z
// minus radius is 3 - 50 = -47. wantD is the share of that distance by which the centre moves and
// the radius shrinks.
TEST(ShadowCullDataTest, ShadowSphere)
{
    const Vector3f position(1, 2, 3), axisZ(0, 0, 1);
    const struct
    {
        int projection;
        bool orthographic;
        float fov;
        // At 60 degrees 0.4 is scaled by 2/3, which gives d = 0.267, radius 36.67 and centre z =
        // -10.33. Orthographic keeps the full 0.4: radius 30, centre z = -17. At 200 degrees d
        // must stop at 0 and not go negative, so the radius is the whole 50.
        float wantD; // -1: no sphere
    } kCases[] = {{0, false, 60.0f, -1.0f}, {1, false, 60.0f, 0.4f * (2.0f / 3.0f)}, {1, true, 60.0f, 0.4f}, {1, false, 200.0f, 0.0f}};
    for (const auto& c : kCases)
    {
        ShadowCullData data;
        CalculateShadowSphere(c.projection, c.orthographic, c.fov, position, axisZ, 50.0f, data);
        if (c.wantD < 0.0f)
        {
            EXPECT_EQ(data.useShadowSphere, 0);
            // Without a sphere the radius must still be written, as a huge value and not as zero.
            EXPECT_EQ(data.shadowSphereRadius, 1e15f);
            continue;
        }
        EXPECT_EQ(data.useShadowSphere, 1);
        EXPECT_NEAR(data.shadowSphereRadius, (1.0f - c.wantD) * 50.0f, 1e-3f) << c.fov << " " << c.orthographic;
        EXPECT_NEAR(data.shadowSphereCenter.z, 3.0f - c.wantD * 50.0f, 1e-3f);
        // The tolerance is wider here because the squares reach 2500.
        EXPECT_NEAR(data.shadowSphereRadiusSquared, data.shadowSphereRadius * data.shadowSphereRadius, 1e-1f);
    }
}

TEST_F(CullResultsTest, LightsAreCulledWithTheCameraWhenTheRequestAsks)
{
    // The object-model fixture lends the Light class to its recording behaviour; take it back.
    const ObjectFactory savedFactory = ClassType::Light.factory;
    const int32_t savedSize = ClassType::Light.size;
    // Factory and size must be swapped before the first Make<Light>, so that a real Light is
    // produced in an allocation of its own size. The saved pair goes back after the last light is
    // deleted.
    ClassType::Light.factory = &Light::Produce;
    ClassType::Light.size = static_cast<int32_t>(sizeof(Light));
    Light::InitializeClass();
    auto MakeLightAt = [&](const char* name, int type, const Vector3f& position) {
        GameObject* go = MakeGameObject(name);
        go->QueryTransform()->SetPosition(position);
        Light* light = Make<Light>(ClassType::Light);
        // Reset comes before SetType, so that default values cannot replace the type chosen here.
        light->Reset();
        light->SetType(type);
        go->AddComponentInternal(light);
        return light;
    };
    Light* sun = MakeLightAt("sun", kLightDirectional, Vector3f(0, 10, 0));
    // The mainLightShadows check below rests on this; the two point lights are given no shadow
    // type.
    sun->SetShadowType(1);
    Light* near = MakeLightAt("near", kLightPoint, Vector3f(0, 0, 5));
    // The camera is at z = -10 looking along +z, so this light is 190 units behind it.
    Light* far = MakeLightAt("far", kLightPoint, Vector3f(0, 0, -200));
    Camera& camera = MakeCullingCamera();
    {
        CullResults results;
        camera.Cull(results, 0);
        const dynamic_array<ActiveLight>& lights = results.visibleLights.m_Lights;
        ASSERT_EQ(lights.size(), 2u) << "the light far behind the camera is not listed";
        // The list refers to a light's shared data and not to the Light itself, so that is what
        // identifies it. The directional light comes first, then "near".
        EXPECT_EQ(lights[0].light, sun->GetSharedLightData());
        EXPECT_EQ(lights[1].light, near->GetSharedLightData());
        EXPECT_TRUE(results.mainLightVisible);
        EXPECT_TRUE(results.mainLightShadows);
        EXPECT_EQ(std::vector<int32_t>(results.visibleLightIndices.begin(), results.visibleLightIndices.end()), (std::vector<int32_t>{0, 1}));
    }
    // A cull that does not ask for lights leaves them out.
    CullingRequest request;
    // Only the camera is filled in; the rest of the request keeps its defaults, which ask for
    // neither lights nor shadows.
    request.camera = &camera;
    CullResults withoutLights;
    camera.CustomCull(request, withoutLights, false);
    EXPECT_TRUE(withoutLights.culled);
    EXPECT_TRUE(withoutLights.visibleLights.m_Lights.empty());
    EXPECT_EQ(withoutLights.shadowCullData, nullptr);

    // The lights must be gone before the class is cleaned up and before the old factory and size
    // return, since they were made with the swapped ones.
    for (Light* light : {sun, near, far})
        DeleteObjectInternal(light);
    Light::CleanupClass();
    ClassType::Light.factory = savedFactory;
    ClassType::Light.size = savedSize;
}

namespace
{
// A custom-cull module with two renderers of its own (one in view, one behind the camera) that
// records what culling hands it and fills one extra list.
class FakeCustomCullModule final : public ICustomCullModule
{
public:
    // Hands out pointers to the module's own arrays, so the module must outlive the results of a
    // cull that used them. The counter shows that the list is requested even when Cull is not
    // called.
    RendererCullData GetRendererList(Camera&) override
    {
        ++listRequests;
        return RendererCullData{entries, bounds, 2};
    }
    void Cull(const CameraCullingParameters& parameters, CullResults& results, RendererCullData* extraLists) override
    {
        ++culls;
        // Copied during the call, so the test can tell what was ready at that moment and not just
        // what the results hold at the end.
        seenMask = parameters.cullingMask;
        seenPlaneCount = results.cullingPlanes.planeCount;
        // Fills the first extra list with one entry and leaves the second untouched; the test
        // expects to find exactly that in customCullLists.
        extraLists[0] = RendererCullData{entries, bounds, 1};
    }

    // Entries and bounds are paired by index. The test fills the entries from real renderers,
    // while the boxes are fixed: index 0 in view, index 1 behind the camera.
    RendererSceneEntry entries[2];
    AABB bounds[2] = {AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, -30), Vector3f(1, 1, 1))};
    int listRequests = 0;
    int culls = 0;
    uint32_t seenMask = 0;
    int seenPlaneCount = 0;
};
} // namespace

TEST_F(CullResultsTest, ARegisteredCustomCullModuleCullsWithTheCameraAndAddsItsList)
{
    Place("scene", 5.0f);
    // The module's renderers are culled by the module's bounds, not the scene's.
    TestRenderer* inView = Place("module in view", -30.0f);
    // Both renderers have opposite boxes in scene and module: "module in view" is at -30 in the
    // scene and at 5 in the module, and this one is the reverse. Using the wrong bounds would swap
    // the results.
    TestRenderer* behind = Place("module behind", 5.0f);
    FakeCustomCullModule module;
    module.entries[0] = m_Scene.GetEntry(inView->GetSceneHandle());
    // The bit is set on the module's copy only, not on the scene's entry. Finding inView in
    // willRenderObject therefore proves that the module's list was gathered too.
    module.entries[0].cullingFlags |= RendererSceneEntry::kWillRenderObjectBit;
    module.entries[1] = m_Scene.GetEntry(behind->GetSceneHandle());
    Camera& camera = MakeCullingCamera();
    ICustomCullModule* previous = GetModuleInterface65();
    SetModuleInterface65(&module);
    {
        CullResults results;
        camera.Cull(results, 0);
        EXPECT_EQ(module.culls, 1);
        EXPECT_EQ(module.seenMask, camera.GetCullingMask());
        EXPECT_EQ(module.seenPlaneCount, 6) << "the planes are in the block before the module culls";
        EXPECT_EQ(results.customCullLists[0].entries, module.entries);
        EXPECT_EQ(results.customCullLists[0].count, 1u);
        EXPECT_EQ(results.customCullLists[1].count, 0u);
        const IndexList& custom = results.visible[kCustomCullRendererList];
        ASSERT_EQ(custom.size, 1);
        // Index 0 is a position in the module's list, not a scene handle. Entry 1 is dropped
        // because its module box is behind the camera.
        EXPECT_EQ(custom.indices[0], 0);
        ASSERT_EQ(results.willRenderObject.size(), 1u);
        EXPECT_EQ(results.willRenderObject[0], inView);
        // The scene's own lists see "scene" and "module behind"; the module's list adds "module in view" last.
        SharedRendererData* shared = GetSharedRendererData(results);
        ASSERT_NE(shared, nullptr);
        ASSERT_EQ(shared->renderNodes.size(), 3u);
        EXPECT_EQ(shared->renderNodes.GetNode(2).renderer, inView);
    }
    // A camera that sees no layer is not handed to the module; its list is still walked and culls empty.
    camera.SetCullingMask(0);
    {
        CullResults results;
        camera.Cull(results, 0);
        EXPECT_EQ(module.culls, 1);
        EXPECT_EQ(module.listRequests, 2);
        EXPECT_EQ(results.customCullLists[0].count, 0u);
        EXPECT_EQ(results.visible[kCustomCullRendererList].size, 0);
    }
    // The module is a local object, so it must be unregistered before the test returns.
    SetModuleInterface65(previous);
    CullResults unregistered;
    // With every layer visible again, an empty list can only come from the missing module and not
    // from the mask.
    camera.SetCullingMask(~0u);
    camera.Cull(unregistered, 0);
    EXPECT_EQ(module.listRequests, 2);
    EXPECT_EQ(unregistered.lists[kCustomCullRendererList].count, 0u);
}
