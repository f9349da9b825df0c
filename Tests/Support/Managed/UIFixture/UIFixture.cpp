/*
 * Feeds the UI event system scripted input and hits, and writes down what the system does in
 * return. A test fills the rectangle list and the input fields; an input module then reads the
 * touches, has the hub collect hits from raycasters, and dispatches events to receivers. Receivers
 * and probe modules turn their calls into text lines through ScriptFixture::Record, so a test can
 * compare the order of calls as plain strings. The describe blocks at the end give the managed
 * runtime each type's name, fields, interfaces and methods.
 */
#include "Tests/Support/Managed/UIFixture/UIFixture.h"

#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace UIFixture
{
void RectRaycaster::ctor()
{
    Base::ctor();
    // Add and Raycast both use the list without a null check, so it has to exist once construction
    // ends.
    targets = mr::New<System::Collections::Generic::List<RectTarget>>();
}

void RectRaycaster::Add(mr::Ref<GameObject> target, float xMin, float yMin, float xMax, float yMax, int32_t depth, int32_t sortingLayer,
    int32_t sortingOrder, float distance)
{
    targets->Add(RectTarget{target, xMin, yMin, xMax, yMax, depth, sortingLayer, sortingOrder, distance});
}

// Appends one hit per matching rectangle in the order they were added. Nothing is sorted or
// cleared here, so overlapping rectangles all report, and choosing between them by depth, layer or
// distance is left to the caller.
void RectRaycaster::Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results)
{
    // The hook runs before the position and the list are read, so whatever it destroys, adds or
    // moves already counts in this cast.
    if (g_OnRaycast)
        g_OnRaycast(this);
    const Vector2 p = record->position;
    for (int32_t i = 0; i < targets->get_Count(); ++i)
    {
        RectTarget t = targets->get_Item(i);
        // A target may have been destroyed since it was added, for example by the hook above; its
        // entry stays in the list but gives no hit.
        if (IsNull(t.target))
            continue;
        // The lower edges belong to the rectangle and the upper ones do not, so neighbours never
        // both claim their shared edge: with x ranges 0 to 10 and 10 to 20, a point at x = 10 hits
        // only the second.
        if (!(p.x >= t.xMin && p.x < t.xMax && p.y >= t.yMin && p.y < t.yMax))
            continue;
        RaycastResultRecord hit{};
        hit.hitObject = t.target;
        hit.raycaster = mr::Ref<UiRaycaster>(this);
        hit.distance = t.distance;
        // The index is the size of the shared result list before this hit goes in, so it also
        // counts hits already put there by others: with two present, this one gets 2.
        hit.index = static_cast<float>(results->get_Count());
        hit.depth = t.depth;
        hit.sortingLayer = t.sortingLayer;
        hit.sortingOrder = t.sortingOrder;
        hit.screenPosition = p;
        results->Add(hit);
    }
}

void ScriptedInput::ctor()
{
    Base::ctor();
    touches = mr::New<System::Collections::Generic::List<Touch>>();
    buttonsDown = mr::New<System::Collections::Generic::List<mr::String>>();
    // Touch is reported as supported unless a test clears the field after construction.
    touchSupported = true;
}

// Phase and type arrive as plain integers and are cast unchecked, so the caller must pass valid
// enum values. Each call adds an entry, even for a finger id that is already in the list.
void ScriptedInput::AddTouch(int32_t fingerId, float x, float y, int32_t phase, int32_t type)
{
    Touch touch{};
    touch.m_FingerId = fingerId;
    touch.m_Position = Vector2(x, y);
    touch.m_Phase = static_cast<OndrelEngine::TouchPhase>(phase);
    touch.m_Type = static_cast<OndrelEngine::TouchType>(type);
    touches->Add(touch);
}

// Only the state of a single frame is dropped. The held mask, mouse position and both axes stay as
// set: after mouseDown = 1 and mouseHeld = 1, the next frame still sees the left button held but
// no longer newly pressed.
void ScriptedInput::NextFrame()
{
    touches->Clear();
    buttonsDown->Clear();
    mouseDown = 0;
    mouseUp = 0;
    scroll = Vector2(0.0f, 0.0f);
}

float ScriptedInput::RawAxis(mr::String axisName)
{
    const std::string name = axisName.ToUtf8();
    // Names are matched exactly, including case; an axis other than these two reads as zero.
    return name == "Horizontal" ? horizontal : (name == "Vertical" ? vertical : 0.0f);
}

bool ScriptedInput::IsButtonPressedThisFrame(mr::String buttonName)
{
    const std::string name = buttonName.ToUtf8();
    for (int32_t i = 0; i < buttonsDown->get_Count(); ++i)
        if (buttonsDown->get_Item(i).ToUtf8() == name)
            return true;
    return false;
}

// The order matters: the line is recorded first, then the hook runs, then the exception is thrown.
// A failing operation therefore still shows in the record, and events that the hook dispatches are
// recorded after the one that caused them. A second click on an object named "Ok" gives
// "OnPointerClicked:Ok#2".
void EventRecorder::Note(const char* operation, mr::Ref<UiEventRecord> record, const std::string& suffix)
{
    ScriptFixture::Record((std::string(operation) + ":" + get_gameObject()->get_name().ToUtf8() + suffix).c_str());
    if (g_Hook)
        g_Hook(operation, this, record);
    // Compared by text, and only after the hook, so a hook can still switch the failure on or off
    // for the current call.
    if (g_ThrowOn == operation)
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8((std::string(operation) + " failed").c_str()));
}

void EventRecorder::OnPointerClicked(mr::Ref<PointerEventRecord> record)
{
    Note("OnPointerClicked", record, "#" + std::to_string(record->clickCount));
}

void EventRecorder::OnMoved(mr::Ref<AxisEventRecord> record)
{
    // Indexed by the numeric value of the direction, so the order must follow the enum and the
    // value must lie between 0 and 4; 2 gives "#Right".
    static const char* const kDirections[] = {"Left", "Up", "Right", "Down", "None"};
    Note("OnMoved", record, "#" + std::string(kDirections[static_cast<int>(record->direction)]));
}

void ClickOnly::OnPointerClicked(mr::Ref<PointerEventRecord>)
{
    ScriptFixture::Record(("ClickOnly:" + get_gameObject()->get_name().ToUtf8()).c_str());
}

void PressOnly::Note(const char* operation)
{
    ScriptFixture::Record(("PressOnly." + std::string(operation) + ":" + get_gameObject()->get_name().ToUtf8()).c_str());
}

void HandlerProbe::OnEnable()
{
    // The base runs first, so lines recorded during its work come before this one.
    Base::OnEnable();
    ScriptFixture::Record("HandlerProbe.OnEnable");
}

void HandlerProbe::OnCanvasGroupChanged()
{
    Base::OnCanvasGroupChanged();
    ScriptFixture::Record("HandlerProbe.OnCanvasGroupChanged");
}

void ProbeModule::ctor()
{
    Base::ctor();
    label = mr::String::FromUtf8("Probe");
    // With both switches on, a new probe counts as supported and leaves the activation decision to
    // the base's own check.
    supported = true;
    wantsActivation = true;
}

void ProbeModule::UpdateModule()
{
    // Recorded before the module disables itself, so the update line precedes anything that
    // disabling sets off.
    ScriptFixture::Record((label.ToUtf8() + ".UpdateModule").c_str());
    if (disableOnUpdate)
        set_enabled(false);
}

void ProbeModule::Activate()
{
    ScriptFixture::Record((label.ToUtf8() + ".Activate").c_str());
}

void ProbeModule::Deactivate()
{
    ScriptFixture::Record((label.ToUtf8() + ".Deactivate").c_str());
}

void ProbeModule::Process()
{
    ScriptFixture::Record((label.ToUtf8() + ".Process").c_str());
}

// Handles each touch of the frame in turn: find the object under it, then act on the phase. A
// touch that is neither beginning nor ending only refreshes the record's position and current hit;
// no drag events are sent from here.
void GestureTapModule::Process()
{
    mr::Ref<UiInputSource> input = get_InputSource();
    for (int32_t i = 0; i < input->TouchCount(); ++i)
    {
        Touch touch = input->TouchAt(i);
        // The record is created on first use and then kept, because the object pressed in one
        // frame has to be known when the touch ends in a later one.
        if (!tap.ObjectStart())
            tap = mr::New<PointerEventRecord>(get_Hub());
        tap->pointerId = touch.m_FingerId;
        tap->position = touch.m_Position;
        get_Hub()->CollectRaycastHits(tap, raycastHitCache);
        // The hit is taken out before the cache is cleared, and clearing it here gives the next
        // touch an empty list.
        tap->pointerCurrentRaycast = FindFirstHit(raycastHitCache);
        raycastHitCache->Clear();
        mr::Ref<GameObject> over = tap->pointerCurrentRaycast.hitObject;
        if (touch.m_Phase == OndrelEngine::TouchPhase::Began)
        {
            UpdateHoverTarget(tap, over);
            tap->clickEligible = true;
            tap->clickCount = 1;
            mr::Ref<GameObject> pressed = EventDispatch::ExecuteUpward<PointerPressReceiver>(over, tap, EventDispatch::get_pointerPressCall());
            // The object returned by the dispatch is kept rather than the one under the finger,
            // since the press may have been handled further up the hierarchy, and release and
            // click are addressed to that handler.
            tap->set_pressedObject(pressed);
            tap->dragObject = EventDispatch::FindReceiverObject<DragReceiver>(over);
            if (!IsNull(tap->dragObject))
                EventDispatch::Execute<PotentialDragReceiver>(tap->dragObject, tap, EventDispatch::get_potentialDragCall());
        }
        else if (touch.m_Phase == OndrelEngine::TouchPhase::Ended)
        {
            // The release goes to the pressed object even if the finger has moved off it. The
            // click also needs the click receiver under the finger to be that same object: press
            // on A and lift over B, and A gets a release but no click.
            EventDispatch::Execute<PointerReleaseReceiver>(tap->get_pressedObject(), tap, EventDispatch::get_pointerReleaseCall());
            if (SameObject(EventDispatch::FindReceiverObject<PointerClickReceiver>(over), tap->get_pressedObject()))
                EventDispatch::Execute<PointerClickReceiver>(tap->get_pressedObject(), tap, EventDispatch::get_pointerClickCall());
            // Cleared only now because the release and click above still read the pressed object;
            // hover is dropped last, once both have gone out.
            tap->set_pressedObject(nullptr);
            tap->dragObject = nullptr;
            UpdateHoverTarget(tap, nullptr);
        }
    }
}
} // namespace UIFixture

// Fields are listed by hand, so one added to the struct needs its own line here to be described.
MR_DESCRIBE_VALUE(UIFixture::RectTarget, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "RectTarget");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, xMin, mr::Public);
    MR_FIELD(c, yMin, mr::Public);
    MR_FIELD(c, xMax, mr::Public);
    MR_FIELD(c, yMax, mr::Public);
    MR_FIELD(c, depth, mr::Public);
    MR_FIELD(c, sortingLayer, mr::Public);
    MR_FIELD(c, sortingOrder, mr::Public);
    MR_FIELD(c, distance, mr::Public);
}

MR_DESCRIBE(UIFixture::RectRaycaster, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "RectRaycaster");
    MR_FIELD(c, targets, mr::Public);
    MR_FIELD(c, camera, mr::Public);
    MR_FIELD(c, hasPriorities, mr::Public);
    MR_FIELD(c, sortPriority, mr::Public);
    MR_FIELD(c, renderPriority, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(UIFixture::ScriptedInput, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ScriptedInput");
    MR_FIELD(c, touches, mr::Public);
    MR_FIELD(c, buttonsDown, mr::Public);
    MR_FIELD(c, mousePosition, mr::Public);
    MR_FIELD(c, scroll, mr::Public);
    MR_FIELD(c, horizontal, mr::Public);
    MR_FIELD(c, vertical, mr::Public);
    MR_FIELD(c, mouseDown, mr::Public);
    MR_FIELD(c, mouseUp, mr::Public);
    MR_FIELD(c, mouseHeld, mr::Public);
    MR_FIELD(c, mousePresent, mr::Public);
    MR_FIELD(c, touchSupported, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(UIFixture::EventRecorder, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "EventRecorder");
// The shared list of receiver kinds is expanded twice, once for the interfaces and once for the
// methods, so both sets come from the same entries and cannot drift apart.
#define UIFIXTURE_IMPLEMENTS(kind, R, operation, Record, call) c.Implements<OndrelEngine::UI::R>();
    ONDREL_UI_RECEIVER_KINDS(UIFIXTURE_IMPLEMENTS)
#undef UIFIXTURE_IMPLEMENTS
    c.Implements<OndrelEngine::UI::EventReceiver>().Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_CTOR(c, ctor);
#define UIFIXTURE_METHOD(kind, R, operation, Record, call) MR_METHOD(c, operation, mr::Public).Virtual();
    ONDREL_UI_RECEIVER_KINDS(UIFIXTURE_METHOD)
#undef UIFIXTURE_METHOD
}

MR_DESCRIBE(UIFixture::ClickCounter, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ClickCounter")
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::ClickOnly, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ClickOnly")
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::PressOnly, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "PressOnly")
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPointerPressed, mr::Public).Virtual();
    MR_METHOD(c, OnPointerReleased, mr::Public).Virtual();
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
}

// The two overridden handlers are not described here; they are reached as ordinary C++ virtual
// calls.
MR_DESCRIBE(UIFixture::HandlerProbe, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "HandlerProbe");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(UIFixture::ProbeModule, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ProbeModule");
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, supported, mr::Public);
    MR_FIELD(c, wantsActivation, mr::Public);
    MR_FIELD(c, disableOnUpdate, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(UIFixture::GestureTapModule, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "GestureTapModule");
    // Described as private although the C++ member is public, so test code can read it directly
    // while the managed description hides it.
    MR_FIELD(c, tap, mr::Private);
    MR_CTOR(c, ctor);
}
