/*
 * Turns sprite renderers into render nodes and draws those nodes one by one, merged into dynamic
 * batches, or instanced. Preparation walks the renderers on the main thread or a worker, attaches
 * to each node a record of colour, flips, mask, mesh and buffers, and takes references that
 * CleanupSpriteRenderNode gives back. Drawing reads only that record: the single and merged paths
 * copy the mesh through a copy plan that bakes colour and flips into the vertices, while the
 * instanced path uses the uploaded buffers. Nodes hold their own references, so a sprite may
 * change its mesh between preparation and drawing.
 */
#include "Runtime/2D/Common/SpriteRenderNodes.h"

#include <chrono>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>

#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSharedObject.h"

namespace SpriteRenderNodesDetail
{
// The single-draw formats, chosen by the requested normal (+1) and tangent (+2) bits.
StaticVertexFormat g_SpriteFormats[4] = {StaticVertexFormat(0x0D), StaticVertexFormat(0x0F), StaticVertexFormat(0x8D),
    StaticVertexFormat(0x8F)};

FastPropertyName g_RendererColor;
FastPropertyName g_Flip;

// Looked up for each batched draw: the names' registry may have been made again since.
void InitPropertyNames()
{
    g_RendererColor.Init("_RendererColor");
    g_Flip.Init("_Flip");
}

// The channels a copy can fill in without a source in the mesh. Texture coordinates are not among
// them and must come from the mesh.
constexpr uint32_t kWritableChannels = kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTangent;
constexpr uint32_t kBlockChannels = 0x7Cu; // colour and the four texture coordinates

const SpriteRenderNodeData* NodeData(const RenderNode& node)
{
    return static_cast<const SpriteRenderNodeData*>(node.customData);
}

// The pass result, when present, points to a channel mask; null or a negative value means the pass
// states none and the fallback applies.
uint32_t RequestedChannels(const void* passResult, uint32_t fallback)
{
    const int32_t* result = static_cast<const int32_t*>(passResult);
    return result != nullptr && *result >= 0 ? static_cast<uint32_t>(*result) : fallback;
}

uint32_t DefaultChannels()
{
    return static_cast<uint32_t>(GetGraphicsCaps().defaultVertexChannels);
}

// Size in bytes: two floats of a texture coordinate make 8.
uint32_t ChannelSize(const ChannelInfo& channel)
{
    return uint32_t(channel.dimension) * uint32_t(GetVertexFormatSize(channel.format));
}

// How a node's vertices are copied: the packed source over the mesh, the flags, and the layout
// of the bytes that come out (one stream).
struct CopyPlan
{
    // Its offsets count from the position channel, not from the start of the vertex.
    BatchTransformSource source;
    uint32_t flags = 0;
    uint32_t stride = 0;
    ChannelInfoArray layout{};
    // One bit for each entry filled in `layout`; the two are kept in step below.
    uint32_t layoutMask = 0;
};

// `kept`: mesh channels copied from the mesh; `written`: normal, colour and tangent the copy
// writes itself. False when the mesh's layout cannot be copied this way (position not three
// floats, the copied block not contiguous).
bool MakeCopyPlan(const SharedMeshData& mesh, uint32_t kept, uint32_t written, CopyPlan& plan)
{
    const VertexData& vertices = mesh.m_VertexData;
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    // Tested before `plan` is touched. A later failure leaves the plan partly filled, so it is to
    // be used only after a true result.
    if (!position.IsValid() || position.format != kVertexFormatFloat || position.dimension != 3 || vertices.GetDataPtr() == nullptr)
        return false;
    const StreamInfo& stream = vertices.GetStream(position.stream);
    const uint8_t* base = vertices.GetDataPtr() + stream.offset + position.offset;
    plan = CopyPlan();
    plan.source.vertices = base;
    plan.source.count = vertices.GetVertexCount();
    plan.source.stride = stream.stride;
    // Gives the channel's distance from the position, or -1 when it is not float data in the same
    // stream. A channel stored before the position also comes out negative, and the tests for >= 0
    // below treat it as absent.
    auto sameStreamOffset = [&](int channel) -> int32_t {
        const ChannelInfo& info = vertices.GetChannel(channel);
        if (!info.IsValid() || info.stream != position.stream || info.format != kVertexFormatFloat)
            return -1;
        return int32_t(info.offset) - int32_t(position.offset);
    };
    // Running size of the output vertex, after the 12 bytes of position. The order is position,
    // normal, written colour, copied block, tangent: with a written colour and one two-float
    // coordinate the offsets are 0, 12 and 16 and the stride is 24; a normal and a tangent raise
    // it to 52.
    uint32_t offset = 12;
    plan.layout[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    plan.layoutMask = kShaderChannelMaskVertex;
    if ((kept & kShaderChannelMaskNormal) != 0)
        plan.source.normalOffset = sameStreamOffset(kShaderChannelNormal);
    // A normal found in the mesh wins; one is written only when none can be copied.
    if ((written & kShaderChannelMaskNormal) != 0 && plan.source.normalOffset < 0)
        plan.flags |= kBatchWriteNormal;
    if (plan.source.normalOffset >= 0 || (plan.flags & kBatchWriteNormal) != 0)
    {
        plan.layout[kShaderChannelNormal] = ChannelInfo{0, uint8_t(offset), kVertexFormatFloat, 3};
        plan.layoutMask |= kShaderChannelMaskNormal;
        offset += 12;
    }
    if ((written & kShaderChannelMaskColor) != 0)
    {
        plan.flags |= kBatchWriteColor;
        plan.layout[kShaderChannelColor] = ChannelInfo{0, uint8_t(offset), kDefaultChannelFormats[kShaderChannelColor].format, 4};
        plan.layoutMask |= kShaderChannelMaskColor;
        offset += 4;
        // The colour now has its place in the output, so it must not come in again with the block
        // from the mesh.
        kept &= ~kShaderChannelMaskColor;
    }
    // The block of colour and texture coordinates the mesh brings: one contiguous run.
    const uint32_t block = kept & kBlockChannels & vertices.GetChannelMask();
    // Channels the mesh lacks are masked out, so asking to keep them is harmless and leaves them
    // out of the layout.
    if (block != 0)
    {
        const uint8_t* start = nullptr;
        uint32_t expected = 0;
        uint32_t size = 0;
        int blockStream = -1;
        for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
        {
            if ((block & (1u << channel)) == 0)
                continue;
            const ChannelInfo& info = vertices.GetChannel(channel);
            if (start == nullptr)
            {
                blockStream = info.stream;
                start = vertices.GetDataPtr() + vertices.GetStream(info.stream).offset + info.offset;
                expected = info.offset;
            }
            // Each channel has to start where the one before it ended, because the block is copied
            // as one run. A 4-byte colour at offset 12 moves `expected` to 16; a coordinate at 16
            // fits, one at 20 or in another stream fails the plan.
            if (info.stream != blockStream || info.offset != expected)
                return false;
            plan.layout[channel] = ChannelInfo{0, uint8_t(offset + size), info.format, info.dimension};
            plan.layoutMask |= 1u << channel;
            expected += ChannelSize(info);
            size += ChannelSize(info);
        }
        // The block has to be whole 4-byte units.
        if (size % 4 != 0)
            return false;
        plan.source.extra = start;
        plan.source.extraSize = size;
        plan.source.extraStride = vertices.GetStream(blockStream).stride;
        offset += size;
    }
    if ((kept & kShaderChannelMaskTangent) != 0)
    {
        const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
        // The output reserves four floats for a tangent, so one of another dimension is not
        // copied; it may still be written below.
        if (tangent.dimension == 4)
            plan.source.tangentOffset = sameStreamOffset(kShaderChannelTangent);
    }
    if ((written & kShaderChannelMaskTangent) != 0 && plan.source.tangentOffset < 0)
        plan.flags |= kBatchWriteTangent;
    if (plan.source.tangentOffset >= 0 || (plan.flags & kBatchWriteTangent) != 0)
    {
        plan.layout[kShaderChannelTangent] = ChannelInfo{0, uint8_t(offset), kVertexFormatFloat, 4};
        plan.layoutMask |= kShaderChannelMaskTangent;
        offset += 16;
    }
    // Set for every plan, whatever channels it copies.
    plan.flags |= kBatchSuppliedBackFacing;
    plan.stride = offset;
    return true;
}

// Packs the copy's two settings into one value: flags in the low 32 bits, the vertex colour in the
// high 32. Used by the single and the merged path, so a sprite looks the same in both.
uint64_t FlagsAndColour(uint32_t flags, const SpriteRenderNodeData& data)
{
    if (data.instance.flipX)
        flags |= kBatchMirrorX;
    if (data.instance.flipY)
        flags |= kBatchMirrorY;
    return uint64_t(flags) | (uint64_t(SpriteNodeVertexColor(data.instance.color).GetUInt32()) << 32);
}

// Without a state for the interaction the device's stencil is left as it is; clearing an earlier
// one is up to the caller.
void SetNodeStencil(GfxDevice& device, int maskInteraction)
{
    if (const DeviceStencilState* state = SpriteRenderer::GetMaskStencilState(maskInteraction))
        device.SetStencilState(state, 1);
}

// Whether the node may be merged with others under the batch channels `R` (C of them).
bool CanBatch(const SharedMeshData& mesh, uint32_t channelCount)
{
    // Small meshes only: the vertex count is limited both alone and multiplied by the channels, so
    // 4 vertices under 3 channels count as 12. An empty index list or 32-bit indices rule merging
    // out.
    const uint32_t v = mesh.GetVertexCount();
    const uint32_t i = mesh.GetIndexCount();
    return v <= kSpriteBatchMaxNodeVertices && i != 0 && v * channelCount <= kSpriteBatchMaxNodeVertexChannels && i < kSpriteBatchMaxIndices &&
        mesh.m_IndexFormat == kMeshIndexFormat16;
}

// All meshes of a batch are read through the first one's vertex declaration, so a channel of
// another format or dimension would be misread. Whether a channel is present at all is compared
// separately by the caller.
bool SameBlockFormats(const SharedMeshData& a, const SharedMeshData& b, uint32_t batchChannels)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((batchChannels & (1u << channel)) == 0)
            continue;
        const ChannelInfo& x = a.m_VertexData.GetChannel(channel);
        const ChannelInfo& y = b.m_VertexData.GetChannel(channel);
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// The references a worker's walk takes on the shared sprite mesh, buffers and material records:
// most nodes of a block name the same ones, so they are counted here and added once per run.
struct WorkerReferences
{
    ThreadSharedReferenceBatch<SharedMeshData> meshes;
    ThreadSharedReferenceBatch<MeshBuffers> buffers;
    ThreadSharedReferenceBatch<SharedMaterialData> materials;
    // Each renderer has a sheet of its own: held back and added a group at a time while the walk
    // streams its nodes.
    PropertySheetReferences sheets;
};

// How a worker writes its nodes: in place, or built aside and streamed to the slot whole, past its
// cache. The slots' lines were last touched by the main thread (the previous queue's release reads
// every node), and which way is faster depends on where they are now. From a cache the worker
// shares with that thread, stores in place are quick and streamed ones, which go all the way to
// memory, cost more; from another core's cache it does not share (processors whose cores are in
// several groups, each with its own cache), every store in place waits for its line to come from
// there, several times the node's work, while a streamed store needs no line first. A worker
// times both ways on its own walks and keeps the faster one, and tries the other again every
// kRetryWalks walks, since threads move between processors. The main thread writes in place.
struct NodeWriteChoice
{
    // About every 8,000 nodes: walks are the preparation's chunks of about 125.
    static constexpr uint32_t kRetryWalks = 64;
    // Only walks this long are timed: a short walk's time is mostly its start. (The preparation
    // hands its renderers out in chunks of 64 or more.)
    static constexpr uint32_t kTimedNodes = 64;

    // Counts timed walks only, so short walks do not use up the two trial phases.
    uint32_t timedWalks = 0;
    float nanosecondsPerNode[2] = {0.0f, 0.0f}; // in place, streamed; 0 until timed

    // Phase 0 writes in place, phase 1 streams, and phases 2 to 63 use the better of the two; a
    // tie stays in place. At 64 the phase is 0 again and both are timed anew.
    bool NextWalkStreams() const
    {
        const uint32_t phase = timedWalks % kRetryWalks;
        if (phase < 2)
            return phase == 1; // one walk of each way, then the faster
        return nanosecondsPerNode[1] < nanosecondsPerNode[0];
    }
    void Record(bool streamed, uint32_t nodes, std::chrono::steady_clock::duration time)
    {
        if (nodes < kTimedNodes)
            return;
        // The latest time replaces the earlier one instead of being averaged, so the choice
        // follows a thread that has moved. 125 nodes in 25,000 ns record 200.
        nanosecondsPerNode[streamed ? 1 : 0] = float(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count()) / float(nodes);
        ++timedWalks;
    }
};
// One per thread: measurements of different workers do not mix and need no lock.
thread_local NodeWriteChoice t_NodeWriteChoice;

// Writes a walk's nodes the chosen way; a walk that streamed ends with a fence, so that the job's
// completion publishes what it wrote.
class NodeWriter
{
public:
    // The streaming loop loads and stores aligned 16-byte blocks; a node of another size would be
    // cut short, and a less aligned one would fault.
    static_assert(sizeof(RenderNode) % 16 == 0 && alignof(RenderNode) >= 16, "a node is whole 16-byte blocks");

    explicit NodeWriter(bool stream) : m_Stream(stream) {}
    ~NodeWriter()
    {
#if defined(__SSE2__)
        // Streamed stores are weakly ordered; without the fence another thread could see the
        // finished job before the nodes' contents.
        if (m_Streamed)
            _mm_sfence();
#endif
    }
    NodeWriter(const NodeWriter&) = delete;
    NodeWriter& operator=(const NodeWriter&) = delete;

    bool Streams() const { return m_Stream; }
    // Where the node for `slot` is built.
    RenderNode& Target(RenderNode& slot) { return m_Stream ? m_Staged : slot; }
    // The node built for `slot` is complete.
    void Commit(RenderNode& slot)
    {
        // In place, the node was built in the slot itself and nothing remains to be done.
        if (!m_Stream)
            return;
#if defined(__SSE2__)
        const __m128i* from = reinterpret_cast<const __m128i*>(&m_Staged);
        __m128i* to = reinterpret_cast<__m128i*>(&slot);
        for (size_t i = 0; i < sizeof(RenderNode) / 16; ++i)
            _mm_stream_si128(to + i, _mm_load_si128(from + i));
        // Remembered so that a walk which wrote no node skips the fence.
        m_Streamed = true;
#else
        std::memcpy(static_cast<void*>(&slot), &m_Staged, sizeof(RenderNode));
#endif
    }

private:
    // Reused for every node of the walk, so it still holds the previous one until PrepareNodes
    // clears it.
    alignas(64) RenderNode m_Staged;
    bool m_Stream;
    bool m_Streamed = false;
};

// Walks the context's renderers from its current position and appends a node for each drawable
// sprite. Every early exit inside the loop has to return what was taken so far, and leaves
// writeIndex alone so that the slot serves the next renderer.
void PrepareNodes(RenderNodePrepareContext& context, bool onWorker)
{
    // Flushed when the walk returns, before any node it wrote can be released.
    WorkerReferences references;
    WorkerReferences* batch = onWorker ? &references : nullptr;
    // The threaded entry may also run on the main thread, which then batches its references but is
    // neither timed nor allowed to stream.
    const bool choose = onWorker && !CurrentThreadIsMainThread();
    const auto start = choose ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    const uint32_t firstNode = context.writeIndex;
    // Declared after `references`, so it is destroyed first: the fence comes before the collected
    // references are added.
    NodeWriter writer(choose && t_NodeWriteChoice.NextWalkStreams());
    // Property sheets are held back only for a streaming walk; otherwise null is passed on.
    PropertySheetReferences* sheets = writer.Streams() ? &references.sheets : nullptr;
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        BaseRenderer* base = context.Renderer();
        // Stops rather than skips: the position stays on the first renderer of another kind, where
        // the walk can be taken up again.
        if (base == nullptr || base->GetRendererType() != kRendererSprite)
            break;
        if (context.IsRemoved())
            continue;
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(base));
        if (renderer.GetCachedSprite() == nullptr)
            continue;
        if (onWorker)
        {
            if (!renderer.PrepareRenderData(true))
            {
                // What the worker cannot prepare is handed over instead of dropped; on the main
                // thread the same failure just skips the renderer.
                context.DeferToMainThread();
                continue;
            }
        }
        else if (!renderer.PrepareRenderData(false))
        {
            continue;
        }
        // On a worker the readiness test saw the generation finished: nothing to wait for.
        SpriteRenderData* rd = onWorker ? renderer.GetRenderDataNoWait() : renderer.GetRenderData();
        SharedMeshData* mesh = nullptr;
        if (rd != nullptr && batch != nullptr)
        {
            mesh = rd->GetSharedMeshData();
            // Counted in the batch instead of on the record; the main-thread path takes a real
            // reference at once. Either way one reference is now owed to the node.
            batch->meshes.Take(mesh);
        }
        else if (rd != nullptr)
            mesh = rd->AcquireSharedMeshData();
        if (mesh == nullptr)
            continue;
        // Undoes the reference for a renderer that gets no node, by the same route it was taken.
        auto giveMesh = [&] {
            if (batch != nullptr)
                batch->meshes.Give(mesh);
            else
                mesh->Release();
        };
        // An empty mesh is a normal case and is skipped silently; vertices without indices, or
        // without exactly one submesh, get a warning below.
        if (mesh->GetVertexCount() == 0)
        {
            giveMesh();
            continue;
        }
        if (mesh->m_SubMeshes.size() != 1 || mesh->GetIndexCount() == 0)
        {
            giveMesh();
            WarningStringObject("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", renderer.GetInstanceID());
            continue;
        }
        RenderNode& slot = context.nodes[context.writeIndex];
        RenderNode& node = writer.Target(slot);
        // Needed in both modes, since the target may hold an earlier node; fields that are not
        // filled in below must read as zero or null.
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        if (!context.FlattenRendererData(renderer, node, onWorker, batch != nullptr ? &batch->materials : nullptr, sheets))
        {
            giveMesh();
            continue;
        }
        // From here the node owns the mesh reference, so giveMesh must not be called any more.
        CompleteSpriteRenderNode(node, *context.pageBuffer, renderer, *rd, mesh, batch != nullptr ? &batch->buffers : nullptr);
        // The node is complete before the index moves past its slot.
        writer.Commit(slot);
        ++context.writeIndex;
    }
    // Counts the nodes written, not the renderers visited, so a walk that skipped most of its
    // renderers may fall below the timing limit.
    if (choose)
        t_NodeWriteChoice.Record(writer.Streams(), context.writeIndex - firstNode, std::chrono::steady_clock::now() - start);
}
} // namespace SpriteRenderNodesDetail

// Reports the channels of the format a single draw would select for this request; only the normal
// and tangent bits matter to the choice.
uint32_t GetSpriteNodeFormatChannels(uint32_t requested)
{
    return SpriteRenderNodesDetail::g_SpriteFormats[SelectNormalTangentVariant(requested)].GetChannelMask();
}

// In colour space 1 the colour is made linear before it is packed to bytes, because vertex colours
// reach the shader unconverted: a red of 0.5 becomes about 0.21. Alpha is coverage, not light, and
// is never converted.
ColorRGBA32 SpriteNodeVertexColor(const float color[4])
{
    ColorRGBAf c(color[0], color[1], color[2], color[3]);
    if (GetActiveColorSpace() == 1)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return ColorRGBA32(c);
}

// Installs the preparation callbacks and the renderer's own draw callback together;
// UnregisterSpriteRenderNodeCallbacks has to undo both. Returns the renderer type they were
// registered for.
int RegisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodeCallbacks(kRendererSprite, &PrepareSpriteRenderNodes, &PrepareSpriteRenderNodesThreaded);
    SetSpriteRendererDrawCallback(&DrawSpriteRenderNode);
    return kRendererSprite;
}

void UnregisterSpriteRenderNodeCallbacks()
{
    UnregisterRenderNodeCallbacks(kRendererSprite);
    SetSpriteRendererDrawCallback(nullptr);
}

void PrepareSpriteRenderNodes(RenderNodePrepareContext& context)
{
    SpriteRenderNodesDetail::PrepareNodes(context, false);
}

void PrepareSpriteRenderNodesThreaded(RenderNodePrepareContext& context)
{
    SpriteRenderNodesDetail::PrepareNodes(context, true);
}

// Fills the sprite part of a node that FlattenRendererData has already prepared. Takes over the
// caller's mesh reference and adds one for the buffers, counted in `bufferReferences` when a
// worker passes it.
void CompleteSpriteRenderNode(RenderNode& node, LinearBlockBuffer& pageBuffer, const SpriteRenderer& renderer, SpriteRenderData& renderData,
    SharedMeshData* mesh, ThreadSharedReferenceBatch<MeshBuffers>* bufferReferences)
{
    // The record lives in the page buffer's memory and is never deleted by itself; cleanup only
    // drops the references it holds.
    SpriteRenderNodeData* record = new (pageBuffer.Allocate(sizeof(SpriteRenderNodeData))) SpriteRenderNodeData();
    const ColorRGBAf& color = renderer.GetColor();
    record->instance.color[0] = color.r;
    record->instance.color[1] = color.g;
    record->instance.color[2] = color.b;
    record->instance.color[3] = color.a;
    record->instance.flipX = renderer.GetFlipX() ? 1 : 0;
    record->instance.flipY = renderer.GetFlipY() ? 1 : 0;
    record->maskInteraction = renderer.GetMaskInteraction();
    // The buffers current at this moment: a later upload sees the extra reference and puts its own
    // into a new record. Null is allowed, and then only instanced drawing is ruled out.
    record->meshBuffers = renderData.GetMeshBuffers();
    if (bufferReferences != nullptr)
        bufferReferences->Take(record->meshBuffers);
    else if (record->meshBuffers != nullptr)
        record->meshBuffers->AddRef();
    record->mesh = mesh;
    const Sprite* sprite = renderer.GetCachedSprite();
    node.geometryID = sprite != nullptr ? static_cast<int32_t>(sprite->GetRuntimeID()) : 0;
    node.customData = record;
    // All three callbacks rely on customData being a SpriteRenderNodeData, so they are set
    // together with it.
    node.drawCallback = &DrawSpriteRenderNode;
    node.drawMultipleCallback = &DrawSpriteRenderNodes;
    node.cleanupCallback = &CleanupSpriteRenderNode;
}

// Draws one node by copying its mesh into a dynamic chunk. The positions stay in local units, so
// the caller sets the world matrix beforehand, as DrawSpriteRenderNodes does.
void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int)
{
    using namespace SpriteRenderNodesDetail;
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = queue.GetNode(nodeIndex);
    const SpriteRenderNodeData* data = NodeData(node);
    if (device == nullptr || data == nullptr || data->mesh == nullptr)
        return;
    const SharedMeshData& mesh = *data->mesh;
    const uint32_t meshChannels = mesh.m_VertexData.GetChannelMask();
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t indexCount = mesh.GetIndexCount();
    if (vertexCount == 0 || indexCount == 0 || mesh.m_IndexFormat != kMeshIndexFormat16)
        return;
    // 0x0D is position, colour and the first texture coordinate, the same channels as the first of
    // the single-draw formats.
    const uint32_t requestedAsPassed = RequestedChannels(passResult, 0x0D);
    // The mesh's colour is replaced by the node's: it counts as a channel to write only then.
    const uint32_t lacking = (~meshChannels & ~uint32_t(kShaderChannelMaskColor)) | (meshChannels & kShaderChannelMaskColor);
    // For a mesh of position and first coordinate (0x09) and a request of 0x0F, the normal is
    // lacking and is written if the device lists it among its defaults. A mesh without colour does
    // not count as lacking it, since the copy writes the colour regardless.
    const uint32_t extra = requestedAsPassed & DefaultChannels() & lacking;
    CopyPlan plan;
    if (!MakeCopyPlan(mesh, meshChannels & ~uint32_t(kShaderChannelMaskColor), (extra | kShaderChannelMaskColor) & kWritableChannels, plan))
        return;
    MeshVertexFormat* format = g_SpriteFormats[SelectNormalTangentVariant(requestedAsPassed)].GetVertexFormat();
    void* declaration = format != nullptr ? format->GetVertexDeclaration(requestedAsPassed, nullptr, true) : nullptr;

    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // With no room in the dynamic buffer the sprite is left out of this draw.
    if (!vbo.GetChunkDefaultMode(plan.stride, vertexCount, indexCount, kPrimitiveTriangles, chunk))
        return;
    // The indices need no offset: the chunk holds this mesh alone, starting at vertex 0.
    std::memcpy(chunk.indexPointer, mesh.m_IndexBuffer.data(), size_t(indexCount) * 2);
    TransformBatchVertices(chunk.vertexPointer, MathConstants::Identity4x4(), plan.source, FlagsAndColour(plan.flags, *data));
    // The written counts are handed over before the draw; the pointers into the chunk are not used
    // after this.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (node.customProperties != nullptr)
        device->ApplySharedShaderProperties(*node.customProperties);
    if (data->maskInteraction != kSpriteMaskInteractionNone)
        SetNodeStencil(*device, data->maskInteraction);
    vbo.DrawChunk(chunk, requestedAsPassed, plan.layoutMask, declaration, nullptr, 0);
}

void DrawSpriteRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    // Missing flags mean that merging is allowed.
    const bool dynamicBatching = batch.flags == nullptr || batch.flags->dynamicBatching != 0;
    DrawSpriteRenderNodes(queue, batch.entries, int(batch.count), SpriteRenderNodesDetail::RequestedChannels(passResult, 0x0D), dynamicBatching,
        nullptr, passResult);
}

// Instanced batches go out in one call. Otherwise the entries are taken in order: each run of
// compatible sprites is merged, and a sprite that cannot be merged is drawn by its own callback.
// The order never changes, which overlapping transparent sprites depend on.
void DrawSpriteRenderNodes(const RenderNodeQueue& queue, const BatchEntry* entries, int count, uint32_t requested, bool dynamicBatching,
    const InstancingLayout* instancing, const void* passResult)
{
    using namespace SpriteRenderNodesDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || entries == nullptr || count <= 0)
        return;
    if (instancing != nullptr && instancing->IsInstanced())
    {
        // The reinterpret_cast below reads batch entries as instance entries and depends on this.
        static_assert(sizeof(BatchEntry) == sizeof(InstanceNodeEntry), "batch and instance entries share their layout");
        DrawInstancedRenderNodes(*instancing, const_cast<RenderNodeQueue&>(queue), reinterpret_cast<const InstanceNodeEntry*>(entries), count,
            requested, &GetSpriteNodeDrawBuffers);
        return;
    }
    // Only the first entry's sheet is applied for the merged runs; the single draw applies each
    // node's own.
    if (const ShaderPropertySheet* sheet = queue.GetNode(entries[0].nodeIndex).customProperties)
        device->ApplySharedShaderProperties(*sheet);
    {
        // Colour and flips are baked into the copied vertices.
        InitPropertyNames();
        // White and a flip of (1, 1) leave the vertices unchanged in the shader. Applied after the
        // first entry's sheet, so that its own values cannot tint or mirror the sprites a second
        // time.
        ShaderPropertySheet neutral(kMemTempAlloc);
        neutral.Reserve(2);
        neutral.SetVector(g_RendererColor, Vector4f(1.0f, 1.0f, 1.0f, 1.0f), 0);
        neutral.SetVector(g_Flip, Vector4f(1.0f, 1.0f, 0.0f, 0.0f), 0);
        device->ApplyShaderProperties(neutral);
    }
    const uint32_t batchChannels = FillChannelMaskGaps(requested);
    const uint32_t channelCount = uint32_t(__builtin_popcount(batchChannels & 0xFFu));
    // Whether a mask state is set: a later node without one (interaction 0, or one outside 0 to
    // 2) must not be drawn through it.
    bool stencilActive = false;
    auto useStencil = [&](int interaction) {
        if (const DeviceStencilState* state = SpriteRenderer::GetMaskStencilState(interaction))
        {
            device->SetStencilState(state, 1);
            stencilActive = true;
        }
        else if (stencilActive)
        {
            // Put back explicitly, since a stencil state stays on the device until another
            // replaces it.
            if (const DeviceStencilState* none = CreateSpriteMaskStencilState(kSpriteMaskInteractionNone))
                device->SetStencilState(none, 0);
            stencilActive = false;
        }
    };

    int p = 0;
    while (p < count)
    {
        const RenderNode& node = queue.GetNode(entries[p].nodeIndex);
        const SpriteRenderNodeData* first = NodeData(node);
        // A node whose references were already given back has no mesh and is passed over.
        if (first == nullptr || first->mesh == nullptr)
        {
            ++p;
            continue;
        }
        const SharedMeshData& firstMesh = *first->mesh;
        if (dynamicBatching && CanBatch(firstMesh, channelCount))
        {
            // Which batch channels the mesh really has. Every member must match, because the
            // copied channels are worked out once from the first node.
            const uint32_t firstPresent = batchChannels & firstMesh.m_VertexData.GetChannelMask();
            uint32_t vertices = firstMesh.GetVertexCount();
            uint32_t indices = firstMesh.GetIndexCount();
            int end = p + 1;
            // Grows the run while the next node fits. Four-vertex, six-index sprites bring the
            // totals to 8 and 12, then 12 and 18; reaching a limit exactly is allowed, passing it
            // starts a new run.
            while (end < count)
            {
                const SpriteRenderNodeData* next = NodeData(queue.GetNode(entries[end].nodeIndex));
                // One merged draw has one stencil state, so a change of mask interaction ends the
                // run.
                if (next == nullptr || next->mesh == nullptr || next->maskInteraction != first->maskInteraction)
                    break;
                const SharedMeshData& nextMesh = *next->mesh;
                if (!CanBatch(nextMesh, channelCount) || vertices + nextMesh.GetVertexCount() > kSpriteBatchMaxVertices ||
                    indices + nextMesh.GetIndexCount() > kSpriteBatchMaxIndices || !SameBlockFormats(nextMesh, firstMesh, batchChannels) ||
                    (batchChannels & nextMesh.m_VertexData.GetChannelMask()) != firstPresent)
                    break;
                vertices += nextMesh.GetVertexCount();
                indices += nextMesh.GetIndexCount();
                ++end;
            }
            useStencil(first->maskInteraction);
            // CanBatch demands indices but lets a mesh without vertices through, so the vertex
            // total may still be zero.
            if (vertices != 0 && indices != 0)
                DrawSpriteRenderNodesBatched(queue, entries, p, end, requested, batchChannels, vertices, indices);
            p = end;
            continue;
        }
        useStencil(first->maskInteraction);
        // The single draw leaves positions local, so the node's matrix goes to the device; a
        // merged run hands each matrix over with its mesh instead.
        device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        if (node.drawCallback != nullptr)
            node.drawCallback(queue, entries[p].nodeIndex, passResult, int(entries[p].subMeshIndex));
        ++p;
    }
}

// Draws entries [first, end), which the caller has checked for matching channels, formats and
// mask. The two counts are the run's totals and size the batch.
void DrawSpriteRenderNodesBatched(const RenderNodeQueue& queue, const BatchEntry* entries, int first, int end, uint32_t requested,
    uint32_t batchChannels, uint32_t vertexCount, uint32_t indexCount)
{
    using namespace SpriteRenderNodesDetail;
    GfxDevice* device = GetGfxDevice();
    const SpriteRenderNodeData* head = NodeData(queue.GetNode(entries[first].nodeIndex));
    if (device == nullptr || head == nullptr || head->mesh == nullptr)
        return;
    // Split by source: kept channels are copied from the meshes, written ones are requested,
    // supplied by default, and absent from them.
    const uint32_t kept = batchChannels & head->mesh->m_VertexData.GetChannelMask();
    const uint32_t written = requested & DefaultChannels() & ~kept & kWritableChannels;
    CopyPlan plan;
    if (!MakeCopyPlan(*head->mesh, kept, written, plan))
        return;
    // The packed layout depends on the meshes in the run, so the format is looked up from the plan
    // instead of the four fixed ones.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(plan.layout);
    void* declaration = format != nullptr ? format->GetVertexDeclaration(requested, nullptr, false) : nullptr;
    device->BeginDynamicBatching(requested, kept, plan.stride, declaration, vertexCount, indexCount, kPrimitiveTriangles);
    for (int i = first; i < end; ++i)
    {
        const RenderNode& node = queue.GetNode(entries[i].nodeIndex);
        SpriteRenderNodeData* data = const_cast<SpriteRenderNodeData*>(NodeData(node));
        CopyPlan nodePlan;
        // All vertices of the batch share one stride; a node whose plan fails or comes out at
        // another size is skipped, and the batch then holds less than was reserved.
        if (data == nullptr || data->mesh == nullptr || !MakeCopyPlan(*data->mesh, kept, written, nodePlan) || nodePlan.stride != plan.stride)
            continue;
        // The device may read the source after this call (threaded devices): it lives in the node.
        data->batchSource.source = nodePlan.source;
        data->batchSource.flagsAndColour = FlagsAndColour(nodePlan.flags, *data);
        const SharedMeshData& mesh = *data->mesh;
        // With the packed-source kind the first argument is the node's batch source, not a plain
        // vertex pointer, so it has to stay valid as long as the node does.
        device->DynamicBatchMesh(&data->batchSource, mesh.m_VertexData.GetDataPtr(), 0, mesh.GetVertexCount(), mesh.m_IndexBuffer.data(),
            mesh.GetIndexCount(), kDynamicBatchPackedSource, node.worldMatrix);
    }
    device->EndDynamicBatching(0);
}

// Describes a node's uploaded buffers for instanced drawing, or returns false when there is
// nothing to draw from. The buffers are borrowed: `out` takes no reference, and the node's record
// keeps them alive.
bool GetSpriteNodeDrawBuffers(const void* record, uint32_t requested, int, InstancedMeshDrawData& out)
{
    const SpriteRenderNodeData* data = static_cast<const SpriteRenderNodeData*>(record);
    if (data == nullptr || data->meshBuffers == nullptr || data->mesh == nullptr)
        return false;
    const MeshBuffers& buffers = *data->meshBuffers;
    const SharedMeshData& mesh = *data->mesh;
    // A record that was never uploaded, or whose buffers were released, has no format or index
    // buffer and ends here.
    if (buffers.vertexFormat == nullptr || mesh.GetVertexCount() == 0 || buffers.indexBuffer == nullptr || mesh.m_SubMeshes.empty())
        return false;
    out = InstancedMeshDrawData();
    out.indexBuffer = buffers.indexBuffer;
    for (int s = 0; s < kMaxVertexStreams && out.streamCount < InstancedMeshDrawData::kMaxStreams; ++s)
    {
        // Streams are taken as filled from the front, so the first empty one ends the list.
        if (buffers.vertexStreams[s].buffer == nullptr)
            break;
        out.streams[out.streamCount].buffer = buffers.vertexStreams[s].buffer;
        out.streams[out.streamCount].stride = buffers.vertexStreams[s].stride;
        ++out.streamCount;
    }
    // Requested channels the device supplies by default but the format lacks: one scratch
    // stream per kind.
    GfxDevice* device = GetGfxDevice();
    const uint32_t missing = requested & SpriteRenderNodesDetail::DefaultChannels() & ~buffers.vertexFormat->GetAvailableChannels();
    bool usedKind[2] = {false, false};
    for (int channel = 0; channel < kShaderChannelCount && device != nullptr; ++channel)
    {
        if ((missing & (1u << channel)) == 0 || out.streamCount >= InstancedMeshDrawData::kMaxStreams)
            continue;
        // Normal and tangent share one scratch buffer, all other channels the second. A format
        // lacking colour, normal and tangent therefore gains two streams, not three, as far as
        // free slots remain.
        const int kind = (channel == kShaderChannelNormal || channel == kShaderChannelTangent) ? 1 : 0;
        if (usedKind[kind])
            continue;
        usedKind[kind] = true;
        uint32_t stride = 0;
        if (GfxBuffer* scratch = device->GetGrowableScratchBuffer(kind, mesh.GetVertexCount(), stride))
        {
            out.streams[out.streamCount].buffer = scratch;
            out.streams[out.streamCount].stride = stride;
            ++out.streamCount;
        }
    }
    if (out.streamCount == 0)
        return false;
    out.vertexDeclaration = buffers.vertexFormat->GetVertexDeclaration(requested, nullptr, false);
    const SubMesh& sub = mesh.m_SubMeshes[0];
    out.range.topology = sub.topology;
    out.range.firstIndexByte = sub.firstByte;
    out.range.indexCount = sub.indexCount;
    out.range.baseVertex = sub.baseVertex;
    out.range.firstVertex = sub.firstVertex;
    out.range.vertexCount = sub.vertexCount;
    // Quads are drawn through the submesh's separate triangle range in the same index buffer; the
    // vertex range stays the same.
    if (sub.topology == kPrimitiveQuads)
    {
        out.range.topology = kPrimitiveTriangles;
        out.range.firstIndexByte = sub.triangleFirstByte;
        out.range.indexCount = sub.triangleIndexCount;
    }
    return true;
}

// Gives back the two references taken during preparation, which may delete a mesh or buffers that
// the sprite has since replaced.
void CleanupSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    SpriteRenderNodeData* data = static_cast<SpriteRenderNodeData*>(node.customData);
    if (data == nullptr)
        return;
    if (data->mesh != nullptr)
        data->mesh->Release();
    if (data->meshBuffers != nullptr)
        data->meshBuffers->Release();
    // Cleared so that a second cleanup releases nothing twice and a late draw finds no mesh and
    // returns.
    data->mesh = nullptr;
    data->meshBuffers = nullptr;
}
