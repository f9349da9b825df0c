// Script classes of the test assembly "UIFixture.dll" for the UI event tests: a raycaster that hits
// named screen rectangles with given depths, sorting data and distances; a scripted input source;
// a receiver of all seventeen event kinds that records what it gets; a component base probe; and
// a gesture-style input module built only on the public module surface (hub, records, dispatch).
#pragma once

#include <functional>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"

namespace UIFixture
{
inline constexpr const char* kAssembly = "UIFixture.dll";
using namespace OndrelEngine::UI;
using OndrelEngine::Camera;
using OndrelEngine::GameObject;
using OndrelEngine::Touch;
using OndrelEngine::Vector2;

// One screen rectangle [xMin, xMax) × [yMin, yMax) and the hit it gives.
struct RectTarget
{
    mr::Ref<GameObject> target;
    float xMin;
    float yMin;
    float xMax;
    float yMax;
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    float distance;
};

class RectRaycaster : public UiRaycaster
{
    MR_CLASS(RectRaycaster, UiRaycaster)
public:
    mr::Ref<System::Collections::Generic::List<RectTarget>> targets;
    mr::Ref<Camera> camera;
    bool hasPriorities; // without it the base's lowest priorities hold
    int32_t sortPriority;
    int32_t renderPriority;

    // Run at the start of every cast (a test destroys things mid-collection).
    static inline std::function<void(RectRaycaster*)> g_OnRaycast;

    void ctor();
    void Add(mr::Ref<GameObject> target, float xMin, float yMin, float xMax, float yMax, int32_t depth = 0, int32_t sortingLayer = 0,
        int32_t sortingOrder = 0, float distance = 0.0f);
    void Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results) override;
    mr::Ref<Camera> get_raycastCamera() override { return camera; }
    int32_t get_sortOrderPriority() override { return hasPriorities ? sortPriority : Base::get_sortOrderPriority(); }
    int32_t get_renderOrderPriority() override { return hasPriorities ? renderPriority : Base::get_renderOrderPriority(); }
};

// Input as a test scripts it, frame by frame. Mouse buttons are bit masks (bit 0 left).
class ScriptedInput : public UiInputSource
{
    MR_CLASS(ScriptedInput, UiInputSource)
public:
    mr::Ref<System::Collections::Generic::List<Touch>> touches;
    mr::Ref<System::Collections::Generic::List<mr::String>> buttonsDown; // named buttons down this frame
    Vector2 mousePosition;
    Vector2 scroll;
    float horizontal;
    float vertical;
    int32_t mouseDown;
    int32_t mouseUp;
    int32_t mouseHeld;
    bool mousePresent;
    bool touchSupported;

    void ctor();
    // A touch of this frame.
    void AddTouch(int32_t fingerId, float x, float y, int32_t phase, int32_t type = 0);
    // Forgets the touches and the one-frame transitions (down, up, named buttons) of a frame.
    void NextFrame();

    bool IsMousePresent() override { return mousePresent; }
    bool IsMouseButtonPressedThisFrame(int32_t button) override { return (mouseDown >> button & 1) != 0; }
    bool IsMouseButtonReleasedThisFrame(int32_t button) override { return (mouseUp >> button & 1) != 0; }
    bool IsMouseButtonHeld(int32_t button) override { return (mouseHeld >> button & 1) != 0; }
    Vector2 MousePosition() override { return mousePosition; }
    Vector2 MouseScroll() override { return scroll; }
    bool IsTouchSupported() override { return touchSupported; }
    int32_t TouchCount() override { return touches->get_Count(); }
    Touch TouchAt(int32_t index) override { return touches->get_Item(index); }
    float RawAxis(mr::String axisName) override;
    bool IsButtonPressedThisFrame(mr::String buttonName) override;
};

// Receives every kind and records "<operation>:<object>" (the click also "#<click count>").
class EventRecorder : public OndrelEngine::MonoBehaviour,
                      public PointerEnterReceiver,
                      public PointerExitReceiver,
                      public PointerPressReceiver,
                      public PointerReleaseReceiver,
                      public PointerClickReceiver,
                      public PotentialDragReceiver,
                      public DragStartReceiver,
                      public DragReceiver,
                      public DragEndReceiver,
                      public DropReceiver,
                      public ScrollReceiver,
                      public SelectedUpdateReceiver,
                      public SelectReceiver,
                      public DeselectReceiver,
                      public MoveReceiver,
                      public SubmitReceiver,
                      public CancelReceiver
{
    MR_CLASS(EventRecorder, OndrelEngine::MonoBehaviour)
public:
    // Throws InvalidOperationException from the operation of this name (after recording).
    static inline std::string g_ThrowOn;
    // Runs after each record (a test dispatches or selects from inside a receiver).
    static inline std::function<void(const std::string& operation, EventRecorder* self, mr::Ref<UiEventRecord> record)> g_Hook;

    void ctor() { Base::ctor(); }
    void OnPointerEntered(mr::Ref<PointerEventRecord> record) override { Note("OnPointerEntered", record); }
    void OnPointerExited(mr::Ref<PointerEventRecord> record) override { Note("OnPointerExited", record); }
    void OnPointerPressed(mr::Ref<PointerEventRecord> record) override { Note("OnPointerPressed", record); }
    void OnPointerReleased(mr::Ref<PointerEventRecord> record) override { Note("OnPointerReleased", record); }
    void OnPointerClicked(mr::Ref<PointerEventRecord> record) override;
    void OnPotentialDrag(mr::Ref<PointerEventRecord> record) override { Note("OnPotentialDrag", record); }
    void OnDragStarted(mr::Ref<PointerEventRecord> record) override { Note("OnDragStarted", record); }
    void OnDragged(mr::Ref<PointerEventRecord> record) override { Note("OnDragged", record); }
    void OnDragEnded(mr::Ref<PointerEventRecord> record) override { Note("OnDragEnded", record); }
    void OnDropped(mr::Ref<PointerEventRecord> record) override { Note("OnDropped", record); }
    void OnScrolled(mr::Ref<PointerEventRecord> record) override { Note("OnScrolled", record); }
    void OnSelectedUpdate(mr::Ref<UiEventRecord> record) override { Note("OnSelectedUpdate", record); }
    void OnSelected(mr::Ref<UiEventRecord> record) override { Note("OnSelected", record); }
    void OnDeselected(mr::Ref<UiEventRecord> record) override { Note("OnDeselected", record); }
    void OnMoved(mr::Ref<AxisEventRecord> record) override;
    void OnSubmitted(mr::Ref<UiEventRecord> record) override { Note("OnSubmitted", record); }
    void OnCancelled(mr::Ref<UiEventRecord> record) override { Note("OnCancelled", record); }

private:
    void Note(const char* operation, mr::Ref<UiEventRecord> record, const std::string& suffix = std::string());
};

// Receives only clicks and counts them, recording nothing (for the dispatch benchmark).
class ClickCounter : public OndrelEngine::MonoBehaviour, public PointerClickReceiver
{
    MR_CLASS(ClickCounter, OndrelEngine::MonoBehaviour)
public:
    static inline int64_t s_Clicks = 0;
    void ctor() { Base::ctor(); }
    void OnPointerClicked(mr::Ref<PointerEventRecord>) override { ++s_Clicks; }
};

// Receives only clicks, recording "ClickOnly:<object>".
class ClickOnly : public OndrelEngine::MonoBehaviour, public PointerClickReceiver
{
    MR_CLASS(ClickOnly, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnPointerClicked(mr::Ref<PointerEventRecord> record) override;
};

// Receives press, release and click (not drag), recording "PressOnly.<operation>:<object>".
class PressOnly : public OndrelEngine::MonoBehaviour, public PointerPressReceiver, public PointerReleaseReceiver, public PointerClickReceiver
{
    MR_CLASS(PressOnly, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnPointerPressed(mr::Ref<PointerEventRecord>) override { Note("OnPointerPressed"); }
    void OnPointerReleased(mr::Ref<PointerEventRecord>) override { Note("OnPointerReleased"); }
    void OnPointerClicked(mr::Ref<PointerEventRecord>) override { Note("OnPointerClicked"); }

private:
    void Note(const char* operation);
};

// Overrides two of the base's handlers and records them as "HandlerProbe.<handler>".
class HandlerProbe : public UiComponent
{
    MR_CLASS(HandlerProbe, UiComponent)
public:
    void ctor() { Base::ctor(); }
    void OnEnable() override;
    void OnCanvasGroupChanged() override;
};

// Records "<name>.<step>" for the hub's calls (UpdateModule, Activate, Deactivate, Process), with
// switches for whether it is supported and wants activation, and one that disables it in UpdateModule.
class ProbeModule : public UiInputModule
{
    MR_CLASS(ProbeModule, UiInputModule)
public:
    mr::String label;
    bool supported;
    bool wantsActivation;
    bool disableOnUpdate;

    void ctor();
    void UpdateModule() override;
    bool IsSupported() override { return supported; }
    bool ShouldActivate() override { return Base::ShouldActivate() && wantsActivation; }
    void Activate() override;
    void Deactivate() override;
    void Process() override;
};

// A gesture-style module such as a game-side touch layer builds: one record per tap, pressed on
// a touch's start and released (with click and exit) at its end, through the hub and the dispatch.
class GestureTapModule : public UiInputModule
{
    MR_CLASS(GestureTapModule, UiInputModule)
public:
    mr::Ref<PointerEventRecord> tap;

    void ctor() { Base::ctor(); }
    bool IsSupported() override { return true; }
    bool ShouldActivate() override { return Base::ShouldActivate() && get_InputSource()->TouchCount() > 0; }
    void Process() override;
};
} // namespace UIFixture
