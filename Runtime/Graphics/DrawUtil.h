// The small drawing services between scripts or render loops and the device: clearing the active
// target (the device clear, or a quad drawn with the built-in clear shader where the device clear
// cannot do it), the checks in front of procedural draws, the full-screen quad of blits, script
// immediate mode (GL begin/end
// with its primitive modes, the matrix stacks, the orthographic set-up), drawing a mesh now
// under a transform, and the render-node draw callbacks of mesh renderers and of line and trail
// geometry. Main thread (the thread that uses the device).
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Color.h"

class GfxBuffer;
class GfxDevice;
class Matrix4x4f;
class Mesh;
class MeshVertexFormat;
class RenderNodeQueue;
struct RenderNodeBatch;
struct Rectf;
struct ShaderPassContext;

namespace GraphicsHelper
{
// Bits of Clear's flags.
enum ClearFlags : uint32_t
{
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
};

/// Clears the active target: through the device when its clear covers the viewport (the whole
/// target, or a device whose clear honours the viewport), otherwise through ClearWithShader.
void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil, ShaderPassContext& passContext);
/// Draws a far-plane quad with pass (flags & 7) of the built-in clear shader; nothing without the
/// shader or when its active subshader does not have exactly 8 passes.
void ClearWithShader(uint32_t flags, const ColorRGBAf& color, ShaderPassContext& passContext);

/// A draw without geometry; refused with a message when instancing is asked of a device without.
void DrawProcedural(int topology, int vertexCount, int instanceCount);
/// The same with counts from a buffer; refused without instancing and compute, or without a buffer.
void DrawProceduralIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset);

/// Writes the full-screen blit quad into a dynamic-buffer chunk: the unit square at z = 0.1 with
/// texture coordinates spanning `source` (its v range upside down with `flip`). False when the
/// device's dynamic buffer gives no chunk.
bool FillBlitQuad(GfxDevice& device, bool flip, const Rectf& source);
/// Draws the quad last filled for the shader's `channels` (nothing when none is filled).
void DrawBlitQuad(GfxDevice& device, uint32_t channels);
} // namespace GraphicsHelper

namespace DrawUtil
{
/// Draws one submesh of the mesh (every submesh for -1) with the device's current state under
/// the transform; the world matrix is restored after.
void DrawMeshRaw(Mesh& mesh, int subMeshIndex, const Matrix4x4f& transform);
} // namespace DrawUtil

// Mesh render nodes (their customData is a MeshRenderData): one node draws the requested submesh
// with the pass's channels (the int the pass result points to; the mesh's own channels without
// one) after its property sheet. Several: where the batch allows dynamic batching, consecutive
// small plain meshes of one vertex format, property sheet and mirroring are moved into one device
// batch in world space (at most 65,535 vertices and 32,000 indices, meshes of at most 300
// vertices); every other node draws alone. The cleanup drops the record's references.
void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
void DrawMeshRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult);
void CleanupMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);

// The geometry a line or trail render node draws: its range of a dynamic-buffer chunk, in world
// space, with or without the lighting channels.
struct LineRenderNodeData
{
    DynamicVBOChunkHandle chunk;
    int32_t firstVertexByteOffset;
    bool lightingData;
    int32_t vertexCount;
};
// The vertex layouts of line and trail geometry: position, colour and first texture coordinate
// (24 bytes a vertex), and with lighting also normal and tangent (52 bytes).
inline constexpr uint32_t kLineGeometryChannels = 0x0D;
inline constexpr uint32_t kLineGeometryChannelsWithLighting = 0x8F;
/// The format of the layout (null outside graphics).
MeshVertexFormat* GetLineGeometryFormat(bool lighting);
// One node: identity world matrix, its property sheet, its range of the chunk. Several: every
// node's property sheet, then all ranges from the first node's chunk in one call.
void DrawLineRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
void DrawLineRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult);

// Script immediate mode. Modes 1 lines, 2 line strip, 4 triangles, 5 triangle strip, 7 quads.
namespace GLImmediate
{
/// The device primitive kind of a GL mode, or -1 for an invalid mode.
int TopologyOfMode(int mode);
/// The vertex channels of the pass a script applied last (-1: none, or its shader is gone).
void SetLastScriptPass(int32_t shaderInstanceID, uint32_t channels);
int32_t GetLastScriptPassChannels();
/// False for an invalid mode (nothing begun).
bool Begin(int mode);
void End();
void PushMatrix();
void PopMatrix();
void LoadOrtho();
} // namespace GLImmediate
