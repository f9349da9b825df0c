/*
 * Holds a mesh's geometry in a reference-counted shared record and its GPU buffers in a second
 * one, and keeps the two in step through dirty flags. Changes copy the shared record first if
 * someone else holds it, then edit it, set flags and message the users. The upload happens later,
 * at load or when GetMeshBuffers finds dirty flags: CreateMesh checks the data, adds triangle
 * lists for quads and strips, and fills the buffers. Values derived from the geometry (bone
 * bounds, narrower skin weights, skin buffers, collision meshes) are built on demand and dropped
 * or marked when their source changes. Draw ranges and plain copies of the channels are read from
 * the same record.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/IndexFreeList.h"
#include "Runtime/Utilities/RegisteredStatic.h"

// The three messages go out through NotifyUsers: the first for changed geometry, the second for
// recomputed bounds, the third from CleanupOnMainThread while the mesh still has its data.
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kNoOptions, &ClassType::Mesh);
MessageIdentifier kDidModifyMeshBounds("OnDidModifyMeshBounds", MessageIdentifier::kNoOptions, &ClassType::Mesh);
MessageIdentifier kDidModifyMeshDelete("OnDidModifyMeshDelete", MessageIdentifier::kNoOptions, &ClassType::Mesh);

namespace MeshDetail
{
// The call in the initialiser is what counts: during static initialisation it gives the class
// record the factory function and the object size.
const bool kMeshAttached = AttachClassImplementation(
    ClassType::Mesh, ClassImplementation{&Mesh::Produce, static_cast<int32_t>(sizeof(Mesh)), nullptr, nullptr, nullptr});

// The pool of mesh ids: taken at awake-from-load, given back at cleanup.
struct MeshIDPool
{
    IndexFreeList ids{kMemResource};
};
// Get can return null, so code giving an id back checks it; AfterLoad uses GetOrCreate because it
// must have a pool.
RegisteredStatic<MeshIDPool> g_MeshIDs(kMemResource);
// Defined after g_MeshIDs on purpose: objects of one source file are constructed in the order of
// their definitions, so Init runs on a pool holder that already exists.
struct MeshIDPoolRegistration
{
    MeshIDPoolRegistration() { g_MeshIDs.Init("MeshIDGenerator", "Mesh", kRegisteredStaticCreateAtInitialize, 0); }
} g_MeshIDPoolRegistration;

// The guard in front of code that walks positions as Vector3f. Without it, a mesh whose bytes were
// freed, or whose positions are packed or have two components, would be read as floats that are
// not there.
bool HasFloatPositions(const VertexData& data)
{
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    return data.GetDataPtr() != nullptr && position.format == kVertexFormatFloat && position.dimension >= 3;
}

void MinMax(Vector3f& minimum, Vector3f& maximum, const Vector3f& p)
{
    minimum = Vector3f(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
    maximum = Vector3f(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
}

AABB FromMinMax(const Vector3f& minimum, const Vector3f& maximum)
{
    // The box is stored as centre and half size: a minimum x of 1 and a maximum x of 5 give centre
    // 3 and half size 2.
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

Vector3f MultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    TransformPointsStrided(m, &p, sizeof(Vector3f), &out, sizeof(Vector3f), 1);
    return out;
}

// A direction normalised; 1e-5 or shorter becomes the zero vector.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A NaN length fails the comparison as well and gives the zero vector, so neither a division
    // by almost zero nor a NaN direction leaves this function.
    return length > 1e-5f ? v * (1.0f / length) : Vector3f(0, 0, 0);
}

bool IsDynamicUsage(int32_t usage)
{
    return usage == kGfxBufferUsageDynamic || usage == kGfxBufferUsageStream;
}

// Equal descriptions apart from the compute-buffer id (a fresh one is made for every upload).
bool SameBufferShape(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.target == b.target && a.usage == b.usage && a.secondHint == b.secondHint && a.stride == b.stride;
}

// Two per-vertex point arrays on the stack for small meshes, in temporary memory beyond.
class BoneBoundsScratch
{
public:
    explicit BoneBoundsScratch(uint32_t vertexCount)
    {
        const size_t bytes = size_t(vertexCount) * sizeof(Vector3f);
        // The limit holds for one array, not for both, since each has its own stack block. Beyond
        // it a single allocation of twice the size is split in the middle, so there is one pointer
        // to free. The entries start uninitialised, and CalculateBonesBounds writes each one
        // before reading it.
        if (bytes <= Mesh::kMaxStackBoneBoundsBytes)
        {
            minimum = reinterpret_cast<Vector3f*>(m_Stack[0]);
            maximum = reinterpret_cast<Vector3f*>(m_Stack[1]);
            return;
        }
        m_Heap = static_cast<Vector3f*>(ONDREL_MALLOC(kMemTempAlloc, bytes * 2));
        minimum = m_Heap;
        maximum = m_Heap + vertexCount;
    }
    ~BoneBoundsScratch()
    {
        if (m_Heap != nullptr)
            ONDREL_FREE(kMemTempAlloc, m_Heap);
    }
    // Not copyable: the two pointers may point into this object's own stack blocks, and a copy
    // would also free the heap block a second time.
    BoneBoundsScratch(const BoneBoundsScratch&) = delete;
    BoneBoundsScratch& operator=(const BoneBoundsScratch&) = delete;

    Vector3f* minimum = nullptr;
    Vector3f* maximum = nullptr;

private:
    alignas(16) uint8_t m_Stack[2][Mesh::kMaxStackBoneBoundsBytes];
    Vector3f* m_Heap = nullptr;
};
} // namespace MeshDetail

// ---- construction and lifetime -----------------------------------------------------------------

Mesh::Mesh(MemLabelId label)
    : NamedObject(label)
    , m_SharedData(ONDREL_NEW(SharedMeshData, label)(label))
    , m_MeshBuffers(ONDREL_NEW(MeshBuffers, label)(label))
    , m_Shapes(label)
    , m_BoneNameHashes(label)
    , m_CachedBonesAABB(label)
    , m_MeshUsers(this)
    , m_BoundsListeners(label)
{
    // A new mesh has one empty submesh, so SetIndices can fill submesh 0 at once without a
    // SetSubMeshCount call. Clear restores the same state.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
}

// Runs after CleanupOnMainThread for some objects and without it for others, so each step
// tolerates work already done: handles are null and the id is 0 by then. The references to the two
// records are dropped only here, and no message is sent.
Mesh::~Mesh()
{
    // Without the main-thread cleanup (objects made and deleted by code) the same resources go here.
    ReleaseCollisionMeshes();
    if (m_MeshBuffers != nullptr)
    {
        ReleaseDeviceResources();
        m_MeshBuffers->Release();
        m_MeshBuffers = nullptr;
    }
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    if (m_InternalMeshID != 0)
    {
        if (MeshDetail::MeshIDPool* pool = MeshDetail::g_MeshIDs.Get())
            pool->ids.Free(m_InternalMeshID);
        m_InternalMeshID = 0;
    }
}

const TypeRecord* Mesh::GetType() const
{
    return &ClassType::Mesh;
}

Object* Mesh::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Mesh, label)(label);
}

// The users are told first, while the mesh is still whole, and only then are the lists emptied and
// the resources released. The shared data stays until the destructor. Setting the id to 0 stops
// the destructor from giving the same id back twice, which could hand it to two meshes.
void Mesh::CleanupOnMainThread()
{
    NotifyUsers(kDidModifyMeshDelete);
    m_MeshUsers.Clear();
    m_BoundsListeners.clear();
    ReleaseCollisionMeshes();
    if (m_MeshBuffers != nullptr)
        ReleaseDeviceResources();
    if (m_InternalMeshID != 0)
    {
        if (MeshDetail::MeshIDPool* pool = MeshDetail::g_MeshIDs.Get())
            pool->ids.Free(m_InternalMeshID);
        m_InternalMeshID = 0;
    }
    Super::CleanupOnMainThread();
}

// The id is taken only if there is none, so loading the same object again keeps the one it has.
void Mesh::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    AwakeFromLoadCommon();
    if (m_InternalMeshID == 0)
        m_InternalMeshID = MeshDetail::g_MeshIDs.GetOrCreate().ids.AllocateIndex();
}

// Cooks the collision meshes that the usage flags ask for ahead of time. GetBakedCollisionMesh
// keeps the handle, so a later request finds it and does not cook again.
void Mesh::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    if ((m_MeshUsageFlags & kMeshUsageTriangleCollision) != 0)
        GetBakedCollisionMesh(kCollisionMeshTriangle);
    if ((m_MeshUsageFlags & kMeshUsageConvexCollision) != 0)
        GetBakedCollisionMesh(kCollisionMeshConvex);
}

void Mesh::AwakeFromLoadCommon()
{
    // The order matters. Format conversion sets the vertex dirty flag, so it must come before the
    // upload, and the upload reads the bytes that are freed at the end.
    ClearSkinCaches();
    ConvertUnsupportedVertexFormats();
    if ((m_DirtyFlags & (kDirtyVertexData | kDirtyIndexData)) != 0)
        CreateMesh();
    // A readable mesh keeps its bytes for later access, and a skinned one keeps them whether
    // readable or not, since its weights and positions are still read on the CPU, for example for
    // bone bounds.
    if (m_IsReadable || HasBoneWeights())
        return;
    // The record may be held by others at this point. Freeing happens in a private one, so their
    // bytes remain.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.FreeData();
    if (!m_KeepIndices)
        m_SharedData->m_IndexBuffer.clear_and_free();
}

// ---- sharing -----------------------------------------------------------------------------------

void Mesh::ReplaceSharedData(SharedMeshData* data)
{
    // Takes over the reference that comes with the new record and adds none. The member is
    // switched before the old record is released, so it never points at a record that may be gone.
    SharedMeshData* old = m_SharedData;
    m_SharedData = data;
    old->Release();
}

// Copy on write: with a count of 1 nobody else reads the record and it is edited in place, while
// with 2 or more the mesh moves to its own copy and the other holders keep the old state. Call it
// before any write to the record, and fetch references and pointers into the data after it,
// because earlier ones may still lead to the old record.
void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    ReplaceSharedData(ONDREL_NEW(SharedMeshData, GetMemoryLabel())(*m_SharedData, GetMemoryLabel()));
}

// The reference belongs to the record of this moment. If someone acquires that record and the mesh
// is changed afterwards, the mesh moves to another one, so do not store the reference.
SharedMeshData& Mesh::GetWritableSharedData()
{
    UnshareMeshData();
    return *m_SharedData;
}

// The caller owns one reference and must release it. As long as it is held, changes of the mesh go
// into a copy and the held record stays as it was.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

MeshBuffers* Mesh::AcquireMeshBuffers() const
{
    m_MeshBuffers->AddRef();
    return m_MeshBuffers;
}

void Mesh::UnshareMeshBuffers()
{
    if (m_MeshBuffers->GetRefCount() == 1)
        return;
    // Only the record is new; the buffer pointers are carried over. That lets the next upload
    // still find a dynamic buffer of the same shape and update it in place.
    MeshBuffers* own = ONDREL_NEW(MeshBuffers, GetMemoryLabel())(GetMemoryLabel());
    own->indexBuffer = m_MeshBuffers->indexBuffer;
    std::copy(std::begin(m_MeshBuffers->vertexStreams), std::end(m_MeshBuffers->vertexStreams), own->vertexStreams);
    own->vertexFormat = m_MeshBuffers->vertexFormat;
    m_MeshBuffers->Release();
    m_MeshBuffers = own;
}

// ---- queries -----------------------------------------------------------------------------------

const void* Mesh::GetSubMeshIndexData(uint32_t subMesh) const
{
    const SharedMeshData& data = *m_SharedData;
    if (subMesh >= data.m_SubMeshes.size() || data.m_IndexBuffer.empty())
        return nullptr;
    // The end is computed in 64 bits because a 32-bit sum could wrap around and pass. With 16-bit
    // indices, first byte 12 and 6 indices end at byte 24, which fits a buffer of 24 bytes, while
    // 7 indices give null. An empty submesh that starts right at the end gives null too, by the
    // second test.
    const SubMesh& s = data.m_SubMeshes[subMesh];
    // The whole range must lie inside the index bytes, not only its first index.
    if (uint64_t(s.firstByte) + uint64_t(s.indexCount) * data.GetIndexSize() > data.m_IndexBuffer.size() ||
        s.firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    return data.m_IndexBuffer.data() + s.firstByte;
}

uint32_t GetPrimitiveCountForTopology(int topology, uint32_t indexCount)
{
    // Incomplete primitives are not counted. A strip of 5 indices gives 3 triangles, and 10 quad
    // indices give 4: two whole quads of two triangles each, where clearing the lowest bit drops
    // the unfinished quad. The strip cases test the count first because an unsigned 1 - 2 would
    // wrap to a huge number.
    switch (topology)
    {
    case kPrimitiveTriangles: return indexCount / 3;
    case kPrimitiveTriangleStrip: return indexCount >= 2 ? indexCount - 2 : 0;
    case kPrimitiveQuads: return (indexCount / 2) & ~1u;
    case kPrimitiveLines: return indexCount / 2;
    case kPrimitiveLineStrip: return indexCount >= 1 ? indexCount - 1 : 0;
    case kPrimitivePoints: return indexCount;
    default: return 0;
    }
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& s : m_SharedData->m_SubMeshes)
        total += GetPrimitiveCountForTopology(s.topology, s.indexCount);
    return total;
}

// ---- vertex layout -----------------------------------------------------------------------------

VertexStreamsLayout Mesh::GetStreamsLayout() const
{
    // Meshes with bone weights or blend shapes use the fixed split layout. The others keep the
    // streams they have, with stream 0 taking each channel that streams 1 to 3 do not claim. A
    // channel added later thus lands in stream 0 without a change of the layout.
    if (HasBoneWeights() || m_Shapes.GetChannelCount() != 0)
        return kSplitVertexStreamsLayout;
    VertexStreamsLayout layout = m_SharedData->m_VertexData.GetStreamsLayout();
    layout.channelMasks[0] = kShaderChannelMaskAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

// Brings the mesh to exactly the given vertex count and channel set. Channels in formatChannels
// are laid out anew in the given formats even if they are present. A request that changes nothing
// returns early, without copying a shared record or causing an upload.
void Mesh::ResizeVertices(uint32_t vertexCount, ShaderChannelMask channels, ShaderChannelMask formatChannels, const ChannelFormat* formats,
    const VertexStreamsLayout& streams)
{
    const ShaderChannelMask present = GetAvailableChannels();
    const VertexStreamsLayout current = GetStreamsLayout();
    const bool sameStreams = std::equal(std::begin(current.channelMasks), std::end(current.channelMasks), std::begin(streams.channelMasks));
    if (vertexCount == GetVertexCount() && channels == present && formatChannels == 0 && sameStreams)
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    // The first mask holds channels to add or reformat, the second those to drop. With positions
    // and normals present and positions and colours wanted, colours are added and normals dropped.
    data.m_VertexData.Resize(vertexCount, formatChannels | (channels & ~present), present & ~channels, streams,
        formats != nullptr ? formats : kDefaultChannelFormats);
    // Bone weights follow the vertex count, but a mesh without them does not gain any. Added
    // entries have zero weights on bone 0, which CalculateBonesBounds skips.
    if (!data.m_Skin.empty())
        data.m_Skin.resize_initialized(vertexCount, BoneWeights4{{0, 0, 0, 0}, {0, 0, 0, 0}});
    m_DirtyFlags |= kDirtyVertexData;
}

void Mesh::ResizeVertices(uint32_t vertexCount, ShaderChannelMask channels)
{
    ResizeVertices(vertexCount, channels, 0, kDefaultChannelFormats, GetStreamsLayout());
}

void Mesh::AddChannel(ShaderChannel channel)
{
    AddChannel(channel, static_cast<VertexFormat>(kDefaultChannelFormats[channel].format), kDefaultChannelFormats[channel].dimension);
}

// Neither unshares the record nor sets a dirty flag. SetVertices and SetColors32 unshare before
// the call and set the flag after it, and other callers have to do the same. A channel outside the
// known range is ignored.
void Mesh::AddChannel(ShaderChannel channel, VertexFormat format, uint8_t dimension)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    ChannelFormat formats[kShaderChannelCount];
    std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), formats);
    formats[channel] = ChannelFormat{format, dimension};
    m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, GetStreamsLayout(), formats);
}

void Mesh::RemoveChannel(ShaderChannel channel)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    m_SharedData->m_VertexData.Resize(GetVertexCount(), 0, 1u << channel, GetStreamsLayout(), kDefaultChannelFormats);
}

// Turns channels that the device cannot read into floats before the first upload, so that the
// vertex format built from them is one the device accepts.
void Mesh::ConvertUnsupportedVertexFormats()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A record no device has filled knows nothing: nothing is converted on its word.
    if (std::all_of(std::begin(caps.vertexFormatDims), std::end(caps.vertexFormatDims), [](int32_t dims) { return dims == 0; }))
        return;
    const VertexData& vertices = m_SharedData->m_VertexData;
    ChannelFormat formats[kShaderChannelCount];
    vertices.GetChannelFormats(formats);
    ShaderChannelMask convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelFormat& f = formats[c];
        if (f.dimension == 0 || f.format == kVertexFormatFloat || f.format >= kVertexFormatCount)
            continue;
        // The capability entry has one bit per component count: bit 0 for one component up to bit
        // 3 for four. A two-component channel tests bit 1, so an entry of binary 1000, four
        // components only, makes it a two-component float channel.
        if ((caps.vertexFormatDims[f.format] & (1 << (f.dimension - 1))) != 0)
            continue;
        // Normals become three floats whatever their dimension was, since code here that handles
        // float normals, such as CopyTransformed, wants at least three components.
        formats[c] = ChannelFormat{kVertexFormatFloat, c == kShaderChannelNormal ? uint8_t(3) : f.dimension};
        convert |= 1u << c;
    }
    if (convert == 0)
        return;
    UnshareMeshData();
    m_SharedData->m_VertexData.Resize(GetVertexCount(), convert, 0, GetStreamsLayout(), formats);
    m_DirtyFlags |= kDirtyVertexData;
}

// ---- geometry changes --------------------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    // Read before the vertex data is emptied: SetChannelsDirty at the end must be given the
    // channels that were there, and without a kept layout none are left by then.
    const ShaderChannelMask oldChannels = GetAvailableChannels();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    data.m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        // Keeping the layout leaves zero vertices but the same formats and streams, ready to be
        // refilled. Otherwise a fresh object is swapped in, and the old bytes go with the local
        // one at the end of the block. Bind poses are kept in both cases.
        if (keepVertexLayout)
        {
            ChannelFormat formats[kShaderChannelCount];
            data.m_VertexData.GetChannelFormats(formats);
            data.m_VertexData.Resize(0, 0, 0, data.m_VertexData.GetStreamsLayout(), formats);
        }
        else
        {
            VertexData empty(GetMemoryLabel());
            data.m_VertexData.Swap(empty);
        }
        m_DirtyFlags |= kDirtyVertexData;
    }
    data.m_Skin.clear();
    ClearSkinCaches();
    SetChannelsDirty(oldChannels, true);
}

// Changes the number of submeshes and cuts the index bytes to match. It sends no geometry message
// and sets no dirty flag; growing with recalculateBounds set does send the bounds message.
void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const size_t current = data.m_SubMeshes.size();
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // Everything from the first dropped submesh on is cut, which relies on the ranges lying in
        // submesh order. With submeshes at bytes 0, 12 and 24, a count of 2 keeps the first 24
        // bytes. The minimum stops a start beyond the bytes from making the buffer grow.
        const size_t cut = std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size());
        data.m_IndexBuffer.resize_uninitialized(cut);
        data.m_SubMeshes.resize_initialized(count);
    }
    else if (count > current)
    {
        // New submeshes are empty and start at the end of the index bytes, so WriteSubMeshIndices
        // puts their first indices there.
        SubMesh added;
        added.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
        data.m_SubMeshes.resize_initialized(count, added);
        if (recalculateBounds)
            RecalculateBounds(true);
    }
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& transform)
{
    using namespace MeshDetail;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const SharedMeshData& from = *source.m_SharedData;
    // The source channels are copied with their formats and then changed in place. After the swap
    // the local object holds the previous vertices of this mesh and frees them at the end.
    VertexData copy(from.m_VertexData, from.m_VertexData.GetChannelMask(), GetMemoryLabel());
    data.m_VertexData.Swap(copy);
    VertexData& vertices = data.m_VertexData;
    const uint32_t count = vertices.GetVertexCount();
    if (HasFloatPositions(vertices))
    {
        StrideIterator<Vector3f> p = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (uint32_t v = 0; v < count; ++v, ++p)
            *p = MultiplyPoint(transform, *p);
    }
    // Tangents lie in the surface and turn with the matrix itself, while normals need the inverse
    // transpose to stay perpendicular. Scaling x by 2 turns the surface direction (1, -1, 0) into
    // (2, -1, 0). The normal (1, 1, 0) becomes (0.5, 1, 0), and the dot product is 1 - 1 = 0; the
    // plain matrix would give (2, 1, 0) and a product of 3.
    const Matrix3x3f rotation(transform);
    Matrix3x3f normalMatrix(transform);
    normalMatrix.InvertTranspose();
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    if (normal.format == kVertexFormatFloat && normal.dimension >= 3)
    {
        StrideIterator<Vector3f> n = vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        for (uint32_t v = 0; v < count && !n.IsNull(); ++v, ++n)
            *n = NormalizeOrZero(normalMatrix.MultiplyVector3(*n));
    }
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    if (tangent.format == kVertexFormatFloat && tangent.dimension >= 3)
    {
        // x, y and z turn; w (the handedness) is copied.
        StrideIterator<Vector3f> t = vertices.MakeStrideIterator<Vector3f>(kShaderChannelTangent);
        for (uint32_t v = 0; v < count && !t.IsNull(); ++v, ++t)
            *t = NormalizeOrZero(rotation.MultiplyVector3(*t));
    }
    data.m_IndexBuffer.assign(from.m_IndexBuffer.begin(), from.m_IndexBuffer.end());
    data.m_IndexFormat = from.m_IndexFormat;
    data.m_SubMeshes.assign(from.m_SubMeshes.begin(), from.m_SubMeshes.end());
    data.m_Skin.assign(from.m_Skin.begin(), from.m_Skin.end());
    m_LocalAABB = source.m_LocalAABB;
    MarkCollisionMeshDirty();
    SetChannelsDirty(from.m_VertexData.GetChannelMask(), true);
    ClearSkinCaches();
}

// The common end of a geometry change. Bone bounds and collision meshes depend on positions and
// indices alone, so a change of colours or texture coordinates leaves them valid. The message goes
// out even for an empty mask, so call this after the data is complete.
void Mesh::SetChannelsDirty(ShaderChannelMask changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_DirtyFlags |= kDirtyVertexData;
    if (indicesChanged)
        m_DirtyFlags |= kDirtyIndexData;
    if (indicesChanged || (changedChannels & kShaderChannelMaskVertex) != 0)
    {
        MarkCollisionMeshDirty();
        m_CachedBonesAABB.clear();
    }
    NotifyUsers(kDidModifyMesh);
}

// Has to follow each change of bone weights or bind poses. GetSkinWeights recognises its derived
// arrays by their size alone, so new weights of the same count would otherwise keep returning the
// old derived ones. The -1 tells VerifyBoneIndices to scan the weights again.
void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    // The derived weights live in the shared record: a shared one is not written.
    if (!m_SharedData->m_Skin2.empty() || !m_SharedData->m_Skin1.empty())
    {
        UnshareMeshData();
        m_SharedData->m_Skin2.clear();
        m_SharedData->m_Skin1.clear();
    }
    m_MaxBoneIndex = -1;
    ReleaseSkinBuffers();
}

void Mesh::SwapIndexEndianess()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const size_t size = m_SharedData->GetIndexSize();
    // Reverses the bytes inside each index and leaves the order of the indices alone: the bytes 12
    // 34 of a 16-bit index become 34 12. Bytes at the end that do not fill an index are not
    // touched.
    for (size_t i = 0; i + size <= bytes.size(); i += size)
        std::reverse(bytes.begin() + i, bytes.begin() + i + size);
}

void Mesh::SetIndexFormat(int32_t format)
{
    // Any value other than the 32-bit one counts as 16-bit, so an unknown format never gets into
    // the record.
    format = format == kMeshIndexFormat32 ? kMeshIndexFormat32 : kMeshIndexFormat16;
    if (format == m_SharedData->m_IndexFormat)
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t count = data.GetIndexCount();
    dynamic_array<uint8_t> converted(kMemVertexData);
    converted.resize_uninitialized(size_t(count) * (format == kMeshIndexFormat32 ? 4 : 2));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = data.GetIndex(i);
        if (format == kMeshIndexFormat32)
            std::memcpy(converted.data() + size_t(i) * 4, &index, 4);
        else
        {
            const uint16_t narrow = static_cast<uint16_t>(index);
            std::memcpy(converted.data() + size_t(i) * 2, &narrow, 2);
        }
    }
    // Taken before the format is replaced, because GetIndexSize answers for the current format and
    // the old size is needed to turn byte offsets back into index numbers.
    const uint32_t oldSize = data.GetIndexSize();
    data.m_IndexBuffer.swap(converted);
    data.m_IndexFormat = format;
    for (SubMesh& s : data.m_SubMeshes)
    {
        // Offsets are in bytes and must follow the new width. Going from 16 to 32 bits, first byte
        // 12 is index 6 and becomes byte 24.
        s.firstByte = s.firstByte / oldSize * data.GetIndexSize();
        s.triangleFirstByte = s.triangleFirstByte / oldSize * data.GetIndexSize();
    }
    SetChannelsDirty(0, true);
}

// ---- setters -----------------------------------------------------------------------------------

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    const uint32_t current = GetVertexCount();
    // Only a shrinking mesh can leave indices pointing past its vertices, so only then are they
    // checked. The refusal comes before any write and leaves the mesh as it was.
    if (count < current && !ValidateVertexCount(count))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
            GetInstanceID());
        return;
    }
    UnshareMeshData();
    if (count != current)
    {
        // The other channels also get room for the added vertices, and those new entries are
        // filled with defaults, as the caller supplies positions only. A mesh that had no vertices
        // has no such entries to fill.
        const ShaderChannelMask others = GetAvailableChannels() & ~kShaderChannelMaskVertex;
        ResizeVertices(count, GetAvailableChannels() | kShaderChannelMaskVertex);
        if (current != 0 && count > current && others != 0)
            FillDefaultVertexChannels(current, count - current, others, m_SharedData->m_VertexData);
    }
    // Positions in another format are made three floats first; float ones stay where they are.
    const ChannelInfo& channel = m_SharedData->m_VertexData.GetChannel(kShaderChannelVertex);
    if (channel.format != kVertexFormatFloat || channel.dimension != 3)
        AddChannel(kShaderChannelVertex);
    StrideIterator<Vector3f> p = m_SharedData->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    // With a stride of 12 bytes the positions are contiguous and go over in one copy. In an
    // interleaved stream, for example with a stride of 24, that copy would overwrite the other
    // channels, so each position is written by itself.
    if (!p.IsNull() && count != 0 && p.stride == sizeof(Vector3f))
        std::memcpy(p.pointer, positions, size_t(count) * sizeof(Vector3f)); // positions alone in their stream
    else
        for (uint32_t v = 0; v < count && !p.IsNull(); ++v, ++p)
            *p = positions[v];
    m_DirtyFlags |= kDirtyVertexData;
    MarkCollisionMeshDirty();
    m_CachedBonesAABB.clear();
    NotifyUsers(kDidModifyMesh);
    // With an unchanged count the old bounds stay, and the caller has to call RecalculateBounds
    // when the shape has grown or shrunk.
    if (count != current)
        RecalculateBounds(true);
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    // A null array or a count of 0 removes the channel and still notifies. A count that differs
    // from the vertex count is refused without a message or a dirty flag.
    UnshareMeshData();
    if (colors == nullptr || count == 0)
        RemoveChannel(kShaderChannelColor);
    else if (count != GetVertexCount())
    {
        ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
            kShaderChannelScriptNames[kShaderChannelColor]));
        return;
    }
    else
    {
        AddChannel(kShaderChannelColor);
        StrideIterator<ColorRGBA32> c = m_SharedData->m_VertexData.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
        for (uint32_t v = 0; v < count && !c.IsNull(); ++v, ++c)
            *c = colors[v];
    }
    m_DirtyFlags |= kDirtyVertexData;
    NotifyUsers(kDidModifyMesh);
}

// Gives one submesh a new index count, moving the bytes behind it, and then writes the indices in
// the mesh's own width, which may differ from the source's. With 16-bit indices, submesh 0 holding
// 6 and submesh 1 starting at byte 12, a new count of 3 erases bytes 6 to 12 and moves submesh 1
// to byte 6. The caller must have unshared the record and checked the submesh number.
void Mesh::WriteSubMeshIndices(SharedMeshData& data, uint32_t subMesh, const void* indices, uint32_t count, bool source16Bit)
{
    SubMesh& target = data.m_SubMeshes[subMesh];
    const uint32_t size = data.GetIndexSize();
    // Both ends are clamped to the bytes that exist, so a stored range reaching past them cannot
    // make the erase or insert go outside the buffer.
    const size_t begin = std::min<size_t>(target.firstByte, data.m_IndexBuffer.size());
    const size_t oldEnd = std::min<size_t>(begin + size_t(target.indexCount) * size, data.m_IndexBuffer.size());
    const size_t newBytes = size_t(count) * size;
    const size_t oldBytes = oldEnd - begin;
    if (newBytes < oldBytes)
        data.m_IndexBuffer.erase(data.m_IndexBuffer.begin() + begin + newBytes, data.m_IndexBuffer.begin() + oldEnd);
    else if (newBytes > oldBytes)
    {
        const dynamic_array<uint8_t> zeros(newBytes - oldBytes, uint8_t(0), kMemTempAlloc);
        data.m_IndexBuffer.insert(data.m_IndexBuffer.begin() + oldEnd, zeros.begin(), zeros.end());
    }
    target.firstByte = static_cast<uint32_t>(begin);
    target.indexCount = count;
    // Each later submesh is put directly behind its predecessor. This keeps the ranges in submesh
    // order without gaps, which SetSubMeshCount needs when it cuts the tail.
    for (size_t s = subMesh + 1; s < data.m_SubMeshes.size(); ++s)
        data.m_SubMeshes[s].firstByte = data.m_SubMeshes[s - 1].firstByte + data.m_SubMeshes[s - 1].indexCount * size;
    if (indices == nullptr)
        return; // the range alone was resized
    uint8_t* out = data.m_IndexBuffer.data() + begin;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = source16Bit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
        if (size == 4)
            std::memcpy(out + size_t(i) * 4, &index, 4);
        else
        {
            const uint16_t narrow = static_cast<uint16_t>(index);
            std::memcpy(out + size_t(i) * 2, &narrow, 2);
        }
    }
}

bool Mesh::SetIndices(const void* indices, uint32_t count, bool source16Bit, uint32_t subMesh, MeshTopology topology, uint32_t baseVertex,
    bool calculateBounds)
{
    const uint32_t flags = (source16Bit ? kIndicesSource16Bit : 0u) | kIndicesMarkCollisionDirty | (calculateBounds ? 0u : kIndicesSkipBounds);
    return SetIndices(indices, count, subMesh, topology, flags, baseVertex);
}

// All checks come before the record is unshared or written, so a refused call leaves the mesh
// unchanged and returns false. With kIndicesDontCopy the pointer is not read: the range is resized
// and the caller fills it in, so the range check is skipped as well.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, MeshTopology topology, uint32_t flags, uint32_t baseVertex)
{
    const bool copy = (flags & kIndicesDontCopy) == 0;
    const bool source16Bit = (flags & kIndicesSource16Bit) != 0;
    if (indices == nullptr && count != 0 && copy)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", GetInstanceID());
        return false;
    }
    const uint32_t vertexCount = GetVertexCount();
    if (copy && (flags & kIndicesSkipRangeCheck) == 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint64_t index = source16Bit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
            // The base vertex is part of the check: in a mesh of 5 vertices, index 3 with base
            // vertex 2 gives 5 and is refused. The 64-bit sum keeps a large index plus base from
            // wrapping around to a small valid number.
            if (index + baseVertex >= vertexCount)
            {
                ErrorStringObject(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                                      static_cast<int>(count), static_cast<int>(vertexCount)),
                    GetInstanceID());
                return false;
            }
        }
    }
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    WriteSubMeshIndices(data, subMesh, copy ? indices : nullptr, count, source16Bit);
    data.m_SubMeshes[subMesh].topology = topology;
    // Here submesh 0 gets the whole vertex range and the mesh's own bounds, which saves scanning
    // the indices for both. The mesh bounds must therefore be up to date before the call.
    if ((flags & kIndicesWholeMeshRange) != 0)
    {
        SubMesh& first = data.m_SubMeshes[0];
        first.baseVertex = baseVertex;
        first.firstVertex = 0;
        first.vertexCount = vertexCount;
        first.localAABB = m_LocalAABB;
    }
    else
    {
        data.m_SubMeshes[subMesh].baseVertex = baseVertex;
        RecalculateSubMeshVertexRange(subMesh);
        data.m_SubMeshes[subMesh].baseVertex = baseVertex; // an empty range clears it
        if ((flags & kIndicesSkipBounds) == 0)
            RecalculateSubMeshBounds(subMesh, true);
    }
    MarkCollisionMeshDirty();
    m_DirtyFlags |= kDirtyIndexData;
    m_CachedBonesAABB.clear();
    NotifyUsers(kDidModifyMesh);
    return true;
}

// ---- bounds ------------------------------------------------------------------------------------

void Mesh::RecalculateBounds(bool notify)
{
    using namespace MeshDetail;
    UnshareMeshData();
    const VertexData& vertices = m_SharedData->m_VertexData;
    const uint32_t count = vertices.GetVertexCount();
    m_LocalAABB = AABB::zero;
    if (count != 0 && HasFloatPositions(vertices))
    {
        StrideIterator<const Vector3f> p = vertices.MakeStrideIterator<const Vector3f>(kShaderChannelVertex);
        // Both corners start at the first vertex, not at zero; otherwise a mesh far from the
        // origin would get a box that reaches back to it.
        Vector3f minimum = *p, maximum = *p;
        for (uint32_t v = 0; v < count; ++v)
            MinMax(minimum, maximum, p[v]);
        // A blend shape entry holds an offset from its vertex, so position plus offset is where
        // the vertex ends up at full weight. The box then covers each shape applied alone. Entries
        // for vertices that do not exist are skipped.
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
            if (shape.index < count)
                MinMax(minimum, maximum, p[shape.index] + shape.vertex);
        m_LocalAABB = FromMinMax(minimum, maximum);
    }
    // The submeshes are recomputed silently, so that users and listeners hear of the change once
    // and only after all boxes are new.
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubMeshBounds(s, false);
    if (notify)
        NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh, bool notify)
{
    using namespace MeshDetail;
    // Computes the box from the vertices the submesh's indices name, without blend shape offsets.
    // A submesh with no indices, a range outside the bytes or no float positions gets the zero
    // box.
    if (subMesh >= GetSubMeshCount())
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& s = data.m_SubMeshes[subMesh];
    s.localAABB = AABB::zero;
    const VertexData& vertices = data.m_VertexData;
    if (s.indexCount != 0 && HasFloatPositions(vertices) && GetSubMeshIndexData(subMesh) != nullptr)
    {
        StrideIterator<const Vector3f> p = vertices.MakeStrideIterator<const Vector3f>(kShaderChannelVertex);
        const uint32_t first = s.firstByte / data.GetIndexSize();
        bool any = false;
        Vector3f minimum, maximum;
        for (uint32_t i = 0; i < s.indexCount; ++i)
        {
            // Stored indices are relative to the base vertex: index 4 with base vertex 10 names
            // vertex 14. Indices past the vertices are skipped, not read.
            const uint64_t index = uint64_t(data.GetIndex(first + i)) + s.baseVertex;
            if (index >= vertices.GetVertexCount())
                continue;
            // The corners have no value until the first valid index sets them. If no index is
            // valid, the flag stays false and the zero box remains.
            if (!any)
                minimum = maximum = p[index];
            any = true;
            MinMax(minimum, maximum, p[index]);
        }
        if (any)
            s.localAABB = FromMinMax(minimum, maximum);
    }
    if (notify)
        NotifyBoundsChanged();
}

// Users are told before the listeners, and both see the final boxes, so call this only after the
// bounds are stored.
void Mesh::NotifyBoundsChanged()
{
    NotifyUsers(kDidModifyMeshBounds);
    // A listener may remove itself while it is told.
    dynamic_array<MeshBoundsListener*> listeners(m_BoundsListeners, kMemTempAlloc);
    for (MeshBoundsListener* listener : listeners)
        listener->OnMeshBoundsChanged(*this);
}

void Mesh::RecalculateSubMeshVertexRange(uint32_t subMesh)
{
    if (subMesh >= GetSubMeshCount())
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& s = data.m_SubMeshes[subMesh];
    if (s.indexCount == 0 || GetSubMeshIndexData(subMesh) == nullptr)
    {
        // The base vertex is cleared along with the range, which is why SetIndices stores it again
        // after calling this.
        s.baseVertex = s.firstVertex = s.vertexCount = 0;
        return;
    }
    const uint32_t first = s.firstByte / data.GetIndexSize();
    uint32_t smallest = UINT32_MAX, largest = 0;
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        const uint32_t index = data.GetIndex(first + i);
        smallest = std::min(smallest, index);
        largest = std::max(largest, index);
    }
    // The range is counted in raw indices, before the base vertex is added. Indices 4, 7 and 5
    // give first vertex 4 and a count of 7 - 4 + 1 = 4, even though vertex 6 is not used.
    s.firstVertex = smallest;
    s.vertexCount = largest - smallest + 1;
}

// Tells whether each index, with its submesh's base vertex added, stays below the given count. The
// largest sum being 7 needs a count of at least 8. A mesh without indices passes for any count.
// Submesh ranges that run past the index bytes are only followed up to the end, so CreateMesh
// checks the ranges separately.
bool Mesh::ValidateVertexCount(uint32_t vertexCount) const
{
    const SharedMeshData& data = *m_SharedData;
    if (data.m_IndexBuffer.empty())
        return true;
    const uint32_t total = data.GetIndexCount();
    for (const SubMesh& s : data.m_SubMeshes)
    {
        const uint64_t first = s.firstByte / data.GetIndexSize();
        for (uint64_t i = first; i < first + s.indexCount && i < total; ++i)
            if (uint64_t(data.GetIndex(static_cast<size_t>(i))) + s.baseVertex >= vertexCount)
                return false;
    }
    return true;
}

bool Mesh::HasValidBounds() const
{
    // Infinity or NaN in any component carries through the squares and the sum, so one test covers
    // all three. Components around 1e20 fail too, because their squares exceed what a float can
    // hold.
    const Vector3f& c = m_LocalAABB.m_Center;
    const float squared = c.x * c.x + c.y * c.y + c.z * c.z;
    return std::isfinite(squared);
}

// ---- bones -------------------------------------------------------------------------------------

void Mesh::SetBindPoses(const Matrix4x4f* poses, size_t count)
{
    UnshareMeshData();
    m_SharedData->m_BindPose.assign(poses, poses + count);
    ClearSkinCaches();
}

void Mesh::SetBoneWeights(const BoneWeights4* weights, size_t count)
{
    UnshareMeshData();
    m_SharedData->m_Skin.assign(weights, weights + count);
    ClearSkinCaches();
}

// The largest index is found once and remembered, so asking again with another bone count costs
// one comparison. -1 means not scanned yet and -2 that a negative index was found. All four slots
// count, including those with zero weight. A largest index of 4 needs a bone count of 5 or more.
bool Mesh::VerifyBoneIndices(uint32_t boneCount)
{
    if (m_MaxBoneIndex == -1)
    {
        int32_t largest = 0;
        for (const BoneWeights4& w : m_SharedData->m_Skin)
        {
            for (int i = 0; i < 4; ++i)
            {
                if (w.boneIndex[i] < 0)
                {
                    m_MaxBoneIndex = -2;
                    return false;
                }
                largest = std::max(largest, w.boneIndex[i]);
            }
        }
        m_MaxBoneIndex = largest;
    }
    if (m_MaxBoneIndex == -2)
        return false;
    // Weights with no vertices use no bone at all.
    return m_SharedData->m_Skin.empty() || static_cast<uint32_t>(m_MaxBoneIndex) < boneCount;
}

// Grows one box per bone around the vertices it moves, in the space of that bone's bind pose. The
// weights need an entry per vertex, and bindPoses and out one per bone. The boxes in out are
// extended and not reset, so the caller passes in empty ones.
void CalculateBonesBounds(const StrideIterator<const Vector3f>& positions, uint32_t vertexCount, const BoneWeights4* weights,
    const Matrix4x4f* bindPoses, uint32_t boneCount, const BlendShapeVertex* shapeVertices, size_t shapeVertexCount, MinMaxAABB* out)
{
    using namespace MeshDetail;
    if (positions.IsNull() || vertexCount == 0)
        return;
    BoneBoundsScratch scratch(vertexCount);
    // Each vertex gets a small box of its own, first just its position, which the blend shape
    // offsets then widen. Without blend shapes both corners stay the same point.
    for (uint32_t v = 0; v < vertexCount; ++v)
        scratch.minimum[v] = scratch.maximum[v] = positions[v];
    for (size_t i = 0; i < shapeVertexCount; ++i)
    {
        const BlendShapeVertex& shape = shapeVertices[i];
        if (shape.index < vertexCount)
            MinMax(scratch.minimum[shape.index], scratch.maximum[shape.index], positions[shape.index] + shape.vertex);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const BoneWeights4& w = weights[v];
        for (int i = 0; i < 4; ++i)
        {
            // Written as a negated comparison so that a NaN weight is skipped together with zero
            // and negative ones. The index test protects the two arrays that are addressed by
            // bone.
            if (!(w.weight[i] > 0.0f) || w.boneIndex[i] < 0 || static_cast<uint32_t>(w.boneIndex[i]) >= boneCount)
                continue;
            const Matrix4x4f& pose = bindPoses[w.boneIndex[i]];
            out[w.boneIndex[i]].Encapsulate(MultiplyPoint(pose, scratch.minimum[v]));
            out[w.boneIndex[i]].Encapsulate(MultiplyPoint(pose, scratch.maximum[v]));
        }
    }
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const uint32_t bones = GetBindPoseCount();
    // The cache is valid when it has one box per bind pose, and clearing it is how other methods
    // invalidate it. After a failed check it stays empty, so the next call with bones present
    // checks and reports again.
    if (m_CachedBonesAABB.size() == bones)
        return m_CachedBonesAABB;
    if (!VerifyBoneIndices(bones))
    {
        ErrorStringObject("Bone index is not within the number of bones.", GetInstanceID());
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize_initialized(bones, MinMaxAABB());
    const SharedMeshData& data = *m_SharedData;
    // Weights without a position (a vertex count that disagrees) add nothing.
    const uint32_t vertices = std::min<uint32_t>(GetVertexCount(), GetSkinWeightCount());
    if (MeshDetail::HasFloatPositions(data.m_VertexData))
        CalculateBonesBounds(data.m_VertexData.MakeStrideIterator<const Vector3f>(kShaderChannelVertex), vertices, data.m_Skin.data(),
            data.m_BindPose.data(), bones, m_Shapes.vertices.data(), m_Shapes.vertices.size(), m_CachedBonesAABB.data());
    return m_CachedBonesAABB;
}

const void* Mesh::GetSkinWeights(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4: return data.m_Skin.data();
    case 2:
        // The narrower arrays are built on first use and kept; a size different from the full
        // weights means they are not built yet. The two first weights are scaled to sum to 1
        // again: 0.5, 0.3, 0.1 and 0.1 become 0.5 / 0.8 = 0.625 and 0.3 / 0.8 = 0.375.
        if (data.m_Skin2.size() != data.m_Skin.size())
        {
            data.m_Skin2.resize_uninitialized(data.m_Skin.size());
            for (size_t v = 0; v < data.m_Skin.size(); ++v)
            {
                const BoneWeights4& w = data.m_Skin[v];
                const float sum = w.weight[0] + w.weight[1];
                BoneWeights2& out = data.m_Skin2[v];
                // Two zero weights would divide by zero: the vertex follows its first bone.
                out.weight[0] = sum != 0.0f ? w.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0.0f ? w.weight[1] / sum : 0.0f;
                out.boneIndex[0] = w.boneIndex[0];
                out.boneIndex[1] = w.boneIndex[1];
            }
        }
        return data.m_Skin2.data();
    case 1:
        // One bone per vertex needs no weight, so only the index from the first slot is stored,
        // whatever weights the other slots have.
        if (data.m_Skin1.size() != data.m_Skin.size())
        {
            data.m_Skin1.resize_uninitialized(data.m_Skin.size());
            for (size_t v = 0; v < data.m_Skin.size(); ++v)
                data.m_Skin1[v] = data.m_Skin[v].boneIndex[0];
        }
        return data.m_Skin1.data();
    default: return nullptr;
    }
}

GfxBuffer* Mesh::GetSkinBuffer(int bonesPerVertex)
{
    const void* weights = GetSkinWeights(bonesPerVertex);
    if (weights == nullptr)
        return nullptr;
    // Pending uploads have to run first: CreateMesh deletes the skin buffers, so one created
    // before it would be gone as soon as the mesh is drawn.
    if (GetTotalIndexCount() != 0)
    {
        MeshDrawBuffers buffers;
        GetMeshBuffers(buffers, GetAvailableChannels());
        if (buffers.indexBuffer == nullptr)
            return nullptr;
    }
    const int slot = bonesPerVertex == 4 ? 0 : (bonesPerVertex == 2 ? 1 : 2);
    if (m_SkinBuffers[slot] != nullptr)
        return m_SkinBuffers[slot];
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    // The sizes match the arrays of GetSkinWeights: four weights and four indices of 4 bytes are
    // 32, two and two are 16, and a single index is 4.
    const uint32_t elementSize = bonesPerVertex == 4 ? 32u : (bonesPerVertex == 2 ? 16u : 4u);
    GfxBufferDesc desc;
    desc.size = uint64_t(elementSize) * GetVertexCount();
    desc.stride = elementSize;
    // With GPU skinning the weights are read by a compute shader, which needs a raw buffer with a
    // compute id. Otherwise they are bound as a vertex stream.
    if (GetGraphicsCaps().hasGPUSkinning)
    {
        desc.target = kGfxBufferTargetRaw;
        desc.computeBufferID = device->CreateComputeBufferID();
    }
    else
        desc.target = kGfxBufferTargetVertex;
    m_SkinBuffers[slot] = device->CreateBuffer(desc, weights, 0);
    return m_SkinBuffers[slot];
}

void Mesh::ReleaseSkinBuffers()
{
    for (GfxBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer == nullptr)
            continue;
        if (GfxDevice* device = GetGfxDevice())
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

// ---- drawing -----------------------------------------------------------------------------------

bool Mesh::GetMeshBuffers(MeshDrawBuffers& buffers, ShaderChannelMask channels, const Mesh* additionalStreams, bool append)
{
    // The delayed upload of changes made since the last draw. A mesh that is not readable and did
    // not keep its vertices has given its bytes away, so there is nothing to upload again.
    if ((m_IsReadable || m_KeepVertices) && (m_DirtyFlags & (kDirtyVertexData | kDirtyIndexData)) != 0)
        CreateMesh();
    // Taken only after CreateMesh, which may replace the buffer record when it is shared.
    const MeshBuffers& own = *m_MeshBuffers;
    if (own.vertexFormat == nullptr || GetVertexCount() == 0)
    {
        buffers.Clear();
        return false;
    }
    // When appending, the streams go behind those already in the list, and the index buffer and
    // vertex declaration set earlier stay in force.
    if (!append)
    {
        buffers.Clear();
        buffers.indexBuffer = own.indexBuffer;
    }
    // The streams up to the last used one keep their numbers (an empty one stays as a null entry).
    const uint32_t streams = own.vertexFormat->GetStreamCount();
    for (uint32_t s = 0; s < streams && s < static_cast<uint32_t>(kMaxVertexStreams); ++s)
        buffers.AppendStream(own.vertexStreams[s].buffer, own.vertexStreams[s].stride);
    ShaderChannelMask requested = channels;
    ShaderChannelMask available = own.vertexFormat->GetAvailableChannels();
    const MeshVertexFormat* extra = nullptr;
    // The streams of the second mesh follow the mesh's own, and its channels join both masks.
    // Requested channels that neither mesh has are left for the default stream, so the shader
    // still finds an input for them.
    if (additionalStreams != nullptr && additionalStreams->m_MeshBuffers->vertexFormat != nullptr)
    {
        const MeshBuffers& more = *additionalStreams->m_MeshBuffers;
        for (uint32_t s = 0; s < more.vertexFormat->GetStreamCount() && s < static_cast<uint32_t>(kMaxVertexStreams); ++s)
            buffers.AppendStream(more.vertexStreams[s].buffer, more.vertexStreams[s].stride);
        requested |= more.vertexFormat->GetAvailableChannels();
        available |= more.vertexFormat->GetAvailableChannels();
        extra = more.vertexFormat;
    }
    if (!append)
    {
        if (GfxDevice* device = GetGfxDevice())
            AddDefaultVertexStream(*device, buffers, GetVertexCount(), requested, available);
        buffers.vertexDeclaration = own.vertexFormat->GetVertexDeclaration(requested, extra, false);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexStreamCount != 0;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool stagesBound) const
{
    if (subMesh >= GetSubMeshCount())
        return DrawBuffersRange();
    return SubMeshDrawRange(m_SharedData->m_SubMeshes[subMesh], stagesBound);
}

DrawBuffersRange Mesh::SubMeshDrawRange(const SubMesh& s, bool stagesBound)
{
    DrawBuffersRange range;
    range.topology = s.topology;
    range.firstIndexByte = s.firstByte;
    range.indexCount = s.indexCount;
    range.baseVertex = s.baseVertex;
    range.firstVertex = s.firstVertex;
    range.vertexCount = s.vertexCount;
    // Quads are drawn as they are only with stagesBound set and strips only without it. The other
    // two combinations use the triangle list that CreateMesh placed behind the original indices.
    // That list names the same vertices, so the base vertex and vertex range hold for both forms.
    if ((!stagesBound && s.topology == kPrimitiveQuads) || (stagesBound && s.topology == kPrimitiveTriangleStrip))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = s.triangleFirstByte;
        range.indexCount = s.triangleIndexCount;
    }
    return range;
}

// Appends a triangle list for each quad or strip submesh behind the existing indices and records
// where it starts and how long it is. The original indices are not moved, so one index buffer
// serves both forms. The buffer may be reallocated while it grows, so read and append fetch its
// address each time.
void BuildTriangleListsForQuadsAndStrips(dynamic_array<uint8_t>& indices, dynamic_array<SubMesh>& subMeshes, int32_t indexFormat)
{
    const uint32_t size = indexFormat == kMeshIndexFormat32 ? 4u : 2u;
    auto read = [&indices, size](size_t i) {
        uint32_t value = 0;
        std::memcpy(&value, indices.data() + i * size, size);
        return value;
    };
    auto append = [&indices, size](uint32_t value) {
        const size_t at = indices.size();
        indices.resize_uninitialized(at + size);
        if (size == 4)
            std::memcpy(indices.data() + at, &value, 4);
        else
        {
            const uint16_t narrow = static_cast<uint16_t>(value);
            std::memcpy(indices.data() + at, &narrow, 2);
        }
    };
    for (SubMesh& s : subMeshes)
    {
        if (s.topology != kPrimitiveQuads && s.topology != kPrimitiveTriangleStrip)
            continue;
        const size_t first = s.firstByte / size;
        // A range outside the bytes gets no list (the upload refuses such a mesh first).
        const size_t available = indices.size() / size;
        const uint32_t count = first < available ? static_cast<uint32_t>(std::min<size_t>(s.indexCount, available - first)) : 0;
        s.triangleFirstByte = static_cast<uint32_t>(indices.size());
        uint32_t written = 0;
        if (s.topology == kPrimitiveQuads && count >= 4)
        {
            for (uint32_t q = 0; q + 4 <= count; q += 4)
            {
                const uint32_t a = read(first + q), b = read(first + q + 1), c = read(first + q + 2), d = read(first + q + 3);
                // A quad is split along the diagonal from its first to its third corner: 0, 1, 2,
                // 3 becomes 0, 1, 2 and 0, 2, 3, both with the winding of the quad. Indices left
                // over after the last whole quad are dropped.
                for (uint32_t v : {a, b, c, a, c, d})
                    append(v);
                written += 6;
            }
        }
        else if (s.topology == kPrimitiveTriangleStrip && count >= 3)
        {
            for (uint32_t j = 0; j + 2 < count; ++j)
            {
                uint32_t a = read(first + j), b = read(first + j + 1);
                const uint32_t c = read(first + j + 2);
                // Each second triangle of a strip runs the other way round, so its first two
                // corners are swapped. The strip 0, 1, 2, 3 gives 0, 1, 2 and then 2, 1, 3. The
                // parity comes from the position in the strip and not from the triangles written,
                // so a skipped one does not flip those after it.
                if (j % 2 == 1)
                    std::swap(a, b);
                // A repeated index makes a triangle without area, commonly used to join strips. It
                // is left out, so the count written can be smaller than the strip length minus 2.
                if (a == b || b == c || a == c)
                    continue;
                for (uint32_t v : {a, b, c})
                    append(v);
                written += 3;
            }
        }
        s.triangleIndexCount = written;
    }
}

void Mesh::UploadVertexStreams(const SharedMeshData& data)
{
    using namespace MeshDetail;
    // Used without a null check: CreateMesh returns before it gets here if there is no device.
    GfxDevice* device = GetGfxDevice();
    const VertexData& vertices = data.m_VertexData;
    const bool gpuSkinning = GetGraphicsCaps().hasGPUSkinning && HasBoneWeights();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = vertices.GetStream(s);
        // A stream that is not used any more gives up its old buffer, or GetMeshBuffers would go
        // on handing it out.
        if (stream.channelMask == 0 || vertices.GetVertexCount() == 0 || stream.stride == 0)
        {
            m_MeshBuffers->ReleaseVertexBuffer(s);
            continue;
        }
        GfxBufferDesc desc;
        desc.size = uint64_t(vertices.GetVertexCount()) * stream.stride;
        desc.target = kGfxBufferTargetVertex;
        desc.usage = (m_DirtyFlags & kDynamicBufferHint) != 0 ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic;
        desc.secondHint = (m_DirtyFlags & kSecondBufferHint) != 0 ? 1u : 0u;
        desc.stride = stream.stride;
        if (gpuSkinning && (stream.channelMask & 0x83u) != 0)
        {
            desc.target |= kGfxBufferTargetRaw;
            desc.computeBufferID = device->CreateComputeBufferID();
        }
        const uint8_t* bytes = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset : nullptr;
        MeshBuffers::Stream& target = m_MeshBuffers->vertexStreams[s];
        // Only a dynamic or stream buffer of the same shape is rewritten in place; anything else
        // is released and created anew. The existing buffer keeps its compute id, so the one just
        // made for the description is given back, or each update would use up another id.
        if (target.buffer != nullptr && SameBufferShape(target.buffer->GetDesc(), desc) && IsDynamicUsage(target.buffer->GetDesc().usage))
        {
            if (desc.computeBufferID != 0)
                device->FreeComputeBufferID(desc.computeBufferID);
            device->UpdateBuffer(target.buffer, bytes, 0);
            continue;
        }
        m_MeshBuffers->ReleaseVertexBuffer(s);
        target.buffer = device->CreateBuffer(desc, bytes, 0);
        target.stride = target.buffer != nullptr ? stream.stride : 0;
        if (target.buffer != nullptr)
            device->SetBufferName(target.buffer, GetName());
    }
    // Set even if no stream got a buffer. GetMeshBuffers takes a null format as the sign that the
    // mesh was never uploaded.
    m_MeshBuffers->vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetChannels());
}

void Mesh::UploadIndices(const SharedMeshData& data, const dynamic_array<uint8_t>* triangleLists)
{
    // The list, if given, already begins with a copy of the original indices, so it replaces them
    // as the source and is not uploaded in addition.
    const dynamic_array<uint8_t>& bytes = triangleLists != nullptr ? *triangleLists : data.m_IndexBuffer;
    if (data.m_IndexBuffer.empty() || bytes.empty())
    {
        m_MeshBuffers->ReleaseIndexBuffer();
        return;
    }
    GfxBufferDesc desc;
    desc.size = bytes.size();
    desc.target = kGfxBufferTargetIndex;
    desc.usage = (m_DirtyFlags & kDynamicBufferHint) != 0 ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic;
    desc.secondHint = (m_DirtyFlags & kSecondBufferHint) != 0 ? 1u : 0u;
    desc.stride = data.GetIndexSize();
    m_MeshBuffers->UpdateIndexBuffer(desc, bytes.data());
    if (m_MeshBuffers->indexBuffer != nullptr)
        if (GfxDevice* device = GetGfxDevice())
            device->SetBufferName(m_MeshBuffers->indexBuffer, GetName());
}

void Mesh::CreateMesh()
{
    GfxDevice* device = GetGfxDevice();
    // The dirty flags stay set, so the upload is tried again on a later call when a device exists.
    if (device == nullptr)
        return;
    if (!HasValidBounds())
    {
        const Vector3f minimum = m_LocalAABB.GetMin(), maximum = m_LocalAABB.GetMax();
        ErrorStringObject(Format("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to "
                                 "errors exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is "
                                 "exported without any errors.",
                              GetName(), minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z),
            GetInstanceID());
        // The bounds are reset before Clear because Clear notifies the users, and one that asks
        // for the buffers in response would come back here and meet the same bad bounds. Clear
        // sets the dirty flags itself, so they are taken back afterwards: an empty mesh has
        // nothing to upload.
        m_LocalAABB = AABB::zero;
        Clear(true);
        m_DirtyFlags &= ~(kDirtyVertexData | kDirtyIndexData);
        return;
    }
    {
        // Ranges outside the index bytes, or indices past the vertices, would read outside the buffers.
        const SharedMeshData& data = *m_SharedData;
        bool outside = !ValidateVertexCount(GetVertexCount());
        for (const SubMesh& s : data.m_SubMeshes)
            if (s.indexCount != 0 && uint64_t(s.firstByte) + uint64_t(s.indexCount) * data.GetIndexSize() > data.m_IndexBuffer.size())
                outside = true;
        if (outside)
        {
            ErrorStringObject(Format("Mesh '%s' has submesh ranges or indices outside its data", GetName()), GetInstanceID());
            m_LocalAABB = AABB::zero;
            Clear(true);
            m_DirtyFlags &= ~(kDirtyVertexData | kDirtyIndexData);
            return;
        }
    }
    dynamic_array<uint8_t> triangleLists(kMemTempAlloc);
    bool haveTriangleLists = false;
    if ((m_DirtyFlags & kDirtyIndexData) != 0 && !m_SharedData->m_IndexBuffer.empty())
    {
        const bool needed = std::any_of(m_SharedData->m_SubMeshes.begin(), m_SharedData->m_SubMeshes.end(),
            [](const SubMesh& s) { return s.topology == kPrimitiveQuads || s.topology == kPrimitiveTriangleStrip; });
        if (needed)
        {
            // The lists are added to a temporary copy, so the indices that scripts and bounds read
            // stay as they were set. Only the list ranges are written into the submeshes, and that
            // write is why the record is unshared. This has to come before the reference below is
            // taken, which would force a copy each time.
            triangleLists.assign(m_SharedData->m_IndexBuffer.begin(), m_SharedData->m_IndexBuffer.end());
            UnshareMeshData();
            BuildTriangleListsForQuadsAndStrips(triangleLists, m_SharedData->m_SubMeshes, m_SharedData->m_IndexFormat);
            haveTriangleLists = true;
        }
    }
    // The device reads the bytes in command order; it drops this reference after the uploads.
    SharedMeshData* held = AcquireSharedMeshData();
    // The upload replaces pointers in the buffer record, so it works on a private one and leaves
    // other holders with the pointers they have.
    UnshareMeshBuffers();
    if ((m_DirtyFlags & kDirtyVertexData) != 0)
    {
        ReleaseSkinBuffers();
        UploadVertexStreams(*held);
    }
    if ((m_DirtyFlags & kDirtyIndexData) != 0)
        UploadIndices(*held, haveTriangleLists ? &triangleLists : nullptr);
    device->ReleaseSharedMeshData(held);
    m_DirtyFlags &= ~(kDirtyVertexData | kDirtyIndexData);
    // An upload of indices alone also ends without skin buffers; GetSkinBuffer creates them again
    // when asked.
    ReleaseSkinBuffers();
}

void Mesh::ReleaseDeviceResources()
{
    // The buffers go, but both dirty flags are set, so the next GetMeshBuffers call uploads
    // everything again if the mesh still has its bytes.
    UnshareMeshBuffers();
    m_MeshBuffers->ReleaseBuffers();
    ReleaseSkinBuffers();
    m_DirtyFlags |= kDirtyVertexData | kDirtyIndexData;
}

void* Mesh::GetBakedCollisionMesh(int kind)
{
    if (kind != kCollisionMeshTriangle && kind != kCollisionMeshConvex)
        return nullptr;
    void*& handle = m_CollisionMesh.handles[kind];
    // Cooked on the first request and then kept. Without a physics module the handle stays null,
    // and the next call tries again.
    if (handle == nullptr)
        if (IPhysics* physics = GetIPhysics())
            handle = physics->CookMeshToKitMesh(*this, kind == kCollisionMeshConvex, 14, MathConstants::Identity4x4(), 0, 0.0f);
    return handle;
}

void Mesh::MarkCollisionMeshDirty()
{
    // Without a cooked mesh there is nothing out of date, since the next request cooks from the
    // current geometry anyway.
    if (m_CollisionMesh.handles[0] != nullptr || m_CollisionMesh.handles[1] != nullptr)
        m_CollisionMesh.dirty = true;
}

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = GetIPhysics();
    for (int kind = 0; kind < 2; ++kind)
    {
        void*& handle = m_CollisionMesh.handles[kind];
        if (handle != nullptr && physics != nullptr)
        {
            // The two kinds have different release calls, so the index in the handle array decides
            // which one may be used.
            if (kind == kCollisionMeshTriangle)
                physics->ReleaseTriangleMesh(handle);
            else
                physics->ReleaseConvexMesh(handle);
        }
        handle = nullptr;
    }
    m_CollisionMesh.dirty = false;
}

void Mesh::GetVerticesCopy(Vector3f* out) const
{
    // The view is laid over the caller's array, so the channel copy writes three floats per vertex
    // straight into it. The array needs room for GetVertexCount entries.
    VertexData view;
    view.WrapExternalChannel(out, GetVertexCount(), kShaderChannelVertex, ChannelFormat{kVertexFormatFloat, 3});
    VertexData::CopyChannels(GetVertexCount(), kShaderChannelMaskVertex, m_SharedData->m_VertexData, view);
}

void Mesh::GetColors32Copy(ColorRGBA32* out) const
{
    const VertexData& vertices = m_SharedData->m_VertexData;
    const ChannelInfo& color = vertices.GetChannel(kShaderChannelColor);
    // Colours already stored in the requested format are copied directly. Any other format goes
    // through the channel copy into a view over the caller's array, as in GetVerticesCopy.
    if (color.format == kVertexFormatColor && color.dimension == 4)
    {
        StrideIterator<const ColorRGBA32> c = vertices.MakeStrideIterator<const ColorRGBA32>(kShaderChannelColor);
        for (uint32_t v = 0; v < GetVertexCount() && !c.IsNull(); ++v, ++c)
            out[v] = *c;
        return;
    }
    VertexData view;
    view.WrapExternalChannel(out, GetVertexCount(), kShaderChannelColor, ChannelFormat{kVertexFormatColor, 4});
    VertexData::CopyChannels(GetVertexCount(), kShaderChannelMaskColor, vertices, view);
}

// ---- users -------------------------------------------------------------------------------------

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    m_MeshUsers.SendMessage(message, this);
}

void Mesh::AddBoundsListener(MeshBoundsListener* listener)
{
    // Null and a listener that is already registered are ignored, so each one is told once per
    // change and a single removal is enough.
    if (listener != nullptr && std::find(m_BoundsListeners.begin(), m_BoundsListeners.end(), listener) == m_BoundsListeners.end())
        m_BoundsListeners.push_back(listener);
}

void Mesh::RemoveBoundsListener(MeshBoundsListener* listener)
{
    auto found = std::find(m_BoundsListeners.begin(), m_BoundsListeners.end(), listener);
    if (found != m_BoundsListeners.end())
        m_BoundsListeners.erase(found);
}

void Mesh::SetBufferHints(bool dynamic, bool second)
{
    // The hints share a byte with the dirty flags, so only the two hint bits are replaced and a
    // pending upload is not lost. They take effect at the next upload; nothing is marked dirty
    // here.
    m_DirtyFlags = static_cast<uint8_t>((m_DirtyFlags & ~(kDynamicBufferHint | kSecondBufferHint)) | (dynamic ? kDynamicBufferHint : 0) |
        (second ? kSecondBufferHint : 0));
}
