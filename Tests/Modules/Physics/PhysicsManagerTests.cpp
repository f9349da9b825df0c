// The physics manager: stored settings (layout, old versions, name conversions, repairs), the
// refusals and order of a step, deferred warnings, depth buckets, transform sync routing,
// interpolation, the settings operations and the scene's recreation after an unload.
#include <cmath>
#include <limits>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace PhysicsTest;

namespace
{
struct PhysicsManagerTypeName
{
    static constexpr const char* kTypeName = "PhysicsManager";
};
using PhysicsManagerVia = ObjectTransferVia<PhysicsManagerTypeName>;

// Each ordered comparison with NaN is false, so a check written as "value <= 0" would let it
// through. The tests feed it in wherever a range is enforced.
constexpr float kPhysicsNaN = std::numeric_limits<float>::quiet_NaN();

const char* const kNegativeTimeText =
    "Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.";
const char* const kFromCallbackText =
    "Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects therefore the "
    "simulation was not run.";

// Settings as an older build stored them: the version, which fields it names and how.
struct OldPhysicsSettings
{
    int version = 1;
    float bounceThreshold = 3.0f;
    // Zero solver iterations and 300 velocity iterations lie outside the accepted range on
    // purpose: they must load as 1 and 255.
    int solverIterations = 0;
    int velocityIterations = 300;
    const char* velocityName = "m_SolverVelocityIterationCount";
    bool queriesHitTriggers = false;
    bool enablePCM = false;
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
    // Left empty, the matrix is not written at all, so the reader meets data without that field.
    dynamic_array<uint32_t> matrix{kMemTempAlloc};
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(gravity, "m_Gravity");
        t.Transfer(bounceThreshold, "m_BounceTreshold");
        t.Transfer(solverIterations, "m_SolverIterationCount");
        t.Transfer(velocityIterations, velocityName);
        // The trigger flag was stored under another name in version 1. The velocity field's name
        // is instead chosen by the test, through velocityName.
        t.Transfer(queriesHitTriggers, version == 1 ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
        if (version == 3)
            t.Transfer(enablePCM, "m_EnablePCM");
        // The flags are single bytes, so the stream is aligned before the matrix count that may
        // follow.
        t.Align();
        if (!matrix.empty())
            t.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// The step's phases as the seam reports them.
std::vector<std::string> g_PhysicsSteps;
// When set, the recorder starts a second step on this manager from inside the event phase. While
// null, the recorder just records.
PhysicsManager* g_SteppingManager = nullptr;
void RecordPhysicsStep(PhysicsStepPhase phase, int detail)
{
    static const char* const kNames[] = {"sync", "previous", "kit", "bucket", "clear", "events"};
    // The table is indexed by the phase value, so its order must follow the enum. A write-back
    // phase takes its bucket number from detail instead: 2 becomes "bucket2".
    g_PhysicsSteps.push_back(phase == kPhysicsStepWriteBack ? "bucket" + std::to_string(detail) : kNames[phase]);
    // This call has to be refused by the manager. If it ran, it would reach the event phase again
    // and nest without end.
    if (phase == kPhysicsStepEvents && g_SteppingManager != nullptr)
        g_SteppingManager->Simulate(0.02f);
}

class PhysicsManagerTest : public PhysicsFixture
{
public:
    void TearDown() override
    {
        // These globals outlive a test. Left set, they would carry recorded phases into the next
        // test and keep a pointer to this test's manager.
        g_PhysicsSteps.clear();
        g_SteppingManager = nullptr;
        PhysicsFixture::TearDown();
    }
    // A static box on the ground and a dynamic one above it: the scene is not empty.
    FakeBody* MakeFallingBox(const char* name, float height)
    {
        // As the body and the collider are added before Activate, the object comes alive with both
        // in place.
        GameObject* go = MakeObject(name, Vector3f(0.0f, height, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
        FakeBody* body = AddBody(*go);
        AddBox(*go);
        go->Activate();
        m_Manager->SetBodyHierarchyDepth(*body, go->QueryTransform()->GetDepth());
        // With the interest set, later changes to the transform reach the body through the sync,
        // where FakeBody records them in moves.
        SetBodyTransformInterest(*body, true);
        return body;
    }
};

TEST_F(PhysicsManagerTest, StoredSettingsRoundTripInTheCurrentLayout)
{
    m_Manager->SetGravity(Vector3f(1.0f, -3.0f, 2.0f));
    m_Manager->SetDefaultContactOffset(0.05f);
    // One row is changed and its neighbour left alone, so that reading back rows 4 and 5 shows a
    // shifted or smeared matrix.
    m_Manager->SetLayerCollisionMask(4, 0x0Fu);
    m_Manager->SetAutoSyncTransforms(false);
    PhysicsManagerVia via{m_Manager};

    // 21 fields with four alignments: 48 bytes up to the first, then cloth, contacts, the
    // matrix (count and 32 rows), three flags padded to 196, and 36 bytes of the rest.
    const std::vector<uint8_t> bytes = WriteBytes(via);
    // The matrix takes 4 + 32 × 4 = 132 bytes and the padded flags 4, so 60 bytes come before it:
    // 60 + 132 + 4 = 196, and 36 more make 232. A field added or reordered across an alignment
    // shows up here.
    EXPECT_EQ(bytes.size(), 232u);

    PhysicsManager* streamed = Make<PhysicsManager>(ClassType::PhysicsManager);
    PhysicsManagerVia streamedVia{streamed};
    // The reader returns how many bytes it consumed. Equality means the streamed read ended
    // exactly where the write did.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, streamedVia), bytes.size());
    // The second path reads the same settings along with their stored type tree. Both paths must
    // give equal results, which the shared loop below checks.
    StoredObject stored = Store(via);
    PhysicsManager* checked = Make<PhysicsManager>(ClassType::PhysicsManager);
    PhysicsManagerVia checkedVia{checked};
    CheckedRead(stored.tree, stored.bytes, checkedVia);
    for (PhysicsManager* read : {streamed, checked})
    {
        ExpectVectorNear(read->GetGravity(), Vector3f(1.0f, -3.0f, 2.0f), 0.0f, "gravity");
        EXPECT_FLOAT_EQ(read->GetDefaultContactOffset(), 0.05f);
        EXPECT_EQ(read->GetLayerCollisionMask(4), 0x0Fu);
        EXPECT_EQ(read->GetLayerCollisionMask(5), 0xFFFFFFFFu);
        EXPECT_FALSE(read->GetAutoSyncTransforms());
        EXPECT_EQ(read->GetWorldSubdivisions(), 8);
    }
}

TEST_F(PhysicsManagerTest, OlderStoredSettingsLoadThroughVersionsAndNameConversions)
{
    struct Case
    {
        const char* name;
        int version;
        const char* velocityName;
        int velocityIterations;
        int expectedVelocityIterations;
        int expectedContactsGeneration;
    };
    // Version 1 has no PCM field and ends with contacts generation 1, while version 3 with PCM off
    // is converted to 0. Of the velocity iterations, 300 is cut to 255 and 7 passes unchanged.
    const Case cases[] = {
        {"version 1, old names, iterations 0 and 300", 1, "m_SolverVelocityIterationCount", 300, 255, 1},
        {"version 3, PCM off", 3, "m_SolverVelocityIterations", 7, 7, 0},
    };
    for (const Case& c : cases)
    {
        OldPhysicsSettings old;
        old.version = c.version;
        old.velocityName = c.velocityName;
        old.velocityIterations = c.velocityIterations;
        StoredObject stored = Store(old);
        PhysicsManager* read = Make<PhysicsManager>(ClassType::PhysicsManager);
        read->Reset();
        PhysicsManagerVia via{read};
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_FLOAT_EQ(read->GetBounceThreshold(), 3.0f) << c.name;
        // Both cases store 0 here under the old name m_SolverIterationCount, so a result of 1
        // shows that the name was converted and the value raised to the minimum.
        EXPECT_EQ(read->GetDefaultSolverIterations(), 1) << c.name;
        EXPECT_EQ(read->GetDefaultSolverVelocityIterations(), c.expectedVelocityIterations) << c.name;
        EXPECT_FALSE(read->GetQueriesHitTriggers()) << c.name;
        EXPECT_EQ(read->GetContactsGeneration(), c.expectedContactsGeneration) << c.name;
    }
}

TEST_F(PhysicsManagerTest, UnusableStoredSettingsAreRepairedAndTold)
{
    struct Case
    {
        const char* name;
        Vector3f gravity;
        size_t rows;
        const char* note;
    };
    const Case cases[] = {
        {"NaN gravity", Vector3f(kPhysicsNaN, 0.0f, 0.0f), 32, "non-finite gravity reset to (0, -9.81, 0)"},
        {"infinite gravity", Vector3f(0.0f, std::numeric_limits<float>::infinity(), 0.0f), 32, "non-finite gravity"},
        {"short matrix", Vector3f(0.0f, -1.0f, 0.0f), 5, "m_LayerCollisionMatrix had 5 entries"},
        {"long matrix", Vector3f(0.0f, -1.0f, 0.0f), 40, "m_LayerCollisionMatrix had 40 entries"},
    };
    for (const Case& c : cases)
    {
        OldPhysicsSettings old;
        // With the current version stored, the upgrades from older layouts stay out of the way and
        // the repairs are tested by themselves.
        old.version = PhysicsManager::kClassVersion;
        old.gravity = c.gravity;
        // Stored rows are all zeros while missing rows are filled with ones, so each row tells
        // where it came from.
        old.matrix.resize_initialized(c.rows, 0x0u);
        StoredObject stored = Store(old);
        PhysicsManager* read = Make<PhysicsManager>(ClassType::PhysicsManager);
        PhysicsManagerVia via{read};
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_EQ(log.CountContaining(c.note), 1u) << c.name;
        EXPECT_TRUE(std::isfinite(read->GetGravity().y)) << c.name;
        ASSERT_EQ(read->GetLayerCollisionMatrix().size(), 32u) << c.name;
        // With 5 stored rows, row 4 is the last zero one and row 5 must be all ones. With 40, the
        // list is cut to 32 and row 31 is still a stored zero.
        const size_t kept = std::min<size_t>(c.rows, 32);
        EXPECT_EQ(read->GetLayerCollisionMask(static_cast<int>(kept) - 1), 0x0u) << c.name;
        if (kept < 32)
        {
            EXPECT_EQ(read->GetLayerCollisionMask(static_cast<int>(kept)), 0xFFFFFFFFu) << c.name;
        }
    }
    // Settings cut short keep what they had.
    OldPhysicsSettings whole;
    whole.version = PhysicsManager::kClassVersion;
    whole.bounceThreshold = 7.0f;
    StoredObject stored = Store(whole);
    // Gravity takes the first 12 bytes, which leaves two of the bounce threshold's four. The
    // threshold therefore keeps its 2 and does not become the stored 7.
    stored.bytes.resize(14);
    PhysicsManager* cut = Make<PhysicsManager>(ClassType::PhysicsManager);
    PhysicsManagerVia via{cut};
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_FLOAT_EQ(cut->GetBounceThreshold(), 2.0f);
    EXPECT_FLOAT_EQ(cut->GetGravity().y, -9.81f);
}

TEST_F(PhysicsManagerTest, SettingsOperationsRefuseBadValues)
{
    LogCapture log;
    // Zero, a negative value and NaN are each refused with one message, and the offset stays at
    // its earlier 0.01.
    for (float offset : {0.0f, -1.0f, kPhysicsNaN})
        m_Manager->SetDefaultContactOffset(offset);
    EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), 3u);
    EXPECT_FLOAT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);

    // 32 and -1 are the nearest numbers outside the range 0 to 31, one tried in each parameter. A
    // refused query answers false, the same as for a pair that does collide, so the log is what
    // tells them apart.
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(0, -1));
    EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 2u);
    // A cleared bit means the pair is ignored. Setting a mask writes that one row and does not
    // mirror it: bit 9 is cleared in row 3, yet row 9 still has bit 3 set, so the answer depends
    // on the order of the layers.
    m_Manager->SetLayerCollisionMask(3, ~(1u << 9));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 9));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(9, 3));
}

TEST_F(PhysicsManagerTest, DefaultMaterialTakesTheResolvedMaterialOrTheFallback)
{
    // The resolver lambda captures nothing and can reach these values because they are static.
    static PhysicMaterialValues s_Values;
    // The resolver fills the values for each id but returns true for 77 alone, so the second half
    // shows that the return value decides and the filled values are then ignored. The former
    // resolver is kept so it can be put back.
    const PhysicMaterialResolver previous = SetPhysicMaterialResolver([](int32_t id, PhysicMaterialValues& values) {
        values = s_Values;
        return id == 77;
    });
    s_Values.dynamicFriction = 0.25f;
    s_Values.staticFriction = 0.75f;
    // A bounciness of 3 is outside the kit's range and must arrive as a restitution of 1.
    s_Values.bounciness = 3.0f;
    s_Values.frictionCombine = PhysicsKit::kCombineMax;
    m_Manager->SetDefaultMaterial(PPtr<PhysicMaterial>(77));
    m_Manager->ApplyDefaultMaterial();
    // The pointer is taken once and used again after the second apply: the default kit material is
    // changed in place, so shapes that hold it see the new values.
    PhysicsKit::Material* kit = GetDefaultKitMaterial();
    EXPECT_FLOAT_EQ(kit->getDynamicFriction(), 0.25f);
    EXPECT_FLOAT_EQ(kit->getStaticFriction(), 0.75f);
    EXPECT_FLOAT_EQ(kit->getRestitution(), 1.0f);
    EXPECT_EQ(kit->getFrictionCombineMode(), PhysicsKit::kCombineMax);

    // Id 78 does not resolve, so friction falls back to 0.6 and bounciness to 0, although the
    // resolver wrote other values.
    m_Manager->SetDefaultMaterial(PPtr<PhysicMaterial>(78));
    m_Manager->ApplyDefaultMaterial();
    EXPECT_FLOAT_EQ(kit->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(kit->getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(kit->getRestitution(), 0.0f);
    // The resolver is shared state outside the fixture, so the test puts the former one back.
    SetPhysicMaterialResolver(previous);
}

TEST_F(PhysicsManagerTest, ResetActsOnlyWhileTheKitExists)
{
    // False differs from the value Reset gives, which makes the flag a marker: it stays false
    // while the kit is gone and turns true once Reset can act.
    m_Manager->SetAutoSimulation(false);
    CleanupPhysics();
    m_Manager->Reset();
    EXPECT_FALSE(m_Manager->GetAutoSimulation());
    InitializePhysics();
    m_Manager->Reset();
    EXPECT_TRUE(m_Manager->GetAutoSimulation());
}

TEST_F(PhysicsManagerTest, RefusedStepsChangeNothing)
{
    // An empty scene skips the kit step anyway, so without this box a step count of 0 would prove
    // nothing about the refusals.
    MakeFallingBox("Box", 5.0f);
    LogCapture log;
    for (float step : {0.0f, -1.0f, kPhysicsNaN})
        m_Manager->Simulate(step);
    // Zero and NaN are refused with the same text as a negative step. The refusal comes before the
    // step length is stored, which is why it still reads 0 below.
    ASSERT_EQ(log.Count(kNegativeTimeText), 3u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), 0u);
    EXPECT_EQ(m_Manager->GetLastStepLength(), 0.0f);

    // A step started from inside the event delivery is refused and the outer one completes.
    SetPhysicsStepSeam(&RecordPhysicsStep);
    g_SteppingManager = m_Manager;
    // The recorder calls Simulate again when this step reaches its event phase. The inner call
    // logs one warning and returns, and the outer step still counts as 1 and clears its simulating
    // flag.
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(log.Count(kFromCallbackText), 1u);
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), 1u);
    EXPECT_FALSE(m_Manager->IsSimulating());
}

TEST_F(PhysicsManagerTest, StepRunsItsPhasesInOrderAndWritesBodiesBackByDepth)
{
    GameObject* ground = MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f));
    AddBox(*ground);
    FakeBody* low = MakeFallingBox("Low", 3.0f);
    FakeBody* high = MakeFallingBox("High", 6.0f);
    // The box has no parent, but it is put at depth 2 by hand. Bucket 1 stays empty and is passed
    // over, so the phases go from bucket0 straight to bucket2.
    m_Manager->SetBodyHierarchyDepth(*high, 2);
    // The clock's fixed time at the moment of the step is what the manager keeps as its last step
    // time, and Interpolate measures from it.
    g_PhysicsClock.fixedTime = 1.5;
    SetPhysicsStepSeam(&RecordPhysicsStep);
    m_Manager->Simulate(0.02f);
    const std::vector<std::string> expected = {"sync", "previous", "kit", "bucket0", "bucket2", "clear", "events"};
    EXPECT_EQ(g_PhysicsSteps, expected);
    EXPECT_EQ(m_Manager->GetLastStepTime(), 1.5);
    EXPECT_FLOAT_EQ(m_Manager->GetLastStepLength(), 0.02f);
    EXPECT_LT(low->GetGameObject()->QueryTransform()->GetPosition().y, 3.0f);
    EXPECT_LT(high->GetGameObject()->QueryTransform()->GetPosition().y, 6.0f);
    // The written poses are not pushed back into the kit.
    Sync();
    EXPECT_TRUE(low->moves.empty());
    EXPECT_TRUE(high->moves.empty());

    // A kinematic body with a new target is set to its transform's pose, not written back.
    low->kinematic = true;
    // The fake body's flag and the kit actor's are separate, and both have to say kinematic before
    // the step.
    low->GetKitActor()->setKinematic(true);
    low->kinematicTargetPending = true;
    const Vector3f before = low->GetGameObject()->QueryTransform()->GetPosition();
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(low->moves, std::vector<std::string>{"teleport"});
    ExpectVectorNear(low->GetGameObject()->QueryTransform()->GetPosition(), before, 0.0f, "kept");
}

// The write-back fetches later bodies' objects ahead after a step that moved most bodies, and
// not after one that moved few: either way each awake body's transform takes its kit pose
// exactly and a sleeping one keeps its own, for lists shorter than the fetch distances, as long
// as them and longer than the fetcher's ring.
TEST_F(PhysicsManagerTest, WriteBackWritesTheSamePosesWhetherItFetchesAheadOrNot)
{
    // Each count builds its own set of bodies and then tears it down, so one length cannot hide a
    // fault in another.
    for (int count : {1, 2, 8, 9, 17, 33})
    {
        SCOPED_TRACE(count);
        std::vector<FakeBody*> bodies;
        for (int i = 0; i < count; ++i)
        {
            bodies.push_back(MakeFallingBox("Box", 5.0f + 2.0f * static_cast<float>(i)));
            // The boxes are set in a row 3 units apart at one height, so that they fall side by
            // side without touching and each step lowers every awake one.
            bodies.back()->GetGameObject()->QueryTransform()->SetPosition(Vector3f(3.0f * static_cast<float>(i), 5.0f, 0.0f));
        }
        bodies.push_back(MakeFallingBox("NoActor", 5.0f));
        // A body without a kit actor stays in its depth bucket. The write-back has to pass over
        // it, and its transform must keep its position.
        bodies.back()->ReleaseActor();
        // The positions set above are pushed into the kit before the first step. Otherwise the kit
        // would fall from the old heights and the first comparison would start from a different
        // place.
        Sync();
        // Steps 1 and 2 move all bodies; step 3 only the first (its bodies were fetched after
        // step 2), step 4 only the first again (not fetched after step 3), step 5 all again.
        for (int step = 1; step <= 5; ++step)
        {
            SCOPED_TRACE(step);
            const bool fewAwake = step == 3 || step == 4;
            std::vector<Vector3f> before;
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                PhysicsKit::RigidDynamic* actor = bodies[i]->GetKitActor();
                // In steps 3 and 4 the bodies after the first are put to sleep. The others steps
                // wake them again, as a sleeping body would not be written.
                if (actor != nullptr && fewAwake && i > 0)
                    actor->putToSleep();
                else if (actor != nullptr)
                    actor->wakeUp();
                before.push_back(bodies[i]->GetGameObject()->QueryTransform()->GetPosition());
            }
            m_Manager->Simulate(0.02f);
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                const Vector3f position = bodies[i]->GetGameObject()->QueryTransform()->GetPosition();
                const PhysicsKit::RigidDynamic* actor = bodies[i]->GetKitActor();
                if (actor == nullptr || actor->isSleeping())
                {
                    EXPECT_EQ(position.y, before[i].y) << "body " << i << " kept";
                    continue;
                }
                const PhysicsKit::Pose pose = actor->getGlobalPose();
                // The comparison is exact on purpose: the pose is copied and not recomputed, so
                // any difference means a wrong body or a stale pose was written.
                EXPECT_EQ(position.x, pose.p.x) << "body " << i;
                EXPECT_EQ(position.y, pose.p.y) << "body " << i;
                EXPECT_EQ(position.z, pose.p.z) << "body " << i;
                EXPECT_LT(position.y, before[i].y) << "body " << i << " fell";
            }
        }
        // The objects are destroyed before the next count, so its buckets hold just the new
        // bodies.
        for (FakeBody* body : bodies)
            DestroyObjectHighLevel(body->GetGameObject(), true);
    }
}

TEST_F(PhysicsManagerTest, EmptySceneSkipsTheKitButPrintsDeferredWarningsOnce)
{
    GameObject* cliff = MakeObject("Cliff");
    DeferredPhysicsWarning warning;
    warning.message = "Check the rock.";
    warning.context = cliff;
    m_Manager->QueueDeferredWarning(warning);
    m_Manager->QueueDeferredWarning(warning); // queued again: still once
    EXPECT_EQ(m_Manager->GetDeferredWarningCount(), 1u);

    SetPhysicsStepSeam(&RecordPhysicsStep);
    LogCapture log;
    // The first step prints the warning and empties the queue, so the second adds nothing and the
    // log ends with one entry.
    m_Manager->Simulate(0.02f);
    m_Manager->Simulate(0.02f);
    ASSERT_EQ(log.Entries().size(), 1u);
    // The hierarchy path of the context object is appended when the warning is printed. The queued
    // message itself does not contain it.
    EXPECT_EQ(log.Entries()[0].message, "Check the rock. Scene hierarchy path \"Cliff\"");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);
    EXPECT_EQ(log.Entries()[0].instanceID, cliff->GetInstanceID());
    // Each of the two steps stops after its sync phase, since the scene has nothing to simulate.
    // The warnings are printed all the same.
    EXPECT_EQ(g_PhysicsSteps, (std::vector<std::string>{"sync", "sync"}));
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), 0u);
}

TEST_F(PhysicsManagerTest, DeepBodiesGoToTheLastBucketWithAnError)
{
    GameObject* go = MakeObject("Deep");
    FakeBody* body = AddBody(*go);
    LogCapture log;
    m_Manager->SetBodyHierarchyDepth(*body, 5);
    EXPECT_EQ(body->depthBucket, 5);
    EXPECT_TRUE(log.Entries().empty());
    // The buckets run from 0 to 63, so 70 is held at 63 with an error. The body leaves bucket 5 on
    // the way: it sits in one bucket at a time, or the write-back would visit it twice.
    m_Manager->SetBodyHierarchyDepth(*body, 70);
    EXPECT_EQ(body->depthBucket, 63);
    EXPECT_EQ(m_Manager->GetDepthBucket(5).size_slow(), 0u);
    EXPECT_EQ(m_Manager->GetDepthBucket(63).size_slow(), 1u);
    EXPECT_EQ(log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
}

TEST_F(PhysicsManagerTest, SyncRoutesBodyAndColliderChanges)
{
    GameObject* go = MakeObject("Mover", Vector3f(0.0f, 2.0f, 0.0f));
    FakeBody* body = AddBody(*go);
    BoxCollider* box = AddBox(*go);
    SetBodyTransformInterest(*body, true);
    Sync();
    body->moves.clear();
    Transform* transform = go->QueryTransform();
    // Each transform system has a number that also serves as its bit in a change mask, hence the
    // shift by it below.
    const int animation = GetPhysicsTransformSystems().bodyAnimation;

    struct Case
    {
        const char* name;
        bool kinematic;
        bool animationOnly;
        const char* expected;
    };
    // A kinematic body moved by animation gets a target, so the kit sweeps it there over the step.
    // A plain move, or any move of a dynamic body, sets the pose at once.
    const Case cases[] = {
        {"kinematic, animated", true, true, "target"},
        {"kinematic, moved", true, false, "teleport"},
        {"dynamic, animated", false, true, "teleport"},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        body->kinematic = c.kinematic;
        body->GetKitActor()->setKinematic(c.kinematic);
        body->moves.clear();
        // The position differs in each case, so that there is a real change to route. An unchanged
        // one might be dropped before it reaches the body.
        x += 1.0f;
        if (c.animationOnly)
        {
            // An animation write that only the animation system follows.
            m_Dispatch.SetSystemInterested(*transform->GetTransformAccess().hierarchy, transform->GetTransformAccess().index,
                GetPhysicsTransformSystems().body, false);
            // The mask marks the write for the animation system alone. While the body system's
            // interest is off, the change cannot also arrive as a plain move, which would give a
            // teleport.
            transform->SetLocalPositionInternal(Vector3f(x, 2.0f, 0.0f), 1ull << animation);
            m_Dispatch.QueueHierarchy(*transform->GetTransformAccess().hierarchy);
            // The interest is switched back on after the change is queued, so that the next case's
            // plain SetPosition is followed again.
            SetBodyTransformInterest(*body, true);
        }
        else
        {
            transform->SetPosition(Vector3f(x, 2.0f, 0.0f));
        }
        Sync();
        // The whole list is compared, so a body that is moved twice for one change fails as well.
        EXPECT_EQ(body->moves, std::vector<std::string>{c.expected}) << c.name;
    }

    // A static collider follows moves and scale through its own systems.
    GameObject* wall = MakeObject("Wall");
    BoxCollider* wallBox = AddBox(*wall);
    wall->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, 9.0f));
    wall->QueryTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Automatic sync has to be off before the first GetBounds, or that query would apply the move
    // itself and the stale centre at z = 0 could not be seen.
    m_Manager->SetAutoSyncTransforms(false);
    EXPECT_NEAR(wallBox->GetBounds().m_Center.z, 0.0f, 1e-5f);
    Sync();
    const AABB bounds = wallBox->GetBounds();
    EXPECT_NEAR(bounds.m_Center.z, 9.0f, 1e-5f);
    // The box's half extent of 0.5 times the scale of 2 gives 1.
    EXPECT_NEAR(bounds.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NE(box->GetShape(), nullptr);
}

TEST_F(PhysicsManagerTest, InterpolationFactorStaysInRangeAndExtrapolationKeepsASteadyRotation)
{
    GameObject* go = MakeObject("Glider", Vector3f(0.0f, 0.0f, 0.0f));
    FakeBody* body = AddBody(*go);
    AddBox(*go);
    body->interpolationMode = kPhysicsInterpolate;
    m_Manager->AddInterpolatedBody(*body);
    m_Manager->SetBodyHierarchyDepth(*body, 0);
    // Without gravity the body moves in a straight line at 1 unit per second, so the expected x
    // values below are plain velocity × time.
    GetPhysicsScene()->setGravity(PhysicsKit::Vec3(0.0f, 0.0f, 0.0f));
    body->GetKitActor()->setLinearVelocity(PhysicsKit::Vec3(1.0f, 0.0f, 0.0f));

    g_PhysicsClock.currentTime = 0.5;
    EXPECT_EQ(m_Manager->Interpolate(), 0.0f); // no step yet: nothing to divide by

    g_PhysicsClock.fixedTime = 1.0;
    m_Manager->Simulate(0.5f); // from x = 0 to x = 0.5
    struct Case
    {
        double now;
        float t;
        float x;
    };
    // The factor is (now − last step time) / step length, held to 0..1. At 1.25 it is 0.25 / 0.5 =
    // 0.5, halfway from 0 to 0.5. At 0.75 it would be −0.5 and becomes 0, and at 4.0 it would be 6
    // and becomes 1.
    const Case cases[] = {{1.25, 0.5f, 0.25f}, {0.75, 0.0f, 0.0f}, {4.0, 1.0f, 0.5f}};
    for (const Case& c : cases)
    {
        g_PhysicsClock.currentTime = c.now;
        EXPECT_FLOAT_EQ(m_Manager->Interpolate(), c.t) << c.now;
        EXPECT_NEAR(go->QueryTransform()->GetPosition().x, c.x, 1e-4f) << c.now;
    }

    // Extrapolation: ahead by velocity × elapsed; a negligible spin keeps the rotation.
    body->interpolationMode = kPhysicsExtrapolate;
    body->GetKitActor()->setAngularVelocity(PhysicsKit::Vec3(0.0f, 1e-6f, 0.0f));
    // The body is 0.5 seconds past the step at 1.0, so x is 0.5 + 1 × 0.5 = 1. The factor is not
    // used in this mode.
    g_PhysicsClock.currentTime = 1.5;
    m_Manager->Interpolate();
    EXPECT_NEAR(go->QueryTransform()->GetPosition().x, 1.0f, 1e-4f);
    const Quaternionf q = go->QueryTransform()->GetRotation();
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
}

TEST_F(PhysicsManagerTest, InterpolationMovesParentsBeforeChildren)
{
    GameObject* parent = MakeObject("Parent");
    GameObject* child = MakeObject("Child", Vector3f(0.0f, 1.0f, 0.0f));
    child->QueryTransform()->SetParent(parent->QueryTransform());
    GetPhysicsScene()->setGravity(PhysicsKit::Vec3(0.0f, 0.0f, 0.0f));
    // The child's body is made first too, so that neither creation order nor list order already
    // gives the right result and the manager has to sort by depth.
    FakeBody* childBody = AddBody(*child);
    AddBox(*child);
    FakeBody* parentBody = AddBody(*parent);
    AddBox(*parent);
    for (FakeBody* body : {childBody, parentBody}) // the child listed first
    {
        body->interpolationMode = kPhysicsExtrapolate;
        m_Manager->AddInterpolatedBody(*body);
    }
    parentBody->GetKitActor()->setLinearVelocity(PhysicsKit::Vec3(1.0f, 0.0f, 0.0f));
    g_PhysicsClock.currentTime = 1.0;
    // Were the child placed first, the parent's later move by 1 would drag it along to (1, 1, 0).
    m_Manager->Interpolate();
    // Placed after its parent moved, the child stays where its kit pose is.
    ExpectVectorNear(child->QueryTransform()->GetPosition(), Vector3f(0.0f, 1.0f, 0.0f), 1e-4f, "child");
    ExpectVectorNear(parent->QueryTransform()->GetPosition(), Vector3f(1.0f, 0.0f, 0.0f), 1e-4f, "parent");
}

TEST_F(PhysicsManagerTest, SceneUnloadRecreatesOnlyAnEmptyScene)
{
    m_Manager->SetGravity(Vector3f(0.0f, -2.0f, 0.0f));
    PhysicsKit::Scene* before = GetPhysicsScene();
    GameObject* go = MakeObject("Rock");
    BoxCollider* box = AddBox(*go);
    // The box still has a shape in the scene. Recreating the scene now would leave that shape
    // pointing into a released one, so the old scene must stay.
    EngineCallbackLists::Get().sceneObjectsUnloaded.Invoke();
    EXPECT_EQ(GetPhysicsScene(), before);

    // Disabling the box takes its shape out of the scene. The object and its collider live on, but
    // the scene counts as empty.
    box->SetEnabled(false);
    EngineCallbackLists::Get().sceneObjectsUnloaded.Invoke();
    PhysicsKit::Scene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    // The new scene is judged by its settings and not by its address, which could be the old one
    // used again. Without the callback, the manager would get no events from it.
    EXPECT_EQ(after->getSimulationEventCallback(), m_Manager);
    EXPECT_FLOAT_EQ(after->getGravity().y, -2.0f); // the manager's settings applied again
    // The collider outlived the old scene and has to be able to make its shape in the new one.
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}
} // namespace
