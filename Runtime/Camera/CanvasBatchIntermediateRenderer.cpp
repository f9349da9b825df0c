/*
 * Turns one canvas batch into a listed renderer and later into a render node that draws from its
 * own copy of the sub-batches. Create fills the renderer and lists it, and AddSubBatch then
 * collects ranges and property sheets. AddAsRenderNode copies these into page memory with sheet
 * references of their own, so the renderer may drop its sub-batches while the node waits. The draw
 * callback reads that copy, and the clean-up callback gives the references back. The node holds
 * the vertex and index buffers as plain pointers, so they must outlive its draw.
 */
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"

#include <atomic>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/Core/PageAllocator.h"

namespace CanvasBatchIntermediateRendererDetail
{
// The culling identity of canvas batches: no loaded scene's.
constexpr int64_t kCanvasCullScene = INT64_MIN;
// GetLayerMask turns a layer into one bit of a 32-bit mask, so 31 is the highest layer that fits.
constexpr int kLayerCount = 32;
std::atomic<int> g_LiveCount{0};

// The renderer keeps an instance ID instead of a pointer and resolves it at each use; an ID that
// finds no object, or an object that is no material, gives null.
Material* ResolveMaterial(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}
} // namespace CanvasBatchIntermediateRendererDetail

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_SubBatches(kMemDynamicArray)
{
    ++CanvasBatchIntermediateRendererDetail::g_LiveCount;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ClearSubBatches();
    // Still registered, the canvas would keep a pointer to a destroyed user. After OnCanvasGone
    // the member is null and there is nothing to leave.
    if (m_Canvas != nullptr)
        m_Canvas->RemoveUser(this);
    RendererBecameInvisible();
    --CanvasBatchIntermediateRendererDetail::g_LiveCount;
}

int CanvasBatchIntermediateRenderer::GetLiveCount()
{
    return CanvasBatchIntermediateRendererDetail::g_LiveCount.load();
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(UI::Canvas* canvas, UI::CanvasGeometryBuffers* buffers,
    void* vertexDeclaration, uint32_t stride, const Matrix4x4f& localToWorld, int order, const Vector3f& boundsCenter,
    const Vector3f& boundsExtents, int32_t material, int layer, Camera* camera, bool clipping)
{
    using namespace CanvasBatchIntermediateRendererDetail;
    IntermediateRendererList* list = nullptr;
    if (camera != nullptr)
    {
        // Tests and tools that render without the engine's start-up get the map on first use.
        if (GetPerCameraRenderDataMap() == nullptr)
            CreatePerCameraRenderDataMap();
        list = &GetPerCameraRenderDataMap()->GetOrCreate(camera->GetInstanceID());
    }
    else if (RendererScene* scene = GetRendererScene())
        list = &scene->GetIntermediateRenderers();
    // Tested before anything is allocated or registered, so this return has nothing to undo.
    if (list == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = ONDREL_NEW(CanvasBatchIntermediateRenderer, kMemRenderer)();
    if (canvas != nullptr)
    {
        renderer->m_Canvas = canvas;
        canvas->AddUser(renderer);
    }
    renderer->m_Order = order;
    renderer->m_Clipping = clipping;
    renderer->m_Buffers = buffers;
    // This reference is the renderer's own; ClearSubBatches releases it.
    if (buffers != nullptr)
        buffers->AddRef();
    renderer->m_VertexDeclaration = vertexDeclaration;
    renderer->m_Stride = stride;
    renderer->m_CameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    // Initialisation: the material, a layer the masks can hold, the canvas's culling identity, no
    // shadows, and visible from the start (nothing else decides it).
    renderer->m_Material = material;
    // Layer 31 stays 31, while 32 and -1 become 0. Unclamped, layer 33 would pass for layer 1 in
    // GetLayerMask, which keeps only the low five bits.
    renderer->m_Layer = layer >= 0 && layer < kLayerCount ? layer : 0;
    renderer->m_CullScene = kCanvasCullScene;
    renderer->SetCastShadows(0);
    renderer->SetReceiveShadows(false);
    renderer->m_RendererFlags &= ~(RendererFlags::kSkinnedMotionVectorsBit | RendererFlags::kMotionVectorsMask);
    RendererTransformInfo& info = renderer->GetTransformInfoInternal();
    info.worldMatrix = localToWorld;
    // Both matrices start equal, so the batch shows no movement between frames.
    info.prevWorldMatrix = localToWorld;
    info.localBounds = AABB(boundsCenter, boundsExtents);
    TransformAABB(info.localBounds, localToWorld, info.worldBounds);
    // The destructor makes the matching RendererBecameInvisible call.
    renderer->RendererBecameVisible();
    // Listing comes last because the layer, world bounds and culling identity passed here must
    // already have their final values.
    list->Add(renderer, renderer->m_Layer, info.worldBounds, renderer->m_CullScene);
    return renderer;
}

// Sub-batches are drawn in the order they are added. The sheet may be null; otherwise the stored
// entry owns the reference taken here until ClearSubBatches.
void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.push_back(SubBatch{range, properties});
}

// Can run twice, as when OnCanvasGone precedes the destructor: the emptied array and the null
// buffer pointer leave the second call nothing to release.
void CanvasBatchIntermediateRenderer::ClearSubBatches()
{
    for (SubBatch& subBatch : m_SubBatches)
        if (subBatch.properties != nullptr)
        {
            subBatch.properties->Release();
            subBatch.properties = nullptr;
        }
    m_SubBatches.clear_and_free();
    if (m_Buffers != nullptr)
        m_Buffers->Release();
    m_Buffers = nullptr;
}

// Clearing m_Canvas also keeps the destructor from calling RemoveUser on a canvas that no longer
// exists.
void CanvasBatchIntermediateRenderer::OnCanvasGone()
{
    // The canvas's data is gone with it: the renderer adds no node from here on.
    m_Canvas = nullptr;
    ClearSubBatches();
}

// Returns the node's index in the queue, or a negative value when no node was added. The base
// class builds the node; this override then attaches the canvas data and the callbacks.
int CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    using namespace CanvasBatchIntermediateRendererDetail;
    if (m_SubBatches.empty())
        return -1;
    // The node's material record takes the clip keyword of this batch; the material shows its own
    // state again afterwards.
    Material* material = ResolveMaterial(m_Material);
    const bool hadKeyword = material != nullptr && material->IsKeywordEnabled(kClipRectKeyword);
    if (material != nullptr && hadKeyword != m_Clipping)
    {
        if (m_Clipping)
            material->EnableKeyword(kClipRectKeyword);
        else
            material->DisableKeyword(kClipRectKeyword);
    }
    const int index = BaseRenderer::AddAsRenderNode(queue, context);
    // Runs before the index test so that the keyword is also restored when the base adds no node.
    // With the keyword off and a clipped batch, it is enabled above, seen by the base call and
    // disabled here.
    if (material != nullptr && material->IsKeywordEnabled(kClipRectKeyword) != hadKeyword)
    {
        if (hadKeyword)
            material->EnableKeyword(kClipRectKeyword);
        else
            material->DisableKeyword(kClipRectKeyword);
    }
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(static_cast<size_t>(index));
    // A page buffer given by the context takes precedence over the queue's own. Both allocations
    // are raw memory, so each NodeData field and each copied entry has to be written below.
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    NodeData* data = static_cast<NodeData*>(pageBuffer.Allocate(sizeof(NodeData)));
    SubBatch* copies = static_cast<SubBatch*>(pageBuffer.Allocate(sizeof(SubBatch) * m_SubBatches.size()));
    data->vertexBuffer = m_Buffers != nullptr ? m_Buffers->vertexBuffer : nullptr;
    data->indexBuffer = m_Buffers != nullptr ? m_Buffers->indexBuffer : nullptr;
    data->vertexDeclaration = m_VertexDeclaration;
    data->stride = m_Stride;
    data->count = static_cast<uint32_t>(m_SubBatches.size());
    data->subBatches = copies;
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // Plain assignment copies the sheet pointer without counting it; the AddRef below pays for
        // the Release in CleanupCanvasBatchNode.
        copies[i] = m_SubBatches[i];
        if (copies[i].properties != nullptr)
            copies[i].properties->AddRef();
    }
    node.customData = data;
    // Only the low 16 bits of the order are kept: 3 stays 3, 65537 becomes 1 and -1 becomes 65535.
    node.subSortOrder = static_cast<uint16_t>(m_Order);
    node.drawCallback = &DrawCanvasBatchNode;
    node.cleanupCallback = &CleanupCanvasBatchNode;
    return index;
}

void DrawCanvasBatchNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const CanvasBatchIntermediateRenderer::NodeData*>(node.customData);
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || data->count == 0 || device == nullptr)
        return;
    const int32_t* channels = static_cast<const int32_t*>(passResult);
    // The pass result is read as one signed integer. Null or a negative value gives mask 0; 5
    // gives mask 5.
    const uint32_t channelMask = channels != nullptr && *channels >= 0 ? static_cast<uint32_t>(*channels) : 0u;
    VertexStreamSource stream;
    stream.buffer = data->vertexBuffer;
    stream.stride = data->stride;
    for (uint32_t i = 0; i < data->count; ++i)
    {
        const CanvasBatchIntermediateRenderer::SubBatch& subBatch = data->subBatches[i];
        if (subBatch.properties != nullptr)
            device->ApplyShaderProperties(*subBatch.properties);
        // Each range gets its own draw call, since one call for several ranges would leave no
        // place to apply the sheets between them.
        device->DrawBuffersFromIndexBuffer(data->indexBuffer, &stream, 1, &subBatch.range, 1, data->vertexDeclaration, channelMask);
    }
}

// Releases only the sheet references; the records themselves stay in the page buffer. Nulling each
// pointer makes a repeated clean-up release nothing.
void CleanupCanvasBatchNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* data = static_cast<CanvasBatchIntermediateRenderer::NodeData*>(node.customData);
    if (data == nullptr)
        return;
    for (uint32_t i = 0; i < data->count; ++i)
        if (data->subBatches[i].properties != nullptr)
        {
            data->subBatches[i].properties->Release();
            data->subBatches[i].properties = nullptr;
        }
}
