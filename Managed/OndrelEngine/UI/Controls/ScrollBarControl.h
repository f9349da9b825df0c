// OndrelEngine.UI.ScrollBarControl: an interactive control showing a value in [0, 1] as the place of
// a handle inside its container, the handle's length a fraction of the container. The user drags
// the handle, holds the pointer beside it to page towards the pointer (one handle length per
// rendered frame) or moves it with navigation moves along its axis. The scroll view drives two of
// them and listens to their value events. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"

namespace OndrelEngine::UI
{
enum class ScrollBarDirection : int32_t
{
    IncreasesRight = 0,
    IncreasesLeft = 1,
    IncreasesUp = 2,
    IncreasesDown = 3,
};

// Invoked with the scroll bar's stepped value.
class ScrollBarValueEvent : public Events::OndrelEvent<float>
{
    MR_CLASS(ScrollBarValueEvent, Events::OndrelEvent<float>)
public:
    void ctor() { Base::ctor(); }
};

class ScrollBarControl;

// The paging routine of a press beside the handle: once per rendered frame, one handle length
// towards the pointer of the press, until the press ends or a drag begins.
class ScrollBarRepeat : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(ScrollBarRepeat, mr::Object)
public:
    mr::Ref<ScrollBarControl> bar;
    mr::Ref<PointerEventRecord> record;
    mr::Ref<mr::Object> current;

    void ctor(mr::Ref<ScrollBarControl> owner, mr::Ref<PointerEventRecord> press)
    {
        Base::ctor();
        bar = owner;
        record = press;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return current; }
    void Reset() override { mr::Throw<System::NotSupportedException>(mr::String::FromUtf8("A scroll bar's paging cannot be restarted.")); }
};

class ScrollBarControl : public InteractiveControl,
                         public CanvasRebuildElement,
                         public PotentialDragReceiver,
                         public DragStartReceiver,
                         public DragReceiver
{
    MR_CLASS(ScrollBarControl, InteractiveControl)
public:
    static constexpr int32_t kDrivenAnchors = 3840;

    mr::Ref<RectTransform> thumbRect;
    ScrollBarDirection growDirection;
    float rawValue;
    float thumbFraction;
    int32_t stepCount;
    mr::Ref<ScrollBarValueEvent> valueChanged;
    mr::Ref<RectTransform> trackRect;
    Vector2 dragOffset;
    int32_t drivenProperties;
    mr::Ref<Coroutine> repeatRoutine;
    bool pressedBesideHandle;

    void ctor()
    {
        thumbFraction = 0.2f;
        valueChanged = mr::New<ScrollBarValueEvent>();
        Base::ctor();
    }

    mr::Ref<RectTransform> get_thumbRect() { return thumbRect; }
    void set_thumbRect(mr::Ref<RectTransform> value);
    ScrollBarDirection get_growDirection() { return growDirection; }
    void set_growDirection(ScrollBarDirection value);
    // The stored value, rounded to the nearest of stepCount positions when there are two or more.
    float get_steppedValue();
    void set_steppedValue(float value) { SetValue(value, true); }
    float get_thumbFraction() { return thumbFraction; }
    // Clamped to [0, 1]; a value that is not a number is refused.
    void set_thumbFraction(float value);
    int32_t get_stepCount() { return stepCount; }
    void set_stepCount(int32_t value);
    mr::Ref<ScrollBarValueEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(mr::Ref<ScrollBarValueEvent> value) { valueChanged = value; }
    float get_keyStep() { return stepCount >= 2 ? 1.0f / static_cast<float>(stepCount - 1) : 0.1f; }
    int32_t get_Axis() { return static_cast<int32_t>(growDirection) > 1 ? 1 : 0; }
    bool IsReversed() { return (static_cast<int32_t>(growDirection) | 2) == 3; }

    // Stores the input clamped to [0, 1]; when the stepped reading differs from the previous stored
    // number, places the handle and, with notify, sends the stepped value. A value that is not a
    // number is refused: nothing is stored or sent.
    void SetValue(float input, bool notify);
    void CacheTrack();
    void UpdateHandle();
    bool MayDrag(mr::Ref<PointerEventRecord> record);
    void DragUpdate(mr::Ref<PointerEventRecord> record);
    // One paging step of the press's record; false once the press is over.
    bool PageTowards(mr::Ref<PointerEventRecord> record);

    // Engine messages.
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    void OnMoved(mr::Ref<AxisEventRecord> record) override;
    void OnPointerPressed(mr::Ref<PointerEventRecord> record) override;
    void OnPointerReleased(mr::Ref<PointerEventRecord> record) override;
    mr::Ref<InteractiveControl> FindNeighbourLeft() override;
    mr::Ref<InteractiveControl> FindNeighbourRight() override;
    mr::Ref<InteractiveControl> FindNeighbourUp() override;
    mr::Ref<InteractiveControl> FindNeighbourDown() override;

    // Added operations.
    void OnPotentialDrag(mr::Ref<PointerEventRecord> record) override;
    void OnDragStarted(mr::Ref<PointerEventRecord> record) override;
    void OnDragged(mr::Ref<PointerEventRecord> record) override;
    void RunRebuildPhase(CanvasRebuildPhase) override {}
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    mr::Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }
    virtual void ChangeDirection(ScrollBarDirection value, bool flipLayouts);
};
} // namespace OndrelEngine::UI
