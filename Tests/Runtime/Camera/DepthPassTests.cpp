// The depth and replacement passes on the recording device: the 64-bit pass key, the slicing of
// items into device jobs, the replacement subshader choice, which nodes and materials each pass
// draws, the item orders, and the shadow-caster state the depth pass sets. Draws are recorded by
// a pass application of the test and the nodes' draw callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// A subshader of the test: its "RenderType" value ("" for none), its pass count and whether
// its last pass is a shadow caster.
struct SubShaderSpec
{
    const char* renderType;
    int passes;
    bool shadowCaster;
};

// One recorded draw. The draw callback supplies node and subMesh; pass and the two keyword flags
// are copied from the pass application that came before it. A node drawn with two passes leaves
// two entries.
struct Draw
{
    uint32_t node;
    int subMesh;
    int pass;
    bool splitSpheres;
    bool shadowsDepth;
};

class DepthPassTest;
// The apply and draw callbacks are static functions that get no fixture pointer, so they reach the
// running test through this one. It is set in SetUp and null again after TearDown, so neither
// callback may run outside a test.
DepthPassTest* g_Fixture = nullptr;

// Puts a recording device and a recording pass application in place of the current ones, builds
// shaders, materials and nodes by hand, and collects what the passes draw in m_Draws. A test makes
// its shaders first, then materials that refer to them, then one scene, and then runs a pass.
class DepthPassTest : public CameraTest::CameraFixture
{
protected:
    // Creates the name and tag registries if there are none yet, and remembers which ones it made
    // so that TearDown leaves the others alone. The names come first and the tags second; TearDown
    // goes the other way round.
    void SetUp() override
    {
        CameraFixture::SetUp();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        if (GetShaderTagRegistry() == nullptr)
        {
            InitShaderTags();
            m_MadeTags = true;
        }
        m_SavedDevice = SetGfxDevice(&m_Device);
        g_Fixture = this;
        m_SavedApply = SetDepthAndReplacementPassApplyFunction(&RecordApply);
        // Asks for the identifier once the tag registry is sure to exist. MakeShader, MakeMaterial
        // and the selectors share this value, so they all speak of the same tag.
        m_Tag = GetShaderTagID("RenderType");
    }
    // Takes things down from user to used: the apply hook before the fixture pointer it reads, the
    // scene before the materials its nodes point to, the materials before the shaders, and the
    // registries near the end.
    void TearDown() override
    {
        SetDepthAndReplacementPassApplyFunction(m_SavedApply);
        g_Fixture = nullptr;
        if (m_Shared != nullptr)
            m_Shared->Release();
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        for (Shader* shader : m_Shaders)
            DestroyObjectHighLevel(shader, true);
        if (m_Quality != nullptr)
        {
            // Empties the manager slot before the object is destroyed, so the slot never points at
            // a dead object. The build settings below are handled the same way.
            SetGameManager(11, nullptr);
            DestroyObjectHighLevel(m_Quality, true);
        }
        if (m_Build != nullptr)
        {
            SetGameManager(10, nullptr);
            DestroyObjectHighLevel(m_Build, true);
        }
        // m_Device is a member of the fixture and dies with it, so the previous device has to be
        // back before then.
        SetGfxDevice(m_SavedDevice);
        if (m_MadeTags)
            CleanupShaderTags();
        CameraFixture::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // Builds a shader with one subshader per spec, in the order given, so an index into specs is
    // also the subshader index that the selection tests expect. {"Opaque", 2, true} gives pass 0
    // without a light mode and pass 1 as the shadow caster. The fixture keeps the shader and
    // destroys it in TearDown.
    Shader* MakeShader(const std::vector<SubShaderSpec>& specs, int renderQueue = 2000)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        for (const SubShaderSpec& spec : specs)
        {
            SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
            // An empty string writes no tag at all, so the subshader has no value for it, which is
            // not the same as having an empty value.
            if (spec.renderType[0] != '\0')
                sub->GetTags()[m_Tag] = GetShaderTagID(spec.renderType);
            for (int p = 0; p < spec.passes; ++p)
            {
                ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
                if (spec.shadowCaster && p == spec.passes - 1)
                {
                    // The tag has to be in place before ClassifyLightMode runs, so that the pass
                    // is classified as a shadow caster.
                    pass->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID("ShadowCaster");
                    pass->ClassifyLightMode();
                }
                sub->AddPass(pass);
            }
            form->AddSubShader(sub);
        }
        // The runtime form is complete, with its subshaders and passes, before it is attached and
        // resolved against its shader.
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        (void)renderQueue;
        m_Shaders.push_back(shader);
        return shader;
    }

    // Makes material data that names its shader by instance ID rather than by pointer, so the
    // shader has to stay alive as long as the material is used. instanceID ends up in the pass key
    // without its lowest bit, which is why the tests use even numbers: 2 and 4 become 1 and 2 and
    // stay distinct. The first reference belongs to the fixture and is released in TearDown.
    SharedMaterialData* MakeMaterial(Shader* shader, int32_t instanceID, const char* renderType = "")
    {
        SharedMaterialData* data = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
        data->shaderInstanceID = shader->GetInstanceID();
        data->materialInstanceID = instanceID;
        if (renderType[0] != '\0')
            data->overrideTags.push_back(SharedMaterialData::TagPair(m_Tag, GetShaderTagID(renderType)));
        m_Materials.push_back(data);
        return data;
    }

    // One node per entry: its material, its custom queue and its shadow-casting mode.
    struct NodeSpec
    {
        SharedMaterialData* material;
        int32_t customQueue;
        // Goes into rendererFlags from bit 6 up, so 3 becomes 0xC0. Mode 3 is shadows only.
        uint32_t shadowMode;
        // Centre of the node's bounds on the z axis; x and y are 0, so the nodes differ in depth
        // alone.
        float z;
    };
    // Builds the scene, one renderer node with one material per spec, so a node's index is its
    // position in the list. Call it once per test: m_Shared holds a single scene, and TearDown
    // releases just that one.
    SharedRendererData* MakeScene(const std::vector<NodeSpec>& nodes)
    {
        m_Shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        // Sized in full before the loop because each node keeps a pointer to its element; growing
        // the vector later would leave those pointers dangling.
        m_NodeMaterials.assign(nodes.size(), RenderNodeMaterial{});
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // One reference per node, on top of the one the fixture holds, so a material shared by
            // four nodes gets four more.
            nodes[i].material->AddRef();
            m_NodeMaterials[i] = RenderNodeMaterial{nodes[i].material, nodes[i].customQueue};
            RenderNode& node = *m_Shared->renderNodes.AddNode();
            node.worldMatrix.SetIdentity();
            node.worldBounds = AABB(Vector3f(0.0f, 0.0f, nodes[i].z), Vector3f(0.5f, 0.5f, 0.5f));
            node.nodeKind = kRenderNodeRenderer;
            node.rendererFlags = nodes[i].shadowMode << 6;
            node.sortingGroup = 0xFFFFFu << 12;
            node.materialCount = 1;
            node.materials = &m_NodeMaterials[i];
            // Identifiers start at 1 and differ for each node. They fill the lowest bits of the
            // pass key, so two nodes that agree in all else are still ordered by their index.
            node.geometryID = static_cast<int32_t>(i + 1);
            node.drawCallback = &RecordDraw;
        }
        // Set after the loop, so that the count covers all the nodes just added.
        m_Shared->renderNodes.SetJobNodeCount(static_cast<int32_t>(nodes.size()));
        return m_Shared;
    }

    // Runs when a pass is applied, before the draws that use it. It notes the pass index and the
    // state of the two shadow keywords at that moment; the values stay until the next application,
    // so several draws may share them. The result 1 lets the draws go ahead.
    static int RecordApply(SharedMaterialData*, ShaderPassContext& context, Shader*, ShaderPass*, int passIndex, void*, DrawPassInfo&)
    {
        g_Fixture->m_LastPass = passIndex;
        g_Fixture->m_SplitSpheres = context.keywords.IsEnabled(kKeywordShadowsSplitSpheres);
        g_Fixture->m_ShadowsDepth = context.keywords.IsEnabled(kKeywordShadowsDepth);
        return 1;
    }
    // Joins the node the callback was given with the state RecordApply noted last.
    static void RecordDraw(const RenderNodeQueue&, uint32_t nodeIndex, const void*, int subMesh)
    {
        DepthPassTest& f = *g_Fixture;
        f.m_Draws.push_back(Draw{nodeIndex, subMesh, f.m_LastPass, f.m_SplitSpheres, f.m_ShadowsDepth});
    }

    // Node indices in draw order. A node comes up once per draw, so two passes over node 0 give
    // {0, 0}.
    std::vector<uint32_t> DrawnNodes() const
    {
        std::vector<uint32_t> nodes;
        for (const Draw& d : m_Draws)
            nodes.push_back(d.node);
        return nodes;
    }

    // Sets the projection of the one quality level. The first call creates and registers the
    // settings; later calls change that same object, so a test can switch between two renders of
    // one scene.
    void SetShadowProjection(int projection)
    {
        if (m_Quality == nullptr)
        {
            m_Quality = static_cast<QualitySettings*>(
                Object::Produce(&ClassType::QualitySettings, &ClassType::QualitySettings, 0, kMemManager, kCreateObjectDefault));
            // With a single level, the level written below is the only one there is.
            m_Quality->GetLevels().assign(1, QualitySettings::BuiltinLevel(5));
            SetGameManager(11, m_Quality);
        }
        m_Quality->GetLevels()[0].shadowProjection = projection;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    DrawPassApplyFunc m_SavedApply = nullptr;
    int32_t m_Tag = 0;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    // The nodes of the scene point into this vector, so it must not be resized while the scene is
    // in use.
    std::vector<RenderNodeMaterial> m_NodeMaterials;
    SharedRendererData* m_Shared = nullptr;
    QualitySettings* m_Quality = nullptr;
    // Stays null until a test creates it, because running without build settings is one of the
    // cases tested.
    BuildSettings* m_Build = nullptr;
    std::vector<Draw> m_Draws;
    // -1 until a pass is applied, so a draw recorded with -1 had no application before it.
    int m_LastPass = -1;
    bool m_SplitSpheres = false;
    bool m_ShadowsDepth = false;
    bool m_MadeNames = false;
    bool m_MadeTags = false;
};

// One context for the tests here, created on first use. Its keyword state carries over from one
// pass to the next, so a pass has to set the keywords it depends on.
ShaderPassContext& TestPassContext()
{
    static ShaderPassContext context(kMemTempAlloc);
    return context;
}

// The key, from the lowest bit: 16 bits of geometry, 8 of first submesh, 8 of material identifier
// without its low bit, 10 of depth, 14 of static batch and 8 of subshader. Both cases use values
// wider than their fields, which shows that each is cut and does not spill into its neighbour:
// geometry 0x12345 leaves 0x2345, and subshader 0x1FF leaves 0xFF.
TEST(DepthOrReplacementPassKey, PacksTheGroupingCriteriaMostSignificantFirst)
{
    RenderNode node{};
    SharedMaterialData material(kMemShader);
    const float depth = -7.5f;
    uint32_t depthBits;
    // Copies the bits of the float. Its top ten are the sign, the exponent and one mantissa bit,
    // so depth is a coarse bucket: -7.5 is 0xC0F00000 and gives 0x303, while -1 gives 0x2FE. Among
    // negative depths, the one further from zero sorts later.
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    const struct
    {
        int32_t geometry;
        uint32_t firstSubMesh, subMeshCount;
        int32_t materialID;
        int subShader;
        uint64_t expected;
    } cases[] = {
        // Unbatched geometry: bits 42-55 all ones.
        {0x12345, 3, 0, 0x1FE, 2,
            0x2345ull | (3ull << 16) | (0xFFull << 24) | (static_cast<uint64_t>(depthBits >> 22) << 32) | (0x3FFFull << 42) | (2ull << 56)},
        // Statically batched: the geometry's low 14 bits there; the material id loses its low bit.
        {0x7ABCD, 0x1FF, 4, 0x3, 0x1FF,
            0xABCDull | (0xFFull << 16) | (0x1ull << 24) | (static_cast<uint64_t>(depthBits >> 22) << 32) | ((0x7ABCDull & 0x3FFF) << 42) |
                (0xFFull << 56)},
    };
    for (const auto& c : cases)
    {
        node.geometryID = c.geometry;
        node.staticBatchInfo.firstSubMesh = c.firstSubMesh;
        node.staticBatchInfo.subMeshCount = c.subMeshCount;
        material.materialInstanceID = c.materialID;
        EXPECT_EQ(MakeDepthOrReplacementPassKey(node, &material, c.subShader, depth), c.expected) << std::hex << c.geometry;
    }
}

// The job count is the items over 256, rounded up, then held to the device's count and to at least
// one. 600 items ask for 3 jobs of 200. 1000 items ask for 4, get 3, and the last job takes the
// remainder: 333, 333, 334. No items still gives one job, with a count of 0.
TEST(DepthOrReplacementPassSlices, AtMostOneJobPer256ItemsWithinTheDeviceCount)
{
    const struct
    {
        uint32_t items;
        int deviceJobs;
        std::vector<uint32_t> counts;
    } cases[] = {
        {600, 4, {200, 200, 200}},
        {1000, 3, {333, 333, 334}},
        {100, 8, {100}},
        {0, 4, {0}},
        {700, 0, {700}}, // a device answering 0 still runs one job
    };
    for (const auto& c : cases)
    {
        dynamic_array<uint32_t> firsts(kMemTempAlloc), counts(kMemTempAlloc);
        const int jobs = DepthOrReplacementPassSlices(c.items, c.deviceJobs, firsts, counts);
        ASSERT_EQ(static_cast<size_t>(jobs), c.counts.size()) << c.items;
        // Running end of the slices so far. Each slice has to start exactly there, and the total
        // has to match the items, so there is no gap or overlap.
        uint32_t next = 0;
        for (int j = 0; j < jobs; ++j)
        {
            EXPECT_EQ(counts[static_cast<size_t>(j)], c.counts[static_cast<size_t>(j)]) << c.items << " job " << j;
            EXPECT_EQ(firsts[static_cast<size_t>(j)], next);
            next += counts[static_cast<size_t>(j)];
        }
        EXPECT_EQ(next, c.items);
    }
}

// In the depth list, node 2 goes first for its key 3. The other three share key 5 and follow their
// last field, 0, 1, 2, which gives nodes 1, 3, 0.
TEST(DepthPassItemOrder, EqualKeysOrderByMaterialIndexAndReplacementBySortingKeyFirst)
{
    std::vector<DepthPassItem> depth = {{5, 0, 0, nullptr, 2}, {5, 1, 0, nullptr, 0}, {3, 2, 0, nullptr, 9}, {5, 3, 0, nullptr, 1}};
    SortDepthPassItems(depth.data(), depth.data() + depth.size());
    std::vector<uint32_t> nodes;
    for (const DepthPassItem& item : depth)
        nodes.push_back(item.nodeIndex);
    EXPECT_EQ(nodes, (std::vector<uint32_t>{2, 1, 3, 0}));

    std::vector<ReplacementPassItem> replacement = {
        {1, 0, 0, nullptr, 0, 0, 2, 0, 0}, {9, 1, 0, nullptr, 0, 0, 1, 0, 0}, {1, 2, 0, nullptr, 0, 0, 2, 0, 5}, {0, 3, 0, nullptr, 0, 0, 2, 0, 0}};
    SortReplacementPassItems(replacement.data(), replacement.data() + replacement.size());
    nodes.clear();
    for (const ReplacementPassItem& item : replacement)
        nodes.push_back(item.nodeIndex);
    // Sorting key 1 first; then key 0 before key 1; equal keys by sub-sort order descending.
    EXPECT_EQ(nodes, (std::vector<uint32_t>{1, 3, 2, 0}));
}

// The result is an index into the subshaders of the replacement, or of the object's own shader
// when there is no replacement; -1 means the object is not drawn. Materials on the untagged shader
// show what the material's own tag does, since their shader offers no value.
TEST_F(DepthPassTest, TheReplacementSubshaderFollowsTheTag)
{
    Shader* object = MakeShader({{"Opaque", 1, false}});
    Shader* untagged = MakeShader({{"", 1, false}});
    // "Opaque" appears at index 1 and again at index 2, so a search that took the last match would
    // answer 2 instead of 1.
    Shader* replacement = MakeShader({{"Transparent", 1, false}, {"Opaque", 1, false}, {"Opaque", 2, false}});
    SharedMaterialData* plain = MakeMaterial(object, 2);
    SharedMaterialData* own = MakeMaterial(untagged, 4, "Transparent");
    SharedMaterialData* none = MakeMaterial(untagged, 6);
    const int32_t tag = m_Tag;
    const struct
    {
        const char* what;
        Shader* shader;
        ReplacementSelector selector;
        SharedMaterialData* material;
        int expected;
    } cases[] = {
        {"no replacement: the active subshader", object, {nullptr, tag}, plain, 0},
        {"no tag: the replacement's first", untagged, {replacement, 0}, none, 0},
        {"the active subshader's value, first of two matches", object, {replacement, tag}, plain, 1},
        {"the material's own value", untagged, {replacement, tag}, own, 0},
        {"no value anywhere: not drawn", untagged, {replacement, tag}, none, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectReplacementSubShader(c.shader, c.selector, c.material), c.expected) << c.what;
}

// One scene covers the filters: the queue limit between 2500 and 2501, shadow mode 3, and a shader
// without a caster pass. Nodes with modes 0 and 1 are both drawn, so a node need not cast shadows
// to be in the depth texture.
TEST_F(DepthPassTest, DepthPassDrawsOpaqueQueuesWithCasterPassesAndLeavesShadowsOnlyNodesOut)
{
    Shader* caster = MakeShader({{"Opaque", 2, true}});
    Shader* noCaster = MakeShader({{"Opaque", 1, false}});
    SharedMaterialData* a = MakeMaterial(caster, 2);
    SharedMaterialData* b = MakeMaterial(noCaster, 4);
    SharedRendererData* shared = MakeScene({
        {a, 2500, 0, 1.0f}, // the last opaque queue: drawn
        {a, 2501, 0, 2.0f}, // transparent: never
        {a, -1, 3, 3.0f},   // shadows only: not into the depth texture
        {b, -1, 0, 4.0f},   // no shadow-caster pass
        {a, -1, 1, 5.0f},
    });
    // A replacement whose subshader would place the transparent one in an opaque queue draws
    // it no more.
    Shader* replacement = MakeShader({{"Opaque", 1, true}});
    {
        // Prepares the items without drawing, so a wrong selection shows up apart from a wrong
        // draw. Nodes 0 and 4 are the two expected. The test owns the pass and releases it itself.
        DepthPass* pass = ONDREL_NEW(DepthPass, kMemTempJobAlloc)(kMemTempJobAlloc, shared);
        PrepareDepthPassItems(*pass, shared->renderNodes, ReplacementSelector{}, false);
        EXPECT_EQ(pass->items.size(), 2u) << "nodes " << shared->renderNodes.size() << " job nodes " << shared->renderNodes.GetJobNodeCount()
                                          << " extra " << shared->renderNodes.GetExtraNodeCount() << " shader " << (ResolveRenderNodeShader(a) == caster);
        pass->Release();
    }
    for (const ReplacementSelector& selector : {ReplacementSelector{}, ReplacementSelector{replacement, m_Tag}})
    {
        // The draws pile up over the whole test, so each render starts from an empty list.
        m_Draws.clear();
        RenderDepthPass(shared, selector, false, TestPassContext());
        // The replacement brings its own caster pass, so the material without one draws too; the
        // key puts it after the others (its material identifier sorts later).
        EXPECT_EQ(DrawnNodes(), selector.shader != nullptr ? (std::vector<uint32_t>{0, 4, 3}) : (std::vector<uint32_t>{0, 4}))
            << (selector.shader != nullptr ? "with replacement" : "own shaders");
        for (const Draw& d : m_Draws)
        {
            // The material's own shader has two passes with the caster last, index 1; the
            // replacement has a single pass, index 0.
            EXPECT_EQ(d.pass, selector.shader != nullptr ? 0 : 1) << "the shadow-caster pass";
            EXPECT_TRUE(d.shadowsDepth);
        }
    }

    // The depth-normals replacement draws every pass of its subshader, the shadows-only node too,
    // and the transparent queue (the replacement pass looks at no queue).
    Shader* normals = MakeShader({{"Opaque", 2, false}});
    m_Draws.clear();
    RenderReplacementPass(shared, normals, "RenderType", TestPassContext());
    // Each node appears twice in a row: both its passes are drawn before the next node. Node 4
    // precedes node 3 because depths of size 4 and 5 fall in one bucket, so the material bits
    // decide, 1 before 2.
    EXPECT_EQ(DrawnNodes(), (std::vector<uint32_t>{0, 0, 1, 1, 2, 2, 4, 4, 3, 3}));
}

// The scene is built once and the projection changed between renders, so the setting has to be
// read anew for each depth pass.
TEST_F(DepthPassTest, SplitSpheresFollowShadowProjectionAndTheBiasFollowsDynamicBatching)
{
    Shader* caster = MakeShader({{"Opaque", 1, true}});
    SharedRendererData* shared = MakeScene({{MakeMaterial(caster, 2), -1, 0, 1.0f}});
    for (int projection : {0, 1})
    {
        SetShadowProjection(projection);
        m_Draws.clear();
        RenderDepthPass(shared, ReplacementSelector{}, false, TestPassContext());
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(m_Draws[0].splitSpheres, projection == 1) << projection;
    }
    // Bias and batching are fields of the pass that a draw does not record, so the test prepares a
    // pass of its own and reads them there.
    DepthPass* pass = ONDREL_NEW(DepthPass, kMemTempJobAlloc)(kMemTempJobAlloc, shared);
    PrepareDepthPassItems(*pass, shared->renderNodes, ReplacementSelector{}, false);
    EXPECT_EQ(pass->depthBias, 0.0f) << "no build settings: no dynamic batching";
    // Settings as created by default are enough to turn dynamic batching on, and with it the small
    // bias.
    m_Build = static_cast<BuildSettings*>(Object::Produce(&ClassType::BuildSettings, &ClassType::BuildSettings, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(10, m_Build);
    // The same pass is prepared again, so the items of the previous round go first.
    pass->items.clear();
    PrepareDepthPassItems(*pass, shared->renderNodes, ReplacementSelector{}, false);
    EXPECT_FLOAT_EQ(pass->depthBias, -0.001f);
    EXPECT_TRUE(pass->dynamicBatching);
    pass->items.clear();
    PrepareDepthPassItems(*pass, shared->renderNodes, ReplacementSelector{}, true);
    EXPECT_FALSE(pass->dynamicBatching) << "the caller's no-dynamic-batching flag";
    pass->Release();
}
} // namespace

namespace
{
TEST_F(DepthPassTest, TheSortJobOnAWorkerOrdersTheDrawsBeforeTheyRun)
{
    // Creates the job system only if there is none, and destroys only one it created, so tests
    // that share a running system keep it.
    const bool madeJobSystem = GetJobSystem() == nullptr;
    if (madeJobSystem)
        CreateJobSystem();
    Shader* caster = MakeShader({{"Opaque", 1, true}});
    // Nodes far to near: the depth bucket puts nearer nodes (less negative camera z) later, so
    // the key order is the reverse of the node order for the nearest-first key of each node.
    std::vector<NodeSpec> specs;
    // Seven material identifiers, 2 to 14, take turns, so neighbours in one depth bucket differ in
    // material. Distances 600 and 513 share a bucket, for example, and there the material bits
    // decide the order.
    for (int i = 0; i < 600; ++i)
        specs.push_back(NodeSpec{MakeMaterial(caster, 2 + 2 * (i % 7)), -1, 0, float(600 - i)});
    SharedRendererData* shared = MakeScene(specs);
    RenderDepthPass(shared, ReplacementSelector{}, true, TestPassContext());
    ASSERT_EQ(m_Draws.size(), 600u);
    std::vector<uint64_t> keys;
    for (const Draw& d : m_Draws)
    {
        const RenderNode& node = shared->renderNodes.GetNode(d.node);
        // Rebuilds the key of each drawn node from its world z, so the check relies on the pass
        // ranking the nodes into the same depth buckets. The geometry identifiers differ, so no
        // two keys are equal and the order is fully fixed.
        keys.push_back(MakeDepthOrReplacementPassKey(node, node.materials[0].sharedMaterial, 0, node.worldBounds.m_Center.z));
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    if (madeJobSystem)
        DestroyJobSystem();
}
} // namespace
