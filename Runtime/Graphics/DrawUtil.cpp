#include "Runtime/Graphics/DrawUtil.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderData.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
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
constexpr int kClearShaderPassCount = 8;
// Stereo matrix kinds the immediate mode and the clear keep per eye: projection, view and
// view-projection.
constexpr int kStereoKinds[3] = {0, 1, 4};

// The blit quad: position and first texture coordinate, 20 bytes a vertex.
struct BlitVertex
{
    float x, y, z, u, v;
};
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
    return result != nullptr && *result >= 0 ? static_cast<uint32_t>(*result) : fallback;
}

void ApplyNodeSheet(GfxDevice& device, const RenderNode& node)
{
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(*node.customProperties);
}

DynamicVBOChunkRange LineNodeRange(const LineRenderNodeData& data)
{
    // The chunk is drawn with the geometry's own stride, to which its byte offset is aligned.
    DynamicVBOChunkRange range;
    range.vertexStride = data.lightingData ? kLineStrideWithLighting : kLineStride;
    range.firstVertex = static_cast<uint32_t>(data.firstVertexByteOffset) / range.vertexStride;
    range.vertexCount = static_cast<uint32_t>(data.vertexCount);
    return range;
}

void DrawLineRanges(GfxDevice& device, const LineRenderNodeData& first, const void* passResult, const DynamicVBOChunkRange* ranges, int count)
{
    const uint32_t layout = first.lightingData ? kLineGeometryChannelsWithLighting : kLineGeometryChannels;
    const uint32_t requested = RequestedChannels(passResult, layout);
    MeshVertexFormat* format = GetLineGeometryFormat(first.lightingData);
    void* declaration = format != nullptr ? format->GetVertexDeclaration(requested, nullptr, false) : nullptr;
    const uint32_t available = format != nullptr ? format->GetAvailableChannels() : layout;
    device.GetDynamicVBO().DrawChunk(first.chunk, requested, available, declaration, ranges, count);
}

Matrix4x4f UnitOrtho()
{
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
    static ImmediateStacks stacks;
    return stacks;
}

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
    const int width = std::max(device->GetActiveRenderTargetWidth() >> mip, 1);
    const int height = std::max(device->GetActiveRenderTargetHeight() >> mip, 1);
    const bool wholeTarget = viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    const bool stereoAllows = device->GetSinglePassStereo() == 0 || device->GetStereoActiveEye() == 3;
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
    if (subShader == nullptr || subShader->GetPassCount() != kClearShaderPassCount)
        return;
    ShaderPass* pass = subShader->GetPass(static_cast<int>(flags & 7));
    if (pass == nullptr)
        return;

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
            device->GetStereoMatrix(eye, kStereoKinds[k], savedStereo[eye][k]);
            if (stereo)
                device->SetStereoMatrix(eye, kStereoKinds[k], k == 0 ? ortho : identity);
        }

    const uint32_t channels = pass->ApplyPass(0, nullptr, passContext, shader, static_cast<int>(flags & 7), nullptr, nullptr, nullptr);
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->ImmediateBegin(kPrimitiveQuads, channels);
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
    g_BlitChunk = DynamicVBOChunkHandle();
    if (!vbo.GetChunk(sizeof(BlitVertex), 4, 0, 0, kPrimitiveQuads, g_BlitChunk) || g_BlitChunk.vertexPointer == nullptr)
    {
        g_BlitChunk = DynamicVBOChunkHandle();
        return false;
    }
    const float left = source.x, right = source.x + source.width;
    float bottom = source.y, top = source.y + source.height;
    if (flip)
        std::swap(bottom, top);
    BlitVertex* vertices = static_cast<BlitVertex*>(g_BlitChunk.vertexPointer);
    vertices[0] = {0.0f, 0.0f, kBlitQuadZ, left, bottom};
    vertices[1] = {0.0f, 1.0f, kBlitQuadZ, left, top};
    vertices[2] = {1.0f, 1.0f, kBlitQuadZ, right, top};
    vertices[3] = {1.0f, 0.0f, kBlitQuadZ, right, bottom};
    vbo.ReleaseChunk(g_BlitChunk, 4, 0);
    return true;
}

void GraphicsHelper::DrawBlitQuad(GfxDevice& device, uint32_t channels)
{
    using namespace DrawUtilDetail;
    MeshVertexFormat* format = g_BlitFormat.GetVertexFormat();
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
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceDrawStats& stats = device->GetFrameStats().GetDrawStats();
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
    ++stats.primitives;
    ++stats.primitivesSecondary;
    ++stats.vertices;
}

// ---- render-node callbacks ----

void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex)
{
    using namespace DrawUtilDetail;
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshRenderData* record = static_cast<const MeshRenderData*>(node.customData);
    if (device == nullptr || record == nullptr || record->meshBuffers == nullptr || record->meshBuffers->vertexFormat == nullptr)
        return;
    const uint32_t channels = RequestedChannels(passResult, record->meshBuffers->vertexFormat->GetAvailableChannels());
    MeshDrawBuffers buffers;
    SubMeshDrawInfo info;
    if (!Mesh::GetSubMeshDrawInfo(*record, channels, subMeshIndex, buffers, info, false))
        return;
    ApplyNodeSheet(*device, node);
    device->DrawBuffersFromIndexBuffer(buffers.indexBuffer, buffers.vertexStreams, static_cast<int>(buffers.vertexStreamCount), &info.range, 1,
        buffers.vertexDeclaration, channels);
}

void DrawMeshRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const RenderNode& node = queue.GetNode(batch.entries[i].nodeIndex);
        device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        DrawMeshRenderNode(queue, batch.entries[i].nodeIndex, passResult, static_cast<int>(batch.entries[i].subMeshIndex));
    }
}

void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (MeshRenderData* record = static_cast<MeshRenderData*>(node.customData))
        ReleaseMeshRenderData(*record);
}

MeshVertexFormat* GetLineGeometryFormat(bool lighting)
{
    using namespace DrawUtilDetail;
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
    const LineRenderNodeData* first = static_cast<const LineRenderNodeData*>(queue.GetNode(batch.entries[0].nodeIndex).customData);
    if (first == nullptr)
        return;
    DynamicVBOChunkRange stackRanges[kLineStackRanges - 1];
    TempMemoryScope scope;
    DynamicVBOChunkRange* ranges = stackRanges;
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
        ApplyNodeSheet(*device, node);
        ranges[count++] = LineNodeRange(*data);
    }
    DrawLineRanges(*device, *first, passResult, ranges, static_cast<int>(count));
}

// ---- drawing a mesh now ----

void DrawUtil::DrawMeshRaw(Mesh& mesh, int subMeshIndex, const Matrix4x4f& transform)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || mesh.GetSubMeshCount() == 0)
        return;
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    device->SetWorldMatrixAndType(transform, 0);
    MeshDrawBuffers buffers;
    const ShaderChannelMask channels = mesh.GetAvailableChannels();
    if (mesh.GetMeshBuffers(buffers, channels))
    {
        const bool stagesBound = device->IsShaderActive(4) || device->IsShaderActive(5);
        const uint32_t last = mesh.GetSubMeshCount() - 1;
        const uint32_t first = subMeshIndex < 0 ? 0 : std::min(static_cast<uint32_t>(subMeshIndex), last);
        const uint32_t end = subMeshIndex < 0 ? last : first;
        for (uint32_t s = first; s <= end; ++s)
        {
            const DrawBuffersRange range = mesh.GetSubMeshDrawRange(s, stagesBound);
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
            return -1;
    }
}

void GLImmediate::SetLastScriptPass(int32_t shaderInstanceID, uint32_t channels)
{
    DrawUtilDetail::g_LastScriptShader = shaderInstanceID;
    DrawUtilDetail::g_LastScriptChannels = channels;
    DrawUtilDetail::g_HasLastScriptPass = true;
}

int32_t GLImmediate::GetLastScriptPassChannels()
{
    using namespace DrawUtilDetail;
    if (!g_HasLastScriptPass || !Object::IsObjectAvailable(g_LastScriptShader))
        return -1;
    return static_cast<int32_t>(g_LastScriptChannels);
}

bool GLImmediate::Begin(int mode)
{
    const int topology = TopologyOfMode(mode);
    if (topology < 0)
        return false;
    if (GfxDevice* device = GetGfxDevice())
        device->ImmediateBegin(topology, static_cast<uint32_t>(GetLastScriptPassChannels()));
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
    ImmediateStacks& stacks = Stacks();
    stacks.view.Pop();
    stacks.world.Pop();
    stacks.projection.Pop();
    device->SetProjectionMatrix(stacks.projection.GetTop());
    device->SetViewMatrix(stacks.view.GetTop());
    device->SetWorldMatrix(stacks.world.GetTop());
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
    device->SetProjectionMatrix(UnitOrtho());
    device->SetViewMatrix(identity);
    if (SinglePassStereo(*device))
        for (int eye = 0; eye < 2; ++eye)
        {
            device->SetStereoMatrix(eye, 0, device->GetProjectionMatrix());
            device->SetStereoMatrix(eye, 1, identity);
            device->SetStereoMatrix(eye, 4, identity);
        }
}
