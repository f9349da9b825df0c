/*
 * Draws simple geometry straight through the graphics device: clears, blit quads, procedural
 * draws, meshes and lines from the render queue, single meshes and script immediate mode. The
 * render-node callbacks turn a pass result into a channel mask, apply the node's property sheet
 * and then issue the draw, merging nodes into one call where they can. Blits work in two steps,
 * filling a shared vertex chunk and then drawing it. Immediate mode keeps its last script pass and
 * its matrix stacks in statics, so Begin depends on an earlier SetLastScriptPass and PopMatrix on
 * an earlier PushMatrix.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/MeshRendererDraw.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderData.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"

namespace DrawUtilDetail
{
// The clear quad lies on the far plane of this projection, so depth clears to the far value.
constexpr float kClearNear = -1.0f;
constexpr float kClearFar = 100.0f;
constexpr float kClearQuadZ = -100.0f;
// One pass for each combination of the three low clear flags, which ClearWithShader uses as the
// pass index.
constexpr int kClearShaderPassCount = 8;
// Stereo matrix kinds the immediate mode and the clear keep per eye: projection, view and
// view-projection.
constexpr int kStereoKinds[3] = {0, 1, 4};

// The blit quad: position and first texture coordinate, 20 bytes a vertex.
struct BlitVertex
{
    float x, y, z, u, v;
};
// FillBlitQuad writes this struct straight into the vertex chunk, so padding or a new member would
// shift the texture coordinates away from the format.
static_assert(sizeof(BlitVertex) == 20, "the blit quad's vertices are 20 bytes");
constexpr float kBlitQuadZ = 0.1f;
constexpr uint32_t kBlitChannels = 9; // position and first texture coordinate
StaticVertexFormat g_BlitFormat(kBlitChannels);
// The quad FillBlitQuad wrote last, drawn by DrawBlitQuad (main thread).
DynamicVBOChunkHandle g_BlitChunk;

StaticVertexFormat g_LineFormat(kLineGeometryChannels);
StaticVertexFormat g_LineFormatWithLighting(kLineGeometryChannelsWithLighting);
constexpr uint32_t kLineStride = 24;
constexpr uint32_t kLineStrideWithLighting = 52;
// Batched line draws keep their range table on the stack below this many nodes.
constexpr uint32_t kLineStackRanges = 84;

// The channels a pass asked for (the int its result points to), or `fallback` without one.
uint32_t RequestedChannels(const void* passResult, uint32_t fallback)
{
    const int32_t* result = static_cast<const int32_t*>(passResult);
    // A negative value counts as no request, just like a null result, and takes the fallback.
    return result != nullptr && *result >= 0 ? static_cast<uint32_t>(*result) : fallback;
}

void ApplyNodeSheet(GfxDevice& device, const RenderNode& node)
{
    // A node without a sheet applies nothing, so whatever the device had set before stays in
    // force.
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(*node.customProperties);
}

DynamicVBOChunkRange LineNodeRange(const LineRenderNodeData& data)
{
    // The chunk is drawn with the geometry's own stride, to which its byte offset is aligned.
    DynamicVBOChunkRange range;
    range.vertexStride = data.lightingData ? kLineStrideWithLighting : kLineStride;
    // The byte offset becomes a vertex number: 240 bytes at a stride of 24 start at vertex 10, as
    // do 520 bytes with lighting. An offset that is no multiple of the stride would be rounded
    // down to the wrong vertex.
    range.firstVertex = static_cast<uint32_t>(data.firstVertexByteOffset) / range.vertexStride;
    range.vertexCount = static_cast<uint32_t>(data.vertexCount);
    return range;
}

// Draws the ranges out of one chunk in one call. Chunk and vertex layout come from the first node,
// so the ranges must belong to nodes with the same chunk and the same lighting choice.
void DrawLineRanges(GfxDevice& device, const LineRenderNodeData& first, const void* passResult, const DynamicVBOChunkRange* ranges, int count)
{
    const uint32_t layout = first.lightingData ? kLineGeometryChannelsWithLighting : kLineGeometryChannels;
    const uint32_t requested = RequestedChannels(passResult, layout);
    MeshVertexFormat* format = GetLineGeometryFormat(first.lightingData);
    // Without a vertex format the draw still goes out, with a null declaration and the layout's
    // own channels.
    void* declaration = format != nullptr ? format->GetVertexDeclaration(requested, nullptr, false) : nullptr;
    const uint32_t available = format != nullptr ? format->GetAvailableChannels() : layout;
    device.GetDynamicVBO().DrawChunk(first.chunk, requested, available, declaration, ranges, count);
}

Matrix4x4f UnitOrtho()
{
    // Maps the unit square to the full viewport, so the clear and LoadOrtho can give corners as 0
    // and 1.
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, kClearNear, kClearFar);
    return ortho;
}

// Script immediate mode's matrix stacks: world, view and projection, and per eye the stereo kinds.
struct ImmediateStacks
{
    MatrixStack world, view, projection;
    MatrixStack stereo[2][3];
};

ImmediateStacks& Stacks()
{
    // Built on first use and shared by PushMatrix and PopMatrix for the life of the program.
    static ImmediateStacks stacks;
    return stacks;
}

// The shader is kept as an instance ID and not as a pointer, so GetLastScriptPassChannels can find
// out that it has gone.
int32_t g_LastScriptShader = 0;
uint32_t g_LastScriptChannels = 0;
bool g_HasLastScriptPass = false;

bool SinglePassStereo(const GfxDevice& device)
{
    return device.GetSinglePassStereo() != 0;
}
} // namespace DrawUtilDetail

// ---- clearing ----

void GraphicsHelper::Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil, ShaderPassContext& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RectInt viewport = device->GetViewport();
    const int mip = device->GetStateBlock().mipLevel;
    // The viewport is compared with the size of the mip being drawn: 1024 at mip 3 is 128, and
    // small sides stop at 1 instead of reaching 0.
    const int width = std::max(device->GetActiveRenderTargetWidth() >> mip, 1);
    const int height = std::max(device->GetActiveRenderTargetHeight() >> mip, 1);
    const bool wholeTarget = viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    const bool stereoAllows = device->GetSinglePassStereo() == 0 || device->GetStereoActiveEye() == 3;
    // A device clear may ignore the viewport, so a partial one needs the capability or goes to the
    // drawn clear. The depth and stencil arguments reach just the device clear; the drawn one gets
    // flags and colour.
    if ((wholeTarget || caps.hasClearHonoringViewport) && stereoAllows && !caps.forcesDrawnClears)
        device->Clear(flags, color, depth, stencil);
    else
        ClearWithShader(flags, color, passContext);
}

void GraphicsHelper::ClearWithShader(uint32_t flags, const ColorRGBAf& color, ShaderPassContext& passContext)
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    Shader* shader = Shader::GetClearShader();
    if (device == nullptr || shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    SubShader* subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    // The flags index the passes directly, so a shader with another pass count is refused and
    // nothing is cleared.
    if (subShader == nullptr || subShader->GetPassCount() != kClearShaderPassCount)
        return;
    ShaderPass* pass = subShader->GetPass(static_cast<int>(flags & 7));
    if (pass == nullptr)
        return;

    // The device matrices are overwritten for the quad and put back at the end; an early return
    // added between the two would leave the caller with the clear's projection.
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedProjection = device->GetProjectionMatrix();
    Matrix4x4f savedStereo[2][3];
    const bool stereo = SinglePassStereo(*device);
    const Matrix4x4f ortho = UnitOrtho();
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
        {
            // The eye matrices are read in any case but replaced and restored only with
            // single-pass stereo on. That state is sampled once, so both loops agree.
            device->GetStereoMatrix(eye, kStereoKinds[k], savedStereo[eye][k]);
            if (stereo)
                device->SetStereoMatrix(eye, kStereoKinds[k], k == 0 ? ortho : identity);
        }

    // The pass must be applied before ImmediateBegin, which needs the channels it returns.
    const uint32_t channels = pass->ApplyPass(0, nullptr, passContext, shader, static_cast<int>(flags & 7), nullptr, nullptr, nullptr);
    const bool wireframe = device->GetWireframe();
    // In wireframe the quad would be drawn as edges and leave its inside uncleared, so the mode is
    // switched off and then given back.
    device->SetWireframe(false);
    device->ImmediateBegin(kPrimitiveQuads, channels);
    // The clear colour travels as the colour of the vertices, set once ahead of the four corners.
    device->ImmediateColor(color.r, color.g, color.b, color.a);
    device->ImmediateVertex(0.0f, 0.0f, kClearQuadZ);
    device->ImmediateVertex(0.0f, 1.0f, kClearQuadZ);
    device->ImmediateVertex(1.0f, 1.0f, kClearQuadZ);
    device->ImmediateVertex(1.0f, 0.0f, kClearQuadZ);
    device->ImmediateEnd();
    device->SetWireframe(wireframe);

    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 3; ++k)
            if (stereo)
                device->SetStereoMatrix(eye, kStereoKinds[k], savedStereo[eye][k]);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// ---- the blit quad ----

bool GraphicsHelper::FillBlitQuad(GfxDevice& device, bool flip, const Rectf& source)
{
    using namespace DrawUtilDetail;
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The old handle is dropped first, so a failed fill leaves an empty one and DrawBlitQuad draws
    // nothing rather than the previous quad.
    g_BlitChunk = DynamicVBOChunkHandle();
    if (!vbo.GetChunk(sizeof(BlitVertex), 4, 0, 0, kPrimitiveQuads, g_BlitChunk) || g_BlitChunk.vertexPointer == nullptr)
    {
        g_BlitChunk = DynamicVBOChunkHandle();
        return false;
    }
    const float left = source.x, right = source.x + source.width;
    float bottom = source.y, top = source.y + source.height;
    // Flipping swaps the texture's v range and not the positions, so the quad keeps its winding: a
    // source of 0 to 1 then has v = 1 at the bottom and 0 at the top.
    if (flip)
        std::swap(bottom, top);
    BlitVertex* vertices = static_cast<BlitVertex*>(g_BlitChunk.vertexPointer);
    // The corners go round the quad, from bottom left over top left and top right to bottom right,
    // as a quad primitive needs.
    vertices[0] = {0.0f, 0.0f, kBlitQuadZ, left, bottom};
    vertices[1] = {0.0f, 1.0f, kBlitQuadZ, left, top};
    vertices[2] = {1.0f, 1.0f, kBlitQuadZ, right, top};
    vertices[3] = {1.0f, 0.0f, kBlitQuadZ, right, bottom};
    // Hands back the chunk with four vertices and no indices used. It must follow the last write,
    // and the handle is kept because the draw still needs it.
    vbo.ReleaseChunk(g_BlitChunk, 4, 0);
    return true;
}

void GraphicsHelper::DrawBlitQuad(GfxDevice& device, uint32_t channels)
{
    using namespace DrawUtilDetail;
    MeshVertexFormat* format = g_BlitFormat.GetVertexFormat();
    // Covers both a missing format and a FillBlitQuad that failed or has not run.
    if (format == nullptr || g_BlitChunk.IsEmpty())
        return;
    void* declaration = format->GetVertexDeclaration(channels, nullptr, false);
    device.GetDynamicVBO().DrawChunk(g_BlitChunk, channels, format->GetAvailableChannels(), declaration, nullptr, 0);
}

// ---- procedural draws ----

void GraphicsHelper::DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Counts of 0 and 1 are not treated as instanced, so they pass without the capability.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
    // Negative vertex counts add nothing and an instance count below 1 counts as one. The product
    // is taken in 64 bits: 100000 vertices by 50000 instances is 5 billion, too many for 32.
    const uint64_t vertices = static_cast<uint64_t>(std::max(vertexCount, 0)) * static_cast<uint64_t>(std::max(instanceCount, 1));
    ++stats.batches;
    ++stats.calls;
    stats.primitives += vertices;
    stats.primitivesSecondary += vertices;
    stats.vertices += vertices;
}

void GraphicsHelper::DrawProceduralIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both capabilities are tested before the buffer, so on a device without them a null buffer
    // reports the missing support instead.
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    device->DrawNullGeometryIndirect(topology, argumentBuffer, offset);
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
    ++stats.batches;
    ++stats.calls;
    // The true counts sit in the argument buffer and are not read here, so the statistics go up by
    // one each.
    ++stats.primitives;
    ++stats.primitivesSecondary;
    ++stats.vertices;
}

// ---- render-node callbacks ----

namespace DrawUtilDetail
{
// Where a mesh's batched channels sit in its single vertex stream. Batches are drawn by the
// device (on the render thread for a threaded device) after the callback returns, so the layouts
// handed to it live for the whole run: one per distinct layout, never freed.
const BatchVertexLayout* InternBatchLayout(const BatchVertexLayout& layout)
{
    static std::mutex mutex;
    // A deque keeps its elements in place when push_back adds more, so pointers handed out earlier
    // stay valid; a vector would move them.
    static std::deque<BatchVertexLayout> layouts;
    // The lock covers search and insertion together, so two threads with the same new layout do
    // not both add it.
    std::lock_guard<std::mutex> lock(mutex);
    for (const BatchVertexLayout& known : layouts)
        if (std::memcmp(&known, &layout, sizeof(layout)) == 0)
            return &known;
    layouts.push_back(layout);
    return &layouts.back();
}

// The batch layout of a mesh whose channels all lie in one stream with float positions (and
// float normals and tangents where it has them), the other channels one block apart from those;
// null when its vertices cannot be moved into a batch.
const BatchVertexLayout* MeshBatchLayout(const VertexData& vertices)
{
    if (vertices.GetDataPtr() == nullptr || vertices.GetStreamCount() != 1)
        return nullptr;
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    // Positions and normals must be three floats and tangents four, because the batch transforms
    // them as such. A missing normal or tangent is fine and is marked with offset -1 below.
    if (!position.IsValid() || position.format != kVertexFormatFloat || position.dimension != 3 ||
        (normal.IsValid() && (normal.format != kVertexFormatFloat || normal.dimension != 3)) ||
        (tangent.IsValid() && (tangent.format != kVertexFormatFloat || tangent.dimension != 4)))
        return nullptr;
    BatchVertexLayout layout;
    layout.stride = vertices.GetStream(0).stride;
    layout.positionOffset = position.offset;
    layout.normalOffset = normal.IsValid() ? normal.offset : -1;
    layout.tangentOffset = tangent.IsValid() ? tangent.offset : -1;
    // Starts as an empty range, so a mesh with no further channels ends with end below begin and
    // skips the block.
    uint32_t begin = layout.stride, end = 0;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        if (!info.IsValid())
            continue;
        begin = std::min<uint32_t>(begin, info.offset);
        // Grows the range over the channels found: colour at bytes 24 to 28 and a texture
        // coordinate at 28 to 36 give begin 24, end 36 and a size of 12. Gaps between channels are
        // taken in too.
        end = std::max<uint32_t>(end, info.offset + info.dimension * GetVertexFormatSize(info.format));
    }
    if (end > begin)
    {
        // The block is copied as it is: it must not cover the channels that are transformed.
        const auto overlaps = [&](int32_t offset, uint32_t size) {
            // Two ranges overlap when each starts before the other ends; a channel that merely
            // touches the block passes. The negative offset of an absent channel is ruled out
            // first, before the casts to unsigned.
            return offset >= 0 && static_cast<uint32_t>(offset) < end && static_cast<uint32_t>(offset) + size > begin;
        };
        if (overlaps(static_cast<int32_t>(layout.positionOffset), 12) || overlaps(layout.normalOffset, 12) || overlaps(layout.tangentOffset, 16) ||
            end % 4 != 0 || begin % 4 != 0)
            return nullptr;
        // Both ends are multiples of 4 by now, so the block is a whole number of 32-bit words.
        layout.otherOffset = begin;
        layout.otherSize = end - begin;
    }
    return InternBatchLayout(layout);
}

// One node of a dynamic batch: its mesh record, the range of its sub-mesh and its mesh's layout.
struct MeshBatchPart
{
    // The fields count just after GetMeshBatchPart has returned true, because a failed call can
    // leave some of them unset.
    const MeshRenderData* record = nullptr;
    const BatchVertexLayout* layout = nullptr;
    DrawBuffersRange range;
};

// Whether a mesh render node can be moved into a dynamic batch for the channels the pass asks
// for: a plain mesh (no static batch, no additional or replaced streams) with 16-bit indices kept
// on the CPU, every asked channel its own, and a small triangle-list sub-mesh. A node of the same
// mesh as `previous` takes its layout.
bool GetMeshBatchPart(const RenderNode& node, uint32_t subMeshIndex, uint32_t channels, uint32_t batchChannels, const MeshBatchPart* previous,
    MeshBatchPart& part)
{
    const MeshRenderData* record = static_cast<const MeshRenderData*>(node.customData);
    // Extra streams, a replaced stream 0 or a static batch mean that the mesh's own vertex data is
    // not what the node draws, so copying it would give wrong geometry.
    if (record == nullptr || record->meshData == nullptr || record->meshBuffers == nullptr || record->meshBuffers->vertexFormat == nullptr ||
        record->additionalMeshData != nullptr || record->additionalMeshBuffers != nullptr || record->stream0Replacement != nullptr ||
        node.staticBatchInfo.subMeshCount != 0)
        return false;
    const SharedMeshData& mesh = *record->meshData;
    if (mesh.m_IndexFormat != kMeshIndexFormat16 || mesh.m_SubMeshes.empty() ||
        (channels & ~record->meshBuffers->vertexFormat->GetAvailableChannels()) != 0)
        return false;
    uint32_t index = subMeshIndex;
    // A sub-mesh index past the end means the last sub-mesh; the list was found not to be empty
    // above.
    if (index >= mesh.m_SubMeshes.size())
        index = static_cast<uint32_t>(mesh.m_SubMeshes.size() - 1);
    const DrawBuffersRange range = Mesh::SubMeshDrawRange(mesh.m_SubMeshes[index], false);
    // The ends are summed in 64 bits, so a huge start plus count cannot wrap round and pass the
    // bounds test below.
    const uint64_t vertexEnd = uint64_t(range.firstVertex) + range.vertexCount;
    const uint64_t indexEnd = uint64_t(range.firstIndexByte / 2) + range.indexCount;
    // Besides the vertex count, the vertices times the number of channels is limited: 200 vertices
    // with 3 channels count as 600. The range must also lie within the mesh, because the CPU copy
    // reads it directly.
    if (range.topology != kPrimitiveTriangles || range.baseVertex != 0 || range.firstIndexByte % 2 != 0 ||
        range.vertexCount > kDynamicBatchMaxMeshVertices ||
        range.vertexCount * static_cast<uint32_t>(__builtin_popcount(batchChannels & 0xFFu)) > kDynamicBatchMaxVertexChannels ||
        range.indexCount >= kDynamicBatchMaxIndices || vertexEnd > mesh.GetVertexCount() || indexEnd > mesh.m_IndexBuffer.size() / 2)
        return false;
    // The same mesh data gives the same layout, so a run of one mesh avoids the channel checks and
    // the lock in InternBatchLayout.
    part.layout = previous != nullptr && previous->record->meshData == record->meshData ? previous->layout : MeshBatchLayout(mesh.m_VertexData);
    if (part.layout == nullptr)
        return false;
    part.record = record;
    part.range = range;
    return true;
}

// Moves the parts into one batch of the device, drawn in world space with one call. The nodes
// share their mesh format (so their layout and declaration), property sheet and mirroring.
void DrawMeshBatch(GfxDevice& device, const RenderNodeQueue& queue, const BatchEntry* entries, const MeshBatchPart* parts, uint32_t count,
    uint32_t channels, uint32_t vertices, uint32_t indices)
{
    const RenderNode& first = queue.GetNode(entries[0].nodeIndex);
    // The first node's sheet serves the whole batch, which holds because DrawMeshRenderNodes ends
    // a run where the sheet hash changes.
    ApplyNodeSheet(device, first);
    MeshVertexFormat& format = *parts[0].record->meshBuffers->vertexFormat;
    const BatchVertexLayout& layout = *parts[0].layout;
    // Transformed and copied: positions always, normals and tangents and the block when drawn.
    uint32_t channelFlags = channels & 0x7Cu;
    // A channel is flagged only if the pass wants it and the layout has it, so an offset of -1 is
    // not used as an address.
    if ((channels & kShaderChannelMaskNormal) != 0 && layout.normalOffset >= 0)
        channelFlags |= 2u;
    if ((channels & kShaderChannelMaskTangent) != 0 && layout.tangentOffset >= 0)
        channelFlags |= 0x80u;
    // The totals must equal the sum over the parts, as the run in DrawMeshRenderNodes adds them
    // up, since they are announced before any part is added.
    device.BeginDynamicBatching(channels, format.GetAvailableChannels(), layout.stride, format.GetVertexDeclaration(channels, nullptr, false),
        vertices, indices, kPrimitiveTriangles);
    for (uint32_t i = 0; i < count; ++i)
    {
        const MeshBatchPart& part = parts[i];
        SharedMeshData& mesh = *part.record->meshData;
        // The device may read the vertices after this call (a threaded device): it holds them.
        mesh.AddRef();
        // The range gives its start in bytes, so it is halved to step through 16-bit indices: byte
        // 600 is index 300.
        const uint16_t* meshIndices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()) + part.range.firstIndexByte / 2;
        // The vertex pointer is the start of the stream and the first vertex goes separately. The
        // node's own world matrix is passed here, which lets differently placed nodes share one
        // draw.
        device.DynamicBatchMesh(part.layout, mesh.m_VertexData.GetDataPtr() + mesh.m_VertexData.GetStream(0).offset, part.range.firstVertex,
            part.range.vertexCount, meshIndices, part.range.indexCount, channelFlags, queue.GetNode(entries[i].nodeIndex).worldMatrix);
        // The reference taken above is given back through the device, not dropped directly, so
        // that it is released in order with the batch commands.
        device.ReleaseSharedMeshData(&mesh);
    }
    // The mirroring bit of the first node stands for the whole batch; nodes with another value
    // were kept out of the run.
    device.EndDynamicBatching(first.transformType & GfxDevice::kTransformOddNegativeScale);
}
} // namespace DrawUtilDetail


// Draws one sub-mesh and leaves the world matrix alone, so the caller must have set it for this
// node, as DrawMeshRenderNodes does before its call.
void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex)
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshRenderData* record = static_cast<const MeshRenderData*>(node.customData);
    if (device == nullptr || record == nullptr || record->meshBuffers == nullptr || record->meshBuffers->vertexFormat == nullptr)
        return;
    // Without a request from the pass, the mesh's full set of channels is used.
    const uint32_t channels = RequestedChannels(passResult, record->meshBuffers->vertexFormat->GetAvailableChannels());
    MeshDrawBuffers buffers;
    SubMeshDrawInfo info;
    // When no draw information can be made for the sub-mesh, the node is skipped before its sheet
    // touches the device.
    if (!Mesh::GetSubMeshDrawInfo(*record, channels, subMeshIndex, buffers, info, false))
        return;
    ApplyNodeSheet(*device, node);
    device->DrawBuffersFromIndexBuffer(buffers.indexBuffer, buffers.vertexStreams, static_cast<int>(buffers.vertexStreamCount), &info.range, 1,
        buffers.vertexDeclaration, channels);
}

void DrawMeshRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.entries == nullptr)
        return;
    // Dynamic batching when the batcher allows it for this batch (one pass, not instanced):
    // consecutive nodes that can be moved into one batch are, the others draw one by one.
    const bool dynamicBatching = batch.flags != nullptr && batch.flags->dynamicBatching != 0 && batch.flags->instancing == nullptr;
    dynamic_array<MeshBatchPart> parts(kMemTempAlloc);
    // The array stays empty when batching is off, and the loop tests that instead of the flag. It
    // is sized once, with one slot per entry, so the head pointer stays valid while a run grows;
    // the slots are uninitialised until GetMeshBatchPart fills them.
    if (dynamicBatching && batch.count >= 2)
        parts.resize_uninitialized(batch.count);
    uint32_t i = 0;
    while (i < batch.count)
    {
        const BatchEntry& entry = batch.entries[i];
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        uint32_t joined = 0;
        if (!parts.empty())
        {
            const MeshRenderData* record = static_cast<const MeshRenderData*>(node.customData);
            const MeshVertexFormat* format = record != nullptr && record->meshBuffers != nullptr ? record->meshBuffers->vertexFormat : nullptr;
            const uint32_t channels = RequestedChannels(passResult, format != nullptr ? format->GetAvailableChannels() : 0);
            // The widened mask is used for the size limit alone; the batch itself is drawn with
            // the channels asked for.
            const uint32_t batchChannels = FillChannelMaskGaps(channels);
            MeshBatchPart* head = parts.data() + i;
            // The first node is tested without a predecessor, so its layout is worked out from its
            // mesh and becomes the one that the rest of the run must match.
            if (GetMeshBatchPart(node, entry.subMeshIndex, channels, batchChannels, nullptr, *head))
            {
                uint32_t vertices = head->range.vertexCount, indices = head->range.indexCount;
                joined = 1;
                // The run takes in just direct neighbours and stops at the first misfit, which
                // keeps the queue's order. With A A B A, where B does not fit, the two leading
                // nodes are joined and B is then tried as a new head.
                while (i + joined < batch.count)
                {
                    const BatchEntry& nextEntry = batch.entries[i + joined];
                    const RenderNode& next = queue.GetNode(nextEntry.nodeIndex);
                    MeshBatchPart& part = head[joined];
                    // One sheet is applied for the batch, and mirrored geometry keeps its own winding.
                    if (next.customPropertiesHash != node.customPropertiesHash || (next.customProperties == nullptr) != (node.customProperties == nullptr) ||
                        ((next.transformType ^ node.transformType) & GfxDevice::kTransformOddNegativeScale) != 0 ||
                        !GetMeshBatchPart(next, nextEntry.subMeshIndex, channels, batchChannels, head, part) || part.layout != head->layout ||
                        part.record->meshBuffers->vertexFormat != format || vertices + part.range.vertexCount > kDynamicBatchMaxVertices ||
                        indices + part.range.indexCount > kDynamicBatchMaxIndices)
                        break;
                    // Added only after the limits were tested with this part included, so the
                    // totals stay within the batch maximum.
                    vertices += part.range.vertexCount;
                    indices += part.range.indexCount;
                    ++joined;
                }
                // A run of one gains nothing from copying its vertices and falls through to the
                // single draw.
                if (joined >= 2)
                {
                    DrawMeshBatch(*device, queue, batch.entries + i, head, joined, channels, vertices, indices);
                    i += joined;
                    continue;
                }
            }
        }
        // A batch may have come before this node, so matrix and transform type are set anew for
        // each single draw.
        device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        DrawMeshRenderNode(queue, entry.nodeIndex, passResult, static_cast<int>(entry.subMeshIndex));
        ++i;
    }
}

void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    // The node's pointer is not cleared, so the clean-up must run once per node and the record
    // must not be used afterwards.
    if (MeshRenderData* record = static_cast<MeshRenderData*>(node.customData))
        ReleaseMeshRenderData(*record);
}

MeshVertexFormat* GetLineGeometryFormat(bool lighting)
{
    using namespace DrawUtilDetail;
    // Two formats exist because lighting adds channels and widens the vertex from 24 to 52 bytes;
    // LineNodeRange must make the same choice from the node's lightingData.
    return (lighting ? g_LineFormatWithLighting : g_LineFormat).GetVertexFormat();
}

void DrawLineRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int)
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = queue.GetNode(nodeIndex);
    const LineRenderNodeData* data = static_cast<const LineRenderNodeData*>(node.customData);
    if (device == nullptr || data == nullptr)
        return;
    // Lines are drawn with an identity matrix and the node's own world matrix is not used, so the
    // vertices in the chunk must already be placed.
    device->SetWorldMatrixAndType(MathConstants::Identity4x4(), 0);
    ApplyNodeSheet(*device, node);
    const DynamicVBOChunkRange range = LineNodeRange(*data);
    DrawLineRanges(*device, *data, passResult, &range, 1);
}

void DrawLineRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.count == 0)
        return;
    // Chunk and lighting are read from the first entry for the whole batch; if it has no data,
    // nothing is drawn.
    const LineRenderNodeData* first = static_cast<const LineRenderNodeData*>(queue.GetNode(batch.entries[0].nodeIndex).customData);
    if (first == nullptr)
        return;
    DynamicVBOChunkRange stackRanges[kLineStackRanges - 1];
    // The scope owns the heap table, so it has to outlive the DrawLineRanges call at the end of
    // the function.
    TempMemoryScope scope;
    DynamicVBOChunkRange* ranges = stackRanges;
    // The stack table has 83 slots: 83 nodes still fit, and from 84 on the heap is used.
    if (batch.count >= kLineStackRanges)
        ranges = static_cast<DynamicVBOChunkRange*>(scope.AllocateHeap(sizeof(DynamicVBOChunkRange) * size_t(batch.count)));
    device->SetWorldMatrixAndType(MathConstants::Identity4x4(), 0);
    uint32_t count = 0;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const RenderNode& node = queue.GetNode(batch.entries[i].nodeIndex);
        const LineRenderNodeData* data = static_cast<const LineRenderNodeData*>(node.customData);
        if (data == nullptr)
            continue;
        // The sheets are applied in turn but the single draw follows the loop, so nodes batched
        // together are expected to share their properties.
        ApplyNodeSheet(*device, node);
        // Nodes without data are left out, so the table is packed by its own counter and can be
        // shorter than the batch.
        ranges[count++] = LineNodeRange(*data);
    }
    DrawLineRanges(*device, *first, passResult, ranges, static_cast<int>(count));
}

// ---- drawing a mesh now ----

void DrawUtil::DrawMeshRaw(Mesh& mesh, int subMeshIndex, const Matrix4x4f& transform)
{
    GfxDevice* device = GetGfxDevice();
    // At least one sub-mesh is needed, as the unsigned count minus one below would wrap round at
    // zero.
    if (device == nullptr || mesh.GetSubMeshCount() == 0)
        return;
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    device->SetWorldMatrixAndType(transform, 0);
    MeshDrawBuffers buffers;
    const ShaderChannelMask channels = mesh.GetAvailableChannels();
    // A failure here skips the drawing but not the last line, so the world matrix is put back
    // either way.
    if (mesh.GetMeshBuffers(buffers, channels))
    {
        const bool stagesBound = device->IsShaderActive(4) || device->IsShaderActive(5);
        const uint32_t last = mesh.GetSubMeshCount() - 1;
        // A negative index draws the whole mesh and one past the end draws the last sub-mesh: with
        // three sub-meshes, -1 covers 0 to 2 and 7 covers just 2.
        const uint32_t first = subMeshIndex < 0 ? 0 : std::min(static_cast<uint32_t>(subMeshIndex), last);
        const uint32_t end = subMeshIndex < 0 ? last : first;
        for (uint32_t s = first; s <= end; ++s)
        {
            const DrawBuffersRange range = mesh.GetSubMeshDrawRange(s, stagesBound);
            // Empty sub-meshes are passed over, so they cost no draw call.
            if (range.indexCount == 0 && range.vertexCount == 0)
                continue;
            device->DrawBuffersFromIndexBuffer(buffers.indexBuffer, buffers.vertexStreams, static_cast<int>(buffers.vertexStreamCount),
                &range, 1, buffers.vertexDeclaration, channels);
        }
    }
    device->SetWorldMatrix(savedWorld);
}

// ---- script immediate mode ----

int GLImmediate::TopologyOfMode(int mode)
{
    switch (mode)
    {
        case 1:
            return kPrimitiveLines;
        case 2:
            return kPrimitiveLineStrip;
        case 4:
            return kPrimitiveTriangles;
        case 5:
            return kPrimitiveTriangleStrip;
        case 7:
            return kPrimitiveQuads;
        default:
            // Numbers outside the list, including 3 and 6, give -1, which Begin reports as false.
            return -1;
    }
}

// Must run before Begin for its channels to count; the values stay until the next call replaces
// them.
void GLImmediate::SetLastScriptPass(int32_t shaderInstanceID, uint32_t channels)
{
    DrawUtilDetail::g_LastScriptShader = shaderInstanceID;
    DrawUtilDetail::g_LastScriptChannels = channels;
    DrawUtilDetail::g_HasLastScriptPass = true;
}

int32_t GLImmediate::GetLastScriptPassChannels()
{
    using namespace DrawUtilDetail;
    // Without a recorded pass, or once its shader object is gone, the answer is -1 rather than a
    // stale mask.
    if (!g_HasLastScriptPass || !Object::IsObjectAvailable(g_LastScriptShader))
        return -1;
    return static_cast<int32_t>(g_LastScriptChannels);
}

bool GLImmediate::Begin(int mode)
{
    const int topology = TopologyOfMode(mode);
    if (topology < 0)
        return false;
    // The cast turns -1 into a mask with all 32 bits set, so with no usable pass every channel is
    // requested.
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateBegin(topology, static_cast<uint32_t>(GetLastScriptPassChannels()));
    // The result tells whether the mode was valid, so it is true even when there is no device to
    // draw with.
    return true;
}

void GLImmediate::End()
{
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateEnd();
}

void GLImmediate::PushMatrix()
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ImmediateStacks& stacks = Stacks();
    stacks.view.Push(device->GetViewMatrix());
    stacks.world.Push(device->GetWorldMatrix());
    stacks.projection.Push(device->GetProjectionMatrix());
    // The eye matrices are pushed only with single-pass stereo on, so their stacks can be less
    // deep than the three common ones.
    if (SinglePassStereo(*device))
        for (int eye = 0; eye < 2; ++eye)
            for (int k = 0; k < 3; ++k)
            {
                Matrix4x4f m;
                device->GetStereoMatrix(eye, kStereoKinds[k], m);
                stacks.stereo[eye][k].Push(m);
            }
}

void GLImmediate::PopMatrix()
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Without a device the function has already returned, as PushMatrix does, so the stacks are
    // left as they were.
    ImmediateStacks& stacks = Stacks();
    stacks.view.Pop();
    stacks.world.Pop();
    stacks.projection.Pop();
    // The stacks are popped first and the device then gets the new top of each one.
    device->SetProjectionMatrix(stacks.projection.GetTop());
    device->SetViewMatrix(stacks.view.GetTop());
    device->SetWorldMatrix(stacks.world.GetTop());
    // Stereo has to be in the same state here as at the matching PushMatrix; otherwise the eye
    // stacks go out of step with the common ones.
    if (SinglePassStereo(*device))
        for (int eye = 0; eye < 2; ++eye)
            for (int k = 0; k < 3; ++k)
            {
                stacks.stereo[eye][k].Pop();
                device->SetStereoMatrix(eye, kStereoKinds[k], stacks.stereo[eye][k].GetTop());
            }
}

void GLImmediate::LoadOrtho()
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Replaces view and projection without saving them, so a caller that wants them back pushes
    // first. The world matrix is not set here.
    device->SetProjectionMatrix(UnitOrtho());
    device->SetViewMatrix(identity);
    if (SinglePassStereo(*device))
        for (int eye = 0; eye < 2; ++eye)
        {
            // Read back from the device, so this must come after the projection was set above.
            device->SetStereoMatrix(eye, 0, device->GetProjectionMatrix());
            device->SetStereoMatrix(eye, 1, identity);
            device->SetStereoMatrix(eye, 4, identity);
        }
}
