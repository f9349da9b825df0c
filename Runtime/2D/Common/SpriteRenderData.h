// SpriteRenderData: what drawing one sprite needs. The sprite's little mesh (positions in local
// units, texture coordinates, 16-bit indices, one submesh) in a shared, copy-on-write mesh
// record; the texture sampled and its alpha texture; the rectangle the sprite occupies in that
// texture and the transform from mesh positions to texels; the packing settings word; and the GPU
// buffers of the last upload in a shared record. Render nodes may hold either record while the
// owner changes, so every write first makes the owner's record unique. Main thread, except that
// render code reads the records and the two flags.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Texture;
class Texture2D;
struct MeshBuffers;

// The settings word: bit 0 packed, bit 1 rectangle packing (else tight), bits 2-5 the rotation.
enum SpritePackingRotation : uint32_t
{
    kSPRNone = 0,
    kSPRFlipHorizontal = 1,
    kSPRFlipVertical = 2,
    kSPRRotate180 = 3,
};

inline uint32_t GetSpritePackingRotation(uint32_t settingsRaw)
{
    return (settingsRaw >> 2) & 0xF;
}

// One vertex of the stored form before the vertex data record: position, then uv.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};

// Writes the texture coordinates of the vertices [uv, uvEnd) from the positions beside them, for
// a texture of (width, height) as the device samples it. Rotations above 3 write nothing.
void GenerateSpriteTexCoords(StrideIterator<Vector2f> uv, StrideIterator<Vector2f> uvEnd, StrideIterator<Vector3f> position, float textureWidth,
    float textureHeight, const Vector2f& pivot, const Rectf& rect, const Vector4f& uvTransform, const Rectf& textureRect,
    float downscaleMultiplier, const Vector2f& textureRectOffset, uint32_t packingRotation);

class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // Deletes the device buffers of the GPU record and drops this owner's references to both
    // records (holders keep theirs). Safe to call twice.
    void Release();

    // The mesh record with one more reference; the caller drops it with Release().
    SharedMeshData* AcquireSharedMeshData() const;
    // The same after making the record this owner's alone (for code about to write the mesh).
    SharedMeshData* AcquireUniqueSharedMeshData();
    void MakeSharedMeshDataUnique();
    // A record still held elsewhere is replaced by an empty one; its device buffers are left to
    // its other holders.
    void MakeMeshBuffersUnique();
    // Deletes this owner's device buffers and marks everything for rebuilding.
    void ReleaseGPUBuffers();

    // Recomputes the texture coordinates when the mesh is dirty (or when forced) and the texture
    // resolves; then the upload is due.
    void RegenerateTexCoords(bool force, const Vector2f& pivot, const Rectf& rect);
    // Creates fresh device buffers for the mesh when the upload is due.
    void UploadToGPU();

    void SetDirty()
    {
        m_MeshDirty = true;
        m_UploadDirty = true;
    }
    // For meshes generated with their texture coordinates (sliced and tiled ones): only the
    // upload stays due.
    void MarkTexCoordsCurrent() { m_MeshDirty = false; }
    bool IsMeshDirty() const { return m_MeshDirty; }
    bool IsUploadDirty() const { return m_UploadDirty; }

    SharedMeshData* GetSharedMeshData() const { return m_SharedMesh; }
    MeshBuffers* GetMeshBuffers() const { return m_MeshBuffers; }
    // The texture behind `texture` when it is alive with a non-zero size; else null.
    Texture* GetUsableTexture() const;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

private:
    template<class TransferFunction>
    void TransferMesh(TransferFunction& transfer);

    SharedMeshData* m_SharedMesh = nullptr;
    MeshBuffers* m_MeshBuffers = nullptr;
    bool m_MeshDirty = true;
    bool m_UploadDirty = true;
};
