/*
 * Draws opaque geometry into a depth target with shadow-caster passes, in three stages. Nodes, or
 * a ready item list, first become sortable items on the calling thread; a job then sorts them, and
 * device jobs draw slices of the sorted array through a batcher of their own. The pass object
 * carries everything the jobs read: items, camera matrix, batching switches, depth bias and a
 * counted reference to the renderer data. Items must be complete before the sort is scheduled,
 * because the sort holds raw pointers into their array.
 */
#include "Runtime/Camera/RenderLoops/DepthPass.h"

#include <algorithm>

#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// The shadow casting mode sits in bits 6 and 7 of the renderer flags: flags of 0xC0 give (0xC0 >>
// 6) & 3 = 3, which is shadows only.
constexpr uint32_t kDepthShadowCastingShift = 6;
constexpr uint32_t kDepthShadowsOnly = 3;
constexpr int32_t kLastOpaqueQueue = 2500;
constexpr float kDynamicBatchingDepthBias = -0.001f;

// The range points straight into the pass's item array, so that array may not grow or be freed
// until the sort has run.
struct DepthSortArgs
{
    DepthPassItem* first;
    DepthPassItem* end;
};

void DepthSortJob(void* userData)
{
    DepthSortArgs* args = static_cast<DepthSortArgs*>(userData);
    SortDepthPassItems(args->first, args->end);
    // The job owns its arguments and frees them here; the code that schedules it must not touch
    // them afterwards.
    ONDREL_DELETE(args, kMemTempJobAlloc);
}

void RunDepthJob(GfxDeviceJob* job, void* userData)
{
    // The untyped pointer is read as the Arg base first and only then cast down to DepthPass.
    DepthPassJob(static_cast<DepthOrReplacementPassScratch&>(static_cast<GfxDeviceAsyncCommand::ArgScratch&>(*job)),
        *static_cast<const DepthPass*>(static_cast<const GfxDeviceAsyncCommand::Arg*>(userData)));
}

int LightShadowBiasIndex()
{
    // The name is looked up once, on first use; initialisation of a function static is
    // thread-safe, so several jobs may arrive here together. An unknown name gives -1, which the
    // caller has to test before indexing.
    static const int index = [] {
        int found = -1;
        return FindBuiltinVectorParam("ondrel_LightShadowBias", found) ? found : -1;
    }();
    return index;
}

void SetUpDepthPass(DepthPass& pass, size_t reserve, bool noDynamicBatching)
{
    pass.worldToCamera = CurrentWorldToCamera();
    const QualitySettings* quality = GetQualitySettingsIfExists();
    pass.shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    const bool buildBatching = BuildEnablesDynamicBatching();
    pass.dynamicBatching = buildBatching && !noDynamicBatching;
    pass.instancing = true;
    // The bias follows the build setting alone, not the pass's own switch: with noDynamicBatching
    // set, dynamic batching is off but the -0.001 bias still applies.
    pass.depthBias = buildBatching ? kDynamicBatchingDepthBias : 0.0f;
    // This is only a first estimate. A node with several materials can add several items, so the
    // array may still grow while it is being filled.
    pass.items.reserve(reserve);
}

void AddDepthPassItem(DepthPass& pass, uint32_t nodeIndex, const RenderNode& node, int32_t materialIndex, const ReplacementSelector& selector,
    float depth)
{
    if (node.materials == nullptr || materialIndex < 0 || materialIndex >= node.materialCount)
        return;
    const RenderNodeMaterial& entry = node.materials[materialIndex];
    Shader* shader = ResolveRenderNodeShader(entry.sharedMaterial);
    if (shader == nullptr)
        return;
    // A negative custom queue means the shader's own queue, or 2000 when it has no runtime shader.
    // A custom queue of 2450 or exactly 2500 is kept, while 3000 is dropped below.
    int32_t queue = entry.customRenderQueue;
    if (queue < 0)
        queue = shader->GetRuntimeShaderConst() != nullptr ? shader->GetRuntimeShaderConst()->GetRenderQueue() : 2000;
    // Depth is drawn for opaque queues only, whatever the replacement's queues say.
    if (queue > kLastOpaqueQueue)
        return;
    const int subShader = SelectReplacementSubShader(shader, selector, entry.sharedMaterial);
    if (subShader < 0)
        return;
    // The queue was judged by the material's own shader, but the caster pass comes from the
    // replacement when there is one. Items without a caster pass are never added, which is why the
    // job can repeat this lookup without a null test.
    Shader* drawn = selector.shader != nullptr ? selector.shader : shader;
    int passIndex = 0;
    if (drawn->GetShadowCasterPass(subShader, passIndex) == nullptr)
        return;
    pass.items.push_back(DepthPassItem{MakeDepthOrReplacementPassKey(node, entry.sharedMaterial, subShader, depth), nodeIndex,
        static_cast<uint32_t>(subShader), drawn, materialIndex});
}

// The state a run of depth items shares; a change flushes the batch.
struct DepthDrawKey
{
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    uint32_t word = 0;
    const ShaderPass* pass = nullptr;
    int passIndex = -1;
};

// Returns 0 when both keys can share a batch, else a code for the first difference found, in the
// order tested. For words 0x0002 and 0x8002 the difference is bit 15, giving 5; for 0x10000 and
// 0x30000 it is bit 17, giving 6; a different subshader alone gives 1. DepthPassJob only tests for
// nonzero.
int DrawKeyChange(const DepthDrawKey& a, const DepthDrawKey& b)
{
    if (a.material != b.material)
        return 3;
    if (a.shader != b.shader)
        return 4;
    if (a.word != b.word)
    {
        const uint32_t diff = a.word ^ b.word;
        if ((diff & (1u << 15)) != 0)
            return 5;
        if ((diff & (1u << 17)) != 0)
            return 6;
        return 1;
    }
    if (a.pass != b.pass || a.passIndex != b.passIndex)
        return 14;
    return 0;
}
} // namespace

// The reference taken here keeps the node queue alive for as long as the pass exists, since the
// jobs read nodes from it rather than from copies.
DepthPass::DepthPass(MemLabelId label, SharedRendererData* data) : AsyncCommandArg(label), shared(data), items(label)
{
    worldToCamera.SetIdentity();
    if (shared != nullptr)
        shared->AddReference();
}

DepthPass::~DepthPass()
{
    if (shared != nullptr)
        shared->Release();
}

const RenderNodeQueue& DepthPass::GetNodes() const
{
    return shared->renderNodes;
}

void PrepareDepthPassItems(DepthPass& pass, const RenderNodeQueue& queue, const ReplacementSelector& selector, bool noDynamicBatching)
{
    const int32_t count = DepthOrReplacementPassNodeCount(queue);
    SetUpDepthPass(pass, static_cast<size_t>(std::max(count, 0)), noDynamicBatching);
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<size_t>(i));
        if (node.nodeKind != kRenderNodeRenderer || ((node.rendererFlags >> kDepthShadowCastingShift) & 3u) == kDepthShadowsOnly || node.materialCount < 1)
            continue;
        // One depth per node, taken at the centre of its bounds, serves all its materials. Items
        // of one node can therefore end up with equal keys, which the sort separates by material
        // index.
        const float depth = CameraSpaceDepth(pass.worldToCamera, node.worldBounds.m_Center);
        for (int32_t j = 0; j < node.materialCount; ++j)
            AddDepthPassItem(pass, static_cast<uint32_t>(i), node, j, selector, depth);
    }
}

void PrepareDepthPassItemsFromList(DepthPass& pass, const dynamic_array<RenderQueueItem>& items, const RenderNodeQueue& queue,
    const ReplacementSelector& selector, bool noDynamicBatching)
{
    SetUpDepthPass(pass, items.size(), noDynamicBatching);
    for (const RenderQueueItem& element : items)
    {
        // Indices outside the queue are skipped, as GetNode would otherwise be called with an
        // invalid index. The list's own sort distance takes the place of a newly computed depth.
        if (element.nodeIndex < 0 || static_cast<size_t>(element.nodeIndex) >= queue.size())
            continue;
        AddDepthPassItem(pass, static_cast<uint32_t>(element.nodeIndex), queue.GetNode(static_cast<size_t>(element.nodeIndex)),
            element.materialIndex, selector, element.sortDistance);
    }
}

void SortDepthPassItems(DepthPassItem* first, DepthPassItem* end)
{
    // Items given as (key 7, material 1), (key 7, material 0), (key 5, material 3) come out as
    // 5/3, 7/0, 7/1.
    const auto less = [](const DepthPassItem& a, const DepthPassItem& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return a.materialIndex < b.materialIndex;
    };
    RenderQueueIntroSort(first, end, less, static_cast<int>(end - first));
}

void ExecuteDepthPass(DepthPass* pass, const ShaderPassContext& passContext)
{
    auto* args = ONDREL_NEW(DepthSortArgs, kMemTempJobAlloc)(DepthSortArgs{pass->items.data(), pass->items.data() + pass->items.size()});
    ScheduleJobDepends(pass->sortFence, &DepthSortJob, args, JobFence());
    // The draw jobs are given the sort's fence because they index the array by sorted position;
    // reading it earlier would mix up the slices.
    RunDepthOrReplacementPassJobs(*pass, static_cast<uint32_t>(pass->items.size()), passContext, &RunDepthJob, pass->sortFence);
}

// Draws items firstItem up to, but not including, lastItem. Each slice sets the view matrix, bias
// and keywords itself, so it does not rely on what another slice left behind.
void DepthPassJob(DepthOrReplacementPassScratch& scratch, const DepthPass& pass)
{
    GfxDevice* device = scratch.device != nullptr ? scratch.device : GetGfxDevice();
    if (device == nullptr || pass.shared == nullptr)
        return;
    const RenderNodeQueue& queue = pass.GetNodes();
    ShaderPassContext& context = scratch.passContext;
    DrawBatcher batcher;
    batcher.Init(queue, pass.dynamicBatching, pass.instancing, GetDepthAndReplacementPassApplyFunction());
    LODFadeStateCache lodFade;
    lodFade.Init(&batcher);
    DepthDrawKey last;

    device->SetViewMatrix(pass.worldToCamera);
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    if (const int bias = LightShadowBiasIndex(); bias >= 0)
    {
        // With a zero light bias, a caster shader that reads this vector does not push its
        // vertices away from the real surface, which would spoil the camera's depth.
        builtins.GetWritableVectorParam(bias) = BuiltinShaderVector{0.0f, 0.0f, 0.0f, 0.0f};
        builtins.SetChanged(true);
    }
    float savedBias = 0.0f, savedSlope = 0.0f;
    // Both values are saved because the setter takes them as a pair: only the constant part is
    // replaced, and the slope part is passed through unchanged.
    device->GetGlobalDepthBias(savedBias, savedSlope);
    if (pass.depthBias != 0.0f)
        device->SetGlobalDepthBias(pass.depthBias, savedSlope);
    // The caster keywords of a directional light's hard shadows.
    context.keywords.Enable(kKeywordShadowsDepth);
    context.keywords.Disable(kKeywordShadowsScreen);
    context.keywords.Disable(kKeywordShadowsCube);
    context.keywords.Disable(kKeywordShadowsSoft);
    if (pass.shadowProjection == 1)
        context.keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        context.keywords.Disable(kKeywordShadowsSplitSpheres);

    for (uint32_t i = scratch.firstItem; i < scratch.lastItem && i < pass.items.size(); ++i)
    {
        const DepthPassItem& item = pass.items[i];
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        SharedMaterialData* material = node.materials[item.materialIndex].sharedMaterial;
        DepthDrawKey key;
        key.material = material;
        key.shader = item.shader;
        const bool fading = node.lodFade != 0.0f;
        // Bits 0-14 hold the subshader, bit 15 the mirrored transform, bit 16 that the node is
        // fading and bit 17 a negative fade. Subshader 1 with transformType 4 and lodFade -0.25
        // gives 0x38001. The fade amount is not part of the word; it goes through the fade cache
        // below.
        key.word = (item.subShader & 0x7FFFu) | (((node.transformType >> 2) & 1u) << 15) | (fading ? 0x10000u : 0u) |
                   (fading && node.lodFade < 0.0f ? 0x20000u : 0u);
        int passIndex = 0;
        ShaderPass* casterPass = item.shader->GetShadowCasterPass(static_cast<int>(item.subShader), passIndex);
        key.pass = casterPass;
        key.passIndex = passIndex;
        lodFade.Apply(node.lodFade);
        // The first item always differs from the empty key, since its shader is never null, so a
        // pass is set up before any node is added.
        int reason = DrawKeyChange(key, last);
        if (reason != 0)
        {
            // The flush has to precede the keyword and transform sign changes, or pending nodes
            // would be drawn with the next run's state.
            batcher.Flush();
            last = key;
            SetLODFadeKeywordState(context, fading ? (node.lodFade < 0.0f ? -1 : 1) : 0);
            SetWorldTransformSign(*device, (node.transformType & 4u) != 0);
            batcher.SetupPass(context, material, item.shader, casterPass, passIndex, node.batchingKey, false, nullptr);
        }
        const uint32_t count = node.staticBatchInfo.subMeshCount;
        // The material index is clamped to the node's last submesh. With firstSubMesh 10 and a
        // count of 2, materials 0, 1 and 2 draw submeshes 10, 11 and 11; a count of 0 leaves the
        // index unclamped.
        const uint32_t offset = (count == 0 || static_cast<uint32_t>(item.materialIndex) < count) ? static_cast<uint32_t>(item.materialIndex) : count - 1;
        batcher.Add(BatchEntry{item.nodeIndex, node.staticBatchInfo.firstSubMesh + offset});
    }
    // Draws the last run, which no later key change would flush. It must happen before the depth
    // bias is restored.
    batcher.Flush();
    context.keywords.Disable(kKeywordInstancingOn);
    if (pass.depthBias != 0.0f)
        device->SetGlobalDepthBias(savedBias, savedSlope);
}

void RenderDepthPass(SharedRendererData* shared, const ReplacementSelector& selector, bool noDynamicBatching, const ShaderPassContext& passContext)
{
    if (shared == nullptr || shared->renderNodes.size() == 0)
        return;
    // Allocated from the job allocator rather than the stack, because the sort and draw jobs work
    // on the pass through pointers.
    DepthPass* pass = ONDREL_NEW(DepthPass, kMemTempJobAlloc)(kMemTempJobAlloc, shared);
    PrepareDepthPassItems(*pass, shared->renderNodes, selector, noDynamicBatching);
    ExecuteDepthPass(pass, passContext);
}

void RenderDepthPassFromItems(const dynamic_array<RenderQueueItem>& items, SharedRendererData* shared, const ReplacementSelector& selector,
    bool noDynamicBatching, const ShaderPassContext& passContext)
{
    if (shared == nullptr || items.empty())
        return;
    DepthPass* pass = ONDREL_NEW(DepthPass, kMemTempJobAlloc)(kMemTempJobAlloc, shared);
    PrepareDepthPassItemsFromList(*pass, items, shared->renderNodes, selector, noDynamicBatching);
    ExecuteDepthPass(pass, passContext);
}
