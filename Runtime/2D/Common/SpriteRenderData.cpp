/*
 * Computes a sprite's texture coordinates, uploads its mesh to device buffers, and stores or loads
 * the whole record. Work flows through two flags: a dirty mesh makes RegenerateTexCoords rewrite
 * the coordinates and mark the upload due, and UploadToGPU then builds buffers from the result, so
 * the two are called in that order. The mesh and buffer records are reference counted and may be
 * held elsewhere, so each step that changes one first makes this owner's copy unique. Loading also
 * converts the older vertex and index arrays into the current mesh record.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SubMeshTransfer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

namespace
{
constexpr int kSpriteRenderDataVersion = 2;
constexpr int kSpriteVertexVersion = 2;

// The stored vertex of the old form: version 1 also holds the uv.
struct StoredSpriteVertex
{
    // Value-initialised, so a stored vertex without a uv yields (0, 0) rather than leftover
    // memory.
    SpriteVertex vertex{};
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSpriteVertexVersion);
        transfer.Transfer(vertex.pos, "pos");
        // Only the checked reader can meet data of another version, so the other transfers never
        // name the uv and the current form holds the position alone.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            if (transfer.IsOldVersion(1))
                transfer.Transfer(vertex.uv, "uv");
    }
};

// Takes the pointer by reference so that the caller's field is nulled together with the reference
// it stood for; a second call then finds null and does nothing.
void DropMeshBuffers(MeshBuffers*& buffers)
{
    if (buffers == nullptr)
        return;
    buffers->Release();
    buffers = nullptr;
}
} // namespace

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// enclosing its template, and before the array transfer in TransferMesh first uses it.
template<>
struct SerializeTraits<StoredSpriteVertex>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    // The smallest element is a position alone: three 4-byte floats. A version 1 element with its
    // uv takes 20 bytes.
    static constexpr size_t kMinimalByteSize = 12;
    static const char* GetTypeString() { return StoredSpriteVertex::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(StoredSpriteVertex& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

namespace
{
template<bool FlipU, bool FlipV>
void WriteSpriteTexCoords(StrideIterator<Vector2f> uv, StrideIterator<Vector2f> uvEnd, StrideIterator<Vector3f> position, float W, float H,
    const Vector4f& t, float Ln, float Rn, float Bn, float Tn, float downscale)
{
    // Walks bytes because both strides are byte distances: the coordinates and positions may be
    // interleaved with other channels.
    uint8_t* out = reinterpret_cast<uint8_t*>(uv.pointer);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(uvEnd.pointer);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(position.pointer);
    const uint32_t outStride = uv.stride;
    const uint32_t inStride = position.stride;
#if defined(__SSE2__)
    // Two vertices a step, u and v side by side: each lane does the scalar steps below in the
    // same order (multiply, add, divide, flip, scale), so the results are the same bits.
    if (outStride != 0 && end > out)
    {
        const __m128 scale = _mm_setr_ps(t.x, t.z, t.x, t.z);
        const __m128 offset = _mm_setr_ps(t.y, t.w, t.y, t.w);
        const __m128 size = _mm_setr_ps(W, H, W, H);
        const __m128 low = _mm_setr_ps(Ln, Bn, Ln, Bn);
        const __m128 high = _mm_setr_ps(Rn, Tn, Rn, Tn);
        // A lane of all ones selects the flipped value in the blend below; a zero lane keeps the
        // plain one.
        const __m128 flip = _mm_castsi128_ps(_mm_setr_epi32(FlipU ? -1 : 0, FlipV ? -1 : 0, FlipU ? -1 : 0, FlipV ? -1 : 0));
        const __m128 down = _mm_set1_ps(downscale);
        size_t count = size_t(end - out) / outStride;
        for (; count >= 2; count -= 2, out += 2 * size_t(outStride), in += 2 * size_t(inStride))
        {
            // Loads exactly 8 bytes, the x and y of one position, with no alignment demand; the
            // next vertex fills the upper half. z is never read.
            __m128 p = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in)));
            p = _mm_loadh_pi(p, reinterpret_cast<const __m64*>(in + inStride));
            __m128 r = _mm_div_ps(_mm_add_ps(_mm_mul_ps(p, scale), offset), size);
            if constexpr (FlipU || FlipV)
            {
                // Must stay low + (high - r): regrouping the sum could round differently from the
                // scalar loop, and vertices of one mesh would then disagree by a bit.
                const __m128 flipped = _mm_add_ps(low, _mm_sub_ps(high, r));
                r = _mm_or_ps(_mm_and_ps(flip, flipped), _mm_andnot_ps(flip, r));
            }
            r = _mm_mul_ps(r, down);
            _mm_storel_pi(reinterpret_cast<__m64*>(out), r);
            _mm_storeh_pi(reinterpret_cast<__m64*>(out + outStride), r);
        }
        // At most one vertex is left here. With 5 vertices, two steps write four and the scalar
        // loop writes the fifth. Recomputing the end also puts it a whole number of strides away,
        // which the loop's != test relies on.
        end = out + size_t(count) * outStride;
    }
#endif
    for (; out != end; out += outStride, in += inStride)
    {
        const Vector3f& p = *reinterpret_cast<const Vector3f*>(in);
        float u = (p.x * t.x + t.y) / W;
        float v = (p.y * t.z + t.w) / H;
        if constexpr (FlipU)
            u = Ln + (Rn - u);
        if constexpr (FlipV)
            v = Bn + (Tn - v);
        Vector2f& o = *reinterpret_cast<Vector2f*>(out);
        o.x = u * downscale;
        o.y = v * downscale;
    }
}
} // namespace

// Prepares the normalised edges of the packed rectangle once, then picks the writer for the
// rotation. Only the flipping writers use the edges.
void GenerateSpriteTexCoords(StrideIterator<Vector2f> uv, StrideIterator<Vector2f> uvEnd, StrideIterator<Vector3f> position, float textureWidth,
    float textureHeight, const Vector2f& pivot, const Rectf& rect, const Vector4f& uvTransform, const Rectf& textureRect,
    float downscaleMultiplier, const Vector2f& textureRectOffset, uint32_t packingRotation)
{
    // The rotation field is four bits wide, so 4 to 15 can arrive; the coordinates then keep what
    // they held.
    if (packingRotation > kSPRRotate180)
        return;
    const float W = textureWidth;
    const float H = textureHeight;
    // The right and top edges of the packed rectangle, in texels.
    const float R = textureRectOffset.x + (textureRect.width + (uvTransform.y - rect.width * pivot.x));
    // uvTransform.w is the pivot's texel row; taking off rect.height * pivot.y gives the bottom of
    // the untrimmed sprite. With w = 132, height 64, pivot 0.5, a trimmed height of 60 and an
    // offset of 2, T = 2 + (60 + (132 - 32)) = 162 and the bottom edge is 102.
    const float T = textureRectOffset.y + (textureRect.height + (uvTransform.w - rect.height * pivot.y));
    const float Rn = R / W;
    const float Ln = (R - textureRect.width) / W;
    const float Tn = T / H;
    const float Bn = (T - textureRect.height) / H;
    switch (packingRotation)
    {
        case kSPRNone:
            WriteSpriteTexCoords<false, false>(uv, uvEnd, position, W, H, uvTransform, Ln, Rn, Bn, Tn, downscaleMultiplier);
            break;
        case kSPRFlipHorizontal:
            WriteSpriteTexCoords<true, false>(uv, uvEnd, position, W, H, uvTransform, Ln, Rn, Bn, Tn, downscaleMultiplier);
            break;
        case kSPRFlipVertical:
            WriteSpriteTexCoords<false, true>(uv, uvEnd, position, W, H, uvTransform, Ln, Rn, Bn, Tn, downscaleMultiplier);
            break;
        // Only kSPRRotate180 reaches this, given the test at the top: half a turn is both flips
        // together.
        default:
            WriteSpriteTexCoords<true, true>(uv, uvEnd, position, W, H, uvTransform, Ln, Rn, Bn, Tn, downscaleMultiplier);
            break;
    }
}

// Starts with an empty record of each kind, both owned here; the flags start raised, so the first
// regeneration and upload do their work.
SpriteRenderData::SpriteRenderData()
    : m_SharedMesh(ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites))
    , m_MeshBuffers(ONDREL_NEW(MeshBuffers, kMemSprites)(kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    Release();
}

// Both pointers end up null, so the destructor after an explicit Release does nothing. The other
// methods accept the null records: MakeSharedMeshDataUnique and UploadToGPU make new ones when
// they are needed again.
void SpriteRenderData::Release()
{
    if (m_MeshBuffers != nullptr)
        m_MeshBuffers->ReleaseBuffers();
    if (m_SharedMesh != nullptr)
    {
        m_SharedMesh->Release();
        m_SharedMesh = nullptr;
    }
    DropMeshBuffers(m_MeshBuffers);
}

// Returns null, with no reference taken, after Release.
SharedMeshData* SpriteRenderData::AcquireSharedMeshData() const
{
    if (m_SharedMesh != nullptr)
        m_SharedMesh->AddRef();
    return m_SharedMesh;
}

// Unique first, reference second: the added reference raises the count to 2, so in the other order
// the record would always look shared and be copied. Until the caller releases it, another
// MakeSharedMeshDataUnique makes a copy and the caller's pointer no longer is the owner's mesh.
SharedMeshData* SpriteRenderData::AcquireUniqueSharedMeshData()
{
    MakeSharedMeshDataUnique();
    return AcquireSharedMeshData();
}

void SpriteRenderData::MakeSharedMeshDataUnique()
{
    if (m_SharedMesh == nullptr)
    {
        // A released render data that is written again gets a fresh record.
        m_SharedMesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        return;
    }
    if (m_SharedMesh->GetRefCount() == 1)
        return;
    // Copies while this owner's reference still keeps the source alive; only then is it dropped.
    // With one render node holding the record, the count of 2 falls to 1 and the node goes on
    // reading the old, unchanged mesh.
    SharedMeshData* copy = ONDREL_NEW(SharedMeshData, kMemSprites)(*m_SharedMesh, kMemSprites);
    m_SharedMesh->Release();
    m_SharedMesh = copy;
}

// Unlike the mesh, nothing is copied: buffer contents can be rebuilt from the mesh, so an empty
// record is enough. A null record stays null and UploadToGPU creates it.
void SpriteRenderData::MakeMeshBuffersUnique()
{
    if (m_MeshBuffers == nullptr || m_MeshBuffers->GetRefCount() == 1)
        return;
    MeshBuffers* fresh = ONDREL_NEW(MeshBuffers, kMemVertexData)(kMemVertexData);
    m_MeshBuffers->Release();
    m_MeshBuffers = fresh;
}

// Separating the record first keeps the buffers of other holders alive; ReleaseBuffers then
// matters only when the record was already this owner's alone.
void SpriteRenderData::ReleaseGPUBuffers()
{
    MakeMeshBuffersUnique();
    if (m_MeshBuffers != nullptr)
        m_MeshBuffers->ReleaseBuffers();
    SetDirty();
}

Texture* SpriteRenderData::GetUsableTexture() const
{
    Texture2D* t = texture.Dereference();
    if (t == nullptr)
        return nullptr;
    // A texture of no size would divide every coordinate by zero: treated as missing.
    if (t->GetGLWidth() <= 0 || t->GetGLHeight() <= 0)
        return nullptr;
    return t;
}

void SpriteRenderData::RegenerateTexCoords(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!m_MeshDirty && !force)
        return;
    Texture* t = GetUsableTexture();
    // Leaves the dirty flag raised, so a later call tries again once the texture resolves.
    if (t == nullptr)
        return;
    // Has to precede the acquire below, whose extra reference would make the record look shared
    // and force a copy.
    MakeSharedMeshDataUnique();
    SharedMeshData* mesh = AcquireSharedMeshData();
    VertexData& vertices = mesh->m_VertexData;
    const uint32_t n = vertices.GetVertexCount();
    // A mesh without coordinates or positions is left as it is, yet still counts as regenerated
    // and goes on to the upload.
    if (n != 0 && vertices.HasChannel(kShaderChannelTexCoord0) && vertices.HasChannel(kShaderChannelVertex))
    {
        StrideIterator<Vector2f> uv = vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        GenerateSpriteTexCoords(uv, vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0, n),
            vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex), float(t->GetGLWidth()), float(t->GetGLHeight()), pivot, rect,
            uvTransform, textureRect, downscaleMultiplier, textureRectOffset, GetSpritePackingRotation(settingsRaw));
    }
    mesh->Release();
    m_MeshDirty = false;
    m_UploadDirty = true;
}

void SpriteRenderData::UploadToGPU()
{
    if (!m_UploadDirty)
        return;
    if (m_MeshBuffers == nullptr)
        m_MeshBuffers = ONDREL_NEW(MeshBuffers, kMemSprites)(kMemSprites);
    // Queued nodes may still draw from the previous buffers; a shared record is left to them and
    // the new buffers go into a fresh one.
    MakeMeshBuffersUnique();
    m_MeshBuffers->ReleaseBuffers();
    if (m_SharedMesh == nullptr)
        MakeSharedMeshDataUnique();
    GfxDevice* device = GetGfxDevice();
    SharedMeshData* mesh = AcquireSharedMeshData();
    const VertexData& vertices = mesh->m_VertexData;
    const uint32_t n = vertices.GetVertexCount();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = vertices.GetStream(s);
        // A stream with nothing to upload ends up without a buffer, which users of the record read
        // as absent.
        if (device == nullptr || n == 0 || stream.channelMask == 0 || vertices.GetDataPtr() == nullptr)
        {
            m_MeshBuffers->ReleaseVertexBuffer(s);
            continue;
        }
        GfxBufferDesc desc;
        desc.size = uint64_t(stream.stride) * n;
        desc.target = kGfxBufferTargetVertex;
        desc.usage = kGfxBufferUsageStatic;
        desc.stride = 0;
        MeshBuffers::Stream& target = m_MeshBuffers->vertexStreams[s];
        target.buffer = device->CreateBuffer(desc, vertices.GetDataPtr() + stream.offset, 0);
        // A failed creation leaves a null buffer with stride 0, so the pair never describes half a
        // stream.
        target.stride = target.buffer != nullptr ? stream.stride : 0;
        if (target.buffer != nullptr)
            device->SetBufferName(target.buffer, "Sprite-Mesh-VB");
    }
    m_MeshBuffers->vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetChannels());
    const uint32_t indexCount = uint32_t(mesh->m_IndexBuffer.size() / (mesh->m_IndexFormat == kMeshIndexFormat32 ? 4 : 2));
    if (indexCount != 0 && device != nullptr)
    {
        GfxBufferDesc desc;
        desc.size = uint64_t(indexCount) * 2;
        desc.target = kGfxBufferTargetIndex;
        desc.usage = kGfxBufferUsageStatic;
        desc.stride = 0;
        m_MeshBuffers->UpdateIndexBuffer(desc, mesh->m_IndexBuffer.data());
        if (m_MeshBuffers->indexBuffer != nullptr)
            device->SetBufferName(m_MeshBuffers->indexBuffer, "Sprite-Mesh-IB");
    }
    else
    {
        m_MeshBuffers->ReleaseIndexBuffer();
    }
    mesh->Release();
    // Lowered even when no device or no data was there; another attempt needs SetDirty.
    m_UploadDirty = false;
}

// Reading writes into the mesh, so the record is made unique (or created) first. Writing
// dereferences the record as it stands and therefore needs one that has not been released.
template<class TransferFunction>
void SpriteRenderData::TransferMesh(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        MakeSharedMeshDataUnique();
    SharedMeshData& mesh = *m_SharedMesh;
    constexpr bool kChecked = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    if constexpr (kChecked)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            ::TransferAlignedArray(transfer, mesh.m_SubMeshes, "m_SubMeshes", CommonString::k_vector, kMetaInternalField);
            // Data marked version 1 may already use the current field names: if m_SubMeshes was
            // found, the rest is read in that form; otherwise the separate vertex and index arrays
            // follow.
            if (transfer.DidReadLastProperty())
            {
                ::TransferAlignedArray(transfer, mesh.m_IndexBuffer, "m_IndexBuffer", CommonString::k_vector, kMetaInternalField);
                transfer.Transfer(mesh.m_VertexData, "m_VertexData", kMetaInternalField);
                return;
            }
            dynamic_array<StoredSpriteVertex> stored(kMemTempAlloc);
            dynamic_array<UInt16> indices(kMemTempAlloc);
            transfer.Transfer(stored, "vertices");
            transfer.Transfer(indices, "indices");
            // With either array empty there is nothing to convert, and no submesh is made.
            if (stored.empty() || indices.empty())
                return;
            const uint32_t v = uint32_t(stored.size());
            const uint32_t i = uint32_t(indices.size());
            mesh.m_IndexFormat = kMeshIndexFormat16;
            mesh.m_IndexBuffer.resize_uninitialized(size_t(i) * 2);
            std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), size_t(i) * 2);
            const ShaderChannelMask keep = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
            mesh.m_VertexData.Resize(v, keep, kShaderChannelMaskAll & ~keep, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
            StrideIterator<Vector3f> position = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
            StrideIterator<Vector2f> uv = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
            for (uint32_t k = 0; k < v && !position.IsNull() && !uv.IsNull(); ++k)
            {
                // Copies position and uv separately, since the iterators step by the new layout's
                // strides while the stored vertices are packed structs.
                std::memcpy(&position[k], &stored[k].vertex.pos, sizeof(Vector3f));
                std::memcpy(&uv[k], &stored[k].vertex.uv, sizeof(Vector2f));
            }
            // The old form had no submeshes, so one is made to span everything: a quad of 4
            // vertices and 6 indices gives firstByte 0, indexCount 6, vertexCount 4.
            SubMesh sub;
            sub.firstByte = 0;
            sub.indexCount = i;
            sub.topology = kPrimitiveTriangles;
            sub.baseVertex = 0;
            sub.firstVertex = 0;
            sub.vertexCount = v;
            sub.localAABB = AABB::zero;
            mesh.m_SubMeshes.clear();
            mesh.m_SubMeshes.push_back(sub);
            return;
        }
    }
    ::TransferAlignedArray(transfer, mesh.m_SubMeshes, "m_SubMeshes", CommonString::k_vector, kMetaInternalField);
    ::TransferAlignedArray(transfer, mesh.m_IndexBuffer, "m_IndexBuffer", CommonString::k_vector, kMetaInternalField);
    transfer.Transfer(mesh.m_VertexData, "m_VertexData", kMetaInternalField);
    transfer.Align();
}

// The order of the calls is the stored layout: moving, adding or removing one changes the binary
// form for reader and writer alike, so such a change goes with a new version number.
template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSpriteRenderDataVersion);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Remapping only rewrites references, so the plain numbers are skipped, and the mesh is
    // visited without TransferMesh, which allows a null record here.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        TransferMesh(transfer);
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset", kMetaVectorValue);
        transfer.Transfer(atlasRectOffset, "atlasRectOffset", kMetaVectorValue);
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    }
    else if (m_SharedMesh != nullptr)
    {
        transfer.Transfer(m_SharedMesh->m_VertexData, "m_VertexData", kMetaInternalField);
    }
}

// The template bodies live in this source file, so other code can link only against the forms
// instantiated here; a new transfer type needs its own line.
template void SpriteRenderData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void SpriteRenderData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void SpriteRenderData::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void SpriteRenderData::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void SpriteRenderData::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
