// The physics kit's value types: vectors, rotations and poses, bounds, the three primitive
// geometries, filter data, the flag words of shapes, scenes and pairs, and the error codes. Plain
// values; any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace PhysicsKit
{
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    Vec3 operator+(const Vec3& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
    Vec3 operator-(const Vec3& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 Cross(const Vec3& o) const { return Vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    float Length() const { return std::sqrt(Dot(*this)); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// A rotation as a unit quaternion (x, y, z, w).
struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    Quat operator*(const Quat& o) const
    {
        return Quat(w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z);
    }
    Quat Conjugate() const { return Quat(-x, -y, -z, w); }
    Vec3 Rotate(const Vec3& v) const
    {
        const Vec3 u(x, y, z);
        const Vec3 t = u.Cross(v) * 2.0f;
        return v + t * w + u.Cross(t);
    }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // Finite and within 1e-3 of unit length.
    bool IsSane() const { return IsFinite() && std::fabs(x * x + y * y + z * z + w * w - 1.0f) < 1e-3f; }
};

// A rigid pose: rotation q, then translation p.
struct Pose
{
    Quat q;
    Vec3 p;

    constexpr Pose() = default;
    constexpr Pose(const Vec3& position, const Quat& rotation) : q(rotation), p(position) {}
    Vec3 Transform(const Vec3& v) const { return q.Rotate(v) + p; }
    // this * other: other's frame expressed in this pose's parent frame.
    Pose operator*(const Pose& other) const { return Pose(Transform(other.p), q * other.q); }
    Pose Inverse() const
    {
        const Quat inv = q.Conjugate();
        return Pose(inv.Rotate(-p), inv);
    }
    bool IsFinite() const { return q.IsFinite() && p.IsFinite(); }
    bool IsSane() const { return q.IsSane() && p.IsFinite(); }
};

struct Bounds3
{
    Vec3 minimum;
    Vec3 maximum;
};

// Geometry kinds, numbered as the engine's stored shape kinds expect.
enum GeometryType : int32_t
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
    kGeometryInvalid = -1,
};

class ConvexMesh;
class TriangleMesh;
class HeightField;

// The scale a mesh geometry applies to its mesh's vertices: per axis, in the frame the rotation
// gives. The kit takes rotations of the identity only (the engine scales along the shape's own
// axes); a scale must be finite and non-zero on every axis.
struct MeshScale
{
    Vec3 scale = Vec3(1.0f, 1.0f, 1.0f);
    Quat rotation;
    bool IsValid() const;
};

// Triangle-mesh geometry flags.
enum MeshGeometryFlags : uint8_t
{
    kMeshGeometryDoubleSided = 2, // rays hit back faces too
};

// One geometry: a primitive, or a cooked mesh or height field with its scale. A capsule lies
// along its local x axis: two hemispheres of `radius` at x = ±halfHeight joined by a cylinder. A
// height field lies in its local x-z plane from the origin: sample (row r, column c) is at
// x = r × rowScale, z = c × columnScale, y = sample × heightScale. A geometry holds its mesh or
// height field without a reference; a shape made from it holds one.
struct Geometry
{
    GeometryType type = kGeometryInvalid;
    Vec3 halfExtents;       // box
    float radius = 0.0f;    // sphere, capsule
    float halfHeight = 0.0f; // capsule
    ConvexMesh* convexMesh = nullptr;     // convex mesh
    TriangleMesh* triangleMesh = nullptr; // triangle mesh
    HeightField* heightField = nullptr;   // height field
    MeshScale meshScale;                  // convex and triangle mesh
    uint8_t meshFlags = 0;                // triangle mesh (MeshGeometryFlags)
    float heightScale = 1.0f, rowScale = 1.0f, columnScale = 1.0f; // height field

    static Geometry Box(const Vec3& halfExtents)
    {
        Geometry g;
        g.type = kGeometryBox;
        g.halfExtents = halfExtents;
        return g;
    }
    static Geometry Sphere(float radius)
    {
        Geometry g;
        g.type = kGeometrySphere;
        g.radius = radius;
        return g;
    }
    static Geometry Capsule(float radius, float halfHeight)
    {
        Geometry g;
        g.type = kGeometryCapsule;
        g.radius = radius;
        g.halfHeight = halfHeight;
        return g;
    }
    static Geometry Convex(ConvexMesh* mesh, const MeshScale& scale = MeshScale())
    {
        Geometry g;
        g.type = kGeometryConvexMesh;
        g.convexMesh = mesh;
        g.meshScale = scale;
        return g;
    }
    static Geometry Triangles(TriangleMesh* mesh, const MeshScale& scale = MeshScale(), uint8_t flags = 0)
    {
        Geometry g;
        g.type = kGeometryTriangleMesh;
        g.triangleMesh = mesh;
        g.meshScale = scale;
        g.meshFlags = flags;
        return g;
    }
    static Geometry Terrain(HeightField* field, float heightScale, float rowScale, float columnScale)
    {
        Geometry g;
        g.type = kGeometryHeightField;
        g.heightField = field;
        g.heightScale = heightScale;
        g.rowScale = rowScale;
        g.columnScale = columnScale;
        return g;
    }
    // Finite, positive sizes (a capsule's half height may be 0); a mesh or height field present,
    // with a valid scale (height-field scales finite and non-zero).
    bool IsValid() const;
};

// Four words of user data per shape that the filter function reads.
struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;

    constexpr FilterData() = default;
    constexpr FilterData(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const FilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
};

enum ShapeFlags : uint8_t
{
    kShapeSimulation = 1,     // takes part in contacts
    kShapeSceneQuery = 2,     // answers queries
    kShapeTrigger = 4,        // reports overlaps, never pushes (exclusive with simulation)
    kShapeVisualization = 8,  // recorded only: the kit draws nothing
};

enum SceneFlags : uint32_t
{
    kSceneContinuousCollision = 4,
    kSceneAdaptiveForce = 16,
    kSceneKinematicStaticPairs = 32,
    kSceneKinematicKinematicPairs = 64,
    kScenePersistentContacts = 512,
};

// Filter function results.
enum FilterFlags : uint16_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2,
    kFilterCallback = 4,
};

// Pair flags a filter function asks for.
enum PairFlags : uint16_t
{
    kPairSolveContact = 1,
    kPairModifyContacts = 2,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyContactPoints = 0x200,
    kPairDetectDiscreteContact = 0x400,
    kPairDetectContinuousContact = 0x800,
};

// The attributes the filter function receives for each side of a pair.
enum FilterObjectAttributes : uint32_t
{
    kAttributeStatic = 0,
    kAttributeDynamic = 1,
    kAttributeKinematic = 0x10,
    kAttributeTrigger = 0x20,
};

// Decides a new shape pair: the result's kill or suppress bit keeps the two apart; otherwise
// pairFlags says what the pair does (solve contact, which touches are reported). Called from the
// thread that runs the step, never from two threads at once; it must only read.
using SimulationFilterShader = uint16_t (*)(uint32_t attributes0, FilterData data0, uint32_t attributes1, FilterData data1,
    uint16_t& pairFlags, const void* constantBlock, uint32_t constantBlockSize);

// Error codes of the error callback.
enum ErrorCode : int32_t
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerformanceWarning = 128,
    kErrorMaskAll = -1,
};

enum CombineMode : int32_t
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};

// The rules every physics object is built to: lengths of 1 m, masses of 1000 kg, speeds of 10 m/s.
struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

struct SimulationStatistics
{
    uint32_t staticBodies = 0;
    uint32_t dynamicBodies = 0;
    uint32_t kinematicBodies = 0;
};
} // namespace PhysicsKit
