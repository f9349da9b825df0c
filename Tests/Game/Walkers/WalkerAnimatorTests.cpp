// The walker animator: the move-state table over the two axis modes and the link, with the speeds
// and the parts' flag; repeated states; the holds of states 5 and 6; the idle-variation loop on a
// scripted random source; reactions; a walker without an animator.
#include <cmath>

#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::WalkerAnimator;

// Random.Range answers the scripted pauses in turn, RandomRangeInt the scripted indices (min
// added), the last one repeating.
struct ScriptedRandom
{
    static inline std::vector<float> pauses;
    static inline std::vector<int32_t> indices;
    static inline size_t pauseDraws = 0, indexDraws = 0;
    static inline float lastMin = 0.0f, lastMax = 0.0f;
    ScriptedRandom(std::vector<float> scriptedPauses, std::vector<int32_t> scriptedIndices)
    {
        pauses = std::move(scriptedPauses);
        indices = std::move(scriptedIndices);
        pauseDraws = indexDraws = 0;
    }
    Fake range{"OndrelEngine.Random::Range(System.Single,System.Single)", +[](float min, float max) {
        lastMin = min;
        lastMax = max;
        return pauses[std::min(pauseDraws++, pauses.size() - 1)];
    }};
    Fake rangeInt{"OndrelEngine.Random::RandomRangeInt(System.Int32,System.Int32)", +[](int32_t min, int32_t) { return min + indices[std::min(indexDraws++, indices.size() - 1)]; }};
};

class WalkerAnimatorTest : public WalkerTest
{
protected:
    // Two pieces P (x 0) and Q (x 1), P's point at +0.5 and Q's at -0.5 and +0.5, raised by 0.1
    // (so that a link between them measures an angle).
    BuiltPiece p, q;
    void MakePair()
    {
        p = MakePiece("P", Vector3(0, 0, 0), {Vector3(0.5f, 0, 0)}, true);
        q = MakePiece("Q", Vector3(1, 0, 0), {Vector3(-0.5f, 0.1f, 0), Vector3(0.5f, 0.1f, 0)}, true);
    }
    // "state <n>" records with the frame they came in.
    std::vector<std::pair<int, std::string>> timed;
    void StepRecording(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            harness.Step(kFrame);
            for (const std::string& state : AnimatorRecord::TakeStates())
                timed.push_back({harness.Clock().frameCount, state});
        }
    }
};

TEST_F(WalkerAnimatorTest, MoveStateTable)
{
    MakePair();
    walker = MakeWalker(nullptr);
    mr::Ref<WalkerAnimator> controller = walker->animationState;
    controller->partAnimators->Add(rays.standIns.Make<OndrelEngine::Animator>());
    // linked: 0 none, 1 through Q.p0 (Q's point on its -x side), 2 through Q.p1 (+x side).
    const struct
    {
        int32_t from, to, linked, state;
        float speed;
        bool flag;
    } rows[] = {
        {0, 0, 0, 1, 10, false},
        {0, 5, 0, 1, 10, true},
        {3, 0, 0, 1, 10, false},
        {1, 1, 0, 2, 5, true},
        {0, 1, 1, 4, 5, true},   // linked: a negative angle
        {0, 1, 0, 5, 5, true},   // unlinked: 1.337 > 0
        {5, 1, 0, 5, 5, true},
        {1, 0, 1, 3, 5, false},
        {1, 5, 0, 6, 5, true},
        {0, 2, 0, 13, 10, false},
        {0, 2, 1, 12, 10, false},
        {0, 2, 2, 13, 10, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to << " linked " << row.linked);
        p.piece->axisMode = row.from;
        q.piece->axisMode = row.to;
        p.points[0]->ClearTransientLinks();
        q.points[0]->ClearTransientLinks();
        q.points[1]->ClearTransientLinks();
        linker->nearPartners->Clear();
        if (row.linked)
            Brelloq::ConnectionLink::Create(p.points[0], q.points[row.linked - 1], true, false, 0.0f);
        controller->state = WalkerAnimator::kInitial;
        controller->holdStart = controller->holdEnd = false;
        controller->ChooseMoveState(p.piece, q.piece);
        char speed[32];
        std::snprintf(speed, sizeof speed, "speed %g", row.speed / 4.0f);
        EXPECT_EQ(AnimatorRecord::Take(), (std::vector<std::string>{row.flag ? "flag 1" : "flag 0", speed, "state " + std::to_string(row.state)}));
        EXPECT_EQ(walker->moveSpeed, row.speed);
        EXPECT_EQ(controller->holdEnd, row.state == 5);
        EXPECT_EQ(controller->holdStart, row.state == 6);
        // Permanent links stay: drop them for the next row.
        for (PointRef point : {p.points[0], q.points[0], q.points[1]})
            point->links->Clear();
    }
}

TEST_F(WalkerAnimatorTest, RepeatsSendNothingAndTransitionsHold)
{
    walker = MakeWalker(nullptr);
    mr::Ref<WalkerAnimator> controller = walker->animationState;
    controller->SetState(3);
    EXPECT_EQ(AnimatorRecord::Take(), (std::vector<std::string>{"state 3"}));
    controller->SetState(3);
    EXPECT_TRUE(AnimatorRecord::Take().empty());
    // State 5 holds the end for 0.3 s (the slide waits), state 6 the start.
    controller->SetState(5);
    EXPECT_TRUE(controller->holdEnd);
    Steps(15);
    EXPECT_TRUE(controller->holdEnd);
    Steps(6);
    EXPECT_FALSE(controller->holdEnd);
    controller->SetState(6);
    EXPECT_TRUE(controller->holdStart);
    EXPECT_FALSE(controller->holdEnd);
    Steps(21);
    EXPECT_FALSE(controller->holdStart);
}

TEST_F(WalkerAnimatorTest, IdleLoopRunsExactlyWhileIdle)
{
    // Pauses of 2.5 s, then 3 s; variations index 1 (state 9), then 0 (state 8).
    ScriptedRandom random({2.5f, 3.0f}, {1, 0});
    walker = MakeWalker(nullptr);
    walker->idlePause = Brelloq::FloatRange(4.0f, 2.0f); // handed to Random.Range as it is
    mr::Ref<WalkerAnimator> controller = walker->animationState;
    controller->SetState(1);
    AnimatorRecord::Take();
    const int start = harness.Clock().frameCount;
    controller->SetIdle();
    for (const std::string& state : AnimatorRecord::TakeStates())
        timed.push_back({harness.Clock().frameCount, state});
    StepRecording(60 * 7);
    EXPECT_EQ(ScriptedRandom::lastMin, 4.0f);
    EXPECT_EQ(ScriptedRandom::lastMax, 2.0f);
    ASSERT_GE(timed.size(), 4u);
    EXPECT_EQ(timed[0], (std::pair<int, std::string>{start, "state 0"}));
    EXPECT_EQ(timed[1].second, "state 9");
    EXPECT_NEAR((timed[1].first - start) * kFrame, 2.5f, 3 * kFrame);
    EXPECT_EQ(timed[2].second, "state 0") << "the played variation goes back to idle";
    EXPECT_EQ(timed[3].second, "state 8");
    EXPECT_NEAR((timed[3].first - timed[2].first) * kFrame, 3.0f, 3 * kFrame);
    // A move stops the loop: nothing more is sent.
    controller->SetState(1);
    AnimatorRecord::Take();
    timed.clear();
    StepRecording(60 * 5);
    EXPECT_TRUE(timed.empty());
    EXPECT_EQ(controller->state, 1);

    // An idle array without variations: an error, and the loop stays at 0.
    controller->idleStates = mr::Array<int32_t>::New(2);
    controller->idleStates[0] = 0;
    controller->idleStates[1] = 7;
    harness.Log().Clear();
    controller->SetIdle();
    StepRecording(60 * 4);
    EXPECT_GE(CountLog("WalkerAnimator: no idle variation to choose from"), 1);
    for (const auto& [frame, state] : timed)
        EXPECT_EQ(state, "state 0");
}

TEST_F(WalkerAnimatorTest, ReactionsEndInState17)
{
    walker = MakeWalker(nullptr);
    for (int32_t choice : {0, 3})
    {
        SCOPED_TRACE(choice);
        walker->animationState->SetState(1);
        AnimatorRecord::Take();
        AnimatorRecord::normalizedTime = 0.5f;
        walker->animationState->PlayReaction(choice);
        Steps(3);
        EXPECT_EQ(AnimatorRecord::TakeStates(), (std::vector<std::string>{choice == 0 ? "state 16" : "state 15"})) << "waits until played";
        AnimatorRecord::normalizedTime = 1.0f;
        Steps(3);
        EXPECT_EQ(AnimatorRecord::TakeStates(), (std::vector<std::string>{"state 17"}));
    }
}

TEST_F(WalkerAnimatorTest, WithoutAnAnimatorNothingIsSent)
{
    MakePair();
    walker = MakeWalker(p.piece, false);
    walker->animatedParts = mr::Array<mr::Ref<OndrelEngine::Component>>::New(2); // empty slots
    walker->animationState = mr::New<WalkerAnimator>(mr::Ref<Brelloq::WaypointWalker>(walker));
    EXPECT_FALSE(walker->animationState->ready);
    walker->animationState->SetState(3);
    walker->animationState->ChooseMoveState(p.piece, q.piece);
    walker->animationState->PlayReaction(1);
    Steps(5);
    EXPECT_TRUE(AnimatorRecord::Take().empty());
    EXPECT_EQ(walker->moveSpeed, 10.0f);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    // Empty part slots with an animator: no part animators, no failure.
    walker->animator = rays.standIns.Make<OndrelEngine::Animator>();
    walker->animationState = mr::New<WalkerAnimator>(mr::Ref<Brelloq::WaypointWalker>(walker));
    EXPECT_TRUE(walker->animationState->ready);
    EXPECT_EQ(walker->animationState->partAnimators->get_Count(), 0);
}
} // namespace
