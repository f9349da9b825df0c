// The fade and slide tweeners: which visual the fade binds (a UI graphic before a canvas group
// before a sprite renderer, none: one error naming the object), a fade that changes only the
// alpha, and a slide that stays in place after CaptureStart and follows its companion tween's
// progress through its range.
#include <bit>
#include <string>
#include <vector>

#include "Game/Tweens/AnchoredPositionTweener.h"
#include "Game/Tweens/UiFadeTweener.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::UiFadeTweener;
using OndrelEngine::Color;
using OndrelEngine::Vector2;

class TweenerTest : public TweenTestSupport::TweenTest
{
public:
    // An object whose transform is a UI rectangle, asleep until Wake.
    GameObject& RectObject(const char* name)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        return *made;
    }
    static bool SameBits(Color a, Color b)
    {
        return std::bit_cast<uint32_t>(a.r) == std::bit_cast<uint32_t>(b.r) && std::bit_cast<uint32_t>(a.g) == std::bit_cast<uint32_t>(b.g) &&
            std::bit_cast<uint32_t>(a.b) == std::bit_cast<uint32_t>(b.b);
    }
};

TEST_F(TweenerTest, TheFadeBindsTheFirstVisualKindAndChangesOnlyItsAlpha)
{
    const Color tint(0.1f, 0.7f, 0.3f, 1.0f);
    const struct
    {
        const char* name;
        bool graphic, group, sprite;
        const char* fades; // "graphic", "group", "sprite" or nothing
    } cases[] = {
        {"a canvas group and a sprite renderer: the group", false, true, true, "group"},
        {"a UI graphic wins over both", true, true, true, "graphic"},
        {"a sprite renderer alone", false, false, true, "sprite"},
        {"none: one error naming the object and no accessor", false, false, false, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        harness.Log().Clear();
        GameObject& gameObject = Sleeping("shown");
        mr::Ref<GameFixture::FadeGraphic> graphic;
        if (row.graphic)
        {
            graphic = TweenTestSupport::TweenTest::ManagedOf<GameFixture::FadeGraphic>(harness.AddScript<GameFixture::FadeGraphic>(gameObject, false));
            graphic->color = tint;
        }
        mr::Ref<OndrelEngine::CanvasGroup> group = row.group ? StandInOn<OndrelEngine::CanvasGroup>(gameObject) : nullptr;
        mr::Ref<OndrelEngine::SpriteRenderer> sprite = row.sprite ? StandInOn<OndrelEngine::SpriteRenderer>(gameObject) : nullptr;
        if (sprite)
            sprite->set_color(tint);
        mr::Ref<UiFadeTweener> fade = Add<UiFadeTweener>(gameObject);
        Wake(gameObject);
        if (!row.fades)
        {
            EXPECT_FALSE(fade->target);
            EXPECT_EQ(Count("UiFadeTweener: nothing to fade (no UI graphic, canvas group or sprite renderer) on shown"), 1);
            EXPECT_EQ(Errors(), 1);
            continue;
        }
        ASSERT_TRUE(fade->target);
        EXPECT_EQ(Errors(), 0);
        EXPECT_EQ(fade->initialValue, 1.0f);
        fade->target->set_Value(0.25f);
        const std::string fades = row.fades;
        if (group)
        {
            EXPECT_EQ(group->get_alpha(), fades == "group" ? 0.25f : 1.0f);
        }
        if (sprite)
        {
            const Color after = sprite->get_color();
            EXPECT_EQ(after.a, fades == "sprite" ? 0.25f : 1.0f);
            EXPECT_TRUE(SameBits(after, tint));
        }
        if (graphic)
        {
            EXPECT_EQ(graphic->color.a, 0.25f);
            EXPECT_TRUE(SameBits(graphic->color, tint));
        }
        EXPECT_EQ(fade->target->get_Value(), 0.25f);
        harness.DestroyAllObjects();
    }
}

TEST_F(TweenerTest, TheSlideStaysAfterCaptureStartAndFollowsItsTweenThroughItsRange)
{
    GameObject& gameObject = RectObject("slide");
    mr::Ref<Brelloq::AnchoredPositionTweener> slide = Add<Brelloq::AnchoredPositionTweener>(gameObject);
    mr::Ref<Brelloq::CompanionFloatTween> tween = Add<Brelloq::CompanionFloatTween>(gameObject);
    gameObject.Activate();
    mr::Ref<OndrelEngine::RectTransform> rect = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(slide->get_transform()));
    ASSERT_TRUE(rect);
    rect->set_anchoredPosition(Vector2(12.0f, -3.0f));
    EXPECT_EQ(tween->companion, mr::Ref<Brelloq::TweenCompanion>(slide));

    // After CaptureStart every progress leaves the rectangle where it is.
    slide->CaptureStart();
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f})
    {
        tween->SetProgress(t);
        EXPECT_EQ(rect->get_anchoredPosition().x, 12.0f) << t;
        EXPECT_EQ(rect->get_anchoredPosition().y, -3.0f) << t;
    }
    // With `to` changed each write of the tween moves it: progress mapped through the range,
    // clamped to 0..1.
    slide->to = Vector2(22.0f, 7.0f);
    tween->easing = Brelloq::EaseType::Linear;
    const struct
    {
        float min, max, progress, x;
    } cases[] = {{0.0f, 1.0f, 0.5f, 17.0f}, {0.0f, 1.0f, 1.5f, 22.0f}, {0.5f, 1.0f, 0.0f, 17.0f}, {0.0f, 0.5f, 1.0f, 17.0f}, {0.0f, 1.0f, -1.0f, 12.0f}};
    for (const auto& row : cases)
    {
        slide->range = Brelloq::FloatRange(row.min, row.max);
        tween->SetProgress(row.progress);
        EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, row.x) << row.min << " " << row.max << " " << row.progress;
    }
    // A slide without a rectangle reports once and moves nothing.
    GameObject& plain = harness.NewGameObject("plain");
    mr::Ref<Brelloq::AnchoredPositionTweener> lost = Add<Brelloq::AnchoredPositionTweener>(plain);
    lost->Apply();
    lost->CaptureStart();
    EXPECT_EQ(Count("AnchoredPositionTweener: no UI rectangle to slide"), 1);
}
} // namespace
