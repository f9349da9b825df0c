/*
 * Draws a camera's opaque items with deferred lighting that visits the geometry twice.
 * RenderLegacyDeferredLighting sorts a copy of the items, then runs the normals and specular pass,
 * depth preparation, the light pass and the final pass, in that order because each reads what
 * earlier ones produced. LegacyDeferredContext carries the items, layer stencil table and shadow
 * receiver bounds between the steps. Both batched geometry passes pick subshaders through the same
 * helper, so an item handed to the leftovers by the first is skipped by the second.
 */
#include "Runtime/Camera/RenderLoops/LegacyDeferredLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// Passed as it stands, null included, to the Init of the batchers in this code.
DrawPassApplyFunc g_LegacyLegacyPassApply = nullptr;
LegacyDeferredStencilHook g_LegacyLegacyStencilHook = nullptr;

// Marks an item whose subshader has not been chosen yet; real indices must stay below it.
constexpr uint16_t kLegacyNoSubShader = 0xFFFFu;
constexpr int kLegacyNormalsSpecType = 7;
constexpr int kLegacyBasePassDepthType = 6;
constexpr uint8_t kLegacyCompareAlways = 8;
constexpr uint8_t kLegacyStencilKeep = 0;
constexpr uint8_t kLegacyStencilReplace = 2;

// Uses the index stored in the item, or else asks the shader for its deferred lighting subshader.
// Without a shader or runtime shader it returns -1, so callers test for a negative index before
// fetching the subshader.
int LegacyLegacySubShader(const RenderQueueItem& item)
{
    if (item.subShaderIndex != kLegacyNoSubShader)
        return item.subShaderIndex;
    const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
    return runtime != nullptr ? runtime->GetRenderPathSubShader(kRenderPathDeferredLighting) : -1;
}

// Looks for the light mode's tag in the material's disabled list. A null material disables
// nothing. The light mode indexes the tag table directly, so it must be a valid entry.
bool LegacyPassDisabled(const SharedMaterialData* material, int lightMode)
{
    if (material == nullptr)
        return false;
    for (int32_t tag : material->disabledPasses)
        if (tag == g_ShaderPassTypeTags[lightMode])
            return true;
    return false;
}

// Packs the state that must break a batch: bit 15 for a flipped transform, bit 16 for any LOD
// fade, bit 17 for a negative one. Transform type 4 with fade -0.5 gives 0x38000. Callers OR the
// subshader index into the low bits, so it has to stay below 0x8000. The amount of fade is left
// out; the LOD fade cache handles it per item.
uint32_t LegacyKeyBits(const RenderNode& node)
{
    return (((node.transformType >> 2) & 1u) << 15) | (node.lodFade != 0.0f ? 1u << 16 : 0u) | (node.lodFade < 0.0f ? 1u << 17 : 0u);
}

// Widens the receiver box to contain these bounds. The box starts inverted, at plus and minus
// infinity, so the first call sets it exactly; with no receiver the minimum stays above the
// maximum.
void LegacyGrowBounds(LegacyDeferredContext& loop, const AABB& bounds)
{
    const Vector3f lo = bounds.m_Center - bounds.m_Extent, hi = bounds.m_Center + bounds.m_Extent;
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k)
    {
        loop.receiverMin[k] = std::min(loop.receiverMin[k], l[k]);
        loop.receiverMax[k] = std::max(loop.receiverMax[k], h[k]);
    }
}

// Depth that the geometry and light passes share: the camera target's own, or the back buffer's
// when the camera has no target texture.
RenderSurfaceBase* LegacyTargetDepth(Camera& camera)
{
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (target != nullptr)
        return target->m_DepthSurface;
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetBackBufferDepthSurface() : nullptr;
}
} // namespace

// Returns the function it replaces, so a caller can put that one back afterwards.
DrawPassApplyFunc SetLegacyDeferredPassApplyFunction(DrawPassApplyFunc apply)
{
    return std::exchange(g_LegacyLegacyPassApply, apply);
}

// Swaps in the same way as the pass apply function; null turns the calls off.
LegacyDeferredStencilHook SetLegacyDeferredStencilHook(LegacyDeferredStencilHook hook)
{
    return std::exchange(g_LegacyLegacyStencilHook, hook);
}

// Draws the PREPASSBASE passes into the normals and specular texture and, in the same walk over
// the items, collects leftovers, receiver bounds and stencil values. The layer stencil table must
// be filled before this runs.
RenderTexture* RenderNormalsSpecularPass(LegacyDeferredContext& loop, dynamic_array<RenderQueueItem>& leftovers)
{
    GfxDevice& device = *GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *GetSharedPassContext();
    device.SetOddNegativeScale(false);
    GfxStencilState state;
    // Visible pixels take the reference value, while pixels failing the depth test keep what they
    // had. The write mask 0xCF leaves bits 4 and 5 (0x30) untouched.
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = 0xCF;
    state.functionFront = state.functionBack = kLegacyCompareAlways;
    state.passFront = state.passBack = kLegacyStencilReplace;
    state.failFront = state.failBack = state.zFailFront = state.zFailBack = kLegacyStencilKeep;
    const DeviceStencilState* stencil = device.CreateStencilState(state);
    RenderTexture* texture = GetDeferredBuiltinTexture(camera, kLegacyNormalsSpecType, "Deferred NormalsSpec", 0, 0, 0, 0);
    const bool colourOnly = camera.GetClearFlags() == 4;
    RenderSurfaceBase* colors[1] = {texture != nullptr ? texture->m_ColorSurface : nullptr};
    RenderTexture* textures[1] = {texture};
    RenderTexture::SetActiveMRT(1, colors, LegacyTargetDepth(camera), textures, 0, -1, device.GetSinglePassStereo() >= 2 ? -1 : 0, colourOnly ? 4u : 12u);
    // In the colour-only case the target's existing depth and stencil are kept, so this geometry
    // is tested against them.
    device.Clear(colourOnly ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    RenderCameraCommandBuffers(camera, 4, passContext);

    const RenderNodeQueue& queue = *context.queue;
    // A guess to limit reallocations: 1600 items reserve room for 100. The list grows past it when
    // needed, and entries already in it are kept.
    leftovers.reserve(loop.items->size() / 16);
    loop.leftoverReceivesShadows = false;
    DrawBatcher batcher;
    batcher.Init(queue, false, true, g_LegacyLegacyPassApply);
    LODFadeStateCache lodFade;
    lodFade.Init(&batcher);
    const QualitySettings* quality = GetQualitySettingsIfExists();
    // Without quality settings the shadow distance is 0.
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    const Matrix4x4f& view = context.worldToCamera;
    // Third row of the view matrix: the camera's depth axis expressed in world space, used to
    // measure how deep a box reaches.
    const Vector3f f(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    struct Key
    {
        const SharedMaterialData* material;
        const void* pass;
        uint32_t word;
        uint32_t lightmaps;
        int reference;
    } last{};
    bool haveKey = false;
    for (const RenderQueueItem& item : *loop.items)
    {
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        bool inside = true;
        if (item.viewDistance > shadowDistance)
        {
            const Vector3f& e = node.worldBounds.m_Extent;
            // An item whose centre is too far may still reach into shadow range, so its box's half
            // depth along the view axis is subtracted. With the axis along z, a view distance of
            // 103, a z extent of 5 and a shadow distance of 100, the near side is at 98 and the
            // item counts.
            inside = item.viewDistance - (std::fabs(f.x) * e.x + std::fabs(f.y) * e.y + std::fabs(f.z) * e.z) <= shadowDistance;
        }
        const bool receiver = inside && (node.rendererFlags & RendererFlags::kReceiveShadowsBit) != 0;
        const int subShader = LegacyLegacySubShader(item);
        const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
        const SubShader* sub = subShader >= 0 && runtime != nullptr ? runtime->GetSubShader(subShader) : nullptr;
        if (sub == nullptr)
        {
            // A leftover still grows the bounds here, because it never reaches the pass loop
            // below.
            if (receiver)
            {
                LegacyGrowBounds(loop, node.worldBounds);
                loop.leftoverReceivesShadows = true;
            }
            leftovers.push_back(item);
            continue;
        }
        // Applied outside the key test, since two items with fades 0.3 and 0.6 have equal key
        // bits.
        lodFade.Apply(node.lodFade);
        const bool unbaked = IsDeferredNodeUnbaked(node);
        const uint32_t batchingKey = DeferredNodeLightingMode(node) >= 2 ? node.batchingKey : (node.batchingKey & ~2u);
        SharedMaterialData* material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
        for (int p = 0; p < sub->GetPassCount(); ++p)
        {
            ShaderPass* pass = const_cast<ShaderPass*>(sub->GetPass(p));
            if (pass == nullptr || pass->GetLightMode() != kPassLightModePrePassBase || LegacyPassDisabled(material, kPassLightModePrePassBase))
                continue;
            // Built from whether the node is unbaked and from its layer, the two things the light
            // pass later tests per pixel. It is part of the key because a batch is drawn with a
            // single reference.
            const int reference = LegacyDeferredStencilReference(unbaked, LayerStencilValue(loop.layerTable, node.layer));
            // Lightmap index 2 with realtime index 5 packs to 0x00020005, so a change in either
            // starts a new batch.
            const Key key{material, pass, static_cast<uint32_t>(subShader) | LegacyKeyBits(node),
                (static_cast<uint32_t>(node.lightmapIndex) << 16) | node.realtimeLightmapIndex, reference};
            if (!haveKey || key.material != last.material || key.pass != last.pass || key.word != last.word || key.lightmaps != last.lightmaps ||
                key.reference != last.reference)
            {
                // Queued entries must be drawn before any state changes, or they would be drawn
                // with the next key's material and stencil reference.
                batcher.Flush();
                last = key;
                haveKey = true;
                SetLODFadeKeywordState(passContext, node.lodFade < 0.0f ? -1 : (node.lodFade > 0.0f ? 1 : 0));
                SetWorldTransformSign(device, (node.transformType & 4u) != 0);
                batcher.SetupPass(passContext, material, item.shader, pass, p, batchingKey, false, nullptr);
                // The device's default reference bits are merged in, so they remain set in what
                // this pass writes.
                const int stencilReference = reference | device.GetDefaultStencilRef();
                device.SetStencilState(stencil, stencilReference);
                // Called once per state change, with the first item that uses it, not once per
                // item.
                if (g_LegacyLegacyStencilHook != nullptr)
                    g_LegacyLegacyStencilHook(item.nodeIndex, stencilReference);
            }
            // A second matching pass adds the same box again, which changes nothing.
            if (receiver)
                LegacyGrowBounds(loop, node.worldBounds);
            batcher.Add(BatchEntry{static_cast<uint32_t>(item.nodeIndex), item.subMeshIndex});
        }
    }
    // The last batch is still queued when the loop ends, and it has to be drawn before the event 5
    // command buffers run.
    batcher.Flush();
    // Batched draws may leave instancing on, and the pass context is shared with the light pass
    // and later draws.
    passContext.keywords.Disable(kKeywordInstancingOn);
    RenderCameraCommandBuffers(camera, 5, passContext);
    return texture;
}

// Draws the PREPASSBASE passes a second time, into a texture of their own that supplies depth on
// OpenGL ES 2.0. Items are drawn one at a time, so there is no key to compare and state is set on
// the device per item.
RenderTexture* RenderBasePassDepth(LegacyDeferredContext& loop)
{
    GfxDevice& device = *GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *GetSharedPassContext();
    RenderTexture* texture = GetDeferredBuiltinTexture(camera, kLegacyBasePassDepthType, "Deferred BasePassDepth", 2, 1, 0, 0);
    // On null the caller keeps the depth texture it had already chosen.
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    const RenderNodeQueue& queue = *context.queue;
    for (const RenderQueueItem& item : *loop.items)
    {
        const int subShader = LegacyLegacySubShader(item);
        const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
        const SubShader* sub = subShader >= 0 && runtime != nullptr ? runtime->GetSubShader(subShader) : nullptr;
        // Leftovers are not part of this depth texture.
        if (sub == nullptr)
            continue;
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        SharedMaterialData* material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
        SetLODFadeOnDevice(device, passContext, node.lodFade);
        SetWorldTransformSign(device, (node.transformType & 4u) != 0);
        DrawBatcher batcher;
        batcher.Init(queue, false, false, g_LegacyLegacyPassApply);
        for (int p = 0; p < sub->GetPassCount(); ++p)
        {
            ShaderPass* pass = const_cast<ShaderPass*>(sub->GetPass(p));
            if (pass != nullptr && pass->GetLightMode() == kPassLightModePrePassBase)
                batcher.DrawNode(passContext, material, item.shader, pass, p, nullptr, static_cast<uint32_t>(item.nodeIndex), item.subMeshIndex,
                    false);
        }
    }
    return texture;
}

// Draws the same items again with their PREPASSFINAL passes into the camera target, reading the
// accumulated light instead of computing it per object.
void RenderLegacyFinalPass(LegacyDeferredContext& loop, RenderTexture* lightBuffer, bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *GetSharedPassContext();
    device.SetOddNegativeScale(false);
    // The earlier passes bound other colour targets, so the camera's target has to be bound before
    // the clear and the event 8 command buffers.
    RenderTexture::SetActive(camera.GetCurrentTargetTexture(), 0, -1, device.GetSinglePassStereo() >= 2 ? -1 : 0, 0);
    camera.Clear();
    const LoopPropertyNames& names = GetLoopPropertyNames();
    // Without a light buffer, a built-in texture gives the matching no-light value: black for HDR,
    // white otherwise.
    Texture* light = lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer)
                     : hdr                  ? static_cast<Texture*>(GetBuiltinBlackTexture())
                                            : static_cast<Texture*>(GetBuiltinWhiteTexture());
    passContext.properties.SetTextureWithScaleOffset(FastTexturePropertyName(names.lightBuffer), light, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    RenderCameraCommandBuffers(camera, 8, passContext);
    const RenderNodeQueue& queue = *context.queue;
    DrawBatcher batcher;
    batcher.Init(queue, false, true, g_LegacyLegacyPassApply);
    LODFadeStateCache lodFade;
    lodFade.Init(&batcher);
    // Unlike the normals pass key it has no stencil reference, as this pass sets none.
    struct Key
    {
        const SharedMaterialData* material;
        const void* pass;
        uint32_t word;
        uint32_t lightmaps;
    } last{};
    bool haveKey = false;
    for (const RenderQueueItem& item : *loop.items)
    {
        const int subShader = LegacyLegacySubShader(item);
        const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
        const SubShader* sub = subShader >= 0 && runtime != nullptr ? runtime->GetSubShader(subShader) : nullptr;
        // These items were put in the leftovers by the normals pass and are not drawn here.
        if (sub == nullptr)
            continue;
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        lodFade.Apply(node.lodFade);
        const uint32_t batchingKey = DeferredNodeLightingMode(node) > 1 ? (node.batchingKey & ~2u) : node.batchingKey;
        SharedMaterialData* material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
        for (int p = 0; p < sub->GetPassCount(); ++p)
        {
            ShaderPass* pass = const_cast<ShaderPass*>(sub->GetPass(p));
            if (pass == nullptr || pass->GetLightMode() != kPassLightModePrePassFinal || LegacyPassDisabled(material, kPassLightModePrePassFinal))
                continue;
            const Key key{material, pass, static_cast<uint32_t>(subShader) | LegacyKeyBits(node),
                (static_cast<uint32_t>(node.lightmapIndex) << 16) | node.realtimeLightmapIndex};
            if (!haveKey || key.material != last.material || key.pass != last.pass || key.word != last.word || key.lightmaps != last.lightmaps)
            {
                // Draws the entries queued under the previous key before their state is replaced.
                batcher.Flush();
                last = key;
                haveKey = true;
                SetLODFadeKeywordState(passContext, node.lodFade < 0.0f ? -1 : (node.lodFade > 0.0f ? 1 : 0));
                SetWorldTransformSign(device, (node.transformType & 4u) != 0);
                batcher.SetupPass(passContext, material, item.shader, pass, p, batchingKey, false, nullptr);
            }
            batcher.Add(BatchEntry{static_cast<uint32_t>(item.nodeIndex), item.subMeshIndex});
        }
    }
    // Must come before the event 9 command buffers, so that those run after all of this pass's
    // geometry.
    batcher.Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
    RenderCameraCommandBuffers(camera, 9, passContext);
}

void RenderLegacyDeferredLighting(RenderLoopContext& context, const dynamic_array<RenderQueueItem>& opaque,
    dynamic_array<RenderQueueItem>& leftovers, CullResults& results, DeferredLoopOutputs& outputs)
{
    // Reset before the early return, so a caller never sees values from a previous frame.
    outputs = DeferredLoopOutputs();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* shared = GetSharedPassContext();
    if (device == nullptr || shared == nullptr || context.camera == nullptr || context.queue == nullptr)
        return;
    Camera& camera = *context.camera;
    ShaderPassContext& passContext = *shared;
    dynamic_array<RenderQueueItem> items(kMemTempAlloc);
    // Sorting happens in place, so it works on a temporary copy and leaves the caller's list in
    // its order.
    items.assign(opaque.begin(), opaque.end());
    RenderQueueSortContext sortContext;
    sortContext.items = items.data();
    sortContext.nodes = context.queue->GetNodes();
    sortContext.distanceBuckets = UsesDistanceBuckets(camera.GetState().m_OpaqueSortMode);
    SortLegacyDeferredQueueItems(items.data(), items.data() + items.size(), sortContext);

    LegacyDeferredContext loop;
    loop.context = &context;
    loop.items = &items;
    for (int k = 0; k < 3; ++k)
    {
        // An inverted, empty box, ready for the min and max of LegacyGrowBounds.
        loop.receiverMin[k] = std::numeric_limits<float>::infinity();
        loop.receiverMax[k] = -std::numeric_limits<float>::infinity();
    }
    const Vector4f fade = DeferredShadowFade(camera);
    // Sets the fade for the geometry passes; the light pass replaces it per light and then leaves
    // its own final value.
    SetDeferredBuiltinVector(*device, "ondrel_LightmapFade", fade);
    SetDeferredAmbient(*device);
    const ActiveLights& lights = results.visibleLights;
    // Needed by both sides of the stencil test: the normals pass writes layer values from this
    // table and the light pass builds its light masks from it.
    BuildLayerStencilTable(ExcludedLayerMask(lights), loop.layerTable);
    // Keeps shader passes from applying their own stencil state over the one set by the normals
    // and light passes. No return lies between here and the line that turns it back on.
    passContext.applyStencilState = 0;

    RenderTexture* normalsSpec = RenderNormalsSpecularPass(loop, leftovers);
    outputs.depthTexture = normalsSpec;
    DeferredLightList list;
    BuildDeferredLightList(list, lights, nullptr);

    const int renderer = device->GetRenderer();
    RenderTexture* target = camera.GetCurrentTargetTexture();
    RenderSurfaceBase* depth = LegacyTargetDepth(camera);
    // On OpenGL ES 2.0 depth comes from redrawing the geometry; other renderers resolve the
    // camera's depth further down.
    if (renderer == kGfxRendererOpenGLES20)
    {
        if (RenderTexture* basePassDepth = RenderBasePassDepth(loop))
        {
            outputs.depthTexture = basePassDepth;
            outputs.depthTextureProduced = true;
        }
    }
    // The emptiness test guards the access to the first entry. A shadow index of -1 means the
    // light has no shadow map.
    const bool firstLightShadowedDirectional =
        !lights.m_Lights.empty() && lights.m_Lights[0].type == kLightDirectional && lights.m_Lights[0].shadowIndex != -1;
    // Leftovers did not write depth in the normals pass. Theirs is added when the first light is a
    // shadowed directional one or the camera asks for a depth texture, and before the resolve
    // below so that it can be included.
    if (GetGraphicsCaps().hasNativeDepthTexture && (firstLightShadowedDirectional || (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0))
        RenderLeftoverReceiverDepth(camera, context, leftovers, normalsSpec, depth, passContext);
    if (renderer != kGfxRendererOpenGLES20)
        ResolveDeferredDepth(camera, outputs);

    LegacyLightPassSetup setup;
    setup.camera = &camera;
    setup.target = target;
    setup.depth = depth;
    // Read after the branches above, which may have replaced the depth texture.
    setup.depthTexture = outputs.depthTexture;
    setup.normalsSpec = normalsSpec;
    setup.layerTable = &loop.layerTable;
    setup.fade = fade;
    setup.hdr = camera.GetUsingHDR();
    setup.results = &results;
    RenderTexture* lightBuffer = RenderLightPass(setup, list, passContext);
    passContext.applyStencilState = 1;
    // Clears stencil alone, as the final pass still needs the depth. It has to wait for the light
    // pass, which tests the values written with the normals.
    if (camera.GetState().m_ClearStencilAfterLightingPass)
        device->Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    RenderLegacyFinalPass(loop, lightBuffer, setup.hdr);
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
    {
        outputs.depthNormalsTexture = CreateCameraDepthNormals(camera, passContext);
        // Creating the depth-normals texture binds other targets, so the camera's target is bound
        // again for whatever draws next.
        RenderTexture::SetActive(target, 0, -1, device->GetSinglePassStereo() >= 2 ? -1 : 0, 0);
    }
    device->SetViewMatrix(context.worldToCamera);
    device->SetOddNegativeScale(false);
    // Released last, since the light pass reads the records in this list.
    ReleaseDeferredLightList(list);
}
