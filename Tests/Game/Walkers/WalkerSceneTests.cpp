// A harness scene: three linked pieces, a carrier and a concrete walker. The scene set-up wakes the
// walker; a move across two links arrives at the hand-computed frame with the piece notifications
// and animator states in order, and a carrier's attach in the middle makes the next query of
// linked pieces rebuild its links.
#include "Game/UI/ScreenHost.h"
#include "Game/World/Carrier.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;

class WalkerSceneTest : public WalkerTest
{
};

TEST_F(WalkerSceneTest, MoveAcrossTwoLinks)
{
    Add<Brelloq::ScreenHost>(harness.NewGameObject("Host"));
    // Coincident link points: A.p1 = B.p0 at x 0.5, B.p1 = C.p0 at x 1.5.
    MakeLine();
    GameObject& group = harness.NewGameObject("Group");
    mr::Ref<Brelloq::Carrier> carrier = Add<Brelloq::Carrier>(group);
    c.collider->SetParent(carrier->get_transform(), true);
    GameObject& walkerObject = harness.NewGameObject("Walker");
    walker = Add<RecordingWalker>(walkerObject);
    walker->animator = rays.standIns.Make<OndrelEngine::Animator>();
    flow->SetUpScene();
    ASSERT_TRUE(walker->animationState) << "the set-up woke the walker";
    EXPECT_EQ(flow->get_Items().get_Length(), 1);
    EXPECT_TRUE(carrier->initialized);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);

    walker->AttachTo(a.piece, false);
    TakeFrames();
    AnimatorRecord::Take();
    walker->route->Add(c.piece);
    const int start = harness.Clock().frameCount;
    ASSERT_TRUE(walker->MoveTo(b.piece, true, nullptr));
    // Each half-unit slide at 10 units/s has the rate 20 per second: steps of 1/3, whose third
    // lands on 1 exactly, which the progress gives once more before it ends (4 frames). A move:
    // its first step a frame after MoveTo, 4 frames to the link point, the hop's callback starting
    // the second slide in its frame (4 frames), the arrival's callback a frame later: 9 frames,
    // and the move from B to C, issued in that callback, the same.
    int arrived = 0;
    int attachedAt = -1;
    std::vector<std::string> notes;
    for (int frame = 1; frame <= 30 && arrived < 2; ++frame)
    {
        harness.Step(kFrame);
        for (const std::string& record : TakeFrames())
        {
            const std::string tag = record.substr(record.find(' ') + 1);
            if (tag.rfind("Walker.Notify", 0) == 0)
                notes.push_back(tag.substr(tag.rfind(' ') + 1));
            if (tag == "Walker.Arrived")
                ++arrived;
        }
        if (frame == 2)
        {
            // Mid-walk: the carrier's attach moves the link version on, so the next query of A's
            // linked pieces rebuilds A's links through the linker.
            (void)a.piece->GetLinkedPieces(nullptr, false);
            GameFixture::CountingLinker::calls.clear();
            (void)a.piece->GetLinkedPieces(nullptr, false);
            EXPECT_TRUE(GameFixture::CountingLinker::calls.empty()) << "up to date";
            carrier->AttachGroup();
            (void)a.piece->GetLinkedPieces(nullptr, false);
            EXPECT_FALSE(GameFixture::CountingLinker::calls.empty()) << "rebuilt after the attach";
            attachedAt = frame;
        }
    }
    EXPECT_EQ(attachedAt, 2);
    EXPECT_EQ(arrived, 2);
    EXPECT_EQ(harness.Clock().frameCount - start, 18);
    EXPECT_EQ(notes, (std::vector<std::string>{"0", "1", "2", "0", "1", "2"}));
    EXPECT_EQ(walker->GetStandingPiece(), c.piece);
    EXPECT_NEAR(Position().x, 2.0f, 1e-5f);
    EXPECT_EQ(AnimatorRecord::TakeStates(), (std::vector<std::string>{"state 1", "state 0", "state 1", "state 0"}))
        << "each move's state, then idle on its arrival";
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}
} // namespace
