// The drag handle over scripted pointers through the gesture kit and a table of query-seam boxes:
// what AttachGesture finds and makes, the move table (own grab colliders, another handle's in
// front, the second grab layer that the ray passes, requireHit, the lock, blockers, the owner's
// block, a target that cannot move), a move that is no number, the drag end and the detach; and
// the lever scene whose lock switch turns the drag off and on again.
#include <cmath>
#include <functional>
#include <limits>

#include "Game/Behaviours/FlowSteps.h"
#include "Tests/Game/Interaction/HandleTestSupport.h"

namespace
{
using GameFixture::CountingHandle;
using GameFixture::Lever;
using HandleTestSupport::ColliderRef;
using HandleTestSupport::TransformRef;
using OndrelEngine::Vector3;

class PointerTargetFinderTest : public HandleTestSupport::HandleTest
{
protected:
    struct LeverScene
    {
        mr::Ref<Lever> lever;
        TransformRef handleObject;
        mr::Ref<CountingHandle> handle;
    };
    // A lever at the origin with a handle child on the grab layer; configure runs before the
    // handle starts. Without a collider when noCollider.
    LeverScene Scene(std::function<void(LeverScene&)> configure = nullptr, bool noCollider = false)
    {
        LeverScene scene;
        TransformRef leverObject = Object("Lever");
        scene.lever = Add<Lever>(Native(leverObject));
        scene.handleObject = Object("Handle", leverObject, Vector3(), kGrabLayer, false);
        if (!noCollider)
            Box(scene.handleObject);
        scene.handle = Add<CountingHandle>(Native(scene.handleObject));
        if (configure)
            configure(scene);
        Native(scene.handleObject).Activate();
        Frames(1);
        return scene;
    }
    int StepActivations()
    {
        int count = 0;
        for (const std::string& event : harness.TakeEvents())
            count += event.find("CanActivate") != std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_F(PointerTargetFinderTest, AttachGestureFindsTheTargetCollidersAndGesture)
{
    // A new gesture: the plane drag on the horizontal plane with the handle's threshold.
    LeverScene scene = Scene([&](LeverScene& s) {
        Box(Object("Second", s.handleObject, Vector3(0, 1, 0), kSecondGrabLayer));
        Box(Object("Other layer", s.handleObject, Vector3(0, 2, 0), 3));
        Box(Object("Inactive", s.handleObject, Vector3(0, 3, 0), kGrabLayer, false));
    });
    EXPECT_EQ(scene.handle->target, scene.lever) << "found in the parents";
    EXPECT_TRUE(scene.handle->targetStart);
    EXPECT_TRUE(scene.handle->targetMover);
    EXPECT_EQ(scene.handle->ownColliders->get_Count(), 2) << "the active ones on entries 2 and 3";
    EXPECT_TRUE(scene.handle->handlersAttached);
    mr::Ref<Gestures::TransformGesture> made = scene.handle->GetComponent<Gestures::TransformGesture>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_Projection(), 1);
    EXPECT_EQ(made->get_ProjectionPlaneNormal().y, 1.0f);
    EXPECT_EQ(made->get_MoveThreshold(), 0.3f);

    // An existing gesture keeps its settings.
    NewScene();
    mr::Ref<Gestures::TransformGesture> kept;
    Scene([&](LeverScene& s) {
        kept = Add<Gestures::TransformGesture>(Native(s.handleObject));
        kept->set_Projection(1);
        kept->set_ProjectionPlaneNormal(Vector3(0, 0, 2));
        kept->set_MoveThreshold(4.0f);
    });
    EXPECT_EQ(kept->get_ProjectionPlaneNormal().z, 1.0f);
    EXPECT_EQ(kept->get_MoveThreshold(), 4.0f);

    // No target in the parents: one error, no gesture, no handlers.
    NewScene();
    TransformRef lonely = Object("Lonely handle", nullptr, Vector3(), kGrabLayer, false);
    mr::Ref<CountingHandle> inert = Add<CountingHandle>(Native(lonely));
    const int before = Errors();
    Native(lonely).Activate();
    Frames(1);
    EXPECT_EQ(Errors() - before, 1);
    EXPECT_EQ(Count("PointerTargetFinder: no interaction target in the handle's parents"), 1);
    EXPECT_FALSE(inert->GetComponent<Gestures::TransformGesture>());
    EXPECT_FALSE(inert->handlersAttached);
}

TEST_F(PointerTargetFinderTest, TheMoveTable)
{
    struct Row
    {
        const char* what;
        std::function<void(LeverScene&)> configure;
        std::function<void()> before; // after the start, before the drag
        float moved;                   // world x the lever was moved by
        int steps, movedHooks, errors; // errors: a blocker without the busy state is asked at each move and at the end
        bool noCollider = false;
        float startX = 0.0f;
    };
    mr::Ref<GameFixture::BusyBlocker> blocker;
    const Row rows[] = {
        {"an own collider on entry 2 is hit", nullptr, nullptr, 0.5f, 2, 2, 0},
        {"another handle's collider lies in front", [&](LeverScene&) { Box(Object("Other handle", nullptr, Vector3(0, 3, 0), kGrabLayer)); }, nullptr, 0.0f, 0, 0, 0},
        {"an own entry-3 collider in front is passed through", [&](LeverScene& s) { Box(Object("Cover", s.handleObject, Vector3(0, 3, 0), kSecondGrabLayer)); },
            nullptr, 0.5f, 2, 2, 0},
        {"only an entry-3 collider is never hit",
            [&](LeverScene& s) {
                s.handleObject->get_gameObject()->set_layer(kSecondGrabLayer);
                Box(s.handleObject);
            },
            nullptr, 0.0f, 0, 0, 0, true},
        {"requireHit false moves anywhere", [&](LeverScene& s) { s.handle->requireHit = false; }, nullptr, 0.5f, 2, 2, 0, true, 30.0f},
        {"the interaction lock", nullptr, [] { Brelloq::AppFlowManager::SetInteractionEnabled(false); }, 0.0f, 0, 0, 0},
        {"a busy blocker",
            [&](LeverScene& s) {
                blocker = Add<GameFixture::BusyBlocker>(harness.NewGameObject("Blocker"));
                blocker->busy = true;
                s.handle->blockers = mr::New<Brelloq::PointerTargetFinder::BlockerList>();
                s.handle->blockers->Add(mr::Ref<OndrelEngine::Object>(blocker));
            },
            nullptr, 0.0f, 0, 0, 0},
        {"a blocker without the busy state logs and counts as not busy",
            [&](LeverScene& s) {
                s.handle->blockers = mr::New<Brelloq::PointerTargetFinder::BlockerList>();
                s.handle->blockers->Add(mr::Ref<OndrelEngine::Object>(GameTestSupport::Wrap<OndrelEngine::GameObject>(harness.NewGameObject("Not busy"))));
            },
            nullptr, 0.5f, 2, 2, 3},
        {"a null blocker logs and counts as not busy",
            [&](LeverScene& s) {
                s.handle->blockers = mr::New<Brelloq::PointerTargetFinder::BlockerList>();
                s.handle->blockers->Add(nullptr);
            },
            nullptr, 0.5f, 2, 2, 3},
        {"the owner blocks", [&](LeverScene& s) { s.handle->ownerBlocks = true; }, nullptr, 0.0f, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        NewScene();
        Lever::moves.clear();
        LeverScene scene = Scene(
            [&](LeverScene& s) {
                s.handle->moveStep = Add<GameFixture::StepProbe>(harness.NewGameObject("Step"));
                if (row.configure)
                    row.configure(s);
            },
            row.noCollider);
        if (row.before)
            row.before();
        harness.TakeEvents();
        const int errors = Errors();
        const OndrelEngine::Vector2 start = HandleTest::Above(row.startX, 0.0f);
        Drag(start.x, start.y, 50.0f);
        EXPECT_NEAR(MovedX(), row.moved, 1e-5f);
        EXPECT_NEAR(scene.lever->angle, row.moved * 90.0f, 1e-3f);
        EXPECT_EQ(StepActivations(), row.steps);
        EXPECT_EQ(scene.handle->moved, row.movedHooks);
        EXPECT_EQ(Errors() - errors, row.errors);
        EXPECT_EQ(scene.lever->starts, 1) << "the drag start reaches the target in every case";
    }

    // A target without the drag-move interface: nothing moves, no step, no hook.
    NewScene();
    TransformRef plainObject = Object("Plain");
    Add<GameFixture::PlainTarget>(Native(plainObject));
    TransformRef handleObject = Object("Handle", plainObject, Vector3(), kGrabLayer, false);
    Box(handleObject);
    mr::Ref<CountingHandle> handle = Add<CountingHandle>(Native(handleObject));
    handle->moveStep = Add<GameFixture::StepProbe>(harness.NewGameObject("Step"));
    Native(handleObject).Activate();
    Frames(1);
    EXPECT_FALSE(handle->targetMover);
    harness.TakeEvents();
    Drag(500, 500, 50.0f);
    EXPECT_EQ(StepActivations(), 0);
    EXPECT_EQ(handle->moved, 0);
    EXPECT_TRUE(handle->lastHit);
}

TEST_F(PointerTargetFinderTest, AMoveThatIsNoNumberIsDroppedWithOneLog)
{
    LeverScene scene = Scene();
    mr::Ref<Gestures::TransformGesture> gesture = scene.handle->GetComponent<Gestures::TransformGesture>();
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector3 broken : {Vector3(inf, 0, 0), Vector3(std::nanf(""), 0, 0)})
    {
        gesture->screenCenter = Vector3(500, 500, 0);
        gesture->previousWorldCenter = Vector3();
        gesture->worldCenter = broken;
        scene.handle->OnDragMove(mr::Ref<mr::Object>(gesture), nullptr);
    }
    EXPECT_TRUE(Lever::moves.empty());
    EXPECT_EQ(scene.handle->moved, 0);
    EXPECT_EQ(Count("PointerTargetFinder: drag moves that are no number are ignored"), 1);
    // The kit's own projection: a ray along the drag plane moves nothing.
    gesture->set_ProjectionPlaneNormal(Vector3(0, 0, 1));
    Drag(500, 500, 50.0f);
    EXPECT_TRUE(Lever::moves.empty() || MovedX() == 0.0f);
}

TEST_F(PointerTargetFinderTest, TheDragEndAndTheDetach)
{
    LeverScene scene = Scene();
    Drag(500, 500, 50.0f);
    EXPECT_EQ(scene.handle->ended, 1) << "the completion after a last hit";
    EXPECT_EQ(scene.handle->endedWithGesture, 1);

    // The last move missed: no end.
    Drag(500, 500, 200.0f, 50.0f);
    EXPECT_FALSE(scene.handle->lastHit);
    EXPECT_EQ(scene.handle->ended, 1);

    // Blocked at the end: no end.
    Drag(500, 500, 50.0f, 25.0f, false);
    Brelloq::AppFlowManager::SetInteractionEnabled(false);
    manager->EndPointer(manager->GetPointer(0)->id);
    EXPECT_EQ(scene.handle->ended, 1);
    Brelloq::AppFlowManager::SetInteractionEnabled(true);

    // A cancelled drag ends through the state change.
    Drag(500, 500, 50.0f, 25.0f, false);
    manager->CancelPointer(manager->GetPointer(0)->id, false);
    EXPECT_EQ(scene.handle->ended, 2);

    // Detached: no handler reaches the handle any more, the state change included.
    scene.handle->DetachGesture();
    EXPECT_FALSE(scene.handle->handlersAttached);
    const int moved = scene.handle->moved;
    Drag(500, 500, 50.0f, 25.0f, false);
    manager->CancelPointer(manager->GetPointer(0)->id, false);
    EXPECT_EQ(scene.handle->moved, moved);
    EXPECT_EQ(scene.handle->ended, 2);
}

TEST_F(PointerTargetFinderTest, TheLeverSceneTurnsUntilItsLockSwitchIsActivated)
{
    LeverScene scene = Scene();
    mr::Ref<Brelloq::InteractionLockSwitch> lockSwitch = Add<Brelloq::InteractionLockSwitch>(harness.NewGameObject("Lock switch"));
    auto yaw = [&] { return scene.lever->get_transform()->get_localEulerAngles().y; };
    Drag(500, 500, 50.0f);
    EXPECT_NEAR(yaw(), 45.0f, 1e-3f) << "half a unit of drag";
    lockSwitch->Activate();
    Drag(500, 500, 50.0f);
    EXPECT_NEAR(yaw(), 45.0f, 1e-3f) << "locked";
    lockSwitch->Activate();
    Drag(500, 500, 50.0f);
    EXPECT_NEAR(yaw(), 90.0f, 1e-3f) << "unlocked again";
}
} // namespace
