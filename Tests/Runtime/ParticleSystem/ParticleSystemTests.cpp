// The particle system component: its registration and class initialisation, the play state
// machine (play, prewarm, sub-emitters, stop, pause, clear, deactivation, culling catch-up), the
// stop actions at the end of a frame, loading with play on awake, the estimate the storage is
// reserved from, and particles whose seeds come from the system's generator.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/ParticleSystem/ParticleTestEmitter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"


// SetUp has already initialised the class and installed m_Manager, so this test tears that down
// and initialises once more in order to see both states. It has to leave the class initialised
// with m_Manager in place, because TearDown relies on that.
TEST_F(ParticleSystemFixture, ClassInitialisationMakesTheManagerTheInterestsAndTheRename)
{
    EXPECT_STREQ(ClassType::ParticleSystem.className, "ParticleSystem");
    EXPECT_EQ(ClassType::ParticleSystem.persistentTypeID, 198);
    ParticleSystem::CleanupClass();
    // An interest of -1 means that none is registered; registered ones are 0 or greater, which is
    // why the checks after the second initialisation use EXPECT_GE.
    EXPECT_EQ(ParticleSystem::GetTRSInterest(), -1);
    EXPECT_EQ(ParticleSystem::GetHierarchyInterest(), -1);
    EXPECT_EQ(GetPlayerLoopCallbacks().phases[kPlayerLoopParticlesUpdateSlot], nullptr);
    ParticleSystem::InitializeClass();
    // InitializeClass has installed a manager of its own, and swapping m_Manager in returns it.
    // The pointer must be kept in m_ClassManager, since TearDown puts that one back before it
    // calls CleanupClass.
    m_ClassManager = SetParticleSystemManager(&m_Manager);
    EXPECT_NE(m_ClassManager, nullptr);
    EXPECT_GE(ParticleSystem::GetTRSInterest(), 0);
    EXPECT_GE(ParticleSystem::GetLateTRSInterest(), 0);
    EXPECT_NE(ParticleSystem::GetTRSInterest(), ParticleSystem::GetLateTRSInterest());
    EXPECT_GE(ParticleSystem::GetHierarchyInterest(), 0);
    EXPECT_TRUE(GetGlobalAllowNameConversions().Allows("ParticleSystem", "simulationSpeed", "speed"));
    EXPECT_EQ(GetPlayerLoopCallbacks().phases[kPlayerLoopParticlesUpdateSlot], &ParticleSystemBeginUpdateAll);
    EXPECT_EQ(GetPlayerLoopCallbacks().phases[kPlayerLoopParticlesFinishSlot], &ParticleSystemEndUpdateAll);

    // Playing switches the system's transform interests on; deactivation switches them off.
    ParticleSystem* system = MakeSystem();
    system->Play(true);
    // The hierarchy and index are read once and reused after SetActive(false); this holds because
    // deactivating does not move the transform to another hierarchy.
    const TransformAccess access = system->GetGameObject()->QueryTransform()->GetTransformAccess();
    EXPECT_TRUE(m_Dispatch.IsSystemInterested(*access.hierarchy, access.index, ParticleSystem::GetTRSInterest()));
    EXPECT_TRUE(m_HierarchyDispatch.IsSystemInterested(*access.hierarchy, access.index, ParticleSystem::GetHierarchyInterest()));
    system->GetGameObject()->SetActive(false);
    EXPECT_FALSE(m_Dispatch.IsSystemInterested(*access.hierarchy, access.index, ParticleSystem::GetLateTRSInterest()));
}

// Runs a table of operation sequences, each on a fresh system, and compares the resulting state.
// The cases share m_Manager, so systems of earlier cases can still be listed and kEndFrame passes
// over them too; each case is therefore checked right after its own operations.
TEST_F(ParticleSystemFixture, PlayStopPauseAndClearInEveryOrderReachADefinedState)
{
    enum Op
    {
        kPlay,
        kStop,
        kPause,
        kClear,
        kRestartSimulate,
        kEndFrame,
        kDeactivate,
    };
    struct Case
    {
        const char* what;
        std::vector<Op> ops;
        int playState;
        // While this is true the next Play starts the cycle over. It is true for a new system and
        // stays true through Play; only the rows that simulate, pausing included, expect false.
        bool restartPending;
        bool stopEmitting;
        // Whether the manager still holds the system. Stopping does not remove it at once: "play
        // stop" expects true, and the end-of-frame pass in the following row makes it false.
        bool listed;
    };
    // The last two rows differ in order but end alike: deactivating stops a playing system and
    // takes it off the list, and a Play on an inactive object changes nothing, so stopEmitting
    // stays true from the deactivation.
    const Case cases[] = {
        {"new", {}, kParticleSystemPlayStopped, true, false, false},
        {"play", {kPlay}, kParticleSystemPlayPlaying, true, false, true},
        {"play play", {kPlay, kPlay}, kParticleSystemPlayPlaying, true, false, true},
        {"play stop", {kPlay, kStop}, kParticleSystemPlayStopped, true, true, true},
        {"play stop, end of frame", {kPlay, kStop, kEndFrame}, kParticleSystemPlayStopped, true, true, false},
        {"play pause", {kPlay, kPause}, kParticleSystemPlayPaused, false, false, false},
        {"play pause play", {kPlay, kPause, kPlay}, kParticleSystemPlayPlaying, false, false, true},
        {"pause", {kPause}, kParticleSystemPlayPaused, false, false, false},
        {"stop", {kStop}, kParticleSystemPlayStopped, true, true, false},
        {"clear", {kClear}, kParticleSystemPlayStopped, true, false, false},
        {"play clear", {kPlay, kClear}, kParticleSystemPlayPlaying, true, false, true},
        {"stop play", {kStop, kPlay}, kParticleSystemPlayPlaying, true, false, true},
        {"simulate with restart", {kRestartSimulate}, kParticleSystemPlayPaused, false, false, false},
        {"play, end of frame", {kPlay, kEndFrame}, kParticleSystemPlayPlaying, true, false, true},
        {"play, deactivate", {kPlay, kDeactivate}, kParticleSystemPlayStopped, true, true, false},
        {"deactivate, play", {kDeactivate, kPlay}, kParticleSystemPlayStopped, true, true, false},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSystem(c.what);
        for (Op op : c.ops)
        {
            switch (op)
            {
                case kPlay: system->Play(true); break;
                case kStop: system->StopEmittingAtEnd(false); break;
                // Pausing is expressed as a simulation of zero seconds without the restart flag:
                // it leaves the system paused and off the manager's list, and uses up the pending
                // restart.
                case kPause: system->Simulate(0, 0.0f); break;
                case kClear: system->ClearParticles(); break;
                case kRestartSimulate: system->Simulate(ParticleSystem::kSimulateRestart, 1.0f); break;
                case kEndFrame: ParticleSystemEndUpdateAll(); break;
                case kDeactivate: system->GetGameObject()->SetActive(false); break;
            }
        }
        const ParticleSystemState& s = system->GetState();
        EXPECT_EQ(s.playState, c.playState) << c.what;
        EXPECT_EQ(s.restartPending, c.restartPending) << c.what;
        EXPECT_EQ(s.stopEmitting, c.stopEmitting) << c.what;
        EXPECT_EQ(Listed(*system), c.listed) << c.what;
        // The index stored in the system must agree with the manager's list: it is negative
        // exactly when the system is not listed.
        EXPECT_EQ(system->GetManagerIndex() >= 0, c.listed) << c.what;
    }
}

TEST_F(ParticleSystemFixture, PlayRestartsUntilSimulatedAndKeepsItsParticles)
{
    ParticleSystem* system = MakeSystem();
    // With 2 as the upper constant and 1 as the lower, the delay is 1 + r for a random r, so an r
    // of 0.25 would give 1.25 seconds.
    system->GetMainSettings().startDelay.Reset(kMinMaxCurveTwoConstants, 2.0f);
    system->GetMainSettings().startDelay.minScalar = 1.0f;
    system->Play(true);
    const uint32_t firstSeed = system->GetMainSettings().randomSeed;
    // A second generator with the manager's seed predicts its draws. Each restart takes one value,
    // so each Get below must be matched by exactly one restarting Play.
    ParticleRandom fromManager(kManagerSeed);
    EXPECT_EQ(firstSeed, fromManager.Get()); // "autoRandomSeed" draws from the manager
    // The start delay mixes its constants by the seed's own random number.
    EXPECT_FLOAT_EQ(system->GetState().startDelayRemaining, 1.0f + GenerateParticleRandom(firstSeed, 0));
    Emit(*system, 3);
    // Nothing has simulated the system yet, so its restart is still pending. Moving the time to 2
    // by hand makes the jump back to 0 visible, while the three emitted particles must survive.
    system->GetState().cycleTime = 2.0f;
    system->Play(true);
    EXPECT_EQ(system->GetState().cycleTime, 0.0f);
    EXPECT_EQ(system->GetMainSettings().randomSeed, fromManager.Get());
    EXPECT_EQ(system->GetParticleCount(), 3u);

    // After a simulation the next play resumes.
    system->Simulate(0, 0.5f);
    // The simulation cleared the pending restart, so the time set here and the seed must both
    // outlast the next Play; a restart would zero the one and redraw the other.
    system->GetState().cycleTime = 1.5f;
    const uint32_t seed = system->GetMainSettings().randomSeed;
    system->Play(true);
    EXPECT_EQ(system->GetState().cycleTime, 1.5f);
    EXPECT_EQ(system->GetMainSettings().randomSeed, seed);
    EXPECT_TRUE(system->IsPlaying());
}

TEST_F(ParticleSystemFixture, PrewarmRunsOnlyForLoopingSystemsOncePerRestart)
{
    for (bool looping : {true, false})
    {
        ParticleSystem* system = MakeSystem(looping ? "looping" : "once");
        system->GetMainSettings().prewarm = true;
        system->GetMainSettings().looping = looping;
        system->Play(true);
        // The prewarm's restarting simulation is what clears the pending restart.
        EXPECT_EQ(system->GetState().restartPending, !looping) << looping;
        // The prewarm filled a looping system with a cycle's worth of particles.
        EXPECT_EQ(system->GetParticleCount() > 0, looping) << looping;
        Emit(*system, 2);
        // The count must hold through the second Play for both systems, though by different
        // routes: the looping one has no restart pending and resumes, while the other restarts,
        // which keeps particles, and does not prewarm.
        const size_t emitted = system->GetParticleCount();
        system->Play(true);
        EXPECT_EQ(system->GetParticleCount(), emitted) << looping; // no second prewarm cleared them
        EXPECT_TRUE(system->IsPlaying());
    }
    // Without allowPrewarm nothing is simulated.
    ParticleSystem* system = MakeSystem("not allowed");
    system->GetMainSettings().prewarm = true;
    system->Play(false);
    EXPECT_TRUE(system->GetState().restartPending);
}

// For a sub-emitter Play sets the play state, lists the system and draws a seed, but leaves the
// cycle time, start delay and generator alone. The values set beforehand are ones that a normal
// restart would overwrite.
TEST_F(ParticleSystemFixture, ASubEmitterPlayedDirectlyIsOnlyMarkedAndListed)
{
    ParticleSystem* system = MakeSystem();
    system->GetMainSettings().startDelay.Reset(kMinMaxCurveConstant, 3.0f);
    system->GetState().isSubEmitter = true;
    system->GetState().cycleTime = 0.75f;
    // The generator gets a known seed so that comparing its x with a fresh generator of seed 99
    // shows it was neither reseeded nor advanced.
    system->GetState().random.SetSeed(99);
    const uint32_t before = system->GetMainSettings().randomSeed;
    system->Play(true);
    const ParticleSystemState& s = system->GetState();
    EXPECT_EQ(s.playState, kParticleSystemPlayPlaying);
    EXPECT_TRUE(Listed(*system));
    EXPECT_EQ(s.cycleTime, 0.75f);
    EXPECT_EQ(s.startDelayRemaining, 0.0f);
    EXPECT_EQ(s.random.x, ParticleRandom(99).x);
    EXPECT_NE(system->GetMainSettings().randomSeed, before);
    // Without automatic seeding the second Play must not draw again, so the seed is still the
    // manager's first value from the Play before.
    system->GetMainSettings().autoRandomSeed = false;
    system->GetState().playState = kParticleSystemPlayStopped;
    system->Play(true);
    EXPECT_EQ(system->GetMainSettings().randomSeed, ParticleRandom(kManagerSeed).Get());
}

TEST_F(ParticleSystemFixture, PlayIsIgnoredWithoutAnActiveGameObject)
{
    ParticleSystem* inactive = MakeSystem(MakeGameObject("Asleep", false));
    inactive->Play(true);
    EXPECT_EQ(inactive->GetState().playState, kParticleSystemPlayStopped);
    // The cast selects the GameObject overload of MakeSystem; a bare nullptr would fit the name
    // overload equally well and not compile.
    ParticleSystem* loose = MakeSystem(static_cast<GameObject*>(nullptr));
    loose->Play(true);
    EXPECT_FALSE(loose->IsPlaying());
    EXPECT_TRUE(m_Manager.systems.empty());
}

TEST_F(ParticleSystemFixture, StopActionsRunAtTheEndOfTheFrameOfAFinishedSystem)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(
        Object::Produce(&ClassType::DelayedCallManager, &ClassType::DelayedCallManager, 0, kMemManager, kCreateObjectDefault));
    ParticleTestClock clock;
    // The clock stays at 0 throughout, so the queued destruction has to be due at once for the
    // single Update below to run it.
    calls->SetClock(&clock);
    SetGameManager(kDelayedCallManagerIndex, calls);

    ParticleSystem* disabling = MakeSystem("Disabling");
    ParticleSystem* destroying = MakeSystem("Destroying");
    ParticleSystem* odd = MakeSystem("Odd");
    ParticleSystem* sub = MakeSystem("Sub");
    disabling->GetMainSettings().stopAction = kParticleSystemStopActionDisable;
    destroying->GetMainSettings().stopAction = kParticleSystemStopActionDestroy;
    // A value that matches no known action must be logged once and otherwise ignored.
    odd->GetMainSettings().stopAction = 7;
    sub->GetMainSettings().stopAction = kParticleSystemStopActionDisable;
    for (ParticleSystem* s : {disabling, destroying, odd, sub})
    {
        s->Play(true);
        s->StopEmittingAtEnd(true);
    }
    // The flag is set only after Play and StopEmittingAtEnd, so the system went through both as an
    // ordinary one. The end-of-frame pass then sees a sub-emitter and skips its disable action,
    // although it still drops it from the list.
    sub->GetState().isSubEmitter = true;
    // The ID is taken now because the object's pointer cannot be used once it is destroyed;
    // looking the ID up tells whether the object still exists.
    const int32_t destroyedObject = destroying->GetGameObject()->GetInstanceID();
    LogCapture log;
    ParticleSystemEndUpdateAll();
    EXPECT_TRUE(m_Manager.systems.empty());
    EXPECT_FALSE(disabling->GetGameObject()->IsSelfActive());
    EXPECT_TRUE(sub->GetGameObject()->IsSelfActive());
    EXPECT_EQ(log.Count("Unexpected ParticleSystemStopAction"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    // Destroyed by the delayed-call manager's next pass, not within the frame.
    EXPECT_NE(GetInstanceIDMap()->Find(destroyedObject), nullptr);
    EXPECT_EQ(calls->GetCallCount(), 1u);
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(GetInstanceIDMap()->Find(destroyedObject), nullptr);
    DeleteObjectInternal(calls);
}

TEST_F(ParticleSystemFixture, AStoppedSystemWithParticlesLeftStaysListedAndNothingRunsOutsideAPlayingWorld)
{
    ParticleSystem* system = MakeSystem();
    system->GetMainSettings().stopAction = kParticleSystemStopActionDisable;
    system->Play(true);
    Emit(*system, 2);
    system->StopEmittingAtEnd(true);
    ParticleSystemEndUpdateAll();
    EXPECT_TRUE(Listed(*system));
    // Stopping with true leaves the state at playing while particles live, unlike the false used
    // in the table of sequences, which gives stopped at once. The stop action waits as well.
    EXPECT_EQ(system->GetState().playState, kParticleSystemPlayPlaying);
    system->ClearParticles();
    // With no particles left the pass drops the system, but outside a playing world it does not
    // carry out the disable action, so the object stays active.
    SetIsWorldPlaying(false);
    ParticleSystemEndUpdateAll();
    EXPECT_FALSE(Listed(*system));
    EXPECT_TRUE(system->GetGameObject()->IsSelfActive());
}

TEST_F(ParticleSystemFixture, ASystemWhoseCycleEndedWhileCulledIsClearedAndStoppedWhenSeenAgain)
{
    ParticleSystem* system = MakeSystem();
    system->GetMainSettings().looping = false;
    system->Play(true);
    Emit(*system, 4);
    ParticleSystemState& s = system->GetState();
    s.culled = true;
    s.cullTime = -100.0; // now is 0: far past the 5 s cycle and the 5 s lifetime
    // The queries already count the culled time: 100 seconds have passed, so the system reports
    // stopped before RendererBecameVisible has changed anything. That call then clears the four
    // particles and stores the stopped state.
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_TRUE(system->IsStopped());
    system->RendererBecameVisible();
    EXPECT_FALSE(s.culled);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_EQ(s.playState, kParticleSystemPlayStopped);
    EXPECT_TRUE(s.stopEmitting);
    EXPECT_TRUE(s.restartPending);

    // Still alive: the catch-up leaves it playing and listed.
    ParticleSystem* alive = MakeSystem("Alive");
    alive->Play(true);
    // Taking the system off the list first means that finding it listed afterwards proves
    // RendererBecameVisible put it back. Only one second was missed, well within the cycle.
    alive->RemoveFromManager();
    alive->GetState().culled = true;
    alive->GetState().cullTime = -1.0;
    alive->RendererBecameVisible();
    EXPECT_TRUE(alive->IsPlaying());
    EXPECT_TRUE(Listed(*alive));
    // Without a renderer in the scene a system is never culled.
    alive->RendererBecameInvisible();
    EXPECT_FALSE(alive->GetState().culled);
}

TEST_F(ParticleSystemFixture, LoadingPlaysOnAwakeExceptInModeZero)
{
    ParticleSystem* system = MakeSystem("Loaded");
    // Set after the system was added to its object, so that the adding did not start it and only
    // AfterLoad can.
    system->GetMainSettings().playOnAwake = true;
    system->AfterLoad(0);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_FALSE(Listed(*system));
    system->AfterLoad(3);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_TRUE(Listed(*system));
    ParticleSystem* quiet = MakeSystem("Quiet");
    quiet->AfterLoad(3);
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_FALSE(Listed(*quiet));
    // Added to an active object in a playing world, a system plays at once.
    ParticleSystem* added = MakeSystem(MakeGameObject("Added"), true);
    EXPECT_TRUE(added->IsPlaying());
}

TEST_F(ParticleSystemFixture, ResetFromSiblingsAddsTheRendererOrLogsAFailedAddAndGoesOn)
{
    ParticleSystem* withRenderer = MakeSystem("WithRenderer");
    {
        LogCapture log;
        withRenderer->ResetFromSiblings();
        EXPECT_TRUE(log.Entries().empty());
        Component* renderer = withRenderer->GetGameObject()->QueryComponentByType(ClassType::ParticleSystemRenderer);
        ASSERT_NE(renderer, nullptr);
        // ResetFromSiblings created this renderer, not the fixture's Make, so its ID has to be
        // handed to the fixture's list of owned objects.
        m_Owned.push_back(renderer->GetInstanceID());
    }

    // Without a factory for the renderer the add fails: logged, and the reset goes on.
    const ObjectFactory saved = ClassType::ParticleSystemRenderer.factory;
    ClassType::ParticleSystemRenderer.factory = nullptr;
    ParticleSystem* system = MakeSystem();
    // Looping and the particle limit are moved off their defaults so that the values true and 1000
    // below show that the reset ran on after the failed add.
    system->GetMainSettings().looping = false;
    system->GetModules().initial.maxNumParticles = 3;
    LogCapture log;
    system->ResetFromSiblings();
    // The factory belongs to the global type and must be restored before the first ASSERT, which
    // returns from the test on failure and would leave later tests without a renderer factory.
    ClassType::ParticleSystemRenderer.factory = saved;
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("ParticleSystemRenderer"), std::string::npos) << log.Entries()[0].message;
    EXPECT_TRUE(system->GetMainSettings().looping);
    EXPECT_EQ(system->GetModules().initial.maxNumParticles, 1000);
    ParticleRandom seeds(kManagerSeed);
    EXPECT_EQ(withRenderer->GetMainSettings().randomSeed, seeds.Get());
    EXPECT_EQ(system->GetMainSettings().randomSeed, seeds.Get()) << "the manager's next seed";
}

TEST_F(ParticleSystemFixture, ClearWaitsForThePendingJobFirst)
{
    ParticleSystem* system = MakeSystem();
    // The job writes into this local object, so it must finish before the test returns; the wait
    // inside ClearParticles ensures that.
    struct Work
    {
        ParticleSystem* system;
        bool ran = false;
    } work{system};
    ScheduleJob(system->updateFence, [](void* data) {
        Work& w = *static_cast<Work*>(data);
        EmitTestParticles(w.system->GetParticles(), 1000, 5, w.system->GetState().random);
        w.ran = true;
    }, &work);
    system->jobPending = true;
    // If the clearing came before the wait, the job would add its five particles afterwards and
    // the count would not be 0.
    system->ClearParticles();
    EXPECT_TRUE(work.ran);
    EXPECT_FALSE(system->jobPending);
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

TEST_F(ParticleSystemFixture, StorageIsReservedFromTheEstimateCappedAt50000)
{
    ParticleSystem* system = MakeSystem();
    EXPECT_EQ(system->EstimateMaxParticleCount(), 50u); // 5 s lifetime × 10 per second
    system->Play(true);
    EXPECT_EQ(system->GetParticles().GetCapacity(), 64u);

    ParticleSystem* big = MakeSystem("Big");
    big->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 1e6f);
    // The limit is raised to a million so that it does not bound the estimate: 5 s at 1e6 per
    // second is far above it, and the cap of 50000 decides.
    big->GetModules().initial.maxNumParticles = 1000000;
    big->Play(true);
    EXPECT_EQ(big->GetParticles().GetCapacity(), 50016u); // 50000 rounded up to a multiple of 32

    // Bursts that live together add up: 10 and 20 overlap within 2 s, 30 stands alone.
    ParticleSystem* bursts = MakeSystem("Bursts");
    ParticleSystemModules& m = bursts->GetModules();
    m.initial.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.emission.m_BurstCount = 3;
    // The bursts live from 0 to 2, 1 to 3 and 5 to 7 seconds. The first two give 10 + 20 = 30
    // together and the third 30 alone, so the peak is 30, not the total of 60.
    const float times[3] = {0.0f, 1.0f, 5.0f};
    const float counts[3] = {10.0f, 20.0f, 30.0f};
    for (int i = 0; i < 3; ++i)
    {
        m.emission.bursts[i].time = times[i];
        m.emission.bursts[i].countCurve.Reset(kMinMaxCurveConstant, counts[i]);
    }
    EXPECT_EQ(bursts->EstimateMaxParticleCount(), 30u);
    // A negative particle limit emits nothing.
    m.initial.maxNumParticles = -1;
    size_t start = 0;
    EXPECT_EQ(bursts->PrepareEmission(5, &start), 0u);
}

TEST_F(ParticleSystemFixture, AnEmittedSystemHoldsParticlesSeededFromItsGenerator)
{
    ParticleSystem* system = MakeSystem();
    system->GetMainSettings().playOnAwake = true;
    system->AfterLoad(3);
    ASSERT_TRUE(system->IsPlaying());
    Emit(*system, 6);
    // The state's generator was seeded from "randomSeed" at the restart (the reference
    // generator's recurrence, checked against the outside re-implementation elsewhere).
    ParticleRandom reference(system->GetMainSettings().randomSeed);
    // Each emitted particle takes one value from the state's generator, in order. A further draw
    // between the restart and Emit would shift the sequence and break the match.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(system->GetParticles().randomSeed[i], reference.Get()) << i;
}
