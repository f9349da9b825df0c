/*
 * Draws a camera's opaque items with deferred shading. RenderDeferredShadingLoop copies and sorts
 * the queue, then DeferredClassify splits it: items with a usable deferred sub-shader stay, and
 * the others go to the leftovers list for the caller's forward path. DeferredGBufferJob then fills
 * the G-buffer over ranges of items, after which depth, reflections and lights are resolved into
 * the emission buffer. That buffer is the camera's own target with HDR; otherwise a final
 * full-screen pass copies it there. The stages share one DeferredRenderLoop, which must be sorted,
 * classified and given its stencil state before the jobs read it.
 */
#include "Runtime/Camera/RenderLoops/DeferredShadingLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionsPass.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

extern FastPropertyName kSLPropCameraDepthTexture;
extern FastPropertyName kSLPropCameraDepthNormalsTexture;
extern FastPropertyName kSLPropLastCameraDepthTexture;
extern FastPropertyName kSLPropLastCameraDepthNormalsTexture;

namespace
{
// Both hooks may stay null. DeferredGBufferJob reads them without a lock, so swap them only while
// no G-buffer job is running.
DrawPassApplyFunc g_GBufferDeferredPassApply = nullptr;
DeferredGBufferStencilHook g_GBufferGBufferStencilHook = nullptr;

// Marks "no sub-shader" both in an item's own subShaderIndex and in the loop's subShaders array,
// so real indices must stay below it.
constexpr uint16_t kGBufferNoSubShader = 0xFFFFu;
// Tests use "less than", so 0xFFFE and 0xFFFF both count as having no lightmap. DeferredClassify's
// shadowmask test is the exception: it compares with 0xFFFF alone.
constexpr uint16_t kGBufferNoStaticLightmap = 0xFFFE;
constexpr int kGBufferRTFormatARGB32 = 0;
constexpr int kGBufferRTFormatDepth = 1;
// Also used as an index into the caps' supportsRenderTextureFormat table, so it has to match that
// table's numbering.
constexpr int kGBufferRTFormatARGB2101010 = 8;
constexpr uint32_t kGBufferDynamicScaleFlag = 0x40;
constexpr int kGBufferFilterPoint = 0;
constexpr int kGBufferDeferredDepthType = 5;
constexpr int kGBufferDepthNormalsType = 4;
constexpr uint8_t kGBufferCompareAlways = 8;
constexpr uint8_t kGBufferStencilKeep = 0;
constexpr uint8_t kGBufferStencilReplace = 2;

// The loop's materials, one per built-in effect, kept by instance id for the run.
int32_t g_GBufferDeferredMaterialID = 0;
// The bool exists only so that the registration call runs during static initialisation; the call
// hands over the address of the id slot.
[[maybe_unused]] const bool g_GBufferDeferredMaterialIDForgotten = RegisterRunTimeIDCache(&g_GBufferDeferredMaterialID);
int32_t g_GBufferReflectionsMaterialID = 0;
[[maybe_unused]] const bool g_GBufferReflectionsMaterialIDForgotten = RegisterRunTimeIDCache(&g_GBufferReflectionsMaterialID);
int32_t g_GBufferCombineDepthNormalsMaterialID = 0;
[[maybe_unused]] const bool g_GBufferCombineDepthNormalsMaterialIDForgotten = RegisterRunTimeIDCache(&g_GBufferCombineDepthNormalsMaterialID);

void GBufferSetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    SetDeferredBuiltinVector(device, name, value);
}

void GBufferSetGlobalTexture(ShaderPassContext& passContext, FastPropertyName name, Texture* texture)
{
    passContext.properties.SetTexture(FastTexturePropertyName(name), texture);
}

// The loop's constructor starts the minimum at +infinity and the maximum at -infinity, so a box
// that nothing has grown is empty here. A box of zero size, with minimum equal to maximum, is not.
bool GBufferIsEmptyBounds(const float (&minimum)[3], const float (&maximum)[3])
{
    return minimum[0] > maximum[0] || minimum[1] > maximum[1] || minimum[2] > maximum[2];
}

// Turns centre and half-size into corners and widens the loop's box: centre 5 with extent 2 covers
// 3 to 7. The updates are plain reads and writes, so only one thread may grow a given loop.
void GBufferGrowBounds(DeferredRenderLoop& loop, const AABB& bounds)
{
    const Vector3f lo = bounds.m_Center - bounds.m_Extent;
    const Vector3f hi = bounds.m_Center + bounds.m_Extent;
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k)
    {
        loop.receiverMin[k] = std::min(loop.receiverMin[k], l[k]);
        loop.receiverMax[k] = std::max(loop.receiverMax[k], h[k]);
    }
}

GfxDeviceAsyncCommand::ArgScratch* GBufferMakeDeferredScratch(void*, const ShaderPassContext& passContext, RenderLoopContext* context)
{
    return ONDREL_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc, passContext, context);
}

// The casts are unchecked, so this callback has to be paired with GBufferMakeDeferredScratch and
// given a DeferredRenderLoop as its argument.
void GBufferRunDeferredJob(GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg& loop)
{
    DeferredGBufferJob(static_cast<DeferredRenderLoopScratch&>(scratch), static_cast<const DeferredRenderLoop&>(loop));
}

// Returns null both when there are no graphics settings and when the feature counts as off, so
// callers have a single test to make. The slot keeps the material's instance id between calls, and
// minimumPasses is the number of passes the caller needs.
Material* GBufferPrepareSetting(int type, int32_t& slot, int minimumPasses)
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(type);
    Material* material = PrepareBuiltinShaderMaterial(setting, slot, minimumPasses);
    return IsBuiltinShaderFeatureOn(setting, material) ? material : nullptr;
}

RenderTexture* GBufferBuiltinTemporary(Camera& camera, int type, const char* name, int depthFormat, int colorFormat, uint32_t flags, int readWrite)
{
    return GetDeferredBuiltinTexture(camera, type, name, depthFormat, colorFormat, flags, readWrite);
}
} // namespace

// Width and height fall back separately to the camera's pixel rect when zero or negative, and that
// rect is raised to at least 1. With width 0 and a 1920-wide rect the texture is 1920 wide. The
// result is null without a current camera stack or when the pool returns nothing, so callers must
// check it.
RenderTexture* GetDeferredBuiltinTexture(Camera& camera, int type, const char* name, int depthFormat, int colorFormat, uint32_t flags,
    int readWrite, int width, int height)
{
    CameraStackState* stack = GetRenderManager().GetCurrentStackState();
    const RectInt rect = camera.GetPixelRectInt();
    const int w = width > 0 ? width : std::max(rect.width, 1), h = height > 0 ? height : std::max(rect.height, 1);
    RenderTexture* texture = stack != nullptr ? GetTemporaryBuiltinRenderTexture(*stack, type, w, h, depthFormat, colorFormat, flags, readWrite, 1)
                                              : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kGBufferFilterPoint);
    // Callers take the colour and depth surfaces straight from the returned texture, so it is
    // created before it is handed out.
    texture->Create();
    return texture;
}

void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    // A name that is not a built-in parameter is ignored without any report, so a misspelt one
    // simply leaves the old values in place.
    if (!FindBuiltinVectorParam(name, index))
        return;
    BuiltinShaderParamValues& block = device.GetBuiltinParamValues();
    block.GetWritableVectorParam(index) = BuiltinShaderVector{value.x, value.y, value.z, value.w};
    block.SetChanged(true);
}

void SetDeferredBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (!FindBuiltinMatrixParam(name, index))
        return;
    BuiltinShaderParamValues& block = device.GetBuiltinParamValues();
    block.GetWritableMatrixParam(index) = value;
    block.SetChanged(true);
}

// The last two components form a ramp over the final fifth of the shadow distance, read as
// distance * z + w. With a distance of 100 and a far plane of 1000 the result is (0, 10, 0.05,
// -4): the ramp is 0 at 80 and 1 at 100.
Vector4f DeferredShadowFade(const Camera& camera)
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const float r = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    if (r > 0.0f)
        return Vector4f(0.0f, camera.GetFar() / r, 1.0f / (0.2f * r), -(r - 0.2f * r) / (0.2f * r));
    // With no shadow distance, z is 0 and w is 1, so the ramp gives 1 at each finite distance.
    // This also avoids dividing by zero above.
    return Vector4f(0.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

// Converts the sky colour to linear when the active colour space is 1 and leaves alpha alone.
// Without render settings the previous ambient value stays in the device.
void SetDeferredAmbient(GfxDevice& device)
{
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return;
    ColorRGBAf ambient = settings->GetAmbientSkyColor();
    if (GetActiveColorSpace() == 1)
        ambient = ColorRGBAf(GammaToLinearSpace(ambient.r), GammaToLinearSpace(ambient.g), GammaToLinearSpace(ambient.b), ambient.a);
    SetDeferredBuiltinVector(device, "ondrel_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
}

DrawPassApplyFunc SetDeferredLoopPassApplyFunction(DrawPassApplyFunc apply)
{
    // Returns the hook that was set before, so a caller can put it back afterwards.
    return std::exchange(g_GBufferDeferredPassApply, apply);
}

DeferredGBufferStencilHook SetDeferredGBufferStencilHook(DeferredGBufferStencilHook hook)
{
    return std::exchange(g_GBufferGBufferStencilHook, hook);
}

// Fills the table that decides which of the five targets exist. Slot 3, the emission buffer, is
// made only without HDR, because an HDR camera's own target takes that place. Slot 4 holds the
// shadowmask and is made only in mode 1.
void GetDeferredGBufferTargets(bool hdr, int shadowmaskMode, const GraphicsCaps& caps, DeferredGBufferTarget (&targets)[kDeferredGBufferTargetCount])
{
    const int wide = caps.supportsRenderTextureFormat[kGBufferRTFormatARGB2101010] ? kGBufferRTFormatARGB2101010 : kGBufferRTFormatARGB32;
    targets[0] = {10, kGBufferRTFormatARGB32, 0, true};
    targets[1] = {11, kGBufferRTFormatARGB32, 0, true};
    targets[2] = {12, wide, 1, true};
    targets[3] = {13, wide, 1, !hdr};
    targets[4] = {16, kGBufferRTFormatARGB32, 1, shadowmaskMode == 1};
}

// Mode 1 needs a fifth render target, so it requires a device limit above 4. With a limit of 8 the
// result is 1; with a limit of 4 it is 2, and DeferredClassify then sends lightmapped nodes to the
// forward path instead.
int DeferredShadowmaskMode(bool shadowmaskLights, int maxRenderTargets)
{
    if (!shadowmaskLights)
        return 0;
    return maxRenderTargets > 4 ? 1 : 2;
}

// Returns 0 for a node with a static or realtime lightmap, 2 for one that uses light probes and 1
// for one with neither. Lightmaps are tested first, so a lightmapped node gives 0 even if its
// probe bits are set.
int DeferredNodeLightingMode(const RenderNode& node)
{
    if (node.realtimeLightmapIndex < kGBufferNoStaticLightmap || node.lightmapIndex < kGBufferNoStaticLightmap)
        return 0;
    const uint32_t probes = (node.rendererFlags & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
    return probes != 0 ? 2 : 1;
}

// A node with only a realtime lightmap counts as unbaked: its mode is 0 and it has no static
// lightmap. A probe-lit node has mode 2 and does not.
bool IsDeferredNodeUnbaked(const RenderNode& node)
{
    return node.lightmapIndex >= kGBufferNoStaticLightmap && DeferredNodeLightingMode(node) < 2;
}

DeferredRenderLoop::DeferredRenderLoop(MemLabelId label) : AsyncCommandArg(label), items(label), forwardFlags(label), subShaders(label)
{
    for (int k = 0; k < 3; ++k)
    {
        // Inverted infinities let the first box grown replace both ends through plain min and max,
        // with no first-time flag.
        receiverMin[k] = std::numeric_limits<float>::infinity();
        receiverMax[k] = -std::numeric_limits<float>::infinity();
    }
    BuildLayerStencilTable(0, layerTable);
}

DeferredRenderLoopScratch::DeferredRenderLoopScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context)
    : ArgScratch(label, passContext, context)
{
    // The parameter hides the member of the same name, so "this->" is what reaches the job's own
    // context. The flag is off because the job sets the G-buffer stencil state itself after each
    // pass setup.
    this->passContext.applyStencilState = 0;
}

// Settles the path of each item. Call it only once the sort has finished, because forwardFlags and
// subShaders match items by position. An item kept for deferred gets a sub-shader index; one that
// leaves is appended to leftovers in sorted order. The leftovers list is not cleared here.
void DeferredClassify(DeferredRenderLoop& loop, uint32_t excludedLayers, float shadowDistance, dynamic_array<RenderQueueItem>& leftovers)
{
    const RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.queue;
    loop.forwardFlags.clear();
    loop.forwardFlags.resize_initialized(loop.items.size(), 0);
    loop.subShaders.clear();
    loop.subShaders.resize_initialized(loop.items.size(), kGBufferNoSubShader);
    const Matrix4x4f& view = context.worldToCamera;
    // Row 2 of the world-to-camera matrix is the camera's depth axis in world space. Its sign does
    // not matter, since only absolute values are used below.
    const Vector3f forward(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    uint32_t deferredLayers = 0;
    for (size_t i = 0; i < loop.items.size(); ++i)
    {
        const RenderQueueItem& item = loop.items[i];
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
        // An index already chosen on the item wins; the shader is asked for its deferred
        // sub-shader only when the item carries the 0xFFFF marker.
        int subShader = item.subShaderIndex != kGBufferNoSubShader ? item.subShaderIndex : -1;
        if (subShader < 0 && runtime != nullptr)
            subShader = runtime->GetRenderPathSubShader(kRenderPathDeferredShading);
        const Vector3f& e = node.worldBounds.m_Extent;
        // Half the depth of the bounding box along the view axis. With extent (1, 2, 3) and an
        // axis of (0, 0, -1) the reach is 3, so an item at view distance 12 starts at 9 and counts
        // as inside a shadow distance of 10.
        const float reach = e.x * std::fabs(forward.x) + e.y * std::fabs(forward.y) + e.z * std::fabs(forward.z);
        const bool inside = item.viewDistance - reach <= shadowDistance;
        const bool receiver = inside && (node.rendererFlags & RendererFlags::kReceiveShadowsBit) != 0;
        // No deferred sub-shader: the item goes forward. Its flag stays 0, but its subShaders
        // entry keeps the 0xFFFF marker, which is enough for the job to skip it.
        if (subShader < 0)
        {
            if (receiver)
            {
                // The receiver box covers only items leaving for the forward path; those kept for
                // deferred do not grow it.
                GBufferGrowBounds(loop, node.worldBounds);
                __atomic_store_n(&loop.receiversPresent, true, __ATOMIC_SEQ_CST);
            }
            leftovers.push_back(item);
            continue;
        }
        const bool lightmappedOrProbeLit = node.lightmapIndex < kGBufferNoStaticLightmap || DeferredNodeLightingMode(node) >= 2;
        // Two cases go forward despite having a deferred sub-shader: baked or probe lighting while
        // the main light mixes with lightmaps, and a lightmapped node when the shadowmask has no
        // render target to go to (mode 2).
        if ((lightmappedOrProbeLit && loop.mainLightMixesWithLightmaps) || (node.lightmapIndex != 0xFFFF && loop.shadowmaskMode == 2))
        {
            if (receiver)
            {
                GBufferGrowBounds(loop, node.worldBounds);
                __atomic_store_n(&loop.receiversPresent, true, __ATOMIC_SEQ_CST);
            }
            leftovers.push_back(item);
            loop.forwardFlags[i] = 1;
            continue;
        }
        loop.subShaders[i] = static_cast<uint16_t>(subShader);
        // The range check keeps the shift defined, since shifting a 32-bit value by a negative
        // count or by 32 or more is not.
        if (node.layer >= 0 && node.layer < 32)
            deferredLayers |= 1u << node.layer;
    }
    // Only layers that are both excluded by some light and used by a deferred item are handed to
    // the table. It must be built before the jobs, which look up each node's layer in it.
    BuildLayerStencilTable(deferredLayers & excludedLayers, loop.layerTable);
}

// Draws the deferred passes of the items from firstItem up to, but not including, lastItem.
// Neighbouring draws with the same state go into one batch, so the sort order decides how well
// they merge. The loop is read-only here; what changes lives in the scratch and the batcher.
void DeferredGBufferJob(DeferredRenderLoopScratch& scratch, const DeferredRenderLoop& loop)
{
    GfxDevice* device = GetGfxDevice();
    const RenderLoopContext& context = *loop.context;
    if (device == nullptr || context.queue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.queue;
    ShaderPassContext& passContext = scratch.passContext;
    DrawBatcher batcher;
    // Flag bit 2 is set by RenderDeferredShadingLoop when the build enables dynamic batching.
    batcher.Init(queue, (loop.flags & 2u) != 0, true, g_GBufferDeferredPassApply);
    // Scale 1 and offset 0 leave lightmap coordinates unchanged until something sets other values.
    GBufferSetBuiltinVector(*device, "ondrel_LightmapST", Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    GBufferSetBuiltinVector(*device, "ondrel_DynamicLightmapST", Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    LODFadeStateCache lodFade;
    lodFade.Init(&batcher);

    // Holds what decides whether a draw can join the current batch. State set up per batch that
    // varies between nodes needs a field or bit here, or nodes would be drawn with their
    // neighbour's state.
    struct Key
    {
        const SharedMaterialData* material;
        const void* pass;
        uint32_t word;
        uint32_t lightmaps;
        int reference;
    } last{};
    bool haveKey = false;
    for (uint32_t i = scratch.firstItem; i < scratch.lastItem; ++i)
    {
        // Either test alone marks an item that DeferredClassify sent to the forward path or could
        // not place.
        if (loop.forwardFlags[i] != 0 || loop.subShaders[i] == kGBufferNoSubShader)
            continue;
        const RenderQueueItem& item = loop.items[i];
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        const RuntimeShader* runtime = item.shader->GetRuntimeShaderConst();
        const SubShader* sub = runtime != nullptr ? runtime->GetSubShader(loop.subShaders[i]) : nullptr;
        if (sub == nullptr)
            continue;
        lodFade.Apply(node.lodFade);
        SharedMaterialData* material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
        const bool unbaked = IsDeferredNodeUnbaked(node);
        const uint32_t layerValue = LayerStencilValue(loop.layerTable, node.layer);
        // A sub-shader may have several passes with the deferred light mode, and each of them is
        // drawn; passes with other light modes are skipped.
        for (int p = 0; p < sub->GetPassCount(); ++p)
        {
            ShaderPass* pass = const_cast<ShaderPass*>(sub->GetPass(p));
            if (pass == nullptr || pass->GetLightMode() != kPassLightModeDeferred)
                continue;
            bool disabled = false;
            // A material can switch a pass type off by tag; one match is enough. With no material,
            // nothing is disabled.
            if (material != nullptr)
                for (int32_t tag : material->disabledPasses)
                    disabled = disabled || tag == g_ShaderPassTypeTags[kPassLightModeDeferred];
            if (disabled)
                continue;
            const int reference = DeferredObjectStencilReference(unbaked, layerValue, 0);
            // The word packs the sub-shader in bits 0 to 14, the transform's bit 2 in bit 15, a
            // non-zero fade in bit 16 and a negative fade in bit 17. Sub-shader 1 with
            // transformType 4 and fade -0.5 gives 0x38001. The lightmap field puts the static
            // index in the high half and the realtime one in the low half, so 3 and 0xFFFF give
            // 0x0003FFFF.
            Key key{material, pass,
                (loop.subShaders[i] & 0x7FFFu) | (((node.transformType >> 2) & 1u) << 15) | (node.lodFade != 0.0f ? 1u << 16 : 0u) |
                    (node.lodFade < 0.0f ? 1u << 17 : 0u),
                (static_cast<uint32_t>(node.lightmapIndex) << 16) | node.realtimeLightmapIndex, reference};
            const bool changed = !haveKey || key.material != last.material || key.pass != last.pass || key.word != last.word ||
                                 key.lightmaps != last.lightmaps || key.reference != last.reference;
            if (changed)
            {
                // Entries already added belong to the old state, so they have to be flushed before
                // the keywords, transform sign or pass change.
                batcher.Flush();
                last = key;
                haveKey = true;
                SetLODFadeKeywordState(passContext, node.lodFade < 0.0f ? -1 : (node.lodFade > 0.0f ? 1 : 0));
                SetWorldTransformSign(*device, (node.transformType & 4u) != 0);
                // A node that is not unbaked loses bit 1 of its batching key: 7 becomes 5.
                const uint32_t batchingKey = unbaked ? node.batchingKey : (node.batchingKey & ~2u);
                batcher.SetupPass(passContext, material, item.shader, pass, p, batchingKey, false, nullptr);
                // The material's own stencil reference joins the G-buffer's bits.
                const int stencilReference = reference | device->GetDefaultStencilRef();
                // Must follow SetupPass, so that the loop's stencil state is the one in force when
                // the batch is drawn.
                device->SetStencilState(loop.gbufferStencil, stencilReference);
                // Runs once per state change, not once per object: it gets the first node of the
                // batch.
                if (g_GBufferGBufferStencilHook != nullptr)
                    g_GBufferGBufferStencilHook(item.nodeIndex, stencilReference);
            }
            batcher.Add(BatchEntry{static_cast<uint32_t>(item.nodeIndex), item.subMeshIndex});
        }
    }
    // No flush follows the loop, so the last batch is left to this call.
    batcher.EndJob(passContext);
}

// Draws one material pass over a unit quad and puts the three matrices back afterwards. They are
// restored even if the quad cannot be filled or SetPass returns -1, in which case nothing is
// drawn.
void DrawDeferredFullScreenPass(GfxDevice& device, Material& material, int pass, ShaderPassContext& passContext)
{
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    GLImmediate::LoadOrtho();
    device.SetWorldMatrix(MathConstants::Identity4x4());
    if (GraphicsHelper::FillBlitQuad(device, false, Rectf{0.0f, 0.0f, 1.0f, 1.0f}))
    {
        const int channels = material.SetPass(pass, passContext, 0);
        if (channels != -1)
            GraphicsHelper::DrawBlitQuad(device, static_cast<uint32_t>(channels));
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

// Copies depth into a texture on the two OpenGL renderers only; on others the outputs stay
// untouched and the caller uses the camera target instead. The source is the depth surface active
// at the moment of the call, so the G-buffer's depth must still be bound.
void ResolveDeferredDepth(Camera& camera, DeferredLoopOutputs& outputs)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const int renderer = device->GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Without a target texture there is no depth format to copy, so 2 is used.
    const int depthFormat = target != nullptr ? target->GetDepthFormat() : 2;
    RenderTexture* depth = GBufferBuiltinTemporary(camera, kGBufferDeferredDepthType, "Deferred Depth", depthFormat, kGBufferRTFormatDepth, 0x4, 1);
    if (depth == nullptr)
        return;
    // A texture without a depth surface of its own receives the copy in its colour surface.
    device->ResolveDepthIntoTexture(device->GetActiveRenderDepthSurface(), depth->m_DepthSurface != nullptr ? depth->m_DepthSurface : depth->m_ColorSurface);
    outputs.depthTexture = depth;
    outputs.depthTextureProduced = true;
}

// Combines depth and normals into one texture with a full-screen pass and publishes it under both
// global names. It leaves that texture as the active target, so the caller has to bind its own
// again.
RenderTexture* CreateCameraDepthNormals(Camera& camera, ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    // The lookup by id gives null for a fresh slot or a material that no longer exists, and the
    // material is then made again and its new id stored.
    Material* material = dynamic_cast<Material*>(Object::IDToPointer(g_GBufferCombineDepthNormalsMaterialID));
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateMaterial(*shader, kBuiltinMaterialHideFlags);
        g_GBufferCombineDepthNormalsMaterialID = material != nullptr ? material->GetInstanceID() : 0;
        if (material == nullptr)
            return nullptr;
    }
    RenderTexture* texture = GBufferBuiltinTemporary(camera, kGBufferDepthNormalsType, "Camera DepthNormals", 0, kGBufferRTFormatARGB32, 0, 1);
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    device->Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    DrawDeferredFullScreenPass(*device, *material, 0, passContext);
    GBufferSetGlobalTexture(passContext, kSLPropCameraDepthNormalsTexture, texture);
    GBufferSetGlobalTexture(passContext, kSLPropLastCameraDepthNormalsTexture, texture);
    return texture;
}

// Adds the forward items' depth to the G-buffer depth, so that what reads depth before the forward
// path runs also finds them. If the camera wants a depth texture, the whole leftovers list is
// drawn; otherwise only shadow receivers with a forward sub-shader are.
void RenderLeftoverReceiverDepth(Camera& camera, RenderLoopContext& context, const dynamic_array<RenderQueueItem>& leftovers,
    RenderTexture* target0, RenderSurfaceBase* depth, const ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || context.queue == nullptr)
        return;
    dynamic_array<RenderQueueItem> receivers(kMemTempAlloc);
    if ((camera.GetDepthTextureMode() & kDepthTextureDepth) == 0)
    {
        for (const RenderQueueItem& item : leftovers)
        {
            const RenderNode& node = context.queue->GetNode(static_cast<size_t>(item.nodeIndex));
            const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
            if ((node.rendererFlags & RendererFlags::kReceiveShadowsBit) != 0 && runtime != nullptr &&
                runtime->GetRenderPathSubShader(kRenderPathForward) >= 0)
                receivers.push_back(item);
        }
        // Returning before the targets are bound leaves the current ones active.
        if (receivers.empty())
            return;
    }
    else
        receivers.assign(leftovers.begin(), leftovers.end());
    RenderSurfaceBase* colors[1] = {target0 != nullptr ? target0->m_ColorSurface : nullptr};
    RenderTexture* textures[1] = {target0};
    RenderTexture::SetActiveMRT(1, colors, depth, textures, 0, -1, 0, kRTActivateKeepViewport);
    RenderDepthPassFromItems(receivers, context.sharedRendererData, ReplacementSelector{}, false, passContext);
}

// Runs the whole deferred stage for one camera. Outputs are reset first, so an early return leaves
// them at their defaults. Both the full run and the exit for missing targets release the loop,
// turn applyStencilState back on and restore the keywords; a new exit after the loop is allocated
// must do the same.
void RenderDeferredShadingLoop(RenderLoopContext& context, const dynamic_array<RenderQueueItem>& opaque,
    dynamic_array<RenderQueueItem>& leftovers, CullResults& results, DeferredLoopOutputs& outputs)
{
    outputs = DeferredLoopOutputs();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* shared = GetSharedPassContext();
    if (device == nullptr || context.queue == nullptr || context.camera == nullptr || shared == nullptr)
        return;
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *shared;
    const ShaderKeywordSet savedKeywords = passContext.keywords;

    // Two passes are required because the final copy to the camera target uses pass 1.
    Material* material = GBufferPrepareSetting(GraphicsSettings::kBuiltinDeferred, g_GBufferDeferredMaterialID, 2);
    if (material == nullptr)
        return;

    DeferredRenderLoop* loop = ONDREL_NEW(DeferredRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
    loop->context = &context;
    loop->flags = BuildEnablesDynamicBatching() ? 2u : 0u;
    // A copy, so sorting does not reorder the caller's queue.
    loop->items.assign(opaque.begin(), opaque.end());
    RenderQueueSortContext sortContext;
    // The sort works through raw pointers into the items, so that array must not be resized or
    // freed until the fence has been synced.
    sortContext.items = loop->items.data();
    sortContext.nodes = context.queue->GetNodes();
    sortContext.distanceBuckets = UsesDistanceBuckets(camera.GetState().m_OpaqueSortMode);
    JobFence sorted;
    if (loop->items.size() > 1)
        sorted = ScheduleSortRenderQueueItems(loop->items.data(), loop->items.data() + loop->items.size(), sortContext);

    const ActiveLights& lights = results.visibleLights;
    const GraphicsCaps& caps = GetGraphicsCaps();
    loop->shadowmaskMode = DeferredShadowmaskMode(lights.m_DirectionalShadowMask || lights.m_LocalShadowMask, caps.maxMRTs);
    loop->mainLightMixesWithLightmaps = lights.m_HasMainLight && !lights.m_Lights.empty() && lights.m_Lights[0].bakedKind == 1;

    // Shadow fade and ambient.
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    const Vector4f fade = DeferredShadowFade(camera);
    SetDeferredAmbient(*device);

    // Classification stores its results by item position, so the order has to be final first.
    SyncFence(sorted);
    DeferredClassify(*loop, ExcludedLayerMask(lights), shadowDistance, leftovers);

    // Reflections come from the probes' pass, when its material is there.
    Material* reflections = GBufferPrepareSetting(GraphicsSettings::kBuiltinDeferredReflections, g_GBufferReflectionsMaterialID, 1);
    if (reflections != nullptr)
        loop->flags |= 1u;
    passContext.applyStencilState = 0;
    // The G-buffer and reflection passes see 1 in z and w; the real ramp is written just before
    // the lights are drawn.
    GBufferSetBuiltinVector(*device, "ondrel_LightmapFade", Vector4f(fade.x, fade.y, 1.0f, 1.0f));

    // The G-buffer.
    device->SetOddNegativeScale(false);
    GfxStencilState gbufferStencil;
    gbufferStencil.stencilEnable = 1;
    gbufferStencil.readMask = 0xFF;
    // 0xCF leaves stencil bits 4 and 5 as they were. The reference is written wherever the depth
    // test passes, while a depth failure keeps the old value, so a hidden surface cannot overwrite
    // the bits of the visible one.
    gbufferStencil.writeMask = 0xCF;
    gbufferStencil.functionFront = gbufferStencil.functionBack = kGBufferCompareAlways;
    gbufferStencil.passFront = gbufferStencil.passBack = kGBufferStencilReplace;
    gbufferStencil.failFront = gbufferStencil.failBack = kGBufferStencilKeep;
    gbufferStencil.zFailFront = gbufferStencil.zFailBack = kGBufferStencilKeep;
    loop->gbufferStencil = device->CreateStencilState(gbufferStencil);

    const bool hdr = camera.GetUsingHDR();
    DeferredGBufferTarget layout[kDeferredGBufferTargetCount];
    GetDeferredGBufferTargets(hdr, loop->shadowmaskMode, caps, layout);
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The G-buffer asks for dynamic scaling only when the camera's target was created with it and
    // the device supports it, so the two scale alike.
    const uint32_t creation = target != nullptr && (target->GetCreationFlags() & kGBufferDynamicScaleFlag) != 0 && caps.hasDynamicResolution
                                  ? kGBufferDynamicScaleFlag : 0u;
    static const char* const kGBufferName = "Deferred GBuffer";
    RenderTexture* gbuffer[kDeferredGBufferTargetCount] = {};
    for (int t = 0; t < kDeferredGBufferTargetCount; ++t)
        if (layout[t].present)
            gbuffer[t] = GBufferBuiltinTemporary(camera, layout[t].builtinType, kGBufferName, 0, layout[t].colorFormat, creation, layout[t].readWrite);
    // Without its targets (no camera stack, or a pool that cannot make them) nothing can be drawn.
    if (gbuffer[0] == nullptr || gbuffer[1] == nullptr || gbuffer[2] == nullptr || (!hdr && gbuffer[3] == nullptr))
    {
        // The stencil flag and the loop were changed above, so they are undone here; the leftovers
        // list is already filled.
        device->ReleaseAsyncCommandArg(loop);
        passContext.applyStencilState = 1;
        passContext.keywords = savedKeywords;
        return;
    }
    // Explicit target buffers come first, then the target texture's depth, then the back buffer's.
    // The same surface serves the G-buffer, lights and final pass, which keeps the stencil bits
    // available throughout.
    RenderSurfaceBase* depth = camera.HasExplicitTargetBuffers() && camera.GetTargetDepthBuffer() != nullptr ? camera.GetTargetDepthBuffer()
                               : target != nullptr ? target->m_DepthSurface : device->GetBackBufferDepthSurface();
    if (hdr)
    {
        // With HDR this target becomes the emission buffer, so it gets the camera's own clear
        // here; the clear to zero below leaves it out.
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        camera.Clear();
    }
    // In this case the clear below touches colour alone, so depth and stencil drawn earlier are
    // kept.
    const bool colourOnly = camera.GetClearFlags() == 4;
    if (gbuffer[4] != nullptr)
    {
        RenderTexture::SetActive(gbuffer[4], 0, -1, 0, 0);
        // The shadowmask starts at white while the other targets start at zero, so it needs its
        // own clear.
        device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    }
    // Targets 0-3 (the ones made here) with the G-buffer depth.
    RenderSurfaceBase* colors[kDeferredGBufferTargetCount] = {};
    RenderTexture* textures[kDeferredGBufferTargetCount] = {};
    int count = 0;
    for (int t = 0; t < 4; ++t)
        if (gbuffer[t] != nullptr)
        {
            colors[count] = gbuffer[t]->m_ColorSurface;
            textures[count++] = gbuffer[t];
        }
    RenderTexture::SetActiveMRT(count, colors, depth, textures, 0, -1, 0, colourOnly ? 5u : 13u);
    device->Clear(colourOnly ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Now every target: with an HDR camera its own target is the emission buffer.
    count = 0;
    // Rebuilds the list from the start and packs it without gaps. With HDR and shadowmask mode 1
    // it holds slots 0, 1, 2, the camera target and slot 4, five in all; in modes 0 and 2 there
    // are four. A null HDR target is still counted, since it means the back buffer.
    for (int t = 0; t < kDeferredGBufferTargetCount; ++t)
    {
        RenderTexture* texture = gbuffer[t];
        if (t == 3 && hdr)
            texture = target;
        if (texture == nullptr && !(t == 3 && hdr))
            continue;
        colors[count] = texture != nullptr ? texture->m_ColorSurface : device->GetBackBufferColorSurface();
        textures[count++] = texture;
    }
    RenderTexture::SetActiveMRT(count, colors, depth, textures, 0, -1, 0, kRTActivateKeepViewport);
    device->SetViewMatrix(context.worldToCamera);
    RenderCameraCommandBuffers(camera, 4, passContext);
    const uint32_t itemCount = static_cast<uint32_t>(loop->items.size());
    JobFence none;
    // With no items the jobs are skipped, but the targets are still cleared and both sets of
    // command buffers run.
    if (itemCount > 0)
        RunRenderLoopJobs(*device, itemCount, &GBufferMakeDeferredScratch, loop, passContext, &context, &GBufferRunDeferredJob, *loop, none);
    RenderCameraCommandBuffers(camera, 5, passContext);

    // The lights and the depth they read.
    if (!GBufferIsEmptyBounds(loop->receiverMin, loop->receiverMax))
        for (int k = 0; k < 3; ++k)
        {
            // Widens the box slightly on each side, so 3 to 7 becomes 2.99 to 7.01. An empty box
            // is left out, as it has no real corners.
            loop->receiverMin[k] -= 0.01f;
            loop->receiverMax[k] += 0.01f;
        }
    DeferredLightList list;
    BuildDeferredLightList(list, lights, nullptr);
    if (caps.hasNativeDepthTexture && (results.mainLightShadows || (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0))
    {
        RenderLeftoverReceiverDepth(camera, context, leftovers, gbuffer[0], depth, passContext);
        // The depth pass bound G-buffer target 0, so an HDR camera's target is made active again.
        if (hdr)
            RenderTexture::SetActive(target, 0, -1, 0, 0);
    }
    // Comes after the leftovers' depth, so that the copy includes them.
    ResolveDeferredDepth(camera, outputs);
    if (caps.hasNativeDepthTexture)
    {
        // Without a copy, shaders read depth through the camera's own target.
        RenderTexture* depthTexture = outputs.depthTexture != nullptr ? outputs.depthTexture : target;
        GBufferSetGlobalTexture(passContext, kSLPropCameraDepthTexture, depthTexture);
        GBufferSetGlobalTexture(passContext, kSLPropLastCameraDepthTexture, depthTexture);
    }
    const LoopPropertyNames& names = GetLoopPropertyNames();
    for (int t = 0; t < kDeferredGBufferTargetCount; ++t)
        if (gbuffer[t] != nullptr)
            GBufferSetGlobalTexture(passContext, names.cameraGBufferTexture[t], gbuffer[t]);

    if (reflections != nullptr)
    {
        DeferredReflectionsSetup reflectionsSetup;
        reflectionsSetup.camera = &camera;
        reflectionsSetup.material = reflections;
        reflectionsSetup.depth = depth;
        reflectionsSetup.emission = hdr ? target : gbuffer[3];
        reflectionsSetup.creationFlags = creation;
        reflectionsSetup.hdr = hdr;
        // A named empty list, so that the reference below has something to bind to when there is
        // no shared renderer data.
        const dynamic_array<VisibleReflectionProbe> noProbes(kMemTempAlloc);
        const dynamic_array<VisibleReflectionProbe>& probes =
            context.sharedRendererData != nullptr ? context.sharedRendererData->reflectionProbes : noProbes;
        RenderTexture* reflected = RenderDeferredReflections(reflectionsSetup, probes, passContext);
        CombineDeferredReflections(reflectionsSetup, reflected, passContext);
    }
    GBufferSetBuiltinVector(*device, "ondrel_LightmapFade", fade);
    DeferredLightsSetup setup;
    setup.camera = &camera;
    setup.material = material;
    setup.emission = hdr ? target : gbuffer[3];
    // An HDR camera without a target texture has no emission texture, so the back buffer's colour
    // surface is used.
    setup.emissionColor = setup.emission != nullptr ? setup.emission->m_ColorSurface : device->GetBackBufferColorSurface();
    setup.depth = depth;
    setup.normals = gbuffer[2];
    // Points into the loop, so the loop must outlive the light drawing.
    setup.layerTable = &loop->layerTable;
    setup.lightmapFade = fade;
    setup.hdr = hdr;
    setup.shadowmaskMode = loop->shadowmaskMode;
    setup.results = &results;
    RenderDeferredLights(setup, list, passContext);
    passContext.applyStencilState = 1;

    if (hdr)
    {
        RenderCameraCommandBuffers(camera, 8, passContext);
        RenderCameraCommandBuffers(camera, 9, passContext);
    }
    else
    {
        // The final pass: the emission buffer into the camera target.
        device->SetOddNegativeScale(false);
        RenderSurfaceBase* finalColor[1] = {target != nullptr ? target->m_ColorSurface : device->GetBackBufferColorSurface()};
        RenderTexture* finalTexture[1] = {target};
        RenderTexture::SetActiveMRT(1, finalColor, depth, finalTexture, 0, -1, 0, 0);
        // Wireframe would turn the full-screen quad into lines, so it is off for the copy and
        // restored afterwards.
        const bool wireframe = device->GetWireframe();
        device->SetWireframe(false);
        // 128 is stencil bit 7, one of the bits that the G-buffer's write mask 0xCF lets through.
        passContext.properties.SetFloat(names.stencilNonBackground, 128.0f, 0);
        // Colour only: the depth and stencil are the G-buffer's, which the final pass, the skybox
        // and the forward leftovers still test against.
        camera.Clear(true);
        Texture* emission = gbuffer[3] != nullptr ? static_cast<Texture*>(gbuffer[3]) : static_cast<Texture*>(GetBuiltinWhiteTexture());
        GBufferSetGlobalTexture(passContext, names.lightBuffer, emission);
        RenderCameraCommandBuffers(camera, 8, passContext);
        DrawDeferredFullScreenPass(*device, *material, 1, passContext);
        RenderCameraCommandBuffers(camera, 9, passContext);
        device->SetWireframe(wireframe);
    }
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
        outputs.depthNormalsTexture = CreateCameraDepthNormals(camera, passContext);

    // The depth-normals pass may have left its own texture active, so the camera target is bound
    // again for whatever draws next.
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Done last, because the lights and the final pass still need the stencil the G-buffer wrote.
    if (camera.GetState().m_ClearStencilAfterLightingPass)
        device->Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device->SetViewMatrix(context.worldToCamera);
    device->SetOddNegativeScale(false);
    SetWorldTransformSign(*device, false);
    ReleaseDeferredLightList(list);
    // Nothing after this may touch the loop, including the layer table the lights setup points to.
    device->ReleaseAsyncCommandArg(loop);
    passContext.keywords = savedKeywords;
}
