// The physics kit on its own (no engine): resting, stacking and falling boxes against the closed
// forms, the filter function's decisions, the geometry queries against hand-computed answers,
// the allocator and error callbacks, and the step's tasks on a dispatcher of worker threads.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"

namespace
{
using namespace PhysicsKit;

class CountingAllocator final : public AllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++allocations;
        void* p = std::aligned_alloc(16, (size + 15) & ~size_t(15));
        live[p] = size;
        return p;
    }
    void deallocate(void* pointer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++frees;
        live.erase(pointer);
        std::free(pointer);
    }
    size_t allocations = 0;
    size_t frees = 0;
    std::map<void*, size_t> live;

private:
    std::mutex m_Mutex;
};

struct ReportedError
{
    ErrorCode code;
    std::string message;
    std::string file;
    int line;
};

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
    ~ThreadDispatcher() override
    {
        for (std::thread& t : threads)
            t.join();
    }
    void submitTask(BaseTask& task) override
    {
        names.push_back(task.getName());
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
    if (data0.word2 == 1 && data1.word2 == 1)
        return kFilterSuppress;
    if (((attributes0 | attributes1) & kAttributeTrigger) != 0)
        pairFlags = kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchLost;
    else
        pairFlags = kPairDetectDiscreteContact | kPairSolveContact;
    return kFilterDefault;
}

class PhysicsKitWorld : public ::testing::Test
{
protected:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kGravity = 9.81f;

    void SetUp() override
    {
        foundation = Foundation::create(kPhysicsKitVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = Physics::create(*foundation, TolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0.0f, -kGravity, 0.0f);
        desc.filterShader = &TestFilter;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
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
        EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks left behind";
        EXPECT_EQ(Foundation::get(), nullptr);
    }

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
    EXPECT_EQ(stats.staticBodies, 1u);
    EXPECT_EQ(stats.dynamicBodies, 1u);
}

TEST_F(PhysicsKitWorld, ThreeBoxesStackOnAStaticBox)
{
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f));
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
    StaticBox(Vec3(0.0f, -0.5f, 0.0f), Vec3(50.0f, 0.5f, 50.0f));
    RigidDynamic* box = DynamicBox(Vec3(0.0f, 1.5f, 0.0f));
    float previous = 0.0f;
    int landed = -1;
    for (int i = 1; i <= 120 && landed < 0; ++i)
    {
        Step();
        const float v = box->getLinearVelocity().y;
        // Free fall loses g dt of speed each step; the first step that loses less met the plane.
        if (v > previous - 0.5f * kGravity * kStep)
            landed = i;
        previous = v;
    }
    ASSERT_GT(landed, 0);
    EXPECT_NEAR(landed * kStep, std::sqrt(2.0f / kGravity), kStep);
}

TEST_F(PhysicsKitWorld, TheFilterFunctionDecidesPairs)
{
    // A suppressed pair never touches: the box falls through the floor.
    Shape* floorShape = nullptr;
    StaticBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(5.0f, 0.5f, 5.0f), kShapeSimulation | kShapeSceneQuery, &floorShape);
    floorShape->setSimulationFilterData(FilterData(0, 0, 1, 0));
    Shape* ghostShape = nullptr;
    RigidDynamic* ghost = DynamicBox(Vec3(0.0f, 1.2f, 0.0f), &ghostShape);
    ghostShape->setSimulationFilterData(FilterData(0, 0, 1, 0));
    // A box beside it that the floor holds, and one falling through a trigger volume.
    Shape* solidShape = nullptr;
    RigidDynamic* solid = DynamicBox(Vec3(3.0f, 1.2f, 0.0f), &solidShape);
    Shape* triggerShape = nullptr;
    StaticBox(Vec3(-3.0f, 2.0f, 0.0f), Vec3(1.0f, 0.5f, 1.0f), kShapeSceneQuery | kShapeTrigger, &triggerShape);
    Shape* fallerShape = nullptr;
    RigidDynamic* faller = DynamicBox(Vec3(-3.0f, 3.0f, 0.0f), &fallerShape);

    uint16_t flags = 0;
    bool sawTriggerPair = false;
    for (int i = 0; i < 120; ++i)
    {
        Step();
        sawTriggerPair = sawTriggerPair || (scene->getPairFlags(*triggerShape, *fallerShape, flags) &&
                                               flags == (kPairDetectDiscreteContact | kPairNotifyTouchFound | kPairNotifyTouchLost));
    }
    EXPECT_LT(ghost->getGlobalPose().p.y, -2.0f) << "the suppressed pair touched";
    EXPECT_FALSE(scene->getPairFlags(*floorShape, *ghostShape, flags));
    EXPECT_NEAR(solid->getGlobalPose().p.y, 1.0f, 0.01f);
    ASSERT_TRUE(scene->getPairFlags(*floorShape, *solidShape, flags));
    EXPECT_EQ(flags, kPairDetectDiscreteContact | kPairSolveContact);
    EXPECT_TRUE(sawTriggerPair) << "the trigger pair was never decided";
    // Through the trigger volume (top at 2.5) onto the floor below it.
    EXPECT_NEAR(faller->getGlobalPose().p.y, 1.0f, 0.01f) << "the trigger pushed the box";

    // New filter data is decided anew: the ghost's word 2 cleared, a box dropped on the floor
    // stays on it.
    Shape* laterShape = nullptr;
    RigidDynamic* later = DynamicBox(Vec3(0.0f, 2.0f, 0.0f), &laterShape);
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

const float kHalfTurn = 0.70710678f;

TEST(PhysicsKitGeometryQuery, WorldBoundsAgreeWithHandComputedBoxes)
{
    const Quat quarterTurnZ(0.0f, 0.0f, kHalfTurn, kHalfTurn);
    const Quat eighthTurnY(0.0f, 0.38268343f, 0.0f, 0.92387953f);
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
        ASSERT_EQ(n, c.hit ? 1u : 0u);
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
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
    EXPECT_FALSE(scene->simulate(0.0f));
    EXPECT_EQ(errors.errors.size(), 4u);
    foundation->setErrorLevel(kErrorMaskAll);

    // One foundation at a time.
    RecordingErrors other;
    EXPECT_EQ(Foundation::create(kPhysicsKitVersion, allocator, other), nullptr);
    ASSERT_EQ(other.errors.size(), 1u);
    EXPECT_EQ(other.errors[0].code, kErrorInvalidOperation);
}

// A completion task as the engine writes one: done when run.
class FlagTask final : public LightCpuTask
{
public:
    void run() override { done.store(true); }
    const char* getName() const override { return "Flag"; }
    std::atomic<bool> done{false};
};

TEST_F(PhysicsKitWorld, TheStepRunsOnTheDispatcherAndItsCompletionTaskRunsWhenItEnds)
{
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
    completion.setContinuation(*threaded->getTaskManager(), nullptr);
    ASSERT_TRUE(threaded->simulate(kStep, &completion));
    EXPECT_FALSE(threaded->simulate(kStep)) << "a second step while one is pending";
    completion.removeReference();
    while (!completion.done.load())
        std::this_thread::yield();
    ASSERT_TRUE(threaded->fetchResults(true));
    EXPECT_FALSE(threaded->fetchResults(true)) << "nothing pending";
    EXPECT_LT(box->getGlobalPose().p.y, 5.0f);
    EXPECT_EQ(threaded->getStepCount(), 1u);
    ASSERT_EQ(threads.names.size(), 2u);
    EXPECT_EQ(threads.names[0], "PhysicsKit.Step");
    EXPECT_EQ(threads.names[1], "Flag");

    for (std::thread& t : threads.threads)
        t.join();
    threads.threads.clear();
    box->release();
    threaded->release();
}
} // namespace
