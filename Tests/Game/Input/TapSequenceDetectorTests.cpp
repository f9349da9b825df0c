// The tap sequence detector over the real time manager's unscaled clock: series of releases at
// given gaps, a gap too long inside a series, a paused time scale, and the constructor's clamps.
#include <string>
#include <vector>

#include "Game/Input/TapSequenceDetector.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::TapSequenceDetector;

class TapSequenceTest : public GameTestSupport::GameTest
{
protected:
    static constexpr float kFrame = 0.1f;
    static inline bool s_Released = false;
    ScriptingTestHarness::FakeInternalCall mouseUp{"OndrelEngine.Input::GetMouseButtonUp(System.Int32)", +[](int32_t button) { return button == 0 && s_Released; }};

    void SetUp() override
    {
        GameTest::SetUp();
        s_Released = false;
        harness.UseTimeManager();
        Steps(2, kFrame); // away from the clock's 0, which marks an empty slot
    }
    void TearDown() override
    {
        OndrelEngine::Time::set_timeScale(1.0f);
        GameTest::TearDown();
    }
    // Polls once per frame for frames frames; a release comes in each frame whose index (from 0)
    // is listed. The results of the release frames, in order.
    std::vector<bool> Run(mr::Ref<TapSequenceDetector> detector, const std::vector<int>& releaseFrames, int frames)
    {
        std::vector<bool> results;
        size_t next = 0;
        for (int frame = 0; frame < frames; ++frame)
        {
            harness.Step(kFrame);
            s_Released = next < releaseFrames.size() && releaseFrames[next] == frame;
            const bool completed = detector->Poll();
            if (s_Released)
            {
                results.push_back(completed);
                ++next;
            }
            else
                EXPECT_FALSE(completed) << "frame " << frame;
            s_Released = false;
        }
        return results;
    }
};

TEST_F(TapSequenceTest, SeriesOfReleasesTable)
{
    const struct Row
    {
        const char* name;
        int taps;
        float gap;
        std::vector<int> releases; // frames 0.1 s apart
        std::vector<bool> results;
    } rows[] = {
        {"five 0.4 s apart, then a sixth starts anew", 5, 0.5f, {0, 4, 8, 12, 16, 20}, {false, false, false, false, true, false}},
        {"ten quick ones make two series", 5, 0.5f, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36}, {false, false, false, false, true, false, false, false, false, true}},
        {"a 0.6 s gap inside waits for five quick ones after it", 5, 0.5f, {0, 4, 8, 14, 18, 22, 26, 30},
            {false, false, false, false, false, false, false, true}},
        {"exactly the gap still counts", 3, 0.5f, {0, 5, 10}, {false, false, true}},
        {"one tap is a series of one", 1, 0.0f, {0, 1, 2}, {true, true, true}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(mr::New<TapSequenceDetector>(row.taps, row.gap), row.releases, 40), row.results);
    }
}

TEST_F(TapSequenceTest, APausedTimeScaleDoesNotStretchTheGap)
{
    OndrelEngine::Time::set_timeScale(0.0f);
    mr::Ref<TapSequenceDetector> detector = mr::New<TapSequenceDetector>(3, 0.5f);
    // 0.6 s of real time between the taps: too slow, although no game time passes.
    EXPECT_EQ(Run(detector, {0, 6, 12}, 14), (std::vector<bool>{false, false, false}));
    // Two quick taps after the last slow one complete a series with it.
    EXPECT_EQ(Run(detector, {0, 2, 4}, 6), (std::vector<bool>{false, true, false}));
}

TEST_F(TapSequenceTest, ACountBelowOneIsOneAndANegativeGapIsZero)
{
    for (int taps : {0, -3})
    {
        mr::Ref<TapSequenceDetector> detector = mr::New<TapSequenceDetector>(taps, -1.0f);
        EXPECT_EQ(detector->requiredTaps, 1);
        EXPECT_EQ(detector->maxGap, 0.0f);
        EXPECT_EQ(detector->tapTimes.get_Length(), 1);
        // Without a release nothing completes.
        EXPECT_EQ(Run(detector, {1}, 3), std::vector<bool>{true});
    }
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
    EXPECT_EQ(CountLog("TapSequenceDetector: the number of taps must be at least 1; 1 is used instead of -3"), 1);
    // A gap of zero: two taps in two frames are too far apart.
    EXPECT_EQ(Run(mr::New<TapSequenceDetector>(2, -1.0f), {0, 1}, 2), (std::vector<bool>{false, false}));
}
} // namespace
