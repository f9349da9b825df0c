// 2D contacts and callbacks: the pair key and hash, the enter/stay/exit state machine as
// scripted steps, who is told and in which order, change-stops and nested dispatch, the filter's
// rules, and a collider destroyed between two steps.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
// Reads the shared g_Received log, which the recording components fill as messages arrive. Tests
// clear it between steps, so each check sees what was delivered since the last clear.
class ContactPairs2DTest : public Physics2DFixture
{
public:
    // Flattens each delivery to "receiver.message" in arrival order, so one vector comparison
    // checks who was told, what and in which order. Arguments and collision records are dropped;
    // tests that need them read g_Received directly.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> out;
        for (const Received& r : g_Received)
            out.push_back(r.receiver + "." + r.message);
        return out;
    }
    // Counts a message over all receivers, for checks where the order does not matter.
    size_t CountOf(const std::string& message) const
    {
        size_t n = 0;
        for (const Received& r : g_Received)
            n += r.message == message ? 1 : 0;
        return n;
    }
};

// Effector whose answers a test sets through its public fields. The defaults restrict nothing:
// enabled, all 32 layers in the mask and no collider claimed.
class TestEffector : public IEffector2D
{
public:
    bool IsEffectorEnabled() const override { return enabled; }
    uint32_t GetColliderMask() const override { return mask; }
    // Compares addresses, so the default null pointer claims no collider.
    bool ClaimsCollider(const Collider2D& other) const override { return &other == claimed; }
    bool enabled = true;
    uint32_t mask = 0xFFFFFFFFu;
    const Collider2D* claimed = nullptr;
};

TEST_F(ContactPairs2DTest, KeyPutsTheLowerIdFirstAndHashesBothIds)
{
    EXPECT_EQ(MakeContactPairKey(9, 4), (ContactPairKey{4, 9}));
    EXPECT_EQ(MakeContactPairKey(4, 9), (ContactPairKey{4, 9}));
    // Pins the exact hash value, so a change to the mixing shows up here. The hash depends on
    // argument order: ids 3 and 7 give the same hash for both orders of a pair only when they are
    // sorted first, as the key does.
    EXPECT_EQ(HashContactPair(3, 7), 0xFFBA7E15u);
    EXPECT_NE(HashContactPair(3, 7), HashContactPair(7, 3));
}

TEST_F(ContactPairs2DTest, TwoFixturesGiveOneEnterPerReceiverThenStayThenExit)
{
    TestBoxCollider2D* boxA = nullptr;
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f, nullptr, &boxA);
    // The copy count takes effect when the fixtures are rebuilt, hence the Recreate call. Two
    // fixtures on A mean two engine contacts with B, which must still collapse into one collider
    // pair.
    boxA->copies = 2;
    boxA->Recreate(nullptr);
    ASSERT_EQ(boxA->GetFixtures().size(), 2u);
    GameObject* b = MakeDynamicBox("B", 0.9f, 0.0f);
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    // Relies on the box being the third component that MakeDynamicBox leaves on the object. The
    // cast is unchecked, so a change in that order would make this reference wrong.
    const Collider2D& boxB = *static_cast<Collider2D*>(b->GetComponentPtrAtIndex(2));
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(Log(), InPairOrder(*boxA, "a", boxB, "b", ".OnCollisionEnter2D"));
    const ContactPair2D* pair = m_Manager->FindContactPair(*boxA, boxB);
    ASSERT_NE(pair, nullptr);
    // Both engine contacts are counted in the single pair, so the pair ends when the count falls
    // back to zero, not when the first fixture separates.
    EXPECT_EQ(pair->activeCount, 2);
    // Delivering the enter already moves the pair on to staying; that is why the next step sends a
    // stay and not a second enter.
    EXPECT_EQ(pair->state, kContactStaying);
    g_Received.clear();
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(CountOf("OnCollisionStay2D"), 2u);
    g_Received.clear();
    b->QueryTransform()->SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(Log(), InPairOrder(*boxA, "a", boxB, "b", ".OnCollisionExit2D"));
    // The pair is dropped once its exit is delivered, so a later touch would begin again with an
    // enter.
    EXPECT_EQ(m_Manager->GetContactPairCount(), 0u);
}

TEST_F(ContactPairs2DTest, BeginAndEndBetweenDispatchesGiveEnterThenExitInOneDispatch)
{
    TestBoxCollider2D *boxA = nullptr, *boxB = nullptr;
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f, nullptr, &boxA);
    GameObject* b = MakeDynamicBox("B", 0.9f, 0.0f, nullptr, &boxB);
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    physics2d::b2World* world = m_Manager->GetWorld();
    // Stepping the engine world directly bypasses the dispatch in Simulate, so begin and end both
    // gather in the pair before anyone is told.
    world->Step(8, 3, 0.02f); // begins, no dispatch
    b->QueryTransform()->SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    // The direct world step does not pick up transform changes, so the new position must be pushed
    // to the body first or the boxes would still touch.
    m_Manager->SyncTransforms();
    world->Step(8, 3, 0.02f); // ends
    EXPECT_TRUE(g_Received.empty());
    m_Manager->DispatchContacts(nullptr, true);
    // Both sides get their enter before either gets an exit: with A first the log is a enter, b
    // enter, a exit, b exit. No stay appears in between.
    std::vector<std::string> expected = InPairOrder(*boxA, "a", *boxB, "b", ".OnCollisionEnter2D");
    for (const std::string& exit : InPairOrder(*boxA, "a", *boxB, "b", ".OnCollisionExit2D"))
        expected.push_back(exit);
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(m_Manager->GetContactPairCount(), 0u);
}

TEST_F(ContactPairs2DTest, SleepingPairsGetNoStayAndBodiesOnOtherObjectsAreToldOnce)
{
    Rigidbody2D *bodyA = nullptr, *bodyB = nullptr;
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f, &bodyA);
    // B's collider sits on a child: B's game object (the rigid body's) is told after the child's.
    GameObject* b = MakeObject("B", 0.9f, 0.0f);
    bodyB = AddRigidbody(*b);
    b->Activate();
    GameObject* child = MakeObject("child");
    Attach(*child, *b);
    child->Activate();
    AddBox(*child);
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    AddRecording(*child, "child");
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(CountOf("OnCollisionEnter2D"), 3u) << "a once (body on its own object), child and b";
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    // Which side comes first depends on the pair's order, so the indices are derived. With A first
    // the log is a, child, b; otherwise it is child, b, a, and child and b move down to 0 and 1.
    const bool aFirst = log[0] == "a.OnCollisionEnter2D";
    EXPECT_EQ(log[aFirst ? 1 : 0], "child.OnCollisionEnter2D");
    EXPECT_EQ(log[aFirst ? 2 : 1], "b.OnCollisionEnter2D") << "the collider's object, then its rigid body's";

    g_Received.clear();
    // Dispatching without a step keeps the contact in place, so the sleep state is the one thing
    // that changes between the two dispatches below.
    bodyA->SetSleeping(true);
    bodyB->SetSleeping(true);
    m_Manager->DispatchContacts(nullptr, true);
    EXPECT_TRUE(g_Received.empty()) << "no stay while both sleep";
    // One awake body is enough: all three receivers get their stay, including those on the side of
    // the sleeping A.
    bodyB->SetSleeping(false);
    m_Manager->DispatchContacts(nullptr, true);
    EXPECT_EQ(CountOf("OnCollisionStay2D"), 3u);
}

TEST_F(ContactPairs2DTest, TriggersTellEachSideWithTheOtherCollider)
{
    TestBoxCollider2D *boxA = nullptr, *boxB = nullptr;
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f, nullptr, &boxA);
    GameObject* b = MakeDynamicBox("B", 0.9f, 0.0f, nullptr, &boxB);
    // Only B becomes a trigger, yet both sides receive trigger messages. The fixtures already
    // exist, so they are rebuilt to carry the new setting.
    boxB->SetIsTrigger(true);
    boxB->Recreate(nullptr);
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(g_Received.size(), 2u);
    // The collider with the lower instance id is told first, the same order the pair key uses.
    const bool aIsFirst = boxA->GetInstanceID() < boxB->GetInstanceID();
    EXPECT_EQ(g_Received[0].receiver, aIsFirst ? "a" : "b");
    for (const Received& r : g_Received)
    {
        EXPECT_EQ(r.message, "OnTriggerEnter2D");
        EXPECT_EQ(r.argument, r.receiver == "a" ? boxB->GetInstanceID() : boxA->GetInstanceID());
    }
}

TEST_F(ContactPairs2DTest, ChangeStopsCallbacksAndNestedDispatchQueueNothing)
{
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f);
    GameObject* b = MakeDynamicBox("B", 0.9f, 0.0f);
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    m_Settings->GetValues().changeStopsCallbacks = true;
    // The first receiver clears the record: the other side is not told.
    g_OnReceive = [](const Received& r) {
        if (r.record != nullptr)
            r.record->state = kContactNone;
    };
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(g_Received.size(), 1u);

    // Nested: a dispatch from a handler delivers nothing new.
    m_Settings->GetValues().changeStopsCallbacks = false;
    // Clearing the record did not end the contact: the boxes still touch, so the next step
    // delivers a stay to both sides.
    g_Received.clear();
    int nested = 0;
    // The handler runs once per delivery, so the counter also exposes recursion: two stays give
    // exactly 2, and a nested dispatch that delivered anything would call the handler again and
    // push it higher.
    g_OnReceive = [this, &nested](const Received&) {
        ++nested;
        m_Manager->DispatchContacts(nullptr, true);
    };
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(CountOf("OnCollisionStay2D"), 2u);
    EXPECT_EQ(nested, 2);
}

TEST_F(ContactPairs2DTest, CollisionRecordFollowsItsReceiver)
{
    Rigidbody2D *bodyA = nullptr, *bodyB = nullptr;
    TestBoxCollider2D *boxA = nullptr, *boxB = nullptr;
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f, &bodyA, &boxA);
    GameObject* b = MakeDynamicBox("B", 0.95f, 0.0f, &bodyB, &boxB);
    // Gives the pair a nonzero approach speed. With both bodies at rest the sign comparison at the
    // end would hold trivially, since 0 equals -0.
    bodyB->GetBody()->SetLinearVelocity(physics2d::b2Vec2(-3.0f, 0.0f));
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(g_Received.size(), 2u);
    for (const Received& r : g_Received)
    {
        const bool isA = r.receiver == "a";
        EXPECT_EQ(r.collision.receiverCollider, (isA ? boxA : boxB)->GetInstanceID());
        EXPECT_EQ(r.collision.otherCollider, (isA ? boxB : boxA)->GetInstanceID());
        EXPECT_EQ(r.collision.otherRigidbody, (isA ? bodyB : bodyA)->GetInstanceID());
        EXPECT_EQ(r.collision.enabled, 1);
        EXPECT_EQ(r.collision.contacts, nullptr);
    }
    // The two receivers see opposite relative velocities.
    EXPECT_FLOAT_EQ(g_Received[0].collision.relativeVelocity.x, -g_Received[1].collision.relativeVelocity.x);
}

TEST_F(ContactPairs2DTest, FilterRules)
{
    // The sensor and fullKinematic flags apply to A alone; B is a plain solid box in each row.
    struct Case
    {
        const char* what;
        int32_t typeA, typeB;
        bool sensor, fullKinematic;
        bool touches;
    };
    const Case cases[] = {
        {"dynamic and static", Rigidbody2D::kDynamic, Rigidbody2D::kStatic, false, false, true},
        {"kinematic and static", Rigidbody2D::kKinematic, Rigidbody2D::kStatic, false, false, false},
        {"kinematic and static with a sensor", Rigidbody2D::kKinematic, Rigidbody2D::kStatic, true, false, true},
        {"full kinematic contacts reach a static collider", Rigidbody2D::kKinematic, Rigidbody2D::kStatic, false, true, true},
        {"two kinematic bodies", Rigidbody2D::kKinematic, Rigidbody2D::kKinematic, false, false, false},
    };
    // Objects from earlier rows stay in the scene, so each row is placed 20 units further on, at
    // 0, 20, 40, 60 and 80. The later checks start at 200 for the same reason.
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* a = MakeObject("A", x, 0.0f);
        Rigidbody2D* rbA = AddRigidbody(*a, c.typeA);
        rbA->SetUseFullKinematicContacts(c.fullKinematic);
        TestBoxCollider2D* boxA = AddCollider<TestBoxCollider2D>(*a, TestBoxType);
        // Set before activation, so no Recreate is needed here, unlike for a box that is already
        // live.
        boxA->SetIsTrigger(c.sensor);
        a->Activate();
        GameObject* b = MakeObject("B", x + 0.9f, 0.0f);
        AddRigidbody(*b, c.typeB);
        TestBoxCollider2D* boxB = AddCollider<TestBoxCollider2D>(*b, TestBoxType);
        b->Activate();
        m_Manager->Simulate(0.02f);
        EXPECT_EQ(m_Manager->FindContactPair(*boxA, *boxB) != nullptr, c.touches);
        x += 20.0f;
    }

    // Layers, ignored pairs and effectors.
    TestBoxCollider2D *boxA = nullptr, *boxB = nullptr;
    GameObject* a = MakeDynamicBox("A", 200.0f, 0.0f, nullptr, &boxA);
    GameObject* b = MakeDynamicBox("B", 200.9f, 0.0f, nullptr, &boxB);
    // These raw fixture pointers are reused down to the end of the test, so nothing in between may
    // rebuild the fixtures. ShouldCollide is asked directly, without a step.
    physics2d::b2Fixture* fa = boxA->GetFixtures()[0];
    physics2d::b2Fixture* fb = boxB->GetFixtures()[0];
    EXPECT_TRUE(m_Manager->ShouldCollide(fa, fb));
    a->SetLayer(4);
    b->SetLayer(9);
    // A set bit lets the layers collide. ~(1u << 9) is 0xFFFFFDFF, so layer 4 keeps meeting every
    // layer except 9.
    m_Settings->SetIgnoreLayerCollisionRow(4, ~(1u << 9));
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb)) << "layer matrix";
    m_Settings->SetIgnoreLayerCollisionRow(4, 0xFFFFFFFFu);
    m_Manager->SetCollisionIgnored(*boxA, *boxB, true);
    // Asked in the opposite order from the call that set it: ignoring a pair is symmetric.
    EXPECT_TRUE(m_Manager->IsCollisionIgnored(boxB, boxA));
    EXPECT_FALSE(m_Manager->IsCollisionIgnored(boxA, boxA));
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb));
    m_Manager->SetCollisionIgnored(*boxA, *boxB, false);
    boxA->SetEnabledRaw(false);
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb)) << "a disabled collider";
    // Must be restored, or the disabled collider would reject the pair in the checks below
    // whatever the effector says.
    boxA->SetEnabledRaw(true);

    TestEffector effector;
    boxA->SetUsedByEffector(true);
    EXPECT_TRUE(m_Manager->ShouldCollide(fa, fb)) << "no effector present: only the layer rule";
    boxA->SetEffector(&effector);
    EXPECT_TRUE(m_Manager->ShouldCollide(fa, fb));
    boxB->SetUsedByEffector(true);
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb)) << "B's effector is missing while A's is present";
    boxB->SetUsedByEffector(false);
    effector.mask = ~(1u << 9);
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb)) << "the mask lacks B's layer";
    effector.mask = 0xFFFFFFFFu;
    effector.claimed = boxB;
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb)) << "the effector claims B";
    effector.enabled = false;
    // Clears the whole row, so layer 4 meets no layer. The mask is full again at this point, so it
    // cannot be the reason for the refusal.
    m_Settings->SetIgnoreLayerCollisionRow(4, 0u);
    EXPECT_FALSE(m_Manager->ShouldCollide(fa, fb)) << "a disabled effector: the layer matrix applies";
    // The effector lives on this function's stack while the collider outlives the test body, so
    // the pointer must be detached before returning.
    boxA->SetEffector(nullptr);
    boxA->SetUsedByEffector(false);
}

TEST_F(ContactPairs2DTest, ColliderDestroyedBetweenStepsIsNotToldAndIsNeverRead)
{
    TestBoxCollider2D* boxB = nullptr;
    GameObject* a = MakeDynamicBox("A", 0.0f, 0.0f);
    GameObject* b = MakeDynamicBox("B", 0.9f, 0.0f, nullptr, &boxB);
    AddRecording(*a, "a");
    AddRecording(*b, "b");
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(CountOf("OnCollisionEnter2D"), 2u);
    g_Received.clear();
    // The id is copied while the collider is alive, because boxB dangles after the deletion.
    const int32_t destroyed = boxB->GetInstanceID();
    // Detached from its object before being deleted, so B keeps no pointer to freed memory. B
    // itself and its recorder live on, yet B gets no exit.
    b->RemoveComponentAtIndex(b->GetComponentIndex(boxB));
    DeleteObjectInternal(boxB);
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(Log(), (std::vector<std::string>{"a.OnCollisionExit2D"}));
    EXPECT_EQ(g_Received[0].collision.otherCollider, destroyed) << "named by id; the pointer is never kept";
    EXPECT_EQ(m_Manager->GetContactPairCount(), 0u);
}
} // namespace

namespace
{
// Needs no physics world: it reads the global message identifiers and the start-up registry as
// they stand. Arrays, options and types share one index: 0 to 2 are collisions, 3 to 5 triggers
// and 6 the joint break.
TEST(ContactMessages2D, RegisteredInOrderWithTheirOptions)
{
    MessageIdentifier* const kOrder[] = {&kCollisionEnter2D, &kCollisionExit2D, &kCollisionStay2D, &kTriggerEnter2D,
        &kTriggerExit2D, &kTriggerStay2D, &kJointBreak2D};
    const char* const kNames[] = {"OnCollisionEnter2D", "OnCollisionExit2D", "OnCollisionStay2D", "OnTriggerEnter2D",
        "OnTriggerExit2D", "OnTriggerStay2D", "OnJointBreak2D"};
    // Their start-up registrations, in the order the start-up pass appends them.
    const RuntimeInitializeAndCleanupRegistry& registry = GetRuntimeInitializeAndCleanupRegistry();
    uint32_t previous = 0;
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(kNames[i]);
        EXPECT_STREQ(kOrder[i]->name, kNames[i]);
        EXPECT_EQ(kOrder[i]->options, i < 3 ? 9 : 1);
        EXPECT_EQ(kOrder[i]->parameterType, i < 3 ? &MessageParameterType::Collision2D
                : i < 6                         ? &ClassType::Collider2D
                                                : &ClassType::Component);
        // The record count serves as "not found", since valid positions lie below it. The
        // assertion after the loop fails if no record carries this identifier as its user data.
        uint32_t position = registry.GetCount();
        for (uint32_t k = 0; k < registry.GetCount(); ++k)
            if (registry.GetRecord(k).userData == kOrder[i])
                position = k;
        ASSERT_LT(position, registry.GetCount()) << "queued for start-up";
        if (i > 0)
        {
            // Other records may sit between these, so only a rising position is required, not
            // adjacent ones. The first identifier is skipped because it may sit at position 0,
            // which is also the initial value of previous.
            EXPECT_GT(position, previous);
        }
        previous = position;
    }
}
} // namespace
