// The engine's side of the kit callbacks: which kit messages reach the log and how, the kit's
// memory label, the dispatcher's worker count and steps with and without job workers, and the
// controller manager's lifetime.
#include <string>

#include "Modules/Physics/PhysicsKitAdapters.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace
{
class PhysicsKitAdaptersTest : public PhysicsFixture
{
public:
    // A dynamic box above a static one: a scene with work for the kit.
    void MakeScene()
    {
        GameObject* ground = MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f));
        AddBox(*ground);
        // The object is made inactive and activated once it has both its body and its box, so that
        // activation finds the two together.
        GameObject* go = MakeObject("Falling", Vector3f(0.0f, 2.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
        FakeBody* body = AddBody(*go);
        AddBox(*go);
        go->Activate();
        // Poses are written back bucket by bucket, so the body is given a depth before a test
        // looks for its transform to fall.
        m_Manager->SetBodyHierarchyDepth(*body, 0);
        m_Falling = go;
    }
    GameObject* m_Falling = nullptr;
};

TEST_F(PhysicsKitAdaptersTest, KitMessagesReachTheLogByCode)
{
    struct Case
    {
        PhysicsKit::ErrorCode code;
        std::vector<int> modes;
    };
    // Each case lists the log modes expected, in order. An empty list means the message is
    // dropped, and the debug info code makes two entries from one report, first a log and then an
    // error.
    const Case cases[] = {
        {PhysicsKit::kErrorDebugWarning, {}},
        {PhysicsKit::kErrorPerformanceWarning, {}},
        {PhysicsKit::kErrorDebugInfo, {kLogModeLog, kLogModeError}},
        {PhysicsKit::kErrorInvalidParameter, {kLogModeError}},
        {PhysicsKit::kErrorInternal, {kLogModeError}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GetPhysicsErrorStream().reportError(c.code, "bad pose", "KitFile.cpp", 42);
        // The count is asserted before the loop indexes the entries, so a missing entry stops the
        // test instead of reading past the end.
        ASSERT_EQ(log.Entries().size(), c.modes.size()) << c.code;
        for (size_t i = 0; i < c.modes.size(); ++i)
        {
            const CapturedLog& entry = log.Entries()[i];
            EXPECT_EQ(entry.mode, c.modes[i]) << c.code;
            EXPECT_EQ(entry.message, "[Physics.Kit] bad pose") << c.code;
            EXPECT_EQ(entry.file, "KitFile.cpp") << c.code;
            EXPECT_EQ(entry.line, 42) << c.code;
        }
    }

    // Long texts are cut to the buffer; nothing passes while reporting is off.
    LogCapture log;
    const std::string longText(20000, 'x');
    GetPhysicsErrorStream().reportError(PhysicsKit::kErrorInvalidOperation, longText.c_str(), "f", 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    // 10239 is one less than 10240, which leaves room for a terminator. The 14 characters of the
    // "[Physics.Kit] " prefix count towards it, so 10225 of the 20000 x characters remain.
    EXPECT_EQ(log.Entries()[0].message.size(), 10239u);
    m_Manager->SetKitErrorReporting(false);
    GetPhysicsErrorStream().reportError(PhysicsKit::kErrorInvalidOperation, "quiet", "f", 1);
    // A sphere of negative radius makes the kit itself refuse the shape. That checks the switch
    // for failures inside the kit as well as for the direct call above: the log still holds just
    // the long message.
    PhysicsKit::Geometry invalid = PhysicsKit::Geometry::Sphere(-1.0f);
    PhysicsKit::RigidStatic* actor = GetPhysicsKit()->createRigidStatic(PhysicsKit::Pose());
    EXPECT_EQ(actor->createShape(invalid, nullptr, 0, 11), nullptr);
    actor->release();
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(PhysicsKitAdaptersTest, KitMemoryIsLabelledAndAligned)
{
    void* block = GetPhysicsKitAllocator().allocate(40, "Test", __FILE__, __LINE__);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Looking up the allocator that owns the address proves that the block came from the physics
    // label, which the pointer alone would not show.
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(block), GetMemoryManager().GetAllocator(kMemPhysics));
    GetPhysicsKitAllocator().deallocate(block);
}

TEST_F(PhysicsKitAdaptersTest, StepsCompleteWithAndWithoutJobWorkers)
{
    MakeScene();
    // The first half of the test needs a process without a job queue. With one already running,
    // the worker count of 1 and the step below would not cover the case without workers.
    ASSERT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetPhysicsKitJobDispatcher().getWorkerCount(), 1u);
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), 1u);

    CreateJobSystem();
    // The count is the number of queue threads plus one, so four threads give 5. Without a queue
    // the same rule gives the 1 checked above.
    EXPECT_EQ(GetPhysicsKitJobDispatcher().getWorkerCount(), static_cast<uint32_t>(GetJobQueueThreadCount()) + 1);
    for (int i = 0; i < 30; ++i)
        m_Manager->Simulate(0.02f);
    // The job system is taken down after the last step has returned, shut down first and then
    // destroyed.
    ShutdownJobSystem();
    DestroyJobSystem();
    // One step without workers and 30 with them: no step was lost or run twice when the job system
    // appeared.
    EXPECT_EQ(GetPhysicsScene()->getStepCount(), 31u);
    EXPECT_LT(m_Falling->QueryTransform()->GetPosition().y, 2.0f);

    CompletionTask task;
    EXPECT_STREQ(task.getName(), "Completion Task");
}

TEST_F(PhysicsKitAdaptersTest, ControllerManagerFollowsTheScene)
{
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(&GetControllerManager()->getScene(), GetPhysicsScene());
    // The scene is empty here, so the unload recreates it. The controller manager belongs to one
    // scene and has to be made anew too, which is why the check below asks for the current scene
    // again instead of using a saved pointer.
    EngineCallbackLists::Get().sceneObjectsUnloaded.Invoke();
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(&GetControllerManager()->getScene(), GetPhysicsScene());
}
} // namespace
