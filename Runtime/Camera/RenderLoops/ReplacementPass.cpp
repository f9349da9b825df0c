/*
 * Draws objects with a replacement shader, choosing a sub-shader for each material. A pass object
 * is filled with items, a job sorts them by a packed key, and the device runs draw jobs over
 * consecutive slices of the sorted list. Items name their nodes by index, so the pass holds a
 * reference to the shared renderer data in which the jobs look them up. Preparation must be
 * complete before execution, and execution gives up the caller's reference to the pass. The
 * slicing and job-running code takes the job body as a parameter and is not tied to replacement
 * items.
 */
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// Each draw job reads this when it sets up its batcher, not when the pass is prepared, so it has
// to stay set until the jobs have run.
DrawPassApplyFunc g_PassApply = nullptr;

// Answers 0 both for a missing material and for a missing tag, which the caller takes as no
// override. With duplicate tags the first one wins.
int32_t MaterialTagValue(const SharedMaterialData* material, int32_t tag)
{
    if (material == nullptr)
        return 0;
    for (const SharedMaterialData::TagPair& pair : material->overrideTags)
        if (pair.first == tag)
            return pair.second;
    return 0;
}

// Raw pointers into the pass's item array, which must not grow or be freed until the sort fence is
// done.
struct ReplacementSortArgs
{
    ReplacementPassItem* first;
    ReplacementPassItem* end;
};

void ReplacementSortJob(void* userData)
{
    ReplacementSortArgs* args = static_cast<ReplacementSortArgs*>(userData);
    SortReplacementPassItems(args->first, args->end);
    ONDREL_DELETE(args, kMemTempJobAlloc);
}

void RunReplacementJob(GfxDeviceJob* job, void* userData)
{
    // The pass arrives as a void pointer made from an Arg pointer, so it goes back to that type
    // before the step down to ReplacementPass; a direct cast would skip any address adjustment
    // between the two.
    ReplacementPassJob(static_cast<DepthOrReplacementPassScratch&>(static_cast<GfxDeviceAsyncCommand::ArgScratch&>(*job)),
        *static_cast<const ReplacementPass*>(static_cast<const GfxDeviceAsyncCommand::Arg*>(userData)));
}
} // namespace

DrawPassApplyFunc SetDepthAndReplacementPassApplyFunction(DrawPassApplyFunc apply)
{
    return std::exchange(g_PassApply, apply);
}

DrawPassApplyFunc GetDepthAndReplacementPassApplyFunction()
{
    return g_PassApply;
}

// A negative answer makes AddReplacementPassItem leave the material out. With no replacement
// shader the object's own active sub-shader is the answer; with a shader but no tag it is
// sub-shader 0. Otherwise the tag's value comes from the material's overrides or, failing that,
// from the active sub-shader, and selects the replacement's sub-shader with the same value.
int SelectReplacementSubShader(const Shader* shader, const ReplacementSelector& selector, const SharedMaterialData* material)
{
    if (selector.shader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (selector.tag <= 0)
        return 0;
    int32_t value = MaterialTagValue(material, selector.tag);
    if (value <= 0)
    {
        const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
        const SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
        value = active != nullptr ? active->GetTag(selector.tag) : 0;
    }
    if (value <= 0)
        return -1;
    return selector.shader->GetSubShaderWithTagValue(selector.tag, value);
}

// One ascending comparison of the key ranks its fields from the top down: sub-shader in bits
// 56-63, static batch geometry in 42-55, depth in 32-41, material id in 24-31, first sub-mesh in
// 16-23, geometry id in 0-15. Fields are cut to their width, so different objects can share a key;
// that affects grouping, not what is drawn.
uint64_t MakeDepthOrReplacementPassKey(const RenderNode& node, const SharedMaterialData* material, int subShader, float depth)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    const uint64_t geometry = static_cast<uint32_t>(node.geometryID);
    const uint64_t materialID = material != nullptr ? static_cast<uint32_t>(material->materialInstanceID) : 0u;
    // Nodes outside a static batch get the field's highest value, which places them after the
    // batches.
    const uint64_t batchGeometry = node.staticBatchInfo.subMeshCount != 0 ? (geometry & 0x3FFFu) : 0x3FFFu;
    // The depth field holds the sign, the exponent and the top mantissa bit: -1 gives 0x2FE and
    // -10 gives 0x304, so among negative depths the one nearer zero sorts first.
    return (geometry & 0xFFFFu) | (static_cast<uint64_t>(node.staticBatchInfo.firstSubMesh & 0xFFu) << 16) |
           (((materialID >> 1) & 0xFFu) << 24) | (static_cast<uint64_t>((depthBits >> 22) & 0x3FFu) << 32) | (batchGeometry << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(subShader) & 0xFFu) << 56);
}

int DepthOrReplacementPassSlices(uint32_t itemCount, int deviceJobCount, dynamic_array<uint32_t>& firstItems, dynamic_array<uint32_t>& itemCounts)
{
    // A device that answers 0 jobs still gets one: the items must be drawn.
    const uint32_t jobs = std::max<uint32_t>(1u, std::min<uint32_t>(static_cast<uint32_t>(std::max(deviceJobCount, 1)), itemCount / 256u + 1u));
    // 1000 items with 3 device jobs make slices of 333, 333 and 334, the last taking the
    // remainder. With 8 device jobs the item count sets the limit: 1000 / 256 + 1 is 4 jobs of
    // 250.
    const uint32_t slice = itemCount / jobs;
    firstItems.resize_uninitialized(jobs);
    itemCounts.resize_uninitialized(jobs);
    for (uint32_t j = 0; j < jobs; ++j)
    {
        firstItems[j] = j * slice;
        itemCounts[j] = j + 1 == jobs ? itemCount - j * slice : slice;
    }
    return static_cast<int>(jobs);
}

DepthOrReplacementPassScratch::DepthOrReplacementPassScratch(MemLabelId label, const ShaderPassContext& passContext)
    : ArgScratch(label, passContext, nullptr)
{
}

ReplacementPass::ReplacementPass(MemLabelId label, SharedRendererData* data) : AsyncCommandArg(label), shared(data), items(label)
{
    worldToCamera.SetIdentity();
    // This reference keeps the renderer data and its nodes alive until the destructor releases it,
    // even if the caller lets go earlier.
    if (shared != nullptr)
        shared->AddReference();
}

ReplacementPass::~ReplacementPass()
{
    if (shared != nullptr)
        shared->Release();
}

const RenderNodeQueue& ReplacementPass::GetNodes() const
{
    return shared->renderNodes;
}


int32_t DepthOrReplacementPassNodeCount(const RenderNodeQueue& queue)
{
    const int32_t size = static_cast<int32_t>(queue.size());
    // With 100 nodes of which 10 are extra the answer is 90, or 80 if the job node count is 80. A
    // job node count of 0 stands for the whole queue.
    return std::min<int32_t>(queue.GetJobNodeCount() > 0 ? queue.GetJobNodeCount() : size, size - queue.GetExtraNodeCount());
}

namespace
{
void AddReplacementPassItem(ReplacementPass& pass, uint32_t nodeIndex, const RenderNode& node, uint32_t materialIndex,
    const ReplacementSelector& selector, float depth)
{
    // A negative material count is clamped before the cast; as an unsigned number it would look
    // huge and let any index through.
    if (node.materials == nullptr || materialIndex >= static_cast<uint32_t>(std::max(node.materialCount, 0)))
        return;
    const SharedMaterialData* material = node.materials[materialIndex].sharedMaterial;
    const int subShader = SelectReplacementSubShader(ResolveRenderNodeShader(material), selector, material);
    if (subShader < 0)
        return;
    ReplacementPassItem item;
    item.key = MakeDepthOrReplacementPassKey(node, material, subShader, depth);
    item.nodeIndex = nodeIndex;
    item.subShader = subShader;
    item.shader = selector.shader;
    item.materialIndex = materialIndex;
    item.lodFade = node.lodFade;
    // The node's sorting fields are copied so that the sort can compare items without reading
    // nodes.
    item.sortingKey = node.sortingKey;
    item.sortingGroup = node.sortingGroup;
    item.subSortOrder = node.subSortOrder;
    pass.items.push_back(item);
}

void SetUpReplacementPass(ReplacementPass& pass, size_t reserve)
{
    // Stored once, so that the depth keys and the view matrix set by the jobs come from the same
    // camera. It must precede the depth computation.
    pass.worldToCamera = CurrentWorldToCamera();
    pass.dynamicBatching = BuildEnablesDynamicBatching();
    pass.items.reserve(reserve);
}
} // namespace

Matrix4x4f CurrentWorldToCamera()
{
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        return camera->GetWorldToCameraMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

bool BuildEnablesDynamicBatching()
{
    const BuildSettings* build = GetBuildSettings();
    return build != nullptr && build->GetEnableDynamicBatching();
}

float CameraSpaceDepth(const Matrix4x4f& worldToCamera, const Vector3f& c)
{
    // Row 2 of the matrix applied to the point with w as 1: the row (0, 0, 1, -5) and z = 2 give
    // -3.
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z + worldToCamera.Get(2, 3);
}

void PrepareReplacementPassItems(ReplacementPass& pass, const RenderNodeQueue& queue, const ReplacementSelector& selector)
{
    const int32_t count = DepthOrReplacementPassNodeCount(queue);
    SetUpReplacementPass(pass, static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<size_t>(i));
        if (node.nodeKind != kRenderNodeRenderer || node.materialCount < 1)
            continue;
        // One depth, taken at the centre of the bounds, serves all materials of the node.
        const float depth = CameraSpaceDepth(pass.worldToCamera, node.worldBounds.m_Center);
        for (int32_t j = 0; j < node.materialCount; ++j)
            AddReplacementPassItem(pass, static_cast<uint32_t>(i), node, static_cast<uint32_t>(j), selector, depth);
    }
}

void PrepareReplacementPassItemsFromList(ReplacementPass& pass, const dynamic_array<RenderQueueItem>& items, const RenderNodeQueue& queue,
    const ReplacementSelector& selector)
{
    SetUpReplacementPass(pass, items.size());
    for (const RenderQueueItem& element : items)
    {
        // Entries that point outside the queue are dropped before the node lookup. For the others
        // the list's own sort distance goes into the key in place of a camera-space depth.
        if (element.nodeIndex < 0 || static_cast<size_t>(element.nodeIndex) >= queue.size())
            continue;
        AddReplacementPassItem(pass, static_cast<uint32_t>(element.nodeIndex), queue.GetNode(static_cast<size_t>(element.nodeIndex)),
            element.materialIndex, selector, element.sortDistance);
    }
}

void SortReplacementPassItems(ReplacementPassItem* first, ReplacementPassItem* end)
{
    const auto less = [](const ReplacementPassItem& a, const ReplacementPassItem& b) {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.key != b.key)
            return a.key < b.key;
        // The higher sub-sort order goes first. Items that tie here as well may come out in either
        // order, as the sort is not stable.
        return a.subSortOrder > b.subSortOrder;
    };
    RenderQueueIntroSort(first, end, less, static_cast<int>(end - first));
}

// Takes over the caller's reference to pass and releases it at the end, with or without a device,
// so the caller must not use the pass afterwards.
void RunDepthOrReplacementPassJobs(GfxDeviceAsyncCommand::Arg& pass, uint32_t itemCount, const ShaderPassContext& passContext,
    GfxDeviceJobFunc jobBody, JobFence& sortFence)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        dynamic_array<uint32_t> firsts(kMemTempAlloc), counts(kMemTempAlloc);
        const int jobs = DepthOrReplacementPassSlices(itemCount, device->GetRenderJobCount(), firsts, counts);
        dynamic_array<GfxDeviceJob*> scratches(kMemTempAlloc);
        scratches.reserve(static_cast<size_t>(jobs));
        for (int j = 0; j < jobs; ++j)
        {
            auto* scratch = ONDREL_NEW(DepthOrReplacementPassScratch, kMemTempJobAlloc)(kMemTempJobAlloc, passContext);
            scratch->firstItem = firsts[static_cast<size_t>(j)];
            scratch->itemCount = counts[static_cast<size_t>(j)];
            scratch->lastItem = scratch->firstItem + scratch->itemCount;
            scratches.push_back(scratch);
        }
        device->ExecuteJobsWithDevice(jobs, jobBody, scratches.data(), &pass, sortFence);
        // The device waited for the sort already; waiting again costs nothing and keeps a device
        // that did not from leaving the sort running over items about to be freed.
        SyncFence(sortFence);
        for (GfxDeviceJob* scratch : scratches)
            static_cast<DepthOrReplacementPassScratch*>(static_cast<GfxDeviceAsyncCommand::ArgScratch*>(scratch))->Release();
    }
    // Without a device nothing is drawn, but the sort may still be working on the pass's items, so
    // it has to finish before the release.
    SyncFence(sortFence);
    pass.Release();
}

void ExecuteReplacementPass(ReplacementPass* pass, const ShaderPassContext& passContext)
{
    auto* args = ONDREL_NEW(ReplacementSortArgs, kMemTempJobAlloc)(ReplacementSortArgs{pass->items.data(), pass->items.data() + pass->items.size()});
    ScheduleJobDepends(pass->sortFence, &ReplacementSortJob, args, JobFence());
    RunDepthOrReplacementPassJobs(*pass, static_cast<uint32_t>(pass->items.size()), passContext, &RunReplacementJob, pass->sortFence);
}

void ReplacementPassJob(DepthOrReplacementPassScratch& scratch, const ReplacementPass& pass)
{
    GfxDevice* device = scratch.device != nullptr ? scratch.device : GetGfxDevice();
    if (device == nullptr || pass.shared == nullptr)
        return;
    const RenderNodeQueue& queue = pass.GetNodes();
    ShaderPassContext& context = scratch.passContext;
    DrawBatcher batcher;
    batcher.Init(queue, pass.dynamicBatching, true, g_PassApply);
    device->SetViewMatrix(pass.worldToCamera);
    // An empty pass still gets one job, whose range is empty.
    for (uint32_t i = scratch.firstItem; i < scratch.lastItem && i < pass.items.size(); ++i)
    {
        const ReplacementPassItem& item = pass.items[i];
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        SharedMaterialData* material = node.materials[item.materialIndex].sharedMaterial;
        SetLODFadeOnDevice(*device, context, item.lodFade);
        SetWorldTransformSign(*device, (node.transformType & 4u) != 0);
        const RuntimeShader* form = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
        const SubShader* subShader = form != nullptr ? form->GetSubShader(item.subShader) : nullptr;
        if (subShader == nullptr)
            continue;
        const uint32_t count = node.staticBatchInfo.subMeshCount;
        // In a static batch a material index past the last sub-mesh reuses that last one: with
        // first sub-mesh 10 and count 3, material 1 draws 11 and material 5 draws 12.
        const uint32_t offset = (count == 0 || item.materialIndex < count) ? item.materialIndex : count - 1;
        const uint32_t subMesh = node.staticBatchInfo.firstSubMesh + offset;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
            batcher.DrawNode(context, material, item.shader, subShader->GetPass(p), p, nullptr, item.nodeIndex, subMesh, false);
    }
    context.keywords.Disable(kKeywordInstancingOn);
}

void RenderReplacementPass(SharedRendererData* shared, Shader* replacement, const char* tagName, const ShaderPassContext& passContext)
{
    if (shared == nullptr)
        return;
    ReplacementSelector selector;
    selector.shader = replacement;
    // A null or empty name becomes tag 0, so no tag is matched and a given replacement shader is
    // used with its sub-shader 0.
    selector.tag = tagName != nullptr && tagName[0] != '\0' ? GetShaderTagID(tagName) : 0;
    ReplacementPass* pass = ONDREL_NEW(ReplacementPass, kMemTempJobAlloc)(kMemTempJobAlloc, shared);
    PrepareReplacementPassItems(*pass, shared->renderNodes, selector);
    ExecuteReplacementPass(pass, passContext);
}

// Draws the materials named by the list instead of walking the whole queue. The list's order is
// not kept, since the pass sorts its items anew.
void RenderReplacementPassFromItems(const dynamic_array<RenderQueueItem>& items, SharedRendererData* shared, const ReplacementSelector& selector,
    const ShaderPassContext& passContext)
{
    if (shared == nullptr)
        return;
    ReplacementPass* pass = ONDREL_NEW(ReplacementPass, kMemTempJobAlloc)(kMemTempJobAlloc, shared);
    PrepareReplacementPassItemsFromList(*pass, items, shared->renderNodes, selector);
    ExecuteReplacementPass(pass, passContext);
}
