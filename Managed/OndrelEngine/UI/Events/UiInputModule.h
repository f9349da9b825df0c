// OndrelEngine.UI.UiInputModule: the base of input modules, which turn raw input into UI events.
// The hub ticks every module, activates one and lets it process once per frame. Game-side input
// layers derive their own module from it and use the hub, the records and the dispatch. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"

namespace OndrelEngine::UI
{
class UiEventSystem;
class UiInputSource;

class UiInputModule : public UiComponent
{
    MR_CLASS(UiInputModule, UiComponent)
public:
    mr::Ref<RaycastResultList> raycastHitCache; // filled by the hub's raycast and cleared after use
    mr::Ref<AxisEventRecord> axisRecordCache;
    mr::Ref<UiEventSystem> hub;
    mr::Ref<UiEventRecord> baseRecordCache;
    mr::Ref<UiInputSource> inputOverride; // used instead of the default source when set
    mr::Ref<UiInputSource> defaultInput;

    void ctor();

    virtual void Process() = 0;
    // The module's shared axis record, its used flag cleared.
    virtual mr::Ref<AxisEventRecord> GetAxisRecord(float x, float y, float deadZone);
    // The module's shared base record, its used flag cleared.
    virtual mr::Ref<UiEventRecord> GetBaseRecord();
    virtual bool IsPointerOverUi(int32_t pointerId) { return false; }
    virtual bool ShouldActivate() { return get_isActiveAndEnabled(); }
    virtual void Deactivate() {}
    virtual void Activate() {}
    virtual void UpdateModule() {}
    virtual bool IsSupported() { return true; }

    void OnEnable() override;
    void OnDisable() override;

    // The override when set; otherwise the first component of exactly the class UiInputSource,
    // added when there is none.
    mr::Ref<UiInputSource> get_InputSource();
    mr::Ref<UiInputSource> get_InputOverride() { return inputOverride; }
    void set_InputOverride(mr::Ref<UiInputSource> value) { inputOverride = value; }
    mr::Ref<UiEventSystem> get_Hub() { return hub; }

    // The first hit whose object exists; an all-zero record when none does.
    static RaycastResultRecord FindFirstHit(mr::Ref<RaycastResultList> hits);
    static NavigationDirection DirectionOf(float x, float y, float deadZone);
    static NavigationDirection DirectionOf(float x, float y) { return DirectionOf(x, y, 0.6f); }
    static mr::Ref<GameObject> FindCommonAncestor(mr::Ref<GameObject> a, mr::Ref<GameObject> b);
    // Exit events from the old target up to the common ancestor, enter events from the new one.
    void UpdateHoverTarget(mr::Ref<PointerEventRecord> record, mr::Ref<GameObject> newTarget);
};
} // namespace OndrelEngine::UI
