// Meshes of the physics kit: convex hulls, triangle meshes and height fields, and the cooker that
// makes them from source vertices, either straight into kit meshes or into baked bytes that a
// later run reads back.
//
// - Convex hulls are computed by the library's hull computer. A hull of more than the
//   description's vertex limit (at most 256) is reduced: for each of `limit` directions spread
//   evenly over the sphere (a spiral of points), the hull vertex farthest along it is kept (ties:
//   the lower index), and the hull of the kept vertices is computed again; it has at most `limit`
//   vertices, all of them vertices of the first hull. Inflation moves every face of the hull out
//   by the cooker's skin width, bevelling the edges and corners between them (the hull of every
//   vertex moved out along the normal of each face it is on). A hull whose points span
//   no volume (all on a plane, a line or a point), too few points, or points that are not finite
//   give no mesh.
// - Triangle meshes keep the source vertices and triangles in source order. Unless the cooker's
//   preprocessing flags disable cleaning, triangles with a repeated index or a zero area are
//   dropped; the remap table gives for every kit triangle the source triangle it came from (a
//   raycast's face index is the kit triangle). A mesh with an index outside its vertices, a vertex
//   that is not finite, no triangles, or (without cleaning) a degenerate triangle gives no mesh.
//   The flip-normals flag reverses every triangle's winding. The library's bounding-volume tree is
//   built once per mesh; shapes scale it without copying it.
// - Height fields hold rows × columns 16-bit samples.
// Every refusal is reported through the foundation's error callback.
//
// Baked bytes (little-endian, 4-byte units after a 20-byte header):
//   0  "OKCM"                       4  uint16 format version (1)   6  uint8 kind (1 convex, 2 triangles)
//   7  uint8 target platform        8  uint32 flags (bit 0: windings reversed at cooking)
//   12 uint32 vertex count V        16 uint32 triangle count T (0 for a convex hull)
//   20 V × 3 float vertices, then T × 3 uint32 indices, then T × uint32 remap entries.
// A reader refuses (reports, gives no mesh) other magic, versions or kinds, counts the bytes
// cannot hold, bytes beyond the counts, and the same content faults cooking refuses.
//
// Threads: meshes are made and released on the kit's thread; once made they are read-only and
// queries may read them from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitTypes.h"

namespace PhysicsKit
{
class Foundation;
class Physics;

class OutputStream
{
public:
    virtual ~OutputStream() {}
    // Appends count bytes; returns how many were written.
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

class InputStream
{
public:
    static constexpr uint64_t kUnknownRemaining = ~uint64_t(0);
    virtual ~InputStream() {}
    // Copies up to count bytes; returns how many were read.
    virtual uint32_t read(void* destination, uint32_t count) = 0;
    // The bytes left to read, when the stream knows (a reader then refuses counts that do not fit
    // before it allocates).
    virtual uint64_t remaining() const { return kUnknownRemaining; }
};

// Shapes hold references; a mesh goes when its creator and the last shape have let it go.
class KitMeshBase
{
public:
    void release() { releaseReference(); }
    void acquireReference() { ++m_References; }
    void releaseReference();
    uint32_t getReferenceCount() const { return m_References; }
    Bounds3 getLocalBounds() const { return m_LocalBounds; }

protected:
    explicit KitMeshBase(int32_t kind) : m_Kind(kind) {}
    virtual ~KitMeshBase() {}
    int32_t m_Kind;
    uint32_t m_References = 1;
    Bounds3 m_LocalBounds;
};

// A convex hull: its vertices and face planes (n · x + d = 0, n pointing out).
class ConvexMesh final : public KitMeshBase
{
public:
    uint32_t getNbVertices() const { return m_VertexCount; }
    const Vec3* getVertices() const { return m_Vertices; }
    uint32_t getNbPlanes() const { return m_PlaneCount; }
    // Four floats per plane: normal x, y, z and d.
    const float* getPlanes() const { return m_Planes; }
    // The library's hull (kit sources only).
    void* getLibraryHull() const { return m_LibraryHull; }

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class KitMeshFactory;
    ConvexMesh() : KitMeshBase(kGeometryConvexMesh) {}
    ~ConvexMesh() override;
    Vec3* m_Vertices = nullptr;
    uint32_t m_VertexCount = 0;
    float* m_Planes = nullptr;
    uint32_t m_PlaneCount = 0;
    void* m_LibraryHull = nullptr;
};

class TriangleMesh final : public KitMeshBase
{
public:
    uint32_t getNbVertices() const { return m_VertexCount; }
    const Vec3* getVertices() const { return m_Vertices; }
    uint32_t getNbTriangles() const { return m_TriangleCount; }
    // Three indices per triangle.
    const uint32_t* getTriangles() const { return m_Triangles; }
    // The source triangle of every kit triangle.
    const uint32_t* getTrianglesRemap() const { return m_Remap; }
    bool getWindingsReversed() const { return m_Reversed; }
    // The library's bounding-volume tree shape (kit sources only).
    void* getLibraryShape() const { return m_LibraryShape; }

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class KitMeshFactory;
    TriangleMesh() : KitMeshBase(kGeometryTriangleMesh) {}
    ~TriangleMesh() override;
    Vec3* m_Vertices = nullptr;
    uint32_t m_VertexCount = 0;
    uint32_t* m_Triangles = nullptr;
    uint32_t* m_Remap = nullptr;
    uint32_t m_TriangleCount = 0;
    bool m_Reversed = false;
    void* m_IndexArray = nullptr;
    void* m_LibraryShape = nullptr;
};

struct HeightFieldDesc
{
    uint32_t rows = 0;    // along x, at least 2
    uint32_t columns = 0; // along z, at least 2
    const int16_t* samples = nullptr; // rows × columns, row after row
    uint32_t sampleStride = 2;        // bytes from one sample to the next
    bool isValid() const;
};

class HeightField final : public KitMeshBase
{
public:
    uint32_t getNbRows() const { return m_Rows; }
    uint32_t getNbColumns() const { return m_Columns; }
    int16_t getSample(uint32_t row, uint32_t column) const { return m_Samples[row * m_Columns + column]; }
    int16_t getMinSample() const { return m_Min; }
    int16_t getMaxSample() const { return m_Max; }
    // The samples as floats, column after column (the library's terrain reads them).
    const float* getHeights() const { return m_Heights; }

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class KitMeshFactory;
    HeightField() : KitMeshBase(kGeometryHeightField) {}
    ~HeightField() override;
    uint32_t m_Rows = 0, m_Columns = 0;
    int16_t* m_Samples = nullptr;
    float* m_Heights = nullptr;
    int16_t m_Min = 0, m_Max = 0;
};

enum MeshPreprocessFlags : uint32_t
{
    kMeshPreprocessWeldVertices = 1,
    kMeshPreprocessDisableCleanMesh = 8,
};

enum MeshCookingHint : int32_t
{
    kMeshCookingSimulationPerformance = 0,
    kMeshCookingCookingPerformance = 1,
};

// What a cooker cooks with. The target platform is recorded in baked bytes; adjacencies, weld
// tolerance and the size trade-off are validated and recorded (the library's tree is the same for
// all of them).
struct CookingParams
{
    explicit CookingParams(const TolerancesScale& tolerances) : scale(tolerances) {}
    int32_t targetPlatform = 0;
    float skinWidth = 0.025f;
    float areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    TolerancesScale scale;
    uint32_t meshPreprocessFlags = 0; // MeshPreprocessFlags
    int32_t meshCookingHint = kMeshCookingSimulationPerformance;
    float meshWeldTolerance = 0.0f;
    float meshSizePerformanceTradeOff = 0.55f;
    bool isValid() const;
};

enum ConvexFlags : uint32_t
{
    kConvexComputeHull = 4,
    kConvexInflateHull = 8,
};

struct ConvexMeshDesc
{
    const void* points = nullptr; // three floats each
    uint32_t pointCount = 0;
    uint32_t pointStride = 12;
    uint32_t flags = kConvexComputeHull;
    uint32_t vertexLimit = 256; // 4 to 256
};

enum TriangleMeshDescFlags : uint32_t
{
    kTriangleMeshFlipNormals = 1,
};

struct TriangleMeshDesc
{
    const void* points = nullptr; // three floats each
    uint32_t pointCount = 0;
    uint32_t pointStride = 12;
    const void* triangles = nullptr; // three uint32 each
    uint32_t triangleCount = 0;
    uint32_t triangleStride = 12;
    uint32_t flags = 0;
    float convexEdgeThreshold = 0.001f;
};

class Cooking
{
public:
    // Null (reported) for invalid parameters.
    static Cooking* create(uint32_t version, Foundation& foundation, const CookingParams& params);
    void release();
    const CookingParams& getParams() const { return m_Params; }
    // Refused (reported) when invalid.
    void setParams(const CookingParams& params);

    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream);
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream);
    // Cooks straight into a kit mesh of the physics object (null, reported, when refused).
    TriangleMesh* createTriangleMesh(const TriangleMeshDesc& desc, Physics& physics);
    ConvexMesh* createConvexMesh(const ConvexMeshDesc& desc, Physics& physics);

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class KitMeshFactory;
    Cooking(Foundation& foundation, const CookingParams& params) : m_Foundation(foundation), m_Params(params) {}
    Foundation& m_Foundation;
    CookingParams m_Params;
};

// Kit meshes from baked bytes and height fields from descriptions (null, reported, when refused).
ConvexMesh* createConvexMesh(Physics& physics, InputStream& stream);
TriangleMesh* createTriangleMesh(Physics& physics, InputStream& stream);
HeightField* createHeightField(Physics& physics, const HeightFieldDesc& desc);
// Meshes and height fields alive (made and not yet gone).
uint32_t getNbLiveMeshes();
} // namespace PhysicsKit
