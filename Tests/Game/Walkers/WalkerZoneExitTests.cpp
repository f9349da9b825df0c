// The walker zone exit step over the walker tests' line (A - B - C, the exit point B's +x point,
// linked to C): a walker elsewhere without waiting, the wait for interaction, a move that ends on
// the exit piece and is tried again, leaving the zone, and a zone without a walker.
#include "Game/Walkers/WalkerZoneExit.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::WalkerZoneExit;

// Each test gets its own A - B - C line, and its exit zone leaves B through the point at x 1.5, so
// a finished exit shows as the walker standing on C.
class WalkerZoneExitTest : public WalkerTest
{
protected:
    void SetUp() override
    {
        WalkerTest::SetUp();
        MakeLine();
    }
    mr::Ref<WalkerZoneExit> Exit(bool waitForExitPiece, bool waitForInteraction)
    {
        // Made inactive so that the zone's fields are set before Activate wakes it.
        GameObject& made = harness.NewGameObject("Exit", false);
        mr::Ref<WalkerZoneExit> zone = Add<WalkerZoneExit>(made);
        zone->exitPoint = b.points[1];
        zone->waitForExitPiece = waitForExitPiece;
        zone->waitForInteraction = waitForInteraction;
        made.Activate();
        return zone;
    }
    // Taking the frames empties the record, so a second call counts only what came after the
    // first; records that do not match the text are dropped too.
    int CountRecords(const std::string& text)
    {
        int count = 0;
        for (const std::string& record : TakeFrames())
            count += record.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_F(WalkerZoneExitTest, AWalkerElsewhereEndsTheStepWithoutRegistering)
{
    walker = MakeWalker(a.piece);
    mr::Ref<WalkerZoneExit> zone = Exit(false, false);
    // The walker stands on A, not on the exit piece B, and with waitForExitPiece false the step
    // ends instead of waiting for it.
    zone->Activate(mr::Ref<mr::Object>(walker), 0.0f);
    Steps(3);
    EXPECT_FALSE(zone->get_IsRunning());
    EXPECT_FALSE(walker->HasZones());
    EXPECT_EQ(walker->GetStandingPiece(), a.piece);
}

TEST_F(WalkerZoneExitTest, ALockedInteractionHoldsTheMoveUntilItIsReleased)
{
    walker = MakeWalker(a.piece);
    mr::Ref<WalkerZoneExit> zone = Exit(true, true);
    zone->Activate(mr::Ref<mr::Object>(walker), 0.0f);
    Steps(3);
    EXPECT_TRUE(zone->get_IsRunning()) << "waits for the walker to stand on the exit piece";
    EXPECT_FALSE(walker->HasZones());
    // Locked before the walker reaches B, so that no frame exists in which the zone could already
    // start the move.
    flow->interactionEnabled->set_Value(false);
    ASSERT_TRUE(walker->AttachTo(b.piece, false));
    Steps(5);
    EXPECT_TRUE(walker->IsZoneRegistered(zone));
    EXPECT_FALSE(walker->IsMoving()) << "no move while interaction is locked";
    EXPECT_EQ(walker->GetStandingPiece(), b.piece);
    TakeFrames();
    flow->interactionEnabled->set_Value(true);
    // At most 300 frames, 5 s at 1/60 s, so a step that never ends fails the checks below instead
    // of hanging the test.
    for (int i = 0; i < 300 && zone->get_IsRunning(); ++i)
        harness.Step(kFrame);
    EXPECT_EQ(walker->GetStandingPiece(), c.piece);
    EXPECT_FALSE(zone->get_IsRunning());
    EXPECT_FALSE(walker->HasZones()) << "leaving the exit piece unregisters the zone";
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(WalkerZoneExitTest, AMoveThatEndsOnTheExitPieceIsTriedAgainTheNextFrame)
{
    walker = MakeWalker(b.piece);
    mr::Ref<WalkerZoneExit> zone = Exit(false, false);
    TakeFrames();
    zone->Activate(mr::Ref<mr::Object>(walker), 0.0f);
    for (int i = 0; i < 10 && !walker->IsMoving(); ++i)
        harness.Step(kFrame);
    ASSERT_TRUE(walker->IsMoving());
    // A move sends its notifications as 0, 1, 2, so one "C 0" is one attempt begun; counting also
    // clears it for the count after the retry.
    EXPECT_EQ(CountRecords("Walker.Notify C 0"), 1);
    // The move ends early, the walker still on the exit piece.
    walker->Stop(0);
    // Stopped in the frame the move was first seen, the walker has not yet crossed the link at x
    // 1.5.
    ASSERT_EQ(walker->GetStandingPiece(), b.piece);
    harness.Step(kFrame);
    EXPECT_TRUE(walker->IsMoving()) << "a new attempt in the next frame";
    EXPECT_EQ(CountRecords("Walker.Notify C 0"), 1);
    for (int i = 0; i < 300 && zone->get_IsRunning(); ++i)
        harness.Step(kFrame);
    EXPECT_EQ(walker->GetStandingPiece(), c.piece);
    EXPECT_FALSE(walker->HasZones());
}

TEST_F(WalkerZoneExitTest, NoWalkerIsOneErrorAndTheStepEnds)
{
    mr::Ref<WalkerZoneExit> zone = Exit(true, false);
    // With no fixed walker, no hint and an empty list, the search has nothing to pick.
    zone->items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(0);
    zone->Activate();
    Steps(3);
    // Still one after three frames: the error is not repeated per frame, and waitForExitPiece does
    // not keep the step alive.
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_FALSE(zone->get_IsRunning());
}
} // namespace
