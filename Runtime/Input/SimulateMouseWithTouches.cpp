/*
 * Writes button state, pointer position and movement from the frame's touches into the input
 * manager, then reads them back to build the GUI events. Position and movement must be stored
 * before an event is built, because apart from the pointer-leave event each one is filled from the
 * input manager. One global state carries the touch count, average position and reported buttons
 * into the next frame, so presses, releases and movement come out as differences.
 */
#include "Runtime/Input/SimulateMouseWithTouches.h"

#include <algorithm>
#include <limits>

#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"

namespace SimulateMouseDetail
{
constexpr int kEmulatedButtons = 3;
constexpr float kLargestFloat = std::numeric_limits<float>::max();
// Compared with a squared length, so a movement of 0.001 or less queues no event.
constexpr float kMinimumMovementSquared = 0.000001f;

struct MouseEmulationState
{
    // Active touches of the last frame, not capped at three; a button is released only if its
    // index lies below this.
    int previousTouchCount = 0;
    Vector2f previousAverage = {0.0f, 0.0f};
    // What the GUI was last told about buttons 0 and 1; button 2 gets no GUI event.
    bool reportedPressed[2] = {false, false};
};
MouseEmulationState g_Emulation;

GUIInputEvent EventFromMouse(const InputManager& input, int displayIndex)
{
    GUIInputEvent event(displayIndex);
    ScreenManager* screen = GetScreenManager();
    const float screenHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const Vector2f& position = input.GetMousePosition();
    // The y axis is flipped: y 100 on a screen 1080 high becomes 980.
    event.m_MousePosition = Vector2f(position.x, screenHeight - position.y);
    event.m_Delta = Vector2f(input.GetMouseDelta().x, input.GetMouseDelta().y);
    event.m_Pressure = 1.0f;
    int taps = 1;
    Touch touch;
    // The highest tap count among the touches wins, with 1 as the floor.
    for (unsigned i = 0, count = GetTouchCount(); i < count; ++i)
        if (GetTouch(static_cast<int>(i), touch))
            taps = std::max(taps, touch.tapCount);
    event.m_ClickCount = taps;
    return event;
}

void QueueButtonEvent(const InputManager& input, GUIEventManager* queue, int displayIndex, int button, bool pressed)
{
    if (queue == nullptr)
        return;
    GUIInputEvent event = EventFromMouse(input, displayIndex);
    event.m_Button = button;
    event.m_Type = pressed ? GUIInputEvent::kMouseDown : GUIInputEvent::kMouseUp;
    queue->PushBack(event);
    if (!pressed)
    {
        // The pointer leaves: the GUI drops its hover state.
        GUIInputEvent leave(displayIndex);
        leave.m_Type = GUIInputEvent::kMouseUp;
        leave.m_MousePosition = Vector2f(kLargestFloat, kLargestFloat);
        queue->PushBack(leave);
    }
}
} // namespace SimulateMouseDetail

void SimulateMouseWithTouches(int displayIndex)
{
    using namespace SimulateMouseDetail;
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    MouseEmulationState& state = g_Emulation;

    const int active = CountActiveTouches();
    bool pressed[kEmulatedButtons];
    // With three touches last frame and one now, button 0 is set down again while 1 and 2 are
    // released.
    for (int i = 0; i < kEmulatedButtons; ++i)
    {
        pressed[i] = i < active;
        if (i < active)
            input->SetKeyState(kFirstMouseButtonKey + i, true);
        else if (i < state.previousTouchCount)
            input->SetKeyState(kFirstMouseButtonKey + i, false);
    }
    state.previousTouchCount = active;

    const unsigned count = GetTouchCount();
    Vector2f sum(0.0f, 0.0f);
    Touch touch;
    for (unsigned i = 0; i < count; ++i)
    {
        if (!GetTouch(static_cast<int>(i), touch))
            continue;
        // One cancelled touch overrides the positions summed so far and throws the pointer far off
        // the screen.
        if (touch.phase == kTouchCanceled)
        {
            sum = Vector2f(kLargestFloat, kLargestFloat);
            break;
        }
        if (touch.type == kTouchIndirect)
            continue; // still counted in the average's divisor
        sum = sum + touch.position;
    }
    // Without touches the pointer keeps the last average, so a mouse up queued then still carries
    // that position.
    if (count > 0)
    {
        const Vector2f average = sum * (1.0f / static_cast<float>(count));
        input->SetMousePosition(average);
        input->SetMouseDelta(Vector4f(average.x - state.previousAverage.x, average.y - state.previousAverage.y, 0.0f, 0.0f));
        state.previousAverage = average;
    }

    GUIEventManager* queue = GetGUIEventManager();
    const Vector4f& delta = input->GetMouseDelta();
    if (queue != nullptr && delta.x * delta.x + delta.y * delta.y + delta.z * delta.z + delta.w * delta.w > kMinimumMovementSquared)
    {
        GUIInputEvent event = EventFromMouse(*input, displayIndex);
        event.m_Type = GUIInputEvent::kMouseMove;
        event.m_Button = 0;
        // A drag needs a button already reported as down; in the frame of the press the event
        // stays a move, queued ahead of the mouse down. With both held, button 1 wins.
        if (pressed[0] && state.reportedPressed[0])
            event.m_Type = GUIInputEvent::kMouseDrag;
        if (pressed[1] && state.reportedPressed[1])
        {
            event.m_Type = GUIInputEvent::kMouseDrag;
            event.m_Button = 1;
        }
        queue->PushBack(event);
    }
    for (int button = 0; button < 2; ++button)
    {
        if (pressed[button] == state.reportedPressed[button])
            continue;
        QueueButtonEvent(*input, queue, displayIndex, button, pressed[button]);
        state.reportedPressed[button] = pressed[button];
    }
}

void ResetMouseEmulation()
{
    SimulateMouseDetail::g_Emulation = SimulateMouseDetail::MouseEmulationState();
}
