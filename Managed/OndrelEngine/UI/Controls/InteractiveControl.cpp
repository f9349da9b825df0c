// The interactive control's state machine, transitions, canvas-group walk and neighbour search,
// ControlSprites' equality, and their descriptions.
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"

#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

namespace OndrelEngine::UI
{
// Compares the three references with the engine's equality operator and stops at the first pair
// that differs. Two default values, with all three sprites null, are equal.
bool ControlSprites::Equals(const ControlSprites& other) const
{
    return Object::op_Equality(highlightedSprite, other.highlightedSprite) && Object::op_Equality(pressedSprite, other.pressedSprite) &&
           Object::op_Equality(disabledSprite, other.disabledSprite);
}

// The boxed form, which is the one described for reflection. The type is checked before unboxing,
// so an object of another type gives false.
bool ControlSprites::Equals(mr::Ref<mr::Object> other) const
{
    if (!mr::Is<ControlSprites>(other))
        return false;
    return Equals(mr::Unbox<ControlSprites>(other));
}

// Creates the list shared by all controls: OnEnable adds to it, OnDisable removes from it and
// FindNeighbourInDirection scans it. It must run before the first control is enabled.
void InteractiveControl::cctor()
{
    S().activeControls = mr::New<ControlList>();
}

// A new control tints its target, is interactable and starts in Normal. canvasGroupsAllow starts
// true, so a control with no group above it works before the first canvas-group walk. The scratch
// list is made once per control and reused by each walk.
void InteractiveControl::ctor()
{
    navigation = ControlNavigation::get_DefaultNavigation();
    transition = ControlTransition::TintColour;
    colors = ControlColors::get_DefaultColors();
    spriteState = ControlSprites{};
    animationTriggers = mr::New<ControlAnimationTriggers>();
    interactionEnabled = true;
    canvasGroupsAllow = true;
    visualState = ControlVisualState::Normal;
    canvasGroupScratch = mr::New<GroupList>();
    Base::ctor();
}

// The setters from here to set_visualTarget share one pattern: store the value, and only when it
// changed, show the current state again through OnPropertyChanged. That refresh is not instant, so
// a tint control fades to its new look.
void InteractiveControl::set_navigation(ControlNavigation value)
{
    if (ChangeSetter::SetValueIfChanged(navigation, value))
        OnPropertyChanged();
}
void InteractiveControl::set_transition(ControlTransition value)
{
    if (ChangeSetter::SetValueIfChanged(transition, value))
        OnPropertyChanged();
}
void InteractiveControl::set_colors(ControlColors value)
{
    if (ChangeSetter::SetValueIfChanged(colors, value))
        OnPropertyChanged();
}
void InteractiveControl::set_spriteState(ControlSprites value)
{
    if (ChangeSetter::SetValueIfChanged(spriteState, value))
        OnPropertyChanged();
}
void InteractiveControl::set_animationTriggers(mr::Ref<ControlAnimationTriggers> value)
{
    if (ChangeSetter::SetReferenceIfChanged(animationTriggers, value))
        OnPropertyChanged();
}
void InteractiveControl::set_visualTarget(mr::Ref<UiGraphic> value)
{
    if (ChangeSetter::SetReferenceIfChanged(visualTarget, value))
        OnPropertyChanged();
}

// Setting the flag to its present value does nothing at all. A real change always ends in a
// refresh, which shows Disabled when the control is active and can no longer interact.
void InteractiveControl::set_interactionEnabled(bool value)
{
    if (!ChangeSetter::SetValueIfChanged(interactionEnabled, value))
        return;
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    // The selection is cleared only if it is this control's own object, so disabling one control
    // never takes focus away from another.
    if (!value && hub.ObjectStart() != nullptr && SameObject(hub->get_selectedObject(), get_gameObject()))
        hub->SelectObject(nullptr);
    // While interaction is off, pointer and focus events still update their flags, but
    // RefreshVisualState returns before it stores a state. The stored state may therefore be stale
    // and is derived again from the flags; with no event record, focus or a pointer over the
    // control is enough for Highlighted.
    if (value)
        RecomputeVisualState(nullptr);
    OnPropertyChanged();
}

// A target of another graphic type gives null here, which makes SwapTargetSprite do nothing.
mr::Ref<SpriteGraphic> InteractiveControl::get_spriteTarget()
{
    return mr::As<SpriteGraphic>(mr::Ref<mr::Object>::FromObject(visualTarget.ObjectStart()));
}

// Writes the field directly, without the change check and refresh of set_visualTarget, so the new
// target shows the state only when it is next applied.
void InteractiveControl::set_spriteTarget(mr::Ref<SpriteGraphic> value)
{
    visualTarget = value;
}

mr::Ref<Animator> InteractiveControl::get_animatorComponent()
{
    return GetComponent<Animator>();
}

// Does nothing without a current hub, or while the hub is already changing its selection, so a
// call from a select or deselect handler does not start a nested change.
void InteractiveControl::Focus()
{
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    if (hub.ObjectStart() == nullptr || hub->get_isChangingSelection())
        return;
    hub->SelectObject(get_gameObject());
}

// A target that is already set is kept; otherwise the graphic on the same object is used. With
// neither, the tint and sprite transitions have no effect.
void InteractiveControl::Awake()
{
    if (IsNull(visualTarget))
        visualTarget = GetComponent<UiGraphic>();
}

// Joining the list makes the control a candidate for its neighbours' searches.
void InteractiveControl::OnEnable()
{
    Base::OnEnable();
    S().activeControls->Add(mr::Ref<InteractiveControl>(this));
    // OnDisable cleared the pointer flags, so only focus needs to be considered here.
    visualState = focused ? ControlVisualState::Highlighted : ControlVisualState::Normal;
    // Instant, so the control appears in its state at once instead of fading into it.
    RefreshVisualStateNow(true);
}

// Leaves the list first, so a neighbour search can no longer return this control while the rest of
// the shutdown runs.
void InteractiveControl::OnDisable()
{
    S().activeControls->Remove(mr::Ref<InteractiveControl>(this));
    ResetVisualStateInstantly();
    Base::OnDisable();
}

// Walks from this object up through its parents and combines the interactable flags of the canvas
// groups it meets. For example, if the nearest group is interactable and ignores its parents, a
// blocked group further up is never reached and the control stays usable; without the ignore flag
// the walk goes on and the result is false.
void InteractiveControl::OnCanvasGroupChanged()
{
    bool allow = true;
    for (mr::Ref<Transform> t = get_transform(); t.ObjectStart() != nullptr; t = t->get_parent())
    {
        t->get_gameObject()->GetComponents<CanvasGroup>(canvasGroupScratch);
        bool stop = false;
        for (int32_t i = 0; i < canvasGroupScratch->get_Count(); ++i)
        {
            mr::Ref<CanvasGroup> group = canvasGroupScratch->get_Item(i);
            const bool interactable = group->get_interactable();
            allow = allow && interactable;
            // A blocking group settles the answer, so going higher could not change it. The flag
            // is tested only after the loop, so the other groups on the same object still count.
            if (!interactable || group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
    }
    // Emptied so the scratch list does not hold references to groups between walks.
    canvasGroupScratch->Clear();
    // Most group changes leave the result as it was; returning here avoids restarting the
    // transition.
    if (allow == canvasGroupsAllow)
        return;
    canvasGroupsAllow = allow;
    OnPropertyChanged();
}

// Decides between Highlighted and Normal for a control that is not held down. Focus alone is
// enough; otherwise the answer depends on the pointer flags and on which object the pointer
// pressed. Dragging onto this control after pressing another one matches no case below, so it
// stays unhighlighted unless focused.
bool InteractiveControl::ShouldHighlight(mr::Ref<UiEventRecord> record)
{
    if (!IsActive() || IsHeldDown())
        return false;
    bool result = focused;
    mr::Ref<PointerEventRecord> pointer = mr::As<PointerEventRecord>(mr::Ref<mr::Object>::FromObject(record.ObjectStart()));
    // For a null record or one from a non-pointer event there is no pressed object to compare, so
    // hovering alone highlights.
    if (pointer.ObjectStart() == nullptr)
        return result || pointerOver;
    mr::Ref<GameObject> pressed = pointer->get_pressedObject();
    mr::Ref<GameObject> self = get_gameObject();
    // The press began here and the pointer was dragged off: the control drops from Pressed to
    // Highlighted, and returns to Pressed if the pointer comes back still held.
    if (pointerHeld && !pointerOver && SameObject(pressed, self))
        result = true;
    // The button has come up over the control while the record still names it as the pressed
    // object.
    if (!pointerHeld && pointerOver && SameObject(pressed, self))
        result = true;
    // Plain hovering, with nothing pressed.
    if (!pointerHeld && pointerOver && IsNull(pressed))
        result = true;
    return result;
}

// Stores the state without showing it. Held down is tested first, so Pressed wins over
// Highlighted. Disabled is not a result here; RefreshVisualStateNow lays it over the stored state.
void InteractiveControl::RecomputeVisualState(mr::Ref<UiEventRecord> record)
{
    if (IsHeldDown())
        visualState = ControlVisualState::Pressed;
    else if (ShouldHighlight(record))
        visualState = ControlVisualState::Highlighted;
    else
        visualState = ControlVisualState::Normal;
}

// The path of the pointer and focus events. Those handlers set their flag before calling this,
// because the new state is computed from the flags.
void InteractiveControl::RefreshVisualState(mr::Ref<UiEventRecord> record)
{
    if (!IsActive() || !CanInteract())
        return;
    RecomputeVisualState(record);
    RefreshVisualStateNow(false);
}

void InteractiveControl::RefreshVisualStateNow(bool instant)
{
    ControlVisualState state = visualState;
    // Only the local copy changes, so the stored state is still there when the control becomes
    // interactable again. An inactive control is not shown as Disabled.
    if (IsActive() && !CanInteract())
        state = ControlVisualState::Disabled;
    ApplyVisualState(state, instant);
}

// Gathers the colour, sprite and trigger of the state, then uses the one that the transition
// needs. It does not write visualState, so a caller can show a state for a while and go back to
// the stored one later.
void InteractiveControl::ApplyVisualState(ControlVisualState state, bool instant)
{
    Color colour(0.0f, 0.0f, 0.0f, 1.0f);
    // Stays null for Normal, which removes the swapped sprite.
    mr::Ref<Sprite> sprite;
    mr::String trigger = mr::String::Empty();
    switch (state)
    {
    case ControlVisualState::Normal:
        colour = colors.normalColor;
        trigger = animationTriggers->normalTrigger;
        break;
    case ControlVisualState::Highlighted:
        colour = colors.highlightedColor;
        sprite = spriteState.highlightedSprite;
        trigger = animationTriggers->highlightedTrigger;
        break;
    case ControlVisualState::Pressed:
        colour = colors.pressedColor;
        sprite = spriteState.pressedSprite;
        trigger = animationTriggers->pressedTrigger;
        break;
    case ControlVisualState::Disabled:
        colour = colors.disabledColor;
        sprite = spriteState.disabledSprite;
        trigger = animationTriggers->disabledTrigger;
        break;
    default:
        break;
    }
    // The object can be active while this component is disabled, so this check is looser than
    // IsActive.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (transition)
    {
    case ControlTransition::TintColour:
    {
        // The scale multiplies alpha as well and nothing is clamped here: a grey of 0.5 with a
        // scale of 2 becomes 1.0, and an alpha of 1 becomes 2.
        const float k = colors.colorScale;
        TweenTargetColour(Color(colour.r * k, colour.g * k, colour.b * k, colour.a * k), instant);
        break;
    }
    case ControlTransition::SwapSprite:
        SwapTargetSprite(sprite);
        break;
    case ControlTransition::PlayTrigger:
        FireAnimationTrigger(trigger);
        break;
    default:
        break;
    }
}

// Clears the pointer and focus flags and puts the target back to a neutral look, whatever the
// stored state was. visualState itself is not touched; OnEnable sets it again.
void InteractiveControl::ResetVisualStateInstantly()
{
    mr::String trigger = animationTriggers->normalTrigger;
    pointerOver = false;
    pointerHeld = false;
    focused = false;
    switch (transition)
    {
    case ControlTransition::TintColour:
        TweenTargetColour(Color(1.0f, 1.0f, 1.0f, 1.0f), true);
        break;
    case ControlTransition::SwapSprite:
        SwapTargetSprite(nullptr);
        break;
    case ControlTransition::PlayTrigger:
        FireAnimationTrigger(trigger);
        break;
    default:
        break;
    }
}

// An instant change is a fade of zero duration. colorScale is not applied here, so callers pass
// the final colour.
void InteractiveControl::TweenTargetColour(Color colour, bool instant)
{
    if (IsNull(visualTarget))
        return;
    visualTarget->FadeColor(colour, instant ? 0.0f : colors.fadeDuration, true, true);
}

void InteractiveControl::SwapTargetSprite(mr::Ref<Sprite> sprite)
{
    mr::Ref<SpriteGraphic> target = get_spriteTarget();
    if (IsNull(target))
        return;
    target->set_swapSprite(sprite);
}

// The transition is checked again because this method can also be called apart from the transition
// switches.
void InteractiveControl::FireAnimationTrigger(mr::String name)
{
    if (transition != ControlTransition::PlayTrigger)
        return;
    mr::Ref<Animator> animator = get_animatorComponent();
    if (IsNull(animator) || !animator->get_isActiveAndEnabled() || !animator->get_hasBoundPlayables() || mr::String::IsNullOrEmpty(name))
        return;
    // A trigger stays set until the animator consumes it. All four are reset first, so one left
    // from an earlier state cannot fire after the new one.
    animator->ResetTrigger(animationTriggers->normalTrigger);
    animator->ResetTrigger(animationTriggers->pressedTrigger);
    animator->ResetTrigger(animationTriggers->highlightedTrigger);
    animator->ResetTrigger(animationTriggers->disabledTrigger);
    animator->SetTrigger(name);
}

// Only the Left button counts, both here and on release, so another button cannot end a Left
// press.
void InteractiveControl::OnPointerPressed(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left)
        return;
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    // A control with NoNavigation can be pressed but does not take the selection.
    if (CanInteract() && navigation.mode != NavigationMode::NoNavigation && hub.ObjectStart() != nullptr)
        hub->SelectObject(get_gameObject(), record);
    // Set even when the control cannot interact; RefreshVisualState then leaves the stored state
    // alone.
    pointerHeld = true;
    RefreshVisualState(record);
}

void InteractiveControl::OnPointerReleased(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left)
        return;
    pointerHeld = false;
    RefreshVisualState(record);
}

void InteractiveControl::OnPointerEntered(mr::Ref<PointerEventRecord> record)
{
    pointerOver = true;
    RefreshVisualState(record);
}

void InteractiveControl::OnPointerExited(mr::Ref<PointerEventRecord> record)
{
    pointerOver = false;
    RefreshVisualState(record);
}

void InteractiveControl::OnSelected(mr::Ref<UiEventRecord> record)
{
    focused = true;
    RefreshVisualState(record);
}

void InteractiveControl::OnDeselected(mr::Ref<UiEventRecord> record)
{
    focused = false;
    RefreshVisualState(record);
}

// Turns a move event into a neighbour lookup on one side. The lookups are virtual, so a derived
// control can replace one direction without changing this method.
void InteractiveControl::OnMoved(mr::Ref<AxisEventRecord> record)
{
    switch (record->direction)
    {
    case NavigationDirection::Left:
        MoveFocusTo(record, FindNeighbourLeft());
        break;
    case NavigationDirection::Up:
        MoveFocusTo(record, FindNeighbourUp());
        break;
    case NavigationDirection::Right:
        MoveFocusTo(record, FindNeighbourRight());
        break;
    case NavigationDirection::Down:
        MoveFocusTo(record, FindNeighbourDown());
        break;
    default:
        break;
    }
}

// Explicit neighbours come straight from the navigation settings, so null and inactive targets are
// rejected here. The move is made through the record, not by calling the target's Focus.
void InteractiveControl::MoveFocusTo(mr::Ref<AxisEventRecord> record, mr::Ref<InteractiveControl> target)
{
    if (IsNull(target) || !target->IsActive())
        return;
    record->set_selectedObject(target->get_gameObject());
}

namespace
{
// Treats the mode as bit flags: bit 1 allows left and right, bit 2 allows up and down. A mode with
// value 3 passes both tests, and one with value 2 searches only vertically.
bool HasBit(NavigationMode mode, int32_t bit)
{
    return (static_cast<int32_t>(mode) & bit) != 0;
}
} // namespace

// ExplicitNavigation is tested first and returns its configured neighbour, even null, without
// falling back to a search. Otherwise the control's own left axis is turned into world space: a
// control rotated by 90 degrees about z searches along (0, -1, 0).
mr::Ref<InteractiveControl> InteractiveControl::FindNeighbourLeft()
{
    if (navigation.mode == NavigationMode::ExplicitNavigation)
        return navigation.selectOnLeft;
    return HasBit(navigation.mode, 1) ? FindNeighbourInDirection(get_transform()->get_rotation() * Vector3(-1.0f, 0.0f, 0.0f)) : nullptr;
}

mr::Ref<InteractiveControl> InteractiveControl::FindNeighbourRight()
{
    if (navigation.mode == NavigationMode::ExplicitNavigation)
        return navigation.selectOnRight;
    return HasBit(navigation.mode, 1) ? FindNeighbourInDirection(get_transform()->get_rotation() * Vector3(1.0f, 0.0f, 0.0f)) : nullptr;
}

mr::Ref<InteractiveControl> InteractiveControl::FindNeighbourUp()
{
    if (navigation.mode == NavigationMode::ExplicitNavigation)
        return navigation.selectOnUp;
    return HasBit(navigation.mode, 2) ? FindNeighbourInDirection(get_transform()->get_rotation() * Vector3(0.0f, 1.0f, 0.0f)) : nullptr;
}

mr::Ref<InteractiveControl> InteractiveControl::FindNeighbourDown()
{
    if (navigation.mode == NavigationMode::ExplicitNavigation)
        return navigation.selectOnDown;
    return HasBit(navigation.mode, 2) ? FindNeighbourInDirection(get_transform()->get_rotation() * Vector3(0.0f, -1.0f, 0.0f)) : nullptr;
}

// Gives the point, in the rectangle's local space, where a line from its centre in the given
// direction meets the border. Without a rectangle it is the local origin.
Vector3 InteractiveControl::EdgePointInDirection(mr::Ref<RectTransform> rect, Vector2 direction)
{
    if (rect.ObjectStart() == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    // Dividing by the larger component puts the direction on the border of the square from -1 to
    // 1. For a 200 by 100 rectangle centred on 0, (0.6, 0.8) becomes (0.75, 1) and the point is
    // (75, 50). A nearly zero direction is left as it is, which avoids dividing by zero.
    if (direction.x * direction.x + direction.y * direction.y >= 1e-10f)
    {
        const float larger = std::max(std::fabs(direction.x), std::fabs(direction.y));
        direction = Vector2(direction.x / larger, direction.y / larger);
    }
    const Rect r = rect->get_rect();
    const float cx = r.m_XMin + r.m_Width * 0.5f;
    const float cy = r.m_YMin + r.m_Height * 0.5f;
    return Vector3(cx + r.m_Width * direction.x * 0.5f, cy + r.m_Height * direction.y * 0.5f, 0.0f);
}

// Scans every enabled control and returns the one with the best mix of closeness and alignment, or
// null when none lies ahead. Distances run in world space from the edge of this control to the
// centre of each candidate.
mr::Ref<InteractiveControl> InteractiveControl::FindNeighbourInDirection(Vector3 direction)
{
    const Vector3 dir = direction.get_normalized();
    mr::Ref<Transform> own = get_transform();
    // The edge point is computed in local space, so the world direction is first rotated back by
    // this control's rotation.
    const Vector3 localDir = Quaternion::Inverse(own->get_rotation()) * dir;
    const mr::Ref<RectTransform> ownRect = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(own.ObjectStart()));
    const Vector3 origin = own->TransformPoint(EdgePointInDirection(ownRect, Vector2(localDir.x, localDir.y)));
    mr::Ref<InteractiveControl> best;
    float bestScore = -std::numeric_limits<float>::infinity();
    mr::Ref<ControlList> controls = S().activeControls;
    for (int32_t i = 0; i < controls->get_Count(); ++i)
    {
        mr::Ref<InteractiveControl> c = controls->get_Item(i);
        // Skips this control itself, destroyed ones, those that cannot interact and those that
        // opted out of navigation.
        if (c.ObjectStart() == this || IsNull(c) || !c->CanInteract() || c->navigation.mode == NavigationMode::NoNavigation)
            continue;
        mr::Ref<Transform> t = c->get_transform();
        Vector3 centre(0.0f, 0.0f, 0.0f);
        if (mr::Ref<RectTransform> rect = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(t.ObjectStart())); rect.ObjectStart() != nullptr)
        {
            const Rect r = rect->get_rect();
            centre = Vector3(r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0.0f);
        }
        const Vector3 v = t->TransformPoint(centre) - origin;
        const float d = Vector3::Dot(dir, v);
        // Drops candidates behind or exactly sideways. It also drops one whose centre is at the
        // origin point, so the division below never has a zero divisor.
        if (d <= 0.0f)
            continue;
        // Equals the cosine of the angle off the direction divided by the distance. A centre
        // straight ahead at (100, 0) scores 100 / 10000 = 0.01, while (60, 60) is nearer but
        // scores 60 / 7200, about 0.0083, and loses.
        const float score = d / v.get_sqrMagnitude();
        // Strictly greater, so on a tie the control that was enabled first wins.
        if (score > bestScore)
        {
            best = c;
            bestScore = score;
        }
    }
    return best;
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::ControlVisualState, c)
{
    using S = OndrelEngine::UI::ControlVisualState;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ControlVisualState");
    c.Value("Normal", S::Normal).Value("Highlighted", S::Highlighted).Value("Pressed", S::Pressed).Value("Disabled", S::Disabled);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::ControlTransition, c)
{
    using T = OndrelEngine::UI::ControlTransition;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ControlTransition");
    c.Value("NoTransition", T::NoTransition).Value("TintColour", T::TintColour).Value("SwapSprite", T::SwapSprite).Value("PlayTrigger", T::PlayTrigger);
}

MR_DESCRIBE_VALUE(OndrelEngine::UI::ControlSprites, c)
{
    using OndrelEngine::UI::ControlSprites;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ControlSprites").Serializable();
    MR_FIELD(c, highlightedSprite, mr::Private);
    MR_FIELD(c, pressedSprite, mr::Private);
    MR_FIELD(c, disabledSprite, mr::Private);
    MR_PROPERTY(c, highlightedSprite);
    MR_PROPERTY(c, pressedSprite);
    MR_PROPERTY(c, disabledSprite);
    // Equals has two overloads; the cast selects the one that takes an object.
    c.Method<static_cast<bool (ControlSprites::*)(mr::Ref<mr::Object>) const>(&ControlSprites::Equals)>("Equals", mr::Public);
}

// Describes the class for the managed runtime. Members are bound by name, so renaming a field or
// method means changing its entry here too.
MR_DESCRIBE(OndrelEngine::UI::InteractiveControl, c)
{
    using OndrelEngine::SerializeField;
    using OndrelEngine::UI::InteractiveControl;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "InteractiveControl")
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, navigation, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, transition, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, colors, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, spriteState, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, animationTriggers, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, interactionEnabled, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, visualTarget, mr::Private).Attr<SerializeField>();
    // From here on the instance fields are runtime state and carry no SerializeField, unlike the
    // settings above.
    MR_FIELD(c, canvasGroupsAllow, mr::Private);
    MR_FIELD(c, visualState, mr::Private);
    MR_FIELD(c, pointerOver, mr::Private);
    MR_FIELD(c, pointerHeld, mr::Private);
    MR_FIELD(c, focused, mr::Private);
    MR_FIELD(c, canvasGroupScratch, mr::Private);
    MR_STATIC_FIELD(c, activeControls, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnCanvasGroupChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, CanInteract, mr::Public).Virtual();
    MR_METHOD(c, ResetVisualStateInstantly, mr::Protected).Virtual();
    MR_METHOD(c, ApplyVisualState, mr::Protected).Virtual();
    MR_METHOD(c, FindNeighbourLeft, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourRight, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourUp, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourDown, mr::Public).Virtual();
    MR_METHOD(c, OnMoved, mr::Public).Virtual();
    MR_METHOD(c, OnPointerPressed, mr::Public).Virtual();
    MR_METHOD(c, OnPointerReleased, mr::Public).Virtual();
    MR_METHOD(c, OnPointerEntered, mr::Public).Virtual();
    MR_METHOD(c, OnPointerExited, mr::Public).Virtual();
    MR_METHOD(c, OnSelected, mr::Public).Virtual();
    MR_METHOD(c, OnDeselected, mr::Public).Virtual();
    MR_METHOD(c, Focus, mr::Public).Virtual();
    MR_PROPERTY(c, navigation);
    MR_PROPERTY(c, transition);
    MR_PROPERTY(c, colors);
    MR_PROPERTY(c, spriteState);
    MR_PROPERTY(c, animationTriggers);
    MR_PROPERTY(c, visualTarget);
    MR_PROPERTY(c, interactionEnabled);
    MR_PROPERTY(c, pointerOver);
    MR_PROPERTY(c, pointerHeld);
    MR_PROPERTY(c, focused);
    MR_PROPERTY(c, spriteTarget);
    MR_PROPERTY_GET(c, animatorComponent);
    MR_PROPERTY_GET(c, visualState);
    MR_STATIC_METHOD(c, GetActiveControls, mr::Public);
    MR_METHOD(c, OnPropertyChanged, mr::Private);
    // Both IsHeldDown overloads are registered under the same name, so each needs a cast to pick
    // its signature.
    c.Method<static_cast<bool (InteractiveControl::*)()>(&InteractiveControl::IsHeldDown)>("IsHeldDown", mr::Protected);
    c.Method<static_cast<bool (InteractiveControl::*)(mr::Ref<OndrelEngine::UI::UiEventRecord>)>(&InteractiveControl::IsHeldDown)>(
        "IsHeldDown", mr::Protected);
    MR_METHOD(c, ShouldHighlight, mr::Private);
    MR_METHOD(c, RecomputeVisualState, mr::Protected);
    MR_METHOD(c, RefreshVisualState, mr::Private);
    MR_METHOD(c, RefreshVisualStateNow, mr::Private);
    MR_METHOD(c, TweenTargetColour, mr::Private);
    MR_METHOD(c, SwapTargetSprite, mr::Private);
    MR_METHOD(c, FireAnimationTrigger, mr::Private);
    MR_METHOD(c, FindNeighbourInDirection, mr::Public);
    MR_STATIC_METHOD(c, EdgePointInDirection, mr::Private);
    MR_STATIC_METHOD(c, MoveFocusTo, mr::Private);
}
