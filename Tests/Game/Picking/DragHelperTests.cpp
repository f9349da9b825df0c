// The drag helpers, one table: a movable piece's step at a projection of exactly the threshold
// and none across it; the depth relay's small changes, depth steps and an axis across the view;
// the flip at exactly 90 degrees and when facing; the track value's lock and the axis drag.
#include <functional>

#include "Tests/Game/Picking/PickTestSupport.h"
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"

namespace
{
using namespace PickTestSupport;
using OndrelEngine::Quaternion;

// Each table row builds its own objects in the world that PickTest sets up, whose camera looks
// along +z. The rows share one fixture run, so objects and log entries of earlier rows are still
// there in later ones.
class DragHelperTest : public PickTest
{
};

TEST_F(DragHelperTest, EdgeCases)
{
    struct Row
    {
        const char* what;
        std::function<void()> run;
    };
    // Rows run in table order inside the test body, so their captures by reference stay valid.
    const Row rows[] = {
        {"MovablePiece steps at a projection of exactly 1.0, not below, never across",
            [&] {
                // The point of A lies at 0 + 0.5 and that of B at 1 - 0.5, so both meet at x = 0.5
                // and the link between the pieces runs along x.
                Board a = MakeBoard("A", Vector3(0, 0, 0), Vector3(1, 1, 1), {{Vector3(0.5f, 0, 0)}});
                Board b = MakeBoard("B", Vector3(1, 0, 0), Vector3(1, 1, 1), {{Vector3(-0.5f, 0, 0)}});
                mr::Ref<GameFixture::SteppingPiece> mover = Add<GameFixture::SteppingPiece>(harness.NewGameObject("Mover"));
                mover->currentPiece = a.pieces[0];
                mover->BeginDrag();
                // Five units along y project to 0 on the x link, so even a long drag across it
                // gives no step.
                mover->Move(Vector3(0, 5, 0));
                EXPECT_EQ(mover->steps, 0) << "across the link";
                // Cleared so that each move is measured alone; otherwise 0.999 and the later 1.0
                // would add up to 1.999 and hide the exact threshold.
                mover->accumulated = Vector3();
                mover->Move(Vector3(0.999f, 0, 0));
                EXPECT_EQ(mover->steps, 0);
                mover->accumulated = Vector3();
                mover->Move(Vector3(1.0f, 0, 0));
                EXPECT_EQ(mover->steps, 1);
                EXPECT_EQ(mover->accumulated, Vector3()) << "the step's motion is used up";
                (void)b;
            }},
        {"DepthDragRelay: a change of at most 0.001 leaves the last position, a larger one moves it along the depth",
            [&] {
                GameObject& targetObject = harness.NewGameObject("Target");
                mr::Ref<GameFixture::MoveRecorder> target = Add<GameFixture::MoveRecorder>(targetObject);
                // Made inactive so that the designated target is in place before the relay wakes.
                GameObject& relayObject = harness.NewGameObject("Relay", false);
                mr::Ref<Brelloq::DepthDragRelay> relay = Add<Brelloq::DepthDragRelay>(relayObject);
                relay->designated = target;
                relayObject.Activate();
                relay->Begin(Vector3(0, 0, 0), Vector3(0, 0, 1));
                EXPECT_FLOAT_EQ(relay->depthFactor, 1.0f);
                relay->Step(Vector3(0, 0, 0.001f), Vector3(0, 0, 1));
                EXPECT_FLOAT_EQ(target->total.z, 0.001f) << "the whole change moves the target";
                // The change is now about 0.5, well above 0.001. The recorder's total stays at
                // 0.001, so this motion does not reach the target as an ordinary move.
                relay->Step(Vector3(0, 0, 0.501f), Vector3(0, 0, 1));
                EXPECT_FLOAT_EQ(target->total.z, 0.001f) << "the depth step takes it up";
                // An axis across the view: one error, and the drag moves through unchanged.
                relay->Begin(Vector3(), Vector3(1, 0, 0));
                // These positions change only in z while the axis is x, so the change along the
                // axis is 0 and the depth step that would log the error is not reached.
                relay->Step(Vector3(0, 0, 0.5f), Vector3(1, 0, 0));
                relay->Step(Vector3(0, 0, 1.0f), Vector3(1, 0, 0));
                EXPECT_EQ(CountLog("DepthDragRelay: the drag axis lies across the view; no depth step"), 0) << "no change along the axis";
                // Two steps of one unit along x both need a depth step, yet the message is
                // expected once: the error is not repeated for every move of a drag.
                relay->Step(Vector3(1, 0, 1.0f), Vector3(1, 0, 0));
                relay->Step(Vector3(2, 0, 1.0f), Vector3(1, 0, 0));
                EXPECT_EQ(CountLog("DepthDragRelay: the drag axis lies across the view; no depth step"), 1);
                // An axis with no depth part could lead to a division by zero, which would show
                // here as an infinity or NaN.
                EXPECT_TRUE(std::isfinite(target->total.x));
            }},
        {"FlipIfFacing does nothing at exactly 90 degrees and turns the other when facing",
            [&] {
                GameObject& toolObject = harness.NewGameObject("Tools");
                mr::Ref<Brelloq::TransformTools> tools = Add<Brelloq::TransformTools>(toolObject);
                TransformRef other = Object("Other");
                // An unrotated object has its up along y, exactly 90 degrees from the view's +z,
                // which is the boundary that must not flip.
                tools->FlipIfFacing(other);
                EXPECT_EQ(other->get_up(), Vector3(0, 1, 0));
                // A turn of 45 degrees about x tips up to about (0, 0.71, 0.71). Its dot product
                // with +z is then positive, and the flip must make it negative.
                other->set_rotation(Quaternion::AngleAxis(45, Vector3(1, 0, 0)));
                tools->FlipIfFacing(other);
                EXPECT_LT(Vector3::Dot(other->get_up(), Vector3(0, 0, 1)), 0.0f);
                tools->SetDepth(2.5f);
                EXPECT_FLOAT_EQ(tools->GetDepth(), 2.5f);
                // Saved at depth 2.5 and restored after the depth went to 0, which shows that the
                // depth is part of the saved local position.
                tools->SaveLocalPosition();
                tools->SetDepth(0.0f);
                tools->RestoreLocalPosition();
                EXPECT_FLOAT_EQ(tools->GetDepth(), 2.5f);
            }},
        {"A locked track ignores the drag; an open one follows the forward axis",
            [&] {
                mr::Ref<Brelloq::AxisDragValue> drag = Add<Brelloq::AxisDragValue>(harness.NewGameObject("Drag"));
                drag->track = mr::New<Brelloq::TrackValue>();
                int changes = 0;
                drag->track->changed = mr::New<System::Action<float>>(mr::FromLambda([&changes](float) { ++changes; }));
                // Written to the field directly, which does not count as a change: the total of 1
                // at the end comes from the drag alone.
                drag->track->value = 1.0f;
                drag->OnGestureStarted(Vector3(0, 0, 0));
                // The x part of 3 is a decoy: the forward axis is z, so only the 2 counts and the
                // value goes from 1 to 1 + 2 = 3.
                drag->gesturePosition = Vector3(3, 0, 2);
                drag->track->locked = true;
                drag->OnGestureMoved(Vector3(), Vector3());
                EXPECT_FLOAT_EQ(drag->track->value, 1.0f);
                drag->track->locked = false;
                drag->OnGestureMoved(Vector3(), Vector3());
                EXPECT_FLOAT_EQ(drag->track->value, 3.0f);
                // The same gesture position again must leave the value at 3; adding the 2 once
                // more would give 5 and a second notification.
                drag->OnGestureMoved(Vector3(), Vector3());
                EXPECT_EQ(changes, 1) << "an unchanged value is not told";
            }},
    };
    // A failed expectation does not stop the table, and the trace names the row it came from.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.run();
    }
}
} // namespace
