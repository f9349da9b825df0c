// The spinner and the random wanderer at 1/60 s with every ease on the straight line: the spin
// rate, a wander that stays within a tenth of its radius (seeded draws) and returns exactly to
// its rest position when stopped, and a wander move of no length scaled by its distance.
#include <cmath>
#include <random>

#include "Game/Behaviours/RandomWander.h"
#include "Game/Behaviours/Spinner.h"
#include "Game/Tasks/TaskUtil.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using OndrelEngine::Quaternion;
using OndrelEngine::Vector3;
using Fake = ScriptingTestHarness::FakeInternalCall;

// Runs a spinner and a random wanderer frame by frame and compares their transforms with where
// they should be. The faked delta time is this constant, so frame counts turn into seconds: 60
// frames make one. Random draws come from a seeded engine, which makes each run repeat the same
// path. Tests switch the behaviours with set_State and read the result from the transform.
constexpr float kMoverFrame = 1.0f / 60.0f;

struct SeededRandom
{
    static inline std::mt19937 engine{7};
    static inline bool zero = false;
    // Used as a constructor body: it runs for each new fixture and, being declared before range,
    // finishes before the fake is installed. Each test thus starts from the same seed with zero
    // switched off.
    bool reset = [] {
        engine.seed(7);
        zero = false;
        return true;
    }();
    // With zero set the bounds are ignored and every draw is 0, which gives a wander move of no
    // length.
    Fake range{"OndrelEngine.Random::Range(System.Single,System.Single)", +[](float min, float max) {
        return zero ? 0.0f : std::uniform_real_distribution<float>(min, max)(engine);
    }};
};

class MoverTest : public GameTestSupport::GameTest
{
protected:
    Fake deltaTime{"OndrelEngine.Time::get_deltaTime", +[]() { return kMoverFrame; }};
    SeededRandom random;

    template <class T>
    mr::Ref<T> Make(const char* name)
    {
        GameObject& made = harness.NewGameObject(name);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(made)->GetInstance()));
    }
};

TEST_F(MoverTest, ASpinnerAtSpeedTwoTurnsAHundredDegreesASecond)
{
    mr::Ref<Brelloq::Spinner> spinner = Make<Brelloq::Spinner>("Spinner");
    spinner->localAxis = Vector3(0, 0, 1);
    spinner->speed = 2.0f;
    spinner->set_State(true);
    Steps(5);
    // The reference rotation is taken a few frames in, so start-up frames do not count towards the
    // measured turn.
    const Quaternion started = spinner->get_transform()->get_rotation();
    Steps(60);
    EXPECT_LT(Quaternion::Angle(spinner->get_transform()->get_rotation(), started * Quaternion::Euler(0, 0, 100)), 0.05f);
    spinner->set_State(false);
    const Quaternion stopped = spinner->get_transform()->get_rotation();
    Steps(10);
    EXPECT_EQ(Quaternion::Angle(spinner->get_transform()->get_rotation(), stopped), 0.0f);
    spinner->set_State(true);
    spinner->ForceActivate();
    Steps(5);
    const Quaternion again = spinner->get_transform()->get_rotation();
    // Half a second should turn 50 degrees. Two spins running together would turn 100 and fail.
    Steps(30);
    EXPECT_LT(Quaternion::Angle(spinner->get_transform()->get_rotation(), again * Quaternion::Euler(0, 0, 50)), 0.05f)
        << "a second activation replaces the spin rather than adding one";
}

TEST_F(MoverTest, AWanderStaysNearItsRestAndReturnsThereExactly)
{
    mr::Ref<Brelloq::RandomWander> wander = Make<Brelloq::RandomWander>("Wander");
    const Vector3 rest(0.3f, -1.7f, 2.0f);
    wander->get_transform()->set_localPosition(rest);
    wander->set_State(true);
    float farthestX = 0.0f, farthestY = 0.0f;
    // 600 frames are ten seconds, time for many draws, and the largest offset is kept per axis.
    for (int i = 0; i < 600; ++i)
    {
        harness.Step(kMoverFrame);
        const Vector3 at = wander->get_transform()->get_localPosition();
        farthestX = std::max(farthestX, std::fabs(at.x - rest.x));
        farthestY = std::max(farthestY, std::fabs(at.y - rest.y));
        ASSERT_EQ(at.z, rest.z);
    }
    EXPECT_LE(farthestX, 0.07f + 1e-6f);
    EXPECT_LE(farthestY, 0.07f + 1e-6f);
    // Without this lower limit a wanderer that stands still would pass the two checks above.
    EXPECT_GT(farthestX + farthestY, 0.02f) << "it did wander";
    // Stopped in the middle of a move.
    Steps(2);
    // The return only proves something if the object is away from its rest position when stopped.
    ASSERT_NE(wander->get_transform()->get_localPosition(), rest);
    wander->set_State(false);
    // At most two seconds, so a return that never ends fails the checks below and does not hang
    // the test.
    for (int i = 0; i < 120 && Brelloq::TaskUtil::IsRunning(wander->returnTask); ++i)
        harness.Step(kMoverFrame);
    EXPECT_FALSE(Brelloq::TaskUtil::IsRunning(wander->wanderTask));
    const Vector3 back = wander->get_transform()->get_localPosition();
    // Compared exactly: a return that merely comes close to the rest position is not enough.
    EXPECT_EQ(back.x, rest.x);
    EXPECT_EQ(back.y, rest.y);
    EXPECT_EQ(back.z, rest.z);
}

TEST_F(MoverTest, AWanderMoveOfNoLengthScaledByItsDistanceEndsAtOnce)
{
    // Set in the test body because the fixture's construction switches it off again.
    SeededRandom::zero = true;
    mr::Ref<Brelloq::RandomWander> wander = Make<Brelloq::RandomWander>("Still");
    wander->scaleDurationByDistance = true;
    const Vector3 rest(1.0f, 2.0f, 3.0f);
    wander->get_transform()->set_localPosition(rest);
    wander->set_State(true);
    Steps(30);
    const Vector3 at = wander->get_transform()->get_localPosition();
    EXPECT_EQ(at.x, rest.x);
    EXPECT_EQ(at.y, rest.y);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0) << "no rate of infinity reaches the transition";
}
} // namespace
