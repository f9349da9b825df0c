// OndrelEngine.UI.SliderControl: an interactive control holding a value between a minimum and a
// maximum, optionally whole numbers. It shows the value by the anchors of a fill bar inside its
// container (or the fill fraction of a filled sprite graphic) and of a handle inside its own
// container; the value follows a pointer pressed and dragged over it, steps with navigation moves
// along its axis and is reported through valueChanged. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"

namespace OndrelEngine::UI
{
class SpriteGraphic;

enum class SliderDirection : int32_t
{
    IncreasesRight = 0,
    IncreasesLeft = 1,
    IncreasesUp = 2,
    IncreasesDown = 3,
};

// Invoked with the slider's new value.
class SliderValueEvent : public Events::OndrelEvent<float>
{
    MR_CLASS(SliderValueEvent, Events::OndrelEvent<float>)
public:
    void ctor() { Base::ctor(); }
};

class SliderControl : public InteractiveControl, public DragReceiver, public PotentialDragReceiver, public CanvasRebuildElement
{
    MR_CLASS(SliderControl, InteractiveControl)
public:
    // The anchor minimum and maximum, on both axes, of the fill bar and the handle.
    static constexpr int32_t kDrivenAnchors = 3840;

    mr::Ref<RectTransform> fillBar;
    mr::Ref<RectTransform> handle;
    SliderDirection direction;
    float minimum;
    float maximum;
    bool integerSteps;
    float rawValue;
    mr::Ref<SliderValueEvent> valueChanged;
    mr::Ref<SpriteGraphic> fillGraphic;
    mr::Ref<Transform> fillTransform;
    mr::Ref<RectTransform> fillContainer;
    mr::Ref<Transform> handleTransform;
    mr::Ref<RectTransform> handleContainer;
    Vector2 grabOffset;
    int32_t drivenProperties; // what the slider drives now (the engine keeps no tracker here)

    void ctor()
    {
        maximum = 1.0f;
        valueChanged = mr::New<SliderValueEvent>();
        Base::ctor();
    }

    mr::Ref<RectTransform> get_fillBar() { return fillBar; }
    void set_fillBar(mr::Ref<RectTransform> value);
    mr::Ref<RectTransform> get_handle() { return handle; }
    void set_handle(mr::Ref<RectTransform> value);
    SliderDirection get_direction() { return direction; }
    void set_direction(SliderDirection value);
    float get_minimum() { return minimum; }
    // A value that is not a number is refused; otherwise the value is clamped again (and sent).
    void set_minimum(float value);
    float get_maximum() { return maximum; }
    void set_maximum(float value);
    bool get_integerSteps() { return integerSteps; }
    void set_integerSteps(bool value);
    mr::Ref<SliderValueEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(mr::Ref<SliderValueEvent> value) { valueChanged = value; }
    // 1 for whole numbers, else a tenth of the range.
    float get_StepSize() { return integerSteps ? 1.0f : (maximum - minimum) * 0.1f; }
    float get_NormalizedValue();
    void set_NormalizedValue(float value);

    // Virtual operations after those of InteractiveControl.
    virtual float get_Value();
    virtual void set_Value(float value) { SetValue(value, true); }
    // Clamped (and rounded) input, stored and shown when it differs, sent with notify. A value
    // that is not a number is refused: nothing is stored or sent.
    virtual void SetValue(float input, bool notify);

    void SetDirectionAndFlip(SliderDirection value, bool flipLayout);
    float ClampToRange(float value);
    void RefreshReferences();
    void RefreshVisuals();
    bool CanDrag(mr::Ref<PointerEventRecord> record);
    void DragTo(mr::Ref<PointerEventRecord> record, mr::Ref<Camera> camera);
    int32_t get_Axis() { return IsVertical() ? 1 : 0; }
    bool IsVertical() { return direction == SliderDirection::IncreasesUp || direction == SliderDirection::IncreasesDown; }
    bool IsReversed() { return direction == SliderDirection::IncreasesLeft || direction == SliderDirection::IncreasesDown; }

    // Engine messages.
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnDidApplyAnimationProperties() override;

    void OnPointerPressed(mr::Ref<PointerEventRecord> record) override;
    void OnMoved(mr::Ref<AxisEventRecord> record) override;
    void OnPotentialDrag(mr::Ref<PointerEventRecord> record) override;
    void OnDragged(mr::Ref<PointerEventRecord> record) override;
    mr::Ref<InteractiveControl> FindNeighbourLeft() override;
    mr::Ref<InteractiveControl> FindNeighbourRight() override;
    mr::Ref<InteractiveControl> FindNeighbourUp() override;
    mr::Ref<InteractiveControl> FindNeighbourDown() override;

    // Rebuild element: nothing to rebuild.
    void RunRebuildPhase(CanvasRebuildPhase) override {}
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    mr::Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }
};
} // namespace OndrelEngine::UI
