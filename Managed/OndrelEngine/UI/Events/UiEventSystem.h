// OndrelEngine.UI.UiEventSystem: the event hub. The first enabled hub is the current one; each
// frame it ticks its input modules, chooses the active one and lets it process. It owns the
// selection (deselect and select events on change) and orders the hits of every enabled raycaster.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace OndrelEngine::UI
{
class UiInputModule;

namespace UiEventSystemText
{
// {0}: the object being selected.
inline constexpr const char* kReentrantSelection = "Attempting to select {0} while already selecting an object.";
inline constexpr const char* kNoModule = "No input module is active";
} // namespace UiEventSystemText

class UiEventSystem : public UiComponent
{
    MR_CLASS(UiEventSystem, UiComponent)
public:
    using HubList = System::Collections::Generic::List<mr::Ref<UiEventSystem>>;
    using ModuleList = System::Collections::Generic::List<mr::Ref<UiInputModule>>;
    using Comparer = System::Comparison<RaycastResultRecord>;

    mr::Ref<ModuleList> inputModules;
    mr::Ref<UiInputModule> activeInputModule;
    mr::Ref<GameObject> initialSelectedObject;
    bool navigationEventsEnabled;
    int32_t dragThresholdPixels;
    mr::Ref<GameObject> selectedObject;
    bool hasApplicationFocus;
    bool isChangingSelection;
    mr::Ref<UiEventRecord> selectionEventRecord;

    struct Statics
    {
        mr::Ref<HubList> activeEventSystems; // every enabled hub; the first is the current one
        mr::Ref<Comparer> raycastComparer;
        // The hit sort's copy of the records, grown to the largest hit count and reused: sorting
        // allocates nothing once warm. Used by one sort at a time (a nested sort takes the list's own).
        mr::Array<RaycastResultRecord> sortItems;
        bool sorting;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    void ctor();

    static mr::Ref<UiEventSystem> get_Current();
    // Moves a listed hub to the front; a hub that is not listed is ignored.
    static void set_Current(mr::Ref<UiEventSystem> hub);

    bool get_navigationEventsEnabled() { return navigationEventsEnabled; }
    void set_navigationEventsEnabled(bool value) { navigationEventsEnabled = value; }
    int32_t get_dragThresholdPixels() { return dragThresholdPixels; }
    void set_dragThresholdPixels(int32_t value) { dragThresholdPixels = value; }
    mr::Ref<GameObject> get_initialSelectedObject() { return initialSelectedObject; }
    void set_initialSelectedObject(mr::Ref<GameObject> value) { initialSelectedObject = value; }
    mr::Ref<UiInputModule> get_activeInputModule() { return activeInputModule; }
    mr::Ref<GameObject> get_selectedObject() { return selectedObject; }
    bool get_hasApplicationFocus() { return hasApplicationFocus; }
    bool get_isChangingSelection() { return isChangingSelection; }

    // The active input modules of this object, in component order.
    void RefreshInputModules();
    void SelectObject(mr::Ref<GameObject> target, mr::Ref<UiEventRecord> record);
    void SelectObject(mr::Ref<GameObject> target);
    // Every enabled raycaster's hits, in the hub's order.
    void CollectRaycastHits(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results);
    bool IsPointerOverUi() { return IsPointerOverUi(-1); }
    bool IsPointerOverUi(int32_t pointerId);
    // Negative when lhs comes first.
    static int32_t CompareRaycastResults(RaycastResultRecord lhs, RaycastResultRecord rhs) { return CompareHits(lhs, rhs); }
    // The same, on references (the sort's form: the records are large).
    static int32_t CompareHits(const RaycastResultRecord& lhs, const RaycastResultRecord& rhs);

    void OnEnable() override;
    void OnDisable() override;
    void Update();
    void OnApplicationFocus(bool hasFocus) { hasApplicationFocus = hasFocus; }
    mr::String ToString() override;

private:
    static void SortRaycastHits(mr::Ref<RaycastResultList> results);
    void SwitchInputModule(mr::Ref<UiInputModule> module);
};
} // namespace OndrelEngine::UI
