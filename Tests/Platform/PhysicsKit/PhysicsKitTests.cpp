// The physics kit on its own (no engine): resting, stacking and falling boxes against the closed
// forms, the filter function's decisions, the geometry queries against hand-computed answers,
// the allocator and error callbacks, and the step's tasks on a dispatcher of worker threads.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

namespace
{
using namespace PhysicsKit;

// Hands out heap blocks and keeps every one still held in a map, so the fixture can tell after
// teardown whether the kit gave back all it took. The lock is there because a step's tasks may run
// on worker threads and allocate from them.
class CountingAllocator final : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++allocations;
        // aligned_alloc wants a size that is a multiple of the alignment, so the request is
        // rounded up to the next 16: 20 becomes (20 + 15) & ~15 = 32, and 32 stays 32. The map
        // below keeps the size asked for, not the rounded one.
        void* p = std::aligned_alloc(16, (size + 15) & ~size_t(15));
        live[p] = size;
        return p;
    }
    void deallocate(void* pointer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++frees;
        // A null pointer passes through harmlessly, since erasing an absent key and freeing null
        // both do nothing, but it still counts as a free. Tests should therefore judge leaks by
        // the map and not by comparing the two counters.
        live.erase(pointer);
        std::free(pointer);
    }
    size_t allocations = 0;
    size_t frees = 0;
    std::map<void*, size_t> live;

private:
    std::mutex m_Mutex;
};

// Owns copies of the message and file name, so a report can be examined after the callback's
// pointers are no longer good.
struct ReportedError
{
    ErrorCode code;
    std::string message;
    std::string file;
    int line;
};

// Keeps the reports in the order they arrive, so tests can compare exact counts: a refusal that
// reports twice, or not at all, fails them.
class RecordingErrors final : public ErrorCallback
{
public:
    void reportError(ErrorCode code, const char* message, const char* file, int line) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        errors.push_back({code, message, file, line});
    }
    std::vector<ReportedError> errors;

private:
    std::mutex m_Mutex;
};

// Runs every task at once on the submitting thread.
class InlineDispatcher final : public CpuDispatcher
{
public:
    void submitTask(BaseTask& task) override
    {
        // The task has run and been released before submitTask returns, so a step given to this
        // dispatcher needs no other thread and the fixture's tests come out the same on each run.
        // The task is not touched after release().
        ++submitted;
        task.run();
        task.release();
    }
    uint32_t getWorkerCount() const override { return 1; }
    int submitted = 0;
};

// Runs each task on a thread of its own; the threads are joined before the dispatcher goes.
class ThreadDispatcher final : public CpuDispatcher
{
public:
    // Destroying a thread that is still joinable ends the program, so each one is joined here.
    // This also covers a test that leaves early on a failed ASSERT. A test that joins the threads
    // itself must clear the vector, since joining twice throws.
    ~ThreadDispatcher() override
    {
        for (std::thread& t : threads)
            t.join();
    }
    void submitTask(BaseTask& task) override
    {
        // The name is taken before the thread starts: once the task has run and been released on
        // that thread, it may no longer be there to ask.
        names.push_back(task.getName());
        // The capture refers to the task object itself and not to the parameter, so the lambda
        // remains usable after submitTask returns. The task must live until its release() is over.
        threads.emplace_back([&task] {
            task.run();
            task.release();
        });
    }
    uint32_t getWorkerCount() const override { return 2; }
    std::vector<std::thread> threads;
    std::vector<std::string> names;
};

// Pairs whose word 2 both hold 1 are suppressed; a trigger on either side gets the trigger
// flags, other pairs solve contacts.
uint16_t TestFilter(uint32_t attributes0, FilterData data0, uint32_t attributes1, FilterData data1, uint16_t& pairFlags, const void*,
    uint32_t)
{
    // The suppressed case returns before pairFlags is written, so the caller's value is left as it
    // was. Both sides must hold 1: a floor with 1 still stops a box with 0.
    if (data0.word2 == 1 && data1.word2 == 1)
        return kFilterSuppress;
    // The attributes are joined with OR, so it doesn't matter which of the two shapes is the
    // trigger. Trigger pairs get no solve flag, which is why a box falls through a trigger volume.
    if (((attributes0 | attributes1) & kAttributeTrigger) != 0)
        pairFlags = kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchLost;
    else
        pairFlags = kPairDetectDiscreteContact | kPairSolveContact;
    // Bit 0 of word 3 on either shape is enough to ask for touch reports, so tests set it on the
    // floor alone. The flags are added to those chosen above: a plain floor and box then end up
    // with detect, solve, found, persists and lost.
    if (((data0.word3 | data1.word3) & 1) != 0)
        pairFlags |= kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;
    return kFilterDefault;
}

// Builds a foundation, physics, one material and one scene for each test, and takes them down in
// reverse. The box helpers put their actors into the scene and into the actors list, which owns
// them until teardown; a test that releases one itself must first remove it from that list.
class PhysicsKitWorld : public ::testing::Test
{
protected:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kGravity = 9.81f;

    void SetUp() override
    {
        foundation = Foundation::create(kPhysicsKitVersion, allocator, errors);
        // A failed ASSERT here leaves SetUp, and the test body is skipped, but TearDown still
        // runs. That is why the later pointers start as null and are tested before they are
        // released.
        ASSERT_NE(foundation, nullptr);
        physics = Physics::create(*foundation, TolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0.0f, -kGravity, 0.0f);
        desc.filterShader = &TestFilter;
        desc.cpuDispatcher = &dispatcher;
        // The callback is read once, while the scene is described, so a derived fixture has to set
        // events before SetUp runs; its constructor is the place for that.
        desc.simulationEventCallback = events;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // Actors go first, then the scene they were in, the material their shapes used, the
        // physics object that made them all, and the foundation last. Nothing is released while
        // something created from it is still held.
        for (RigidActor* actor : actors)
            actor->release();
        if (scene != nullptr)
            scene->release();
        if (material != nullptr)
            material->release();
        if (physics != nullptr)
            physics->release();
        if (foundation != nullptr)
            foundation->release();
        // Checked only after the foundation has gone, so blocks the kit holds for its own whole
        // lifetime count as leaks too. The next check matters to the following test, because a
        // second foundation is refused while one exists.
        EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks left behind";
        EXPECT_EQ(Foundation::get(), nullptr);
    }

    // The position is the centre of the box: at y = 0 with a half height of 0.5 the top face lies
    // at 0.5, and a unit box at rest on it has its centre at 1.0. The actor is already in the
    // scene on return, so filter data must be set before the next step to count from the start.
    RigidStatic* StaticBox(const Vec3& position, const Vec3& halfExtents, uint8_t flags = kShapeSimulation | kShapeSceneQuery,
        Shape** shape = nullptr)
    {
        RigidStatic* actor = physics->createRigidStatic(Pose(position, Quat()));
        Shape* s = actor->createShape(Geometry::Box(halfExtents), &material, 1, flags);
        s->setContactOffset(0.01f);
        if (shape != nullptr)
            *shape = s;
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    // Makes a unit cube with its centre at the given position and puts it straight into the scene.
    // The shape can be handed back through the last argument for tests that need its filter data
    // or compare it with reported shapes.
    RigidDynamic* DynamicBox(const Vec3& position, Shape** shape = nullptr)
    {
        RigidDynamic* actor = physics->createRigidDynamic(Pose(position, Quat()));
        Shape* s = actor->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
        s->setContactOffset(0.01f);
        // A unit cube of 1 kg: inertia m (a^2 + b^2) / 12.
        actor->setMassSpaceInertiaTensor(Vec3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f));
        actor->setSolverIterationCounts(6);
        if (shape != nullptr)
            *shape = s;
        scene->addActor(*actor);
        actors.push_back(actor);
        return actor;
    }
    // Runs whole steps, each started and then fetched, so poses and velocities read afterwards
    // belong to a finished step. A failed ASSERT leaves only this function, not the calling test:
    // the steps still to come are dropped and the test carries on with the failure recorded.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE(scene->simulate(kStep));
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    SimulationEventCallback* events = nullptr;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    Scene* scene = nullptr;
    std::vector<RigidActor*> actors;
};

TEST_F(PhysicsKitWorld, AUnitBoxDroppedOnAStaticBoxRestsAtHeightOneAndSleeps)
{
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f));
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 2.0f, 0.0f));
    int sleptAt = -1;
    // Ten seconds of simulated time at most. The loop ends at the first step that finds the box
    // asleep, and sleptAt still being -1 afterwards means that this never happened.
    for (int i = 0; i < 600 && sleptAt < 0; ++i)
    {
        Step();
        if (box->isSleeping())
            sleptAt = i;
    }
    ASSERT_GE(sleptAt, 0) << "the box never fell asleep";
    const Pose pose = box->getGlobalPose();
    EXPECT_NEAR(pose.p.y, 1.0f, 0.01f);
    EXPECT_NEAR(pose.p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(pose.p.z, 0.0f, 1e-3f);
    EXPECT_TRUE(errors.errors.empty());
    SimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    // The box is asleep at this point, so the count below also shows that a sleeping body is still
    // a dynamic one in the statistics.
    EXPECT_EQ(stats.staticBodies, 1u);
    EXPECT_EQ(stats.dynamicBodies, 1u);
}

// No step is run here, so the answers must follow the scene's contents at once. The kinematic box
// stops counting as soon as its flag changes, and the static box then makes the answer true with
// no dynamic body present.
TEST_F(PhysicsKitWorld, OnlyStaticOrDynamicBodiesCountAsSomethingToStep)
{
    EXPECT_FALSE(scene->hasStaticOrDynamicBodies()) << "an empty scene";
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(scene->hasStaticOrDynamicBodies());
    box->setKinematic(true);
    EXPECT_FALSE(scene->hasStaticOrDynamicBodies()) << "a kinematic body alone";
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f));
    EXPECT_TRUE(scene->hasStaticOrDynamicBodies());
    SimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.staticBodies, 1u);
    EXPECT_EQ(stats.kinematicBodies, 1u);
    EXPECT_EQ(stats.dynamicBodies, 0u);
}

TEST_F(PhysicsKitWorld, ThreeBoxesStackOnAStaticBox)
{
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f));
    // The boxes start with gaps of 0.02 between neighbours: the lowest one rests at 1.0 and starts
    // at 1.02, and the centres are 1.02 apart where a closed stack has 1.0. They close up to
    // heights of 1, 2 and 3 while the five seconds run.
    RigidDynamic* boxes[3] = {DynamicBox(Vec3(0.0f, 1.02f, 0.0f)), DynamicBox(Vec3(0.0f, 2.04f, 0.0f)), DynamicBox(Vec3(0.0f, 3.06f, 0.0f))};
    Step(300);
    for (int i = 0; i < 3; ++i)
    {
        const Pose pose = boxes[i]->getGlobalPose();
        SCOPED_TRACE(i);
        EXPECT_NEAR(pose.p.y, 1.0f + i, 0.03f);
        EXPECT_NEAR(pose.p.x, 0.0f, 0.01f);
        EXPECT_NEAR(pose.p.z, 0.0f, 0.01f);
    }
}

TEST_F(PhysicsKitWorld, ABoxReleasedOneMetreAboveAPlaneLandsAtTheFreeFallTime)
{
    // The centre at -0.5 with a half height of 0.5 puts the top face at y = 0. The box's centre
    // starts at 1.5, so its underside is exactly one metre above the floor.
    StaticBox(Vec3(0.0f, -0.5f, 0.0f), Vec3(50.0f, 0.5f, 50.0f));
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 1.5f, 0.0f));
    float previous = 0.0f;
    int landed = -1;
    for (int i = 1; i <= 120 && landed < 0; ++i)
    {
        Step();
        // A step of free fall changes the speed by 9.81 / 60 = 0.1635 m/s, and the limit is half
        // of that. From rest the first step gives -0.1635, below the limit of -0.08175, so the box
        // is still falling; a step that stops it ends above the limit.
        const float v = box->getLinearVelocity().y;
        // Free fall loses g dt of speed each step; the first step that loses less met the plane.
        if (v > previous - 0.5f * kGravity * kStep)
            landed = i;
        previous = v;
    }
    ASSERT_GT(landed, 0);
    // The closed form gives sqrt(2 / 9.81) = 0.4515 s, or 27.09 steps. With one step of tolerance,
    // landing on step 27 or 28 passes.
    EXPECT_NEAR(landed * kStep, std::sqrt(2.0f / kGravity), kStep);
}

TEST_F(PhysicsKitWorld, TheFilterFunctionDecidesPairs)
{
    // A suppressed pair never touches: the box falls through the floor.
    Shape* floorShape = nullptr;
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f), kShapeSimulation | kShapeSceneQuery, &floorShape);
    // The shape is already in the scene, but no step has run yet, so the first decision about its
    // pairs sees this data.
    floorShape->setSimulationFilterData(FilterData(0, 0, 1, 0));
    Shape* ghostShape = nullptr;
    RigidDynamic* ghost = DynamicBox(Vec3(0.0f, 1.2f, 0.0f), &ghostShape);
    ghostShape->setSimulationFilterData(FilterData(0, 0, 1, 0));
    // A box beside it that the floor holds, and one falling through a trigger volume.
    Shape* solidShape = nullptr;
    RigidDynamic* solid = DynamicBox(Vec3(3.0f, 1.2f, 0.0f), &solidShape);
    Shape* triggerShape = nullptr;
    // The volume spans y from 1.5 to 2.5 and x from -4 to -2, so it is clear of the other two
    // boxes. The third box starts with its underside on the volume's top face and has to pass
    // through it to reach the floor.
    StaticBox(Vec3(-3.0f, 2.0f, 0.0f), Vec3(1.0f, 0.5f, 1.0f), kShapeSceneQuery | kShapeTrigger, &triggerShape);
    Shape* fallerShape = nullptr;
    RigidDynamic* faller = DynamicBox(Vec3(-3.0f, 3.0f, 0.0f), &fallerShape);

    uint16_t flags = 0;
    bool sawTriggerPair = false;
    for (int i = 0; i < 120; ++i)
    {
        Step();
        // Asked after each step, and one match in the 120 is enough; once it is found, the short
        // circuit skips further lookups. The comparison is exact, so an added solve flag would
        // fail it.
        sawTriggerPair = sawTriggerPair || (scene->getPairFlags(*triggerShape, *fallerShape, flags) &&
                                               flags == (kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchLost));
    }
    // Two seconds of free fall cover about 19 metres, so -2 leaves plenty of room and still cannot
    // be reached by a box that the floor held even for most of the run.
    EXPECT_LT(ghost->getGlobalPose().p.y, -2.0f) << "the suppressed pair touched";
    EXPECT_FALSE(scene->getPairFlags(*floorShape, *ghostShape, flags));
    EXPECT_NEAR(solid->getGlobalPose().p.y, 1.0f, 0.01f);
    ASSERT_TRUE(scene->getPairFlags(*floorShape, *solidShape, flags));
    // No notify flags are expected, because neither shape has bit 0 of word 3 set.
    EXPECT_EQ(flags, kPairDetectDiscreteContact | kPairSolveContact);
    EXPECT_TRUE(sawTriggerPair) << "the trigger pair was never decided";
    // Through the trigger volume (top at 2.5) onto the floor below it.
    EXPECT_NEAR(faller->getGlobalPose().p.y, 1.0f, 0.01f) << "the trigger pushed the box";

    // New filter data is decided anew: the ghost's word 2 cleared, a box dropped on the floor
    // stays on it.
    Shape* laterShape = nullptr;
    RigidDynamic* later = DynamicBox(Vec3(0.0f, 2.0f, 0.0f), &laterShape);
    // This value alone would let the box drop through the floor as the ghost did. Overwriting it
    // before the step shows that the latest data decides the pair.
    laterShape->setSimulationFilterData(FilterData(0, 0, 1, 0));
    laterShape->setSimulationFilterData(FilterData(0, 0, 0, 0));
    Step(120);
    EXPECT_NEAR(later->getGlobalPose().p.y, 1.0f, 0.01f);
}

struct GeometryCase
{
    const char* name;
    Geometry geometry;
    Pose pose;
    Vec3 extents; // hand-computed half size of the world bounds about the pose's position
};

// Sine and cosine of 45 degrees. A rotation by an angle stores the sine and cosine of half of it,
// so this value in both z and w is a turn of 90 degrees about z.
const float kHalfTurn = 0.70710678f;

TEST(PhysicsKitGeometryQuery, WorldBoundsAgreeWithHandComputedBoxes)
{
    const Quat quarterTurnZ(0.0f, 0.0f, kHalfTurn, kHalfTurn);
    // 0.38268343 and 0.92387953 are the sine and cosine of 22.5 degrees, which makes a turn of 45
    // degrees about y.
    const Quat eighthTurnY(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    // The quarter turn about z swaps the x and y sizes, so (1, 2, 3) becomes (2, 1, 3). At 45
    // degrees the unit box reaches 0.7071 + 0.7071 = 1.4142 in x and z. A capsule lies along its
    // own x axis and reaches half height plus radius, 1 + 0.5; turned by 45 degrees, the half
    // height shrinks to 0.7071 but the radius does not.
    const GeometryCase cases[] = {
        {"box", Geometry::Box(Vec3(1, 2, 3)), Pose(Vec3(1, 2, 3), Quat()), Vec3(1, 2, 3)},
        {"box turned about z", Geometry::Box(Vec3(1, 2, 3)), Pose(Vec3(1, 0, 0), quarterTurnZ), Vec3(2, 1, 3)},
        {"box turned 45 degrees about y", Geometry::Box(Vec3(1, 1, 1)), Pose(Vec3(), eighthTurnY), Vec3(1.41421356f, 1, 1.41421356f)},
        {"sphere", Geometry::Sphere(1.5f), Pose(Vec3(0, -2, 0), eighthTurnY), Vec3(1.5f, 1.5f, 1.5f)},
        {"capsule", Geometry::Capsule(0.5f, 1.0f), Pose(Vec3(), Quat()), Vec3(1.5f, 0.5f, 0.5f)},
        {"capsule turned about z", Geometry::Capsule(0.5f, 1.0f), Pose(Vec3(0, 0, 4), quarterTurnZ), Vec3(0.5f, 1.5f, 0.5f)},
        {"capsule turned 45 degrees about y", Geometry::Capsule(0.5f, 1.0f), Pose(Vec3(), eighthTurnY),
            Vec3(0.5f + kHalfTurn, 0.5f, 0.5f + kHalfTurn)},
    };
    for (const GeometryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bounds3 b = GeometryQuery::getWorldBounds(c.geometry, c.pose, 1.0f);
        EXPECT_NEAR(b.minimum.x, c.pose.p.x - c.extents.x, 1e-5f);
        EXPECT_NEAR(b.minimum.y, c.pose.p.y - c.extents.y, 1e-5f);
        EXPECT_NEAR(b.minimum.z, c.pose.p.z - c.extents.z, 1e-5f);
        EXPECT_NEAR(b.maximum.x, c.pose.p.x + c.extents.x, 1e-5f);
        EXPECT_NEAR(b.maximum.y, c.pose.p.y + c.extents.y, 1e-5f);
        EXPECT_NEAR(b.maximum.z, c.pose.p.z + c.extents.z, 1e-5f);
    }
    // Bad input gives an empty box at the pose.
    const Bounds3 bad = GeometryQuery::getWorldBounds(Geometry::Sphere(NAN), Pose(Vec3(1, 2, 3), Quat()), 1.0f);
    EXPECT_EQ(bad.minimum.x, 1.0f);
    EXPECT_EQ(bad.maximum.z, 3.0f);
}

TEST(PhysicsKitGeometryQuery, SingleShapeRaycastsAgreeWithHandComputedHits)
{
    const Quat quarterTurnZ(0.0f, 0.0f, kHalfTurn, kHalfTurn);
    // The distance and normal of a case are read only when hit is true; the misses fill them with
    // zeros. In the first case the turned box is 1 high, so a ray from y = 10 travels 9. The
    // upright capsule reaches 1 + 0.5 at its cap, giving 8.5, and 0.5 at its side, giving 9.5.
    const struct
    {
        const char* name;
        Geometry geometry;
        Pose pose;
        Vec3 origin, direction;
        float maxDistance;
        bool hit;
        float distance;
        Vec3 normal;
    } cases[] = {
        {"down onto a turned box", Geometry::Box(Vec3(1, 2, 3)), Pose(Vec3(1, 0, 0), quarterTurnZ), Vec3(0, 10, 0), Vec3(0, -1, 0), 100, true,
            9.0f, Vec3(0, 1, 0)},
        {"along z onto a sphere", Geometry::Sphere(1.5f), Pose(), Vec3(0, 0, -10), Vec3(0, 0, 1), 100, true, 8.5f, Vec3(0, 0, -1)},
        {"onto an upright capsule's cap", Geometry::Capsule(0.5f, 1.0f), Pose(Vec3(), quarterTurnZ), Vec3(0, 10, 0), Vec3(0, -1, 0), 100,
            true, 8.5f, Vec3(0, 1, 0)},
        {"onto an upright capsule's side", Geometry::Capsule(0.5f, 1.0f), Pose(Vec3(), quarterTurnZ), Vec3(10, 0.5f, 0), Vec3(-1, 0, 0),
            100, true, 9.5f, Vec3(1, 0, 0)},
        {"past a capsule", Geometry::Capsule(0.5f, 1.0f), Pose(), Vec3(-10, 0.6f, 0), Vec3(1, 0, 0), 100, false, 0, Vec3()},
        {"short of the box", Geometry::Box(Vec3(1, 1, 1)), Pose(), Vec3(0, 10, 0), Vec3(0, -1, 0), 5, false, 0, Vec3()},
        {"from inside a box", Geometry::Box(Vec3(1, 1, 1)), Pose(), Vec3(0.5f, 0, 0), Vec3(1, 0, 0), 100, true, 0.0f, Vec3(-1, 0, 0)},
        {"from inside a capsule", Geometry::Capsule(0.5f, 1.0f), Pose(), Vec3(1.2f, 0, 0), Vec3(0, 1, 0), 100, true, 0.0f, Vec3(0, -1, 0)},
        {"a direction that is not unit", Geometry::Sphere(1.0f), Pose(), Vec3(0, 0, -10), Vec3(0, 0, 2), 100, false, 0, Vec3()},
        {"a non-finite origin", Geometry::Sphere(1.0f), Pose(), Vec3(NAN, 0, -10), Vec3(0, 0, 1), 100, false, 0, Vec3()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const uint32_t n = GeometryQuery::raycast(c.origin, c.direction, c.geometry, c.pose, c.maxDistance,
            kHitPosition | kHitNormal | kHitDistance, 1, &hit);
        // This has to be an ASSERT: without a hit the record was not filled in, and the checks
        // below would compare leftovers.
        ASSERT_EQ(n, c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
        // The same formula serves the rays that start inside: with a distance of 0 the expected
        // position is the origin itself. Their expected normal is the direction reversed, as no
        // surface was crossed.
        const Vec3 expected = c.origin + c.direction * c.distance;
        EXPECT_NEAR(hit.position.x, expected.x, 1e-5f);
        EXPECT_NEAR(hit.position.y, expected.y, 1e-5f);
        EXPECT_NEAR(hit.position.z, expected.z, 1e-5f);
    }
}

TEST_F(PhysicsKitWorld, AllocationsGoThroughTheAllocatorAndErrorsThroughTheErrorCallback)
{
    const size_t before = allocator.allocations;
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 2.0f, 0.0f));
    Step(2);
    EXPECT_GT(allocator.allocations, before) << "the actor, its shapes and the library's step data";

    // Cleared so that the count below covers just the four bad calls that follow, each of which
    // must report exactly once: a negative half extent, a shape that is both simulated and a
    // trigger, a pose that is not finite and a negative step time.
    errors.errors.clear();
    EXPECT_EQ(box->createShape(Geometry::Box(Vec3(1.0f, -1.0f, 1.0f)), &material, 1, kShapeSimulation), nullptr);
    EXPECT_EQ(box->createShape(Geometry::Sphere(1.0f), &material, 1, kShapeSimulation | kShapeTrigger), nullptr);
    box->setGlobalPose(Pose(Vec3(NAN, 0.0f, 0.0f), Quat()));
    EXPECT_FALSE(scene->simulate(-1.0f));
    ASSERT_EQ(errors.errors.size(), 4u);
    for (const ReportedError& e : errors.errors)
    {
        SCOPED_TRACE(e.message);
        EXPECT_EQ(e.code, kErrorInvalidParameter);
        EXPECT_FALSE(e.message.empty());
        EXPECT_NE(e.file.find("PhysicsKit"), std::string::npos);
        EXPECT_GT(e.line, 0);
    }
    EXPECT_TRUE(box->getGlobalPose().IsFinite()) << "a refused pose changes nothing";

    // Codes outside the error level are not reported.
    foundation->setErrorLevel(kErrorMaskAll & ~kErrorInvalidParameter);
    // A step time of zero is refused like a negative one, so the call still returns false. Only
    // the report is held back, and the count stays at 4.
    EXPECT_FALSE(scene->simulate(0.0f));
    EXPECT_EQ(errors.errors.size(), 4u);
    foundation->setErrorLevel(kErrorMaskAll);

    // One foundation at a time.
    RecordingErrors other;
    // A callback of its own shows where the refusal goes: to the one passed to this call. The
    // fixture's callback belongs to the foundation that is already there.
    EXPECT_EQ(Foundation::create(kPhysicsKitVersion, allocator, other), nullptr);
    ASSERT_EQ(other.errors.size(), 1u);
    EXPECT_EQ(other.errors[0].code, kErrorInvalidOperation);
}

// The batch write of static poses gives the library the same transforms as setGlobalPose, pose
// for pose (the world pose read back is equal bit for bit), refuses what setGlobalPose refuses,
// and hands back each actor in a scene once until the scene has recomputed its box.
TEST_F(PhysicsKitWorld, TheBatchPoseWriteMatchesSetGlobalPoseAndHandsBackPendingBoxes)
{
    // A fixed seed, so the same sequence of numbers is drawn on each run and a failing pose number
    // can be looked at again.
    uint32_t seed = 7;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        // The product wraps at 32 bits by design. Dropping the low 8 bits leaves 24, which a float
        // holds exactly, and dividing by 2^24 = 16777216 gives a fraction from 0 up to but not
        // including 1, which is then stretched over lo to hi.
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    constexpr uint32_t kCount = 200;
    std::vector<RigidStatic*> batch, single;
    std::vector<Pose> poses;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        batch.push_back(StaticBox(Vec3(0.0f, -10.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f)));
        single.push_back(StaticBox(Vec3(0.0f, -10.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f)));
        Quat q(random(-1, 1), random(-1, 1), random(-1, 1), random(-1, 1));
        // The rotation must have unit length, as the pose writes refuse any other.
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = Quat(q.x / n, q.y / n, q.z / n, q.w / n);
        poses.emplace_back(Vec3(random(-100, 100), random(-100, 100), random(-100, 100)), q);
    }
    // Brings the boxes of the newly added actors up to date. Otherwise some could still be
    // waiting, and the batch write below would not hand back all 200.
    scene->flushQueryUpdates();
    std::vector<RigidStatic*> pending(kCount);
    // The return value is the number of actors written to pending, so that array needs room for
    // the whole batch. They come back in the order of the input, which the comparison with batch
    // relies on.
    EXPECT_EQ(RigidStatic::setGlobalPoses(batch.data(), poses.data(), kCount, pending.data()), kCount);
    EXPECT_EQ(pending, batch);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        single[i]->setGlobalPose(poses[i]);
        const Pose a = batch[i]->getGlobalPose();
        const Pose b = single[i]->getGlobalPose();
        // Compares bytes and not values, so even 0 and -0 would count as different: both ways of
        // writing must arrive at the very same floats.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(Pose)), 0) << "pose " << i;
    }
    // Until the scene hears of them and recomputes their boxes, written actors are not handed back again.
    EXPECT_EQ(RigidStatic::setGlobalPoses(batch.data(), poses.data(), kCount, pending.data()), 0u);
    // The two calls belong together: the first tells the scene which actors have moved, the second
    // recomputes their boxes. Only after both is an actor handed back again by the next write, as
    // the following line shows.
    scene->addPendingBounds(batch.data(), kCount);
    scene->flushQueryUpdates();
    EXPECT_EQ(RigidStatic::setGlobalPoses(batch.data(), poses.data(), 1, pending.data()), 1u);

    // Refused: not finite, or a rotation that is not of unit length; the actor keeps its pose.
    const Pose refused[] = {
        Pose(Vec3(NAN, 0.0f, 0.0f), Quat()),
        Pose(Vec3(0.0f, 0.0f, INFINITY), Quat()),
        Pose(Vec3(0.0f, 0.0f, 0.0f), Quat(0.0f, NAN, 0.0f, 1.0f)),
        Pose(Vec3(0.0f, 0.0f, 0.0f), Quat(0.0f, 0.0f, 0.0f, 1.1f)),
    };
    errors.errors.clear();
    // Actor 1 is used because its box is up to date, while actor 0 was written just above and is
    // waiting again. A result of 0 therefore comes from the refusal and not from an actor that was
    // already pending.
    for (const Pose& pose : refused)
    {
        const Pose before = batch[1]->getGlobalPose();
        EXPECT_EQ(RigidStatic::setGlobalPoses(&batch[1], &pose, 1, pending.data()), 0u);
        const Pose after = batch[1]->getGlobalPose();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(Pose)), 0);
    }
    EXPECT_EQ(errors.errors.size(), std::size(refused));
}

// A completion task as the engine writes one: done when run.
class FlagTask final : public LightCpuTask
{
public:
    // The flag is atomic because run() is called on a dispatcher thread while the test polls it
    // from its own.
    void run() override { done.store(true); }
    const char* getName() const override { return "Flag"; }
    std::atomic<bool> done{false};
};

TEST_F(PhysicsKitWorld, TheStepRunsOnTheDispatcherAndItsCompletionTaskRunsWhenItEnds)
{
    // Declared before the completion task, so it is destroyed after it. The worker threads
    // therefore have to be joined by hand at the end of the test, before the completion task goes
    // out of scope.
    ThreadDispatcher threads;
    SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = Vec3(0.0f, -kGravity, 0.0f);
    desc.filterShader = &TestFilter;
    desc.cpuDispatcher = &threads;
    Scene* threaded = physics->createScene(desc);
    ASSERT_NE(threaded, nullptr);
    RigidDynamic* box = physics->createRigidDynamic(Pose(Vec3(0.0f, 5.0f, 0.0f), Quat()));
    box->createShape(Geometry::Sphere(0.5f), nullptr, 0, kShapeSimulation);
    threaded->addActor(*box);

    FlagTask completion;
    // This must come before simulate, which is given the completion task to run at its end. The
    // test keeps hold of the task until removeReference below.
    completion.setContinuation(*threaded->getTaskManager(), nullptr);
    ASSERT_TRUE(threaded->simulate(kStep, &completion));
    // The refused call must leave the pending step untouched: later the step count is 1 and the
    // dispatcher has seen only two tasks.
    EXPECT_FALSE(threaded->simulate(kStep)) << "a second step while one is pending";
    // Has to come before the wait: the loop below spins until the task has run, and the test would
    // hang if it still held the task back.
    completion.removeReference();
    while (!completion.done.load())
        std::this_thread::yield();
    ASSERT_TRUE(threaded->fetchResults(true));
    EXPECT_FALSE(threaded->fetchResults(true)) << "nothing pending";
    // One step from rest moves the sphere down by only g dt^2, about 0.0027, so the test asks for
    // any drop at all and not for a distance.
    EXPECT_LT(box->getGlobalPose().p.y, 5.0f);
    EXPECT_EQ(threaded->getStepCount(), 1u);
    ASSERT_EQ(threads.names.size(), 2u);
    EXPECT_EQ(threads.names[0], "PhysicsKit.Step");
    EXPECT_EQ(threads.names[1], "Flag");

    // The flag is set inside run(), and the worker still has release() to do after it. Joining
    // first makes sure that no thread is using the completion task or the scene when they go.
    // Clearing the vector keeps the dispatcher's destructor from joining again.
    for (std::thread& t : threads.threads)
        t.join();
    threads.threads.clear();
    box->release();
    threaded->release();
}
// Scene queries: a field of rotated boxes, spheres and capsules.
class PhysicsKitQueries : public PhysicsKitWorld
{
protected:
    // The base fixture has to come first, as it makes the scene and material used here. It then
    // adds 24 static actors with one shape each, eight of every kind, and flushes so that queries
    // see their boxes before any step has run.
    void SetUp() override
    {
        PhysicsKitWorld::SetUp();
        auto random = [this](float lo, float hi) { return Random(lo, hi); };
        for (int i = 0; i < 24; ++i)
        {
            const Vec3 p(random(-8.0f, 8.0f), random(-8.0f, 8.0f), random(-8.0f, 8.0f));
            Quat q(random(-1.0f, 1.0f), random(-1.0f, 1.0f), random(-1.0f, 1.0f), random(-1.0f, 1.0f));
            const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            q = Quat(q.x / n, q.y / n, q.z / n, q.w / n);
            Geometry g;
            switch (i % 3)
            {
            case 0: g = Geometry::Box(Vec3(random(0.3f, 1.2f), random(0.3f, 1.2f), random(0.3f, 1.2f))); break;
            case 1: g = Geometry::Sphere(random(0.3f, 1.2f)); break;
            default: g = Geometry::Capsule(random(0.2f, 0.8f), random(0.2f, 1.0f)); break;
            }
            RigidStatic* actor = physics->createRigidStatic(Pose(p, q));
            actor->createShape(g, &material, 1, kShapeSimulation | kShapeSceneQuery);
            scene->addActor(*actor);
            actors.push_back(actor);
        }
        scene->flushQueryUpdates();
    }
    // Draws from one seed shared by the field and the test body, so the rays of a test continue
    // the sequence after the field was built. Adding a draw to SetUp changes all the rays that
    // follow.
    float Random(float lo, float hi)
    {
        m_Seed = m_Seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_Seed >> 8) / 16777216.0f;
    }
    // Collects every touch; the filter makes every shape a touch.
    struct Collector final : HitCallback<RaycastHit>
    {
        // The base works with a buffer of four, so a query with more touches delivers them in
        // several batches. Each batch is copied into the full list, because the same buffer is
        // filled again.
        Collector() : HitCallback<RaycastHit>(buffer, 4) {}
        bool processTouches(const RaycastHit* hits, uint32_t count) override
        {
            ++batches;
            all.insert(all.end(), hits, hits + count);
            return true;
        }
        RaycastHit buffer[4];
        std::vector<RaycastHit> all;
        int batches = 0;
    };
    struct Filter final : QueryFilterCallback
    {
        // What an accepted shape counts as; tests switch it between touch and block without
        // needing another filter class.
        QueryHitType kind = kQueryHitTouch;
        const Shape* rejected = nullptr;
        QueryHitType preFilter(const FilterData&, const Shape& shape, const RigidActor&, uint16_t&) override
        {
            return &shape == rejected ? kQueryHitNone : kind;
        }
        // Drops hits at distance 0, which is how a shape around the ray's origin is reported. A
        // query that wants those hits must leave out the post-filter flag, as the capsule sweep
        // further down does.
        QueryHitType postFilter(const FilterData&, const Shape&, float distance) override { return distance > 0.0f ? kind : kQueryHitNone; }
    };
    uint32_t m_Seed = 7;
};

// The nearest hit of a ray on a box (slabs in the box's frame) or a sphere (the quadratic),
// written here apart from the kit's own routines; a negative answer is a miss.
float AnalyticRayDistance(const Vec3& origin, const Vec3& direction, const Geometry& g, const Pose& pose)
{
    // The ray is moved into the shape's frame. The direction is rotated but not shifted, so it
    // keeps unit length and the result is a distance in world units as well.
    const Pose inverse = pose.Inverse();
    const Vec3 o = inverse.Transform(origin);
    const Vec3 d = inverse.q.Rotate(direction);
    if (g.type == kGeometrySphere)
    {
        // With a unit direction the quadratic is t^2 + 2bt + c = 0, and its nearer root is -b -
        // sqrt(b^2 - c). For a ray from z = -10 along +z and a radius of 1.5: b = -10, c = 97.75,
        // the root term is sqrt(2.25) = 1.5 and t = 8.5.
        const float b = o.x * d.x + o.y * d.y + o.z * d.z;
        const float c = o.x * o.x + o.y * o.y + o.z * o.z - g.radius * g.radius;
        const float disc = b * b - c;
        return disc < 0.0f ? -1.0f : -b - std::sqrt(disc);
    }
    // The ray is inside the box while it is between all three pairs of faces, so the latest entry
    // and the earliest exit decide. For half sizes of 0.5, from x = -3 along +x, it enters at 2.5
    // and leaves at 3.5.
    float enter = -1e30f, leave = 1e30f;
    const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z}, ha[3] = {g.halfExtents.x, g.halfExtents.y, g.halfExtents.z};
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to a pair of faces would divide by almost zero. It misses if it runs
        // outside them; otherwise this axis sets no limit.
        if (std::fabs(da[i]) < 1e-12f)
        {
            if (std::fabs(oa[i]) > ha[i])
                return -1.0f;
            continue;
        }
        float t0 = (-ha[i] - oa[i]) / da[i], t1 = (ha[i] - oa[i]) / da[i];
        // A negative direction meets the far face first, so the two distances are put in order.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // A start inside the box gives a negative entry, which the caller takes for a miss like any
    // other negative answer.
    return enter <= leave ? enter : -1.0f;
}

TEST_F(PhysicsKitQueries, RaysAgreeWithTheClosedFormsAndTheLibrarysRayTest)
{
    btDiscreteDynamicsWorld* world = scene->getDynamicsWorld();
    // No step has run, so the library's own boxes are refreshed by hand before its ray test is
    // used as a reference.
    world->updateAabbs();
    // The pre-filter and post-filter flags are what make the query call the filter object; passing
    // the object is not enough by itself.
    const QueryFilterData all{FilterData(), kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter};
    // Capsules stay out of the closed-form comparison (the pre-filter drops them).
    struct NoCapsules final : QueryFilterCallback
    {
        QueryHitType preFilter(const FilterData&, const Shape& shape, const RigidActor&, uint16_t&) override
        {
            return shape.getGeometryType() == kGeometryCapsule ? kQueryHitNone : kQueryHitBlock;
        }
        QueryHitType postFilter(const FilterData&, const Shape&, float) override { return kQueryHitBlock; }
    } noCapsules;
    int hitsSeen = 0, setsDiffering = 0;
    constexpr int kRays = 300;
    for (int r = 0; r < kRays; ++r)
    {
        // From outside the field towards a point inside it.
        Vec3 from(Random(-1.0f, 1.0f), Random(-1.0f, 1.0f), Random(-1.0f, 1.0f));
        const float len = std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z);
        // Rays start 30 from the centre. Shape centres lie at most 8 * sqrt(3) = 13.9 away and no
        // shape reaches more than about 2.1 from its centre, so none starts inside a shape.
        from = Vec3(from.x / len * 30.0f, from.y / len * 30.0f, from.z / len * 30.0f);
        const Vec3 target(Random(-6.0f, 6.0f), Random(-6.0f, 6.0f), Random(-6.0f, 6.0f));
        Vec3 d(target.x - from.x, target.y - from.y, target.z - from.z);
        const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = Vec3(d.x / dl, d.y / dl, d.z / dl);
        // No straight line through a ball of radius 30 is longer than 60 inside it, so each ray
        // crosses the whole field.
        const float reach = 60.0f;
        const btVector3 a(from.x, from.y, from.z), b(from.x + d.x * reach, from.y + d.y * reach, from.z + d.z * reach);

        // Boxes and spheres: the nearest hit is the closed forms' nearest, to 1e-5.
        float expected = -1.0f;
        for (RigidActor* actor : actors)
        {
            Shape* shape = nullptr;
            actor->getShapes(&shape, 1);
            if (shape->getGeometryType() == kGeometryCapsule)
                continue;
            const float t = AnalyticRayDistance(from, d, shape->getGeometry(), actor->getGlobalPose());
            // A negative expected value means that nothing has been found yet, so the first valid
            // distance is always taken and later ones only if they are nearer.
            if (t >= 0.0f && t <= reach && (expected < 0.0f || t < expected))
                expected = t;
        }
        HitBuffer<RaycastHit> exact;
        const bool exactHit = scene->raycast(from, d, reach, exact, kHitDistance, all, &noCapsules);
        ASSERT_EQ(exactHit, expected >= 0.0f) << "ray " << r;
        if (exactHit)
        {
            // The tolerance grows with the distance, as float rounding does: at 25 it is 2.5e-4.
            EXPECT_NEAR(exact.block.distance, expected, 1e-5f * std::max(1.0f, expected)) << "ray " << r;
        }

        // Every shape against the library: its convex ray cast iterates to about 1e-3 and rounds
        // box edges by the collision margin (0.02), so distances agree to the margin and grazing
        // rays may disagree on whether an edge is met.
        HitBuffer<RaycastHit> closest;
        const bool hit = scene->raycast(from, d, reach, closest, kHitPosition | kHitNormal | kHitDistance, QueryFilterData());
        btCollisionWorld::ClosestRayResultCallback library(a, b);
        library.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world->rayTest(a, b, library);
        Collector touches;
        Filter filter;
        scene->raycast(from, d, reach, touches, kHitDistance, all, &filter);
        btCollisionWorld::AllHitsRayResultCallback everything(a, b);
        everything.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world->rayTest(a, b, everything);
        // The library's collision objects carry the actor in their user pointer, so both sides can
        // be compared as sets of actors, whatever order the hits came in.
        std::set<const void*> ours, theirs;
        for (const RaycastHit& h : touches.all)
            ours.insert(h.actor);
        for (int i = 0; i < everything.m_collisionObjects.size(); ++i)
            theirs.insert(everything.m_collisionObjects[i]->getUserPointer());
        // Each actor here has one shape, so a list longer than the set would mean that a shape was
        // reported twice.
        EXPECT_EQ(touches.all.size(), ours.size()) << "one touch per shape";
        // A ray on which the two disagree is counted and then skipped, since its nearest hits
        // could belong to different shapes. The limit after the loop keeps these rays few.
        if (ours != theirs || hit != library.hasHit())
        {
            ++setsDiffering;
            continue;
        }
        if (hit)
        {
            ++hitsSeen;
            // The library gives the hit as a fraction of the segment from a to b, which is 60
            // long, so it is scaled back to a distance.
            EXPECT_NEAR(closest.block.distance, library.m_closestHitFraction * reach, 0.02f) << "ray " << r;
            EXPECT_EQ(closest.block.actor, library.m_collisionObject->getUserPointer()) << "ray " << r;
        }
    }
    // Keeps the test from passing without having compared much: at least 41 rays must have hit and
    // been checked. The other limit allows 300 / 50 = 6 rays to differ.
    EXPECT_GT(hitsSeen, 40);
    EXPECT_LE(setsDiffering, kRays / 50) << "only grazing rays may differ";
}

TEST_F(PhysicsKitQueries, FiltersTouchBatchesAndStartsInside)
{
    for (RigidActor* actor : actors)
        actor->release();
    // The actors were just released, so they must also leave the list, or TearDown would release
    // them a second time.
    actors.clear();
    // Ten unit boxes along x; the ray starts inside the first.
    std::vector<Shape*> shapes(10);
    // Box i spans 3i - 0.5 to 3i + 0.5 in x, which gives faces at 2.5, 5.5, 8.5 and so on; the
    // distances below are worked out from these.
    for (int i = 0; i < 10; ++i)
        StaticBox(Vec3(static_cast<float>(i) * 3.0f, 0.0f, 0.0f), Vec3(0.5f, 0.5f, 0.5f), kShapeSimulation | kShapeSceneQuery, &shapes[i]);
    const QueryFilterData both{FilterData(), kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter};
    Filter filter;
    filter.rejected = shapes[4];
    Collector touches;
    EXPECT_TRUE(scene->raycast(Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 1e30f, touches, kHitDistance, both, &filter));
    EXPECT_EQ(touches.all.size(), 8u) << "the box around the origin (distance 0) and the rejected one are not reported";
    EXPECT_EQ(touches.batches, 2) << "a full buffer of four, then the last four";
    for (const RaycastHit& h : touches.all)
        EXPECT_TRUE(h.shape != shapes[0] && h.shape != shapes[4]);

    // Blocks keep the nearest; any-hit stops at the first.
    filter.kind = kQueryHitBlock;
    HitBuffer<RaycastHit> nearest;
    EXPECT_TRUE(scene->raycast(Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, nearest, kHitDistance, both, &filter));
    EXPECT_EQ(nearest.block.shape, shapes[1]);
    // The ray starts in the first box, whose hit at distance 0 the post-filter drops, so the
    // nearest one left is the second box with its face at 2.5. A reach of 2.0 therefore finds
    // nothing.
    EXPECT_NEAR(nearest.block.distance, 2.5f, 1e-5f);
    EXPECT_FALSE(scene->raycast(Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 2.0f, nearest, kHitDistance, both, &filter)) << "too short";
    // Statics only are asked for: none of the wanted kind when dynamic only.
    EXPECT_FALSE(scene->raycast(Vec3(-5.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, nearest, kHitDistance,
        QueryFilterData{FilterData(), kQueryDynamic}));
    // Bad input finds nothing.
    EXPECT_FALSE(scene->raycast(Vec3(NAN, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, nearest, kHitDistance, QueryFilterData()));
    EXPECT_FALSE(scene->raycast(Vec3(-5.0f, 0.0f, 0.0f), Vec3(2.0f, 0.0f, 0.0f), 100.0f, nearest, kHitDistance, QueryFilterData()));

    // A sphere swept along x meets the second box's face; a capsule starting in the first box
    // reports it at distance 0.
    struct Sweeps final : HitCallback<SweepHit>
    {
        Sweeps() : HitCallback<SweepHit>(buffer, 16) {}
        bool processTouches(const SweepHit* hits, uint32_t count) override
        {
            all.insert(all.end(), hits, hits + count);
            return true;
        }
        SweepHit buffer[16];
        std::vector<SweepHit> all;
    };
    HitBuffer<SweepHit> swept;
    // The sphere starts clear of the first box, between 0.75 and 1.25. It touches the face at 2.5
    // when its centre is at 2.25, which is 1.25 from the start.
    EXPECT_TRUE(scene->sweep(Geometry::Sphere(0.25f), Pose(Vec3(1.0f, 0.0f, 0.0f), Quat()), Vec3(1.0f, 0.0f, 0.0f), 10.0f, swept, kHitDistance,
        QueryFilterData()));
    EXPECT_EQ(swept.block.shape, shapes[1]);
    EXPECT_NEAR(swept.block.distance, 1.25f, 1e-3f);
    Sweeps capsule;
    Filter touchAll;
    touchAll.kind = kQueryHitTouch;
    // The capsule's tip starts at 0.5 + 0.2 = 0.7 and ends at 4.7 after a sweep of 4. It passes
    // the face at 2.5 but not the one at 5.5, so exactly two boxes are touched, the first of them
    // from the start.
    scene->sweep(Geometry::Capsule(0.2f, 0.5f), Pose(Vec3(0.0f, 0.0f, 0.0f), Quat()), Vec3(1.0f, 0.0f, 0.0f), 4.0f, capsule, kHitDistance,
        QueryFilterData{FilterData(), kQueryStatic | kQueryDynamic | kQueryPrefilter}, &touchAll);
    ASSERT_EQ(capsule.all.size(), 2u);
    for (const SweepHit& h : capsule.all)
    {
        if (h.shape == shapes[0])
            EXPECT_EQ(h.distance, 0.0f);
        else
            EXPECT_NEAR(h.distance, 2.5f - 0.7f, 1e-3f) << "the capsule's tip meets the second box";
    }

    // Overlaps: a sphere of radius 2 at x = 4.5 reaches the boxes at 3 and 6 only.
    struct Overlaps final : HitCallback<OverlapHit>
    {
        Overlaps() : HitCallback<OverlapHit>(buffer, 16) {}
        bool processTouches(const OverlapHit* hits, uint32_t count) override
        {
            all.insert(all.end(), hits, hits + count);
            return true;
        }
        OverlapHit buffer[16];
        std::vector<OverlapHit> all;
    };
    Overlaps around;
    // The sphere covers x from 3.4 to 5.6. The box at 3 ends at 3.5 and the box at 6 begins at
    // 5.5, so it reaches 0.1 into each of them and no others.
    scene->overlap(Geometry::Sphere(1.1f), Pose(Vec3(4.5f, 0.0f, 0.0f), Quat()), around,
        QueryFilterData{FilterData(), kQueryStatic | kQueryDynamic | kQueryPrefilter}, &touchAll);
    std::set<const Shape*> found;
    for (const OverlapHit& h : around.all)
        found.insert(h.shape);
    EXPECT_EQ(found, (std::set<const Shape*>{shapes[1], shapes[2]}));
}

} // namespace

// Records the step's touch reports in order, one line per pair.
class RecordingEvents final : public SimulationEventCallback
{
public:
    // A copy of one reported pair, with its points already extracted, so tests can read it once
    // the step is over.
    struct Contact
    {
        Shape* shapes[2];
        uint16_t events;
        uint8_t flags;
        std::vector<ContactPairPoint> points;
    };
    void onConstraintBreak(ConstraintInfo*, uint32_t) override {}
    void onWake(RigidActor**, uint32_t) override {}
    void onSleep(RigidActor**, uint32_t) override {}
    void onContact(const ContactPairHeader&, const ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            Contact contact{{pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events, pairs[i].flags, {}};
            // The list is first sized for the announced number of points, so that there is room to
            // write them, and then cut to the number that extractContacts says it wrote.
            contact.points.resize(pairs[i].contactCount);
            contact.points.resize(pairs[i].extractContacts(contact.points.data(), pairs[i].contactCount));
            contacts.push_back(contact);
        }
    }
    void onTrigger(TriggerPair* pairs, uint32_t count) override { triggers.insert(triggers.end(), pairs, pairs + count); }

    std::vector<Contact> contacts;
    std::vector<TriggerPair> triggers;
};

class PhysicsKitReports : public PhysicsKitWorld
{
protected:
    // Runs before SetUp, which is when the scene is given the callback. The recorder is a member
    // of the fixture, so it outlives the scene that TearDown releases.
    PhysicsKitReports() { events = &recorder; }
    RecordingEvents recorder;
};

TEST_F(PhysicsKitReports, TriggersReportFoundAndLostContactsFoundPersistingAndLost)
{
    // A box falls through a trigger volume onto a floor that asks for contact reports.
    Shape* floorShape = nullptr;
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f), kShapeSimulation | kShapeSceneQuery, &floorShape);
    floorShape->setSimulationFilterData(FilterData(0, 0, 0, 1));
    Shape* triggerShape = nullptr;
    // The volume spans y from 1.75 to 2.25. The box starts above it, from 2.5 to 3.5, and comes to
    // rest below it, from 0.5 to 1.5, so it enters once and leaves once.
    StaticBox(Vec3(0.0f, 2.0f, 0.0f), Vec3(1.0f, 0.25f, 1.0f), kShapeSceneQuery | kShapeTrigger, &triggerShape);
    Shape* boxShape = nullptr;
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 3.0f, 0.0f), &boxShape);

    int landedAt = -1;
    for (int i = 0; i < 120; ++i)
    {
        Step();
        if (landedAt < 0 && !recorder.contacts.empty())
            landedAt = i;
    }
    ASSERT_EQ(recorder.triggers.size(), 2u) << "the trigger is entered and left once";
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(recorder.triggers[i].triggerShape, triggerShape);
        EXPECT_EQ(recorder.triggers[i].otherShape, boxShape);
        EXPECT_EQ(recorder.triggers[i].otherActor, box);
        EXPECT_EQ(recorder.triggers[i].flags, 0);
    }
    EXPECT_EQ(recorder.triggers[0].status, kPairNotifyTouchFound);
    EXPECT_EQ(recorder.triggers[1].status, kPairNotifyTouchLost);

    ASSERT_GT(landedAt, 0);
    ASSERT_GE(recorder.contacts.size(), 2u);
    const RecordingEvents::Contact& found = recorder.contacts.front();
    EXPECT_EQ(found.events, kPairNotifyTouchFound);
    ASSERT_FALSE(found.points.empty());
    // The normal points from the second shape towards the first: up when the box is the second.
    const float up = found.shapes[0] == floorShape ? -1.0f : 1.0f;
    // If the floor is the first shape, the direction from the box to the floor is down and the
    // expected y is -1; in the other order it is +1. The points lie at the floor's top face, y =
    // 0.5.
    for (const ContactPairPoint& point : found.points)
    {
        EXPECT_NEAR(point.normal.y, up, 1e-4f);
        EXPECT_NEAR(point.position.y, 0.5f, 0.05f);
        EXPECT_LE(point.separation, 0.0f);
    }
    for (size_t i = 1; i < recorder.contacts.size(); ++i)
        EXPECT_EQ(recorder.contacts[i].events, kPairNotifyTouchPersists) << i;

    // Releasing the resting box loses the touch with the box's side marked removed.
    recorder.contacts.clear();
    // Taken out of the list before the release, or TearDown would release the box again.
    actors.erase(std::find(actors.begin(), actors.end(), box));
    box->release();
    Step();
    ASSERT_EQ(recorder.contacts.size(), 1u);
    EXPECT_EQ(recorder.contacts[0].events, kPairNotifyTouchLost);
    EXPECT_EQ(recorder.contacts[0].flags, found.shapes[0] == boxShape ? kReportRemovedShape0 : kReportRemovedShape1);
    EXPECT_TRUE(recorder.contacts[0].points.empty());
    Step();
    EXPECT_EQ(recorder.contacts.size(), 1u) << "a lost pair is reported once";
}

TEST_F(PhysicsKitReports, RestingPairsKeepPersistingWhenAnotherPairIsLost)
{
    // Three boxes come to rest on a floor that asks for reports; the step's touches are then read
    // through the manifolds that reported them before, while the table of touching pairs changes.
    Shape* floorShape = nullptr;
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(10.0f, 0.5f, 10.0f), kShapeSimulation | kShapeSceneQuery, &floorShape);
    floorShape->setSimulationFilterData(FilterData(0, 0, 0, 1));
    Shape* boxShapes[3] = {nullptr, nullptr, nullptr};
    RigidDynamic* boxes[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
    {
        // The boxes stand at x = -3, 0 and 3, far enough apart not to touch each other, so the
        // floor is part of every pair.
        boxes[i] = DynamicBox(Vec3(static_cast<float>(i) * 3.0f - 3.0f, 1.01f, 0.0f), &boxShapes[i]);
        boxes[i]->setSleepThreshold(0.0f); // stays awake, so its manifold is refreshed every step
    }
    Step(30);
    // Looks on both sides of the pair, because the order of the shapes in a report is not taken
    // for granted. An answer of -1 matches no expected list and so fails the comparison.
    const auto boxOf = [&boxShapes](const RecordingEvents::Contact& contact) {
        for (int i = 0; i < 3; ++i)
            if (contact.shapes[0] == boxShapes[i] || contact.shapes[1] == boxShapes[i])
                return i;
        return -1;
    };
    const auto expectPersisting = [&](const std::vector<int>& resting, const char* when) {
        std::vector<int> seen;
        for (const RecordingEvents::Contact& contact : recorder.contacts)
        {
            EXPECT_EQ(contact.events, kPairNotifyTouchPersists) << when;
            EXPECT_FALSE(contact.points.empty()) << when;
            for (const ContactPairPoint& point : contact.points)
                EXPECT_NEAR(point.normal.y, contact.shapes[0] == floorShape ? -1.0f : 1.0f, 1e-3f) << when;
            seen.push_back(boxOf(contact));
        }
        // Sorted because the order of reports doesn't matter. The whole lists are compared, so a
        // pair that is missing and a pair that is reported twice both fail.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, resting) << when << ": each resting pair once a step";
    };
    recorder.contacts.clear();
    Step();
    expectPersisting({0, 1, 2}, "at rest");

    // Losing the first pair moves the last pair into its place in the table.
    recorder.contacts.clear();
    actors.erase(std::find(actors.begin(), actors.end(), boxes[0]));
    boxes[0]->release();
    Step();
    // One lost report for the released box and one report each for the two that remain.
    ASSERT_EQ(recorder.contacts.size(), 3u);
    size_t lost = 0;
    for (const RecordingEvents::Contact& contact : recorder.contacts)
        lost += contact.events == kPairNotifyTouchLost ? 1 : 0;
    EXPECT_EQ(lost, 1u);
    // Repeated over several steps, so that a pair mixed up in the table by the loss shows up even
    // if the first step after it looks right.
    for (int round = 0; round < 3; ++round)
    {
        recorder.contacts.clear();
        Step();
        expectPersisting({1, 2}, "after a pair was lost");
    }
}

TEST_F(PhysicsKitReports, PairsAtRestReportNothingUntilWokenAndStillTouch)
{
    // A stack of two boxes on a floor that asks for reports falls asleep: its two pairs are then
    // neither persisting nor lost, persist again (not found again) once woken, and a sleeping box
    // that leaves the scene still loses its touch and wakes the box it lay on.
    Shape* floorShape = nullptr;
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f), kShapeSimulation | kShapeSceneQuery, &floorShape);
    floorShape->setSimulationFilterData(FilterData(0, 0, 0, 1));
    Shape* lowerShape = nullptr;
    Shape* upperShape = nullptr;
    RigidDynamic* lower = DynamicBox(Vec3(0.0f, 1.01f, 0.0f), &lowerShape);
    RigidDynamic* upper = DynamicBox(Vec3(0.0f, 2.02f, 0.0f), &upperShape);
    // The floor's data asks for reports only on the pair of floor and lower box. Setting it here
    // adds the pair of lower and upper box, which makes the two pairs counted below.
    upperShape->setSimulationFilterData(FilterData(0, 0, 0, 1));
    const auto sleepBoth = [&] {
        // Stops as soon as both boxes sleep at the same time, or after ten simulated seconds. The
        // ASSERT leaves only the lambda, so the test goes on after a failure.
        for (int i = 0; i < 600 && !(lower->isSleeping() && upper->isSleeping()); ++i)
            Step();
        ASSERT_TRUE(lower->isSleeping() && upper->isSleeping()) << "the stack never fell asleep";
    };
    sleepBoth();
    recorder.contacts.clear();
    Step(3);
    EXPECT_TRUE(recorder.contacts.empty()) << recorder.contacts.size() << " reports from a stack at rest";

    lower->wakeUp();
    Step();
    ASSERT_EQ(recorder.contacts.size(), 2u) << "both pairs of the woken stack";
    for (const RecordingEvents::Contact& contact : recorder.contacts)
    {
        EXPECT_EQ(contact.events, kPairNotifyTouchPersists);
        EXPECT_FALSE(contact.points.empty());
    }

    sleepBoth();
    recorder.contacts.clear();
    actors.erase(std::find(actors.begin(), actors.end(), upper));
    upper->release();
    Step();
    ASSERT_EQ(recorder.contacts.size(), 2u);
    for (const RecordingEvents::Contact& contact : recorder.contacts)
    {
        const bool onFloor = contact.shapes[0] == floorShape || contact.shapes[1] == floorShape;
        // The lower box is in both pairs: the one with the floor goes on, the one with the
        // released box is lost.
        EXPECT_EQ(contact.events, onFloor ? kPairNotifyTouchPersists : kPairNotifyTouchLost);
        EXPECT_TRUE(contact.shapes[0] == lowerShape || contact.shapes[1] == lowerShape);
    }
    EXPECT_FALSE(lower->isSleeping());
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(PhysicsKitReports, TriggerTouchesFollowFlagChangesShapesAndSceneMembership)
{
    // A box rests on a floor inside a static volume that starts as a query shape; each change
    // below makes the volume a trigger or takes its trigger away, and the next step must see it.
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f));
    Shape* boxShape = nullptr;
    DynamicBox(Vec3(0.0f, 1.0f, 0.0f), &boxShape);
    Shape* volumeShape = nullptr;
    // The volume spans y from 0 to 2 and x from -1 to 1, so the resting box, from 0.5 to 1.5, lies
    // wholly inside it. Each change below then alters what is reported without any movement.
    RigidStatic* volume = StaticBox(Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 1.0f, 1.0f), kShapeSceneQuery, &volumeShape);
    const auto stepAndTake = [this]() {
        // Clears before stepping, so the result holds the reports of exactly one step. The
        // recorder keeps the full pairs afterwards, for checks on the shapes involved.
        recorder.triggers.clear();
        Step();
        std::vector<uint16_t> statuses;
        for (const TriggerPair& pair : recorder.triggers)
            statuses.push_back(static_cast<uint16_t>(pair.status));
        return statuses;
    };
    const std::vector<uint16_t> none;
    const std::vector<uint16_t> found{kPairNotifyTouchFound};
    const std::vector<uint16_t> lost{kPairNotifyTouchLost};
    Step(20);
    EXPECT_EQ(stepAndTake(), none) << "no trigger yet";

    volumeShape->setFlags(kShapeSceneQuery | kShapeTrigger);
    EXPECT_EQ(stepAndTake(), found) << "made a trigger in the scene";
    EXPECT_EQ(stepAndTake(), none) << "a persisting trigger touch is not reported";
    volumeShape->setFlags(kShapeSceneQuery);
    EXPECT_EQ(stepAndTake(), lost) << "the trigger flag taken away";
    volumeShape->setFlags(kShapeSceneQuery | kShapeTrigger);
    EXPECT_EQ(stepAndTake(), found) << "a trigger again";

    scene->removeActor(*volume, false);
    EXPECT_EQ(stepAndTake(), lost) << "the volume left the scene";
    scene->addActor(*volume);
    EXPECT_EQ(stepAndTake(), found) << "the volume entered the scene again";

    // A second trigger shape on the volume, then the first one detached: one trigger is left.
    Shape* second = volume->createShape(Geometry::Box(Vec3(0.25f, 0.25f, 0.25f)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    ASSERT_NE(second, nullptr);
    // Run only to use up the found report of the second trigger; the result is not needed.
    stepAndTake();
    volume->detachShape(*volumeShape, false);
    recorder.triggers.clear();
    Step();
    // The step may well report the first shape's lost touch, so the test doesn't ask for silence.
    // It asks only that no lost report names the second shape.
    bool secondStillTouches = true;
    for (const TriggerPair& pair : recorder.triggers)
        secondStillTouches = secondStillTouches && !(pair.triggerShape == second && pair.status == kPairNotifyTouchLost);
    EXPECT_TRUE(secondStillTouches);
    volume->detachShape(*second, false);
    stepAndTake();
    // With no trigger left anywhere, a query shape over the box finds nothing, and a trigger made
    // on another actor is seen at once.
    Shape* third = nullptr;
    StaticBox(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.75f, 0.75f, 0.75f), kShapeSceneQuery | kShapeTrigger, &third);
    const std::vector<uint16_t> thirdFound = stepAndTake();
    // An ASSERT, because the lines after it read the first recorded pair and need it to exist.
    ASSERT_EQ(thirdFound, found);
    EXPECT_EQ(recorder.triggers[0].triggerShape, third);
    EXPECT_EQ(recorder.triggers[0].otherShape, boxShape);
}

TEST_F(PhysicsKitWorld, ADirectlyCarriedShapeMakesContactsAsItsCurrentFlagsSay)
{
    // The floor's one shape turns from a trigger into a simulation shape and back while a box
    // lies on it: only the simulation shape holds the box.
    Shape* floorShape = nullptr;
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f), kShapeSceneQuery | kShapeTrigger, &floorShape);
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 1.0f, 0.0f));
    Step(10);
    // Ten steps of free fall cover about 0.15, which would bring the box to around 0.85; a box
    // held by the floor would have stayed at 1.0.
    EXPECT_LT(box->getGlobalPose().p.y, 0.9f) << "a trigger holds nothing";

    box->setGlobalPose(Pose(Vec3(0.0f, 1.0f, 0.0f), Quat()));
    // The fall has given the box downward speed, and setting the pose alone would leave it to
    // carry the box into the floor.
    box->setLinearVelocity(Vec3(0.0f, 0.0f, 0.0f));
    floorShape->setFlags(kShapeSimulation | kShapeSceneQuery);
    Step(60);
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.02f) << "a simulation shape holds the box";

    floorShape->setFlags(kShapeSceneQuery | kShapeTrigger);
    Step(30);
    // Half a second of free fall is more than 1.2 metres, so the box is far below 0.5 if the floor
    // has really let go of it.
    EXPECT_LT(box->getGlobalPose().p.y, 0.5f) << "a trigger again: the box falls through";
}
