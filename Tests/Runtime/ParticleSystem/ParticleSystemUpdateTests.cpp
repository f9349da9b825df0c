// The simulation step (sub-steps, cycles, delays, backlog, emission and births) and the manager's
// frame (scheduling of roots and sub-emitters, paused frames, collision budgets, the list and
// transform refresh), driven through the player-loop entries and the step itself.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Tests drive the simulation in two ways. Step runs one system's update directly, without the
// manager, while Frame goes through the player-loop entries and so includes scheduling,
// sub-emitters and syncing.
class ParticleStepFixture : public ParticleSystemFixture
{
public:
    // A playing system whose only module is the initial one unless asked.
    ParticleSystem* MakePlaying(const char* name = "Stepper", bool emission = false)
    {
        ParticleSystem* system = MakeSystem(name);
        system->GetModules().emission.enabled = emission;
        system->GetModules().shape.enabled = false;
        system->Play(false);
        return system;
    }
    // One update of dt whose sub-steps are at most maxStep.
    static void Step(ParticleSystem& system, float dt, float maxStep = 1.0f, uint32_t flags = 0)
    {
        ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
        // A failed assertion leaves Step but not the calling test, which then goes on with a
        // system that was not advanced.
        ASSERT_NE(data, nullptr);
        system.PrepareUpdate(*data);
        // The limit is written after PrepareUpdate, so that the caller's value is the one Update
        // sees. With the default of 1 s, the short steps used in most tests run as a single
        // sub-step.
        data->maximumParticleTimestep = maxStep;
        ParticleSystem::Update(*data, flags, 0, dt);
        ParticleSystem::FreeUpdateData(data);
    }
    // The generator after n draws from a seed: one draw per emission count.
    static ParticleRandom Advanced(uint32_t seed, int n)
    {
        // With n = 0 this is the freshly seeded generator. Tests compare its w with that of a
        // system's generator to learn how many emission counts, and so how many sub-steps, have
        // run.
        ParticleRandom random(seed);
        for (int i = 0; i < n; ++i)
            random.Get();
        return random;
    }
    void Frame(float dt)
    {
        // The scaled and unscaled deltas are kept equal, so it makes no difference which of the
        // two a system uses.
        m_Manager.deltaTime = m_Manager.unscaledDeltaTime = dt;
        ParticleSystemBeginUpdateAll();
        // Both deltas are set again so that the second entry works with the same time, whatever
        // the first one left in the manager.
        m_Manager.deltaTime = m_Manager.unscaledDeltaTime = dt;
        ParticleSystemEndUpdateAll();
    }
};
} // namespace

TEST_F(ParticleStepFixture, TheFrameIsCutIntoSubStepsNoLongerThanTheMaximum)
{
    ParticleSystemUpdateData data(kMemTempAlloc);
    data.maximumParticleTimestep = 0.03f;
    // 0.1 / 0.03 is 3.33, which rounds up to 4, and 0.1 / 4 is 0.025. The frame is split evenly
    // instead of into three steps of 0.03 and a short remainder.
    EXPECT_FLOAT_EQ(ParticleSystem::GetTimeStep(data, false, false, 0.1f), 0.025f); // four sub-steps
    EXPECT_FLOAT_EQ(ParticleSystem::GetTimeStep(data, false, false, 0.02f), 0.02f);
    data.fixedDeltaTime = 0.05f;
    data.worldPlaying = true;
    // With the second argument true the frame's length does not matter: a 1 s frame still gives
    // the fixed delta of 0.05. When the world is not playing the result is 0.02, even though
    // fixedDeltaTime still holds 0.05.
    EXPECT_FLOAT_EQ(ParticleSystem::GetTimeStep(data, true, false, 1.0f), 0.05f);
    data.worldPlaying = false;
    EXPECT_FLOAT_EQ(ParticleSystem::GetTimeStep(data, true, false, 1.0f), 0.02f);

    // The delay is eaten first; what is left of the time is returned.
    struct Case
    {
        float delay, time, delayAfter, timeAfter;
    } cases[] = {{0.5f, 0.2f, 0.3f, 0.0f}, {0.1f, 0.2f, 0.0f, 0.1f}, {0.0f, 0.2f, 0.0f, 0.2f}};
    for (const Case& c : cases)
    {
        // ConsumeStartDelay changes both arguments in place, so it works on copies. With a delay
        // of 0.1 and a time of 0.2, the delay drops to 0 and 0.1 of the time remains.
        float delay = c.delay, time = c.time;
        ParticleSystem::ConsumeStartDelay(delay, time);
        EXPECT_FLOAT_EQ(delay, c.delayAfter) << c.delay;
        EXPECT_FLOAT_EQ(time, c.timeAfter) << c.delay;
    }
}

TEST_F(ParticleStepFixture, CyclesWrapLoopingSystemsAndStopOthersAtTheirLength)
{
    ParticleSystem* looping = MakePlaying("Looping");
    looping->GetMainSettings().lengthInSec = 2.0f;
    looping->GetState().cycleTime = 1.9f;
    // Clearing this makes the step continue the cycle time set by hand instead of treating it as a
    // system's first update.
    looping->GetState().firstUpdate = false;
    Step(*looping, 0.2f);
    // 1.9 + 0.2 is 2.1, which passes the 2 s length once: the cycle restarts at 0.1 and the loop
    // count becomes 1.
    EXPECT_NEAR(looping->GetState().cycleTime, 0.1f, 1e-5f);
    EXPECT_EQ(looping->GetState().loopCount, 1);

    ParticleSystem* once = MakePlaying("Once");
    once->GetMainSettings().looping = false;
    once->GetMainSettings().lengthInSec = 1.0f;
    once->GetState().cycleTime = 0.9f;
    once->GetState().firstUpdate = false;
    Step(*once, 0.2f);
    // 0.9 + 0.2 would be 1.1, but a system that does not loop is held at exactly its length, hence
    // the comparison without tolerance.
    EXPECT_EQ(once->GetState().cycleTime, 1.0f);
    EXPECT_TRUE(once->GetState().stopEmitting);

    // Bad deltas advance nothing.
    for (float dt : {0.0f, -1.0f, NAN})
    {
        // NaN compares false with everything, so a guard of the form dt <= 0 would let it through.
        // The cycle time must still be the 0.1 from the looping step above.
        Step(*looping, dt);
        EXPECT_NEAR(looping->GetState().cycleTime, 0.1f, 1e-5f) << dt;
    }
}

TEST_F(ParticleStepFixture, AStartDelayHoldsTheCycleUntilItIsUsedUp)
{
    ParticleSystem* system = MakePlaying();
    system->GetMainSettings().startDelay.Reset(kMinMaxCurveConstant, 0.5f);
    system->GetState().firstUpdate = true; // re-evaluates the delay at the first update
    // Steps of 0.2 take the delay from 0.5 to 0.3, to 0.1 and to 0. The third step uses just half
    // of its time on the delay, yet the cycle stays at 0 for it. Counting starts with the whole
    // fourth step.
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.2f, 0.4f};
    for (float cycle : expected)
    {
        Step(*system, 0.2f);
        EXPECT_NEAR(system->GetState().cycleTime, cycle, 1e-6f);
    }
}

TEST_F(ParticleStepFixture, SimulationSpeedZeroAdvancesNothingButReconfiguresTheArrays)
{
    ParticleSystem* system = MakePlaying("Still", true);
    system->GetMainSettings().simulationSpeed = 0.0f;
    // Rotation is switched on after the system was started, so the step itself has to add the
    // angular velocity array, even though no time passes.
    system->GetModules().rotation.enabled = true;
    Step(*system, 0.5f);
    EXPECT_EQ(system->GetState().cycleTime, 0.0f);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_TRUE(system->GetParticles().hasAngularVelocity);
}

TEST_F(ParticleStepFixture, ABacklogIsCaughtUpInLongStepsAndAHugeOneIsCut)
{
    // 12 s with steps of 0.02 and a 5 s cycle: seven steps of 1 s down to 5 s, then 250 of 0.02 s.
    // Every step counts its emission once, drawing once from the state's generator.
    ParticleSystem* system = MakePlaying("Backlog", true);
    // A backlog is cut to twice the longer of cycle and lifetime. A 10 s lifetime raises that
    // limit to 20 s, so the 12 s here are simulated in full.
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 10.0f);
    // A rate of 0 gives no continuous births, yet the emission is still counted, with its one
    // draw, in every step.
    system->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    const uint32_t seed = system->GetMainSettings().randomSeed;
    Step(*system, 12.0f, 0.02f);
    EXPECT_EQ(system->GetState().random.w, Advanced(seed, 7 + 250).w);
    // 12 s is two whole 5 s cycles and 2 s more. The tolerance allows for rounding that builds up
    // over 257 additions.
    EXPECT_NEAR(system->GetState().cycleTime, 2.0f, 1e-3f);

    // A resume after 10^6 s simulates at most twice the longest of the cycle and the lifetime.
    ParticleSystem* resumed = MakePlaying("Resumed", true);
    resumed->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    const uint32_t resumedSeed = resumed->GetMainSettings().randomSeed;
    Step(*resumed, 1e6f, 0.02f);
    // 10 s: not above 10, so about 25 steps of 0.2 s down to 5 s, then about 250 of 0.02 s.
    int draws = -1;
    // The number of steps is recovered by finding the first draw count that leads to the same
    // generator state. If none below 1000 matches, draws stays at -1 and the check below fails.
    for (int n = 0; n < 1000 && draws < 0; ++n)
        if (resumed->GetState().random.w == Advanced(resumedSeed, n).w)
            draws = n;
    EXPECT_GT(draws, 250);
    // 5 s in steps of 0.2 is 25 and 5 s in steps of 0.02 is 250. One more step is allowed for
    // rounding.
    EXPECT_LE(draws, 25 + 1 + 250);
}

TEST_F(ParticleStepFixture, NewParticlesStartWithTheirSpeedAlongTheEmitterAxis)
{
    ParticleSystem* system = MakePlaying("Births", true);
    system->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    system->GetModules().emission.m_BurstCount = 1; // 30 at time 0
    // Inheritance is on at full strength and the emitter is given a speed of 10 along x. A
    // particle velocity of 0 along x therefore shows that local space switches inheritance off.
    system->GetModules().inheritVelocity.enabled = true;
    system->GetModules().inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, 1.0f);
    system->GetState().emitterVelocity = Vector3f(10.0f, 0.0f, 0.0f);
    Step(*system, 0.02f);
    const ParticleSystemParticles& p = system->GetParticles();
    // The loop below indexes 30 particles, so a wrong count must end the test here.
    ASSERT_EQ(p.GetParticleCount(), 30u);
    for (size_t i = 0; i < 30; ++i)
    {
        // Local space: the emitter's velocity is not inherited; bursts start at the step's end.
        EXPECT_EQ(p.velocity[0][i], 0.0f) << i;
        // No start speed is set in this test, so the 5 along z is what a new system gives its
        // particles.
        EXPECT_EQ(p.velocity[2][i], 5.0f) << i;
        EXPECT_EQ(p.agePercent[i], 0.0f) << i;
        EXPECT_EQ(p.color[i], 0xFFFFFFFFu) << i;
    }
    // Its seeds come from the main module's four-lane generator, lane i seeded from the system's
    // seed + 367 × i when the system started.
    for (uint32_t lane = 0; lane < 4; ++lane)
        EXPECT_EQ(p.randomSeed[lane], ParticleRandom(system->GetMainSettings().randomSeed + 367u * lane).Get()) << lane;
}

TEST_F(ParticleStepFixture, AParticleShorterLivedThanItsFirstPartialStepDiesInItsEmission)
{
    ParticleSystem* system = MakePlaying("Brief", true);
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 0.001f);
    system->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
    // The whole 0.1 s is one sub-step. At 100 per second the births lie 0.01 s apart, so the
    // second particle is already 0.01 s old at the end, ten times its lifetime of 0.001 s.
    Step(*system, 0.1f);
    // Ten continuous particles were due; only the first, born at the step's end, is younger than
    // its lifetime.
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(system->GetParticles().agePercent[0], 0.0f);
}

TEST_F(ParticleStepFixture, EveryRootGetsAJobAndTheFrameEndsWithAllSynced)
{
    std::vector<ParticleSystem*> systems;
    for (const char* name : {"A", "B", "C"})
    {
        systems.push_back(MakePlaying(name, true));
        systems.back()->GetModules().emission.m_BurstCount = 1; // 30 at time 0
    }
    // Frame is not used here, because the pending flags have to be looked at between the two
    // entries.
    m_Manager.deltaTime = m_Manager.unscaledDeltaTime = 0.5f;
    ParticleSystemBeginUpdateAll();
    for (ParticleSystem* system : systems)
        EXPECT_TRUE(system->jobPending);
    ParticleSystemEndUpdateAll();
    for (ParticleSystem* system : systems)
    {
        EXPECT_FALSE(system->jobPending);
        EXPECT_EQ(system->GetParticleCount(), 30u + 4u); // the burst and 10 per second over 0.5 s (less the carry)
    }
}

TEST_F(ParticleStepFixture, ASubEmitterOfTwoParentsIsReportedOnceAFrameAndRunsBehindTheSecond)
{
    ParticleSystem* first = MakePlaying("First", true);
    ParticleSystem* second = MakePlaying("Second", true);
    ParticleSystem* child = MakePlaying("Child", true);
    for (ParticleSystem* parent : {first, second})
    {
        parent->GetModules().sub.enabled = true;
        // Entries name the sub-emitter by instance ID rather than by pointer. Both parents get the
        // same child, which makes it a sub-emitter with two parents.
        parent->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), kParticleSubEmitterDeath, 0});
    }
    // A system naming itself is skipped.
    child->GetModules().sub.enabled = true;
    child->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), kParticleSubEmitterBirth, 0});
    LogCapture log;
    for (int frame = 0; frame < 2; ++frame)
    {
        Frame(0.1f);
        // The count grows by one each frame, although the child has two parents and also names
        // itself. Unlike the cycle warning, this message comes back every frame.
        EXPECT_EQ(log.Count("Sub-emitters must be children of the system that spawns them"), size_t(frame + 1));
    }
    EXPECT_TRUE(child->GetState().isSubEmitter);
    // The child was started with its own emission on, so the manager must have stopped it when it
    // found the system used as a sub-emitter.
    EXPECT_TRUE(child->GetState().stopEmitting);
    EXPECT_EQ(child->GetParticleCount(), 0u); // driven by its parents only
}

TEST_F(ParticleStepFixture, SubEmitterCyclesAreCutAndReportedOnce)
{
    ParticleSystem* a = MakePlaying("CycleA", true);
    ParticleSystem* b = MakeSystem("CycleB");
    ParticleSystem* c = MakeSystem("CycleC");
    // The first system leads into a loop between the other two: a to b, b to c, and c back to b.
    // Only a is started, so b and c are reached through it.
    const std::pair<ParticleSystem*, ParticleSystem*> links[] = {{a, b}, {b, c}, {c, b}};
    for (const auto& [parent, sub] : links)
    {
        parent->GetModules().sub.enabled = true;
        parent->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{sub->GetInstanceID(), kParticleSubEmitterDeath, 0});
    }
    LogCapture log;
    Frame(0.1f);
    Frame(0.1f);
    // Two frames run, yet the cycle is reported once. The total entry count checked below also
    // rules out any other message.
    EXPECT_EQ(log.CountContaining("Sub-emitters form a cycle"), 1u);
    EXPECT_EQ(log.CountContaining("Sub-emitters must be children"), 0u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning); // one warning per system
    // Cutting the cycle drops the link that closes it, not the systems: both are still treated as
    // sub-emitters.
    EXPECT_TRUE(b->GetState().isSubEmitter);
    EXPECT_TRUE(c->GetState().isSubEmitter);
}

TEST_F(ParticleStepFixture, APausedFrameKeepsTheJobResultWithoutFinishing)
{
    ParticleSystem* system = MakePlaying("Paused");
    // The state is written directly after starting, so the system keeps its place in the manager's
    // list while having nothing left to play.
    system->GetState().playState = kParticleSystemPlayStopped; // listed, but finished
    const TransformAccess access = system->GetGameObject()->QueryTransform()->GetTransformAccess();
    m_Manager.deltaTime = m_Manager.unscaledDeltaTime = 0.0f;
    ParticleSystemBeginUpdateAll();
    // The job is synced by hand, since this test never calls the entry that ends the frame.
    system->SyncJobs(false);
    // The registered transform interest shows whether the system was finished. It must outlast the
    // frame with a delta of 0 and be gone after the one with 0.1.
    EXPECT_TRUE(m_Dispatch.IsSystemInterested(*access.hierarchy, access.index, ParticleSystem::GetTRSInterest()));
    m_Manager.deltaTime = m_Manager.unscaledDeltaTime = 0.1f;
    ParticleSystemBeginUpdateAll();
    system->SyncJobs(false);
    EXPECT_FALSE(m_Dispatch.IsSystemInterested(*access.hierarchy, access.index, ParticleSystem::GetTRSInterest()));
}

TEST_F(ParticleStepFixture, TheCollisionBudgetIsSharedAmongMediumQualitySystems)
{
    const size_t counts[3] = {10, 1, 100};
    std::vector<ParticleSystem*> systems;
    for (size_t count : counts)
    {
        ParticleSystem* system = MakePlaying("Colliding");
        CollisionModule& collision = system->GetModules().collision;
        collision.enabled = true;
        collision.type = 1;
        // Going by the expectations in this test, quality 0 is high, 1 is medium and 2 is low. All
        // three systems start as medium, so they share the budget.
        collision.quality = 1;
        // Resizing sets the particle count directly, without running the simulation.
        system->GetParticles().Resize(count);
        systems.push_back(system);
    }
    m_Manager.DistributeCollisionBudget(30);
    EXPECT_EQ(systems[0]->collisionQueryBudget, 10);
    EXPECT_EQ(systems[1]->collisionQueryBudget, 1);
    // The two small systems get their full counts, 10 and 1, and the large one gets what is left
    // of the 30, which is 19 instead of the 100 it could use.
    EXPECT_EQ(systems[2]->collisionQueryBudget, 19);

    // Low quality queries one frame in five; high quality takes its particle count.
    systems[0]->GetModules().collision.quality = 2;
    systems[2]->GetModules().collision.quality = 0;
    std::vector<int> framesWithQueries;
    for (int frame = 0; frame < 10; ++frame)
    {
        m_Manager.DistributeCollisionBudget(30);
        if (systems[0]->collisionQueryBudget > 0)
            framesWithQueries.push_back(frame);
        // High quality is outside the shared budget: it gets 100 queries although just 30 are
        // handed out.
        EXPECT_EQ(systems[2]->collisionQueryBudget, 100);
    }
    // The low quality system first gets queries on the fifth call of the loop and again five calls
    // later.
    EXPECT_EQ(framesWithQueries, (std::vector<int>{4, 9}));
    // These particles were never emitted and exist by count alone, so they are removed before the
    // fixture tears the systems down.
    for (ParticleSystem* system : systems)
        system->GetParticles().Resize(0);
}

TEST_F(ParticleStepFixture, RemovalMovesTheLastSystemAndCustomSpaceIsRefreshedEveryFrame)
{
    ParticleSystem* first = MakePlaying("One");
    ParticleSystem* middle = MakePlaying("Two");
    ParticleSystem* last = MakePlaying("Three");
    middle->RemoveFromManager();
    // The last system takes over the freed slot 1, and its stored index must follow, or its own
    // later removal would act on the wrong slot. The removed system is marked with -1.
    EXPECT_EQ(last->GetManagerIndex(), 1);
    EXPECT_EQ(first->GetManagerIndex(), 0);
    EXPECT_EQ(middle->GetManagerIndex(), -1);

    Transform* space = MakeTransform();
    // Mode 2 takes the simulation space from the custom transform, which is named by its instance
    // ID.
    first->GetMainSettings().moveWithTransform = 2;
    first->GetMainSettings().moveWithCustomTransform = space->GetInstanceID();
    space->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    Frame(0.02f);
    EXPECT_EQ(first->GetState().localToWorld.GetPosition().x, 4.0f);
    // The transform is moved without telling the particle system, so the new position can show up
    // only if the frame reads it again.
    space->SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
    Frame(0.02f);
    EXPECT_EQ(first->GetState().localToWorld.GetPosition().x, 7.0f);
}

namespace
{
// An empty callback with the signature the list expects, used just to take up slots.
void FillerParticleLightsCallback(BaseRenderer**, int, const CameraCullingParameters*, const Matrix4x4f&)
{
}
} // namespace

TEST_F(ParticleStepFixture, TheLightsCallbackIsRegisteredOnceAndAFullListIsReported)
{
    // The list is shared by the whole process, so the test has to leave none of its own entries
    // behind.
    auto& list = EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem];
    ParticleSystem* system = MakePlaying("Lit");
    system->GetModules().lights.enabled = true;
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(list.IsRegistered(&ParticleSystem::LightsRenderCallback));
    // One removal must be enough after two frames. If each frame had registered the callback
    // again, a copy would still be found on the next line.
    list.Unregister(&ParticleSystem::LightsRenderCallback);
    EXPECT_FALSE(list.IsRegistered(&ParticleSystem::LightsRenderCallback));

    int fillers = 0;
    {
        // The Register call that ends the loop fails and may log. This inner capture takes such
        // messages and closes before the next one opens, so the count below belongs to the frame
        // alone.
        LogCapture quiet;
        while (list.Register(&FillerParticleLightsCallback))
            ++fillers;
    }
    LogCapture log;
    // The lights module is still on and its callback was removed above, so this frame tries to
    // register it again and finds the list full.
    Frame(0.1f);
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    // The same function was registered many times, so it is removed once for each successful
    // registration.
    for (int i = 0; i < fillers; ++i)
        list.Unregister(&FillerParticleLightsCallback);
    EXPECT_FALSE(list.IsRegistered(&FillerParticleLightsCallback));
}
