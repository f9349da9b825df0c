// The aspect size components on a rectangle's size delta: the orientation pair (a square screen
// is landscape), the blended sizes in both orientations, the takeover of an AspectSizeBlend and
// the captures without one, flat ranges that keep the sizes, a screen of no size, and NaN steps.
#include <cmath>

#include "Game/UI/AspectSizeBlend.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Tests/Game/Util/UtilTestSupport.h"

namespace
{
using Brelloq::AspectSizeBlend;
using Brelloq::AspectSizeSteps;
using Brelloq::FloatRange;
using OndrelEngine::Vector2;
using UtilTestSupport::FakeScreen;
using RectRef = mr::Ref<OndrelEngine::RectTransform>;

// Checks the size components by writing their step tables or ranges, setting a FakeScreen and
// reading the rectangle's size delta back. Rect makes an inactive object, and Add puts a component
// on it and by default activates it. Tests that need the sizes untouched pass wake = false,
// because activation already applies the tables; Capture in particular must read the sizes before
// anything has overwritten them.
class AspectSizeTest : public GameTestSupport::GameTest
{
protected:
    // An inactive object with a w x h rectangle; Add wakes it with the component.
    RectRef Rect(float w, float h)
    {
        ::GameObject& native = harness.NewGameObject("panel", false);
        mr::Ref<OndrelEngine::GameObject> owner = GameTestSupport::Wrap<OndrelEngine::GameObject>(native);
        RectRef rect = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(owner->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
        rect->set_sizeDelta(Vector2(w, h));
        return rect;
    }
    template <class T>
    mr::Ref<T> Add(RectRef rect, bool wake = true)
    {
        ::GameObject& native = *static_cast<::GameObject*>(GameTestSupport::NativeOf(rect->get_gameObject()));
        // AddScript returns the native script, so the typed reference comes from its managed
        // instance. The object is still inactive at this point, which lets a caller pass wake =
        // false, set fields and then call Wake.
        mr::Ref<T> component = mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(native)->GetInstance()));
        if (wake)
            native.Activate();
        return component;
    }
    static void Wake(RectRef rect) { static_cast<::GameObject*>(GameTestSupport::NativeOf(rect->get_gameObject()))->Activate(); }
    static mr::Array<float> Steps(float a, float b, float c)
    {
        mr::Array<float> steps = mr::Array<float>::New(3);
        steps[0] = a;
        steps[1] = b;
        steps[2] = c;
        return steps;
    }
};

TEST_F(AspectSizeTest, TheOrientationPairFollowsTheScreensShape)
{
    // One table of 10, 20, 30 serves both shapes: landscape takes entries 0 and 1, portrait
    // entries 1 and 2, so the middle value is shared. The 1000x1000 row fixes the tie on the
    // landscape side.
    const struct
    {
        const char* what;
        int32_t w, h;
        float min, max;
    } rows[] = {
        {"landscape", 1024, 768, 10, 20},
        {"square counts as landscape", 1000, 1000, 10, 20},
        {"portrait", 768, 1024, 20, 30},
    };
    for (const auto& row : rows)
    {
        FakeScreen screen(row.w, row.h);
        const FloatRange pair = AspectSizeSteps::OrientationPair(Steps(10, 20, 30));
        EXPECT_EQ(pair.min, row.min) << row.what;
        EXPECT_EQ(pair.max, row.max) << row.what;
    }
    // The defaults 0, 1, 1 give the range (0, 1) in landscape and (1, 1) in portrait, which the
    // next test relies on by leaving blendSteps alone.
    mr::Ref<AspectSizeSteps> fresh = Add<AspectSizeSteps>(Rect(1, 1));
    EXPECT_EQ(fresh->blendSteps[0], 0.0f);
    EXPECT_EQ(fresh->blendSteps[1], 1.0f);
    EXPECT_EQ(fresh->blendSteps[2], 1.0f);
}

TEST_F(AspectSizeTest, StepsBlendTheLandscapePairAndHoldThePortraitOne)
{
    FakeScreen screen(1024, 768);
    RectRef rect = Rect(50, 60);
    mr::Ref<AspectSizeSteps> steps = Add<AspectSizeSteps>(rect);
    steps->firstSteps = Steps(100, 200, 300);
    steps->secondSteps = Steps(10, 20, 40);
    // Landscape: the blend range (0, 1) puts the aspect 0.75 at 0.75 of each pair.
    steps->Apply();
    // 768 / 1024 is 0.75, so the sizes are 100 + 0.75 * 100 = 175 and 10 + 0.75 * 10 = 17.5.
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 175.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 17.5f);
    // Portrait: the blend range (1, 1) is empty, so each size is its pair's first value.
    FakeScreen portrait(768, 1024);
    steps->Apply();
    // The portrait pairs are (200, 300) and (20, 40); with no width in the blend range to divide
    // by, the results must be 200 and 20 rather than a NaN or an extrapolated size.
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 200.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 20.0f);
}

TEST_F(AspectSizeTest, CaptureTakesOverABlendOrTheCurrentSizes)
{
    FakeScreen screen(1024, 768);
    RectRef plain = Rect(50, 60);
    // Captured as it is added, before it wakes (waking applies the tables).
    mr::Ref<AspectSizeSteps> fresh = Add<AspectSizeSteps>(plain, false);
    fresh->Capture();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fresh->firstSteps[i], 50.0f) << i;
        EXPECT_EQ(fresh->secondSteps[i], 60.0f) << i;
    }

    RectRef migrated = Rect(50, 60);
    mr::Ref<AspectSizeBlend> old = Add<AspectSizeBlend>(migrated, false);
    old->firstRange = FloatRange(40, 60);
    old->secondRange = FloatRange(80, 120);
    // Both components stay asleep so that neither applies its values before the takeover. The
    // ranges (40, 60) and (80, 120) differ from the 50 x 60 rectangle, which shows where the
    // captured numbers come from.
    mr::Ref<AspectSizeSteps> successor = Add<AspectSizeSteps>(migrated, false);
    const int lines = CountLogOfType(LogType_Log);
    successor->Capture();
    EXPECT_EQ(CountLogOfType(LogType_Log) - lines, 1);
    EXPECT_EQ(CountLog("AspectSizeSteps: taking the sizes over from the AspectSizeBlend beside it, which goes"), 1);
    const float first[] = {40, 40, 60}, second[] = {80, 80, 120};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(successor->firstSteps[i], first[i]) << i;
        EXPECT_EQ(successor->secondSteps[i], second[i]) << i;
    }
    EXPECT_FALSE(OndrelEngine::Object::op_Implicit(old)) << "destroyed at once";
    EXPECT_EQ(successor->GetComponent<AspectSizeBlend>().ObjectStart(), nullptr);
    // Landscape pairs are (min, min), portrait ones (min, max).
    EXPECT_EQ(AspectSizeSteps::OrientationPair(successor->firstSteps).max, 40.0f);
    FakeScreen portrait(768, 1024);
    EXPECT_EQ(AspectSizeSteps::OrientationPair(successor->firstSteps).max, 60.0f);
}

TEST_F(AspectSizeTest, AFlatBlendKeepsTheSizesOnEveryScreen)
{
    FakeScreen screen(1024, 768);
    RectRef rect = Rect(50, 60);
    mr::Ref<AspectSizeBlend> blend = Add<AspectSizeBlend>(rect, false);
    blend->Capture();
    Wake(rect);
    EXPECT_EQ(blend->firstRange.min, 50.0f);
    EXPECT_EQ(blend->firstRange.max, 50.0f);
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{768, 1024}, std::pair{1000, 1000}, std::pair{1080, 2400}})
    {
        // Each shape replaces the outer screen for one pass. With min equal to max the blend
        // position has no influence, so all four shapes must give exactly 50 x 60.
        FakeScreen shape(w, h);
        blend->Apply();
        EXPECT_EQ(rect->get_sizeDelta().x, 50.0f) << w << "x" << h;
        EXPECT_EQ(rect->get_sizeDelta().y, 60.0f) << w << "x" << h;
    }
    // Edited ranges blend between their ends (the adapter's own aspect range, 1 to 16:9).
    blend->firstRange = FloatRange(100, 200);
    // 1600 / 900 is 16:9, the upper end of that aspect range, so the blend reaches 200.
    FakeScreen tall(900, 1600);
    blend->Apply();
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 200.0f);
}

TEST_F(AspectSizeTest, AScreenOfNoSizeAndNaNStepsLeaveSizesAlone)
{
    RectRef rect = Rect(50, 60);
    RectRef other = Rect(5, 6);
    mr::Ref<AspectSizeSteps> steps = Add<AspectSizeSteps>(rect, false);
    mr::Ref<AspectSizeBlend> blend = Add<AspectSizeBlend>(other, false);
    blend->firstRange = FloatRange(100, 200);
    steps->firstSteps = Steps(100, 200, 300);
    steps->secondSteps = Steps(10, 20, 40);
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 768}, std::pair{1024, 0}})
    {
        FakeScreen none(w, h);
        // The first pass wakes both objects, so the apply on activation is tested against a screen
        // without size as well as the explicit calls; on later passes they are already active.
        Wake(rect);
        Wake(other);
        steps->Apply();
        blend->Apply();
        const Vector2 size = rect->get_sizeDelta();
        EXPECT_EQ(size.x, 50.0f) << w << "x" << h;
        EXPECT_EQ(size.y, 60.0f) << w << "x" << h;
        EXPECT_EQ(other->get_sizeDelta().x, 5.0f) << w << "x" << h;
    }
    FakeScreen screen(1024, 768);
    steps->firstSteps = Steps(std::nanf(""), 200, 300);
    // In landscape the first pair is (NaN, 200) and gives no usable size, while the second gives
    // 17.5. Applying twice shows that the message is logged once, not on every apply.
    steps->Apply();
    steps->Apply();
    EXPECT_EQ(rect->get_sizeDelta().x, 50.0f) << "the NaN size is ignored";
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 17.5f) << "the other size is applied";
    EXPECT_EQ(CountLog("AspectSizeSteps: a size step is not a number; that size is left as it is"), 1);
}
} // namespace
