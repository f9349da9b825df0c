// The aspect-ratio adapters and the text-sizing helpers over a measuring text generator (width =
// characters × size × 0.5, height = size × 1.2): the aspect progress and rounding table, the two
// text-size adapters, the font-size group's scheduling, inactive members and sub-groups, and the
// fitted label's set-up and best-fit rule.
#include <string>
#include <vector>

#include "Game/UI/AspectFontSize.h"
#include "Game/UI/FittedLabel.h"
#include "Game/UI/FontSizeGroup.h"
#include "Game/UI/ResizeNotifier.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/FakeTextGenerator.h"

namespace
{
using Brelloq::AspectFontSize;
using Brelloq::FontSizeGroup;
using GameTestSupport::Utf8;
using OndrelEngine::Vector2;
using OndrelEngine::UI::TextGraphic;
using UtilTestSupport::FakeScreen;
using TextRef = mr::Ref<TextGraphic>;

// Counts the generator's width measurements, so that a test can tell how many fits ran.
struct CountingText : FakeTextGenerator::Natives
{
    // Static because the hook below is a plain function pointer, made by the unary plus, and
    // cannot carry an object.
    static inline int measures = 0;
    CountingText()
    {
        // The count outlives the fixture, so each test has to start it from zero.
        measures = 0;
        // Eight characters at size 12 measure 48 and fit a width of 50; at 13 they measure 52 and
        // do not. The fitted sizes in the tests below follow from this.
        FakeTextGenerator::g_Script.measureWidth = +[](mr::String text, int32_t size) {
            ++measures;
            return static_cast<float>(text.get_Length()) * static_cast<float>(size) * 0.5f;
        };
    }
    // The script is global, so the hook is removed before another fixture can run with it.
    ~CountingText() { FakeTextGenerator::g_Script.measureWidth = nullptr; }
};

class TextSizingTest : public GameTestSupport::GameTest
{
protected:
    CountingText natives;

    // A label (a disabled text graphic, so that it never meets a canvas) in a w × h rectangle.
    TextRef Label(const char* name, const char* text, int32_t size, float w = 50.0f, float h = 100.0f, bool active = true)
    {
        ::GameObject& native = harness.NewGameObject(name, false);
        // The object was created inactive, so the rectangle, font, text and size are all in place
        // before SetActive at the end can wake anything.
        mr::Ref<OndrelEngine::GameObject> owner = GameTestSupport::Wrap<OndrelEngine::GameObject>(native);
        auto rect = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(owner->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
        rect->set_sizeDelta(Vector2(w, h));
        TextRef label = mr::Ref<TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<TextGraphic>(native, false)->GetInstance()));
        label->fontSettings->font = natives.LiveFont(harness);
        label->set_Text(mr::String::FromUtf8(text));
        label->set_FontSize(size);
        owner->SetActive(active);
        return label;
    }
    // Puts a component on the label's own object, which is how the adapters come to find the label
    // as their target.
    template <class T>
    mr::Ref<T> AddTo(TextRef label)
    {
        ::GameObject& native = *static_cast<::GameObject*>(GameTestSupport::NativeOf(label->get_gameObject()));
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(native)->GetInstance()));
    }
    // The object stays inactive while the list is filled, so the group sees all its members when
    // it wakes. Without start it never wakes, and a test can call its methods directly or use it
    // as a sub-group.
    mr::Ref<FontSizeGroup> Group(const std::vector<TextRef>& members, bool start = true)
    {
        ::GameObject& native = harness.NewGameObject("group", false);
        auto group = mr::Ref<FontSizeGroup>::FromObject(static_cast<mr::Object*>(harness.AddScript<FontSizeGroup>(native)->GetInstance()));
        for (TextRef label : members)
            group->labels->Add(label);
        if (start)
            native.Activate();
        return group;
    }
};

TEST_F(TextSizingTest, AspectProgressAndRoundingTable)
{
    TextRef label = Label("label", "abcd", 10);
    mr::Ref<AspectFontSize> adapter = AddTo<AspectFontSize>(label);
    // Aspect is height over width, and progress is its clamped place in the range. The tablet has
    // 2048 / 1536 = 1.3333, and (1.3333 - 1) / (1.7778 - 1) = 0.4286, so an unset (0, 0) range
    // behaves as 1 to 16:9. Landscape falls below 1 and clamps to 0. For (1, 3), 2.4 gives 1.4 / 2
    // = 0.7. Equal non-zero bounds give 0 instead of a division by zero.
    const struct
    {
        const char* name;
        int32_t width, height;
        float min, max;
        float progress;
    } cases[] = {
        {"range (0, 0), portrait phone", 1080, 1920, 0, 0, 1.0f},
        {"range (0, 0), 4:3 tablet", 1536, 2048, 0, 0, 0.4285714f},
        {"range (0, 0), square", 1000, 1000, 0, 0, 0.0f},
        {"range (0, 0), landscape", 1920, 1080, 0, 0, 0.0f},
        {"range (2, 2): always 0", 1080, 1920, 2, 2, 0.0f},
        {"range (1, 3), aspect 2", 1000, 2000, 1, 3, 0.5f},
        {"range (1, 3), aspect 2.4", 1000, 2400, 1, 3, 0.7f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The fake screen size lasts for this row only.
        FakeScreen screen(row.width, row.height);
        adapter->MinAspect = row.min;
        adapter->MaxAspect = row.max;
        EXPECT_NEAR(adapter->AspectProgress(), row.progress, 1e-6f);
    }
    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4.
    adapter->MinAspect = 1.0f;
    adapter->MaxAspect = 3.0f;
    {
        // Progress 0.5 of the way from 0 to 5 is 2.5.
        FakeScreen screen(1000, 2000);
        EXPECT_EQ(adapter->LerpByAspectRounded(0.0f, 5.0f), 2);
    }
    {
        // Progress 0.7 gives 3.5 here, and 10 + 0.7 × 10 = 17 for the unrounded call.
        FakeScreen screen(1000, 2400);
        EXPECT_EQ(adapter->LerpByAspectRounded(0.0f, 5.0f), 4);
        EXPECT_FLOAT_EQ(adapter->LerpByAspect(10.0f, 20.0f), 17.0f);
    }
}

TEST_F(TextSizingTest, TextSizeAdaptersApplyOnlyWithAUsableAspect)
{
    TextRef label = Label("label", "abcd", 10);
    label->set_MinFontSize(4);
    label->set_MaxFontSize(30);
    mr::Ref<AspectFontSize> size = AddTo<AspectFontSize>(label);
    mr::Ref<Brelloq::AspectBestFitRange> range = AddTo<Brelloq::AspectBestFitRange>(label);
    ASSERT_EQ(size->Target.ObjectStart(), label.ObjectStart());
    // Capturing takes the label's present sizes as flat ranges, so the aspect changes nothing
    // until a range is widened, as is done below.
    size->Capture();
    range->Capture();
    EXPECT_EQ(size->sizeRange.min, 10.0f);
    EXPECT_EQ(size->sizeRange.max, 10.0f);
    EXPECT_EQ(range->minSizeRange.max, 4.0f);
    EXPECT_EQ(range->maxSizeRange.min, 30.0f);
    size->sizeRange = Brelloq::FloatRange(20.0f, 40.0f);
    range->minSizeRange = Brelloq::FloatRange(6.0f, 10.0f);
    range->maxSizeRange = Brelloq::FloatRange(30.0f, 50.0f);

    {
        // The results are rounded to the nearest size: 20 + 0.4286 × 20 = 28.57 gives 29, 6 +
        // 0.4286 × 4 = 7.71 gives 8, and 30 + 0.4286 × 20 = 38.57 gives 39.
        FakeScreen screen(1536, 2048); // progress 0.4285714
        size->RefreshIfAspectValid();
        range->RefreshIfAspectValid();
        EXPECT_EQ(label->get_FontSize(), 29);
        EXPECT_EQ(label->get_MinFontSize(), 8);
        EXPECT_EQ(label->get_MaxFontSize(), 39);
    }
    // A zero width or height leaves no usable aspect: the ratio would be infinite, undefined or
    // zero.
    for (const auto& [w, h] : {std::pair{0, 1000}, std::pair{0, 0}, std::pair{1000, 0}})
    {
        FakeScreen screen(w, h);
        // A flat range gives 12 for any progress, so a size still at 29 proves that nothing was
        // applied, not that the result happened to match.
        size->sizeRange = Brelloq::FloatRange(12.0f, 12.0f);
        size->RefreshIfAspectValid();
        EXPECT_EQ(label->get_FontSize(), 29) << w << " x " << h;
    }
    // Disabled: nothing applied.
    FakeScreen screen(1080, 1920);
    // The screen is usable again, so only the enabled flag can hold the size at 29. Switching it
    // back on and getting 12 confirms that.
    size->set_enabled(false);
    size->ApplyIfReady();
    EXPECT_EQ(label->get_FontSize(), 29);
    size->set_enabled(true);
    size->ApplyIfReady();
    EXPECT_EQ(label->get_FontSize(), 12);
}

TEST_F(TextSizingTest, FittedLabelCentresOverflowsAndFitsWithoutBestFit)
{
    TextRef label = Label("label", "abcdefgh", 20); // fits 50 × 100 at 12
    mr::Ref<Brelloq::FittedLabel> fitted = AddTo<Brelloq::FittedLabel>(label);
    EXPECT_EQ(static_cast<int32_t>(label->get_Alignment()), 4);
    EXPECT_EQ(label->get_HorizontalOverflow(), 1);
    EXPECT_EQ(label->get_VerticalOverflow(), 1);
    // With best fit on, Refresh leaves the size alone; the 20 set at creation must remain.
    label->set_BestFit(true);
    fitted->Refresh();
    EXPECT_EQ(label->get_FontSize(), 20);
    label->set_BestFit(false);
    // The full-scale fit is 12, so half scale gives 6.
    fitted->scale = 0.5f;
    fitted->Refresh();
    EXPECT_EQ(label->get_FontSize(), 6);
}

TEST_F(TextSizingTest, FontSizeGroupFitsOnceForRequestsWithinTwoFrames)
{
    // One fit of the two labels alone, to know how many measurements a fit takes.
    TextRef wide = Label("wide", "abcdefgh", 20);      // fits at 12
    TextRef narrow = Label("narrow", "abcd", 20);      // fits up to 25
    TextRef hidden = Label("hidden", "abcdefghijklmnop", 20, 50.0f, 100.0f, false);
    // Never started, so no scheduled fit can add to the count; ApplyUniformSize is called directly
    // with a list of its own.
    mr::Ref<FontSizeGroup> calibration = Group({wide, narrow}, false);
    auto active = mr::New<FontSizeGroup::LabelList>();
    active->Add(wide);
    active->Add(narrow);
    calibration->ApplyUniformSize(active);
    const int perFit = CountingText::measures;
    // With a count of zero the comparison at the end would pass even if the group never measured
    // anything.
    ASSERT_GT(perFit, 0);
    // The common size is the smallest of the individual fits: the narrow label could go up to 25
    // but follows the wide one down to 12.
    EXPECT_EQ(wide->get_FontSize(), 12);
    EXPECT_EQ(narrow->get_FontSize(), 12);

    // Back to the starting size, so that the 12 expected later can only come from the group's own
    // fit, and that fit starts from the same sizes as the calibration.
    for (TextRef label : {wide, narrow, hidden})
        label->set_FontSize(20);
    CountingText::measures = 0;
    mr::Ref<FontSizeGroup> group = Group({wide, narrow, hidden});
    Steps(1); // its start asks once
    EXPECT_TRUE(group->pending);
    // Together with the request from the start, this and the next Refresh make three requests,
    // which must end in a single fit.
    group->Refresh();
    Steps(1);
    group->Refresh();
    Steps(4);
    EXPECT_FALSE(group->pending);
    EXPECT_EQ(CountingText::measures, perFit);
    // The inactive member gets the common size too, and best fit is off for the fitted ones.
    EXPECT_EQ(hidden->get_FontSize(), 12);
    EXPECT_EQ(wide->get_FontSize(), 12);
    EXPECT_FALSE(wide->get_BestFit());
    // Every member has a resize notifier.
    for (TextRef label : {wide, narrow, hidden})
        EXPECT_TRUE(OndrelEngine::Object::op_Implicit(label->get_gameObject()->GetComponent<Brelloq::ResizeNotifier>()));
}

TEST_F(TextSizingTest, FontSizeGroupEdgeCases)
{
    // Only inactive members: no size changes.
    TextRef a = Label("a", "abcdefgh", 20, 50.0f, 100.0f, false);
    TextRef b = Label("b", "abcd", 30, 50.0f, 100.0f, false);
    // With nobody to measure, the request must still finish: pending clears and both sizes stay as
    // they were.
    mr::Ref<FontSizeGroup> idle = Group({a, b});
    Steps(4);
    EXPECT_FALSE(idle->pending);
    EXPECT_EQ(a->get_FontSize(), 20);
    EXPECT_EQ(b->get_FontSize(), 30);

    // A sub-group hands its members over once; empty slots are skipped.
    TextRef c = Label("c", "abcdefgh", 20);
    TextRef d = Label("d", "abcd", 20);
    // Left inactive, so it runs no fit of its own and d can only be resized through the parent.
    mr::Ref<FontSizeGroup> sub = Group({d}, false);
    ::GameObject& native = harness.NewGameObject("parent", false);
    auto parent = mr::Ref<FontSizeGroup>::FromObject(static_cast<mr::Object*>(harness.AddScript<FontSizeGroup>(native)->GetInstance()));
    parent->labels->Add(c);
    parent->labels->Add(nullptr);
    // Only slot 0 is filled, so the second slot tests an empty sub-group as well.
    parent->subGroups = mr::Array<mr::Ref<FontSizeGroup>>::New(2);
    parent->subGroups.Data()[0] = sub;
    native.Activate();
    Steps(1);
    // The sub-group gives up its list when the parent takes the members, so code that touches a
    // sub-group afterwards must expect null labels.
    EXPECT_FALSE(sub->labels);
    // The three entries are c, the empty slot and d: an empty slot is skipped when fitting but not
    // removed from the list.
    EXPECT_EQ(parent->labels->get_Count(), 3);
    Steps(4);
    EXPECT_EQ(c->get_FontSize(), 12);
    // On its own d would fit up to 25, so 12 shows that it is now sized together with c.
    EXPECT_EQ(d->get_FontSize(), 12);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);

    // A fit whose first member was destroyed meanwhile only clears the pending flag.
    auto gone = mr::New<FontSizeGroup::LabelList>();
    gone->Add(nullptr);
    // Set by hand, because the group is idle by now and the check below would otherwise pass
    // without the call doing anything.
    parent->pending = true;
    parent->ApplyUniformSize(gone);
    EXPECT_FALSE(parent->pending);
}
} // namespace
