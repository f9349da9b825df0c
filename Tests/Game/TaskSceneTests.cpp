// End to end: a scene whose singleton manager starts one task over a sequence of a delay, a wait
// of two frames and an end-of-frame call, stepped for ten frames of 1/60 s.
#include <string>
#include <vector>

#include "Tests/Game/GameTestSupport.h"

namespace
{
class TaskSceneTest : public GameTestSupport::GameTest
{
};

TEST_F(TaskSceneTest, SequenceOfDelayFramesAndEndOfFrame)
{
    Brelloq::Singleton<GameFixture::SequenceDirector>::StaticsStorage().instance = nullptr;
    GameObject& manager = harness.NewGameObject("Director");
    harness.AddScript<GameFixture::SequenceDirector>(manager);
    ASSERT_TRUE(GameFixture::SequenceDirector::SingletonExists());

    // Frame k ends at k/60 s. The task starts in frame 1 (Start), so the routine's first step is
    // frame 2 (t = 0.0333 s), which starts the 0.04 s wait: due at 0.0733 s, frame 5 (0.0833 s;
    // frame 4 is 0.0667 s). The delay's action runs there and the frame wait starts in the same
    // step: its first step yields, frame 6 yields, frame 7 calls. The end-of-frame wait starts in
    // frame 7 and its action runs at that frame's end, after LateUpdate; the routine is then
    // exhausted and Finished(false) follows in the same step.
    for (int i = 0; i < 10; ++i)
        harness.Step(1.0f / 60.0f);
    std::vector<std::string> events;
    for (const std::string& entry : TakeFrames())
    {
        if (entry.find("LateUpdate") == std::string::npos || entry.rfind("7 ", 0) == 0 || entry.rfind("5 ", 0) == 0)
            events.push_back(entry);
    }
    EXPECT_EQ(events, (std::vector<std::string>{
                          "1 Director.Start",
                          "5 Sequence.Delay",
                          "5 Director.LateUpdate",
                          "7 Sequence.Frames",
                          "7 Director.LateUpdate",
                          "7 Sequence.EndOfFrame",
                          "7 Task.Finished(false)",
                      }));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(CountLogOfType(LogType_Exception), 0);
}
} // namespace
