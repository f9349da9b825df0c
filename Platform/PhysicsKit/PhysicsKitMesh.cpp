/*
 * Turns points and triangles into convex hulls, indexed triangle meshes and height fields, either
 * as live objects or as baked bytes that are read back later. Source data and baked data pass
 * through the same hull computation and triangle checks before KitMeshFactory allocates a mesh and
 * fills its library parts. A mesh under construction enters the shared live count as its last
 * step, so a failed build is destroyed without touching that count. After that the reference count
 * decides its life, and the last release subtracts it and destroys it. Baking writes nothing to
 * the stream until the content has been accepted.
 */
#include "Platform/PhysicsKit/PhysicsKitMesh.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace MeshDetail
{
// Raised at the end of each successful Make function and lowered in releaseReference when the last
// reference goes. It is atomic, so getNbLiveMeshes can read it from another thread.
std::atomic<uint32_t> g_LiveMeshes{0};

// Four bare characters with no terminating zero, so compare them with memcmp over 4 bytes and not
// as a string.
constexpr char kBakedMagic[4] = {'O', 'K', 'C', 'M'};
constexpr uint16_t kBakedVersion = 1;
constexpr uint8_t kBakedConvex = 1;
constexpr uint8_t kBakedTriangles = 2;
// The sum of what WriteHeader emits: 4 + 2 + 1 + 1 + 4 + 4 + 4 = 20 bytes. A new header field
// changes this size, the offsets in ReadHeader and the version.
constexpr uint32_t kBakedHeaderSize = 20;
// The one flag bit in use; ReadHeader refuses data with any other bit set, so a new flag must be
// added to its mask as well.
constexpr uint32_t kBakedReversed = 1;
// The most vertices and triangles one mesh may hold (a reader refuses more before it allocates).
constexpr uint32_t kMostMeshVertices = 1u << 24;
// Both limits keep later casts to int in range: 3 indices for each of 2^25 triangles make
// 100,663,296 entries, well below 2^31.
constexpr uint32_t kMostMeshTriangles = 1u << 25;
// Also sizes the stack buffer in the baked createConvexMesh: 256 × 3 floats, or 3072 bytes.
constexpr uint32_t kMostHullVertices = 256;

// The variable part of the header. Magic and version are constants, so WriteHeader adds them and
// ReadHeader checks them without storing them here.
struct BakedHeader
{
    uint8_t kind = 0;
    uint8_t targetPlatform = 0;
    uint32_t flags = 0;
    uint32_t vertexCount = 0;
    // Stays 0 for a convex hull, and the hull reader refuses any other value.
    uint32_t triangleCount = 0;
};

// Gives raw memory: no constructors run, so a type that needs one must be built in place. The
// count is a size_t, and callers widen before multiplying by 3 or 4 so the product is not formed
// in 32 bits.
template<class T>
T* KitArray(size_t count, const char* what)
{
    // A zero count gives null, which callers treat as a failed allocation. They therefore need
    // counts above zero.
    if (count == 0)
        return nullptr;
    return static_cast<T*>(KitAllocate(sizeof(T) * count, 16, what, __FILE__, __LINE__));
}

// Reads 12 bytes at i × stride, with the product formed in size_t. With a stride of 32, point 3
// starts at byte 96, so positions can sit inside larger vertex records. The memcpy means the
// source needs no float alignment. Callers make sure the stride is at least 12.
Vec3 PointAt(const void* points, uint32_t stride, uint32_t i)
{
    float p[3];
    std::memcpy(p, static_cast<const unsigned char*>(points) + static_cast<size_t>(i) * stride, sizeof(p));
    return Vec3(p[0], p[1], p[2]);
}

// Like PointAt but for three 32-bit indices. Nothing is checked here: the values are untested
// until PrepareTriangles compares them with the vertex count.
void TriangleAt(const void* triangles, uint32_t stride, uint32_t i, uint32_t out[3])
{
    std::memcpy(out, static_cast<const unsigned char*>(triangles) + static_cast<size_t>(i) * stride, 3 * sizeof(uint32_t));
}

Bounds3 BoundsOf(const Vec3* points, uint32_t count)
{
    Bounds3 b;
    if (count == 0)
        return b;
    // Starting from the first point, and not from zero, keeps the origin out of the box when the
    // points do not surround it.
    b.minimum = b.maximum = points[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        b.minimum = Vec3(std::min(b.minimum.x, points[i].x), std::min(b.minimum.y, points[i].y), std::min(b.minimum.z, points[i].z));
        b.maximum = Vec3(std::max(b.maximum.x, points[i].x), std::max(b.maximum.y, points[i].y), std::max(b.maximum.z, points[i].z));
    }
    return b;
}

// ---- writing and reading baked bytes ------------------------------------------------------------

class ByteWriter
{
public:
    explicit ByteWriter(OutputStream& stream) : m_Stream(stream) {}
    // Failure sticks: after one short write, later calls leave the stream alone, so a caller can
    // queue many writes and test Good() once at the end. A zero count does not reach the stream.
    void Bytes(const void* data, uint32_t count)
    {
        if (m_Good && count > 0 && m_Stream.write(data, count) != count)
            m_Good = false;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    // Copies the value's bytes as they lie in memory, which is also how ReadHeader takes them
    // back.
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    bool Good() const { return m_Good; }

private:
    OutputStream& m_Stream;
    bool m_Good = true;
};

// The order of these writes is the format. ReadHeader picks the fields up again at fixed offsets
// (version at 4, kind at 6, flags at 8, counts at 12 and 16), so the two functions must change
// together.
bool WriteHeader(ByteWriter& out, const BakedHeader& h)
{
    out.Bytes(kBakedMagic, 4);
    out.U16(kBakedVersion);
    out.U8(h.kind);
    out.U8(h.targetPlatform);
    out.U32(h.flags);
    out.U32(h.vertexCount);
    out.U32(h.triangleCount);
    return out.Good();
}

// A short read counts as failure and is not retried, so the stream must deliver each chunk whole.
// On failure the destination may already be partly filled. A zero count succeeds without reading.
bool ReadExactly(InputStream& stream, void* destination, uint64_t count)
{
    unsigned char* at = static_cast<unsigned char*>(destination);
    while (count > 0)
    {
        // The stream takes a 32-bit count while the total is 64-bit, so the data goes through in
        // pieces of at most 1 MiB; 2.5 MiB takes three reads.
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(count, 1u << 20));
        if (stream.read(at, chunk) != chunk)
            return false;
        at += chunk;
        count -= chunk;
    }
    return true;
}

// The header, checked against what the stream still holds.
bool ReadHeader(InputStream& stream, uint8_t kind, BakedHeader& h, const char* who)
{
    // The whole header is consumed in one read, so afterwards remaining() covers the payload
    // alone. The size test below relies on that.
    unsigned char raw[kBakedHeaderSize];
    if (!ReadExactly(stream, raw, sizeof(raw)))
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked bytes are shorter than their header", who);
        return false;
    }
    uint16_t version;
    std::memcpy(&version, raw + 4, 2);
    h.kind = raw[6];
    h.targetPlatform = raw[7];
    std::memcpy(&h.flags, raw + 8, 4);
    std::memcpy(&h.vertexCount, raw + 12, 4);
    std::memcpy(&h.triangleCount, raw + 16, 4);
    if (std::memcmp(raw, kBakedMagic, 4) != 0 || version != kBakedVersion || h.kind != kind)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the bytes are not baked collision data of this kind and version", who);
        return false;
    }
    // Bounding the counts here limits what the callers allocate even when the stream cannot tell
    // how much it holds.
    if (h.vertexCount > kMostMeshVertices || h.triangleCount > kMostMeshTriangles || (h.flags & ~kBakedReversed) != 0)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked counts (%u vertices, %u triangles) or flags are out of range", who,
            h.vertexCount, h.triangleCount);
        return false;
    }
    // A vertex takes 12 bytes; a triangle takes 16, being three indices and one remap entry. A
    // mesh of 8 vertices and 12 triangles needs 96 + 192 = 288 bytes. The comparison is for
    // equality, so trailing bytes are refused as well as missing ones.
    const uint64_t needed = static_cast<uint64_t>(h.vertexCount) * 12u + static_cast<uint64_t>(h.triangleCount) * 16u;
    if (needed != stream.remaining() && stream.remaining() != InputStream::kUnknownRemaining)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked counts need %llu bytes, the data holds %llu", who,
            static_cast<unsigned long long>(needed), static_cast<unsigned long long>(stream.remaining()));
        return false;
    }
    return true;
}

// ---- convex hulls ---------------------------------------------------------------------------------

bool AllFinite(const btAlignedObjectArray<btVector3>& points)
{
    for (int i = 0; i < points.size(); ++i)
    {
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()) || !std::isfinite(points[i].z()))
            return false;
    }
    return true;
}

// The hull's volume (faces fanned from the first vertex), to tell a solid from a flat hull.
double HullVolume(const btConvexHullComputer& hull)
{
    if (hull.vertices.size() < 4)
        return 0.0;
    const btVector3 origin = hull.vertices[0];
    double volume = 0.0;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btVector3 a = hull.vertices[first->getSourceVertex()] - origin;
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        // Starts at the second edge and stops at the one that returns to the first corner, so a
        // face with n corners gives n - 2 triangles: one for a triangle, two for a quad.
        while (edge->getTargetVertex() != first->getSourceVertex())
        {
            const btVector3 b = hull.vertices[edge->getSourceVertex()] - origin;
            const btVector3 c = hull.vertices[edge->getTargetVertex()] - origin;
            volume += static_cast<double>(a.dot(b.cross(c)));
            edge = edge->getNextEdgeOfFace();
        }
    }
    return std::fabs(volume) / 6.0;
}

// Computes the hull of the points; false when it spans no volume.
bool ComputeSolidHull(const btAlignedObjectArray<btVector3>& points, btConvexHullComputer& hull)
{
    if (points.size() < 4)
        return false;
    // The stride is that of btVector3, which carries a fourth padding float. The two zeros turn
    // off the computer's shrinking, so the hull keeps the size of the points.
    hull.compute(&points[0].x(), static_cast<int>(sizeof(btVector3)), points.size(), 0.0f, 0.0f);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return false;
    // The computer works on rounded coordinates: its corners are the source points it names.
    if (hull.original_vertex_index.size() == hull.vertices.size())
    {
        for (int i = 0; i < hull.vertices.size(); ++i)
            hull.vertices[i] = points[hull.original_vertex_index[i]];
    }
    btVector3 lo = hull.vertices[0], hi = hull.vertices[0];
    for (int i = 1; i < hull.vertices.size(); ++i)
    {
        lo.setMin(hull.vertices[i]);
        hi.setMax(hull.vertices[i]);
    }
    // The limit scales with the cube of the box diagonal, so the verdict does not depend on the
    // units. A plate of 1 × 1 with a tiny thickness h has a diagonal near 1.414 and a limit near
    // 2.8e-9, so it passes when h is above roughly that value. Coincident points have size 0 and
    // fail first.
    const double size = static_cast<double>((hi - lo).length());
    return size > 0.0 && HullVolume(hull) > 1e-9 * size * size * size;
}

// The face's outward normal (Newell's sum over its edge loop).
btVector3 FaceNormal(const btConvexHullComputer& hull, int face)
{
    btVector3 n(0.0f, 0.0f, 0.0f);
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[face]];
    const btConvexHullComputer::Edge* edge = first;
    do
    {
        const btVector3& a = hull.vertices[edge->getSourceVertex()];
        const btVector3& b = hull.vertices[edge->getTargetVertex()];
        n += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()), (a.x() - b.x()) * (a.y() + b.y()));
        edge = edge->getNextEdgeOfFace();
    } while (edge != first);
    const float length = n.length();
    return length > 0.0f ? n / length : n;
}

// Keeps, for each of `limit` directions on a spiral over the sphere, the hull vertex farthest along
// it (ties: the lower index), and computes the hull of the kept ones again.
bool ReduceHull(btConvexHullComputer& hull, uint32_t limit)
{
    const int count = hull.vertices.size();
    btAlignedObjectArray<char> kept;
    kept.resize(count, 0);
    // The golden angle, about 2.4 radians. Turning by it at each step keeps successive directions
    // from lining up.
    const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    for (uint32_t k = 0; k < limit; ++k)
    {
        // Heights are the middles of `limit` equal bands: for a limit of 4 they are 0.75, 0.25,
        // -0.25 and -0.75. Equal bands in height have equal area on a sphere, which is what
        // spreads the directions evenly.
        const double y = 1.0 - 2.0 * (static_cast<double>(k) + 0.5) / static_cast<double>(limit);
        const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
        const double angle = golden * static_cast<double>(k);
        const btVector3 direction(static_cast<float>(r * std::cos(angle)), static_cast<float>(y), static_cast<float>(r * std::sin(angle)));
        int best = 0;
        float bestDot = hull.vertices[0].dot(direction);
        for (int i = 1; i < count; ++i)
        {
            const float d = hull.vertices[i].dot(direction);
            // The strict comparison keeps the lower index on a tie, so the same input always keeps
            // the same vertices.
            if (d > bestDot)
            {
                bestDot = d;
                best = i;
            }
        }
        kept[best] = 1;
    }
    btAlignedObjectArray<btVector3> points;
    for (int i = 0; i < count; ++i)
    {
        if (kept[i] != 0)
            points.push_back(hull.vertices[i]);
    }
    btConvexHullComputer reduced;
    if (!ComputeSolidHull(points, reduced))
        return false;
    hull.vertices = reduced.vertices;
    hull.edges = reduced.edges;
    hull.faces = reduced.faces;
    return true;
}

// Each vertex moved out along the normal of every face it is on: the faces lie `skin` further out,
// the edges and corners between them are bevelled.
bool InflateHull(btConvexHullComputer& hull, float skin)
{
    btAlignedObjectArray<btVector3> points;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btVector3 n = FaceNormal(hull, f) * skin;
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* edge = first;
        do
        {
            points.push_back(hull.vertices[edge->getSourceVertex()] + n);
            edge = edge->getNextEdgeOfFace();
        } while (edge != first);
    }
    btConvexHullComputer inflated;
    if (!ComputeSolidHull(points, inflated))
        return false;
    hull.vertices = inflated.vertices;
    hull.edges = inflated.edges;
    hull.faces = inflated.faces;
    return true;
}

// The hull of the description's points as the cooker makes it; false (reported) when refused.
bool CookHull(const ConvexMeshDesc& desc, const CookingParams& params, btAlignedObjectArray<btVector3>& out)
{
    if (desc.points == nullptr || desc.pointCount == 0 || desc.pointStride < 12 || desc.vertexLimit < 4 || desc.vertexLimit > kMostHullVertices ||
        desc.pointCount > kMostMeshVertices)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Cooking::cookConvexMesh: the description is invalid (%u points, stride %u, limit %u)",
            desc.pointCount, desc.pointStride, desc.vertexLimit);
        return false;
    }
    btAlignedObjectArray<btVector3> points;
    points.resize(static_cast<int>(desc.pointCount));
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        points[static_cast<int>(i)] = ToLibrary(PointAt(desc.points, desc.pointStride, i));
    // Must come before the hull computation: infinities and NaN have no place on the computer's
    // rounded grid.
    if (!AllFinite(points))
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Cooking::cookConvexMesh: a point is not finite");
        return false;
    }
    btConvexHullComputer hull;
    bool made = ComputeSolidHull(points, hull);
    if (made && (desc.flags & kConvexInflateHull) != 0 && params.skinWidth > 0.0f)
        made = InflateHull(hull, params.skinWidth);
    // Reduction comes after inflation because inflation adds vertices. A box with a limit of 8
    // grows to 24 corners and is then cut back; in the other order the result could exceed the
    // limit.
    if (made && static_cast<uint32_t>(hull.vertices.size()) > desc.vertexLimit)
        made = ReduceHull(hull, desc.vertexLimit);
    if (!made)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Cooking::cookConvexMesh: the points span no volume (%u points)", desc.pointCount);
        return false;
    }
    out = hull.vertices;
    return true;
}

// ---- triangle meshes --------------------------------------------------------------------------------

struct CleanTriangles
{
    btAlignedObjectArray<uint32_t> indices; // three per kept triangle
    btAlignedObjectArray<uint32_t> remap;   // source triangle of each kept one
};

// The area test is for exactly zero, so very thin triangles stay. The index comparison catches
// repeated corners first. All three indices must already be in range, since the vertices are read
// here.
bool Degenerate(const Vec3* vertices, const uint32_t t[3])
{
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
        return true;
    const Vec3 n = (vertices[t[1]] - vertices[t[0]]).Cross(vertices[t[2]] - vertices[t[0]]);
    return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
}

// Checks and cleans the triangles of vertices already copied; false (reported) when refused.
bool PrepareTriangles(const Vec3* vertices, uint32_t vertexCount, const void* triangles, uint32_t triangleCount, uint32_t stride, bool reverse,
    bool clean, CleanTriangles& out, const char* who)
{
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        if (!vertices[i].IsFinite())
        {
            PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: vertex %u is not finite", who, i);
            return false;
        }
    }
    // A reservation only: the cap of 2^26 entries limits the first allocation, and push_back grows
    // the array past it when a mesh needs more.
    out.indices.reserve(static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(triangleCount) * 3u, 1u << 26)));
    for (uint32_t i = 0; i < triangleCount; ++i)
    {
        uint32_t t[3];
        TriangleAt(triangles, stride, i, t);
        // Has to precede the degenerate test, which indexes the vertices with these values.
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount)
        {
            PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: triangle %u names a vertex outside the %u vertices", who, i, vertexCount);
            return false;
        }
        if (Degenerate(vertices, t))
        {
            if (clean)
                continue;
            PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: triangle %u is degenerate (mesh cleaning is off)", who, i);
            return false;
        }
        // Swapping two corners turns the winding, as (0, 1, 2) becomes (0, 2, 1), while the first
        // corner and the triangle's place in the list stay.
        if (reverse)
            std::swap(t[1], t[2]);
        out.indices.push_back(t[0]);
        out.indices.push_back(t[1]);
        out.indices.push_back(t[2]);
        // Records the source number, which differs from the kept number once something was
        // dropped: if triangle 1 of three is degenerate, the table reads 0, 2.
        out.remap.push_back(i);
    }
    if (out.remap.size() == 0)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the mesh has no triangles that are not degenerate", who);
        return false;
    }
    return true;
}

// Zero counts are refused here, so later code can take the address of the first vertex. The lower
// stride bound is the 12 bytes that PointAt and TriangleAt read per element.
bool ValidTriangleDesc(const TriangleMeshDesc& desc, const char* who)
{
    if (desc.points == nullptr || desc.pointCount == 0 || desc.pointStride < 12 || desc.triangles == nullptr || desc.triangleStride < 12 ||
        desc.pointCount > kMostMeshVertices || desc.triangleCount > kMostMeshTriangles || desc.triangleCount == 0)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the description is invalid (%u points, %u triangles)", who, desc.pointCount,
            desc.triangleCount);
        return false;
    }
    return true;
}
} // namespace MeshDetail

using namespace MeshDetail;

// Makes the kit's mesh objects and gives them their library parts.
class KitMeshFactory
{
public:
    // Expects the corners of a solid hull, as CookHull or the baked reader provide. The vertices
    // keep the given order; the hull computed below only serves to find the faces.
    static ConvexMesh* MakeConvex(const btAlignedObjectArray<btVector3>& hullVertices)
    {
        ConvexMesh* mesh = PHYSICS_KIT_NEW(ConvexMesh);
        if (mesh == nullptr)
            return nullptr;
        const uint32_t n = static_cast<uint32_t>(hullVertices.size());
        mesh->m_Vertices = KitArray<Vec3>(n, "ConvexMesh vertices");
        btVector3* library = KitArray<btVector3>(n, "ConvexMesh library points");
        if (mesh->m_Vertices == nullptr || library == nullptr)
        {
            // The mesh does not own this block until m_LibraryHull is set, so its destructor would
            // miss it.
            KitFree(library);
            Destroy(mesh);
            return nullptr;
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            mesh->m_Vertices[i] = FromLibrary(hullVertices[static_cast<int>(i)]);
            // Constructed in place because KitArray returns raw memory.
            new (&library[i]) btVector3(hullVertices[static_cast<int>(i)]);
        }
        mesh->m_VertexCount = n;
        mesh->m_LibraryHull = library;
        mesh->m_LocalBounds = BoundsOf(mesh->m_Vertices, n);
        // The face planes, for rays: the hull of the hull's own vertices.
        btConvexHullComputer hull;
        hull.compute(&hullVertices[0].x(), static_cast<int>(sizeof(btVector3)), hullVertices.size(), 0.0f, 0.0f);
        if (hull.original_vertex_index.size() == hull.vertices.size())
        {
            for (int i = 0; i < hull.vertices.size(); ++i)
                hull.vertices[i] = hullVertices[hull.original_vertex_index[i]]; // the exact corners
        }
        mesh->m_Planes = KitArray<float>(static_cast<size_t>(hull.faces.size()) * 4, "ConvexMesh planes");
        if (mesh->m_Planes == nullptr)
        {
            Destroy(mesh);
            return nullptr;
        }
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            const btVector3 normal = FaceNormal(hull, f);
            // One corner is enough to place the plane, since all corners of the face lie on it.
            const btVector3& on = hull.vertices[hull.edges[hull.faces[f]].getSourceVertex()];
            float* plane = mesh->m_Planes + 4 * f;
            plane[0] = normal.x();
            plane[1] = normal.y();
            plane[2] = normal.z();
            // For a face at x = 2 with normal (1, 0, 0) this gives d = -2, so a point at x = 3
            // evaluates to 1 (outside) and one at x = 0 to -2 (inside).
            plane[3] = -normal.dot(on);
        }
        mesh->m_PlaneCount = static_cast<uint32_t>(hull.faces.size());
        ++g_LiveMeshes;
        return mesh;
    }

    // Takes the vertex array (kit-allocated) and the cleaned triangles.
    static TriangleMesh* MakeTriangles(Vec3* vertices, uint32_t vertexCount, const CleanTriangles& clean, bool reversed)
    {
        TriangleMesh* mesh = PHYSICS_KIT_NEW(TriangleMesh);
        if (mesh == nullptr)
        {
            KitFree(vertices);
            return nullptr;
        }
        mesh->m_Vertices = vertices;
        mesh->m_VertexCount = vertexCount;
        mesh->m_Reversed = reversed;
        const uint32_t triangles = static_cast<uint32_t>(clean.remap.size());
        mesh->m_Triangles = KitArray<uint32_t>(static_cast<size_t>(triangles) * 3, "TriangleMesh triangles");
        mesh->m_Remap = KitArray<uint32_t>(triangles, "TriangleMesh remap");
        if (mesh->m_Triangles == nullptr || mesh->m_Remap == nullptr)
        {
            Destroy(mesh);
            return nullptr;
        }
        std::memcpy(mesh->m_Triangles, &clean.indices[0], sizeof(uint32_t) * 3 * triangles);
        std::memcpy(mesh->m_Remap, &clean.remap[0], sizeof(uint32_t) * triangles);
        mesh->m_TriangleCount = triangles;
        mesh->m_LocalBounds = BoundsOf(vertices, vertexCount);
        // The library gets pointers into the mesh's own arrays, not copies. They must not be moved
        // or freed while the library shape lives.
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(triangles);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_Triangles);
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(vertexCount);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Vertices);
        part.m_vertexStride = sizeof(Vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        btTriangleIndexVertexArray* array = PHYSICS_KIT_NEW(btTriangleIndexVertexArray);
        if (array == nullptr)
        {
            Destroy(mesh);
            return nullptr;
        }
        // Must happen before the shape is made, because its constructor builds the tree by walking
        // the triangles of this array. The two `true` arguments ask for quantized boxes and for
        // building the tree at once.
        array->addIndexedMesh(part, PHY_INTEGER);
        mesh->m_IndexArray = array;
        mesh->m_LibraryShape = PHYSICS_KIT_NEW(btBvhTriangleMeshShape, array, true, true);
        if (mesh->m_LibraryShape == nullptr)
        {
            Destroy(mesh);
            return nullptr;
        }
        ++g_LiveMeshes;
        return mesh;
    }

    // Relies on isValid having passed: at least two rows and two columns, and a product small
    // enough to allocate.
    static HeightField* MakeHeightField(const HeightFieldDesc& desc)
    {
        HeightField* field = PHYSICS_KIT_NEW(HeightField);
        if (field == nullptr)
            return nullptr;
        const size_t count = static_cast<size_t>(desc.rows) * desc.columns;
        field->m_Samples = KitArray<int16_t>(count, "HeightField samples");
        field->m_Heights = KitArray<float>(count, "HeightField heights");
        if (field->m_Samples == nullptr || field->m_Heights == nullptr)
        {
            Destroy(field);
            return nullptr;
        }
        field->m_Rows = desc.rows;
        field->m_Columns = desc.columns;
        // Starting at the opposite extremes lets the first sample set both values.
        int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
        for (size_t i = 0; i < count; ++i)
        {
            int16_t sample;
            // The stride is in bytes and may be odd, so the sample is copied out and not read
            // through an int16_t pointer.
            std::memcpy(&sample, static_cast<const unsigned char*>(static_cast<const void*>(desc.samples)) + i * desc.sampleStride, 2);
            field->m_Samples[i] = sample;
            // Column after column: the library's terrain reads x (rows here) fastest.
            const size_t row = i / desc.columns, column = i % desc.columns;
            // Transposes the grid. With 2 rows and 3 columns, source sample 4 is row 1, column 1
            // and lands at 1 × 2 + 1 = 3.
            field->m_Heights[column * desc.rows + row] = static_cast<float>(sample);
            lo = std::min(lo, sample);
            hi = std::max(hi, sample);
        }
        field->m_Min = lo;
        field->m_Max = hi;
        field->m_LocalBounds.minimum = Vec3(0.0f, static_cast<float>(lo), 0.0f);
        // Neighbouring samples are one unit apart, so a 2 × 3 field spans 1 along x and 2 along z.
        // Heights are raw sample values; no scale is applied here.
        field->m_LocalBounds.maximum = Vec3(static_cast<float>(desc.rows - 1), static_cast<float>(hi), static_cast<float>(desc.columns - 1));
        ++g_LiveMeshes;
        return field;
    }

    // Leaves g_LiveMeshes alone, because the Make functions also call it for half-built objects
    // that were not counted yet. Pointers not set so far are still null from their initialisers
    // when the destructor runs.
    template<class T>
    static void Destroy(T* object)
    {
        KitDelete(object);
    }
};

void KitMeshBase::releaseReference()
{
    // A count of 2 drops to 1 and the mesh stays; 1 drops to 0 and it goes on to be destroyed. The
    // zero test keeps the unsigned count from wrapping. The object is gone after the switch, so
    // nothing may touch it then.
    if (m_References == 0 || --m_References > 0)
        return;
    --g_LiveMeshes;
    switch (m_Kind)
    {
    case kGeometryConvexMesh: KitMeshFactory::Destroy(static_cast<ConvexMesh*>(this)); break;
    case kGeometryTriangleMesh: KitMeshFactory::Destroy(static_cast<TriangleMesh*>(this)); break;
    default: KitMeshFactory::Destroy(static_cast<HeightField*>(this)); break;
    }
}

ConvexMesh::~ConvexMesh()
{
    KitFree(m_Vertices);
    KitFree(m_Planes);
    KitFree(m_LibraryHull);
}

TriangleMesh::~TriangleMesh()
{
    // The order matters: the shape refers to the index array, and the index array refers to the
    // vertices and triangles, so each goes before what it points to.
    KitDelete(static_cast<btBvhTriangleMeshShape*>(m_LibraryShape));
    KitDelete(static_cast<btTriangleIndexVertexArray*>(m_IndexArray));
    KitFree(m_Vertices);
    KitFree(m_Triangles);
    KitFree(m_Remap);
}

HeightField::~HeightField()
{
    KitFree(m_Samples);
    KitFree(m_Heights);
}

bool HeightFieldDesc::isValid() const
{
    // The product is formed in 64 bits, because 65536 × 65536 would wrap to 0 in 32 bits and pass
    // the limit.
    return rows >= 2 && columns >= 2 && samples != nullptr && sampleStride >= 2 && static_cast<uint64_t>(rows) * columns <= (1u << 26);
}

bool MeshScale::IsValid() const
{
    // Zero on an axis would flatten the mesh and is refused; negative factors, which mirror it,
    // are accepted. The rotation must be exactly the identity (0, 0, 0, 1); even (0, 0, 0, -1),
    // the same rotation, is refused.
    return scale.IsFinite() && scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f && rotation.x == 0.0f && rotation.y == 0.0f &&
        rotation.z == 0.0f && rotation.w == 1.0f;
}

bool CookingParams::isValid() const
{
    return std::isfinite(skinWidth) && skinWidth >= 0.0f && std::isfinite(areaTestEpsilon) && areaTestEpsilon >= 0.0f &&
        std::isfinite(meshWeldTolerance) && meshWeldTolerance >= 0.0f && std::isfinite(meshSizePerformanceTradeOff) &&
        meshSizePerformanceTradeOff >= 0.0f && meshSizePerformanceTradeOff <= 1.0f &&
        (meshCookingHint == kMeshCookingSimulationPerformance || meshCookingHint == kMeshCookingCookingPerformance) &&
        std::isfinite(scale.length) && scale.length > 0.0f;
}

uint32_t getNbLiveMeshes()
{
    return g_LiveMeshes.load();
}

// ---- the cooker -------------------------------------------------------------------------------------

Cooking* Cooking::create(uint32_t version, Foundation& foundation, const CookingParams& params)
{
    if (version != kPhysicsKitVersion || !params.isValid())
    {
        foundation.error(kErrorInvalidParameter, __FILE__, __LINE__, "Cooking::create: another kit version or invalid parameters");
        return nullptr;
    }
    // The cooker keeps a reference to the foundation, which must outlive it, and its own copy of
    // the parameters.
    return PHYSICS_KIT_NEW(Cooking, foundation, params);
}

void Cooking::release()
{
    KitDelete(this);
}

void Cooking::setParams(const CookingParams& params)
{
    if (!params.isValid())
    {
        m_Foundation.error(kErrorInvalidParameter, __FILE__, __LINE__, "Cooking::setParams: the parameters are invalid");
        return;
    }
    // Reached only by valid parameters; a refused call leaves the previous ones in force.
    m_Params = params;
}

bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream)
{
    btAlignedObjectArray<btVector3> hull;
    if (!CookHull(desc, m_Params, hull))
        return false;
    ByteWriter out(stream);
    BakedHeader header;
    header.kind = kBakedConvex;
    header.targetPlatform = static_cast<uint8_t>(m_Params.targetPlatform);
    header.vertexCount = static_cast<uint32_t>(hull.size());
    if (!WriteHeader(out, header))
        return false;
    for (int i = 0; i < hull.size(); ++i)
    {
        // Written as three floats because btVector3 holds four. A box of 8 corners bakes to 20 +
        // 96 = 116 bytes.
        const float p[3] = {hull[i].x(), hull[i].y(), hull[i].z()};
        out.Bytes(p, sizeof(p));
    }
    return out.Good();
}

ConvexMesh* Cooking::createConvexMesh(const ConvexMeshDesc& desc, Physics&)
{
    btAlignedObjectArray<btVector3> hull;
    // Uses the same CookHull as the baking path, so a mesh made here has the vertices that baking
    // would store.
    return CookHull(desc, m_Params, hull) ? KitMeshFactory::MakeConvex(hull) : nullptr;
}

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream)
{
    const char* who = "Cooking::cookTriangleMesh";
    if (!ValidTriangleDesc(desc, who))
        return false;
    btAlignedObjectArray<Vec3> vertices;
    vertices.resize(static_cast<int>(desc.pointCount));
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        vertices[static_cast<int>(i)] = PointAt(desc.points, desc.pointStride, i);
    // Vertices that only dropped triangles used are kept, so the remaining indices stay correct
    // without renumbering.
    CleanTriangles clean;
    const bool reverse = (desc.flags & kTriangleMeshFlipNormals) != 0;
    if (!PrepareTriangles(&vertices[0], desc.pointCount, desc.triangles, desc.triangleCount, desc.triangleStride, reverse,
            (m_Params.meshPreprocessFlags & kMeshPreprocessDisableCleanMesh) == 0, clean, who))
        return false;
    ByteWriter out(stream);
    BakedHeader header;
    header.kind = kBakedTriangles;
    header.targetPlatform = static_cast<uint8_t>(m_Params.targetPlatform);
    header.flags = reverse ? kBakedReversed : 0;
    header.vertexCount = desc.pointCount;
    header.triangleCount = static_cast<uint32_t>(clean.remap.size());
    // A write failure here or later may leave part of the data in the stream; the caller has to
    // discard it when false is returned.
    if (!WriteHeader(out, header))
        return false;
    // ReadHeader counts 12 bytes per vertex, so this layout depends on Vec3 being exactly three
    // packed floats. Vertices, indices and remap must follow in this order, as the reader takes
    // them.
    out.Bytes(&vertices[0], sizeof(Vec3) * desc.pointCount);
    out.Bytes(&clean.indices[0], sizeof(uint32_t) * static_cast<uint32_t>(clean.indices.size()));
    out.Bytes(&clean.remap[0], sizeof(uint32_t) * static_cast<uint32_t>(clean.remap.size()));
    return out.Good();
}

TriangleMesh* Cooking::createTriangleMesh(const TriangleMeshDesc& desc, Physics&)
{
    const char* who = "Cooking::createTriangleMesh";
    if (!ValidTriangleDesc(desc, who))
        return nullptr;
    Vec3* vertices = KitArray<Vec3>(desc.pointCount, "TriangleMesh vertices");
    if (vertices == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        vertices[i] = PointAt(desc.points, desc.pointStride, i);
    CleanTriangles clean;
    const bool reverse = (desc.flags & kTriangleMeshFlipNormals) != 0;
    if (!PrepareTriangles(vertices, desc.pointCount, desc.triangles, desc.triangleCount, desc.triangleStride, reverse,
            (m_Params.meshPreprocessFlags & kMeshPreprocessDisableCleanMesh) == 0, clean, who))
    {
        // PrepareTriangles only reads the vertices, so after a refusal they still belong to this
        // function. On success the next call takes them over.
        KitFree(vertices);
        return nullptr;
    }
    return KitMeshFactory::MakeTriangles(vertices, desc.pointCount, clean, reverse);
}

// ---- meshes from baked bytes and height fields ------------------------------------------------------

ConvexMesh* createConvexMesh(Physics&, InputStream& stream)
{
    const char* who = "Physics::createConvexMesh";
    BakedHeader header;
    if (!ReadHeader(stream, kBakedConvex, header, who))
        return nullptr;
    // Must run before the read below, since the vertex count decides how much goes into the fixed
    // buffer.
    if (header.triangleCount != 0 || header.vertexCount < 4 || header.vertexCount > kMostHullVertices)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: a baked hull has 4 to 256 vertices and no triangles (%u, %u)", who, header.vertexCount,
            header.triangleCount);
        return nullptr;
    }
    float raw[3 * kMostHullVertices];
    if (!ReadExactly(stream, raw, sizeof(float) * 3 * header.vertexCount))
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked bytes end inside the vertices", who);
        return nullptr;
    }
    btAlignedObjectArray<btVector3> points;
    for (uint32_t i = 0; i < header.vertexCount; ++i)
        points.push_back(btVector3(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]));
    btConvexHullComputer hull;
    // Comparing the counts refuses points that are not corners: of a box's 8 corners plus its
    // centre, the hull has 8 vertices against 9 points. The points are passed on as read, so their
    // baked order survives.
    if (!AllFinite(points) || !ComputeSolidHull(points, hull) || hull.vertices.size() != points.size())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked vertices are not the corners of a solid hull", who);
        return nullptr;
    }
    return KitMeshFactory::MakeConvex(points);
}

TriangleMesh* createTriangleMesh(Physics&, InputStream& stream)
{
    const char* who = "Physics::createTriangleMesh";
    BakedHeader header;
    if (!ReadHeader(stream, kBakedTriangles, header, who))
        return nullptr;
    if (header.vertexCount == 0 || header.triangleCount == 0)
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked mesh has no vertices or no triangles", who);
        return nullptr;
    }
    Vec3* vertices = KitArray<Vec3>(header.vertexCount, "TriangleMesh vertices");
    uint32_t* triangles = KitArray<uint32_t>(static_cast<size_t>(header.triangleCount) * 3, "TriangleMesh baked triangles");
    uint32_t* remap = KitArray<uint32_t>(header.triangleCount, "TriangleMesh baked remap");
    // Evaluation stops at the first failure, so nothing is read into a null array, and the reads
    // follow the order of the data in the stream.
    bool good = vertices != nullptr && triangles != nullptr && remap != nullptr &&
        ReadExactly(stream, vertices, sizeof(Vec3) * static_cast<uint64_t>(header.vertexCount)) &&
        ReadExactly(stream, triangles, sizeof(uint32_t) * 3 * static_cast<uint64_t>(header.triangleCount)) &&
        ReadExactly(stream, remap, sizeof(uint32_t) * static_cast<uint64_t>(header.triangleCount));
    // Reports a short stream only; when an allocation failed this message would be wrong.
    if (!good && vertices != nullptr && triangles != nullptr && remap != nullptr)
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "%s: the baked bytes end before the counts say", who);
    CleanTriangles clean;
    // Baked triangles were cleaned and turned when cooked: checked again, kept as they are.
    good = good && PrepareTriangles(vertices, header.vertexCount, triangles, header.triangleCount, 12, false, false, clean, who);
    if (good)
    {
        // With cleaning off, PrepareTriangles kept every triangle and numbered them 0, 1, 2 and so
        // on. Here the baked table replaces those numbers: if source triangle 1 was dropped at
        // cooking, 0, 1 becomes 0, 2 again.
        for (uint32_t i = 0; i < header.triangleCount; ++i)
            clean.remap[static_cast<int>(i)] = remap[i];
    }
    // These two are temporary on both outcomes, since `clean` holds its own copies. The vertices
    // are either freed below or handed to MakeTriangles.
    KitFree(triangles);
    KitFree(remap);
    if (!good)
    {
        KitFree(vertices);
        return nullptr;
    }
    return KitMeshFactory::MakeTriangles(vertices, header.vertexCount, clean, (header.flags & kBakedReversed) != 0);
}

HeightField* createHeightField(Physics&, const HeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Physics::createHeightField: the description is invalid (%u × %u samples)", desc.rows,
            desc.columns);
        return nullptr;
    }
    return KitMeshFactory::MakeHeightField(desc);
}
} // namespace PhysicsKit
