// The stepped groups' drag handles over the drag handle fixture's scene: a handle whose target is
// no group, a blocked group that ignores the handle, and the drag-rotate handler's threshold (an
// offset of exactly 0.3 turns nothing and keeps lastOffset) and its quarter turn per 90 degrees
// swept about the camera's forward.
#include <cmath>

#include "Game/Stepped/StepRotator.h"
#include "Game/Stepped/SteppedValueHandle.h"
#include "Tests/Game/Interaction/HandleTestSupport.h"
#include "Tests/Support/Managed/GameFixture/SteppedFixture.h"

namespace
{
using HandleTestSupport::TransformRef;
using OndrelEngine::Vector3;

class SteppedHandleTest : public HandleTestSupport::HandleTest
{
protected:
    // A handle of type H on the grab layer under the group object (started, unsmoothed).
    template <class G, class H>
    std::pair<mr::Ref<G>, mr::Ref<H>> GroupWithHandle()
    {
        TransformRef groupObject = Object("Group", nullptr, Vector3(), 0, false);
        mr::Ref<G> group = Add<G>(Native(groupObject));
        if constexpr (std::is_base_of_v<Brelloq::SteppedValueAnimator, G>)
            group->smoothed = false;
        TransformRef handleObject = Object("Handle", groupObject, Vector3(), kGrabLayer);
        Box(handleObject);
        mr::Ref<H> handle = Add<H>(Native(handleObject));
        Native(groupObject).Activate();
        // A group is prepared by the scene set-up, which this scene has not got.
        if constexpr (std::is_base_of_v<Brelloq::SteppedValueAnimator, G>)
        {
            group->Initialize();
            group->Start();
        }
        Frames(1);
        return {group, handle};
    }
};

TEST_F(SteppedHandleTest, AHandleWhoseTargetIsNoGroupLogsOnceAndNeverHighlights)
{
    const int before = Errors();
    auto [lever, handle] = GroupWithHandle<GameFixture::Lever, Brelloq::SteppedValueHandle>();
    EXPECT_EQ(Errors() - before, 1);
    EXPECT_EQ(Count("SteppedValueHandle: the handle's target is no stepped value group"), 1);
    EXPECT_FALSE(handle->group);
    EXPECT_FALSE(handle->highlight);
    handle->SetHighlight(true);
    Drag(500, 500, 50.0f);
    EXPECT_FALSE(handle->highlight);
    EXPECT_EQ(Errors() - before, 1);
}

TEST_F(SteppedHandleTest, ABlockedGroupBlocksItsHandle)
{
    auto [group, handle] = GroupWithHandle<GameFixture::SlidingGroup, Brelloq::SteppedValueHandle>();
    ASSERT_EQ(handle->group, group);
    EXPECT_FALSE(handle->IsBlocked());
    Brelloq::AppFlowManager::SetInteractionEnabled(false);
    EXPECT_TRUE(handle->IsBlockedByOwner()) << "the group is blocked while interaction is off";
    EXPECT_TRUE(handle->IsBlocked());
    Brelloq::AppFlowManager::SetInteractionEnabled(true);
    EXPECT_FALSE(handle->IsBlocked());
}

TEST_F(SteppedHandleTest, TheDragRotateHandlerTurnsOnlyBeyondItsThreshold)
{
    auto [group, handle] = GroupWithHandle<Brelloq::StepRotator, Brelloq::DragRotateHandler>();
    ASSERT_EQ(handle->group.ObjectStart(), group.ObjectStart());
    EXPECT_EQ(handle->dragThreshold, 0.3f);
    EXPECT_EQ(handle->glowFactor, 1.5f);
    mr::Ref<Gestures::TransformGesture> gesture = handle->GetComponent<Gestures::TransformGesture>();
    handle->targetCenter = Vector3();
    handle->lastOffset = Vector3(1, 0, 0);
    const float start = group->value;

    // Exactly 0.3 from the centre: nothing turns and lastOffset stays.
    gesture->worldCenter = Vector3(0, 0, 0.3f);
    handle->OnDrag(gesture);
    EXPECT_EQ(handle->lastOffset.x, 1.0f);
    EXPECT_EQ(group->value, start);

    // A quarter turn swept about the camera's forward (straight down): one step.
    gesture->worldCenter = Vector3(0, 0, 1);
    handle->OnDrag(gesture);
    EXPECT_EQ(handle->lastOffset.z, 1.0f);
    EXPECT_NEAR(group->value, start + 1.0f, 1e-4f);
}
} // namespace
