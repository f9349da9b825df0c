// The deferred shading and legacy deferred loops, their lights, and the motion-vector loop on the
// recording device: the stencil bits and references of the G-buffer and of each light, the layer
// stencil table, the light volume choice, the G-buffer layout, which items go forward, lights
// drawn (or skipped) with fixture visible-light records, and which objects get motion draws.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionsPass.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingLoop.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLoop.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/MotionVectorsLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Bits run downwards from 3 to 0 in ascending layer order, so the lowest excluded layer gets the
// highest bit. Layers 2, 5, 7 and 30 get bits 3, 2, 1 and 0.
TEST(DeferredStencil, LayerTableGivesBitsToTheFirstFourLayersOnly)
{
    struct Case
    {
        // One bit per layer that some light excludes: 1u << 9 stands for layer 9.
        uint32_t mask;
        // Counts the excluded layers in the mask, not the stencil bits handed out: the six-layer
        // case expects 6 although four layers get a bit.
        int count;
        std::vector<std::pair<int, int>> bits; // layer, bit (-1 none)
    };
    const std::vector<Case> cases = {
        {0u, 0, {{0, -1}, {31, -1}}},
        {1u << 9, 1, {{9, 3}, {8, -1}}},
        {(1u << 2) | (1u << 5) | (1u << 7) | (1u << 30), 4, {{2, 3}, {5, 2}, {7, 1}, {30, 0}}},
        // Six excluded layers: the two highest get nothing.
        {0x3Fu << 3, 6, {{3, 3}, {4, 2}, {5, 1}, {6, 0}, {7, -1}, {8, -1}}},
    };
    for (const Case& c : cases)
    {
        LayerStencilTable table;
        BuildLayerStencilTable(c.mask, table);
        EXPECT_EQ(table.count, c.count) << c.mask;
        for (const auto& [layer, bit] : c.bits)
        {
            EXPECT_EQ(table.bits[layer], bit) << c.mask << " layer " << layer;
            // LayerStencilValue turns the bit index into a mask that can be ORed into a reference.
            // Bit 3 gives 8, and a layer without a bit gives 0, so ORing it changes nothing.
            EXPECT_EQ(LayerStencilValue(table, layer), bit < 0 ? 0u : 1u << bit) << c.mask << " layer " << layer;
        }
    }
}

TEST(DeferredStencil, ObjectReferencesAndLightMasks)
{
    LayerStencilTable table;
    // Layers 4, 6, 8 and 10 take bits 3 to 0, that is the values 8, 4, 2 and 1. Layer 12 is the
    // fifth and stays without a bit, which both halves of the test rely on.
    BuildLayerStencilTable((1u << 4) | (1u << 6) | (1u << 8) | (1u << 10) | (1u << 12), table);
    struct ObjectCase
    {
        bool unbaked;
        int layer;
        int passReference;
        int want;
    };
    // The reference is 128 for any deferred object, plus 64 when it is unbaked, ORed with the
    // layer's value and the pass's own reference. An unbaked object on layer 10 gives 128 + 64 + 1
    // = 193.
    for (const ObjectCase& c : std::vector<ObjectCase>{{false, 0, 0, 128}, {true, 0, 0, 192}, {false, 4, 0, 128 | 8}, {true, 10, 0, 192 | 1},
             {true, 12, 0, 192}, {false, 0, 0x20, 128 | 0x20}})
        EXPECT_EQ(DeferredObjectStencilReference(c.unbaked, LayerStencilValue(table, c.layer), c.passReference), c.want)
            << c.unbaked << " " << c.layer;

    // The light's mask gathers the stencil values of the layers its culling mask leaves out.
    // Leaving out layers 4 and 10 gives 8 | 1 = 9; leaving out none gives 0.
    EXPECT_EQ(LightStencilMask(0xFFFFFFFFu, table), 0u) << "culling mask -1 means mask 0";
    EXPECT_EQ(LightStencilMask(~(1u << 6), table), 4u);
    EXPECT_EQ(LightStencilMask(~((1u << 4) | (1u << 10)), table), 8u | 1u);
    EXPECT_EQ(LightStencilMask(~(1u << 12), table), 0u) << "the fifth layer has no bit";
    EXPECT_EQ(LightStencilMask(~(1u << 20), table), 0u) << "a layer without deferred objects has no bit";
}

// The read mask starts at 0x80, gains 0x40 for a light with lightmapping 1, 0x10 when the volume
// is marked, and the light's layer mask. The reference gains the first two in the same way, but
// not the layer bits.
TEST(DeferredStencil, LightStencilByLightmappingAndMarking)
{
    struct Case
    {
        // The layer bits as LightStencilMask returns them, not a culling mask.
        uint32_t mask;
        int lightmapping;
        bool marked;
        int read, write, reference, operation;
    };
    // In the last row, 0x80 | 0x10 | 0x05 gives read mask 0x95 while the reference stays 144
    // (0x90). The layer bits are compared but expected to be 0, so a pixel of an excluded layer
    // does not match. A marked light writes the 0x10 bit alone.
    const std::vector<Case> cases = {
        {0, 0, false, 0x80, 0xFF, 128, 0},
        {0, 0, true, 0x90, 0x10, 144, 1},
        {0, 1, false, 0xC0, 0xFF, 192, 0},
        {0, 1, true, 0xD0, 0x10, 208, 1},
        {0x5, 0, true, 0x95, 0x10, 144, 1},
    };
    for (const Case& c : cases)
    {
        const DeferredLightStencil s = ComputeDeferredLightStencil(c.mask, c.lightmapping, c.marked);
        EXPECT_EQ(s.readMask, c.read) << c.mask << " " << c.lightmapping << " " << c.marked;
        EXPECT_EQ(s.writeMask, c.write);
        EXPECT_EQ(s.reference, c.reference);
        EXPECT_EQ(s.operation, c.operation);
    }
}

// The choice depends on which camera planes the volume crosses. Both planes give a quad, the near
// plane alone the inside volume, and the far plane alone a plain volume. Marking needs a volume
// that crosses neither plane and a light with lightmapping 0.
TEST(DeferredLights, VolumeChoice)
{
    struct Case
    {
        const char* what;
        int type;
        bool nearPlane, farPlane;
        int lightmapping;
        // At most one of these is set in each row. A row with none, such as the point light
        // crossing the far plane, is a volume drawn from outside without a marking step.
        bool quad, inside, marked;
    };
    const std::vector<Case> cases = {
        {"directional", kLightDirectional, false, false, 0, true, false, false},
        {"point in view", kLightPoint, false, false, 0, false, false, true},
        {"point containing the camera", kLightPoint, true, false, 0, false, true, false},
        {"spot crossing both planes", kLightSpot, true, true, 0, true, false, false},
        {"point crossing the far plane", kLightPoint, false, true, 0, false, false, false},
        {"point mixed with lightmaps", kLightPoint, false, false, 1, false, false, false},
    };
    for (const Case& c : cases)
    {
        const DeferredLightVolume v = ChooseDeferredLightVolume(c.type, c.nearPlane, c.farPlane, c.lightmapping);
        EXPECT_EQ(v.asQuad, c.quad) << c.what;
        EXPECT_EQ(v.inside, c.inside) << c.what;
        EXPECT_EQ(v.marked, c.marked) << c.what;
    }
}

TEST(DeferredLights, RangeAndShadowType)
{
    // NaN is tested beside zero and negative ranges because each ordered comparison with it is
    // false: a check of the form "range <= 0" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float range : {0.0f, -1.0f, nan, inf})
    {
        EXPECT_FALSE(DeferredLightRangeUsable(kLightPoint, range)) << range;
        EXPECT_FALSE(DeferredLightRangeUsable(kLightSpot, range)) << range;
        // A directional light has no volume to scale by its range, so the four values refused for
        // point and spot lights are accepted here.
        EXPECT_TRUE(DeferredLightRangeUsable(kLightDirectional, range)) << range;
    }
    EXPECT_TRUE(DeferredLightRangeUsable(kLightPoint, 0.01f));
    EXPECT_EQ(DeferredLightShadowType(kLightShadowsSoft, false, true, 1), kLightShadowsHard) << "quality shadows 1 makes soft lights hard";
    EXPECT_EQ(DeferredLightShadowType(kLightShadowsSoft, false, true, 2), kLightShadowsSoft);
    EXPECT_EQ(DeferredLightShadowType(kLightShadowsSoft, false, false, 2), kLightShadowsNone) << "no local-light shadows";
    // With the second argument true, the third no longer decides: the light keeps its soft shadows
    // although the third is false. With the second false, the same call gives no shadows.
    EXPECT_EQ(DeferredLightShadowType(kLightShadowsSoft, true, false, 2), kLightShadowsSoft);
    // Quality shadows 0 turns shadows off even when both flags would allow them.
    EXPECT_EQ(DeferredLightShadowType(kLightShadowsHard, true, true, 0), kLightShadowsNone);
}

TEST(DeferredGBuffer, TargetsByHDRShadowmaskAndFormats)
{
    GraphicsCaps caps;
    // Colour format 8 starts as unsupported so that the emission and normals targets have to fall
    // back. It is switched on again before the second call.
    caps.supportsRenderTextureFormat[8] = false;
    // The same array serves both calls, so the second also checks that each entry is rewritten:
    // target 3 goes from present to absent and target 4 from absent to present.
    DeferredGBufferTarget t[kDeferredGBufferTargetCount];
    GetDeferredGBufferTargets(false, 0, caps, t);
    EXPECT_TRUE(t[0].present && t[1].present && t[2].present && t[3].present);
    EXPECT_FALSE(t[4].present) << "no fifth target without shadowmask lights";
    EXPECT_EQ(t[2].colorFormat, 0);
    EXPECT_EQ(t[0].readWrite, 0);
    EXPECT_EQ(t[2].readWrite, 1);
    // builtinType is the index under which the camera stack keeps the texture. Targets 0 to 3 use
    // 10 to 13, but the fifth uses 16, so the index cannot be had by adding 10.
    EXPECT_EQ(t[0].builtinType, 10);
    EXPECT_EQ(t[3].builtinType, 13);
    caps.supportsRenderTextureFormat[8] = true;
    GetDeferredGBufferTargets(true, 1, caps, t);
    EXPECT_EQ(t[2].colorFormat, 8);
    // The format of target 3 is filled in even though the target itself is absent for an HDR
    // camera. Code that walks the array has to test present and not the format.
    EXPECT_EQ(t[3].colorFormat, 8);
    EXPECT_FALSE(t[3].present) << "an HDR camera's own target holds the emission";
    EXPECT_TRUE(t[4].present);
    EXPECT_EQ(t[4].builtinType, 16);

    // Mode 0 means no shadowmask work, mode 1 a fifth target, and mode 2 that the device's target
    // count leaves no room for one. The second argument is that count.
    EXPECT_EQ(DeferredShadowmaskMode(false, 8), 0);
    EXPECT_EQ(DeferredShadowmaskMode(true, 8), 1);
    EXPECT_EQ(DeferredShadowmaskMode(true, 4), 2) << "four targets: shadowmask objects go forward";
}

// Items over render nodes with shaders that have or lack a deferred subshader.
// The recording device, keeping the matrices of every applied sheet that holds "_PreviousM" (the
// motion-vector object draws' per-draw values).
class MotionValuesDevice : public RecordingGfxDevice
{
public:
    // What one object draw had in its sheet. The matrices and scalars are copied out, because the
    // tests compare them after the loop has finished with the sheet.
    struct Values
    {
        Matrix4x4f previousM, previousVP, nonJitteredVP;
        // The start value of -1 tells a scalar the sheet lacked from a real 0 or 1.
        float hasLastPositionData = -1.0f, forceNoMotion = -1.0f, depthBias = -1.0f;
        // The name and descriptor arrays in sheet order, kept so that a test can check the order
        // and layout of the properties as well as their values.
        std::vector<int32_t> names;
        std::vector<uint32_t> descs;
    };
    // One entry per recorded sheet, in the order of application. Nothing in this class empties it,
    // so a test sees the draws of the whole life of the device.
    std::vector<Values> objectDraws;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override
    {
        const LoopPropertyNames& names = GetLoopPropertyNames();
        // Returns whether the sheet has the matrix and leaves the output alone if not. The raw 16
        // floats are copied, so tests can compare matrices bit for bit with memcmp.
        const auto matrix = [&](FastPropertyName name, Matrix4x4f& out) {
            const int offset = properties.FindPropertyOffset(name, kShaderPropMatrix);
            if (offset >= 0)
                std::memcpy(out.GetPtr(), properties.GetValuePtr(static_cast<uint32_t>(offset)), sizeof(float) * 16);
            return offset >= 0;
        };
        // Works like the matrix reader, but reports nothing: an absent value shows as the -1 it
        // started with.
        const auto scalar = [&](FastPropertyName name, float& out) {
            const int offset = properties.FindPropertyOffset(name, kShaderPropFloat);
            if (offset >= 0)
                std::memcpy(&out, properties.GetValuePtr(static_cast<uint32_t>(offset)), sizeof(float));
        };
        Values v;
        // The previous world matrix marks a sheet as belonging to a motion-vector object draw.
        // Sheets without it are passed on unrecorded.
        if (matrix(names.previousM, v.previousM))
        {
            matrix(names.previousVP, v.previousVP);
            matrix(names.nonJitteredVP, v.nonJitteredVP);
            scalar(names.hasLastPositionData, v.hasLastPositionData);
            scalar(names.forceNoMotion, v.forceNoMotion);
            scalar(names.motionVectorDepthBias, v.depthBias);
            v.names.assign(properties.GetNames().begin(), properties.GetNames().end());
            v.descs.assign(properties.GetDescs().begin(), properties.GetDescs().end());
            objectDraws.push_back(v);
        }
        // The base class has to see each sheet too, or its own recording would miss the ones that
        // were inspected here.
        RecordingGfxDevice::ApplyShaderProperties(properties);
    }
};

// Fixture for the loop tests. MakeItems builds the nodes, the camera and the loop context,
// AddLight fills m_Lights, and one of the Install methods sets up the camera stack and graphics
// settings. MakeItems has to run before either Install method, since they use m_Camera. TearDown
// undoes it all, whichever steps a test used.
class DeferredLoopTest : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // The registries are global and may already exist. They are created only when absent, and
        // the flags let TearDown remove just those made here.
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
        if (GetSharedPassContext() == nullptr)
        {
            InitSharedPassContext();
            m_MadeContext = true;
        }
        // SetGfxDevice hands back the device it replaces, which TearDown needs in order to restore
        // it. m_Device is a member, so it must not stay current after the fixture is gone.
        m_SavedDevice = SetGfxDevice(&m_Device);
        // Without this, a warning logged by an earlier test would count as already reported and
        // would be missing from the log here.
        ClearLogMessageOnceSet();
    }
    void TearDown() override
    {
        // The hooks are global and point at functions that write into one test's static data, so a
        // later test must not inherit them.
        SetDeferredLightDrawHook(nullptr);
        SetLegacyDeferredStencilHook(nullptr);
        SetLegacyDeferredPassApplyFunction(nullptr);
        // The render manager holds a pointer to m_Stack, a member of the fixture, and it has to be
        // cleared before the fixture is destroyed. The stack's textures are given back first,
        // while the buffer manager still holds its pool.
        if (m_StackInstalled)
        {
            ReleaseStackTextures(m_Stack);
            GetRenderManager().SetCurrentCamera(nullptr, nullptr);
        }
        // The target may be a pooled temporary. The camera and the active texture both let go of
        // it before Cleanup empties the pool.
        if (m_Camera != nullptr)
            m_Camera->SetCurrentTargetTexture(nullptr);
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().Cleanup();
        if (m_Settings != nullptr)
        {
            // Slot 6 is where the Install methods put the settings. It is emptied before the
            // object is destroyed, so the slot does not keep a pointer to a dead object.
            SetGameManager(6, nullptr);
            DestroyObjectHighLevel(m_Settings, true);
        }
        // AddLight leaves two references on each record, one for the entry in m_Lights and one for
        // m_Records. The loop below gives back the second.
        m_Lights.Clear();
        for (SharedLightData* d : m_Records)
            d->Release();
        // The context points at the node queue inside m_Shared, so it is released first.
        if (m_Context != nullptr)
            m_Context->Release();
        if (m_Shared != nullptr)
            m_Shared->Release();
        for (SharedMaterialData* data : m_MaterialData)
            data->Release();
        // The material was created from one of the shaders, so it is destroyed before them.
        if (m_Material != nullptr)
            DestroyObjectHighLevel(m_Material, true);
        for (Shader* shader : m_Shaders)
            DestroyObjectHighLevel(shader, true);
        // The recording device stays current until the objects made under it are gone.
        SetGfxDevice(m_SavedDevice);
        ClearLogMessageOnceSet();
        // The pass context holds a property sheet keyed by property names, so it is removed while
        // the name registry still exists. The names go last, after the base fixture's teardown.
        if (m_MadeContext)
            CleanupSharedPassContext();
        if (m_MadeTags)
            CleanupShaderTags();
        CameraFixture::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // A shader of one subshader; `deferred` gives it a DEFERRED pass and the deferred path index.
    Shader* MakeShader(bool deferred, int passes = 1)
    {
        // All passes get the same mode, so a deferred shader with several passes would carry the
        // DEFERRED tag on each. MakeShaderWithModes is the one to use for mixed passes.
        std::vector<const char*> modes(static_cast<size_t>(passes), deferred ? "DEFERRED" : "");
        return MakeShaderWithModes(modes);
    }
    // One subshader with a pass per light mode ("" for an untagged pass).
    Shader* MakeShaderWithModes(const std::vector<const char*>& modes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        for (const char* mode : modes)
        {
            ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
            if (mode[0] != '\0')
            {
                // The tag is stored before ClassifyLightMode, which takes no argument and so has
                // to work from what the pass already holds.
                pass->GetTags()[GetShaderTagID("LightMode")] = GetShaderTagID(mode);
                pass->ClassifyLightMode();
            }
            sub->AddPass(pass);
        }
        // The order matters: the subshader goes into the form and the form onto the shader before
        // Resolve, which would otherwise have no passes to work on.
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        // Kept for TearDown. Materials, nodes and graphics settings refer to the shader by
        // instance ID or pointer and do not destroy it.
        m_Shaders.push_back(shader);
        return shader;
    }

    // One object for MakeItems. Its position in the list becomes its node index, which is the
    // number the tests expect in draws, leftovers and stencil reports.
    struct NodeSpec
    {
        Shader* shader;
        int layer;
        // 0xFFFF means the object has no lightmap and counts as unbaked (stencil reference 192).
        // Another value, such as 2 or 3 in the tests, makes it lightmapped (128).
        uint16_t lightmapIndex;
        // Replaced as a whole when a test gives its own flags: the motion-vector specs pass mode
        // bits and thereby drop the receive-shadows bit.
        uint32_t rendererFlags = RendererFlags::kReceiveShadowsBit;
        bool moved = false;
        // A value of 3000 puts the object among the transparent items, while the default leaves it
        // with the opaque ones.
        int32_t renderQueue = -1;
    };
    // The draw callback is a plain function without access to the fixture, so the list is a
    // static. It outlives each test, and a test that reads it has to clear it first.
    static std::vector<int>& DrawnNodes()
    {
        static std::vector<int> drawn;
        return drawn;
    }
    static void RecordNodeDraw(const RenderNodeQueue&, uint32_t nodeIndex, const void*, int)
    {
        DrawnNodes().push_back(static_cast<int>(nodeIndex));
    }
    void MakeItems(const std::vector<NodeSpec>& specs)
    {
        m_Shared = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        // Sized once before the loop, because each node keeps a pointer to its element. Growing
        // the vector later would move the elements and leave those pointers dangling.
        m_NodeMaterials.assign(specs.size(), RenderNodeMaterial{});
        for (size_t i = 0; i < specs.size(); ++i)
        {
            SharedMaterialData* data = ONDREL_NEW(SharedMaterialData, kMemShader)(kMemShader);
            data->shaderInstanceID = specs[i].shader->GetInstanceID();
            // Distinct non-zero IDs, so no two nodes appear to share a material.
            data->materialInstanceID = static_cast<int32_t>(i + 1);
            m_MaterialData.push_back(data);
            // The second reference is for the node's use of the data. The one from creation
            // belongs to m_MaterialData and is released in TearDown.
            data->AddRef();
            m_NodeMaterials[i] = RenderNodeMaterial{data, specs[i].renderQueue};
            RenderNode& node = *m_Shared->renderNodes.AddNode();
            node.worldMatrix.SetIdentity();
            node.prevWorldMatrix = node.worldMatrix;
            // Only the previous matrix changes: a moved object was 0.1 along x last frame and is
            // at the origin now, so it differs by exactly that translation.
            if (specs[i].moved)
                node.prevWorldMatrix.SetTranslate(Vector3f(0.1f, 0.0f, 0.0f));
            node.drawCallback = &RecordNodeDraw;
            // With an identity view matrix the box lies about 5 units from the camera, well inside
            // the shadow distance of 100 that the classification test passes.
            node.worldBounds = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
            node.nodeKind = kRenderNodeRenderer;
            node.layer = specs[i].layer;
            node.lightmapIndex = specs[i].lightmapIndex;
            // No realtime lightmap either, so lightmapIndex alone decides whether the object is
            // unbaked.
            node.realtimeLightmapIndex = 0xFFFF;
            node.rendererFlags = specs[i].rendererFlags;
            node.materialCount = 1;
            node.materials = &m_NodeMaterials[i];
            node.sortingGroup = 0xFFFFFu << 12;
        }
        m_Shared->renderNodes.SetJobNodeCount(static_cast<int32_t>(specs.size()));
        m_Camera = MakeCamera("camera");
        m_Context = ONDREL_NEW(RenderLoopContext, kMemTempJobAlloc)(kMemTempJobAlloc);
        m_Context->camera = m_Camera;
        m_Context->queue = &m_Shared->renderNodes;
        m_Context->worldToCamera.SetIdentity();
        // Sorts the nodes into the context's opaque and transparent items, so the nodes, camera,
        // queue and view matrix have to be set before. With an empty list there are no items, and
        // the light tests call it that way just to get a camera and a context.
        BuildRenderQueueItems(*m_Context, nullptr, 0);
    }

    // The returned reference points into a vector and is valid until the next AddLight, which may
    // reallocate it. The range and type go into both the shared record and the list entry, so the
    // two agree.
    ActiveLight& AddLight(int type, float range, uint32_t cullingMask, int lightmapping, bool nearPlane, bool farPlane, const char* name)
    {
        SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
        d->m_Type = type;
        d->m_Range = range;
        d->m_LocalToWorld.SetIdentity();
        d->m_WorldToLocal.SetIdentity();
        // The record needs an owner so that the light has a name: the draw hook finds it through
        // the instance ID, and the layer warning prints it.
        GameObject* go = MakeGameObject(name);
        d->m_OwnerInstanceID = go->GetInstanceID();
        m_Records.push_back(d);
        ActiveLight entry;
        d->AddRef();
        entry.light = d;
        entry.type = type;
        entry.range = range;
        entry.cullingMask = cullingMask;
        entry.bakedKind = lightmapping;
        entry.intersectsNear = nearPlane;
        entry.intersectsFar = farPlane;
        entry.position = Vector3f(0.0f, 0.0f, 5.0f);
        // The light covers the whole screen, so its rectangle cuts nothing away.
        entry.screenRects[0] = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
        m_Lights.m_Lights.push_back(entry);
        return m_Lights.m_Lights.back();
    }

    // The camera's stack (for the built-in temporaries) and graphics settings with the legacy
    // deferred shader of two passes.
    // The camera's stack and graphics settings with a deferred shading shader of `passes` passes;
    // the camera draws into a 64 x 64 temporary of the colour format (2 is HDR).
    void InstallDeferredShading(int passes, int colorFormat)
    {
        // A stack of one camera, which is therefore first, last and current at once.
        m_Stack.currentCamera = m_Stack.firstCamera = m_Stack.lastCamera = m_Camera;
        GetRenderManager().SetCurrentCamera(m_Camera, &m_Stack);
        m_StackInstalled = true;
        m_Settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
        // The settings refer to the shader by instance ID. Its pass count is a parameter because
        // the loop refuses a shader with fewer than two passes, and one test relies on that.
        m_Settings->m_BuiltinShaders[GraphicsSettings::kDeferred].m_Shader.instanceID = MakeShader(false, passes)->GetInstanceID();
        SetGameManager(6, m_Settings);
        m_Target = GetRenderBufferManager().GetTempBuffer(64, 64, 2, colorFormat, 0, 1, 1);
        m_Camera->SetCurrentTargetTexture(m_Target);
        // Called after the target is set, because the camera takes its HDR state from the target.
        // In the other order it would still hold the state of the earlier setup.
        m_Camera->SetupRender(GetSharedPassContext(), m_Camera->GetRenderParams(), 0);
    }
    // Borrowed from the buffer manager's pool. TearDown detaches it from the camera and then
    // empties the pool.
    RenderTexture* m_Target = nullptr;

    void InstallStackAndLegacyShader()
    {
        // Unlike InstallDeferredShading, this leaves the camera without a target texture. A test
        // that needs a certain colour range sets one and calls SetupRender itself.
        m_Stack.currentCamera = m_Stack.firstCamera = m_Stack.lastCamera = m_Camera;
        GetRenderManager().SetCurrentCamera(m_Camera, &m_Stack);
        m_StackInstalled = true;
        m_Settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
        m_Settings->m_BuiltinShaders[GraphicsSettings::kLegacyDeferred].m_Shader.instanceID = MakeShader(false, 2)->GetInstanceID();
        SetGameManager(6, m_Settings);
    }

    MotionValuesDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    // Its builtinTextures array is indexed by builtin texture type, and the tests read it to see
    // which textures a loop made.
    CameraStackState m_Stack;
    bool m_StackInstalled = false;
    GraphicsSettings* m_Settings = nullptr;
    bool m_MadeNames = false, m_MadeTags = false, m_MadeContext = false;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_MaterialData;
    // The nodes hold pointers to these elements, so the vector must not change size after
    // MakeItems.
    std::vector<RenderNodeMaterial> m_NodeMaterials;
    std::vector<SharedLightData*> m_Records;
    SharedRendererData* m_Shared = nullptr;
    RenderLoopContext* m_Context = nullptr;
    Camera* m_Camera = nullptr;
    Material* m_Material = nullptr;
    ActiveLights m_Lights;
};

TEST_F(DeferredLoopTest, ItemsWithoutADeferredPassAndShadowmaskObjectsOnFourTargetsGoForward)
{
    Shader* deferred = MakeShader(true);
    Shader* forward = MakeShader(false);
    // Node 1 has no deferred pass, and node 2 is the one lightmapped object. The others stay
    // deferred in each mode.
    MakeItems({{deferred, 3, 0xFFFF}, {forward, 4, 0xFFFF}, {deferred, 5, 2}, {deferred, 6, 0xFFFF}});
    for (int mode : {0, 1, 2})
    {
        // Each mode gets a new loop object, so the forward flags and layer table of one mode
        // cannot leak into the next. The context and its items are shared.
        DeferredRenderLoop* loop = ONDREL_NEW(DeferredRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
        loop->context = m_Context;
        loop->items.assign(m_Context->opaqueItems.begin(), m_Context->opaqueItems.end());
        loop->shadowmaskMode = mode;
        dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
        // Layers 3 to 6 are excluded by some light.
        DeferredClassify(*loop, 0x78u, 100.0f, leftovers);
        std::vector<int> left;
        for (const RenderQueueItem& item : leftovers)
            left.push_back(item.nodeIndex);
        const std::vector<int> want = mode == 2 ? std::vector<int>{1, 2} : std::vector<int>{1};
        EXPECT_EQ(left, want) << "shadowmask mode " << mode;
        // Node 2 goes forward in mode 2 alone. Its layer 5 then leaves the stencil table, so the
        // mask falls from 0x68 (layers 3, 5 and 6) to 0x48 (layers 3 and 6). Layer 4 is missing in
        // both, as its one object is drawn forward.
        EXPECT_EQ(loop->forwardFlags[2], mode == 2 ? 1 : 0);
        // The stencil table holds only the layers of deferred objects.
        EXPECT_EQ(loop->layerTable.mask, mode == 2 ? 0x48u : 0x68u) << mode;
        EXPECT_TRUE(loop->receiversPresent) << "the forward item receives shadows inside the distance";
        loop->Release();
    }
}

TEST_F(DeferredLoopTest, LightsDrawByTheirVolumeAndALightWithoutARangeIsSkipped)
{
    Shader* lightShader = MakeShader(false, 2);
    m_Material = Material::CreateMaterial(*lightShader, kBuiltinMaterialHideFlags);
    MakeItems({});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Five lights are added and three are expected. The first two have unusable ranges for their
    // types, while the sun's zero range does no harm because it is directional.
    AddLight(kLightPoint, 0.0f, ~0u, 0, false, false, "zero range");
    AddLight(kLightSpot, nan, ~0u, 0, false, false, "nan range");
    AddLight(kLightPoint, 4.0f, ~0u, 0, true, false, "around the camera");
    AddLight(kLightPoint, 4.0f, ~0u, 1, false, false, "mixed");
    AddLight(kLightDirectional, 0.0f, ~0u, 0, false, false, "sun");

    // The hook is a lambda without captures, which can still reach these because they are static.
    // They keep their contents between runs and so are cleared first.
    static std::vector<std::string> s_Drawn;
    static std::vector<DeferredLightVolume> s_Volumes;
    static std::vector<DeferredLightStencil> s_Stencils;
    s_Drawn.clear();
    s_Volumes.clear();
    s_Stencils.clear();
    SetDeferredLightDrawHook([](const ActiveLight& light, const DeferredLightVolume& volume, const DeferredLightStencil& stencil) {
        s_Drawn.push_back(static_cast<GameObject*>(Object::IDToPointer(light.light->m_OwnerInstanceID))->GetName());
        s_Volumes.push_back(volume);
        s_Stencils.push_back(stencil);
    });
    LayerStencilTable table;
    // No layer is excluded, so no layer bits enter the stencil values and they depend on
    // lightmapping and marking alone.
    BuildLayerStencilTable(0, table);
    DeferredLightsSetup setup;
    setup.camera = m_Camera;
    setup.material = m_Material;
    setup.layerTable = &table;
    setup.lightmapFade = Vector4f(0.0f, 1.0f, 1.0f, 1.0f);
    DeferredLightList list;
    // The caller owns the list: it is built from the lights, can be drawn more than once, and has
    // to be released by hand.
    BuildDeferredLightList(list, m_Lights, nullptr);
    ShaderPassContext& passContext = *GetSharedPassContext();
    RenderDeferredLights(setup, list, passContext);
    ReleaseDeferredLightList(list);

    EXPECT_EQ(s_Drawn, (std::vector<std::string>{"around the camera", "mixed", "sun"}));
    // Stops the test here if a light is missing, since the checks below index three entries.
    ASSERT_EQ(s_Volumes.size(), 3u);
    EXPECT_TRUE(s_Volumes[0].inside);
    EXPECT_FALSE(s_Volumes[0].marked) << "no marking from inside the volume";
    // The mixed light has lightmapping 1 and is not marked, so its reference is 128 + 64 = 192 and
    // its read mask 0xC0.
    EXPECT_EQ(s_Stencils[1].reference, 192) << "a mixed light lights only unbaked pixels";
    EXPECT_EQ(s_Stencils[1].readMask, 0xC0);
    EXPECT_TRUE(s_Volumes[2].asQuad);
    // No infinity or NaN reached the light constants: the directional light's zero range gives w 0.
    const Vector4f pos = passContext.properties.GetVector(passContext.properties.FindVectorPropertyIndex(GetLoopPropertyNames().lightPos));
    // The pass context keeps the constants of the light drawn last, which is the sun. Inverting
    // its zero range without a check would leave an infinity here.
    EXPECT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z) && std::isfinite(pos.w));
    EXPECT_EQ(pos.w, 0.0f);
}

TEST_F(DeferredLoopTest, ALightExcludingAFifthLayerWarnsOnce)
{
    Shader* lightShader = MakeShader(false, 2);
    m_Material = Material::CreateMaterial(*lightShader, kBuiltinMaterialHideFlags);
    MakeItems({});
    // The mask ~0x3E leaves out layers 1 to 5. Layers 1 to 4 use up the four stencil bits and
    // layer 5 gets none, so the light cannot skip its objects.
    AddLight(kLightDirectional, 10.0f, ~0x3Eu, 0, false, false, "picky");
    LayerStencilTable table;
    BuildLayerStencilTable(0x3Eu, table);
    DeferredLightsSetup setup;
    setup.camera = m_Camera;
    setup.material = m_Material;
    setup.layerTable = &table;
    DeferredLightList list;
    BuildDeferredLightList(list, m_Lights, nullptr);
    RenderDeferredLights(setup, list, *GetSharedPassContext());
    // The second draw of the same list is what puts the once-only rule to the test.
    RenderDeferredLights(setup, list, *GetSharedPassContext());
    ReleaseDeferredLightList(list);
    // Once per light and layer where the log-once set runs (the test program may run without it).
    const size_t fifth = m_Log.Count("Light picky excludes more than four layers; layer 5 is lit in deferred rendering");
    EXPECT_GE(fifth, 1u);
    EXPECT_LE(fifth, 2u);
    // The shorter text matches warnings for any layer. Equal counts mean that each such warning
    // was about layer 5.
    EXPECT_EQ(m_Log.Count("excludes more than four layers"), fifth) << "layers 1-4 have bits";
}

TEST(LegacyDeferred, StencilReferencesAndTheNoLightValue)
{
    LayerStencilTable table;
    // Layers 1 to 4 get the values 8, 4, 2 and 1, so layer 2 adds 4. Layer 5 comes too late for a
    // bit.
    BuildLayerStencilTable((1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5), table);
    EXPECT_EQ(LegacyDeferredStencilReference(false, LayerStencilValue(table, 0)), 128) << "lightmapped";
    EXPECT_EQ(LegacyDeferredStencilReference(true, LayerStencilValue(table, 0)), 192) << "unbaked";
    EXPECT_EQ(LegacyDeferredStencilReference(true, LayerStencilValue(table, 2)), 192 | 4);
    EXPECT_EQ(LegacyDeferredStencilReference(false, LayerStencilValue(table, 5)), 128) << "a fifth excluded layer gets no bit";
    const ColorRGBAf ldr = LegacyLightBufferClearColor(false), hdr = LegacyLightBufferClearColor(true);
    EXPECT_EQ(ldr.r + ldr.g + ldr.b + ldr.a, 4.0f) << "white: no light multiplies to the surface colour";
    EXPECT_EQ(hdr.r + hdr.g + hdr.b + hdr.a, 0.0f) << "black: no light adds nothing";
    // A legacy light is marked whatever its lightmapping value.
    EXPECT_TRUE(ChooseLegacyLightVolume(kLightPoint, false, false).marked);
    EXPECT_TRUE(ChooseLegacyLightVolume(kLightSpot, true, false).inside);
    EXPECT_TRUE(ChooseLegacyLightVolume(kLightDirectional, false, false).asQuad);
}

// The depth texture the legacy loop hands back, by device renderer type, and the fake light
// buffer of an empty opaque list.
class LegacyDeferredDepthTest : public DeferredLoopTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(LegacyDeferredDepthTest, DepthOutputByRendererAndTheFakeLightBuffer)
{
    const int renderer = GetParam();
    // ApplyCapsProfile overwrites the global capabilities, so they are saved and put back at the
    // end of the scope.
    ScopedGraphicsCaps savedCaps;
    // A local device, because the renderer type is fixed on construction. It has to be replaced as
    // the current device before this function returns.
    RecordingGfxDevice device(renderer);
    RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), renderer);
    SetGfxDevice(&device);
    // The legacy loop needs both passes, one for normals and one for the final colour. An object
    // lacking them would turn up in the leftovers.
    Shader* legacy = MakeShaderWithModes({"PREPASSBASE", "PREPASSFINAL"});
    MakeItems({{legacy, 0, 0xFFFF}});
    InstallStackAndLegacyShader();
    CullResults results;
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderLegacyDeferredLighting(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    const char* want = renderer == kGfxRendererOpenGLES20 ? "Deferred BasePassDepth"
                       : renderer == kGfxRendererMetal    ? "Deferred NormalsSpec"
                                                          : "Deferred Depth";
    ASSERT_NE(outputs.depthTexture, nullptr);
    EXPECT_STREQ(outputs.depthTexture->GetName(), want) << renderer;
    // On Metal the output still names a texture, but the flag is false. The pointer alone
    // therefore does not say that a depth texture was produced.
    EXPECT_EQ(outputs.depthTextureProduced, renderer != kGfxRendererMetal) << renderer;
    EXPECT_TRUE(leftovers.empty());
    // No light: the 16 x 16 fake buffer, cleared white for this LDR camera.
    RenderTexture* fake = m_Stack.builtinTextures[8];
    ASSERT_NE(fake, nullptr);
    EXPECT_STREQ(fake->GetName(), "Fake Light Buffer");
    EXPECT_EQ(fake->GetWidth(), 16);
    EXPECT_EQ(fake->GetHeight(), 16);
    // One matching clear is enough. The float count is tested before the elements are read, and
    // the flags must be colour alone, so a combined clear does not count.
    bool clearedWhite = false;
    for (const RecordedGfxCall& call : device.GetCalls())
        if (call.slot == kGfxSlotClear && call.floats.size() >= 4 && call.floats[0] == 1.0f && call.floats[1] == 1.0f && call.floats[2] == 1.0f &&
            call.floats[3] == 1.0f && call.ints[0] == kGfxClearColor)
            clearedWhite = true;
    EXPECT_TRUE(clearedWhite);
    ReleaseStackTextures(m_Stack);
    // The stack is already released, so TearDown must not do it again.
    m_StackInstalled = false;
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
    // The pooled temporaries go with the device that made them.
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().Cleanup();
    SetGfxDevice(&m_Device);
}

INSTANTIATE_TEST_SUITE_P(Renderers, LegacyDeferredDepthTest,
    ::testing::Values(kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal, kGfxRendererOpenGLCore));

// Without lights the legacy final pass reads the 16 x 16 fake buffer holding the no-light value of
// the camera's range: white (2^-0) for a low-range camera, black for an HDR one.
TEST_F(DeferredLoopTest, TheFakeLightBufferIsWhiteForLDRAndBlackForHDR)
{
    Shader* legacy = MakeShaderWithModes({"PREPASSBASE", "PREPASSFINAL"});
    MakeItems({{legacy, 0, 0xFFFF}});
    InstallStackAndLegacyShader();
    for (const bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "HDR" : "LDR");
        // Colour format 2 makes the camera HDR and 0 makes it LDR, which the assertion after
        // SetupRender confirms before anything else is checked.
        RenderTexture* target = GetRenderBufferManager().GetTempBuffer(64, 64, 2, hdr ? 2 : 0, 0, 1, 1);
        m_Camera->SetCurrentTargetTexture(target);
        m_Camera->SetupRender(GetSharedPassContext(), m_Camera->GetRenderParams(), 0);
        ASSERT_EQ(m_Camera->GetUsingHDR(), hdr);
        // Drops the calls of the camera setup and of the previous round, so the counts below cover
        // one run of the loop.
        m_Device.ClearCalls();
        CullResults results;
        dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
        DeferredLoopOutputs outputs;
        RenderLegacyDeferredLighting(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
        RenderTexture* fake = m_Stack.builtinTextures[8];
        ASSERT_NE(fake, nullptr);
        EXPECT_STREQ(fake->GetName(), "Fake Light Buffer");
        EXPECT_EQ(fake->GetWidth(), 16);
        EXPECT_EQ(fake->GetColorFormat(), 0);
        const float value = hdr ? 0.0f : 1.0f;
        // For HDR the wanted value is 0 and the opposite 1; for LDR it is the other way round.
        // Counting both catches a buffer cleared for the wrong range, which a search for the right
        // value alone could miss.
        int fakeClears = 0, otherClears = 0;
        for (const RecordedGfxCall& call : m_Device.GetCalls())
            if (call.slot == kGfxSlotClear && call.ints[0] == kGfxClearColor && call.floats.size() >= 4)
            {
                const bool noLight = call.floats[0] == value && call.floats[1] == value && call.floats[2] == value && call.floats[3] == value;
                const bool opposite = call.floats[0] == 1.0f - value && call.floats[1] == 1.0f - value && call.floats[2] == 1.0f - value &&
                                      call.floats[3] == 1.0f - value;
                fakeClears += noLight ? 1 : 0;
                otherClears += opposite ? 1 : 0;
            }
        EXPECT_GE(fakeClears, 1) << "cleared to the no-light value";
        EXPECT_EQ(otherClears, 0) << "never to the other range's value";
        ShaderPassContext& passContext = *GetSharedPassContext();
        // The property is still set after the loop returns, so it shows which texture the final
        // pass was given.
        const int offset = passContext.properties.FindTexturePropertyOffset(GetLoopPropertyNames().lightBuffer);
        ASSERT_GE(offset, 0);
        EXPECT_EQ(passContext.properties.GetTextureValue(offset).texID, fake->GetTextureID()) << "the final pass reads it";
        // Empties slot 8, so the second round has to make its own fake buffer and cannot pass with
        // the first one.
        ReleaseStackTextures(m_Stack);
        GetRenderBufferManager().ReleaseTempBuffer(target);
    }
}

TEST_F(DeferredLoopTest, LegacyNormalsPassMarksEachObjectAndHandsUnsupportedOnesBack)
{
    Shader* legacy = MakeShaderWithModes({"PREPASSBASE", "PREPASSFINAL"});
    Shader* forward = MakeShader(false);
    // Node 1 is lightmapped on an excluded layer, node 2 lacks the legacy passes, and node 3 is
    // unbaked on the other excluded layer.
    MakeItems({{legacy, 0, 0xFFFF}, {legacy, 2, 3}, {forward, 0, 0xFFFF}, {legacy, 7, 0xFFFF}});
    InstallStackAndLegacyShader();
    // One light excludes layers 2 and 7.
    AddLight(kLightDirectional, 10.0f, ~((1u << 2) | (1u << 7)), 0, false, false, "sun");
    static std::vector<std::pair<int32_t, int>> s_References;
    s_References.clear();
    SetLegacyDeferredStencilHook([](int32_t node, int reference) { s_References.emplace_back(node, reference); });
    CullResults results;
    for (const ActiveLight& light : m_Lights.m_Lights)
    {
        // Both lists refer to the same record, so the copy in the cull results needs a reference
        // of its own.
        light.light->AddRef();
        ActiveLight copy = light;
        results.visibleLights.m_Lights.push_back(copy);
    }
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderLegacyDeferredLighting(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 2);
    // If a node is reported twice, the map keeps the first report. A node without any report reads
    // as 0 below and fails its check, as each expected value is at least 128.
    std::map<int32_t, int> byNode(s_References.begin(), s_References.end());
    EXPECT_EQ(byNode[0], 192) << "unbaked";
    EXPECT_EQ(byNode[1], 128 | 8) << "lightmapped, layer 2 excluded: bit 3";
    EXPECT_EQ(byNode[3], 192 | 4) << "layer 7: bit 2";
    // With a light in the results, slot 8 holds the real buffer instead of the fake one. The null
    // test keeps a missing texture from crashing the comparison.
    EXPECT_EQ(m_Stack.builtinTextures[8] != nullptr ? std::string(m_Stack.builtinTextures[8]->GetName()) : "", "Light Buffer");
}

// One camera render of the deferred shading loop over one deferred object, by camera: the
// G-buffer it makes, its clears, the final pass an LDR camera draws and the depth texture it
// resolves on OpenGL ES 3.
struct DeferredCameraCase
{
    const char* what;
    int colorFormat;
    uint32_t clearFlags;
};
class DeferredCameraTest : public DeferredLoopTest, public ::testing::WithParamInterface<DeferredCameraCase>
{
};

TEST_P(DeferredCameraTest, GBufferClearsAndFinalPass)
{
    const DeferredCameraCase& c = GetParam();
    Shader* deferred = MakeShader(true);
    MakeItems({{deferred, 0, 0xFFFF}});
    InstallDeferredShading(2, c.colorFormat);
    m_Camera->SetClearFlags(c.clearFlags);
    ShaderPassContext& passContext = *GetSharedPassContext();
    // Set to 0 beforehand because the final pass leaves 128 here. Reading the value after the loop
    // then tells whether that pass ran.
    passContext.properties.SetFloat(GetLoopPropertyNames().stencilNonBackground, 0.0f, 0);
    m_Device.ClearCalls();
    CullResults results;
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderDeferredShadingLoop(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    const bool hdr = c.colorFormat == 2;
    EXPECT_EQ(m_Camera->GetUsingHDR(), hdr) << c.what;
    for (int type : {10, 11, 12})
    {
        ASSERT_NE(m_Stack.builtinTextures[type], nullptr) << c.what << " " << type;
        EXPECT_STREQ(m_Stack.builtinTextures[type]->GetName(), "Deferred GBuffer");
    }
    EXPECT_EQ(m_Stack.builtinTextures[13] != nullptr, !hdr) << c.what << ": an HDR camera's target holds the emission";
    EXPECT_EQ(m_Stack.builtinTextures[16], nullptr) << "no shadowmask target without shadowmask lights";
    EXPECT_EQ(m_Stack.builtinTextures[12]->GetColorFormat(), GetGraphicsCaps().supportsRenderTextureFormat[8] ? 8 : 0);
    const float finalPass = passContext.properties.GetFloat(passContext.properties.FindPropertyIndex(GetLoopPropertyNames().stencilNonBackground, 0));
    EXPECT_EQ(finalPass, hdr ? 0.0f : 128.0f) << c.what << ": the final pass runs for LDR cameras only";
    // Counts clears that touch depth or stencil, while clearedAll asks for one clear of everything
    // at once. A depth-only clear raises the first without setting the second.
    int depthClears = 0;
    bool clearedAll = false;
    for (const RecordedGfxCall& call : m_Device.GetCalls())
        if (call.slot == kGfxSlotClear)
        {
            depthClears += (call.ints[0] & (kGfxClearDepth | kGfxClearStencil)) != 0 ? 1 : 0;
            clearedAll |= call.ints[0] == kGfxClearAll;
        }
    if (c.clearFlags == 4)
        EXPECT_EQ(depthClears, 0) << "clear flags 4 clear colour only";
    else
        EXPECT_TRUE(clearedAll) << c.what;
    // The G-buffer's depth and stencil live on: only the clears before the G-buffer touch them
    // (the HDR camera's own clear of its target, then the G-buffer's), never the final pass.
    EXPECT_LE(depthClears, hdr ? 2 : 1) << c.what;
    // OpenGL ES 3: the depth is resolved into "Deferred Depth".
    ASSERT_NE(outputs.depthTexture, nullptr) << c.what;
    EXPECT_STREQ(outputs.depthTexture->GetName(), "Deferred Depth");
    EXPECT_TRUE(outputs.depthTextureProduced);
    EXPECT_EQ(outputs.depthNormalsTexture, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cameras, DeferredCameraTest,
    ::testing::Values(DeferredCameraCase{"solid colour LDR", 0, 2}, DeferredCameraCase{"clear nothing", 0, 4}, DeferredCameraCase{"HDR", 2, 2}));

TEST_F(DeferredLoopTest, AShaderWithOnePassIsReportedAndNothingIsDrawn)
{
    Shader* deferred = MakeShader(true);
    // The second object has no deferred pass and would normally end up in the leftovers. That they
    // stay empty shows the loop gives up before it sorts the items.
    MakeItems({{deferred, 0, 0xFFFF}, {MakeShader(false), 0, 0xFFFF}});
    InstallDeferredShading(1, 0);
    CullResults results;
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderDeferredShadingLoop(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    EXPECT_GE(m_Log.Count("This custom render path shader needs to have at least 2 passes."), 1u);
    EXPECT_EQ(m_Stack.builtinTextures[10], nullptr) << "no G-buffer";
    EXPECT_TRUE(leftovers.empty()) << "nothing is handed to the forward loop either";
    EXPECT_EQ(outputs.depthTexture, nullptr);
}

TEST_F(DeferredLoopTest, DepthNormalsStayNullWithoutTheCombineShader)
{
    MakeItems({{MakeShader(true), 0, 0xFFFF}});
    InstallDeferredShading(2, 0);
    // Asks for the depth-normals texture while the settings hold just the deferred shader, so
    // there is nothing to combine the texture with.
    m_Camera->SetDepthTextureMode(kDepthTextureDepthNormals);
    CullResults results;
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderDeferredShadingLoop(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    EXPECT_EQ(outputs.depthNormalsTexture, nullptr);
    EXPECT_EQ(m_Stack.builtinTextures[4], nullptr);
}

// "Deferred Depth" is resolved only on OpenGL ES 3 and desktop OpenGL.
class DeferredDepthByRendererTest : public DeferredLoopTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(DeferredDepthByRendererTest, ResolvedDepth)
{
    const int renderer = GetParam();
    ScopedGraphicsCaps savedCaps;
    // Empties the pool before the device changes, so no texture made on the fixture's device is
    // handed out on the local one.
    GetRenderBufferManager().Cleanup();
    RecordingGfxDevice device(renderer);
    RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), renderer);
    SetGfxDevice(&device);
    MakeItems({{MakeShader(true), 0, 0xFFFF}});
    InstallDeferredShading(2, 0);
    CullResults results;
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderDeferredShadingLoop(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    const bool resolved = renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    EXPECT_EQ(outputs.depthTextureProduced, resolved) << renderer;
    // Slot 5 holds the resolved depth, so it has to be filled exactly when the output flag is set.
    EXPECT_EQ(m_Stack.builtinTextures[5] != nullptr, resolved) << renderer;
    // The target comes from the pool that is emptied below, so the camera lets go of it first. All
    // of this happens while the local device is still current.
    m_Camera->SetCurrentTargetTexture(nullptr);
    ReleaseStackTextures(m_Stack);
    m_StackInstalled = false;
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().Cleanup();
    SetGfxDevice(&m_Device);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DeferredDepthByRendererTest,
    ::testing::Values(kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal, kGfxRendererOpenGLCore));

// The motion-vector loop over one camera: nothing without the motion bit; then object draws by
// mode, movement and own pass, transparent objects left out, and a texture with its own depth
// for a camera without a target texture.
TEST_F(DeferredLoopTest, MotionVectorObjectDrawsAndTheirTexture)
{
    ScopedGraphicsCaps savedCaps;
    // Format 13 is the colour format of the motion texture. Support is forced on, so the test does
    // not depend on the device profile.
    GetGraphicsCaps().supportsRenderTextureFormat[13] = true;
    Shader* builtin = MakeShaderWithModes({"", "", "MOTIONVECTORS"});
    Shader* plain = MakeShader(false);
    Shader* own = MakeShaderWithModes({"", "MOTIONVECTORS"});
    // The mode is a small number stored inside the renderer flags, hence the shift. Mode 1 draws
    // an object that moved or has its own pass, mode 2 draws it regardless, and mode 0 not at all.
    const uint32_t mode1 = 1u << RendererFlags::kMotionVectorsShift, mode2 = 2u << RendererFlags::kMotionVectorsShift;
    // The moved object also keeps last frame's skinned positions.
    const uint32_t skinned = RendererFlags::kSkinnedMotionVectorsBit;
    // Node 0 is still, node 1 moved, node 2 is forced, node 3 has its own pass, node 4 moved with
    // mode 0, and node 5 moved but is transparent. Nodes 1, 2 and 3 are expected.
    MakeItems({{plain, 0, 0xFFFF, mode1, false}, {plain, 0, 0xFFFF, mode1 | skinned, true}, {plain, 0, 0xFFFF, mode2, false},
        {own, 0, 0xFFFF, mode1, false}, {plain, 0, 0xFFFF, 0, true}, {plain, 0, 0xFFFF, mode1, true, 3000}});
    ASSERT_EQ(m_Context->transparentItems.size(), 1u);
    m_Stack.currentCamera = m_Stack.firstCamera = m_Stack.lastCamera = m_Camera;
    GetRenderManager().SetCurrentCamera(m_Camera, &m_Stack);
    m_StackInstalled = true;
    m_Settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
    m_Settings->m_BuiltinShaders[GraphicsSettings::kMotionVectors].m_Shader.instanceID = builtin->GetInstanceID();
    SetGameManager(6, m_Settings);
    static std::vector<const Shader*> s_Shaders;
    s_Shaders.clear();
    DrawnNodes().clear();
    const DrawPassApplyFunc previous = SetMotionVectorPassApplyFunction(
        [](SharedMaterialData*, ShaderPassContext&, Shader* shader, ShaderPass*, int, void*, DrawPassInfo&) {
            // Records which shader supplied the pass: the object's own or the built-in one.
            s_Shaders.push_back(shader);
            return 1;
        });

    // Depth alone asks for no motion vectors.
    m_Camera->SetDepthTextureMode(kDepthTextureDepth);
    RenderMotionVectors(*m_Context);
    EXPECT_TRUE(DrawnNodes().empty());
    EXPECT_EQ(m_Stack.builtinTextures[15], nullptr);
    m_Camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    RenderMotionVectors(*m_Context);
    // Put back before the first assertion that can end the test, because TearDown does not reset
    // this function.
    SetMotionVectorPassApplyFunction(previous);
    std::vector<int> drawn = DrawnNodes();
    // The test is about which objects are drawn, not in which order, so the indices are sorted.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3})) << "moved, forced and own-pass objects; no transparent or mode-0 ones";
    ASSERT_EQ(s_Shaders.size(), 3u);
    EXPECT_EQ(std::count(s_Shaders.begin(), s_Shaders.end(), own), 1) << "an own MOTIONVECTORS pass is used even when still";
    EXPECT_EQ(std::count(s_Shaders.begin(), s_Shaders.end(), builtin), 2);
    ASSERT_NE(m_Stack.builtinTextures[15], nullptr);
    EXPECT_EQ(m_Stack.builtinTextures[15]->GetDepthFormat(), 2) << "no target texture: its own depth";
    EXPECT_EQ(m_Stack.builtinTextures[15]->GetColorFormat(), 13);

    // Each object draw carries its own previous world matrix and the camera's two view-projections.
    ASSERT_EQ(m_Device.objectDraws.size(), 3u);
    // Built by the same call as in MakeItems, which makes a bitwise comparison valid.
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0.1f, 0.0f, 0.0f));
    const Matrix4x4f nonJittered = CalculateNonJitteredViewProjection(*m_Camera, 2);
    const Matrix4x4f& previousVP = m_Camera->GetViewProjectionHistory(kHistoryPreviousViewProjection);
    // The values as one empty sheet takes them appended in turn: three floats, then three matrices.
    const LoopPropertyNames& names = GetLoopPropertyNames();
    // A reference sheet whose values do not matter: its name and descriptor arrays are what the
    // recorded draws have to match. A change in the order or type of the appended properties fails
    // the test even when the values are right.
    ShaderPropertySheet layout(kMemTempAlloc);
    for (FastPropertyName name : {names.hasLastPositionData, names.forceNoMotion, names.motionVectorDepthBias})
        layout.SetFloat(name, 0.0f, kShaderPropFlagAppend);
    for (FastPropertyName name : {names.nonJitteredVP, names.previousVP, names.previousM})
        layout.SetMatrix(name, Matrix4x4f(), kShaderPropFlagAppend);
    const float depthBias = MotionVectorDepthBias(BuildEnablesDynamicBatching());
    int movedDraws = 0, forcedDraws = 0;
    for (const MotionValuesDevice::Values& v : m_Device.objectDraws)
    {
        // True for node 1 alone. It is also the node with the skinned flag, so the same test
        // decides the expected hasLastPositionData.
        const bool movedDraw = std::memcmp(v.previousM.GetPtr(), moved.GetPtr(), sizeof(float) * 16) == 0;
        movedDraws += movedDraw ? 1 : 0;
        forcedDraws += v.forceNoMotion == 1.0f ? 1 : 0;
        EXPECT_EQ(v.hasLastPositionData, movedDraw ? 1.0f : 0.0f) << "only the skinned object has last positions";
        EXPECT_EQ(std::memcmp(v.nonJitteredVP.GetPtr(), nonJittered.GetPtr(), sizeof(float) * 16), 0);
        EXPECT_EQ(std::memcmp(v.previousVP.GetPtr(), previousVP.GetPtr(), sizeof(float) * 16), 0);
        EXPECT_TRUE(v.forceNoMotion == 0.0f || v.forceNoMotion == 1.0f) << v.forceNoMotion;
        EXPECT_EQ(v.depthBias, depthBias);
        // This form of std::equal takes both ends, so a missing or extra property fails too.
        EXPECT_TRUE(std::equal(v.names.begin(), v.names.end(), layout.GetNames().begin(), layout.GetNames().end()));
        EXPECT_TRUE(std::equal(v.descs.begin(), v.descs.end(), layout.GetDescs().begin(), layout.GetDescs().end()));
    }
    EXPECT_EQ(movedDraws, 1) << "the moved node's previous matrix, the others' identity";
    EXPECT_EQ(forcedDraws, 1) << "mode 2 draws with \"_ForceNoMotion\" 1";
}

// The G-buffer's stencil reference per object: deferred, unbaked, and the bit of a layer a light
// excludes.
TEST_F(DeferredLoopTest, GBufferObjectsCarryTheirStencilReference)
{
    Shader* deferred = MakeShader(true);
    MakeItems({{deferred, 0, 0xFFFF}, {deferred, 3, 2}, {deferred, 5, 0xFFFF}});
    InstallDeferredShading(2, 0);
    // Leaves out layers 3 and 5, which get bits 3 and 2, the values 8 and 4. Node 1 therefore
    // expects 128 + 8 = 136 and node 2 expects 128 + 64 + 4 = 196.
    AddLight(kLightDirectional, 10.0f, ~((1u << 3) | (1u << 5)), 0, false, false, "sun");
    CullResults results;
    for (const ActiveLight& light : m_Lights.m_Lights)
    {
        light.light->AddRef();
        results.visibleLights.m_Lights.push_back(light);
    }
    // A later report for the same node overwrites the earlier one, and a node without a report
    // reads as 0 and fails.
    static std::map<int32_t, int> s_References;
    s_References.clear();
    const DeferredGBufferStencilHook previous =
        SetDeferredGBufferStencilHook([](int32_t node, int reference) { s_References[node] = reference; });
    dynamic_array<RenderQueueItem> leftovers(kMemTempAlloc);
    DeferredLoopOutputs outputs;
    RenderDeferredShadingLoop(*m_Context, m_Context->opaqueItems, leftovers, results, outputs);
    // The hook is restored here because TearDown does not reset it.
    SetDeferredGBufferStencilHook(previous);
    EXPECT_TRUE(leftovers.empty());
    EXPECT_EQ(s_References[0], 128 | 64) << "unbaked";
    EXPECT_EQ(s_References[1], 128 | 8) << "lightmapped, first excluded layer: bit 3";
    EXPECT_EQ(s_References[2], 128 | 64 | 4) << "unbaked, second excluded layer: bit 2";
}

// A probe box is a screen quad when its bounding sphere spans near·1.001 to far·0.999.
TEST(DeferredReflections, ProbeShapeByTheDepthRangeItSpans)
{
    struct Case
    {
        // The nearest and farthest depth of the probe's bounding sphere. A negative near value
        // means that the sphere reaches behind the camera.
        float sphereNear, sphereFar;
        DeferredProbeShape shape;
    };
    const float n = 0.3f, f = 100.0f;
    // The limits count as inside the quad range: 0.3003 to 99.9 is a quad, while 0.3006 to 99.8
    // just misses it and becomes a marked box. Crossing the near plane alone gives the inside box,
    // crossing the far plane alone the far box.
    for (const Case& c : std::vector<Case>{{-5.0f, 200.0f, kProbeShapeQuad}, {n * 1.001f, f * 0.999f, kProbeShapeQuad},
             {1.0f, 10.0f, kProbeShapeMarkedBox}, {-1.0f, 10.0f, kProbeShapeInsideBox}, {50.0f, 150.0f, kProbeShapeFarBox},
             {n * 1.002f, f * 0.998f, kProbeShapeMarkedBox}})
        EXPECT_EQ(ChooseDeferredProbeShape(c.sphereNear, c.sphereFar, n, f), c.shape) << c.sphereNear << " " << c.sphereFar;
    // Importance 0 before 1; equal importance: the larger box first.
    VisibleReflectionProbe small, large, important;
    small.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    large.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    // As small as the small probe, so when it comes before the large one, importance must have
    // outweighed size.
    important.localBounds = small.localBounds;
    small.importance = large.importance = 1;
    important.importance = 0;
    EXPECT_TRUE(CompareReflectionProbesForDeferred(&important, &large));
    EXPECT_TRUE(CompareReflectionProbesForDeferred(&large, &small));
    // The same pair the other way round has to be false, since a sort needs a strict order.
    EXPECT_FALSE(CompareReflectionProbesForDeferred(&small, &large));
}
} // namespace
