// The physics kit's meshes on their own: hulls with their vertex limit and inflation, triangle
// meshes with cleaning and the remap table, baked bytes both ways and the bytes a reader refuses,
// rays, boxes and sphere sweeps against every geometry (closed forms, and the library's own sweep
// over a world of the same shapes), and a box resting on a triangle-mesh floor.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"
#include "Platform/PhysicsKit/PhysicsKitMesh.h"

#include <btBulletDynamicsCommon.h>

namespace
{
using namespace PhysicsKit;

class CollectErrors final : public ErrorCallback
{
public:
    void reportError(ErrorCode, const char* message, const char*, int) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

class SystemAllocator final : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* pointer) override { std::free(pointer); }
};

class ByteStream final : public OutputStream, public InputStream
{
public:
    uint32_t write(const void* source, uint32_t count) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    uint32_t read(void* destination, uint32_t count) override
    {
        const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(bytes.size() - position));
        std::memcpy(destination, bytes.data() + position, n);
        position += n;
        return n;
    }
    uint64_t remaining() const override { return bytes.size() - position; }
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

// A unit cube's 8 corners and 12 triangles (outward windings).
const float kCubePoints[] = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f,
    -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
const uint32_t kCubeTriangles[] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

class PhysicsKitMeshes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = Foundation::create(kPhysicsKitVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = Physics::create(*foundation, TolerancesScale());
        ASSERT_NE(physics, nullptr);
        cooking = Cooking::create(kPhysicsKitVersion, *foundation, CookingParams(TolerancesScale()));
        ASSERT_NE(cooking, nullptr);
    }
    void TearDown() override
    {
        cooking->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(getNbLiveMeshes(), 0u);
    }
    TriangleMeshDesc Triangles(const float* points, uint32_t pointCount, const uint32_t* triangles, uint32_t triangleCount)
    {
        TriangleMeshDesc desc;
        desc.points = points;
        desc.pointCount = pointCount;
        desc.triangles = triangles;
        desc.triangleCount = triangleCount;
        return desc;
    }
    ConvexMeshDesc Hull(const std::vector<Vec3>& points)
    {
        ConvexMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = static_cast<uint32_t>(points.size());
        return desc;
    }

    SystemAllocator allocator;
    CollectErrors errors;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Cooking* cooking = nullptr;
};

// Points on a sphere (a spiral), for hulls with many corners.
std::vector<Vec3> SpherePoints(int count, float radius)
{
    std::vector<Vec3> points;
    for (int i = 0; i < count; ++i)
    {
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(1.0f - y * y), a = 2.39996323f * static_cast<float>(i);
        points.emplace_back(radius * r * std::cos(a), radius * y, radius * r * std::sin(a));
    }
    return points;
}

TEST_F(PhysicsKitMeshes, HullsKeepTheirCornersWithinTheLimitAndInflateOutwards)
{
    std::vector<Vec3> cube;
    for (int i = 0; i < 8; ++i)
        cube.emplace_back(kCubePoints[3 * i], kCubePoints[3 * i + 1], kCubePoints[3 * i + 2]);
    cube.emplace_back(0.0f, 0.0f, 0.0f); // inside: not a corner
    ConvexMesh* hull = cooking->createConvexMesh(Hull(cube), *physics);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    hull->release();

    // 1,000 points on a sphere: reduced to at most 256 corners, all of them source points.
    const std::vector<Vec3> round = SpherePoints(1000, 2.0f);
    hull = cooking->createConvexMesh(Hull(round), *physics);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), 256u);
    EXPECT_GT(hull->getNbVertices(), 128u);
    for (uint32_t i = 0; i < hull->getNbVertices(); ++i)
        EXPECT_NEAR(hull->getVertices()[i].Length(), 2.0f, 1e-4f);
    hull->release();

    // Inflation moves the faces out by the skin width.
    CookingParams params = cooking->getParams();
    params.skinWidth = 0.1f;
    cooking->setParams(params);
    ConvexMeshDesc inflate = Hull(cube);
    inflate.flags |= kConvexInflateHull;
    hull = cooking->createConvexMesh(inflate, *physics);
    ASSERT_NE(hull, nullptr);
    EXPECT_NEAR(hull->getLocalBounds().maximum.y, 0.6f, 1e-5f);
    EXPECT_NEAR(hull->getLocalBounds().minimum.x, -0.6f, 1e-5f);
    hull->release();

    // No volume: a plane, a line, a point, too few points, points that are not finite.
    const std::vector<std::vector<Vec3>> flat = {
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(0.5f, 0, 0.5f)},
        {Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2), Vec3(3, 3, 3)},
        {Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)},
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, NAN)},
    };
    for (const std::vector<Vec3>& points : flat)
    {
        errors.messages.clear();
        EXPECT_EQ(cooking->createConvexMesh(Hull(points), *physics), nullptr);
        EXPECT_EQ(errors.messages.size(), 1u);
    }
}

TEST_F(PhysicsKitMeshes, TriangleMeshesCleanTurnAndRemapTheirTriangles)
{
    // Two degenerate triangles in front of the cube's twelve: cleaned away, the remap names the
    // source triangles of the rest.
    std::vector<uint32_t> triangles = {0, 0, 1, 0, 1, 1};
    triangles.insert(triangles.end(), std::begin(kCubeTriangles), std::end(kCubeTriangles));
    TriangleMesh* mesh = cooking->createTriangleMesh(Triangles(kCubePoints, 8, triangles.data(), 14), *physics);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbTriangles(), 12u);
    EXPECT_EQ(mesh->getTrianglesRemap()[0], 2u);
    EXPECT_EQ(mesh->getTrianglesRemap()[11], 13u);

    // A ray down onto the top (+y) face reports the kit triangle; the remap gives its source.
    RaycastHit hit;
    ASSERT_EQ(GeometryQuery::raycast(Vec3(0.1f, 3.0f, 0.2f), Vec3(0, -1, 0), Geometry::Triangles(mesh), Pose(), 10.0f,
                  kHitDistance | kHitNormal, 1, &hit),
        1u);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    ASSERT_LT(hit.faceIndex, 12u);
    const uint32_t source = mesh->getTrianglesRemap()[hit.faceIndex];
    EXPECT_TRUE(source == 8u || source == 9u) << source; // the cube's 7th and 8th triangles, after the two degenerate ones
    // Seen from inside (a back face) the ray misses unless both sides are asked for.
    EXPECT_EQ(GeometryQuery::raycast(Vec3(0, 0, 0), Vec3(0, 1, 0), Geometry::Triangles(mesh), Pose(), 10.0f, kHitDistance, 1, &hit), 0u);
    EXPECT_EQ(GeometryQuery::raycast(Vec3(0, 0, 0), Vec3(0, 1, 0), Geometry::Triangles(mesh), Pose(), 10.0f, kHitDistance | kHitMeshBothSides, 1,
                  &hit),
        1u);
    // Scaled by (2, 1, 1) and turned a quarter about y (local x onto world -z): the long side faces
    // +z at 1, the short one +x at 0.5.
    const Pose turned(Vec3(0, 0, 0), Quat(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    MeshScale wide;
    wide.scale = Vec3(2.0f, 1.0f, 1.0f);
    ASSERT_EQ(GeometryQuery::raycast(Vec3(0, 0, 5), Vec3(0, 0, -1), Geometry::Triangles(mesh, wide), turned, 10.0f, kHitDistance, 1, &hit), 1u);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    ASSERT_EQ(GeometryQuery::raycast(Vec3(5, 0, 0), Vec3(-1, 0, 0), Geometry::Triangles(mesh, wide), turned, 10.0f, kHitDistance, 1, &hit), 1u);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    const Bounds3 bounds = GeometryQuery::getWorldBounds(Geometry::Triangles(mesh, wide), turned, 1.0f);
    EXPECT_NEAR(bounds.maximum.z, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.x, 0.5f, 1e-5f);

    // The flip-normals flag reverses the windings: from above, the top face is then a back face and
    // the ray meets the bottom one.
    TriangleMeshDesc flipped = Triangles(kCubePoints, 8, kCubeTriangles, 12);
    flipped.flags = kTriangleMeshFlipNormals;
    TriangleMesh* inverted = cooking->createTriangleMesh(flipped, *physics);
    ASSERT_NE(inverted, nullptr);
    EXPECT_TRUE(inverted->getWindingsReversed());
    ASSERT_EQ(GeometryQuery::raycast(Vec3(0, 3, 0), Vec3(0, -1, 0), Geometry::Triangles(inverted), Pose(), 10.0f, kHitDistance, 1, &hit), 1u);
    EXPECT_NEAR(hit.distance, 3.5f, 1e-5f);
    inverted->release();
    mesh->release();

    // Refused: an index outside the vertices, a vertex not finite, no triangles, only degenerate
    // ones, and a degenerate one with cleaning off.
    const uint32_t outside[] = {0, 1, 8};
    const float notFinite[] = {0, 0, 0, 1, 0, 0, 0, INFINITY, 0};
    const uint32_t one[] = {0, 1, 2};
    const uint32_t degenerate[] = {0, 1, 1};
    CookingParams noCleaning = cooking->getParams();
    noCleaning.meshPreprocessFlags = kMeshPreprocessDisableCleanMesh;
    struct Case
    {
        TriangleMeshDesc desc;
        bool clean;
    } cases[] = {{Triangles(kCubePoints, 8, outside, 1), true}, {Triangles(notFinite, 3, one, 1), true},
        {Triangles(kCubePoints, 8, one, 0), true}, {Triangles(kCubePoints, 8, degenerate, 1), true},
        {Triangles(kCubePoints, 8, triangles.data(), 14), false}};
    const CookingParams cleaning = cooking->getParams();
    for (const Case& c : cases)
    {
        cooking->setParams(c.clean ? cleaning : noCleaning);
        errors.messages.clear();
        EXPECT_EQ(cooking->createTriangleMesh(c.desc, *physics), nullptr);
        EXPECT_EQ(errors.messages.size(), 1u);
    }
    cooking->setParams(cleaning);
}

TEST_F(PhysicsKitMeshes, BakedBytesRoundTripAndBadBytesGiveNoMesh)
{
    std::vector<Vec3> cube;
    for (int i = 0; i < 8; ++i)
        cube.emplace_back(kCubePoints[3 * i], kCubePoints[3 * i + 1], kCubePoints[3 * i + 2]);
    ByteStream hullBytes;
    CookingParams params = cooking->getParams();
    params.targetPlatform = 2;
    cooking->setParams(params);
    ASSERT_TRUE(cooking->cookConvexMesh(Hull(cube), hullBytes));
    EXPECT_EQ(hullBytes.bytes[7], 2u) << "the target platform is recorded";
    ConvexMesh* hull = createConvexMesh(*physics, hullBytes);
    ASSERT_NE(hull, nullptr);
    ASSERT_EQ(hull->getNbVertices(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::fabs(hull->getVertices()[i].x), 0.5f);
    hull->release();

    ByteStream meshBytes;
    ASSERT_TRUE(cooking->cookTriangleMesh(Triangles(kCubePoints, 8, kCubeTriangles, 12), meshBytes));
    TriangleMesh* direct = cooking->createTriangleMesh(Triangles(kCubePoints, 8, kCubeTriangles, 12), *physics);
    TriangleMesh* read = createTriangleMesh(*physics, meshBytes);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getNbTriangles(), direct->getNbTriangles());
    EXPECT_EQ(std::memcmp(read->getTriangles(), direct->getTriangles(), 36 * sizeof(uint32_t)), 0);
    EXPECT_EQ(std::memcmp(read->getVertices(), direct->getVertices(), 8 * sizeof(Vec3)), 0);
    read->release();
    direct->release();

    // Cut short, one byte too many, counts larger than the bytes, an index past the vertices, a
    // vertex that is not finite, the other kind, another magic.
    auto mutated = [&](auto change) {
        ByteStream s;
        s.bytes = meshBytes.bytes;
        change(s.bytes);
        return s;
    };
    auto u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    std::vector<ByteStream> bad = {
        mutated([](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }),
        mutated([](std::vector<uint8_t>& b) { b.push_back(0); }),
        mutated([&](std::vector<uint8_t>& b) { u32(b, 12, 100000); }),
        mutated([&](std::vector<uint8_t>& b) { u32(b, 16, 0xFFFFFFFFu); }),
        mutated([&](std::vector<uint8_t>& b) { u32(b, 20 + 8 * 12, 9); }),
        mutated([&](std::vector<uint8_t>& b) {
            const float nan = NAN;
            std::memcpy(b.data() + 20, &nan, 4);
        }),
        mutated([](std::vector<uint8_t>& b) { b[6] = 1; }),
        mutated([](std::vector<uint8_t>& b) { b[0] = 'X'; }),
        mutated([](std::vector<uint8_t>& b) { b.resize(10); }),
    };
    for (size_t i = 0; i < bad.size(); ++i)
    {
        errors.messages.clear();
        EXPECT_EQ(createTriangleMesh(*physics, bad[i]), nullptr) << "case " << i;
        EXPECT_EQ(errors.messages.size(), 1u) << "case " << i;
    }
    ByteStream flatHull = hullBytes;
    flatHull.position = 0;
    for (int i = 0; i < 8; ++i)
    {
        const float zero = 0.0f;
        std::memcpy(flatHull.bytes.data() + 20 + 12 * i + 4, &zero, 4); // every y to 0: a plane
    }
    EXPECT_EQ(createConvexMesh(*physics, flatHull), nullptr);
}

// Sweeps of a sphere against each geometry in closed form, against hand-computed answers.
TEST_F(PhysicsKitMeshes, SphereSweepsMeetHandComputedAnswers)
{
    TriangleMesh* cube = cooking->createTriangleMesh(Triangles(kCubePoints, 8, kCubeTriangles, 12), *physics);
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(kCubePoints[3 * i], kCubePoints[3 * i + 1], kCubePoints[3 * i + 2]);
    ConvexMesh* hull = cooking->createConvexMesh(Hull(corners), *physics);
    const int16_t flat[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    HeightFieldDesc fieldDesc;
    fieldDesc.rows = 3;
    fieldDesc.columns = 3;
    fieldDesc.samples = flat;
    HeightField* field = createHeightField(*physics, fieldDesc);
    ASSERT_TRUE(cube != nullptr && hull != nullptr && field != nullptr);

    const Geometry unitBox = Geometry::Box(Vec3(0.5f, 0.5f, 0.5f));
    struct Case
    {
        const char* what;
        Geometry geometry;
        Pose pose;
        Vec3 start, direction;
        float length, radius;
        float distance; // expected
        Vec3 normal;
        float tolerance;
    } cases[] = {
        // Down onto the top face: the shrunk particle of the particle queries (0.1 less 0.151 × 0.1).
        {"box face", unitBox, Pose(), Vec3(0, 2, 0), Vec3(0, -1, 0), 3.0151f, 0.0849f, 1.4151f, Vec3(0, 1, 0), 1e-5f},
        {"mesh face", Geometry::Triangles(cube), Pose(), Vec3(0, 2, 0), Vec3(0, -1, 0), 3.0151f, 0.0849f, 1.4151f, Vec3(0, 1, 0), 1e-5f},
        {"hull face", Geometry::Convex(hull), Pose(), Vec3(0, 2, 0), Vec3(0, -1, 0), 3.0151f, 0.0849f, 1.4151f, Vec3(0, 1, 0), 1e-4f},
        // Onto an edge: the sphere's centre passes 0.25 beside the edge at (0.5, 0.5).
        {"box edge", unitBox, Pose(), Vec3(0.75f, 2, 0), Vec3(0, -1, 0), 5.0f, 0.5f, 1.5f - std::sqrt(0.25f - 0.0625f), Vec3(0.5f, 0.8660254f, 0),
            1e-5f},
        {"mesh edge", Geometry::Triangles(cube), Pose(), Vec3(0.75f, 2, 0), Vec3(0, -1, 0), 5.0f, 0.5f, 1.5f - std::sqrt(0.25f - 0.0625f),
            Vec3(0.5f, 0.8660254f, 0), 1e-5f},
        {"sphere", Geometry::Sphere(1.0f), Pose(Vec3(0, 0, 3), Quat()), Vec3(0, 0, 0), Vec3(0, 0, 1), 5.0f, 0.5f, 1.5f, Vec3(0, 0, -1), 1e-5f},
        {"capsule side", Geometry::Capsule(0.5f, 1.0f), Pose(), Vec3(0.3f, 3, 0), Vec3(0, -1, 0), 5.0f, 0.25f, 2.25f, Vec3(0, 1, 0), 1e-5f},
        {"height field", Geometry::Terrain(field, 1.0f, 1.0f, 1.0f), Pose(), Vec3(0.7f, 1, 0.6f), Vec3(0, -1, 0), 2.0f, 0.2f, 0.8f,
            Vec3(0, 1, 0), 1e-5f},
        // Starting inside: the negative depth, the normal out of the nearest face.
        {"inside box", unitBox, Pose(), Vec3(0, 0.4f, 0), Vec3(1, 0, 0), 1.0f, 0.05f, -0.15f, Vec3(0, 1, 0), 1e-5f},
        {"overlapping mesh", Geometry::Triangles(cube), Pose(), Vec3(0, 0.55f, 0), Vec3(1, 0, 0), 1.0f, 0.1f, -0.05f, Vec3(0, 1, 0), 1e-5f},
        {"overlapping hull", Geometry::Convex(hull), Pose(), Vec3(0, 0.55f, 0), Vec3(1, 0, 0), 1.0f, 0.1f, -0.05f, Vec3(0, 1, 0), 1e-4f},
        // Exactly touching at the start.
        {"touching box", unitBox, Pose(), Vec3(0, 0.75f, 0), Vec3(1, 0, 0), 1.0f, 0.25f, 0.0f, Vec3(0, 1, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SweepHit hit;
        ASSERT_EQ(GeometryQuery::sweepSphere(c.start, c.radius, c.direction, c.length, c.geometry, c.pose, hit), 1u);
        EXPECT_NEAR(hit.distance, c.distance, c.tolerance);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3f);
    }
    SweepHit miss;
    EXPECT_EQ(GeometryQuery::sweepSphere(Vec3(0, 2, 0), 0.1f, Vec3(0, -1, 0), 1.3f, unitBox, Pose(), miss), 0u) << "too short";
    EXPECT_EQ(GeometryQuery::sweepSphere(Vec3(2, 2, 0), 0.1f, Vec3(0, -1, 0), 5.0f, Geometry::Triangles(cube), Pose(), miss), 0u) << "beside";
    cube->release();
    hull->release();
    field->release();
}

// The closed-form sweeps against the library's own convex sweep over a world holding the same
// shapes: distance and normal agree for rays in every direction.
TEST_F(PhysicsKitMeshes, SphereSweepsAgreeWithTheLibrarysSweepOverAWorld)
{
    TriangleMesh* cube = cooking->createTriangleMesh(Triangles(kCubePoints, 8, kCubeTriangles, 12), *physics);
    ASSERT_NE(cube, nullptr);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    box.setMargin(0.0f); // sharp edges, as the kit's box
    btSphereShape ball(0.75f);
    btTriangleIndexVertexArray array(12, const_cast<int*>(reinterpret_cast<const int*>(kCubeTriangles)), 12, 8,
        const_cast<float*>(kCubePoints), 12);
    btBvhTriangleMeshShape meshShape(&array, true);
    struct Placed
    {
        btCollisionShape* library;
        Geometry kit;
        Vec3 position;
    } placed[] = {{&box, Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), Vec3(-3, 0, 0)}, {&ball, Geometry::Sphere(0.75f), Vec3(0, 0, 0)},
        {&meshShape, Geometry::Triangles(cube), Vec3(3, 0, 0)}};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Placed& p : placed)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(p.library);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.position.x, p.position.y, p.position.z)));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    const float radius = 0.2f;
    btSphereShape cast(radius);
    uint32_t seed = 3;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int compared = 0;
    for (int i = 0; i < 300; ++i)
    {
        const Placed& target = placed[i % 3];
        const Vec3 aim = target.position + Vec3(random(-0.4f, 0.4f), random(-0.4f, 0.4f), random(-0.4f, 0.4f));
        const Vec3 from = target.position + Vec3(random(-1, 1), random(-1, 1), random(-1, 1)) * 1.0f + Vec3(0, 2.5f, 0);
        const Vec3 direction = (aim - from) * (1.0f / (aim - from).Length());
        const float length = 6.0f;
        btCollisionWorld::ClosestConvexResultCallback result(btVector3(from.x, from.y, from.z), btVector3(0, 0, 0));
        btTransform start(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z));
        btTransform end(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z) + btVector3(direction.x, direction.y, direction.z) * length);
        world.convexSweepTest(&cast, start, end, result, 0.0f);
        SweepHit best;
        bool hitAny = false;
        for (const Placed& p : placed)
        {
            SweepHit hit;
            if (GeometryQuery::sweepSphere(from, radius, direction, length, p.kit, Pose(p.position, Quat()), hit) == 1 &&
                (!hitAny || hit.distance < best.distance))
            {
                best = hit;
                hitAny = true;
            }
        }
        ASSERT_EQ(hitAny, result.hasHit()) << i;
        if (!hitAny || best.distance <= 0.0f)
            continue;
        ++compared;
        EXPECT_NEAR(best.distance, result.m_closestHitFraction * length, 2e-3f) << i << " on " << i % 3;
        // Near a mesh's edges the library's triangle cast takes its normal from the last step of
        // its iteration, a few degrees from the contact's own.
        const btVector3 n = result.m_hitNormalWorld.normalized();
        EXPECT_GT(best.normal.x * n.x() + best.normal.y * n.y() + best.normal.z * n.z(), i % 3 == 2 ? 0.99f : 0.999f) << i << " on " << i % 3;
    }
    EXPECT_GT(compared, 250);
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
    cube->release();
}

// A unit box dropped on a static triangle-mesh floor comes to rest on it; the mesh lives while a
// shape holds it after its creator let it go.
TEST_F(PhysicsKitMeshes, ABoxRestsOnATriangleMeshFloor)
{
    const float floorPoints[] = {-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5};
    const uint32_t floorTriangles[] = {0, 2, 1, 0, 3, 2};
    TriangleMesh* floor = cooking->createTriangleMesh(Triangles(floorPoints, 4, floorTriangles, 2), *physics);
    ASSERT_NE(floor, nullptr);
    Material* material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    struct Dispatcher final : CpuDispatcher
    {
        void submitTask(BaseTask& task) override
        {
            task.run();
            task.release();
        }
        uint32_t getWorkerCount() const override { return 1; }
    } dispatcher;
    SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = Vec3(0, -9.81f, 0);
    desc.cpuDispatcher = &dispatcher;
    desc.filterShader = [](uint32_t, FilterData, uint32_t, FilterData, uint16_t& flags, const void*, uint32_t) -> uint16_t {
        flags = kPairSolveContact | kPairDetectDiscreteContact;
        return kFilterDefault;
    };
    Scene* scene = physics->createScene(desc);
    RigidStatic* ground = physics->createRigidStatic(Pose());
    ground->createShape(Geometry::Triangles(floor), &material, 1, kShapeSimulation | kShapeSceneQuery);
    scene->addActor(*ground);
    floor->release();
    EXPECT_EQ(floor->getReferenceCount(), 1u) << "the shape's";
    RigidDynamic* box = physics->createRigidDynamic(Pose(Vec3(0, 1.5f, 0), Quat()));
    box->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    box->setMassSpaceInertiaTensor(Vec3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f));
    scene->addActor(*box);
    for (int i = 0; i < 180; ++i)
    {
        ASSERT_TRUE(scene->simulate(1.0f / 60.0f));
        ASSERT_TRUE(scene->fetchResults(true));
    }
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.03f);
    box->release();
    ground->release();
    EXPECT_EQ(getNbLiveMeshes(), 0u);
    scene->release();
    material->release();
}
} // namespace
