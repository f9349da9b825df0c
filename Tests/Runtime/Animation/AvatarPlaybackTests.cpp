// The animator's frame recorder: the ring and the list, seeking, the seek's graph reset on the
// returned copy only, and recording while unprepared.
#include <gtest/gtest.h>

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Quorrel/Blob/BlobArray.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using namespace quorrel;

/// A controller memory of two state machines.
struct LiveMemory
{
    // Declared ahead of the controller, so it is destroyed after it: the records that the
    // controller's offset pointers refer to live in this arena.
    memory::ChainedAllocator arena{kMemAnimation};
    ControllerMemory controller;
    AvatarFrameState avatar;

    LiveMemory()
    {
        // Two allocations are needed: first the array of two offset pointers, then a record for
        // each entry. Machine() dereferences an entry without a null check, so both must be set
        // here.
        controller.m_StateMachineCount = 2;
        controller.m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&arena, 2));
        for (int i = 0; i < 2; ++i)
            controller.m_StateMachineMemory[i].Set(AllocateBlobRecord<StateMachineMemory>(&arena));
    }
    StateMachineMemory& Machine(int i) { return *controller.m_StateMachineMemory[i]; }
};

// Frames are handed out as untyped pointers. The pivot weight serves as a tag that tells which
// recorded frame a copy came from.
float AvatarPivotOf(void* copy)
{
    return static_cast<AvatarFrameState*>(copy)->m_PivotWeight;
}

TEST(AvatarPlayback, RingKeepsTheNewestFramesAndSeeksClamp)
{
    LiveMemory live;
    AvatarPlayback playback(kMemAnimation);
    playback.Prepare(3);
    // The first frame's delta does not count: frame 1 sits at time 0 and frame 4 at 3 * 0.5 = 1.5.
    // With three slots, frame 4 overwrites frame 1 in slot 0.
    for (int frame = 1; frame <= 4; ++frame)
    {
        live.avatar.m_PivotWeight = float(frame);
        playback.RecordFrame(live.avatar, &live.controller, 0.5f);
    }
    // Frames 2, 3 and 4 (times 0.5, 1, 1.5) remain, the oldest at slot 1.
    EXPECT_EQ(playback.GetFirst(), 1);
    // The last index is below the first once the ring has wrapped, so a walk from oldest to newest
    // must wrap as well.
    EXPECT_EQ(playback.GetLast(), 0);
    EXPECT_EQ(AvatarPivotOf(playback.GetFrames()[1].avatarMemory), 2.0f);
    EXPECT_EQ(AvatarPivotOf(playback.GetFrames()[2].avatarMemory), 3.0f);
    EXPECT_EQ(AvatarPivotOf(playback.GetFrames()[0].avatarMemory), 4.0f);
    EXPECT_FLOAT_EQ(playback.GetLastFrameTime(), 1.5f);

    struct Case
    {
        float time, found, pivot;
    };
    // Times outside 0.5 to 1.5 clamp to the oldest or newest frame; 1.2 falls between two frames
    // and gives the one at 1.0.
    const Case cases[] = {{-3.0f, 0.5f, 2.0f}, {0.5f, 0.5f, 2.0f}, {1.2f, 1.0f, 3.0f}, {1.5f, 1.5f, 4.0f}, {99.0f, 1.5f, 4.0f}};
    for (const Case& c : cases)
    {
        void* avatar = nullptr;
        void* controller = nullptr;
        EXPECT_FLOAT_EQ(playback.SeekFrame(c.time, avatar, controller), c.found) << c.time;
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(AvatarPivotOf(avatar), c.pivot) << c.time;
        // The current time becomes that of the frame found, not the time asked for: 99 leaves 1.5.
        EXPECT_FLOAT_EQ(playback.GetCurrentFrameTime(), c.found);
    }
}

TEST(AvatarPlayback, ListGrowsAndAnEmptyBufferSeeksNothing)
{
    LiveMemory live;
    AvatarPlayback playback(kMemAnimation);
    // Non-null markers, so that a seek that leaves the pointers alone can be told from one that
    // sets them to null.
    void* avatar = &live;
    void* controller = &live;
    EXPECT_EQ(playback.SeekFrame(1.0f, avatar, controller), 0.0f);
    EXPECT_EQ(avatar, &live);
    EXPECT_EQ(controller, &live);
    EXPECT_EQ(playback.GetCurrentFrameTime(), -1.0f);

    // A size of 0 selects the growing list: all five frames below stay, from index 0 to 4.
    playback.Prepare(0);
    EXPECT_EQ(playback.SeekFrame(1.0f, avatar, controller), 0.0f);
    for (int i = 0; i < 5; ++i)
        playback.RecordFrame(live.avatar, nullptr, 0.25f);
    EXPECT_EQ(playback.GetFrames().size(), 5u);
    EXPECT_EQ(playback.GetFirst(), 0);
    EXPECT_EQ(playback.GetLast(), 4);
    EXPECT_FLOAT_EQ(playback.GetLastFrameTime(), 1.0f);
    EXPECT_FLOAT_EQ(playback.SeekFrame(0.6f, avatar, controller), 0.5f);
    // The frames were recorded with a null controller, so the seek replaces the marker with null.
    EXPECT_EQ(controller, nullptr);
}

TEST(AvatarPlayback, SeekResetsTheGraphsOfTheCopyOnly)
{
    LiveMemory live;
    AvatarPlayback playback(kMemAnimation);
    playback.Prepare(2);
    playback.RecordFrame(live.avatar, &live.controller, 0.1f);
    void* avatar = nullptr;
    void* controller = nullptr;
    // The single frame is at time 0 in spite of its 0.1 delta, so this seek finds it.
    playback.SeekFrame(0.0f, avatar, controller);
    ASSERT_NE(controller, nullptr);
    const ControllerMemory& copy = *static_cast<ControllerMemory*>(controller);
    ASSERT_EQ(copy.m_StateMachineCount, 2u);
    EXPECT_TRUE(copy.m_StateMachineMemory[0]->m_ResetPlayableGraph);
    EXPECT_TRUE(copy.m_StateMachineMemory[1]->m_ResetPlayableGraph);
    // The live flags staying false also shows that the copy has state machine records of its own,
    // not pointers to the live ones.
    EXPECT_FALSE(live.Machine(0).m_ResetPlayableGraph);
    EXPECT_FALSE(live.Machine(1).m_ResetPlayableGraph);
}

TEST(AvatarPlayback, RecordingUnpreparedWarnsOncePerFrame)
{
    LiveMemory live;
    AvatarPlayback playback(kMemAnimation);
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        playback.RecordFrame(live.avatar, &live.controller, 0.1f);
    // Without Prepare, each of the three calls logs and stores nothing, and the first index stays
    // at -1.
    EXPECT_EQ(log.Count("Could not record Animator. Frame allocation has failed."), 3u);
    EXPECT_TRUE(playback.GetFrames().empty());
    EXPECT_EQ(playback.GetFirst(), -1);
}
}
