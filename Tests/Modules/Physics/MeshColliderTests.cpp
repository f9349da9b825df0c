// Mesh colliders and cooking, and the physics module interface: shared and private kit meshes
// under scale, skew and mirroring, the non-convex and trigger rules, readable and non-accessible
// meshes, the vertex merge, a zero scale, the memory stream's growth, the source triangle of a
// raycast hit, baked bytes both ways, the stored form, and the interface's descriptions, children,
// body state and slot order.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SceneQueries.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace PhysicsTest;

namespace
{
// Gives ObjectTransferVia the type name for the stored form. The string equals the one
// VersionTwoMeshCollider returns, so the old image and the current collider go under one name.
struct MeshColliderTypeName
{
    static constexpr const char* kTypeName = "MeshCollider";
};

// A mesh collider as version 2 stored it: the inflate flag in place of the cooking options.
struct VersionTwoMeshCollider
{
    // Both flags are true so that the read leaves a trace: convex comes back as itself, and
    // inflate as the extra bit that turns the default cooking options 14 into 15.
    bool convex = true;
    bool inflate = true;
    // Below the allowed range on purpose: after the read the collider must hold kMinSkinWidth, not
    // -1.
    float skinWidth = -1.0f;
    static const char* GetTypeString() { return "MeshCollider"; }
    template<class T>
    void Transfer(T& t)
    {
        // The version, the field names and the order of these transfers are the stored layout that
        // the collider has to recognise. Align follows each bool so that the next field starts on
        // an aligned offset.
        t.SetVersion(2);
        t.Transfer(convex, "m_Convex");
        t.Align();
        t.Transfer(inflate, "m_InflateMesh");
        t.Align();
        t.Transfer(skinWidth, "m_SkinWidth");
    }
};

// The unit cube: 8 corners, 12 outward triangles.
const Vector3f kCube[] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f), Vector3f(-0.5f, 0.5f, -0.5f),
    Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0.5f, -0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-0.5f, 0.5f, 0.5f)};
// Two triangles a face, in the order -Z, +Z, -Y, +Y, +X, -X. The raycast test depends on this
// order: the top face is triangles 6 and 7, which begin at index 18.
const uint32_t kCubeTriangles[] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

// Adds to the physics fixture what mesh colliders need: the two mesh messages, the class's own
// initialisation and a PhysicsModule installed as the global interface. The message IDs and the
// interface are process-wide, so both are saved and put back for the tests that follow.
class MeshColliderTest : public PhysicsFixture
{
public:
    void RegisterFixtureTypes(TypeManager& manager) override
    {
        PhysicsFixture::RegisterFixtureTypes(manager);
        for (MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshDelete})
        {
            // The ID is saved before the registry gets the message. The order of the list above
            // fixes the places: 0 is kDidModifyMesh and 1 is kDidModifyMeshDelete, and TearDown
            // reads them by these numbers.
            m_SavedMeshMessages.push_back(message->messageID);
            m_Registry.Add(message);
        }
    }
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        // The class is initialised before the handler resolves its callbacks; keep the two calls
        // in this order.
        MeshCollider::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        // The old interface must be read before it is replaced. m_Module is a member of the
        // fixture, so a global still pointing at it after the test would point at a destroyed
        // object.
        m_PreviousPhysics = GetIPhysics();
        SetIPhysics(&m_Module);
    }
    void TearDown() override
    {
        // The base goes first, so that whatever it destroys still finds the module installed and
        // the message IDs of this test. Only then are the saved values put back.
        PhysicsFixture::TearDown();
        SetIPhysics(m_PreviousPhysics);
        kDidModifyMesh.messageID = m_SavedMeshMessages[0];
        kDidModifyMeshDelete.messageID = m_SavedMeshMessages[1];
    }

    // A mesh of the vertices and triangles (one sub-mesh), readable.
    Mesh* MakeMesh(const char* name, const Vector3f* vertices, uint32_t vertexCount, const uint32_t* triangles, uint32_t indexCount)
    {
        Mesh* mesh = Make<Mesh>(ClassType::Mesh);
        mesh->SetName(name);
        // The vertices go in before the indices that name them. The counts are elements, not
        // bytes, and indexCount is three for each triangle.
        mesh->SetVertices(vertices, vertexCount);
        mesh->SetIndices(triangles, indexCount, false, 0, kPrimitiveTriangles, 0);
        return mesh;
    }
    Mesh* Cube(const char* name = "Cube") { return MakeMesh(name, kCube, 8, kCubeTriangles, 36); }
    // The convex flag is set before the mesh, because assigning the mesh on an active object makes
    // the shape at once and the flag decides its kind. A null mesh becomes instance ID 0. Tests
    // that need other cooking options build the collider by hand on an inactive object instead.
    MeshCollider* AddMeshCollider(GameObject& go, Mesh* mesh, bool convex = false)
    {
        MeshCollider* collider = AddCollider<MeshCollider>(go, ClassType::MeshCollider);
        collider->SetConvex(convex);
        collider->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        return collider;
    }
    // Reads through the shape without a check, so a caller must first have made sure that the
    // collider has one.
    static PhysicsKit::MeshScale ScaleOf(const MeshCollider& c) { return c.GetShape()->getGeometry().meshScale; }

    PhysicsModule m_Module;
    IPhysics* m_PreviousPhysics = nullptr;
    // The message IDs from before registration, in the order in which RegisterFixtureTypes walks
    // the messages.
    std::vector<int32_t> m_SavedMeshMessages;
};

// One cube serves every collider here, so the shared flag tells whether a collider took the kit
// mesh that belongs to the mesh or cooked its own. Three parts follow: the table of scales and
// options, a skewed child, and the same skew with an unreadable mesh.
TEST_F(MeshColliderTest, SharedKitMeshesUnderAxisScalesPrivateOnesUnderSkewMirrorsAndOptions)
{
    Mesh* cube = Cube();
    struct Case
    {
        const char* name;
        Vector3f scale;
        bool convex;
        int32_t options;
        // What UsesSharedKitMesh must return. Sharing holds while the geometry's own scale can
        // express the transform and the options are the defaults; inflation or mirroring ends it.
        bool shared;
        // The scale expected on the geometry. A shared mesh carries the object's scale there, such
        // as (2, 1, 1); a private one expects (1, 1, 1) even when the object is mirrored with -1.
        Vector3f meshScale;
    } cases[] = {
        {"unit", Vector3f(1, 1, 1), false, kCookingDefaultOptions, true, Vector3f(1, 1, 1)},
        {"stretched", Vector3f(2, 1, 1), false, kCookingDefaultOptions, true, Vector3f(2, 1, 1)},
        {"convex stretched", Vector3f(2, 1, 1), true, kCookingDefaultOptions, true, Vector3f(2, 1, 1)},
        {"inflated", Vector3f(1, 1, 1), true, kCookingDefaultOptions | kCookingInflateConvexHull, false, Vector3f(1, 1, 1)},
        {"mirrored", Vector3f(-1, 1, 1), false, kCookingDefaultOptions, false, Vector3f(1, 1, 1)},
    };
    std::vector<MeshCollider*> made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made inactive, so that the convex flag, the options and the mesh are all in place when
        // Activate brings the collider to life. The shape is therefore judged for the full set of
        // settings.
        GameObject* go = MakeObject(c.name, Vector3f(0, 0, 0), c.scale, false);
        MeshCollider* collider = AddCollider<MeshCollider>(*go, ClassType::MeshCollider);
        collider->SetConvex(c.convex);
        collider->SetCookingOptions(c.options);
        collider->SetSharedMesh(cube->GetInstanceID());
        go->Activate();
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_EQ(collider->UsesSharedKitMesh(), c.shared);
        EXPECT_EQ(collider->GetShape()->getGeometryType(), c.convex ? PhysicsKit::kGeometryConvexMesh : PhysicsKit::kGeometryTriangleMesh);
        ExpectVectorNear(FromKitVec(ScaleOf(*collider).scale), c.meshScale, 0.0f, "mesh scale");
        // Kept in the order of the cases: the checks after the loop use index 3 for the inflated
        // hull and index 4 for the mirrored mesh.
        made.push_back(collider);
    }
    // The mirrored one cooks with flipped normals; the inflated hull is the skin width larger.
    ASSERT_EQ(made.size(), std::size(cases));
    EXPECT_TRUE(made[4]->GetShape()->getGeometry().triangleMesh->getWindingsReversed());
    // The cube's top at 0.5 plus a skin width of 0.01 gives 0.51.
    EXPECT_NEAR(made[3]->GetShape()->getGeometry().convexMesh->getLocalBounds().maximum.y, 0.51f, 1e-5f);

    // Under a parent turned 45° with a non-uniform scale the collider is skewed: a private cook,
    // which an unreadable mesh refuses.
    GameObject* parent = MakeObject("Parent", Vector3f(0, 0, 0), Vector3f(1, 3, 1));
    // The components are sin 22.5° and cos 22.5°, which is a turn of 45° about Z.
    parent->QueryTransform()->SetRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    GameObject* child = MakeObject("Skewed");
    child->QueryTransform()->SetParent(parent->QueryTransform());
    // Set after the parenting, so that it counts from the parent. The child turns back by 45°,
    // which leaves the parent's stretch of 3 lying along a diagonal: the XY part of its world
    // matrix is 2 on the diagonal and -1 beside it. No scale along the mesh's own axes gives that,
    // so the shared mesh cannot be used.
    child->QueryTransform()->SetLocalRotation(Quaternionf(0.0f, 0.0f, -0.38268343f, 0.92387953f));
    MeshCollider* skewed = AddMeshCollider(*child, cube);
    ASSERT_NE(skewed->GetShape(), nullptr);
    EXPECT_FALSE(skewed->UsesSharedKitMesh());
    Mesh* locked = Cube("Locked");
    // Must come before the collider is added: the refusal depends on the mesh being unreadable
    // when the private cook is asked for. With a plain transform the shared mesh would do.
    locked->SetIsReadable(false);
    LogCapture log;
    // A second collider on the same skewed child, so the only difference from the one above is the
    // mesh's readable flag.
    MeshCollider* refused = AddMeshCollider(*child, locked);
    EXPECT_EQ(refused->GetShape(), nullptr);
    EXPECT_EQ(log.Count("This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform."), 1u);
}

TEST_F(MeshColliderTest, NonConvexOnAMovingBodyWarnsAtTheNextStepAndConcaveTriggersAreRefused)
{
    Mesh* cube = Cube("Rock");
    GameObject* go = MakeObject("Boulder");
    // A fake body, whose kinematic flag the test writes directly. The real Rigidbody is covered in
    // PhysicsModuleTest.
    FakeBody* body = AddBody(*go);
    MeshCollider* collider = AddMeshCollider(*go, cube);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // Having no shape does not cut the collider off from the body: it stays in the body's list, so
    // it can still be made when the body changes.
    EXPECT_TRUE(collider->bodyLink.IsInList());
    LogCapture log;
    // The warning is held back when the collider is refused and written by the next step. The
    // capture starts after the refusal, so the one entry counted below comes from this call.
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
        "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Ondrel 5.\nIf you want to use a non-convex mesh either "
        "make the Rigidbody kinematic or remove the Rigidbody component. Scene hierarchy path \"Boulder\", Mesh asset path \"\" Mesh name \"Rock\"");
    EXPECT_EQ(log.Entries()[0].mode, 256);
    body->kinematic = true;
    // Writing the fake body's flag tells nobody, so the test re-makes the collider itself. A
    // kinematic body may carry a triangle mesh, and the shape now appears.
    collider->Create(nullptr);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometryType(), PhysicsKit::kGeometryTriangleMesh);

    log.Clear();
    // The rule holds from both sides: a concave collider cannot become a trigger, and a trigger
    // cannot become concave. Each refused call leaves the old value and logs once, which gives the
    // two messages counted at the end.
    collider->SetIsTrigger(true);
    EXPECT_FALSE(collider->GetIsTrigger());
    collider->SetConvex(true);
    collider->SetIsTrigger(true);
    EXPECT_TRUE(collider->GetIsTrigger());
    collider->SetConvex(false);
    EXPECT_TRUE(collider->GetConvex());
    EXPECT_EQ(log.Count("Triggers on concave MeshColliders are not supported"), 2u);
}

TEST_F(MeshColliderTest, VerticesMergeByBitPatternsNonAccessibleMeshesAndAZeroScaleAreReported)
{
    // The cube's corners twice over: merged to 8 when the options clear the skip-merge bit (the
    // default options 14 set it).
    std::vector<Vector3f> doubled(kCube, kCube + 8);
    // Vertices 8 to 15 repeat 0 to 7 bit for bit, so vertex i and vertex i + 8 are one corner to
    // the merge.
    doubled.insert(doubled.end(), kCube, kCube + 8);
    std::vector<uint32_t> triangles(kCubeTriangles, kCubeTriangles + 36);
    // Steps over six indices, one face at a time, and changes the first corner of each face: index
    // 0 goes from 0 to 8, index 6 from 4 to 12. The triangles then mix both copies, and the cube
    // only holds together if the merge also renumbers them.
    for (uint32_t i = 0; i < 36; i += 6)
        triangles[i] += 8; // some triangles name the second copies
    Mesh* twice = MakeMesh("Twice", doubled.data(), 16, triangles.data(), 36);
    GameObject* merge = MakeObject("Merged", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    MeshCollider* merged = AddCollider<MeshCollider>(*merge, ClassType::MeshCollider);
    // The options differ from the defaults, so the collider has to cook privately, as the check on
    // UsesSharedKitMesh shows.
    merged->SetCookingOptions(kCookingDefaultOptions & ~kCookingSkipVertexMerge);
    merged->SetSharedMesh(twice->GetInstanceID());
    merge->Activate();
    ASSERT_NE(merged->GetShape(), nullptr);
    EXPECT_FALSE(merged->UsesSharedKitMesh());
    EXPECT_EQ(merged->GetShape()->getGeometry().triangleMesh->getNbVertices(), 8u);
    // The same mesh with the default options as a contrast: all 16 vertices stay, even 11, 13, 14
    // and 15, which no triangle names.
    MeshCollider* kept = AddMeshCollider(*MakeObject("Kept"), twice);
    ASSERT_NE(kept->GetShape(), nullptr);
    EXPECT_EQ(kept->GetShape()->getGeometry().triangleMesh->getNbVertices(), 16u);

    // Vertex data no longer on the CPU.
    Mesh* gone = Cube("Gone");
    // Frees only the vertex bytes; the mesh object and its instance ID stay valid. The collider
    // therefore finds the mesh and has to notice for itself that there is nothing to cook from.
    gone->GetWritableSharedData().m_VertexData.FreeData();
    LogCapture log;
    MeshCollider* none = AddMeshCollider(*MakeObject("Empty"), gone);
    EXPECT_EQ(none->GetShape(), nullptr);
    EXPECT_EQ(log.Count("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. , Mesh asset path \"\" Mesh "
                        "name \"Gone\""),
        1u);

    // A flat mesh has no hull: the cook's failure names the mesh.
    const Vector3f flat[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const uint32_t quad[] = {0, 2, 1, 1, 2, 3};
    log.Clear();
    MeshCollider* plate = AddMeshCollider(*MakeObject("Plate"), MakeMesh("Plate", flat, 4, quad, 6), true);
    EXPECT_EQ(plate->GetShape(), nullptr);
    EXPECT_EQ(log.Count("Failed to create Convex Mesh from source mesh \"Plate\". Source mesh is likely have too many smooth surface regions. "
                        "Please reduce the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin "
                        "Width sufficiently for this mesh."),
        1u);

    // A zero scale keeps the shape as it was, with the warning.
    log.Clear();
    // The new scale reaches the collider at Sync, not here, so the warning is counted after it.
    // The shape was made at scale 1 and must still show 1.
    merged->GetGameObject()->QueryTransform()->SetLocalScale(Vector3f(0, 0, 0));
    Sync();
    EXPECT_EQ(log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u);
    ExpectVectorNear(FromKitVec(ScaleOf(*merged).scale), Vector3f(1, 1, 1), 0.0f, "unchanged scale");
}

TEST_F(MeshColliderTest, RaycastsOnATriangleMeshGiveTheSourceTriangle)
{
    // Two degenerate triangles first (cleaned away), corners twice over (merged, with the
    // skip-merge bit cleared): the hit on the top face still names its source triangle, the
    // cube's seventh or eighth after the two.
    std::vector<Vector3f> vertices(kCube, kCube + 8);
    vertices.insert(vertices.end(), kCube, kCube + 8);
    // The first triangle repeats a corner and the second is a single point, so neither has an
    // area. They exist to shift the numbering: after cleaning, the cube's triangle 6 is no longer
    // at the place it has in the source list.
    std::vector<uint32_t> triangles = {0, 0, 1, 9, 9, 9};
    // Index 18 starts the top face, so from there on the triangles name the second copies, such as
    // 10 in place of 2. The list ends up with 6 + 36 = 42 indices, or 14 triangles.
    for (uint32_t i = 0; i < 36; ++i)
        triangles.push_back(kCubeTriangles[i] + (i >= 18 ? 8u : 0u));
    Mesh* mesh = MakeMesh("Marked", vertices.data(), 16, triangles.data(), static_cast<uint32_t>(triangles.size()));
    GameObject* target = MakeObject("Target", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    MeshCollider* collider = AddCollider<MeshCollider>(*target, ClassType::MeshCollider);
    collider->SetCookingOptions(kCookingDefaultOptions & ~kCookingSkipVertexMerge);
    collider->SetSharedMesh(mesh->GetInstanceID());
    target->Activate();
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometry().triangleMesh->getNbVertices(), 8u);
    RaycastHit hit;
    // Starts at y = 5 and meets the top at 0.5, hence the distance 4.5. The point (0.1, 0.2) lies
    // off the diagonal x + z = 0 that the two top triangles share, so the ray does not strike
    // their common edge.
    ASSERT_TRUE(m_Manager->GetSceneQueries().Raycast(Ray(Vector3f(0.1f, 5.0f, 0.2f), Vector3f(0, -1, 0)), hit, 0xFFFFFFFFu, 0, 100.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    // Triangles 6 and 7 of the cube plus the two degenerate ones in front. An index into the
    // cleaned mesh would be too low.
    EXPECT_TRUE(hit.faceIndex == 8 || hit.faceIndex == 9) << hit.faceIndex;
}

TEST_F(MeshColliderTest, MemoryStreamsGrowAsDesignedAndRefuseToPassFourGibibytes)
{
    MemoryStream stream(kMemTempAlloc);
    std::vector<uint8_t> bytes(5000, 7);
    EXPECT_EQ(stream.write(bytes.data(), 5000), 5000u);
    // A single large write leaves room for twice its size, while the 10 bytes written below get a
    // block of 4,096.
    EXPECT_EQ(stream.GetCapacity(), 10000u);
    MemoryStream small(kMemTempAlloc);
    EXPECT_EQ(small.write(bytes.data(), 10), 10u);
    EXPECT_EQ(small.GetCapacity(), 4096u);
    // 10 + 4,086 is exactly 4,096, so the block is full but not exceeded. This pins down that
    // growth already happens when the two are equal.
    EXPECT_EQ(small.write(bytes.data(), 4086), 4086u);
    EXPECT_EQ(small.GetCapacity(), 8192u) << "size reached the capacity: one more step of 4,096";
    uint8_t out[16];
    // Reading starts at the beginning although 4,096 bytes have just been written, so writes do
    // not move the read position.
    EXPECT_EQ(small.read(out, 16), 16u);
    // Built over existing bytes with a size of 5. A read past the end gives what is left and
    // reports that count, and the next one gives 0.
    MemoryStream tail(bytes.data(), 5, kMemTempAlloc);
    EXPECT_EQ(tail.read(out, 16), 5u);
    EXPECT_EQ(tail.read(out, 16), 0u);

    // A stream said to hold nearly 4 GiB (over bytes it does not own): a write past the limit is
    // refused before anything is touched.
    MemoryStream huge(bytes.data(), MemoryStream::kLargestSize - 10, kMemTempAlloc);
    LogCapture log;
    // Ten bytes remain and twenty are asked for. The whole write is refused rather than cut to
    // ten: it returns 0 and the size stays as it was.
    EXPECT_EQ(huge.write(bytes.data(), 20), 0u);
    EXPECT_EQ(huge.GetSize(), MemoryStream::kLargestSize - 10);
    EXPECT_EQ(log.CountContaining("would take the stream past 4 GiB"), 1u);
}

TEST_F(MeshColliderTest, BakedBytesRoundTripThroughTheModuleAndBadBuffersGiveNull)
{
    Mesh* cube = Cube();
    dynamic_array<uint8_t> hull(kMemTempAlloc), triangles(kMemTempAlloc);
    // The first flag picks hull or triangle mesh and the second is the platform flag. The two
    // calls differ in both, so the target byte checked below can be compared between them.
    m_Module.CookMeshToBytes(*cube, true, kCookingDefaultOptions, true, hull);
    m_Module.CookMeshToBytes(*cube, false, kCookingDefaultOptions, false, triangles);
    // Makes sure that byte 7 can be read below, and that the 12 bytes offered near the end really
    // are a shortened buffer.
    ASSERT_GT(hull.size(), 20u);
    ASSERT_GT(triangles.size(), 20u);
    EXPECT_EQ(hull[7], 2u) << "the platform flag cooks for target 2";
    EXPECT_EQ(triangles[7], 0u);
    // The cooker is shared, so a target left over from the hull's cook would carry on into later
    // cooks.
    EXPECT_EQ(GetPhysicsKitCooking()->getParams().targetPlatform, 3) << "the cooker's parameters are put back";

    void* convex = m_Module.CreateMeshFromBakedBytes(true, hull.data(), hull.size());
    void* mesh = m_Module.CreateMeshFromBakedBytes(false, triangles.data(), triangles.size());
    ASSERT_NE(convex, nullptr);
    ASSERT_NE(mesh, nullptr);
    // The module returns an opaque handle, and KitMeshOfHandle gives the kit mesh behind it. The
    // cast has to match the convex flag that was passed when the handle was made.
    const PhysicsKit::ConvexMesh* readHull = static_cast<PhysicsKit::ConvexMesh*>(KitMeshOfHandle(convex));
    const PhysicsKit::TriangleMesh* readMesh = static_cast<PhysicsKit::TriangleMesh*>(KitMeshOfHandle(mesh));
    EXPECT_EQ(readHull->getNbVertices(), 8u);
    ASSERT_EQ(readMesh->getNbTriangles(), 12u);
    // Compares the raw 32-bit indices, so order, winding and index width must all survive. This
    // works because the cube has no degenerate triangles and its vertices are not merged.
    EXPECT_EQ(std::memcmp(readMesh->getTriangles(), kCubeTriangles, sizeof(kCubeTriangles)), 0);
    // The caller owns both handles and gives each back through the function for its kind.
    m_Module.ReleaseConvexMesh(convex);
    m_Module.ReleaseTriangleMesh(mesh);

    LogCapture log;
    // Two bad buffers, a null pointer with a length and baked data cut to 12 bytes. Each must give
    // null and exactly one log entry.
    EXPECT_EQ(m_Module.CreateMeshFromBakedBytes(false, nullptr, 100), nullptr);
    EXPECT_EQ(m_Module.CreateMeshFromBakedBytes(false, triangles.data(), 12), nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(MeshColliderTest, StoredFormReadsVersionTwoAndClampsTheSkinWidth)
{
    GameObject* go = MakeObject("Stored", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    MeshCollider* collider = AddCollider<MeshCollider>(*go, ClassType::MeshCollider);
    VersionTwoMeshCollider old;
    StoredObject image = Store(old);
    // The wrapper lets the collider be read from the type tree of the old struct, so the read has
    // to go by the stored version and not by the collider's present fields.
    ObjectTransferVia<MeshColliderTypeName> via{collider};
    CheckedRead(image.tree, image.bytes, via);
    EXPECT_EQ(collider->GetCookingOptions(), 15);
    EXPECT_TRUE(collider->GetConvex());
    EXPECT_EQ(collider->GetSkinWidth(), MeshCollider::kMinSkinWidth);

    Mesh* cube = Cube();
    collider->SetSharedMesh(cube->GetInstanceID());
    // The other end of the range: the setter clamps the largest float to kMaxSkinWidth, as the
    // read clamped -1 to the minimum.
    collider->SetSkinWidth(std::numeric_limits<float>::max());
    EXPECT_EQ(collider->GetSkinWidth(), MeshCollider::kMaxSkinWidth);
    // A fresh collider whose options, mesh and convex flag were not set by the test, so the values
    // checked below come from the image.
    MeshCollider* copy = AddCollider<MeshCollider>(*go, ClassType::MeshCollider);
    ObjectTransferVia<MeshColliderTypeName> from{collider};
    StoredObject current = Store(from);
    ObjectTransferVia<MeshColliderTypeName> to{copy};
    CheckedRead(current.tree, current.bytes, to);
    EXPECT_EQ(copy->GetCookingOptions(), 15);
    EXPECT_EQ(copy->GetMeshInstanceID(), cube->GetInstanceID());
    EXPECT_TRUE(copy->GetConvex());

    // Reset takes the mesh filter's mesh (a real filter: the object-model fixture's class of that
    // name makes recording components).
    GameObject* shown = MakeObject("Shown");
    MeshFilter* filter = static_cast<MeshFilter*>(MeshFilter::Produce(kMemBaseObject, kCreateObjectDefault));
    // The filter comes straight from Produce, so the test gives it an instance ID and enters it in
    // m_Owned itself before attaching it.
    Object::AllocateAndAssignInstanceID(filter);
    m_Owned.push_back(filter->GetInstanceID());
    shown->AddComponentInternal(filter);
    filter->SetMesh(cube);
    MeshCollider* fromFilter = AddCollider<MeshCollider>(*shown, ClassType::MeshCollider);
    fromFilter->Reset(); // now on its game object
    EXPECT_EQ(fromFilter->GetMeshInstanceID(), cube->GetInstanceID());
    EXPECT_NE(fromFilter->GetShape(), nullptr);
}

// ---- the module interface ----------------------------------------------------------------------

class PhysicsModuleTest : public MeshColliderTest
{
public:
    // Replaces the fixture's body class with the real Rigidbody, so that the tests below run the
    // body's own reactions, such as re-making colliders when it turns kinematic.
    ObjectFactory BodyFactory() const override { return &Rigidbody::Produce; }
};

TEST_F(PhysicsModuleTest, DescriptionsFollowEachColliderKind)
{
    GameObject* go = MakeObject("Described", Vector3f(1, 2, 3), Vector3f(1, -3, 2));
    SphereCollider* sphere = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
    // Size is a diameter made from absolute values and the largest axis scale: 2 × 0.5 × 3 = 3 on
    // each axis, although both the radius and the Y scale are negative.
    sphere->SetRadius(-0.5f);
    // One description is reused for all the colliders, so each successful call must overwrite what
    // the last one left.
    ColliderDescription d;
    ASSERT_TRUE(m_Module.GetColliderDescription(*sphere, d));
    EXPECT_EQ(d.kind, ColliderDescription::kSphere);
    ExpectVectorNear(d.size, Vector3f(3, 3, 3), 1e-6f, "sphere size");
    EXPECT_EQ(d.mesh, nullptr);

    GameObject* plain = MakeObject("Plain", Vector3f(0, 1, 0));
    // Without a mesh there is nothing to describe, so the call returns false. The next collider,
    // on the same object, differs only in having one.
    MeshCollider* meshless = AddMeshCollider(*plain, nullptr);
    EXPECT_FALSE(m_Module.GetColliderDescription(*meshless, d));
    Mesh* cube = Cube();
    MeshCollider* meshed = AddMeshCollider(*plain, cube);
    ASSERT_TRUE(m_Module.GetColliderDescription(*meshed, d));
    EXPECT_EQ(d.kind, ColliderDescription::kMesh);
    EXPECT_EQ(d.mesh, cube);
    EXPECT_FALSE(m_Module.GetColliderDescription(*go, d)) << "not a collider";

    BoxCollider* box = AddBox(*plain, Vector3f(2, 4, 6));
    // The description is in world space: the object at y = 1 plus the local centre at y = 1 gives
    // 2.
    box->SetCenter(Vector3f(0, 1, 0));
    ASSERT_TRUE(m_Module.GetColliderDescription(*box, d));
    EXPECT_EQ(d.kind, ColliderDescription::kBox);
    ExpectVectorNear(d.center, Vector3f(0, 2, 0), 1e-6f, "box centre");
    ExpectVectorNear(d.size, Vector3f(2, 4, 6), 1e-6f, "box size");

    // The capsule's axis: +X for direction 0, +Z for 2, none for anything else.
    struct Case
    {
        int direction;
        Vector3f axis;
    } cases[] = {{0, Vector3f(1, 0, 0)}, {1, Vector3f(0, 1, 0)}, {2, Vector3f(0, 0, 1)}, {7, Vector3f(0, 1, 0)}};
    for (const Case& c : cases)
    {
        CapsuleCollider* capsule = AddCollider<CapsuleCollider>(*plain, ClassType::CapsuleCollider);
        capsule->SetHeight(2.0f);
        capsule->SetDirection(c.direction);
        ASSERT_TRUE(m_Module.GetColliderDescription(*capsule, d));
        EXPECT_EQ(d.kind, ColliderDescription::kCapsule);
        // The size stays in the capsule's own frame with its length along Y, (1, 2, 1) for each
        // direction. Only the rotation tells where the capsule points, so the test turns the Y
        // axis by it.
        ExpectVectorNear(RotateVectorByQuat(d.rotation, Vector3f(0, 1, 0)), c.axis, 1e-6f, "capsule axis");
        ExpectVectorNear(d.size, Vector3f(1, 2, 1), 1e-6f, "capsule size");
    }
}

TEST_F(PhysicsModuleTest, ChildrenBodyStateAndTheSettingsTrio)
{
    GameObject* root = MakeObject("Root");
    BoxCollider* a = AddBox(*root);
    GameObject* child = MakeObject("Child");
    child->QueryTransform()->SetParent(root->QueryTransform());
    BoxCollider* b = AddBox(*child);
    BoxCollider* c = AddBox(*child);
    // b stays attached but disabled; it is what separates the two counts below, 2 without it and 3
    // with it.
    b->SetEnabled(false);
    dynamic_array<Collider*> found(kMemTempAlloc);
    found.push_back(nullptr); // an entry from before the call is tested too
    m_Module.GetCollidersInChildren(*root, false, false, found);
    ASSERT_EQ(found.size(), 2u);
    // Either order is accepted, because the call is not held to one.
    EXPECT_TRUE((found[0] == a && found[1] == c) || (found[0] == c && found[1] == a));
    found.clear();
    // The second flag now lets disabled colliders in, so b joins a and c.
    m_Module.GetCollidersInChildren(*root, false, true, found);
    EXPECT_EQ(found.size(), 3u);

    GameObject* moved = MakeObject("Moved");
    AddBox(*moved);
    Rigidbody* body = Make<Rigidbody>(ClassType::Rigidbody);
    body->Reset();
    moved->AddComponentInternal(body);
    body->SetIsKinematic(true);
    RigidbodyState state;
    state.position = Vector3f(1, 2, 3);
    // A turn of 90° about Y.
    state.rotation = Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    m_Module.SetRigidbodyState(*body, state);
    RigidbodyState read;
    m_Module.GetRigidbodyState(*body, read);
    ExpectVectorNear(read.position, state.position, 1e-5f, "position");
    // q and -q are the same rotation, so the absolute value of the dot product is compared with 1
    // rather than the components.
    EXPECT_NEAR(std::fabs(Dot(read.rotation, state.rotation)), 1.0f, 1e-5f);
    EXPECT_TRUE(m_Module.IsRigidbodyKinematic(*body));
    ExpectVectorNear(m_Module.GetGravity(), Vector3f(0, -9.81f, 0), 0.0f, "gravity");
    m_Module.SetAutoSyncTransforms(false);
    EXPECT_FALSE(m_Module.GetAutoSyncTransforms());
    m_Module.SetAutoSyncTransforms(true);
    EXPECT_TRUE(m_Module.GetAutoSyncTransforms());
    Vector3f velocity;
    // Succeeds because the object has a body, whatever its speed. The root has only a collider, so
    // the same question returns false there.
    EXPECT_TRUE(m_Module.GetGameObjectRigidbodyVelocity(*moved, velocity));
    EXPECT_FALSE(m_Module.GetGameObjectRigidbodyVelocity(*root, velocity));
}

// A mesh's edits reach its colliders through its user list: they rebuild (privately, while the
// mesh's own kit mesh is stale) at the next SetSharedMesh, and lose their shapes when the mesh
// goes. A real body turning kinematic or dynamic re-makes its non-convex mesh colliders.
TEST_F(PhysicsModuleTest, MeshEditsAndBodySwitchesReachTheColliders)
{
    Mesh* cube = Cube();
    MeshCollider* collider = AddMeshCollider(*MakeObject("Edited"), cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_TRUE(collider->UsesSharedKitMesh());
    std::vector<Vector3f> moved(kCube, kCube + 8);
    // Lifts the whole cube by 1, which takes its top from 0.5 to 1.5. That height shows later that
    // the rebuilt shape has the new vertices.
    for (Vector3f& v : moved)
        v.y += 1.0f;
    cube->SetVertices(moved.data(), 8);
    // The edit only marks the collider and the mesh; the shape is not rebuilt yet.
    EXPECT_TRUE(collider->IsMeshDirty());
    EXPECT_TRUE(cube->IsCollisionMeshDirty());
    // The same instance ID again. A dirty mesh makes this a rebuild, so SetSharedMesh must not
    // return early merely because the ID has not changed.
    collider->SetSharedMesh(cube->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->UsesSharedKitMesh());
    EXPECT_NEAR(collider->GetShape()->getGeometry().triangleMesh->getLocalBounds().maximum.y, 1.5f, 1e-6f);
    DestroyObjectHighLevel(cube);
    EXPECT_EQ(collider->GetShape(), nullptr);

    GameObject* go = MakeObject("Carried");
    Rigidbody* body = Make<Rigidbody>(ClassType::Rigidbody);
    body->Reset();
    go->AddComponentInternal(body);
    MeshCollider* carried = AddMeshCollider(*go, Cube("Load"));
    EXPECT_EQ(carried->GetShape(), nullptr) << "a moving body carries no concave shape";
    // The real body tells its colliders itself, so no call to Create is needed here, unlike with
    // the fake body.
    body->SetIsKinematic(true);
    ASSERT_NE(carried->GetShape(), nullptr);
    EXPECT_EQ(carried->GetShape()->getGeometryType(), PhysicsKit::kGeometryTriangleMesh);
    body->SetIsKinematic(false);
    EXPECT_EQ(carried->GetShape(), nullptr);
    // The collider was refused twice, when it was added and again when the body went back to
    // dynamic, yet one warning is waiting.
    EXPECT_EQ(m_Manager->GetDeferredWarningCount(), 1u);
}

// A member pointer to a virtual function holds 1 + its slot's byte offset (the platform's ABI):
// the operations sit in the table's order from slot 0, with no destructor before them.
template<class F>
uintptr_t SlotOf(F f)
{
    // The first word holds the function part and the second the adjustment of the object pointer,
    // which is not needed here. With 8-byte pointers, slot 2 is stored as 1 + 16 = 17, and (17 -
    // 1) / 8 gives 2 again.
    uintptr_t words[2];
    static_assert(sizeof(f) == sizeof(words), "a member function pointer of two words");
    // A member pointer cannot be cast to an integer, so its bytes are copied.
    std::memcpy(words, &f, sizeof(words));
    return (words[0] - 1) / sizeof(void*);
}

TEST(PhysicsModuleInterface, OperationsKeepTheSlotOrder)
{
    // Listed in the order the table must have. An operation inserted in the middle of the
    // interface shifts each later slot by one, and the loop then names the first index that no
    // longer fits.
    const uintptr_t slots[] = {SlotOf(&IPhysics::OverlapBox), SlotOf(&IPhysics::GetColliderDescription), SlotOf(&IPhysics::GetCollidersInChildren),
        SlotOf(&IPhysics::SetRigidbodyState), SlotOf(&IPhysics::GetRigidbodyState), SlotOf(&IPhysics::GetRigidbodyVelocity),
        SlotOf(&IPhysics::GetGravity), SlotOf(&IPhysics::IsRigidbodyKinematic), SlotOf(&IPhysics::SetCapsuleHeight),
        SlotOf(&IPhysics::ConvertCollisionToManaged), SlotOf(&IPhysics::GetMaterialInstanceID), SlotOf(&IPhysics::GetMeshInstanceID),
        SlotOf(&IPhysics::CookMeshToKitMesh), SlotOf(&IPhysics::CookMeshToBytes), SlotOf(&IPhysics::NoOperation),
        SlotOf(&IPhysics::ReleaseKitObject), SlotOf(&IPhysics::CreateHeightField), SlotOf(&IPhysics::ReleaseTriangleMesh),
        SlotOf(&IPhysics::ReleaseConvexMesh), SlotOf(&IPhysics::CreateMeshFromBakedBytes), SlotOf(&IPhysics::FreeBakedBytes),
        SlotOf(&IPhysics::AutoSyncTransforms), SlotOf(&IPhysics::GetAutoSyncTransforms), SlotOf(&IPhysics::SetAutoSyncTransforms)};
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i], i) << "operation " << i;
}
} // namespace
