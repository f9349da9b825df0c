/*
 * Turns a Mesh into kit collision data, either as a live kit mesh or as bytes that can be stored
 * and loaded later. Each cook extracts positions and triangle indices, may merge equal vertices
 * and apply a matrix, and runs on a short-lived cooker copied from the general cooker's
 * parameters. CreatePhysicsKitCooking has to run first, once the foundation and physics exist;
 * until then the cooking functions return null or no bytes. MemoryStream carries cooked data
 * between the cooker and the kit, and kit meshes leave here as untyped handles that the caller
 * must release.
 */
#include "Modules/Physics/MeshCooking.h"

#include <algorithm>
#include <cstring>

#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/Format.h"

namespace MeshCookingDetail
{
// Null before CreatePhysicsKitCooking and after ReleasePhysicsKitCooking. The cooks here only read
// its parameters.
PhysicsKit::Cooking* g_GeneralCooker = nullptr;

const char* const kNotAccessibleText = "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.";
const char* const kConvexFailedText =
    "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface regions. Please reduce the "
    "surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for this mesh.";

// A cooker for one cook: the general cooker's parameters with the cook's own changes. The general
// cooker itself is not changed, so that a mesh loading on another thread may cook at the same
// time (its parameters read the same before and after, as if saved and put back).
class CookerForOneCook
{
public:
    explicit CookerForOneCook(const PhysicsKit::Cooking& general) : m_Params(general.getParams()) {}
    ~CookerForOneCook()
    {
        if (m_Cooker != nullptr)
            m_Cooker->release();
    }
    // A copy would release the same cooker a second time.
    CookerForOneCook(const CookerForOneCook&) = delete;
    CookerForOneCook& operator=(const CookerForOneCook&) = delete;
    // Changes belong before the first Get, which creates the cooker from these parameters and
    // afterwards returns that same cooker.
    PhysicsKit::CookingParams& Params() { return m_Params; }
    // Null without a foundation.
    PhysicsKit::Cooking* Get()
    {
        if (m_Cooker == nullptr)
            if (PhysicsKit::Foundation* foundation = PhysicsKit::Foundation::get())
                m_Cooker = PhysicsKit::Cooking::create(PhysicsKit::kPhysicsKitVersion, *foundation, m_Params);
        return m_Cooker;
    }

private:
    PhysicsKit::CookingParams m_Params;
    PhysicsKit::Cooking* m_Cooker = nullptr;
};

// Vertices through the matrix (a point transform: the translation too) when the transform type
// asks for it.
void TransformVertices(dynamic_array<Vector3f>& vertices, const Matrix4x4f& matrix, uint32_t transformType)
{
    // Type 0 leaves the vertices as they are and the matrix unread.
    if (transformType == 0)
        return;
    for (Vector3f& v : vertices)
    {
        // The copy is needed because all three results use the old x, y and z. The matrix is
        // stored by columns, with the translation in elements 12 to 14: with matrix[0] = 2 and
        // matrix[12] = 5, x = 1 becomes 7.
        const Vector3f p = v;
        v = Vector3f(matrix[0] * p.x + matrix[4] * p.y + matrix[8] * p.z + matrix[12], matrix[1] * p.x + matrix[5] * p.y + matrix[9] * p.z + matrix[13],
            matrix[2] * p.x + matrix[6] * p.y + matrix[10] * p.z + matrix[14]);
    }
}

// The mesh extracted (vertices always merged), transformed, cooked into the stream.
bool CookIntoStream(PhysicsKit::Cooking& cooker, Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType,
    MemoryStream& stream)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (!ExtractCollisionMesh(mesh, vertices, indices, false))
        return false;
    TransformVertices(vertices, matrix, transformType);
    // The hull is computed from the points alone, so the extracted indices go unused here.
    if (convex)
    {
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = vertices.data();
        desc.pointCount = static_cast<uint32_t>(vertices.size());
        desc.pointStride = sizeof(Vector3f);
        desc.flags = PhysicsKit::kConvexComputeHull | (inflate ? PhysicsKit::kConvexInflateHull : 0u);
        desc.vertexLimit = 256;
        if (!cooker.cookConvexMesh(desc, stream))
        {
            ErrorStringObject(Format(kConvexFailedText, mesh.GetName()), mesh.GetInstanceID());
            return false;
        }
        return true;
    }
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = vertices.data();
    desc.pointCount = static_cast<uint32_t>(vertices.size());
    desc.pointStride = sizeof(Vector3f);
    desc.triangles = indices.data();
    // The extraction adds only whole triangles, so the division leaves no remainder.
    desc.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    // A mirror turns the winding of the triangles round; flipping the normals makes them face
    // outwards again.
    desc.flags = (transformType & kMirroredScaleTransform) != 0 ? PhysicsKit::kTriangleMeshFlipNormals : 0u;
    desc.convexEdgeThreshold = 0.001f;
    // A failure here is told only by the result; the convex branch also prints an error.
    return cooker.cookTriangleMesh(desc, stream);
}

// 32-bit indices of a sub-mesh's triangle list (quads split in two), base vertex added.
void AppendSubMeshTriangles(const Mesh& mesh, uint32_t subMesh, dynamic_array<uint32_t>& out)
{
    const SubMesh& s = mesh.GetSubMesh(subMesh);
    const void* data = mesh.GetSubMeshIndexData(subMesh);
    if (data == nullptr || s.indexCount == 0)
        return;
    const bool wide = mesh.GetIndexFormat() == kMeshIndexFormat32;
    // Reads one index at either width. It is copied byte by byte because the data need not be
    // aligned, and the base vertex is added in 32 bits, so 16-bit index 65000 with base 1000 gives
    // 66000.
    auto at = [&](uint32_t i) -> uint32_t {
        if (wide)
        {
            uint32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * static_cast<size_t>(i), 4);
            return v + s.baseVertex;
        }
        uint16_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(data) + 2 * static_cast<size_t>(i), 2);
        return v + s.baseVertex;
    };
    if (s.topology == kPrimitiveTriangles)
    {
        // An incomplete triangle at the end is dropped: 7 indices give the triangles at 0 and 3
        // and leave the last index out. Sub-meshes that are neither triangles nor quads add
        // nothing.
        for (uint32_t i = 0; i + 2 < s.indexCount; i += 3)
        {
            out.push_back(at(i));
            out.push_back(at(i + 1));
            out.push_back(at(i + 2));
        }
    }
    else if (s.topology == kPrimitiveQuads)
    {
        for (uint32_t i = 0; i + 3 < s.indexCount; i += 4)
        {
            const uint32_t q[4] = {at(i), at(i + 1), at(i + 2), at(i + 3)};
            // Both halves share the diagonal from corner 0 to corner 2 and keep the quad's
            // winding.
            const uint32_t split[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            for (uint32_t v : split)
                out.push_back(v);
        }
    }
}

// The description of an object that uses the mesh: the first user's, else empty.
core::string DescribeMeshUser(Mesh& mesh)
{
    UserList& users = mesh.GetUsers();
    for (size_t i = 0; i < users.Size(); ++i)
    {
        // Links without an owner are skipped.
        if (Object* owner = users.GetLink(i)->GetOwner())
            return DescribeSceneHierarchyPath(owner);
    }
    return core::string();
}
} // namespace MeshCookingDetail

// The parameter's type does the work: the pointer is converted to the common base before it
// becomes untyped, so the cast back to the base in KitMeshOfHandle gets the same address. Null
// stays null.
void* AsHandle(PhysicsKit::KitMeshBase* mesh)
{
    return mesh;
}

// ---- MemoryStream -------------------------------------------------------------------------------

MemoryStream::MemoryStream(MemLabelId label) : m_Label(label)
{
}

// A view of the caller's bytes, which must outlive the stream. With capacity equal to size, a
// write of any length moves the content to a buffer of the stream's own first, so the const bytes
// are not written to.
MemoryStream::MemoryStream(const void* data, uint64_t size, MemLabelId label)
    : m_Data(static_cast<uint8_t*>(const_cast<void*>(data))), m_Capacity(size), m_Size(size), m_OwnsData(false), m_Label(label)
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData && m_Data != nullptr)
        FreeMemory(m_Data, m_Label);
}

// Writes all of the bytes or none, and returns count or 0.
uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    if (count == 0)
        return 0;
    if (m_Size + count > kLargestSize)
    {
        ErrorString(Format("MemoryStream: a write of %u bytes would take the stream past 4 GiB; nothing was written", count));
        return 0;
    }
    // Grows when the data would exactly fill the buffer, too. The step is 4096 bytes for small
    // writes and twice the count for larger ones: from size 100 and capacity 4096, a write of 5000
    // leads to 4096 + 10000 = 14096. Capping at kLargestSize still leaves room, since the sum was
    // checked above.
    if (m_Size + count >= m_Capacity)
    {
        const uint64_t grow = count <= 4096 ? 4096u : 2u * static_cast<uint64_t>(count);
        const uint64_t capacity = std::min(m_Capacity + grow, kLargestSize);
        uint8_t* data = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(capacity), 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory,
            __FILE__, __LINE__));
        // The old buffer is untouched so far, so a failed growth leaves the stream's content as it
        // was.
        if (data == nullptr)
        {
            ErrorString(Format("MemoryStream: could not grow to %llu bytes; nothing was written", static_cast<unsigned long long>(capacity)));
            return 0;
        }
        if (m_Size > 0)
            std::memcpy(data, m_Data, static_cast<size_t>(m_Size));
        // Borrowed bytes stay with their owner; only a buffer of the stream's own is freed.
        if (m_OwnsData && m_Data != nullptr)
            FreeMemory(m_Data, m_Label);
        m_Data = data;
        m_Capacity = capacity;
        m_OwnsData = true;
    }
    std::memcpy(m_Data + m_Size, source, count);
    m_Size += count;
    return count;
}

// Copies what is left when less than count remains, and 0 bytes at the end. Reading has a position
// apart from writing, so a stream that was just cooked into can be read from its start.
uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint64_t n = std::min<uint64_t>(count, m_Size - m_ReadPosition);
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, static_cast<size_t>(n));
    m_ReadPosition += n;
    return static_cast<uint32_t>(n);
}

// ---- extraction -----------------------------------------------------------------------------------

void MergeIdenticalVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices)
{
    const size_t count = vertices.size();
    if (count == 0)
        return;
    size_t capacity = 16;
    // A power of two lets a mask pick the slot, and at least twice the count keeps the table half
    // empty, so probing always meets a free slot. For 20 vertices the capacity goes 16, 32, 64.
    while (capacity < count * 2)
        capacity *= 2;
    // Open addressing over the kept vertices' indices, hashed by the three bit patterns.
    dynamic_array<int32_t> table(kMemTempAlloc);
    table.resize_initialized(capacity, -1);
    dynamic_array<uint32_t> remap(kMemTempAlloc);
    remap.resize_uninitialized(count);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits[3];
        std::memcpy(bits, &vertices[i], sizeof(bits));
        uint64_t h = (static_cast<uint64_t>(bits[0]) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(bits[1]) * 0xC2B2AE3D27D4EB4Full) ^
            (static_cast<uint64_t>(bits[2]) * 0x165667B19E3779F9ull);
        // The mask keeps only low bits, so the high ones are folded in first.
        size_t slot = static_cast<size_t>(h ^ (h >> 29)) & (capacity - 1);
        for (;;)
        {
            const int32_t at = table[slot];
            if (at < 0)
            {
                table[slot] = static_cast<int32_t>(kept);
                // kept never exceeds i, so this does not overwrite a vertex that is still to be
                // read.
                vertices[kept] = vertices[i];
                remap[i] = static_cast<uint32_t>(kept++);
                break;
            }
            if (std::memcmp(&vertices[static_cast<size_t>(at)], bits, sizeof(bits)) == 0)
            {
                remap[i] = static_cast<uint32_t>(at);
                break;
            }
            slot = (slot + 1) & (capacity - 1);
        }
    }
    vertices.resize_uninitialized(kept);
    for (uint32_t& index : indices)
    {
        // An index beyond the vertices has no entry in remap and is left as it is.
        if (index < count)
            index = remap[index];
    }
}

// Replaces the content of both arrays. False means no vertices or no vertex data, and only the
// latter prints an error. A mesh whose sub-meshes hold no triangles still gives true, with empty
// indices.
bool ExtractCollisionMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices, bool skipMerge)
{
    using namespace MeshCookingDetail;
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        const core::string user = DescribeMeshUser(mesh);
        ErrorStringObject(Format("%s %s, Mesh asset path \"\" Mesh name \"%s\"", kNotAccessibleText, user.c_str(), mesh.GetName()),
            mesh.GetInstanceID());
        return false;
    }
    vertices.resize_uninitialized(count);
    mesh.GetVerticesCopy(vertices.data());
    indices.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        AppendSubMeshTriangles(mesh, s, indices);
    // Runs after all sub-meshes are appended, because the remap has to reach each index that
    // points into the vertices.
    if (!skipMerge)
        MergeIdenticalVertices(vertices, indices);
    return true;
}

// ---- cooking ---------------------------------------------------------------------------------------

void* CookMeshToKitMesh(Mesh& mesh, bool convex, int32_t options, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth)
{
    using namespace MeshCookingDetail;
    PhysicsKit::Cooking* general = GetPhysicsKitCooking();
    PhysicsKit::Physics* physics = GetPhysicsKit();
    if (general == nullptr || physics == nullptr)
        return nullptr;
    CookerForOneCook one(*general);
    PhysicsKit::CookingParams& params = one.Params();
    // A negative or non-finite width is ignored and the general cooker's width stays.
    params.skinWidth = std::isfinite(skinWidth) && skinWidth >= 0.0f ? skinWidth : params.skinWidth;
    params.meshCookingHint =
        (options & kCookingForSimulationSpeed) != 0 ? PhysicsKit::kMeshCookingSimulationPerformance : PhysicsKit::kMeshCookingCookingPerformance;
    // The option asks for cleaning while the kit's flag turns it off, so the two are opposites.
    // Both branches write the flag, whatever the copied parameters held.
    if ((options & kCookingMeshCleaning) != 0)
        params.meshPreprocessFlags &= ~PhysicsKit::kMeshPreprocessDisableCleanMesh;
    else
        params.meshPreprocessFlags |= PhysicsKit::kMeshPreprocessDisableCleanMesh;
    // The parameters are final from here on.
    PhysicsKit::Cooking* cooker = one.Get();
    if (cooker == nullptr)
        return nullptr;
    // A hull is cooked into a stream and then created from it, with its vertices merged whatever
    // the options say. Triangles, below, are created directly and respect kCookingSkipVertexMerge.
    if (convex)
    {
        MemoryStream stream(kMemTempAlloc);
        if (!CookIntoStream(*cooker, mesh, true, (options & kCookingInflateConvexHull) != 0, matrix, transformType, stream))
            return nullptr;
        return AsHandle(PhysicsKit::createConvexMesh(*physics, stream));
    }
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (!ExtractCollisionMesh(mesh, vertices, indices, (options & kCookingSkipVertexMerge) != 0))
        return nullptr;
    TransformVertices(vertices, matrix, transformType);
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = vertices.data();
    desc.pointCount = static_cast<uint32_t>(vertices.size());
    desc.pointStride = sizeof(Vector3f);
    desc.triangles = indices.data();
    desc.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    desc.flags = (transformType & kMirroredScaleTransform) != 0 ? PhysicsKit::kTriangleMeshFlipNormals : 0u;
    desc.convexEdgeThreshold = 0.001f;
    return AsHandle(cooker->createTriangleMesh(desc, *physics));
}

// An empty out is the only sign of failure. Of the options only the hull inflation is read; the
// skin width and the rest come from the general cooker.
void CookMeshToBytes(Mesh& mesh, bool convex, int32_t options, bool platformFlag, dynamic_array<uint8_t>& out)
{
    using namespace MeshCookingDetail;
    out.clear();
    PhysicsKit::Cooking* general = GetPhysicsKitCooking();
    if (general == nullptr)
        return;
    CookerForOneCook one(*general);
    one.Params().targetPlatform = platformFlag ? 2 : 0;
    PhysicsKit::Cooking* cooker = one.Get();
    if (cooker == nullptr)
        return;
    MemoryStream stream(kMemTempAlloc);
    // Identity and type 0 keep the vertices in the mesh's own space, so one set of bytes serves
    // every scale that a geometry can carry.
    if (!CookIntoStream(*cooker, mesh, convex, (options & kCookingInflateConvexHull) != 0, MathConstants::Identity4x4(), 0, stream))
        return;
    // The stream frees its buffer on return, so the bytes are copied out.
    out.resize_uninitialized(static_cast<size_t>(stream.GetSize()));
    if (stream.GetSize() > 0)
        std::memcpy(out.data(), stream.GetData(), static_cast<size_t>(stream.GetSize()));
}

// The bytes are read in place and must stay valid during the call. The convex flag has to be the
// one they were cooked with, as it selects the reader.
void* CreateKitMeshFromBakedBytes(bool convex, const void* bytes, size_t length)
{
    PhysicsKit::Physics* physics = GetPhysicsKit();
    if (physics == nullptr)
        return nullptr;
    if (bytes == nullptr || length == 0)
    {
        ErrorString("Baked collision mesh data is empty; no collision mesh was made.");
        return nullptr;
    }
    // No copy is made; the stream is only read here.
    MemoryStream stream(bytes, length, kMemTempAlloc);
    if (convex)
        return AsHandle(PhysicsKit::createConvexMesh(*physics, stream));
    return AsHandle(PhysicsKit::createTriangleMesh(*physics, stream));
}

// ---- the cookers -----------------------------------------------------------------------------------

PhysicsKit::Cooking* GetPhysicsKitCooking()
{
    return MeshCookingDetail::g_GeneralCooker;
}

void CreatePhysicsKitCooking()
{
    PhysicsKit::Foundation* foundation = PhysicsKit::Foundation::get();
    PhysicsKit::Physics* physics = GetPhysicsKit();
    // A second call keeps the existing cooker, so it is neither replaced nor lost.
    if (foundation == nullptr || physics == nullptr || MeshCookingDetail::g_GeneralCooker != nullptr)
        return;
    const PhysicsKit::TolerancesScale& scale = physics->getTolerancesScale();
    PhysicsKit::CookingParams params(scale);
    params.targetPlatform = 3;
    // A length scales once and an area twice: for scale.length 2 the width is 0.05 and the area
    // 0.24.
    params.skinWidth = 0.025f * scale.length;
    params.areaTestEpsilon = 0.06f * scale.length * scale.length;
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    // With no flag set, mesh cleaning stays on; CookMeshToBytes uses this value, while
    // CookMeshToKitMesh sets the flag for each cook.
    params.meshPreprocessFlags = 0;
    params.meshCookingHint = PhysicsKit::kMeshCookingSimulationPerformance;
    params.meshWeldTolerance = 0.0f;
    params.meshSizePerformanceTradeOff = 0.55f;
    MeshCookingDetail::g_GeneralCooker = PhysicsKit::Cooking::create(PhysicsKit::kPhysicsKitVersion, *foundation, params);
}

// Clearing the pointer makes later cooks return early and lets CreatePhysicsKitCooking build a new
// cooker.
void ReleasePhysicsKitCooking()
{
    if (MeshCookingDetail::g_GeneralCooker != nullptr)
        MeshCookingDetail::g_GeneralCooker->release();
    MeshCookingDetail::g_GeneralCooker = nullptr;
}

// A separate cooker that the caller owns and releases. It needs only the foundation: the scale is
// fixed here and not taken from the physics object, and the hint favours quick cooking over
// simulation speed.
PhysicsKit::Cooking* CreateFastCooker()
{
    PhysicsKit::Foundation* foundation = PhysicsKit::Foundation::get();
    if (foundation == nullptr)
    {
        WarningString("Could not initialize FastCooker because the physics kit foundation is null.");
        return nullptr;
    }
    PhysicsKit::TolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    PhysicsKit::CookingParams params(scale);
    params.targetPlatform = 3;
    // The same factors as in the general cooker, already worked out for length 1.
    params.skinWidth = 0.025f;
    params.areaTestEpsilon = 0.06f;
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    params.meshPreprocessFlags = 0;
    params.meshCookingHint = PhysicsKit::kMeshCookingCookingPerformance;
    params.meshWeldTolerance = 0.0f;
    params.meshSizePerformanceTradeOff = 0.55f;
    return PhysicsKit::Cooking::create(PhysicsKit::kPhysicsKitVersion, *foundation, params);
}
