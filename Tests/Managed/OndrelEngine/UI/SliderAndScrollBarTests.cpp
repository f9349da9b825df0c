// The slider and the scroll bar: their values (clamping, whole numbers, steps, refused values and
// what a scene may have stored), the anchors they drive, pointer presses and drags on a 200-unit
// track at the screen's origin, navigation moves, and the scroll bar's paging while the pointer is
// held beside its handle.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/ScrollBarControl.h"
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"
#include "Tests/Managed/OndrelEngine/UI/ControlsTestSupport.h"

namespace SliderAndScrollBarTesting
{
using namespace ControlsTestSupport;
using OndrelEngine::UI::AxisEventRecord;
using OndrelEngine::UI::ControlNavigation;
using OndrelEngine::UI::NavigationDirection;
using OndrelEngine::UI::NavigationMode;
using OndrelEngine::UI::ScrollBarControl;
using OndrelEngine::UI::ScrollBarDirection;
using OndrelEngine::UI::SliderControl;
using OndrelEngine::UI::SliderDirection;

// NaN is unequal to everything, itself included, and every ordered comparison with it is false, so
// a clamp written with plain comparisons can let it through. The tests pass it to setters and also
// write it straight into stored fields.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Common base of the slider and scroll bar fixtures. The controls report through the listener made
// by Recorder, which appends to `values`, so a test can check how many times a change was
// announced and in what order, not just the value left at the end.
class TrackCase : public ControlCase
{
protected:
    std::vector<float> values;

    mr::Ref<AxisEventRecord> Move(NavigationDirection direction)
    {
        mr::Ref<AxisEventRecord> record = mr::New<AxisEventRecord>(hub);
        record->direction = direction;
        return record;
    }
    // The lambda keeps a plain pointer to the fixture, so a control holding this listener must not
    // send values once the fixture is gone.
    mr::Ref<System::Action<float>> Recorder()
    {
        return mr::New<System::Action<float>>(mr::FromLambda([this](float v) { values.push_back(v); }));
    }
};

class SliderCase : public TrackCase
{
protected:
    GameObject* root = nullptr;
    GameObject* fill = nullptr;
    GameObject* knob = nullptr;

    // A 200 x 20 slider: a fill area and a handle area filling it, a fill bar and a 20-unit handle
    // centred on its anchor.
    mr::Ref<SliderControl> Slider(std::function<void(mr::Ref<SliderControl>)> before = nullptr)
    {
        root = &RectNode("Slider", nullptr, 200, 20);
        GameObject& fillArea = Filling("FillArea", *root);
        fill = &Filling("Fill", fillArea);
        GameObject& handleArea = Filling("HandleArea", *root);
        // The width of 20 is fixed while the height of 0 adds nothing to the anchors. With the
        // centred pivot set below, the handle's middle lies exactly on its anchor, which the
        // pointer tests count on.
        knob = &RectNode("Handle", &handleArea, 20, 0);
        RectOf(*knob)->set_pivot(Vector2(0.5f, 0.5f));
        RectOf(*knob)->set_anchoredPosition(Vector2(0, 0));
        // Created disabled, so that the rects, the listener and whatever `before` writes directly
        // into the fields are all in place when the control is enabled further down.
        mr::Ref<SliderControl> slider = ControlOn<SliderControl>(*root, false);
        slider->fillBar = RectOf(*fill);
        slider->handle = RectOf(*knob);
        // Attached before enabling, so a value sent during enabling would be recorded too. The
        // test of stored values needs this to show that none is sent.
        slider->get_valueChanged()->AddListener(Recorder());
        if (before)
            before(slider);
        NativeOf(slider)->SetEnabled(true);
        return slider;
    }
};

TEST_F(SliderCase, ValuesAreClampedRoundedAndSentOnce)
{
    Hub();
    mr::Ref<SliderControl> slider = Slider();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        float value;
        std::vector<float> sent;
    };
    // The rows run in order on one slider and each starts from the state the previous one left:
    // "the same again" needs the 0.4 of the row above it. Inserting or moving a row changes what
    // the later ones mean.
    const Case cases[] = {
        {"inside", [&] { slider->set_Value(0.4f); }, 0.4f, {0.4f}},
        {"the same again", [&] { slider->set_Value(0.4f); }, 0.4f, {}},
        {"not a number is refused", [&] { slider->set_Value(kNaN); }, 0.4f, {}},
        {"infinite clamps", [&] { slider->set_Value(kInf); }, 1.0f, {1.0f}},
        {"a minimum above the value clamps and sends", [&] {
             // 0.2 lies inside the old range and is sent as it is; raising the minimum then lifts
             // the value to 0.5 and sends a second time, hence two entries.
             slider->set_Value(0.2f);
             slider->set_minimum(0.5f);
         }, 0.5f, {0.2f, 0.5f}},
        {"a minimum that is not a number is refused", [&] { slider->set_minimum(kNaN); }, 0.5f, {}},
        {"whole numbers: 2.5 stores 2", [&] {
             // The range is widened first so that 2.5, 3.5 and -2.5 all fit. Halves go to the even
             // neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, where rounding away from
             // zero would give 3, 4 and -3.
             slider->set_minimum(-5.0f);
             slider->set_maximum(5.0f);
             slider->set_integerSteps(true);
             // Drops whatever the change of range and mode sent, so that only the assignment below
             // is compared.
             values.clear();
             slider->set_Value(2.5f);
         }, 2.0f, {2.0f}},
        {"3.5 stores 4", [&] { slider->set_Value(3.5f); }, 4.0f, {4.0f}},
        {"-2.5 stores -2", [&] { slider->set_Value(-2.5f); }, -2.0f, {-2.0f}},
        {"a minimum above the maximum: the minimum", [&] {
             // Whole numbers are switched off first; the stored -2 is unchanged by that and
             // nothing is sent. The range then becomes 8 to 5, and the minimum wins, so the value
             // is 8 and not 5.
             slider->set_integerSteps(false);
             slider->set_minimum(8.0f);
         }, 8.0f, {8.0f}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, because `sent` lists only what that row's action announces.
        values.clear();
        c.act();
        EXPECT_EQ(slider->get_Value(), c.value) << c.name;
        EXPECT_EQ(values, c.sent) << c.name;
    }
    slider->set_integerSteps(true);
    EXPECT_EQ(slider->get_StepSize(), 1.0f);

    // An empty range: normalised 0 and an empty fill.
    slider->set_integerSteps(false);
    // The minimum moves first, from 8 to 0.5, and the maximum then closes the range on it. With a
    // width of zero, value minus minimum over width would be 0 / 0, so the expected 0 shows that
    // this division does not reach the anchors.
    slider->set_minimum(0.5f);
    slider->set_maximum(0.5f);
    EXPECT_EQ(slider->get_NormalizedValue(), 0.0f);
    EXPECT_EQ(RectOf(*fill)->get_anchorMax().x, 0.0f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(SliderCase, StoredValuesThatAreNotNumbersStartAtTheMinimum)
{
    Hub();
    // Written to the fields, not through the setters, as loaded data would be. The setters would
    // refuse the NaN, and the starting correction would never be exercised.
    mr::Ref<SliderControl> slider = Slider([](mr::Ref<SliderControl> s) {
        s->minimum = 0.25f;
        s->rawValue = kNaN;
    });
    EXPECT_EQ(slider->get_Value(), 0.25f);
    // The minimum is the low end of the range, so 0.25 here places the handle at normalised 0, not
    // at 0.25 of the track.
    EXPECT_EQ(RectOf(*knob)->get_anchorMin().x, 0.0f);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderCase, TheFillAndTheHandleFollowTheDirection)
{
    Hub();
    mr::Ref<SliderControl> slider = Slider();
    struct Case
    {
        SliderDirection direction;
        float value;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    };
    // The fill spans from the end where the value is lowest to the value. At 0.25 that is 0 to
    // 0.25 going right or up, and 1 - 0.25 = 0.75 to 1 going left or down. The handle has both
    // anchors at the same point along the axis and stretches from 0 to 1 across it.
    const Case cases[] = {
        {SliderDirection::IncreasesRight, 0.25f, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.25f, 1}},
        {SliderDirection::IncreasesLeft, 0.25f, {0.75f, 0}, {1, 1}, {0.75f, 0}, {0.75f, 1}},
        {SliderDirection::IncreasesUp, 0.25f, {0, 0}, {1, 0.25f}, {0, 0.25f}, {1, 0.25f}},
        {SliderDirection::IncreasesDown, 0.25f, {0, 0.75f}, {1, 1}, {0, 0.75f}, {1, 0.75f}},
    };
    for (const Case& c : cases)
    {
        // The value stays 0.25 after the first row, so from then on only the direction differs,
        // and the anchors of the old axis must be reset as well as the new ones set.
        slider->set_direction(c.direction);
        slider->set_Value(c.value);
        const int d = static_cast<int>(c.direction);
        EXPECT_EQ(RectOf(*fill)->get_anchorMin(), c.fillMin) << d;
        EXPECT_EQ(RectOf(*fill)->get_anchorMax(), c.fillMax) << d;
        EXPECT_EQ(RectOf(*knob)->get_anchorMin(), c.handleMin) << d;
        EXPECT_EQ(RectOf(*knob)->get_anchorMax(), c.handleMax) << d;
    }
    EXPECT_EQ(slider->drivenProperties, 3840);

    // A fill bar that is the slider's own rect is treated as absent.
    slider->set_fillBar(RectOf(*root));
    EXPECT_EQ(slider->get_fillBar().ObjectStart(), nullptr);
    EXPECT_EQ(slider->fillContainer.ObjectStart(), nullptr);
    // Disabling gives up the hold on the driven rects: the mask that was 3840 while the slider was
    // enabled goes back to 0.
    NativeOf(slider)->SetEnabled(false);
    EXPECT_EQ(slider->drivenProperties, 0);
}

TEST_F(SliderCase, PressingTheTrackJumpsAndPressingTheHandleKeepsTheGrab)
{
    Hub();
    mr::Ref<SliderControl> slider = Slider();
    // Only the left button moves the value; a right press at the middle of the track would
    // otherwise give 0.5.
    slider->OnPointerPressed(Pointer(PointerButton::Right, Vector2(100, 10)));
    EXPECT_EQ(slider->get_Value(), 0.0f);
    // At value 0 the handle covers -10 to 10, so this press lands on the bare track and the value
    // jumps to 140 / 200 = 0.7.
    slider->OnPointerPressed(Pointer(PointerButton::Left, Vector2(140, 10)));
    EXPECT_FLOAT_EQ(slider->get_Value(), 0.7f);
    // The handle is centred on 140 now: a press 5 units right of it keeps the value, and a drag
    // moves it by what the pointer moved.
    mr::Ref<PointerEventRecord> press = Pointer(PointerButton::Left, Vector2(145, 10));
    // Comes before the press, in the order an event system delivers them. The slider clears the
    // drag threshold on the record itself, which is why the same record is used throughout.
    slider->OnPotentialDrag(press);
    EXPECT_FALSE(press->useDragThreshold);
    slider->OnPointerPressed(press);
    EXPECT_FLOAT_EQ(slider->get_Value(), 0.7f);
    EXPECT_FLOAT_EQ(slider->grabOffset.x, 5.0f);
    // The grab offset of 5 is taken off before converting: (165 - 5) / 200 = 0.8. The small change
    // in y has no effect on a horizontal slider.
    press->position = Vector2(165, 12);
    slider->OnDragged(press);
    EXPECT_FLOAT_EQ(slider->get_Value(), 0.8f);
    // (400 - 5) / 200 is far above 1, so a pointer that leaves the track holds the value at the
    // end.
    press->position = Vector2(400, 10);
    slider->OnDragged(press);
    EXPECT_EQ(slider->get_Value(), 1.0f);
    // Interaction is checked on each drag event and not only at the press, so switching it off
    // halts a drag already under way.
    slider->set_interactionEnabled(false);
    press->position = Vector2(20, 10);
    slider->OnDragged(press);
    EXPECT_EQ(slider->get_Value(), 1.0f);
}

TEST_F(SliderCase, MovesAlongTheAxisStepAndAcrossItMoveFocus)
{
    Hub();
    mr::Ref<SliderControl> slider = Slider();
    // A second control 100 units higher gives the upward move somewhere to go.
    GameObject& above = RectNode("Above", nullptr, 200, 20);
    RectOf(above)->set_anchoredPosition(Vector2(0, 100));
    ControlOn<InteractiveControl>(above);
    slider->set_Value(0.5f);
    // One move is a tenth of the 0 to 1 range: 0.5 goes to 0.6, then two moves left bring it to
    // 0.4.
    slider->OnMoved(Move(NavigationDirection::Right));
    EXPECT_FLOAT_EQ(slider->get_Value(), 0.6f);
    slider->OnMoved(Move(NavigationDirection::Left));
    slider->OnMoved(Move(NavigationDirection::Left));
    EXPECT_FLOAT_EQ(slider->get_Value(), 0.4f);
    // Up lies across a horizontal slider, so the value is left alone and the selection passes to
    // the other control.
    slider->OnMoved(Move(NavigationDirection::Up));
    EXPECT_FLOAT_EQ(slider->get_Value(), 0.4f);
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), W(above)));
    EXPECT_EQ(slider->FindNeighbourRight().ObjectStart(), nullptr);
}

class ScrollBarCase : public TrackCase
{
protected:
    GameObject* knob = nullptr;

    // A 200 x 20 bar: a sliding area filling it and the handle, anchored by the bar.
    mr::Ref<ScrollBarControl> Bar(std::function<void(mr::Ref<ScrollBarControl>)> before = nullptr)
    {
        GameObject& root = RectNode("Bar", nullptr, 200, 20);
        GameObject& area = Filling("SlidingArea", root);
        // No size of its own: the handle's box is exactly what its anchors enclose. At the default
        // thumb fraction of 0.2 it is 40 of the 200 units, leaving 160 units of room to travel.
        knob = &RectNode("Handle", &area, 0, 0);
        RectOf(*knob)->set_pivot(Vector2(0.5f, 0.5f));
        RectOf(*knob)->set_anchoredPosition(Vector2(0, 0));
        mr::Ref<ScrollBarControl> bar = ControlOn<ScrollBarControl>(root, false);
        bar->thumbRect = RectOf(*knob);
        bar->get_valueChanged()->AddListener(Recorder());
        if (before)
            before(bar);
        NativeOf(bar)->SetEnabled(true);
        return bar;
    }
};

TEST_F(ScrollBarCase, StepsAndValues)
{
    Hub();
    mr::Ref<ScrollBarControl> bar = Bar();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        float stepped;
        std::vector<float> sent;
    };
    // As with the slider, the rows build on one another. The results fit a comparison of the new
    // reading with the raw number stored before, not with the old reading: 0.625 reads 0.5 just as
    // 0.375 did, yet is sent, since the stored number was 0.375.
    const Case cases[] = {
        {"continuous", [&] { bar->SetValue(0.4f, true); }, 0.4f, {0.4f}},
        {"the same again", [&] { bar->SetValue(0.4f, true); }, 0.4f, {}},
        {"not a number is refused", [&] { bar->SetValue(kNaN, true); }, 0.4f, {}},
        {"clamped", [&] { bar->SetValue(-kInf, true); }, 0.0f, {0.0f}},
        {"five steps: 0.3 reads 0.25", [&] {
             // Five steps have four gaps, so 0.3 * 4 = 1.2 rounds to 1 and reads 1 / 4 = 0.25. In
             // the rows below, 1.5 and 2.5 both round to the even 2 and read 0.5.
             bar->SetValue(0.3f, false);
             bar->set_stepCount(5);
         }, 0.25f, {0.25f}},
        {"0.375 reads 0.5", [&] { bar->SetValue(0.375f, true); }, 0.5f, {0.5f}},
        {"0.625 reads 0.5", [&] { bar->SetValue(0.625f, true); }, 0.5f, {0.5f}},
        {"a raw value whose reading is the stored number", [&] {
             // 0.55 * 4 = 2.2 reads 0.5, equal to the raw 0.5 stored silently just before, so
             // nothing is sent although the raw value changes.
             bar->SetValue(0.5f, false);
             bar->SetValue(0.55f, true);
         }, 0.5f, {}},
        {"a new step count re-sends an unchanged reading", [&] {
             // With nine steps 0.3 * 8 = 2.4 rounds to 2 and reads 0.25, the same as with five.
             bar->SetValue(0.3f, false);
             bar->set_stepCount(9);
         }, 0.25f, {0.25f}},
    };
    for (const Case& c : cases)
    {
        values.clear();
        c.act();
        EXPECT_EQ(bar->get_steppedValue(), c.stepped) << c.name;
        EXPECT_EQ(values, c.sent) << c.name;
    }
    // Nine steps have eight gaps, so one key move is 1 / 8.
    EXPECT_EQ(bar->get_keyStep(), 0.125f);
    // A NaN leaves the default of 0.2 standing, while an oversized number is clamped.
    bar->set_thumbFraction(kNaN);
    EXPECT_EQ(bar->get_thumbFraction(), 0.2f);
    bar->set_thumbFraction(3.0f);
    EXPECT_EQ(bar->get_thumbFraction(), 1.0f);
}

TEST_F(ScrollBarCase, TheHandleFollowsTheDirectionAndAFullHandleIgnoresDrags)
{
    Hub();
    mr::Ref<ScrollBarControl> bar = Bar([](mr::Ref<ScrollBarControl> b) { b->rawValue = kNaN; });
    EXPECT_EQ(bar->get_steppedValue(), 0.0f); // a stored value that is not a number starts at 0
    struct Case
    {
        ScrollBarDirection direction;
        float value;
        Vector2 low, high;
    };
    // The handle's low edge is value * (1 - 0.2) when growing right or up, and the whole span is
    // mirrored for left and down. So value 0 growing left and value 1 growing up both occupy 0.8
    // to 1.
    const Case cases[] = {
        {ScrollBarDirection::IncreasesRight, 0.0f, {0, 0}, {0.2f, 1}},
        {ScrollBarDirection::IncreasesLeft, 0.0f, {0.8f, 0}, {1, 1}},
        {ScrollBarDirection::IncreasesUp, 1.0f, {0, 0.8f}, {1, 1}},
        {ScrollBarDirection::IncreasesDown, 1.0f, {0, 0}, {1, 0.2f}},
    };
    for (const Case& c : cases)
    {
        bar->set_growDirection(c.direction);
        bar->SetValue(c.value, false);
        EXPECT_EQ(RectOf(*knob)->get_anchorMin(), c.low) << static_cast<int>(c.direction);
        EXPECT_EQ(RectOf(*knob)->get_anchorMax(), c.high) << static_cast<int>(c.direction);
    }
    EXPECT_EQ(bar->drivenProperties, 3840);

    // Dragging the handle of an IncreasesRight bar: 40 units of a 160-unit room are a quarter.
    bar->set_growDirection(ScrollBarDirection::IncreasesRight);
    // Puts the handle at 0 to 40 units, so that the press at 20 hits its centre and the grab
    // offset is zero.
    bar->SetValue(0.0f, false);
    mr::Ref<PointerEventRecord> drag = Pointer(PointerButton::Left, Vector2(20, 10)); // the handle's centre
    bar->OnDragStarted(drag);
    drag->position = Vector2(60, 10);
    bar->OnDragged(drag);
    EXPECT_FLOAT_EQ(bar->get_steppedValue(), 0.25f);
    // A full handle leaves no room to travel, and converting a pointer distance would divide by
    // zero. The drag is ignored and the value stays at 0.25.
    bar->set_thumbFraction(1.0f);
    drag->position = Vector2(150, 10);
    bar->OnDragged(drag);
    EXPECT_FLOAT_EQ(bar->get_steppedValue(), 0.25f);
    EXPECT_EQ(RectOf(*knob)->get_anchorMin().x, 0.0f);
    EXPECT_EQ(RectOf(*knob)->get_anchorMax().x, 1.0f);

    // A handle without a parent is not placed, and drags do nothing.
    GameObject& loose = RectNode("Loose", nullptr, 10, 10);
    bar->set_thumbRect(RectOf(loose));
    bar->OnDragStarted(drag);
    bar->OnDragged(drag);
    bar->SetValue(0.9f, true);
    // The anchors still have the values the node was made with, although the value was set to 0.9.
    EXPECT_EQ(RectOf(loose)->get_anchorMin(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScrollBarCase, MovesStepWithinTheRangeOrMoveFocusToAnExplicitNeighbour)
{
    Hub();
    mr::Ref<ScrollBarControl> bar = Bar();
    bar->SetValue(0.15f, false);
    // Without a step count a move is 0.1: 0.15, 0.05, then held at 0 instead of going negative.
    for (float expected : {0.05f, 0.0f, 0.0f})
    {
        bar->OnMoved(Move(NavigationDirection::Left));
        EXPECT_NEAR(bar->get_steppedValue(), expected, 1e-6f);
    }
    bar->SetValue(0.95f, false);
    bar->OnMoved(Move(NavigationDirection::Right));
    bar->OnMoved(Move(NavigationDirection::Right));
    EXPECT_EQ(bar->get_steppedValue(), 1.0f);

    GameObject& next = RectNode("Next", nullptr, 20, 20);
    mr::Ref<InteractiveControl> neighbour = ControlOn<InteractiveControl>(next);
    ControlNavigation explicitNavigation{};
    explicitNavigation.mode = NavigationMode::ExplicitNavigation;
    explicitNavigation.selectOnLeft = neighbour;
    bar->set_navigation(explicitNavigation);
    // At 1 there is room to step down, yet the explicit left neighbour takes the move: the value
    // stays and the selection changes.
    bar->OnMoved(Move(NavigationDirection::Left));
    EXPECT_EQ(bar->get_steppedValue(), 1.0f);
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), W(next)));
}

TEST_F(ScrollBarCase, HoldingBesideTheHandlePagesOncePerFrameUntilItIsUnderThePointer)
{
    Hub();
    mr::Ref<ScrollBarControl> bar = Bar();
    mr::Ref<PointerEventRecord> press = Pointer(PointerButton::Left, Vector2(190, 10));
    bar->OnPointerPressed(press); // the first page at once
    std::vector<float> seen{bar->get_steppedValue()};
    for (int frame = 0; frame < 6; ++frame)
    {
        Frame();
        seen.push_back(bar->get_steppedValue());
    }
    // Each page adds 0.2. At 0.8 the handle covers 128 to 168 and the pointer at 190 is still
    // beyond it; at 1 it covers 160 to 200, so paging stops there. The tolerance absorbs the
    // rounding of repeated additions.
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5f) << i;
    // Ends the hold before the same record is used for the next press.
    bar->OnPointerReleased(press);
    Frame();

    // A press on the low side pages down; a drag start ends the paging.
    press->position = Vector2(10, 10);
    bar->OnPointerPressed(press);
    EXPECT_NEAR(bar->get_steppedValue(), 0.8f, 1e-5f);
    bar->OnDragStarted(press);
    // At 0.8 the handle is still far from the pointer at 10, so without the drag start these three
    // frames would go on paging down.
    Frame(3);
    EXPECT_NEAR(bar->get_steppedValue(), 0.8f, 1e-5f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace SliderAndScrollBarTesting
