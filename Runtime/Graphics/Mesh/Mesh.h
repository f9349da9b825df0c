// Mesh: the geometry asset (class id 43). Its geometry lives in a reference-counted, copied-on-
// write SharedMeshData that renderers, the render thread, skinning jobs and physics may hold
// while the mesh changes; its device buffers in a reference-counted MeshBuffers. Every geometry
// change unshares first, marks the mesh dirty and tells its users by message ("OnDidModifyMesh",
// "OnDidModifyMeshBounds", "OnDidModifyMeshDelete"); the upload (CreateMesh) happens at load or
// at the first draw after a change. Main thread; any thread may read an acquired shared record.
//
// Seams for the code built on it: the stored form fills the fields and then AfterLoad runs the
// load-time steps (AwakeFromLoadCommon); script access edits geometry through
// GetWritableSharedData plus ResizeVertices / SetChannelsDirty / RecalculateBounds; renderers
// link their UserList to GetUsers() and draw through GetMeshBuffers and GetSubMeshDrawRange;
// skinning reads GetSkinWeights, GetSkinBuffer, the bind poses and GetCachedBonesBounds.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Mesh;
class TypeTreeCheckedReadTransfer;
struct MeshRenderData;
struct SubMesh;
struct SubMeshDrawInfo;

// Told after a bounds recalculation that notifies.
class MeshBoundsListener
{
public:
    virtual ~MeshBoundsListener() {}
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
};

// The messages a mesh sends its users (the payload is the mesh).
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kDidModifyMeshBounds;
extern MessageIdentifier kDidModifyMeshDelete;

class Mesh : public NamedObject
{
public:
    typedef NamedObject Super;

    enum DirtyFlags : uint8_t
    {
        kDirtyVertexData = 1,   // vertices changed since the last upload
        kDirtyIndexData = 2,    // indices changed since the last upload
        kDynamicBufferHint = 4, // buffers made dynamic (rewritten often)
        kSecondBufferHint = 8,  // the devices' second buffer hint
    };
    // Flags of "m_MeshUsageFlags": which physics meshes load asks for.
    enum : int32_t
    {
        kMeshUsageConvexCollision = 2,
        kMeshUsageTriangleCollision = 4,
    };
    enum CollisionMeshKind : int
    {
        kCollisionMeshTriangle = 0,
        kCollisionMeshConvex = 1,
    };
    // A bone-bounds computation keeps its two per-vertex arrays on the stack up to this size.
    static constexpr size_t kMaxStackBoneBoundsBytes = 1996;

    explicit Mesh(MemLabelId label);
    ~Mesh() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    void CleanupOnMainThread() override;
    // Awake-from-load: the CPU-copy steps, then a mesh id.
    void AfterLoad(int mode) override;
    // Creates the physics meshes "m_MeshUsageFlags" asks for that do not exist yet.
    void AfterLoadOnLoadingThread() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Mesh)

    // ---- sharing ----
    /// Replaces a shared geometry record by a private copy (held references keep the old one).
    void UnshareMeshData();
    /// One more reference to the geometry; the caller releases it (SharedMeshData::Release).
    SharedMeshData* AcquireSharedMeshData() const;
    MeshBuffers* AcquireMeshBuffers() const;
    /// Replaces shared buffers by a private record that takes over the buffer pointers.
    void UnshareMeshBuffers();
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    /// The geometry to edit, unshared first; the caller then marks what changed.
    SharedMeshData& GetWritableSharedData();
    const MeshBuffers& GetMeshBuffersRecord() const { return *m_MeshBuffers; }

    // ---- queries ----
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedData->GetVertexCount(); }
    ShaderChannelMask GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    int32_t GetIndexFormat() const { return m_SharedData->m_IndexFormat; }
    uint32_t GetTotalIndexCount() const { return m_SharedData->GetIndexCount(); }
    /// The submesh's first index; null when the index bytes are empty or its range lies outside them.
    const void* GetSubMeshIndexData(uint32_t subMesh) const;
    uint32_t GetPrimitiveCount() const;

    // ---- vertex layout ----
    VertexStreamsLayout GetStreamsLayout() const;
    /// New count, channel set and stream assignment; channels in formatChannels take the given
    /// formats (null: the defaults), as do channels added.
    void ResizeVertices(uint32_t vertexCount, ShaderChannelMask channels, ShaderChannelMask formatChannels, const ChannelFormat* formats,
        const VertexStreamsLayout& streams);
    void ResizeVertices(uint32_t vertexCount, ShaderChannelMask channels);
    /// One channel more (default format, or the given one) or less; the caller has unshared.
    void AddChannel(ShaderChannel channel);
    void AddChannel(ShaderChannel channel, VertexFormat format, uint8_t dimension);
    void RemoveChannel(ShaderChannel channel);
    /// Channels in a (format, dimension) the device cannot read become floats (normals 3).
    void ConvertUnsupportedVertexFormats();

    // ---- geometry changes ----
    void Clear(bool keepVertexLayout);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    /// This mesh becomes the source's geometry with positions, normals and tangents transformed.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& transform);
    void SetChannelsDirty(ShaderChannelMask changedChannels, bool indicesChanged);
    void ClearSkinCaches();
    void SwapIndexEndianess();
    /// 16- or 32-bit indices (existing indices are converted).
    void SetIndexFormat(int32_t format);

    // The least of the script-facing setters the stored form and script access complete.
    /// Positions: "Mesh.vertices is too small. ..." and no change when triangles use dropped vertices.
    void SetVertices(const Vector3f* positions, uint32_t count);
    /// 32-bit colours (kVertexFormatColor x 4); null or 0 removes the channel.
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    /// Flags of the flag form of SetIndices.
    enum SetIndicesFlags : uint32_t
    {
        kIndicesSource16Bit = 1u << 0,       // the source is 16-bit (else 32-bit)
        kIndicesMarkCollisionDirty = 1u << 2, // the physics meshes are made again
        kIndicesDontCopy = 1u << 3,           // only the range is resized; indices may be null
        kIndicesWholeMeshRange = 1u << 4,     // submesh 0 takes the whole mesh's vertex range and bounds
        kIndicesSkipBounds = 1u << 5,         // the submesh bounds are left as they are
        kIndicesSkipRangeCheck = 1u << 6,     // indices are not checked against the vertex count
    };
    /// The indices of one submesh; false with an error and no change on bad input. Indices are
    /// stored in the mesh's index format: on a 16-bit mesh a 32-bit index keeps its low 16 bits.
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, MeshTopology topology, uint32_t flags, uint32_t baseVertex);
    /// The same with the common flags: a 16- or 32-bit source, bounds unless calculateBounds is false.
    bool SetIndices(const void* indices, uint32_t count, bool source16Bit, uint32_t subMesh, MeshTopology topology, uint32_t baseVertex,
        bool calculateBounds = true);
    /// Appends the submesh's triangles as 32-bit indices (quads split in two, strips as lists, the
    /// base vertex added when asked); lines and points log "Failed getting triangles. Submesh
    /// topology is lines or points." and append nothing.
    void GetTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const;
    /// Every submesh's triangles, base vertices applied, in place of `out`'s contents.
    void GetTriangles(dynamic_array<uint32_t>& out) const;
    /// Whether scripts may read and write the geometry ("m_IsReadable").
    bool CanAccess() const { return m_IsReadable; }
    /// False for -1 and channels outside the table; else whether the channel has components.
    bool HasChannel(int channel) const;
    /// "Not allowed to access <channel> on mesh '<name>' ..." for a script touching an unreadable mesh.
    void PrintErrorCantAccessChannel(int channel) const;
    // Script access to single channels (Runtime/Graphics/Mesh/MeshScriptAccess.cpp). A setter
    // given no data or a count of 0 removes the channel; a count other than the vertex count
    // logs "Mesh.<channel> is out of bounds. ..." and changes nothing.
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    /// Float colours, stored as 32-bit colours (each component clamped to 0..1, NaN as 0).
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    /// Texture-coordinate set uvIndex (0 to 3) of `dimension` floats per vertex (1 to 4); other
    /// indices or dimensions are ignored.
    void SetUv(int uvIndex, const float* uvs, int dimension, uint32_t count);
    /// The submesh's indices widened to 32 bits (its base vertex added when asked); a submesh
    /// outside the list logs "Failed getting indices. Submesh index is out of bounds." and gives none.
    void GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const;
    /// The channel of every vertex converted into `out` (vertex count x dimension components of
    /// `format`: kVertexFormatFloat with 1 to 4, or kVertexFormatColor with 4); false, `out`
    /// zeroed, for a channel the mesh lacks or a conversion the vertex code does not make.
    bool ExtractChannel(ShaderChannel channel, VertexFormat format, int dimension, void* out) const;

    // ---- bounds ----
    void RecalculateBounds(bool notify = true);
    void RecalculateSubMeshBounds(uint32_t subMesh, bool notify = true);
    void RecalculateSubMeshVertexRange(uint32_t subMesh);
    /// True when every index + base vertex is below vertexCount.
    bool ValidateVertexCount(uint32_t vertexCount) const;
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }

    // ---- bones ----
    void SetBindPoses(const Matrix4x4f* poses, size_t count);
    const Matrix4x4f* GetBindPoses() const { return m_SharedData->m_BindPose.data(); }
    uint32_t GetBindPoseCount() const { return static_cast<uint32_t>(m_SharedData->m_BindPose.size()); }
    /// One entry per vertex, or none (the mesh is then not weighted to bones).
    void SetBoneWeights(const BoneWeights4* weights, size_t count);
    const BoneWeights4* GetBoneWeights() const { return m_SharedData->m_Skin.data(); }
    uint32_t GetSkinWeightCount() const { return static_cast<uint32_t>(m_SharedData->m_Skin.size()); }
    bool HasBoneWeights() const { return !m_SharedData->m_Skin.empty(); }
    /// Largest bone index < boneCount; a negative index makes it false until the skin changes.
    bool VerifyBoneIndices(uint32_t boneCount);
    /// One bind-pose-space box per bone (empty, with an error, when a bone index is out of range).
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    /// BoneWeights4 (4), BoneWeights2 (2) or int32 indices (1); null without weights or for another count.
    const void* GetSkinWeights(int bonesPerVertex);
    /// The weights as a device buffer, made on first request; null when there are none.
    GfxBuffer* GetSkinBuffer(int bonesPerVertex);
    void ReleaseSkinBuffers();

    // ---- drawing ----
    /// Fills the draw buffers for drawing `channels`; false when there is nothing to draw.
    bool GetMeshBuffers(MeshDrawBuffers& buffers, ShaderChannelMask channels, const Mesh* additionalStreams = nullptr, bool append = false);
    /// The buffers and range of one submesh of a render node's mesh record (Runtime/Graphics/Mesh/
    /// MeshRenderData.h) for the requested channels; an index past the last submesh (or negative)
    /// draws the last one. False without a vertex format, vertices or submeshes. Any thread.
    static bool GetSubMeshDrawInfo(const MeshRenderData& record, ShaderChannelMask requested, int subMeshIndex, MeshDrawBuffers& buffers,
        SubMeshDrawInfo& info, bool keepExisting);
    /// The submesh's draw range; quads (without bound tessellation stages) and strips (with them)
    /// draw their triangle lists.
    DrawBuffersRange GetSubMeshDrawRange(uint32_t subMesh, bool stagesBound) const;
    /// The same range for one submesh record.
    static DrawBuffersRange SubMeshDrawRange(const SubMesh& subMesh, bool stagesBound);
    /// Uploads the dirty parts to the device.
    void CreateMesh();
    /// The physics mesh of a kind (0 triangle, 1 convex), made on first request; null without physics.
    void* GetBakedCollisionMesh(int kind);
    /// True when the mesh changed after a physics mesh was made from it.
    bool IsCollisionMeshDirty() const { return m_CollisionMesh.dirty; }
    void GetVerticesCopy(Vector3f* out) const;
    void GetColors32Copy(ColorRGBA32* out) const;
    void ReleaseDeviceResources();

    // ---- users ----
    UserList& GetUsers() { return m_MeshUsers; }
    void NotifyUsers(const MessageIdentifier& message);
    void AddBoundsListener(MeshBoundsListener* listener);
    void RemoveBoundsListener(MeshBoundsListener* listener);

    // ---- settings ----
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }
    /// Sets or clears the two buffer hints (bits 2 and 3).
    void SetBufferHints(bool dynamic, bool second);
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    // Kept for the stored form: the compression level the asset was saved with, and the bone
    // names (hashes) the skinning of a renderer matches against.
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t compression) { m_MeshCompression = compression; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }

    /// The load-time steps: skin caches, unsupported formats, the upload, and the CPU copy dropped
    /// when scripts may not read it (bone weights keep it).
    void AwakeFromLoadCommon();

private:
    void TransferLegacyGeometry(TypeTreeCheckedReadTransfer& transfer);

    struct CollisionMeshData
    {
        void* handles[2] = {nullptr, nullptr}; // triangle, convex
        bool dirty = false;
    };

    void MarkCollisionMeshDirty();
    void ReleaseCollisionMeshes();
    void ReplaceSharedData(SharedMeshData* data);
    void NotifyBoundsChanged();
    bool HasValidBounds() const;
    void UploadVertexStreams(const SharedMeshData& data);
    void UploadIndices(const SharedMeshData& data, const dynamic_array<uint8_t>* triangleLists);
    void WriteSubMeshIndices(SharedMeshData& data, uint32_t subMesh, const void* indices, uint32_t count, bool source16Bit);

    SharedMeshData* m_SharedData;
    MeshBuffers* m_MeshBuffers;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kDirtyVertexData | kDirtyIndexData;
    AABB m_LocalAABB = AABB::zero;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash = 0;
    // -1 not known yet, -2 a negative index was found, else the largest index in the weights.
    int32_t m_MaxBoneIndex = -1;
    GfxBuffer* m_SkinBuffers[3] = {}; // 4, 2 and 1 bones per vertex
    CollisionMeshData m_CollisionMesh;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_InternalMeshID = 0;
    UserList m_MeshUsers;
    dynamic_array<MeshBoundsListener*> m_BoundsListeners;
};

/// Appends to `indices` (a copy of the mesh's index bytes in `indexFormat`) a triangle list for
/// every quad and strip submesh and records where it starts and how many indices it has.
void BuildTriangleListsForQuadsAndStrips(dynamic_array<uint8_t>& indices, dynamic_array<SubMesh>& subMeshes, int32_t indexFormat);
/// Per-bone boxes of the weighted vertices (and their blend-shape displacements) in bind-pose space.
void CalculateBonesBounds(const StrideIterator<const Vector3f>& positions, uint32_t vertexCount, const BoneWeights4* weights,
    const Matrix4x4f* bindPoses, uint32_t boneCount, const BlendShapeVertex* shapeVertices, size_t shapeVertexCount, MinMaxAABB* out);
/// Primitives `indexCount` indices of a topology make (0 for a strip too short, or an unknown topology).
uint32_t GetPrimitiveCountForTopology(int topology, uint32_t indexCount);
