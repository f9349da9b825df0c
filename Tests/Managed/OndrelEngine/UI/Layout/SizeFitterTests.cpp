// The aspect ratio lock (its four modes, a parent that is no rect transform, the first "Update",
// a mode change, its own size change, a ratio no setter would store) and the self size fitter
// (per-axis fits from a fixture source, and the rebuild a disabled fitter asks for).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/AspectRatioLock.h"
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/SelfSizeFitter.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace SizeFitterTests
{
using namespace LayoutTestSupport;

class SizeFitterCase : public LayoutCase
{
};

TEST_F(SizeFitterCase, AspectLockModes)
{
    GameObject& parent = Node("parent", nullptr, 400, 200);
    GameObject& box = Node("box", &parent, 300, 100);
    mr::Ref<AspectRatioLock> lock = Add<AspectRatioLock>(box);
    lock->set_aspectRatio(2);
    lock->set_aspectMode(AspectLockMode::HeightFromWidth); // active: refreshed at once
    EXPECT_EQ(Height(box), 150.0f);
    EXPECT_EQ(lock->drivenProperties, int32_t(kDrivenSizeDeltaY));
    lock->set_aspectMode(AspectLockMode::WidthFromHeight);
    EXPECT_EQ(Width(box), 300.0f);

    lock->set_aspectRatio(1);
    lock->set_aspectMode(AspectLockMode::FitInsideParent);
    EXPECT_EQ(R(box)->get_sizeDelta(), Vector2(-200, 0));
    EXPECT_EQ(R(box)->get_anchorMin(), Vector2(0, 0));
    EXPECT_EQ(R(box)->get_anchorMax(), Vector2(1, 1));
    EXPECT_EQ(R(box)->get_anchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(lock->drivenProperties, 16134);
    lock->set_aspectMode(AspectLockMode::CoverParent);
    EXPECT_EQ(R(box)->get_sizeDelta(), Vector2(0, 200));
    EXPECT_EQ(Width(box), 400.0f);
    EXPECT_EQ(Height(box), 400.0f);

    // A parent that is not a rect transform counts as (0, 0).
    GameObject& plain = Make("plain");
    GameObject& loose = Node("loose", &plain, 50, 50);
    mr::Ref<AspectRatioLock> looseLock = Add<AspectRatioLock>(loose);
    looseLock->set_aspectMode(AspectLockMode::FitInsideParent);
    EXPECT_EQ(R(loose)->get_sizeDelta(), Vector2(0, 0));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(SizeFitterCase, AspectLockWaitsForTheFirstUpdateAndSettlesOnItsOwnSizeChange)
{
    GameObject& parent = Node("parent", nullptr, 400, 200);
    GameObject& box = Node("box", &parent, 300, 100);
    mr::Ref<AspectRatioLock> lock = Add<AspectRatioLock>(box, false);
    lock->set_aspectRatio(6);
    lock->set_aspectMode(AspectLockMode::HeightFromWidth); // disabled: stored only
    EXPECT_EQ(Height(box), 100.0f);
    NativeOf(lock)->SetEnabled(true);
    EXPECT_EQ(Height(box), 100.0f); // waits for "Update"
    harness.Step(0.02f);
    EXPECT_EQ(Height(box), 50.0f); // 300 / 6
    R(box)->set_sizeDelta(Vector2(600, 100)); // re-enters the refresh once, which settles
    EXPECT_EQ(Height(box), 100.0f);
    EXPECT_EQ(Width(box), 600.0f);
    lock->set_aspectMode(AspectLockMode::HeightFromWidth);
    EXPECT_EQ(Height(box), 100.0f);
}

TEST_F(SizeFitterCase, ARatioThatIsNotAPositiveNumberLeavesTheRectAndLogsOnce)
{
    GameObject& parent = Node("parent", nullptr, 400, 200);
    GameObject& box = Node("box", &parent, 300, 100);
    mr::Ref<AspectRatioLock> lock = Add<AspectRatioLock>(box);
    lock->set_aspectMode(AspectLockMode::HeightFromWidth);
    for (float stored : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        lock->aspectRatio = stored; // as a stored scene holds it, past the setter
        lock->RefreshAspect();
        EXPECT_EQ(R(box)->get_sizeDelta(), Vector2(300, 300)) << stored;
    }
    EXPECT_EQ(Logged("not a positive number"), 1u);
    lock->set_aspectRatio(2);
    EXPECT_EQ(Height(box), 150.0f);
}

TEST_F(SizeFitterCase, SelfSizeFitterFitsEachAxisFromItsSources)
{
    GameObject& parent = Node("parent", nullptr, 400, 400);
    Add<ColumnLayoutGroup>(parent, false);
    GameObject& box = Node("box", &parent, 33, 44);
    mr::Ref<UIFixture::SizeSource> source = Add<UIFixture::SizeSource>(box);
    source->minWidth = 5;
    source->preferredWidth = 500;
    source->minHeight = 20;
    source->preferredHeight = 70;
    mr::Ref<SelfSizeFitter> fitter = Add<SelfSizeFitter>(box);
    fitter->set_verticalFit(SelfFitMode::FitToPreferred);
    Rebuild(box);
    EXPECT_EQ(Width(box), 33.0f); // no fit: left alone
    EXPECT_EQ(Height(box), 70.0f);
    EXPECT_EQ(fitter->drivenProperties, int32_t(kDrivenSizeDeltaY));
    fitter->set_verticalFit(SelfFitMode::FitToMinimum);
    fitter->set_horizontalFit(SelfFitMode::FitToMinimum);
    Rebuild(box);
    EXPECT_EQ(Width(box), 5.0f);
    EXPECT_EQ(Height(box), 20.0f);

    // A source that answers infinity (the queries take it as a value): that axis stays, once said.
    source->minHeight = std::numeric_limits<float>::infinity();
    Rebuild(box);
    Rebuild(box);
    EXPECT_EQ(Height(box), 20.0f);
    EXPECT_EQ(Logged("not finite"), 1u);
    source->minHeight = 20;

    // Disabled, it asks for a rebuild so that the parent layout takes over again.
    NativeOf(W(parent)->GetComponent<ColumnLayoutGroup>())->SetEnabled(true);
    ClearQueue();
    NativeOf(fitter)->SetEnabled(false);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "parent");
    EXPECT_EQ(fitter->drivenProperties, 0);
}
} // namespace SizeFitterTests
