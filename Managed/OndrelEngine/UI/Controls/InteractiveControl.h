// OndrelEngine.UI.InteractiveControl: the base of every UI control that reacts to the pointer and
// to focus navigation. From pointer-enter, exit, press, release, select, deselect and move events
// it keeps a visual state (normal, highlighted, pressed, disabled) and shows it on a target
// graphic by a colour cross-fade, a sprite swap or an animator trigger. It is interactable by its
// own flag and the canvas groups above it, and finds the neighbouring control in a direction
// among all enabled controls. ControlSprites holds the sprites of the sprite swap. Main thread.
#pragma once

#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/UI/Controls/ControlNavigation.h"
#include "Managed/OndrelEngine/UI/Core/Tweens.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/ReceiverInterfaces.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"

namespace OndrelEngine::UI
{
class SpriteGraphic;

enum class ControlVisualState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class ControlTransition : int32_t
{
    NoTransition = 0,
    TintColour = 1,
    SwapSprite = 2,
    PlayTrigger = 3,
};

// The sprites a sprite-swap control shows per state; Normal shows the graphic's own sprite.
struct ControlSprites
{
    mr::Ref<Sprite> highlightedSprite;
    mr::Ref<Sprite> pressedSprite;
    mr::Ref<Sprite> disabledSprite;

    mr::Ref<Sprite> get_highlightedSprite() const { return highlightedSprite; }
    void set_highlightedSprite(mr::Ref<Sprite> value) { highlightedSprite = value; }
    mr::Ref<Sprite> get_pressedSprite() const { return pressedSprite; }
    void set_pressedSprite(mr::Ref<Sprite> value) { pressedSprite = value; }
    mr::Ref<Sprite> get_disabledSprite() const { return disabledSprite; }
    void set_disabledSprite(mr::Ref<Sprite> value) { disabledSprite = value; }
    // Engine-object equality of all three (a destroyed sprite equals none).
    bool Equals(const ControlSprites& other) const;
    bool Equals(mr::Ref<mr::Object> other) const;
};

class InteractiveControl : public UiComponent,
                           public MoveReceiver,
                           public PointerPressReceiver,
                           public PointerReleaseReceiver,
                           public PointerEnterReceiver,
                           public PointerExitReceiver,
                           public SelectReceiver,
                           public DeselectReceiver
{
    MR_CLASS(InteractiveControl, UiComponent)
public:
    using ControlList = System::Collections::Generic::List<mr::Ref<InteractiveControl>>;
    using GroupList = System::Collections::Generic::List<mr::Ref<CanvasGroup>>;

    ControlNavigation navigation;
    ControlTransition transition;
    ControlColors colors;
    ControlSprites spriteState;
    mr::Ref<ControlAnimationTriggers> animationTriggers;
    bool interactionEnabled;
    mr::Ref<UiGraphic> visualTarget;
    bool canvasGroupsAllow;
    ControlVisualState visualState; // from pointer and focus; Disabled is shown on top, never stored
    bool pointerOver;
    bool pointerHeld; // the Left button went down on the control and has not come up
    bool focused;
    mr::Ref<GroupList> canvasGroupScratch;

    struct Statics
    {
        mr::Ref<ControlList> activeControls; // enabled controls, in enable order
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    // Engine messages.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
    void OnDidApplyAnimationProperties() override { OnPropertyChanged(); }

    // Virtual operations, in slot order after those of UiComponent.
    virtual bool CanInteract() { return canvasGroupsAllow && interactionEnabled; }
    virtual void ResetVisualStateInstantly();
    virtual void ApplyVisualState(ControlVisualState state, bool instant);
    virtual mr::Ref<InteractiveControl> FindNeighbourLeft();
    virtual mr::Ref<InteractiveControl> FindNeighbourRight();
    virtual mr::Ref<InteractiveControl> FindNeighbourUp();
    virtual mr::Ref<InteractiveControl> FindNeighbourDown();
    void OnMoved(mr::Ref<AxisEventRecord> record) override;
    void OnPointerPressed(mr::Ref<PointerEventRecord> record) override;
    void OnPointerReleased(mr::Ref<PointerEventRecord> record) override;
    void OnPointerEntered(mr::Ref<PointerEventRecord> record) override;
    void OnPointerExited(mr::Ref<PointerEventRecord> record) override;
    void OnSelected(mr::Ref<UiEventRecord> record) override;
    void OnDeselected(mr::Ref<UiEventRecord> record) override;
    // Asks the current event hub to select this control's object.
    virtual void Focus();

    ControlNavigation get_navigation() { return navigation; }
    void set_navigation(ControlNavigation value);
    ControlTransition get_transition() { return transition; }
    void set_transition(ControlTransition value);
    ControlColors get_colors() { return colors; }
    void set_colors(ControlColors value);
    ControlSprites get_spriteState() { return spriteState; }
    void set_spriteState(ControlSprites value);
    mr::Ref<ControlAnimationTriggers> get_animationTriggers() { return animationTriggers; }
    void set_animationTriggers(mr::Ref<ControlAnimationTriggers> value);
    mr::Ref<UiGraphic> get_visualTarget() { return visualTarget; }
    void set_visualTarget(mr::Ref<UiGraphic> value);
    bool get_interactionEnabled() { return interactionEnabled; }
    // False deselects the control when it is selected; true recomputes the state.
    void set_interactionEnabled(bool value);
    bool get_pointerOver() { return pointerOver; }
    void set_pointerOver(bool value) { pointerOver = value; }
    bool get_pointerHeld() { return pointerHeld; }
    void set_pointerHeld(bool value) { pointerHeld = value; }
    bool get_focused() { return focused; }
    void set_focused(bool value) { focused = value; }
    // visualTarget when it is a sprite graphic.
    mr::Ref<SpriteGraphic> get_spriteTarget();
    void set_spriteTarget(mr::Ref<SpriteGraphic> value);
    // Looked up on every read.
    mr::Ref<Animator> get_animatorComponent();
    ControlVisualState get_visualState() { return visualState; }
    // The live list itself, not a copy.
    static mr::Ref<ControlList> GetActiveControls() { return S().activeControls; }

    void OnPropertyChanged() { RefreshVisualStateNow(false); }
    bool IsHeldDown() { return IsActive() && pointerOver && pointerHeld; }
    bool IsHeldDown(mr::Ref<UiEventRecord>) { return IsHeldDown(); }
    bool ShouldHighlight(mr::Ref<UiEventRecord> record);
    void RecomputeVisualState(mr::Ref<UiEventRecord> record);
    void RefreshVisualState(mr::Ref<UiEventRecord> record);
    void RefreshVisualStateNow(bool instant);
    void TweenTargetColour(Color colour, bool instant);
    void SwapTargetSprite(mr::Ref<Sprite> sprite);
    void FireAnimationTrigger(mr::String name);

    mr::Ref<InteractiveControl> FindNeighbourInDirection(Vector3 direction);
    static Vector3 EdgePointInDirection(mr::Ref<RectTransform> rect, Vector2 direction);
    static void MoveFocusTo(mr::Ref<AxisEventRecord> record, mr::Ref<InteractiveControl> target);
};
} // namespace OndrelEngine::UI
