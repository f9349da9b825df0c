/*
 * Exercises single playables and their connection storage, mostly without a graph: defaults,
 * handle versions, connecting, counts, weights and time. The nodes are mostly locals of the test
 * body, so they are gone before TearDown destroys the director and its pools. Connections live in
 * blocks of increasing size classes; one test climbs through them by appending inputs, and two
 * drive a pool of their own to see its counts. Where a test runs a table of cases, the case is
 * printed on failure.
 */
#include <cfloat>
#include <cmath>

#include "Tests/Runtime/Director/DirectorTestSupport.h"

using PlayableTest = DirectorTest;

TEST_F(PlayableTest, NewNodesAndGraphsStartWithTheirDefaults)
{
    RecordingPlayable p;
    // All bits set, a value far from the graph's first counter, so a new node does not look as if
    // it had been visited.
    EXPECT_EQ(p.m_LastVisitedFrame, ~uint64_t(0));
    EXPECT_EQ(p.m_Duration, DBL_MAX);
    EXPECT_EQ(p.m_Speed, 1.0);
    EXPECT_EQ(p.m_PlayState, kPlayableStatePlaying);
    EXPECT_EQ(p.m_LastNotifiedState, -1);
    EXPECT_EQ(p.m_WrapMode, kTimeWrapNone);
    EXPECT_EQ(p.m_Flags, 0x80u);
    EXPECT_EQ(p.GetInputCount(), 0);
    // A node starts with one output port but no inputs; the assertion guards the access to port 0
    // below.
    ASSERT_EQ(p.GetOutputCount(), 1);
    EXPECT_EQ(p.GetOutput(0).playable, nullptr);
    EXPECT_EQ(p.GetConnectionsSizeClass(), 0);
    EXPECT_TRUE(p.HasNoScript());

    PlayableGraph graph;
    EXPECT_EQ(graph.GetFrameCounter(), 0xdeadbeefu);
    EXPECT_EQ(graph.GetEvaluationPhase(), kDirectorPhaseUpdate);
    EXPECT_EQ(graph.GetFlags(), kPlayableGraphAllNative);
    EXPECT_EQ(graph.GetUpdateMode(), kGraphUpdateAudioClock);
}

TEST_F(PlayableTest, HandlesBecomeInvalidWhenTheirNodeIsRecycled)
{
    const HPlayable null = HPlayable::Null();
    EXPECT_EQ(null.node, nullptr);
    // Nodes start at version 11, so the null handle's 10 belongs to none of them.
    EXPECT_EQ(null.version, 10u);
    EXPECT_FALSE(null.IsValid());
    EXPECT_FALSE((HPlayable{nullptr, 0}).IsValid());

    RecordingPlayable* first = ONDREL_NEW(RecordingPlayable, kMemDirector)();
    const HPlayable taken = first->GetHandle();
    // The director made nodes ahead at version 11.
    EXPECT_EQ(taken.version, 11u);
    EXPECT_EQ(taken.Get(), first);
    EXPECT_EQ(first->GetHandle(), taken);
    // Deleting the playable releases its node, and from then on the version in the copied handle
    // no longer matches.
    ONDREL_DELETE(first, kMemDirector);
    EXPECT_FALSE(taken.IsValid());
    EXPECT_EQ(taken.Get(), nullptr);

    // The released node is on top of its pool: the next playable gets it back, one version on.
    RecordingPlayable second;
    HPlayable reused = second.GetHandle();
    EXPECT_EQ(reused.node, taken.node);
    EXPECT_EQ(reused.version, 12u);
    EXPECT_FALSE(taken.IsValid());
    EXPECT_TRUE(reused.IsValid());
}

// Uses plain TEST because the function needs no director.
TEST(HandleVersionTest, IncrementSkipsZeroAndTheNullVersion)
{
    const struct
    {
        // 9 would step to 10, the null handle's version, and goes on to 11. 0xffffffff would wrap
        // to 0, the mark of a handle that was never created, and goes on to 1.
        uint32_t from, to;
    } cases[] = {{11, 12}, {9, 11}, {0xfffffffeu, 0xffffffffu}, {0xffffffffu, 1}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(NextHandleVersion(c.from), c.to) << c.from;
}

TEST_F(PlayableTest, AppendedInputsMoveUpTheSizeClassesAndKeepEntriesAndHandle)
{
    RecordingPlayable destination;
    const HPlayable handle = destination.GetHandle();
    // Created at full size because the inputs keep pointers to the elements, which a growing
    // vector would move.
    std::vector<RecordingPlayable> sources(140);
    struct
    {
        // A running total, not an increment: the counter below carries on from step to step.
        int appends, sizeClass;
        size_t capacity;
    } const expected[] = {{3, 0, 4}, {4, 1, 8}, {7, 1, 8}, {8, 2, 16}, {16, 3, 32}, {32, 4, 64}, {64, 4, 128}, {140, 4, 256}};
    int appended = 0;
    for (const auto& step : expected)
    {
        for (; appended < step.appends; ++appended)
            ASSERT_TRUE(destination.SetInput(&sources[appended], -1, 0));
        EXPECT_EQ(destination.GetConnectionsSizeClass(), step.sizeClass) << step.appends;
        EXPECT_EQ(destination.GetInputCapacity(), step.capacity) << step.appends;
    }
    ASSERT_EQ(destination.GetInputCount(), 140);
    for (int i = 0; i < 140; ++i)
    {
        EXPECT_EQ(destination.GetInput(i).playable, &sources[i]);
        // Appending gives weight 1, unlike slots made by SetInputCount, which start at 0.
        EXPECT_EQ(destination.GetInput(i).weight, 1.0f);
    }
    // Moving between blocks must carry the output port along and leave the handle valid.
    EXPECT_EQ(destination.GetOutputCount(), 1);
    EXPECT_EQ(handle.Get(), &destination);
}

// Uses its own pool, so the exact counts do not depend on what the director made ahead.
TEST_F(PlayableTest, PoolCountsAndRefillDoublesClassesThatRanDry)
{
    ConnectionsPool pool;
    PlayableConnections* a = pool.Acquire(1);
    PlayableConnections* b = pool.Acquire(1);
    EXPECT_EQ(a->inputs.capacity(), 8u);
    EXPECT_EQ(pool.GetCreatedCount(1), 2u);
    EXPECT_EQ(pool.GetInUseCount(1), 2u);
    // Both blocks were made on demand because the stack was empty, which is what marks the class
    // as dry.
    EXPECT_TRUE(pool.RanDry());
    pool.Refill();
    EXPECT_FALSE(pool.RanDry());
    // Doubled from 2 to 4: two blocks are held by the test and two wait in the pool, so the next
    // Acquire creates nothing.
    EXPECT_EQ(pool.GetCreatedCount(1), 4u);
    EXPECT_EQ(pool.GetInUseCount(1), 2u);
    // Served from the refilled stack: nothing ran dry.
    PlayableConnections* c = pool.Acquire(1);
    EXPECT_FALSE(pool.RanDry());
    EXPECT_EQ(pool.GetInUseCount(1), 3u);
    pool.Release(a);
    pool.Release(b);
    pool.Release(c);
    EXPECT_EQ(pool.GetInUseCount(1), 0u);
    pool.Clear();
    EXPECT_EQ(pool.GetCreatedCount(1), 0u);
}

TEST_F(PlayableTest, RefillStopsAtTheClassCapAndSaysSo)
{
    DirectorLogCapture log;
    ConnectionsPool pool;
    // A scale this large asks for far more than the cap, so the refill ends exactly at the limit,
    // with the held block included in the count.
    pool.SetScale(1.0e6f);
    PlayableConnections* held = pool.Acquire(0);
    pool.Refill();
    EXPECT_EQ(pool.GetCreatedCount(0), kMaxPooledConnectionsPerClass);
    EXPECT_EQ(pool.GetInUseCount(0), 1u);
    EXPECT_EQ(log.CountContaining("refill is capped"), 1u);
    pool.Release(held);
    pool.Clear();
}

TEST_F(PlayableTest, ConnectAndDisconnectRefuseBadPortsAndIndexes)
{
    DirectorLogCapture log;
    RecordingPlayable a, b, c;
    ASSERT_TRUE(c.SetInputCount(2));

    // Port -1 names the single output port on both sides.
    EXPECT_TRUE(Playable::Connect(&a, -1, &c, 0));
    EXPECT_EQ(a.GetOutput(0).playable, &c);
    EXPECT_EQ(c.GetInput(0).playable, &a);
    // The stored port is 0, the one that -1 was resolved to.
    EXPECT_EQ(c.GetInput(0).port, 0);

    struct Case
    {
        const char* name;
        bool result;
        const char* message;
    };
    // The calls share a, b and c and run in order. The connection from a to c made above must
    // still be there for the first case, which is refused because that port is taken.
    std::vector<std::pair<Case, std::function<bool()>>> cases = {
        {{"output already connected", false, "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"},
            [&] { return a.SetOutput(&b, 0); }},
        {{"output port out of range", false, "attempting to explicitely set an output connection to a non-existing port"},
            [&] { return b.SetOutput(&c, 1); }},
        {{"input index out of range leaves the source free", false, nullptr},
            [&] { return Playable::Connect(&b, 0, &c, 5) || b.GetOutput(0).playable != nullptr; }},
        {{"disconnect invalid input", true, "Attempt to disconnect invalid input (7)"},
            [&] { Playable::DisconnectInputAt(&c, 7); return true; }},
        {{"disconnect negative input", true, "Attempt to disconnect invalid input (-1)"},
            [&] { c.DisconnectInput(-1); return true; }},
        {{"disconnect invalid output", true, "Attempt to disconnect invalid output (3)"},
            [&] { a.DisconnectOutput(3); return true; }},
    };
    for (auto& [c0, call] : cases)
    {
        // For cases without a message the log must not grow at all, which a search for a text
        // could not show.
        const size_t before = log.Size();
        EXPECT_EQ(call(), c0.result) << c0.name;
        if (c0.message != nullptr)
            EXPECT_EQ(log.Count(c0.message), 1u) << c0.name;
        else
            EXPECT_EQ(log.Size(), before) << c0.name;
    }

    // Called for the input side, yet both ends are cleared, and the freed input's port goes back
    // to -1.
    Playable::DisconnectInputAt(&c, 0);
    EXPECT_EQ(c.GetInput(0).playable, nullptr);
    EXPECT_EQ(c.GetInput(0).port, -1);
    EXPECT_EQ(a.GetOutput(0).playable, nullptr);

    // Outputs and inputs disconnected wholesale from either end.
    ASSERT_TRUE(Playable::Connect(&a, 0, &c, 0));
    ASSERT_TRUE(Playable::Connect(&b, 0, &c, 1));
    // Only the input fed by a is emptied; the one from b keeps its place at index 1.
    Playable::DisconnectAllOutputs(&a);
    EXPECT_EQ(c.GetInput(0).playable, nullptr);
    EXPECT_EQ(c.GetInput(1).playable, &b);
    Playable::DisconnectAllInputs(&c);
    EXPECT_EQ(c.GetInput(1).playable, nullptr);
    EXPECT_EQ(b.GetOutput(0).playable, nullptr);
}

TEST_F(PlayableTest, CountsAndWeightsRefuseOutOfRangeValues)
{
    DirectorLogCapture log;
    RecordingPlayable p;
    // A refused count leaves the node as it was, with no inputs and one output.
    EXPECT_FALSE(p.SetInputCount(-1));
    EXPECT_FALSE(p.SetOutputCount(-1));
    EXPECT_EQ(log.Count(kPlayableNegativeInputCountMessage), 1u);
    EXPECT_EQ(log.Count(kPlayableNegativeOutputCountMessage), 1u);
    EXPECT_EQ(p.GetInputCount(), 0);
    EXPECT_EQ(p.GetOutputCount(), 1);

    ASSERT_TRUE(p.SetInputCount(3));
    EXPECT_EQ(p.GetInputWeight(0), 0.0f);
    p.SetInputWeight(1, 0.25f);
    // Negative weights and indexes past the end are ignored, so input 1 keeps 0.25. Reading a bad
    // index gives -1, which no stored weight can be.
    p.SetInputWeight(1, -0.5f);
    p.SetInputWeight(3, 0.75f);
    EXPECT_EQ(p.GetInputWeight(1), 0.25f);
    EXPECT_EQ(p.GetInputWeight(3), -1.0f);
    EXPECT_EQ(p.GetInputWeight(-1), -1.0f);
    // Growing past the class capacity reserves exactly what is asked.
    ASSERT_TRUE(p.SetInputCount(20));
    EXPECT_EQ(p.GetInputCapacity(), 20u);
    EXPECT_EQ(p.GetInputWeight(1), 0.25f);
}

TEST_F(PlayableTest, AdvanceTimeFollowsTheWrapMode)
{
    // Limits the comparison to the flags that concern time, so other bits in m_Flags do not
    // matter.
    constexpr uint32_t kTimeFlags = kPlayableLooped | kPlayableReachedDuration | kPlayableTimeContinuous | kPlayableTimeSetExplicitly;
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        double duration, time, delta;
        uint32_t flagsBefore;
        double expectedTime;
        uint32_t expectedFlags;
    } const cases[] = {
        {"none clamps", kTimeWrapNone, 2.0, 1.5, 1.0, 0, 2.0, kPlayableTimeContinuous},
        {"none stale flags cleared", kTimeWrapNone, 2.0, 0.0, 0.5, kPlayableLooped | kPlayableReachedDuration, 0.5, kPlayableTimeContinuous},
        {"loop wraps", kTimeWrapLoop, 2.0, 1.5, 1.0, 0, 0.5, kPlayableTimeContinuous | kPlayableLooped},
        {"loop zero duration", kTimeWrapLoop, 0.0, 0.5, 1.0, 0, 0.0, kPlayableTimeContinuous | kPlayableLooped},
        {"loop zero delta", kTimeWrapLoop, 2.0, 1.0, 0.0, 0, 1.0, kPlayableTimeContinuous | kPlayableLooped},
        {"loop inside", kTimeWrapLoop, 2.0, 0.5, 1.0, 0, 1.5, kPlayableTimeContinuous},
        {"hold reaches", kTimeWrapHold, 2.0, 1.5, 1.0, 0, 2.0, kPlayableTimeContinuous | kPlayableReachedDuration},
        {"hold inside", kTimeWrapHold, 2.0, 0.5, 1.0, 0, 1.5, kPlayableTimeContinuous},
        {"other mode adds", 7, 2.0, 1.5, 1.0, 0, 2.5, kPlayableTimeContinuous},
        {"explicit time kept", kTimeWrapNone, 2.0, 1.5, 1.0, kPlayableTimeSetExplicitly | kPlayableTimeContinuous, 1.5, 0},
    };
    for (const Case& c : cases)
    {
        RecordingPlayable p;
        p.m_WrapMode = c.wrapMode;
        p.m_Duration = c.duration;
        // Written directly, because SetTime would mark the time as explicit and make AdvanceTime
        // keep it.
        p.m_Time = c.time;
        p.m_Flags = c.flagsBefore;
        p.AdvanceTime(c.delta);
        EXPECT_DOUBLE_EQ(p.m_Time, c.expectedTime) << c.name;
        EXPECT_EQ(p.m_Flags & kTimeFlags, c.expectedFlags) << c.name;
    }
}

TEST_F(PlayableTest, SetTimeHoldsTheNextAdvanceAndCanPropagate)
{
    RecordingPlayable parent, child;
    ASSERT_TRUE(Playable::Connect(&child, 0, &parent, -1));
    parent.m_Time = 1.0;
    parent.SetTime(3.0);
    parent.SetTime(4.0);
    // The second SetTime does not overwrite it with 3.0: the previous time stays the one before
    // the first jump.
    EXPECT_EQ(parent.m_PreviousTime, 1.0);
    EXPECT_EQ(child.m_Time, 0.0);
    // The first advance after SetTime only uses up the explicit mark: the time stays 4.0 and is
    // not continuous. The next one moves on normally, to 5.0.
    parent.AdvanceTime(1.0);
    EXPECT_EQ(parent.m_Time, 4.0);
    EXPECT_EQ(parent.m_Flags & kPlayableTimeContinuous, 0u);
    parent.AdvanceTime(1.0);
    EXPECT_EQ(parent.m_Time, 5.0);

    // Without this flag the child stayed at 0 above; with it the new time is handed down to the
    // inputs.
    parent.m_Flags |= kPlayablePropagateSetTime;
    parent.SetTime(0.25);
    EXPECT_EQ(child.m_Time, 0.25);
}
