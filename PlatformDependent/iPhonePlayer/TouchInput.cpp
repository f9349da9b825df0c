/*
 * Collects touch events between frames and turns them into one stable list per frame.
 * HandleTouches merges each UITouch into a pool slot, folding several events of one frame
 * together, and cancels live slots that the event no longer lists. UpdateTouchesForFrame then ages
 * the slots that had no event, copies the pool to the published array, advances the frame counter
 * and frees finished slots. Touch queries read the published copy, so later merges do not disturb
 * it. Accelerometer samples use the same counter to start a new event list, under their own mutex.
 * ResetInput has to run before the first touch, because ResetTouches assigns the finger ids.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>

#include "Platform/Foundation/NumericCompare.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SimulateMouseWithTouches.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

namespace TouchInputDetail
{
// One pool entry, also used for the published copies. The touch part is plain data that can be
// copied bytewise; uiTouch decides whether the slot is taken, and lastFrame tells whether the slot
// was already handled in the current frame.
struct TouchSlot
{
    Touch touch;
    NSRef<UITouch> uiTouch; // null while the slot is free
    uint32_t lastFrame;     // frame of the last event or ageing step
    double timestamp;       // of the last event, seconds
    int32_t pendingPhase;   // an end held back one frame, or 0
};
// With an 8-byte reference the members take 68 + 8 + 4 + 8 + 4 = 92 bytes, and alignment to 8 adds
// three gaps of 4, giving 104.
static_assert(sizeof(TouchSlot) == 104, "a touch slot is the touch, its UIKit touch, two frame words and the pending end");

bool IsFinished(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

// Answers that are worked out once and then reused for each merged touch; computed marks them as
// valid.
struct TouchCapabilities
{
    bool computed = false;
    bool ios80 = false;
    bool ios90 = false;
    bool ios91 = false;
    bool forceTouch = false;
    bool stylusPreciseInput = false;
};

using ViewSet = std::set<NSRef<UIView>, bool (*)(const NSRef<UIView>&, const NSRef<UIView>&)>;
// Orders views by address, so a lookup finds the very same view object and never compares
// contents.
bool ViewAddressLess(const NSRef<UIView>& a, const NSRef<UIView>& b)
{
    return a.Get() < b.Get();
}

// Pool and published list are separate arrays: events write the pool at any time between frames,
// while readers see the copy made by the last UpdateTouchesForFrame.
struct TouchState
{
    TouchSlot pool[kTouchSlotCount] = {};
    // One past the highest slot in use, not a count of touches: free slots may lie below it. Loops
    // over live slots stop here.
    uint32_t usedSlots = 0;
    // Written by the main thread, read by the sensor queue when it stamps a sample.
    std::atomic<uint32_t> frame{0};
    TouchSlot published[kTouchSlotCount] = {};
    uint32_t publishedCount = 0;
    // The comparator type is a function pointer, so it must be passed in; a default-built set
    // would hold a null one and call it on a comparison.
    ViewSet ignoredViews{&ViewAddressLess};
    ViewSet redirectedViews{&ViewAddressLess};
    TouchCapabilities capabilities;
};
TouchState g_Touches;

// The fields above the mutex are read and written without a lock, so they belong to one thread.
// Those below it are shared with the thread that delivers accelerometer samples.
struct MotionState
{
    Vector3f rotationRate;
    Vector3f gravity;
    Vector3f rotationRateUnbiased;
    Vector3f userAcceleration;
    Quaternionf attitude = Quaternionf::Identity();

    Mutex mutex; // guards everything below
    AccelerationEvent events[kMaxAccelerometerEventsPerFrame] = {};
    int eventCount = 0;
    Vector3f lastAcceleration;
    // Negative means no sample has come yet, which makes the first event's deltaTime 0.
    double lastTimestamp = -1.0;
    uint32_t lastWrittenFrame = 0;
};
MotionState g_Motion;

// Fills the cache on the first call and returns it unchanged afterwards, until
// ResetTouchInputState clears it. The trait collection is asked for only from 9.0 on, so
// forceTouch is false on anything older.
const TouchCapabilities& Capabilities()
{
    TouchCapabilities& caps = g_Touches.capabilities;
    if (caps.computed)
        return caps;
    const std::string version = UIDevice::CurrentDevice()->SystemVersion();
    caps.ios80 = IsVersionAtLeast(version, "8.0");
    caps.ios90 = IsVersionAtLeast(version, "9.0");
    caps.ios91 = IsVersionAtLeast(version, "9.1");
    UITraitCollection* traits = caps.ios90 ? UIScreen::MainScreen()->TraitCollection() : nullptr;
    caps.forceTouch = traits != nullptr && traits->ForceTouchCapability() == UIForceTouchCapabilityAvailable;
    caps.stylusPreciseInput = caps.ios91 && DeviceSupportsStylus();
    caps.computed = true;
    return caps;
}

// Setting the count to 0 is enough to drop the events, since readers check their index against it;
// the old array contents can stay.
void ClearAccelerometerEvents()
{
    Mutex::AutoLock lock(g_Motion.mutex);
    g_Motion.eventCount = 0;
    g_Motion.lastAcceleration = Vector3f();
}

// Scales a point in the view to screen pixels and flips y, as UIKit counts from the top. In a 320
// x 480 view on a 640 x 960 screen, (80, 120) becomes (640 * 0.25, 960 * (1 - 0.25)) = (160, 720).
// The negated comparisons also reject a NaN size before the division.
Vector2f ToScreen(CGPoint point, const UIView* view)
{
    ScreenManager* screen = GetScreenManager();
    const CGSize bounds = view != nullptr ? view->Bounds().size : CGSize();
    // A view without area has no place to measure against.
    if (screen == nullptr || !(bounds.width > 0.0) || !(bounds.height > 0.0))
        return Vector2f(0.0f, 0.0f);
    const double width = screen->GetWidth();
    const double height = screen->GetHeight();
    return Vector2f(static_cast<float>(width * (point.x / bounds.width)), static_cast<float>(height * (1.0 - point.y / bounds.height)));
}

// A touch without a view is in neither set, so it is neither ignored nor redirected.
bool ContainsView(const ViewSet& views, UIView* view)
{
    return view != nullptr && views.find(NSRef<UIView>(view)) != views.end();
}

// Clears what adds up over a frame and sets the defaults that hold when force or stylus angles are
// not read. Finger id, position, type and timestamp are left alone.
void FreshStart(TouchSlot& slot, int32_t phase)
{
    Touch& touch = slot.touch;
    touch.deltaPosition = Vector2f(0.0f, 0.0f);
    touch.deltaTime = 0.0f;
    touch.tapCount = 0;
    touch.phase = phase;
    slot.pendingPhase = 0;
    touch.pressure = 1.0f;
    touch.maximumPossiblePressure = 1.0f;
    touch.altitudeAngle = 0.0f;
    touch.azimuthAngle = 0.0f;
}

// The slot of t: its own live one, else a free one (null when all 128 hold touches).
TouchSlot* FindSlot(UITouch* t)
{
    TouchState& s = g_Touches;
    const uint32_t frame = s.frame.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < s.usedSlots; ++i)
    {
        TouchSlot& slot = s.pool[i];
        // A slot whose touch has ended, or has an end pending, is not matched again in that frame.
        // If the same UITouch object returns for a second quick tap, that tap gets its own slot
        // and the first one's end is still published.
        if (slot.uiTouch.Get() == t && !IsFinished(slot.pendingPhase) && (slot.lastFrame < frame || !IsFinished(slot.touch.phase)))
            return &slot;
    }
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = s.pool[i];
        if (!slot.uiTouch)
        {
            // Setting uiTouch claims the slot. The search takes the lowest free index, which keeps
            // finger ids small and usedSlots low.
            slot.uiTouch = NSRef<UITouch>(t);
            s.usedSlots = std::max(s.usedSlots, i + 1);
            return &slot;
        }
    }
    return nullptr;
}

// Folds one UIKit touch into its slot. The phase is settled first, because FreshStart zeroes the
// sums that the position and time code below then adds to.
void MergeTouch(UITouch* t)
{
    TouchState& s = g_Touches;
    if (ContainsView(s.ignoredViews, t->View()))
        return;
    TouchSlot* found = FindSlot(t);
    if (found == nullptr)
    {
        // The event is dropped, but the touch's next event searches again and may find a slot by
        // then.
        ErrorString("Out of free touches!");
        return;
    }
    TouchSlot& slot = *found;
    Touch& touch = slot.touch;
    const uint32_t frame = s.frame.load(std::memory_order_relaxed);
    const int32_t p = t->Phase();
    if (p == kTouchBegan)
    {
        // The slot may still hold the time of an earlier touch; taking the new time first makes
        // the deltaTime added below 0.
        slot.timestamp = t->Timestamp();
        FreshStart(slot, p);
    }
    else if (slot.lastFrame < frame)
        FreshStart(slot, p);
    else if (p == kTouchMoved)
    {
        // Only stationary turns into moved. A touch that began and moved within one frame stays
        // began, so readers do not miss its start.
        if (touch.phase == kTouchStationary)
            touch.phase = kTouchMoved;
    }
    else if (p != kTouchStationary)
    {
        // An end in the frame the touch began keeps the began visible for one frame.
        if (touch.phase == kTouchBegan)
            slot.pendingPhase = p;
        else
            touch.phase = p;
    }

    const TouchCapabilities& caps = Capabilities();
    // The view is chosen before any location is read, so that both points and the bounds they are
    // scaled by refer to the same view. Without a root view the touch's own view is used.
    UIView* view = t->View();
    if (ContainsView(s.redirectedViews, view))
        if (UIView* root = Shell::GetOndrelView())
            view = root;
    if (caps.ios90)
        touch.type = t->Type();
    CGPoint current, previous;
    if (IsPreciseStylusFeatureEnabled() && caps.stylusPreciseInput && touch.type == kTouchStylus)
    {
        current = t->PreciseLocationInView(view);
        previous = t->PrecisePreviousLocationInView(view);
        touch.azimuthAngle = static_cast<float>(t->AzimuthAngleInView(view));
        touch.altitudeAngle = static_cast<float>(t->AltitudeAngle());
    }
    else
    {
        current = t->LocationInView(view);
        previous = t->PreviousLocationInView(view);
    }
    touch.position = ToScreen(current, view);
    touch.rawPosition = Vector2f(static_cast<float>(current.x), static_cast<float>(current.y));
    // Steps add up over the frame: two moves of 3 and 4 pixels are published as a delta of 7.
    touch.deltaPosition = touch.deltaPosition + (touch.position - ToScreen(previous, view));
    if (caps.ios80)
    {
        touch.radius = static_cast<float>(t->MajorRadius());
        touch.radiusVariance = static_cast<float>(t->MajorRadiusTolerance());
    }
    touch.tapCount = t->TapCount();
    // Adds the time since the slot's previous event; a timestamp that runs backwards counts as 0.
    touch.deltaTime += static_cast<float>(std::max(0.0, t->Timestamp() - slot.timestamp));
    slot.timestamp = t->Timestamp();
    slot.lastFrame = frame;
    // For other touches the pressure of 1.0 set by FreshStart stays.
    if (touch.type == kTouchStylus || caps.forceTouch)
    {
        touch.pressure = static_cast<float>(t->Force());
        touch.maximumPossiblePressure = static_cast<float>(t->MaximumPossibleForce());
    }
    touch.deltaTime = std::max(touch.deltaTime, 0.0f);
    slot.timestamp = std::max(slot.timestamp, 0.0);
}

// Drops the references left over from a longer list. Published entries are packed from index 0, so
// the first empty one ends the loop; going from 3 touches to 1 clears entries 1 and 2.
void ReleasePublishedFrom(uint32_t first)
{
    for (uint32_t i = first; i < kTouchSlotCount && g_Touches.published[i].uiTouch; ++i)
        g_Touches.published[i].uiTouch.Reset();
}
} // namespace TouchInputDetail

void HandleTouches(const std::vector<UITouch*>& touches, const std::vector<UITouch*>& allTouches)
{
    using namespace TouchInputDetail;
    for (UITouch* t : touches)
        if (t != nullptr)
            MergeTouch(t);
    // A live touch the event no longer carries was taken away from the view.
    TouchState& s = g_Touches;
    for (uint32_t i = 0; i < s.usedSlots; ++i)
    {
        TouchSlot& slot = s.pool[i];
        // Slots that already have an end, shown or pending, keep it, so a normal end is not turned
        // into a cancel.
        if (!slot.uiTouch || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), slot.uiTouch.Get()) == allTouches.end())
            slot.touch.phase = kTouchCanceled;
    }
}

namespace TouchInputDetail
{
// Without an event the changed touches stand for the complete set, so HandleTouches cancels each
// other live slot.
const std::vector<UITouch*>& AllTouchesOf(UIEvent* event, const std::vector<UITouch*>& fallback)
{
    return event != nullptr ? event->AllTouches() : fallback;
}
} // namespace TouchInputDetail

// The four callbacks do the same work, because MergeTouch takes the phase from the UITouch itself
// and not from the callback that delivered it.
void SendTouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event)
{
    HandleTouches(touches, TouchInputDetail::AllTouchesOf(event, touches));
}

void SendTouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event)
{
    HandleTouches(touches, TouchInputDetail::AllTouchesOf(event, touches));
}

void SendTouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event)
{
    HandleTouches(touches, TouchInputDetail::AllTouchesOf(event, touches));
}

void SendTouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event)
{
    HandleTouches(touches, TouchInputDetail::AllTouchesOf(event, touches));
}

void RegisterTouchView(UIView* view, int mode)
{
    using namespace TouchInputDetail;
    if (view == nullptr)
        return;
    const NSRef<UIView> key(view);
    // Erasing from both sets first keeps a view in at most one of them and lets a later call
    // change its mode.
    g_Touches.ignoredViews.erase(key);
    g_Touches.redirectedViews.erase(key);
    if (mode == 1)
        g_Touches.redirectedViews.insert(key);
    else if (mode == 0)
        g_Touches.ignoredViews.insert(key);
}

// Must run once per frame, in this order: age, publish, advance the counter, free. Freeing after
// the copy lets a finished touch appear in one list before its slot is reused.
void UpdateTouchesForFrame()
{
    using namespace TouchInputDetail;
    TouchState& s = g_Touches;
    const uint32_t frame = s.frame.load(std::memory_order_relaxed);
    uint32_t count = 0;
    if (s.usedSlots > 0)
    {
        for (uint32_t i = 0; i < s.usedSlots; ++i)
        {
            TouchSlot& slot = s.pool[i];
            // Slots with an event this frame already hold the right phase. A finished one with an
            // older lastFrame was cancelled by HandleTouches and is published as it is.
            if (slot.lastFrame >= frame || !slot.uiTouch || IsFinished(slot.touch.phase))
                continue;
            if (IsFinished(slot.pendingPhase))
            {
                // The end held back while the began was shown.
                slot.touch.phase = slot.pendingPhase;
                // A tap that begins and ends in frame 7 is published as began in 7; in frame 8
                // this step makes it ended, and the slot is then freed.
                slot.pendingPhase = 0;
            }
            else
                slot.touch.phase = kTouchStationary; // no event since the last publish
            slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.lastFrame = frame;
        }
        for (uint32_t i = 0; i < s.usedSlots; ++i)
        {
            const TouchSlot& slot = s.pool[i];
            if (!slot.uiTouch)
                continue;
            TouchSlot& out = s.published[count++];
            std::memcpy(&out.touch, &slot.touch, sizeof(Touch));
            // The reference is assigned through NSRef and not included in the memcpy, so that its
            // own copy handling runs.
            out.uiTouch = slot.uiTouch;
            out.lastFrame = slot.lastFrame;
            out.timestamp = slot.timestamp;
            out.pendingPhase = slot.pendingPhase;
        }
    }
    ReleasePublishedFrom(count);
    s.publishedCount = count;
    const uint32_t next = frame + 1;
    // From here on, new events and samples count for the next frame, and each slot's lastFrame is
    // older than the counter.
    s.frame.store(next, std::memory_order_relaxed);
    uint32_t highest = 0;
    for (uint32_t i = 0; i < s.usedSlots; ++i)
    {
        TouchSlot& slot = s.pool[i];
        if (slot.lastFrame < next && (!slot.uiTouch || IsFinished(slot.touch.phase)))
            slot.uiTouch.Reset();
        if (slot.uiTouch)
            highest = i + 1;
    }
    // Shrinks the range to the last live slot: with 0 and 2 taken, freeing 2 gives 1, while
    // freeing 0 leaves 3.
    s.usedSlots = highest;
    SimulateMouseWithTouches(0);
    Shell::UpdateGameControllers();
}

void ResetTouches()
{
    using namespace TouchInputDetail;
    TouchState& s = g_Touches;
    s.usedSlots = 0;
    s.publishedCount = 0;
    ReleasePublishedFrom(0);
    for (int i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = s.pool[i];
        // The finger id is the slot index. Merging never writes it, so it has to be set here
        // before touches arrive.
        slot.touch.fingerId = i;
        slot.uiTouch.Reset();
        slot.lastFrame = 0;
        slot.touch.phase = kTouchCanceled;
        slot.pendingPhase = 0;
    }
}

void ResetInput()
{
    // Starting at 1 while ResetTouches sets lastFrame to 0 makes each slot look older than the
    // current frame, so its first event gets a fresh start whatever its phase.
    TouchInputDetail::g_Touches.frame.store(1, std::memory_order_relaxed);
    ResetTouches();
    TouchInputDetail::ClearAccelerometerEvents();
}

// Unlike ResetInput, this leaves the frame counter as it is.
void CleanupInput()
{
    ResetTouches();
    TouchInputDetail::ClearAccelerometerEvents();
    UIDevice* device = UIDevice::CurrentDevice();
    if (device->IsGeneratingDeviceOrientationNotifications())
        device->EndGeneratingDeviceOrientationNotifications();
}

void ResetTouchInputState()
{
    using namespace TouchInputDetail;
    ResetTouches();
    // This also sets the finger ids back to 0, so ResetInput is needed before touches are used
    // again.
    for (TouchSlot& slot : g_Touches.pool)
        slot = TouchSlot();
    g_Touches.frame.store(0, std::memory_order_relaxed);
    g_Touches.ignoredViews.clear();
    g_Touches.redirectedViews.clear();
    g_Touches.capabilities = TouchCapabilities();
    g_Motion.rotationRate = g_Motion.gravity = g_Motion.rotationRateUnbiased = g_Motion.userAcceleration = Vector3f();
    g_Motion.attitude = Quaternionf::Identity();
    Mutex::AutoLock lock(g_Motion.mutex);
    g_Motion.eventCount = 0;
    g_Motion.lastAcceleration = Vector3f();
    g_Motion.lastTimestamp = -1.0;
    g_Motion.lastWrittenFrame = 0;
}

unsigned GetTouchCount()
{
    return TouchInputDetail::g_Touches.publishedCount;
}

// Copies the touch out, so the caller's copy outlives the next publish. On false, touch is left
// unchanged.
bool GetTouch(int index, Touch& touch)
{
    const TouchInputDetail::TouchState& s = TouchInputDetail::g_Touches;
    if (index < 0 || static_cast<uint32_t>(index) >= s.publishedCount)
        return false;
    std::memcpy(&touch, &s.published[index].touch, sizeof(Touch));
    return true;
}

// Began, moved and stationary touches count; one in the list for its final frame does not.
int CountActiveTouches()
{
    const TouchInputDetail::TouchState& s = TouchInputDetail::g_Touches;
    int active = 0;
    for (uint32_t i = 0; i < s.publishedCount; ++i)
    {
        const TouchInputDetail::TouchSlot& slot = s.published[i];
        if (slot.uiTouch && !TouchInputDetail::IsFinished(slot.touch.phase) && slot.touch.type != kTouchIndirect)
            ++active;
    }
    return active;
}

bool IsTouchPressureSupported()
{
    const TouchInputDetail::TouchCapabilities& caps = TouchInputDetail::Capabilities();
    return caps.forceTouch || caps.stylusPreciseInput;
}

bool IsMultiTouchEnabled()
{
    UIView* view = Shell::GetOndrelView();
    return view != nullptr && view->IsMultipleTouchEnabled();
}

bool IsMousePresent()
{
    return false;
}

void QueueAccelerometerSample(float x, float y, float z, double timestamp)
{
    using namespace TouchInputDetail;
    MotionState& m = g_Motion;
    const uint32_t frame = g_Touches.frame.load(std::memory_order_relaxed);
    Mutex::AutoLock lock(m.mutex);
    // The first sample of a newer frame empties the list, so events stay readable until such a
    // sample arrives.
    if (m.lastWrittenFrame < frame)
    {
        m.eventCount = 0;
        m.lastAcceleration = Vector3f();
    }
    if (m.eventCount < kMaxAccelerometerEventsPerFrame)
    {
        // Samples at 10.00 and 10.02 seconds get deltas of 0 and 0.02. The timestamp below
        // advances even when the list is full, so the next stored delta is measured from the last
        // sample received, not the last one stored.
        const float deltaTime = m.lastTimestamp > 0.0 ? static_cast<float>(timestamp - m.lastTimestamp) : 0.0f;
        m.events[m.eventCount++] = AccelerationEvent{x, y, z, deltaTime};
    }
    m.lastAcceleration = Vector3f(x, y, z);
    m.lastTimestamp = timestamp;
    m.lastWrittenFrame = frame;
}

// This and the next four setters take no lock, so they must run on the same thread as the matching
// getters.
void SetGyroRotationRate(float x, float y, float z)
{
    TouchInputDetail::g_Motion.rotationRate = Vector3f(x, y, z);
}

void SetGyroRotationRateUnbiased(float x, float y, float z)
{
    TouchInputDetail::g_Motion.rotationRateUnbiased = Vector3f(x, y, z);
}

void SetGravity(float x, float y, float z)
{
    TouchInputDetail::g_Motion.gravity = Vector3f(x, y, z);
}

void SetUserAcceleration(float x, float y, float z)
{
    TouchInputDetail::g_Motion.userAcceleration = Vector3f(x, y, z);
}

void SetAttitude(float x, float y, float z, float w)
{
    TouchInputDetail::g_Motion.attitude = Quaternionf(x, y, z, w);
}

Vector3f GetGyroRotationRate()
{
    return TouchInputDetail::g_Motion.rotationRate;
}

Vector3f GetGyroRotationRateUnbiased()
{
    return TouchInputDetail::g_Motion.rotationRateUnbiased;
}

Vector3f GetGravity()
{
    return TouchInputDetail::g_Motion.gravity;
}

Vector3f GetUserAcceleration()
{
    return TouchInputDetail::g_Motion.userAcceleration;
}

Quaternionf GetAttitude()
{
    return TouchInputDetail::g_Motion.attitude;
}

Vector3f GetAcceleration()
{
    Mutex::AutoLock lock(TouchInputDetail::g_Motion.mutex);
    return TouchInputDetail::g_Motion.lastAcceleration;
}

int GetAccelerationEventCount()
{
    Mutex::AutoLock lock(TouchInputDetail::g_Motion.mutex);
    return TouchInputDetail::g_Motion.eventCount;
}

// The count and the event are read under separate locks, and a new sample may restart the list in
// between. Callers should therefore check the result even for an index below the count they got.
bool GetAccelerationEvent(int index, AccelerationEvent& event)
{
    Mutex::AutoLock lock(TouchInputDetail::g_Motion.mutex);
    if (index < 0 || index >= TouchInputDetail::g_Motion.eventCount)
        return false;
    event = TouchInputDetail::g_Motion.events[index];
    return true;
}

bool IsGyroAvailable()
{
    return Shell::IsGyroAvailable();
}

// Index 0 is the only gyroscope offered, which is why SetGyroEnabled ignores its index.
int GetMainGyroIndex()
{
    return IsGyroAvailable() ? 0 : -1;
}

void SetGyroEnabled(int, bool enabled)
{
    if (enabled)
        Shell::StartMotionSensors();
    else
        Shell::StopGyroUpdates();
}

// Without an input manager the value is dropped, not kept for later; SetKeyState does the same.
void SetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetJoystickAxis(joystick, axis, value);
}

void SetKeyState(int keyCode, bool pressed)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetKeyState(keyCode, pressed);
}

int KeyCodeFromKeyUsage(int64_t usage)
{
    // The one hardware key the game reads: escape, its back key.
    constexpr int64_t kUsageEscape = 41;
    constexpr int kKeyEscape = 27;
    return usage == kUsageEscape ? kKeyEscape : 0;
}

// Code 0 means unmapped, so the condition skips such keys and goes on with the remaining presses.
void SendPresses(const std::vector<UIPress>& presses, bool down)
{
    for (const UIPress& press : presses)
        if (const int code = KeyCodeFromKeyUsage(press.keyCode))
            SetKeyState(code, down);
}

int KeyCodeFromName(const char* name)
{
    return StringToKey(name);
}
