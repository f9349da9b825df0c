// The collider base: filter words and shape flags, trigger switching, the body search, transform
// interests, the enabled state on inactive objects, bounds and raycasts, ignore pairs, the layer
// and recreate messages, the refusals (shape limit, missing actor, non-finite pose), and the
// trigger messages of a body passing through a trigger.
#include <functional>
#include <limits>

#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Modules/Physics/SceneQueries.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace
{
// A collider of the mesh class with a box shape: it stands for mesh geometry where the flag
// rules and the warning description need one.
class StandInMeshCollider final : public Collider
{
public:
    explicit StandInMeshCollider(MemLabelId label) : Collider(label) {}
    // Reports the mesh collider's type, so code that goes by type takes this box for a mesh
    // collider.
    const TypeRecord* GetType() const override { return &ClassType::MeshCollider; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(StandInMeshCollider, label)(label); }
    void Create(const IPhysicsBody* skip) override
    {
        // The old shape goes before the new one is made, so a second Create replaces the shape
        // instead of adding to it.
        Cleanup();
        CreateShapeAndActor(PhysicsKit::Geometry::Box(PhysicsKit::Vec3(0.5f, 0.5f, 0.5f)), skip);
    }
    const char* GetDescribedMeshName() const override { return "Rock"; }
    // Asks the flag rule about triangle-mesh geometry although the real shape is a box. The answer
    // is computed afresh from the shape's present flags and is not written back to the shape.
    uint8_t FlagsAsMesh() const { return ComputeShapeFlags(m_Shape->getFlags(), PhysicsKit::kGeometryTriangleMesh); }
};

class ColliderTest : public PhysicsFixture
{
public:
    void SetUp() override
    {
        Bind(ClassType::MeshCollider, &StandInMeshCollider::Produce);
        PhysicsFixture::SetUp();
    }
    static uint32_t Low(const Collider* c) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c)); }
    // Widened to 64 bits before the shift, because shifting a 32-bit pointer value by 32 would be
    // undefined; there the high half is simply 0.
    static uint32_t High(const Collider* c) { return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c)) >> 32); }
    // The filter function's answer for two colliders' shapes, asked in the given order.
    static uint16_t Filter(const Collider& a, const Collider& b)
    {
        uint16_t flags = 0;
        // Both sides are announced as dynamic whatever their actors are, so the answer depends on
        // the filter words and the ignore lists alone. The pair flags are thrown away here;
        // FilterFunctionPairFlagsFollowTheWords looks at those.
        const uint32_t dynamic = PhysicsKit::kAttributeDynamic;
        return PhysicsFilterShader(dynamic, a.GetShape()->getSimulationFilterData(), dynamic, b.GetShape()->getSimulationFilterData(), flags,
            nullptr, 0);
    }
};

// Each row sets up one collider from nothing and compares its complete filter data and shape
// flags. Word 0 is the layer, 5 in each row, joined with the bits for the contact messages a
// script handles. Word 2 describes the actor. The expected numbers are written out instead of
// taken from the named constants, so a changed constant shows up here.
TEST_F(ColliderTest, FilterWordsAndFlagsFollowTheTable)
{
    struct Case
    {
        const char* name;
        bool onBody;
        int detectionMode;
        bool detectCollisions;
        const MessageIdentifier* message; // supported by a script on the collider's object
        bool trigger;
        uint32_t word0;
        uint32_t word2;
        uint8_t flags;
    };
    // Reading the rows against each other: handling stay gives 0x21C00 while enter or exit gives
    // 0x21400, so stay adds 0x800. In the last row word 2 is 2 | 12 | 16 = 30. Flags 11 are 1 | 2
    // | 8 and flags 14 are 2 | 4 | 8, so a trigger trades bit 1 for bit 4 and keeps the other two.
    const Case cases[] = {
        {"static, no reports", false, 0, true, nullptr, false, 5, 1, 11},
        {"static, stay", false, 0, true, &kStayContact, false, 5 | 0x21C00, 1, 11},
        {"static, enter", false, 0, true, &kEnterContact, false, 5 | 0x21400, 1, 11},
        {"static, exit", false, 0, true, &kExitContact, false, 5 | 0x21400, 1, 11},
        {"static trigger", false, 0, true, nullptr, true, 5, 1, 14},
        {"body, continuous", true, 1, true, nullptr, false, 5, 2 | 4, 11},
        {"body, continuous dynamic, no collisions", true, 2, false, &kEnterContact, false, 5 | 0x21400, 2 | 12 | 16, 11},
    };
    for (const Case& c : cases)
    {
        // Made inactive, so layer, script, body and trigger flag are all in place by the time
        // Activate builds the shape.
        GameObject* go = MakeObject(c.name, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
        go->SetLayer(5);
        if (c.message != nullptr)
            AddRecording(*go, "script")->supported = SupportedMessageBit(*c.message);
        if (c.onBody)
        {
            FakeBody* body = AddBody(*go);
            body->detectionMode = c.detectionMode;
            body->detectCollisions = c.detectCollisions;
        }
        BoxCollider* box = AddCollider<BoxCollider>(*go, ClassType::BoxCollider);
        box->SetIsTrigger(c.trigger);
        go->Activate();
        // The script's supported bits were written after the component was added, so the object
        // has to gather them again before word 0 is checked.
        go->UpdateSupportedMessages();
        ASSERT_NE(box->GetShape(), nullptr) << c.name;
        const PhysicsKit::FilterData simulation = box->GetShape()->getSimulationFilterData();
        const PhysicsKit::FilterData query = box->GetShape()->getQueryFilterData();
        EXPECT_EQ(simulation, PhysicsKit::FilterData(c.word0, Low(box), c.word2, High(box))) << c.name;
        // Query data repeats the simulation data except for word 2, which is 0: the actor and
        // detection bits are left out of it.
        EXPECT_EQ(query, PhysicsKit::FilterData(c.word0, Low(box), 0, High(box))) << c.name;
        EXPECT_EQ(box->GetShape()->getFlags(), c.flags) << c.name;
        // The way back: words 1 and 3 together rebuild the pointer, which is how the filter
        // function can get from bare words to a collider.
        EXPECT_EQ(Collider::FromFilterData(simulation), box) << c.name;
        EXPECT_EQ(box->GetShape()->userData, box) << c.name;
        EXPECT_FLOAT_EQ(box->GetShape()->getContactOffset(), 0.01f) << c.name;
    }
}

TEST_F(ColliderTest, SupportedMessagesAndLayerChangesRewriteWordZero)
{
    GameObject* go = MakeObject("Wall");
    BoxCollider* box = AddBox(*go);
    ObjectModelTest::RecordingComponent* script = AddRecording(*go, "script");
    script->supported = SupportedMessageBit(kStayContact);
    go->UpdateSupportedMessages();
    // The object is on layer 0, so word 0 holds nothing but the report bits.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21C00u);
    go->SetLayer(7);
    // The layer change replaces the low bits and keeps the report bits: 0x21C00 | 7 = 0x21C07. No
    // further UpdateSupportedMessages is needed, and the query data changes along with the
    // simulation data.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21C07u);
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, 0x21C07u);

    // On a body the body's object decides: the static rule leaves the shape alone.
    GameObject* moving = MakeObject("Moving", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    AddBody(*moving);
    BoxCollider* bodyBox = AddBox(*moving);
    moving->Activate();
    // Added after Activate, unlike the body rows of the table test, where the script is there
    // first and word 0 ends as 5 | 0x21400. Here the word is expected to stay 0: layer 0 and no
    // report bits.
    AddRecording(*moving, "script")->supported = SupportedMessageBit(kEnterContact);
    moving->UpdateSupportedMessages();
    EXPECT_EQ(bodyBox->GetShape()->getSimulationFilterData().word0, 0u);
}

TEST_F(ColliderTest, TriggerSwitchOnAMovingBodyAndTheMeshRule)
{
    GameObject* go = MakeObject("Moving", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    FakeBody* body = AddBody(*go);
    StandInMeshCollider* mesh = AddCollider<StandInMeshCollider>(*go, ClassType::MeshCollider);
    go->Activate();
    // Activation may already have updated the mass, so the count is taken here and only the
    // difference is checked.
    const int updates = body->massUpdates;
    mesh->SetIsTrigger(true);
    // The real geometry is a box, so this switch follows the ordinary rule: the simulation flag
    // gives way to the trigger flag. The body's mass is computed once more because a trigger shape
    // no longer counts as one of its solid shapes.
    EXPECT_EQ(mesh->GetShape()->getFlags(), PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger | PhysicsKit::kShapeVisualization);
    EXPECT_EQ(body->massUpdates, updates + 1);
    mesh->SetIsTrigger(false);
    EXPECT_EQ(mesh->GetShape()->getFlags(), kColliderCreationShapeFlags);
    // Mesh geometry on a moving body gets no simulation flag; on a kinematic one it does.
    EXPECT_EQ(mesh->FlagsAsMesh(), PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization);
    // Set on the kit's actor directly. FlagsAsMesh computes its answer at the call, so it sees the
    // change without the shape being rebuilt.
    body->GetKitActor()->setKinematic(true);
    EXPECT_EQ(mesh->FlagsAsMesh(), kColliderCreationShapeFlags);
}

TEST_F(ColliderTest, ShapesAttachToTheNearestActiveBody)
{
    GameObject* root = MakeObject("Root");
    GameObject* middle = MakeObject("Middle", Vector3f(0.0f, 1.0f, 0.0f));
    GameObject* leaf = MakeObject("Leaf", Vector3f(2.0f, 1.0f, 0.0f));
    // Parenting keeps world positions, which the numbers below depend on: the leaf stays at (2, 1,
    // 0) under a middle at (0, 1, 0).
    middle->QueryTransform()->SetParent(root->QueryTransform());
    leaf->QueryTransform()->SetParent(middle->QueryTransform());
    FakeBody* rootBody = AddBody(*root);
    FakeBody* middleBody = AddBody(*middle);
    BoxCollider* box = AddCollider<BoxCollider>(*leaf, ClassType::BoxCollider);
    box->SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(FindAttachedRigidbody(*box, nullptr), middleBody);
    // The second argument is a body to pass over. With the middle one skipped the search goes on
    // up the hierarchy and finds the root's, the answer a collider needs while its nearest body is
    // going away.
    EXPECT_EQ(FindAttachedRigidbody(*box, middleBody), rootBody);
    ASSERT_EQ(box->GetAttachedRigidbody(), middleBody);
    // In the body's frame: the leaf's offset from the middle plus the centre.
    const PhysicsKit::Pose local = box->GetShape()->getLocalPose();
    // Leaf minus middle is (2, 0, 0), plus the centre's 0.5 in y gives (2, 0.5, 0). The bounds are
    // in world space: (2, 1, 0) plus the same centre is (2, 1.5, 0).
    ExpectVectorNear(FromKitVec(local.p), Vector3f(2.0f, 0.5f, 0.0f), 1e-5f, "local pose");
    ExpectVectorNear(box->GetBounds().m_Center, Vector3f(2.0f, 1.5f, 0.0f), 1e-5f, "bounds");

    // Taken out of the hierarchy, the collider builds a static actor of its own.
    leaf->QueryTransform()->SetParent(nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetShape()->getActor()->getType(), PhysicsKit::kActorRigidStatic);
    // The same world centre as on the body: changing the actor must not move the collider.
    ExpectVectorNear(box->GetBounds().m_Center, Vector3f(2.0f, 1.5f, 0.0f), 1e-5f, "static bounds");
}

TEST_F(ColliderTest, TransformInterestsAreCountedPerGameObject)
{
    GameObject* go = MakeObject("Twin");
    BoxCollider* a = AddBox(*go);
    BoxCollider* b = AddBox(*go);
    Transform* t = go->QueryTransform();
    // Fetches the hierarchy and index at each call instead of holding them, so the answer is for
    // where the transform is stored at that moment.
    auto interested = [&](int system) {
        return m_Dispatch.IsSystemInterested(*t->GetTransformAccess().hierarchy, t->GetTransformAccess().index, system);
    };
    const PhysicsTransformSystems& s = GetPhysicsTransformSystems();
    // Two colliders share one transform, so the interest is a count per game object and not a flag
    // per collider.
    EXPECT_EQ(GetColliderInterestCount(go->GetInstanceID()), 2);
    EXPECT_TRUE(interested(s.colliderScale) && interested(s.colliderMove));
    // The hierarchy interest is kept in a dispatch of its own, apart from the one for scale and
    // movement.
    EXPECT_TRUE(m_HierarchyDispatch.IsSystemInterested(*t->GetTransformAccess().hierarchy, t->GetTransformAccess().index, s.colliderHierarchy));
    a->SetEnabled(false);
    EXPECT_EQ(GetColliderInterestCount(go->GetInstanceID()), 1);
    // One collider is left, so the interest must survive. Clearing it with the first one disabled
    // would leave the second without news of its transform's moves.
    EXPECT_TRUE(interested(s.colliderScale) && interested(s.colliderMove));
    b->SetEnabled(false);
    EXPECT_EQ(GetColliderInterestCount(go->GetInstanceID()), 0);
    // The || makes this fail if either interest is left over, so both must be gone with the last
    // collider.
    EXPECT_FALSE(interested(s.colliderScale) || interested(s.colliderMove));
    EXPECT_FALSE(b->IsRegisteredForTransformInterest());
}

TEST_F(ColliderTest, InactiveObjectsAndDisabledCollidersHaveNoShape)
{
    GameObject* go = MakeObject("Sleeping", Vector3f(3.0f, 4.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    BoxCollider* box = AddBox(*go);
    // Off and on again while the object is inactive: enabling alone must neither build a shape nor
    // register an interest.
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(GetColliderInterestCount(go->GetInstanceID()), 0);
    // Bounds without a shape: a zero box at the transform.
    const AABB bounds = box->GetBounds();
    ExpectVectorNear(bounds.m_Center, Vector3f(3.0f, 4.0f, 5.0f), 0.0f, "centre");
    ExpectVectorNear(bounds.m_Extent, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, "extent");
    // The enabled state was remembered, so activation is all that was lacking for the shape.
    // Deactivation below takes the shape and the interest away again.
    go->Activate();
    EXPECT_NE(box->GetShape(), nullptr);
    go->Deactivate(0);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(GetColliderInterestCount(go->GetInstanceID()), 0);
}

TEST_F(ColliderTest, RaycastsHitOnlyFromOutside)
{
    GameObject* go = MakeObject("Block", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f));
    BoxCollider* box = AddBox(*go);
    PhysicsKit::RaycastHit hit;
    // Scale 2 makes the block reach from -1 to 1, so a ray from y = 5 meets its top at y = 1 after
    // 4 units. The direction has length 2 on purpose: a distance of 4 and not 2 shows that it is
    // normalized first.
    ASSERT_TRUE(box->Raycast(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -2.0f, 0.0f), hit, std::numeric_limits<float>::infinity()));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    ExpectVectorNear(FromKitVec(hit.normal), Vector3f(0.0f, 1.0f, 0.0f), 1e-5f, "normal");
    EXPECT_EQ(hit.shape, box->GetShape());
    // The face is 4 units away, so a limit of 3.5 ends the ray before it.
    EXPECT_FALSE(box->Raycast(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), hit, 3.5f));
    EXPECT_FALSE(box->Raycast(Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), hit, 10.0f)); // from inside
    // A disabled collider has no shape, and the ray must then answer false and not reach for one.
    box->SetEnabled(false);
    EXPECT_FALSE(box->Raycast(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), hit, 10.0f));
}

TEST_F(ColliderTest, IgnoredPairsAreSymmetricAndForgetDestroyedColliders)
{
    BoxCollider* a = AddBox(*MakeObject("A"));
    BoxCollider* b = AddBox(*MakeObject("B"));
    BoxCollider* c = AddBox(*MakeObject("C"));
    EXPECT_EQ(Filter(*a, *b), PhysicsKit::kFilterDefault);
    a->IgnoreCollision(*b, true);
    a->IgnoreCollision(*a, true); // no effect
    // One call marks both colliders, so the filter gives the same answer whichever shape the kit
    // names first.
    EXPECT_TRUE(a->IsIgnoring(*b) && b->IsIgnoring(*a));
    EXPECT_FALSE(a->IsIgnoring(*a));
    EXPECT_EQ(Filter(*a, *b), PhysicsKit::kFilterSuppress);
    EXPECT_EQ(Filter(*b, *a), PhysicsKit::kFilterSuppress);
    // Undone from the other side: it does not matter which of the two started the pair.
    b->IgnoreCollision(*a, false);
    EXPECT_FALSE(a->IsIgnoring(*b) || b->IsIgnoring(*a));
    EXPECT_EQ(Filter(*b, *a), PhysicsKit::kFilterDefault);

    a->IgnoreCollision(*c, true);
    b->IgnoreCollision(*c, true);
    EXPECT_EQ(c->GetIgnoredColliders().size(), 2u);
    // A destroyed collider has to take itself out of the lists of those that ignore it, or a and b
    // would keep a pointer to a dead object.
    DestroyObjectHighLevel(c);
    EXPECT_TRUE(a->GetIgnoredColliders().empty());
    EXPECT_TRUE(b->GetIgnoredColliders().empty());

    // Layers the matrix separates are suppressed in either order too.
    a->GetGameObject()->SetLayer(3);
    // Layer 0 loses bit 3 and layer 3 loses bit 0. Both rows must be changed because the filter
    // looks up a single row per call, chosen by the order of the pair, as the last two rows of
    // FilterFunctionPairFlagsFollowTheWords show. The ignore mark between a and b is already gone,
    // so the layers alone cause the suppression here.
    m_Manager->SetLayerCollisionMask(0, ~(1u << 3));
    m_Manager->SetLayerCollisionMask(3, ~1u);
    EXPECT_EQ(Filter(*a, *b), PhysicsKit::kFilterSuppress);
    EXPECT_EQ(Filter(*b, *a), PhysicsKit::kFilterSuppress);
}

TEST_F(ColliderTest, RefusalsLeaveNoShapeAndNameTheCollider)
{
    // The shape limit: refused at the limit and past it.
    AddBox(*MakeObject("First"));
    // Read after the first box exists, so the count is at least 1 and count - 1 cannot wrap round.
    // A refused collider adds no shape, so the number still holds in the second pass.
    const uint32_t count = GetPhysicsKit()->getNbShapes();
    for (uint32_t limit : {count, count - 1})
    {
        SetColliderShapeLimit(limit);
        // One capture per pass, so each must see exactly one message of its own.
        LogCapture log;
        BoxCollider* refused = AddBox(*MakeObject("Refused"));
        EXPECT_EQ(refused->GetShape(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        // The text names its fixed number whatever limit the test has set.
        EXPECT_EQ(log.Entries()[0].message,
            "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, including Tree Colliders. Try to "
            "disable some Colliders or merge adjacent Colliders together.");
        EXPECT_EQ(log.Entries()[0].instanceID, refused->GetInstanceID());
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    }
    // The limit outlives this block; left low, it would refuse the colliders made below.
    SetColliderShapeLimit(kColliderShapeLimit);

    // A body that cannot make its actor.
    GameObject* go = MakeObject("NoActor", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    // Set while the object is inactive, so the failure meets the attempt to build the shape that
    // Activate sets off.
    AddBody(*go)->failActorCreation = true;
    BoxCollider* box = AddBox(*go);
    LogCapture log;
    go->Activate();
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(log.Count("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?"), 1u);

    // A non-finite pose is refused before the kit sees it.
    LogCapture nanLog;
    // The object is active, so AddBox tries to build the shape at once and the bad position is
    // found there and not in a later sync.
    GameObject* lost = MakeObject("Lost", Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    AddBox(*lost);
    EXPECT_EQ(nanLog.CountContaining("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. "
                                     "Scene hierarchy path \"Lost\""),
        1u);
    // Lines with this prefix would be the kit's own complaints; none may appear if the pose was
    // turned away earlier.
    EXPECT_EQ(nanLog.CountContaining("[Physics.Kit]"), 0u);
}

TEST_F(ColliderTest, RecreateMessageBuildsTheShapeAgainAndMeshWarningsNameTheMesh)
{
    GameObject* go = MakeObject("Cliff");
    StandInMeshCollider* mesh = AddCollider<StandInMeshCollider>(*go, ClassType::MeshCollider);
    // Serials are compared instead of pointers, because a new shape may be given the address of
    // the one just freed.
    const uint64_t serial = mesh->GetShape()->getSerial();
    MessageData data;
    go->SendMessageAny(kForceRecreateCollider, data);
    ASSERT_NE(mesh->GetShape(), nullptr);
    EXPECT_NE(mesh->GetShape()->getSerial(), serial);

    DeferredPhysicsWarning warning;
    warning.message = "Mesh trouble.";
    warning.context = mesh;
    warning.isWarning = false;
    m_Manager->QueueDeferredWarning(warning);
    // Started after the queueing, so the single entry it holds must have been written during
    // Simulate.
    LogCapture log;
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Mesh trouble. Scene hierarchy path \"Cliff\", Mesh asset path \"\" Mesh name \"Rock\"");
    EXPECT_EQ(log.Entries()[0].mode, 256);
    EXPECT_EQ(log.Entries()[0].instanceID, mesh->GetInstanceID());
}
} // namespace

// The shape table the transform sync walks: one entry per shape, chained per game object, static
// entries placing moved shapes from their offsets, and every way of losing a shape taking the
// entry out.
TEST_F(ColliderTest, ShapeTableFollowsShapesAndPlacesMovedStatics)
{
    const ColliderShapeTable& table = GetColliderShapeTable();
    // The table is shared and may hold entries already, so sizes are compared with this starting
    // value.
    const size_t before = table.Size();
    auto entries = [&](const GameObject* go) {
        int n = 0;
        // First gives the index of a transform's first entry and next leads on to the others; a
        // negative index ends the chain, so a transform without shapes counts 0.
        for (int32_t e = table.First(go->QueryTransform()); e >= 0; e = table.At(e).next)
            ++n;
        return n;
    };
    GameObject* twin = MakeObject("Twin", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 1.0f));
    GameObject* single = MakeObject("Single", Vector3f(-3.0f, 0.0f, 0.0f));
    BoxCollider* a = AddBox(*twin);
    BoxCollider* b = AddBox(*twin);
    CapsuleCollider* capsule = AddCollider<CapsuleCollider>(*single, ClassType::CapsuleCollider);
    // The centre is in local space. With the twin's y scale of 2 it lies 2 above the transform in
    // the world, hence (5, 2, 0) after the move to x = 5, while the uncentred box ends at (5, 0,
    // 0).
    a->SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    // Direction 2 lays the capsule along its own z axis. A quarter turn about y carries z onto
    // world x, which is what the tip check below measures.
    capsule->SetDirection(2);
    EXPECT_EQ(table.Size(), before + 3);
    EXPECT_EQ(entries(twin), 2);
    EXPECT_TRUE(table.CheckConsistency());

    // Moved: the centre goes through the scale, the capsule's axis (the kit's x) turns with the
    // transform onto world x.
    twin->QueryTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    single->QueryTransform()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f)); // a quarter turn about y
    // Transform changes are carried to the kit's actors here; the poses below are read afterwards
    // for that reason.
    Sync();
    ExpectVectorNear(FromKitVec(a->GetShape()->getActor()->getGlobalPose().p), Vector3f(5.0f, 2.0f, 0.0f), 1e-5f, "centred box");
    ExpectVectorNear(FromKitVec(b->GetShape()->getActor()->getGlobalPose().p), Vector3f(5.0f, 0.0f, 0.0f), 1e-5f, "plain box");
    const PhysicsKit::Pose pose = capsule->GetShape()->getActor()->getGlobalPose();
    // Takes a point one unit along the kit's capsule axis into world space. Its distance in x from
    // the centre is 1 when the axis lies along world x; the absolute value accepts either sense,
    // since both ends of a capsule are alike.
    const PhysicsKit::Vec3 tip = pose.Transform(PhysicsKit::Vec3(1.0f, 0.0f, 0.0f));
    ExpectVectorNear(FromKitVec(pose.p), Vector3f(-3.0f, 0.0f, 0.0f), 1e-5f, "capsule place");
    EXPECT_NEAR(std::fabs(tip.x - pose.p.x), 1.0f, 1e-5f) << "capsule axis";

    // Under a body the shapes move to its actor and their entries stop being static ones.
    GameObject* carrier = MakeObject("Carrier");
    AddBody(*carrier);
    // No Sync follows: the change of parent itself must rebuild the entries, two before and two
    // after.
    twin->QueryTransform()->SetParent(carrier->QueryTransform());
    ASSERT_EQ(entries(twin), 2);
    for (int32_t e = table.First(twin->QueryTransform()); e >= 0; e = table.At(e).next)
        EXPECT_EQ(table.At(e).staticActor, nullptr);
    twin->QueryTransform()->SetParent(nullptr);
    ASSERT_EQ(entries(twin), 2);
    EXPECT_NE(table.At(table.First(twin->QueryTransform())).staticActor, nullptr);
    EXPECT_TRUE(table.CheckConsistency());

    // Disabled, deactivated and destroyed colliders leave; the rest stay found.
    a->SetEnabled(false);
    EXPECT_EQ(entries(twin), 1);
    EXPECT_TRUE(table.CheckConsistency());
    single->Deactivate(0);
    EXPECT_EQ(entries(single), 0);
    single->Activate();
    EXPECT_EQ(entries(single), 1);
    // Fetched while the object still exists, as it serves as the lookup key after the destruction.
    // First answers -1 when a transform has no entry.
    const Transform* singleTransform = single->QueryTransform();
    DestroyObjectHighLevel(single);
    EXPECT_EQ(table.First(singleTransform), -1);
    // Three entries were added; a is disabled and the capsule destroyed, so b's is the one that
    // remains.
    EXPECT_EQ(table.Size(), before + 1);
    EXPECT_TRUE(table.CheckConsistency());
    // Removals can leave an entry at a new place in the table, so this checks that b's shape still
    // follows the right transform.
    twin->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, 7.0f));
    Sync();
    ExpectVectorNear(FromKitVec(b->GetShape()->getActor()->getGlobalPose().p), Vector3f(0.0f, 0.0f, 7.0f), 1e-5f, "after removals");

    // A replaced transform takes the entries over: moving the new one moves the shape.
    Transform* replacement = Make<Transform>(ClassType::Transform);
    // The entries are found by transform, so a swap has to carry them to the new one, or b's shape
    // would stop following its object.
    twin->ReplaceTransformComponentInternal(replacement);
    ASSERT_EQ(twin->QueryTransform(), replacement);
    EXPECT_EQ(entries(twin), 1);
    EXPECT_TRUE(table.CheckConsistency());
    replacement->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Sync();
    ExpectVectorNear(FromKitVec(b->GetShape()->getActor()->getGlobalPose().p), Vector3f(1.0f, 2.0f, 3.0f), 1e-5f, "after replacement");
}

// With job workers the change collection runs in several ranges at once and places the shapes as
// it goes: every moved static still lands where its transform is, a rescaled one gets its new
// geometry before it is placed, and a collider on a body follows through the body.
TEST_F(ColliderTest, SyncWithJobWorkersPlacesEveryMovedShape)
{
    // The override precedes CreateJobSystem so that it can decide the number of workers, and the
    // assertion makes sure there are some; without them the collection would not run in parallel
    // at all.
    SetProcessorCountOverride(3);
    CreateJobSystem();
    ASSERT_GT(GetJobQueueThreadCount(), 0);
    constexpr int kCount = 300;
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < kCount; ++i)
        boxes.push_back(AddBox(*MakeObject("Static", Vector3f(static_cast<float>(i), 0.0f, 0.0f))));
    GameObject* carrier = MakeObject("Carrier");
    AddBody(*carrier);
    GameObject* carried = MakeObject("Carried");
    carried->QueryTransform()->SetParent(carrier->QueryTransform());
    BoxCollider* onBody = AddBox(*carried);
    // Uses up the changes from creation and parenting, so the second Sync has just the moves below
    // to handle.
    Sync();

    for (int i = 0; i < kCount; ++i)
        boxes[static_cast<size_t>(i)]->GetGameObject()->QueryTransform()->SetPosition(Vector3f(static_cast<float>(i), 3.0f, 1.0f));
    // Box 150 is moved and rescaled between two syncs. Its half extents become 0.5 * (2, 4, 6) =
    // (1, 2, 3), and its place must still be the one set in the loop.
    Transform* rescaled = boxes[kCount / 2]->GetGameObject()->QueryTransform();
    rescaled->SetLocalScale(Vector3f(2.0f, 4.0f, 6.0f));
    // The carrier stays at the origin, so the carried shape's local y becomes 9 while the body
    // itself does not move.
    carried->QueryTransform()->SetPosition(Vector3f(0.0f, 9.0f, 0.0f));
    Sync();
    // The workers are taken down before the first check, so a failing assertion below cannot leave
    // them running, and the last Sync in this test runs without them.
    ShutdownJobSystem();
    DestroyJobSystem();
    SetProcessorCountOverride(0);

    for (int i = 0; i < kCount; ++i)
    {
        const PhysicsKit::Pose pose = boxes[static_cast<size_t>(i)]->GetShape()->getActor()->getGlobalPose();
        ExpectVectorNear(FromKitVec(pose.p), Vector3f(static_cast<float>(i), 3.0f, 1.0f), 1e-5f, "moved static");
    }
    ExpectVectorNear(FromKitVec(boxes[kCount / 2]->GetShape()->getGeometry().halfExtents), Vector3f(1.0f, 2.0f, 3.0f), 1e-5f, "rescaled box");
    EXPECT_NEAR(onBody->GetShape()->getLocalPose().p.y, 9.0f, 1e-5f) << "the shape on the body follows its transform";

    // The scene's broad phase knows the new places: a query finds a moved box there, not where it was.
    SceneQueries& queries = m_Manager->GetSceneQueries();
    // Boxes 6 and 8 end at x = 6.5 and 7.5, out of reach of a sphere of radius 0.1 at x = 7, so
    // exactly one hit is right. The old place is empty because the boxes now span y from 2.5 to
    // 3.5.
    EXPECT_EQ(queries.OverlapSphere(Vector3f(7.0f, 3.0f, 1.0f), 0xFFFFFFFFu, 0, 0.1f).size(), 1u);
    EXPECT_EQ(queries.OverlapSphere(Vector3f(7.0f, 0.0f, 0.0f), 0xFFFFFFFFu, 0, 0.1f).size(), 0u);

    // A move to a position that is not finite is reported by the collider and never reaches the kit.
    LogCapture log;
    boxes[3]->GetGameObject()->QueryTransform()->SetPosition(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    // A good move in the same sync: the refusal of box 3 must not stop the others from being
    // placed.
    boxes[4]->GetGameObject()->QueryTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    Sync();
    EXPECT_EQ(log.CountContaining("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. "), 1u);
    EXPECT_EQ(log.CountContaining("[Physics.Kit]"), 0u);
    // The refused box keeps the pose of the last good sync, (3, 3, 1).
    ExpectVectorNear(FromKitVec(boxes[3]->GetShape()->getActor()->getGlobalPose().p), Vector3f(3.0f, 3.0f, 1.0f), 1e-5f, "refused move");
    ExpectVectorNear(FromKitVec(boxes[4]->GetShape()->getActor()->getGlobalPose().p), Vector3f(4.0f, 5.0f, 6.0f), 1e-5f, "move beside it");
}

// The filter function over filter words alone: what is suppressed, and the pair flags of the
// rest (trigger pairs report touches, others solve; continuous detection by both sides' modes).
TEST_F(ColliderTest, FilterFunctionPairFlagsFollowTheWords)
{
    using PhysicsKit::FilterData;
    constexpr uint32_t kStatic = kColliderFilterStaticActor;
    constexpr uint32_t kDynamic = kColliderFilterDynamicActor;
    constexpr uint32_t kContinuous = kColliderFilterContinuous;
    constexpr uint32_t kContinuousDynamic = kColliderFilterContinuousDynamic;
    constexpr uint32_t kTrigger = PhysicsKit::kAttributeTrigger;
    // Takes layer 4 out of layer 3's row and leaves layer 4's row alone, so the two layer cases at
    // the end of the table differ by order only.
    m_Manager->SetLayerCollisionMask(3, ~(1u << 4));
    struct Case
    {
        const char* name;
        uint32_t attributes0, word0a, word2a;
        uint32_t attributes1, word0b, word2b;
        bool suppressed;
        uint16_t pairFlags;
    };
    // The expected flags build on one another. A solved pair is 0x401 and a trigger pair 0x414.
    // Continuous detection adds 0x800, giving 0xC01, and for the continuous trigger 0x414 | 0x801
    // = 0xC15. Plain continuous adds it against a static actor but not against a dynamic one;
    // continuous dynamic adds it against both. In the row with requested reports, 0x21400 | 0x800
    // = 0x21C00, and the same bits eight places lower are the 0x21C in the result.
    const Case cases[] = {
        {"dynamic on static", 1, 0, kDynamic, 0, 0, kStatic, false, 0x401},
        {"trigger", kTrigger, 0, kStatic, 1, 0, kDynamic, false, 0x414},
        {"trigger on side 1", 1, 0, kDynamic, kTrigger, 0, kStatic, false, 0x414},
        {"requested reports of both sides", 1, 0x21400, kDynamic, 1, 0x800, kDynamic, false, 0x401 | 0x21C},
        {"continuous on static", 1, 0, kDynamic | kContinuous, 0, 0, kStatic, false, 0xC01},
        {"continuous on dynamic", 1, 0, kDynamic | kContinuous, 1, 0, kDynamic, false, 0x401},
        {"continuous dynamic on dynamic", 1, 0, kDynamic, 1, 0, kDynamic | kContinuousDynamic, false, 0xC01},
        {"continuous dynamic on static", 0, 0, kStatic, 1, 0, kDynamic | kContinuousDynamic, false, 0xC01},
        {"continuous trigger on static", kTrigger | 1, 0, kDynamic | kContinuous, 0, 0, kStatic, false, 0xC15},
        {"no collisions on side 0", 1, 0, kDynamic | kColliderFilterNoCollisions, 0, 0, kStatic, true, 0},
        {"no collisions on side 1", 1, 0, kDynamic, 0, 0, kStatic | kColliderFilterNoCollisions, true, 0},
        {"two meshes", 0, 0, kStatic | kColliderFilterMeshGeometry, 0, 0, kStatic | kColliderFilterMeshGeometry, true, 0},
        {"one mesh", 1, 0, kDynamic, 0, 0, kStatic | kColliderFilterMeshGeometry, false, 0x401},
        {"layers the matrix separates", 1, 3, kDynamic, 0, 4, kStatic, true, 0},
        {"the same layers the other way", 1, 4, kDynamic, 0, 3, kStatic, false, 0x401},
    };
    for (const Case& c : cases)
    {
        uint16_t flags = 0;
        // Words 1 and 3 are 0 because no colliders stand behind these pairs, so ignore lists play
        // no part.
        const uint16_t result = PhysicsFilterShader(c.attributes0, FilterData(c.word0a, 0, c.word2a, 0), c.attributes1,
            FilterData(c.word0b, 0, c.word2b, 0), flags, nullptr, 0);
        EXPECT_EQ(result == PhysicsKit::kFilterSuppress, c.suppressed) << c.name;
        // Flags are compared for accepted pairs only; the zeros in the suppressed rows are not
        // checked.
        if (!c.suppressed)
        {
            EXPECT_EQ(flags, c.pairFlags) << c.name;
        }
    }
}

namespace
{
// Trigger messages as "receiver.message(argument's game object)".
std::vector<std::string> g_TriggerLog;
std::vector<CollisionContact> g_CollisionContacts; // the last collision message's points
std::function<void(const std::string&)> g_OnMessage;  // runs after each message is logged

// Turns a trigger message into one line of text, so a test can compare order, receiver and
// argument at once. The cast of the receiver holds because the callback is registered for the
// MeshFilter class, under which these tests add nothing but RecordingComponents.
void RecordTriggerMessage(Object* receiver, int messageID, MessageData& data)
{
    const MessageIdentifier* message = ObjectModelTest::ObjectModelFixture::s_Registry->GetIdentifierFromID(messageID);
    const Collider* argument = static_cast<const Collider*>(data.pointerValue);
    g_TriggerLog.push_back(static_cast<ObjectModelTest::RecordingComponent*>(receiver)->Tag() + "." + (message != nullptr ? message->name : "?") +
        "(" + (argument != nullptr ? argument->GetGameObject()->GetName() : "null") + ")");
    // Called after the line is stored, while the engine is still delivering. Tests use this to
    // change or destroy objects in the middle of a delivery.
    if (g_OnMessage)
        g_OnMessage(g_TriggerLog.back());
}

// Collision messages as "receiver.message(the told side's other object)", with the records.
std::vector<CollisionRecord> g_Collisions;

void RecordCollisionMessage(Object* receiver, int messageID, MessageData& data)
{
    const MessageIdentifier* message = ObjectModelTest::ObjectModelFixture::s_Registry->GetIdentifierFromID(messageID);
    const CollisionRecord& record = *static_cast<const CollisionRecord*>(data.pointerValue);
    // A record names both sides in a fixed order. Unflipped, side 0 is being told and the other
    // object is colliders[1]; flipped, side 1 is being told and the other is colliders[0].
    const Collider* other = record.colliders[record.flipped ? 0 : 1];
    g_TriggerLog.push_back(static_cast<ObjectModelTest::RecordingComponent*>(receiver)->Tag() + "." + (message != nullptr ? message->name : "?") +
        "(" + other->GetGameObject()->GetName() + ")");
    g_Collisions.push_back(record);
    // The record and its points are copied while the message runs, because the tests look at them
    // after Simulate has returned. The points are replaced each time, so those of the last message
    // remain.
    const CollisionContact* contacts = GetPhysicsManager().GetCollisionContacts(record);
    g_CollisionContacts.assign(contacts, contacts + record.contactCount);
    if (g_OnMessage)
        g_OnMessage(g_TriggerLog.back());
}

// Gives game objects recorders in place of scripts and collects what they are told in the global
// logs. A test sets up triggers, walls and gliders, steps the manager and then compares the log's
// lines in order.
class TriggerMessagesTest : public ColliderTest
{
public:
    void SetUp() override
    {
        ColliderTest::SetUp();
        MessageHandler& handler = GetMessageHandler();
        for (MessageIdentifier* message : {&kEnterTrigger, &kExitTrigger, &kStayTrigger})
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *message, &RecordTriggerMessage, &ClassType::Collider);
        for (MessageIdentifier* message : {&kEnterContact, &kExitContact, &kStayContact})
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *message, &RecordCollisionMessage, &MessageParameterType::Collision);
        // Registrations take effect once resolved, so this comes after both loops; a test that
        // registers another message has to resolve again.
        handler.ResolveCallbacks();
        // The logs are globals and still hold the previous test's lines.
        g_TriggerLog.clear();
        g_OnMessage = nullptr;
        g_Collisions.clear();
        g_CollisionContacts.clear();
        // Without gravity a glider keeps the velocity it was given and its x can be worked out
        // from the number of steps.
        GetPhysicsScene()->setGravity(PhysicsKit::Vec3(0.0f, 0.0f, 0.0f));
    }
    void AddRecorder(GameObject& go, const char* name, uint32_t supported = 0)
    {
        ObjectModelTest::RecordingComponent* recorder = Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter);
        recorder->name = name;
        // Written before the component is added, so the object finds the bits when it takes the
        // recorder in; Trigger and Glider need no UpdateSupportedMessages call of their own.
        recorder->supported = supported;
        go.AddComponentInternal(recorder);
    }
    // A body with a box sliding along x at 5 m/s, through the unit trigger box at the origin.
    void TearDown() override
    {
        // The function holds references to the locals of a finished test, so it goes before the
        // tear-down can send any further message.
        g_OnMessage = nullptr;
        ColliderTest::TearDown();
    }
    // The body of the latest Glider call, which itself returns the collider; each new glider
    // overwrites it.
    FakeBody* m_LastBody = nullptr;
    // The recorder's tag equals the object's name here, so "G" stands on either side of a log
    // line. The velocity is set on the kit's actor, and a test that wants the body at rest sets it
    // to zero afterwards.
    BoxCollider* Glider(const char* name, float x, uint32_t supported = 0, float z = 0.0f, float size = 1.0f)
    {
        GameObject* go = MakeObject(name, Vector3f(x, 0.0f, z));
        FakeBody* body = AddBody(*go);
        m_LastBody = body;
        BoxCollider* box = AddBox(*go, Vector3f(size, size, size));
        AddRecorder(*go, name, supported);
        body->GetKitActor()->setLinearVelocity(PhysicsKit::Vec3(5.0f, 0.0f, 0.0f));
        return box;
    }
    BoxCollider* Trigger(uint32_t supported)
    {
        GameObject* go = MakeObject("T");
        BoxCollider* box = AddBox(*go);
        box->SetIsTrigger(true);
        // Tag "t" on object "T": in a log line the lower-case letter marks the trigger as receiver
        // and the capital marks it as the argument.
        AddRecorder(*go, "t", supported);
        return box;
    }
};

TEST_F(TriggerMessagesTest, EnterStayAndExitGoToBothSidesWithTheOtherCollider)
{
    // Just the trigger's object handles stay, yet both sides are told: one interested side is
    // enough to keep the pair in the stay map.
    Trigger(SupportedMessageBit(kStayTrigger));
    Glider("G", -1.5f);
    // 0.1 m a step: the boxes overlap from x = -1 to 1, so about twenty steps inside.
    for (int i = 0; i < 40; ++i)
        m_Manager->Simulate(0.02f);
    ASSERT_GE(g_TriggerLog.size(), 6u);
    EXPECT_EQ(g_TriggerLog[0], "t.OnTriggerEnter(G)");
    EXPECT_EQ(g_TriggerLog[1], "G.OnTriggerEnter(T)");
    size_t stays = 0;
    for (size_t i = 2; i + 2 < g_TriggerLog.size(); i += 2)
    {
        EXPECT_EQ(g_TriggerLog[i], "t.OnTriggerStay(G)") << i;
        EXPECT_EQ(g_TriggerLog[i + 1], "G.OnTriggerStay(T)") << i;
        ++stays;
    }
    // Two units of overlap at 0.1 a step make 20 stays; the margin of 2 allows for the steps in
    // which the faces just meet.
    EXPECT_NEAR(static_cast<double>(stays), 20.0, 2.0);
    EXPECT_EQ(g_TriggerLog[g_TriggerLog.size() - 2], "t.OnTriggerExit(G)");
    EXPECT_EQ(g_TriggerLog.back(), "G.OnTriggerExit(T)");
    EXPECT_TRUE(m_Manager->GetStayTriggerPairs().empty());
    EXPECT_TRUE(m_Manager->GetTouchingTriggerPairs().empty());
}

TEST_F(TriggerMessagesTest, WithoutStayHandlersPairsAreOnlyTouchingAndARemovedColliderGetsNoExit)
{
    BoxCollider* trigger = Trigger(0);
    BoxCollider* glider = Glider("G", -1.5f);
    // Ten steps take the glider from -1.5 to -0.5, which is inside and well short of leaving at 1.
    for (int i = 0; i < 10; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_EQ(g_TriggerLog, (std::vector<std::string>{"t.OnTriggerEnter(G)", "G.OnTriggerEnter(T)"}));
    ASSERT_EQ(m_Manager->GetTouchingTriggerPairs().size(), 1u);
    EXPECT_TRUE(m_Manager->GetStayTriggerPairs().empty());
    // The key has the trigger's shape first and the other shape second.
    EXPECT_EQ(m_Manager->GetTouchingTriggerPairs().begin()->first, TriggerPairKey(trigger->GetShape(), glider->GetShape()));

    // The glider's collider goes while inside: the pair is dropped and nobody is told.
    g_TriggerLog.clear();
    DestroyObjectHighLevel(glider);
    for (int i = 0; i < 3; ++i)
        m_Manager->Simulate(0.02f);
    EXPECT_TRUE(g_TriggerLog.empty()) << g_TriggerLog.front();
    EXPECT_TRUE(m_Manager->GetTouchingTriggerPairs().empty());
}
TEST_F(TriggerMessagesTest, CollisionsTellBothSidesEnterAndExitWithoutStayWhenOnlyThoseAreHandled)
{
    // A wall that handles enter and exit only: its pairs report found and lost, never persisting.
    GameObject* wall = MakeObject("W", Vector3f(1.0f, 0.0f, 0.0f));
    AddRecorder(*wall, "w", SupportedMessageBit(kEnterContact) | SupportedMessageBit(kExitContact));
    AddBox(*wall);
    Glider("G", -1.0f);
    FakeBody* body = m_LastBody;
    // The wall's near face is at 0.5 and the glider's front starts at -0.5, so they meet after
    // about ten steps. The remaining steps keep them in contact, where a stay would show if one
    // were sent.
    for (int i = 0; i < 30; ++i)
        m_Manager->Simulate(0.02f);
    ASSERT_EQ(g_TriggerLog.size(), 2u);
    ASSERT_EQ(g_Collisions.size(), 2u);
    // Side 0 is told first; each side is told with the other object.
    const bool glider0 = g_Collisions[0].bodies[0] == body;
    EXPECT_EQ(g_TriggerLog[0], glider0 ? "G.OnCollisionEnter(W)" : "w.OnCollisionEnter(G)");
    EXPECT_EQ(g_TriggerLog[1], glider0 ? "w.OnCollisionEnter(G)" : "G.OnCollisionEnter(W)");
    EXPECT_FALSE(g_Collisions[0].flipped);
    EXPECT_TRUE(g_Collisions[1].flipped);
    EXPECT_EQ(g_Collisions[0].events, PhysicsKit::kPairNotifyTouchFound);
    // The normal points towards collider 0.
    ASSERT_FALSE(g_CollisionContacts.empty());
    // These are the points of the second, flipped message, yet thisCollider is still collider 0:
    // flipping changes who is told, not the data. The glider is on the wall's left, so a normal
    // towards it is -1 in x, and the contact lies on the wall's face at 0.5.
    for (const CollisionContact& contact : g_CollisionContacts)
    {
        EXPECT_NEAR(contact.normal.x, glider0 ? -1.0f : 1.0f, 1e-3f);
        EXPECT_NEAR(contact.point.x, 0.5f, 0.05f);
        EXPECT_EQ(contact.thisCollider, g_Collisions[0].colliders[0]);
    }
    EXPECT_GT(std::fabs(g_Collisions[0].impulse.x), 0.0f);

    // Sent back the way it came, the glider leaves the wall: exit to both sides.
    g_TriggerLog.clear();
    body->GetKitActor()->setLinearVelocity(PhysicsKit::Vec3(-5.0f, 0.0f, 0.0f));
    for (int i = 0; i < 10; ++i)
        m_Manager->Simulate(0.02f);
    ASSERT_EQ(g_TriggerLog.size(), 2u);
    EXPECT_EQ(g_TriggerLog[0], glider0 ? "G.OnCollisionExit(W)" : "w.OnCollisionExit(G)");
    EXPECT_EQ(g_TriggerLog[1], glider0 ? "w.OnCollisionExit(G)" : "G.OnCollisionExit(W)");
}
TEST_F(TriggerMessagesTest, MessagesThatAddStayHandlersOrDisableCollidersDuringDelivery)
{
    // Three small gliders side by side in the trigger; A handles stay. From A's first stay
    // message, the trigger's object starts to handle stay (B's and C's pairs join the stay map
    // mid-walk) and C's collider is disabled (its pair is marked and skipped).
    BoxCollider* trigger = Trigger(0);
    // Each box is 0.3 wide with centres 0.4 apart, so they leave gaps of 0.1 and never touch one
    // another, and all three fit within the trigger's z range of -0.5 to 0.5.
    Glider("A", -0.2f, SupportedMessageBit(kStayTrigger), -0.4f, 0.3f);
    Glider("B", -0.2f, 0, 0.0f, 0.3f);
    BoxCollider* c = Glider("C", -0.2f, 0, 0.4f, 0.3f);
    bool changed = false;
    g_OnMessage = [&](const std::string& line) {
        if (changed || line != "A.OnTriggerStay(T)")
            return;
        // Set before the changes are made, so they happen once however many stay messages follow.
        changed = true;
        AddRecorder(*trigger->GetGameObject(), "t2", SupportedMessageBit(kStayTrigger));
        c->SetEnabled(false);
    };
    // Four steps carry the gliders from -0.2 to 0.2, still inside, so no exit mixes with the
    // stays.
    for (int i = 0; i < 4; ++i)
        m_Manager->Simulate(0.02f);
    ASSERT_TRUE(changed);
    size_t bStays = 0, cStays = 0;
    for (const std::string& line : g_TriggerLog)
    {
        bStays += line == "B.OnTriggerStay(T)" ? 1 : 0;
        cStays += line.find("(C)") != std::string::npos && line.find("Stay") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(bStays, 2u) << "B's stays start once it handles them";
    EXPECT_EQ(cStays, 0u);
    // A's pair and B's pair; C's left with its shape.
    EXPECT_EQ(m_Manager->GetStayTriggerPairs().size(), 2u);
}

TEST_F(TriggerMessagesTest, EnterAndExitInOneStepArriveInReportOrderAndALateStayScriptStartsNextStep)
{
    BoxCollider* trigger = Trigger(0);
    BoxCollider* glider = Glider("G", 5.0f);
    // At rest five units away, so the kit itself has nothing to report and the two hand-made pairs
    // are the only events.
    m_LastBody->GetKitActor()->setLinearVelocity(PhysicsKit::Vec3(0.0f, 0.0f, 0.0f));
    Sync();
    // The kit reports a touch found and lost for one pair in the same step.
    PhysicsKit::TriggerPair pairs[2];
    for (int i = 0; i < 2; ++i)
    {
        pairs[i].triggerShape = trigger->GetShape();
        pairs[i].triggerActor = trigger->GetShape()->getActor();
        pairs[i].otherShape = glider->GetShape();
        pairs[i].otherActor = glider->GetShape()->getActor();
        pairs[i].status = i == 0 ? PhysicsKit::kPairNotifyTouchFound : PhysicsKit::kPairNotifyTouchLost;
    }
    // Stands in for what a step does: the kit's report comes in through OnTrigger, and
    // ProcessEvents then delivers it.
    m_Manager->OnTrigger(pairs, 2);
    m_Manager->ProcessEvents();
    // The order of the report is kept, so the exit follows the enter. Sorting by kind, or
    // cancelling the two against each other, would lose a touch that began and ended within one
    // step.
    EXPECT_EQ(g_TriggerLog, (std::vector<std::string>{"t.OnTriggerEnter(G)", "G.OnTriggerEnter(T)", "t.OnTriggerExit(G)", "G.OnTriggerExit(T)"}));
    EXPECT_TRUE(m_Manager->GetTouchingTriggerPairs().empty());
    EXPECT_TRUE(m_Manager->GetStayTriggerPairs().empty());

    // A second glider resting inside, without stay handlers; a stay script added now is told from
    // the next step on.
    Glider("H", 0.0f);
    m_LastBody->GetKitActor()->setLinearVelocity(PhysicsKit::Vec3(0.0f, 0.0f, 0.0f));
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(g_TriggerLog.back(), "H.OnTriggerEnter(T)");
    g_TriggerLog.clear();
    AddRecorder(*trigger->GetGameObject(), "late", SupportedMessageBit(kStayTrigger));
    // Makes the pair one that wants stays, but sends nothing by itself; the first stay belongs to
    // the next step.
    trigger->GetGameObject()->UpdateSupportedMessages();
    EXPECT_TRUE(g_TriggerLog.empty());
    m_Manager->Simulate(0.02f);
    // Both recorders on the trigger's object are told, "late" included, before the other side. G
    // is still far away and does not appear.
    EXPECT_EQ(g_TriggerLog, (std::vector<std::string>{"t.OnTriggerStay(H)", "late.OnTriggerStay(H)", "H.OnTriggerStay(T)"}));
}

TEST_F(TriggerMessagesTest, ImmediateDestructionInsideMessagesIsRefusedAndDisabledCollidersAreSkipped)
{
    // From inside each message kind a script tries to destroy the other object at once (refused)
    // and disables the other collider: later records of those colliders are skipped, not read.
    struct Case
    {
        const char* message; // the line whose handler acts
        bool trigger;
        uint32_t supported;
    };
    const Case cases[] = {
        {"t.OnTriggerEnter(G)", true, 0},
        {"t.OnTriggerStay(G)", true, SupportedMessageBit(kStayTrigger)},
        {"w.OnCollisionEnter(G)", false, SupportedMessageBit(kEnterContact)},
        {"w.OnCollisionStay(G)", false, SupportedMessageBit(kStayContact)},
    };
    float z = 0.0f;
    for (const Case& c : cases)
    {
        // Each case plays in its own lane, ten units from the last, so nothing left of one can
        // touch the next.
        z += 10.0f;
        g_TriggerLog.clear();
        BoxCollider* target = nullptr;
        if (c.trigger)
        {
            target = Trigger(c.supported);
            target->GetGameObject()->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, z));
        }
        else
        {
            GameObject* wall = MakeObject("W", Vector3f(1.0f, 0.0f, z));
            AddRecorder(*wall, "w", c.supported);
            target = AddBox(*wall);
            wall->UpdateSupportedMessages();
        }
        BoxCollider* glider = Glider("G", -1.5f, 0, z);
        GameObject* gliderObject = glider->GetGameObject();
        const int32_t gliderID = gliderObject->GetInstanceID();
        LogCapture log;
        bool acted = false;
        g_OnMessage = [&](const std::string& line) {
            if (acted || line != c.message)
                return;
            acted = true;
            // Expected to be refused with a log line while a message is being delivered. Disabling
            // the collider right after is allowed, and it is what makes the later records stale.
            DestroyObjectHighLevel(gliderObject);
            glider->SetEnabled(false);
        };
        // Thirty steps are enough for both set-ups: the glider's front starts at -1 and reaches
        // the trigger's face at -0.5 after about 5 steps and the wall's at 0.5 after about 15.
        for (int i = 0; i < 30; ++i)
            m_Manager->Simulate(0.02f);
        // It refers to this pass's locals and would otherwise still be set during the destructions
        // below.
        g_OnMessage = nullptr;
        EXPECT_TRUE(acted) << c.message;
        EXPECT_EQ(log.CountContaining("Destroying GameObjects immediately is not permitted during physics trigger/contact"), 1u) << c.message;
        // The instance ID still leads to the same object, so the refusal left it alive.
        EXPECT_EQ(Object::IDToPointer(gliderID), gliderObject) << c.message;
        // Nothing reaches the disabled collider's object after the acting message.
        const auto acting = std::find(g_TriggerLog.begin(), g_TriggerLog.end(), std::string(c.message));
        ASSERT_NE(acting, g_TriggerLog.end());
        // "G." appears just in lines the glider receives; as an argument it is written "(G)", so
        // an exit told to the other side would not count here.
        for (auto it = acting + 1; it != g_TriggerLog.end(); ++it)
            EXPECT_EQ(it->find("G."), std::string::npos) << c.message << ": " << *it;
        // Outside the messages the same destruction works.
        DestroyObjectHighLevel(gliderObject);
        EXPECT_EQ(Object::IDToPointer(gliderID), nullptr) << c.message;
        DestroyObjectHighLevel(target->GetGameObject());
        // One step with both objects gone, so a record left behind for them would be met here and
        // not in the next case.
        m_Manager->Simulate(0.02f);
    }
}

void RecordJointBreak(Object* receiver, int, MessageData& data)
{
    // The message carries the force as a float, cut to a whole number to keep the expected text
    // exact.
    g_TriggerLog.push_back(static_cast<ObjectModelTest::RecordingComponent*>(receiver)->Tag() + ".OnJointBreak(" +
        std::to_string(static_cast<int>(data.floatValue)) + ")");
}

TEST_F(TriggerMessagesTest, BrokenJointsAreToldThenDestroyedUnlessTheyNoLongerResolve)
{
    GetMessageHandler().RegisterMessageCallback(&ClassType::MeshFilter, kJointBreak, &RecordJointBreak, &MessageParameterType::Float);
    // The fixture has already resolved its own callbacks, so the added one needs a second pass.
    GetMessageHandler().ResolveCallbacks();
    // A stand-in joint component on each of three objects: one stays, one is destroyed before
    // the delivery, one sits on an inactive object.
    GameObject* kept = MakeObject("Kept");
    ObjectModelTest::RecordingComponent* joint = Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter);
    joint->name = "j";
    kept->AddComponentInternal(joint);
    GameObject* gone = MakeObject("Gone");
    ObjectModelTest::RecordingComponent* goneJoint = Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter);
    gone->AddComponentInternal(goneJoint);
    GameObject* asleep = MakeObject("Asleep", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    ObjectModelTest::RecordingComponent* asleepJoint = Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter);
    asleepJoint->name = "a";
    asleep->AddComponentInternal(asleepJoint);
    const int32_t ids[3] = {joint->GetInstanceID(), goneJoint->GetInstanceID(), asleepJoint->GetInstanceID()};
    PhysicsKit::ConstraintInfo infos[4];
    // The reference holds the joint's instance ID and not its address. A joint destroyed before
    // the delivery then just fails to resolve, where a pointer would dangle.
    for (int i = 0; i < 3; ++i)
        infos[i].externalReference = reinterpret_cast<void*>(static_cast<intptr_t>(ids[i]));
    // A constraint with no joint behind it: four infos go in and three are counted.
    infos[3].externalReference = nullptr;
    m_Manager->OnConstraintBreak(infos, 4);
    EXPECT_EQ(m_Manager->GetBrokenJointCount(), 3u);
    // Falls between the kit's report and the delivery, so its ID is queued but no longer leads to
    // an object.
    DestroyObjectHighLevel(goneJoint);
    m_Manager->ProcessEvents();
    EXPECT_EQ(g_TriggerLog, std::vector<std::string>{"j.OnJointBreak(0)"});
    EXPECT_EQ(Object::IDToPointer(ids[0]), nullptr) << "the told joint is destroyed";
    EXPECT_EQ(Object::IDToPointer(ids[2]), asleepJoint) << "the inactive object's joint is left alone";
    // The queue is emptied whatever became of each joint, so the two that were not told are not
    // tried again in the next step.
    EXPECT_EQ(m_Manager->GetBrokenJointCount(), 0u);
}
} // namespace
