// The engine's touch input on the device: the root view's four touch callbacks merge UIKit's
// touches into a fixed pool of 128 slots; once per frame the pool is aged, published as that
// frame's touch list (which scripts and the mouse emulation read) and the finished slots freed.
// Also carries the motion readings and the controller edges that the shell's sensors code
// reports, into the input manager and the motion queries.
// Main thread, except QueueAccelerometerSample and the acceleration reads, which lock.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class UIEvent;
struct UIPress;
class UITouch;
class UIView;

/// UIKit's touch phases and types, unchanged.
enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};
enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1,
    kTouchStylus = 2,
};

/// One published touch, as scripts read it: 68 bytes, no padding.
struct Touch
{
    int32_t fingerId;          // slot index 0..127
    Vector2f position;         // screen pixels, origin at the bottom left
    Vector2f rawPosition;      // the view's own points, as UIKit gives them
    Vector2f deltaPosition;    // movement since the slot was last published
    float deltaTime;           // seconds between its events since the last publish, never negative
    int32_t tapCount;
    int32_t phase;
    int32_t type;              // written from 9.0 on
    float pressure;            // 1.0 when force is not read
    float maximumPossiblePressure;
    float radius;              // written from 8.0 on
    float radiusVariance;
    float altitudeAngle;       // stylus only, with precise input
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68, "the published touch is 68 bytes");

constexpr int kTouchSlotCount = 128;
constexpr int kMaxAccelerometerEventsPerFrame = 120;

struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};

// ---- touch entry points (the root view) ----------------------------------------------------------
/// All four merge the changed touches with the event's touches that are down.
void SendTouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event);
void SendTouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event);
void SendTouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event);
void SendTouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event);
void HandleTouches(const std::vector<UITouch*>& touches, const std::vector<UITouch*>& allTouches);
/// Hardware key presses of the root view: each key the input knows (escape, as the back key)
/// goes down or up in the engine's key state; other keys are ignored.
void SendPresses(const std::vector<UIPress>& presses, bool down);
/// The engine's key code of a hardware key's HID usage (41 escape: 27), or 0 for one it does not map.
int KeyCodeFromKeyUsage(int64_t usage);
/// Mode 0 ignores the view's touches, mode 1 measures them in the root view; any other value
/// only removes the view from both sets.
void RegisterTouchView(UIView* view, int mode);

// ---- per frame and lifetime ----------------------------------------------------------------------
/// Ages and publishes the pool, then the mouse emulation and the shell's controller poll.
void UpdateTouchesForFrame();
/// Frame 1, every slot free, no accelerometer events (graphics start, the first input update).
void ResetInput();
void ResetTouches();
/// ResetTouches, no accelerometer events, and the device stops its orientation notifications.
void CleanupInput();
/// The process-start state, capability answers included (tests).
void ResetTouchInputState();

// ---- queries ------------------------------------------------------------------------------------
unsigned GetTouchCount();
/// False for an index outside the published list (negative ones included).
bool GetTouch(int index, Touch& touch);
/// Published touches still down, not indirect.
int CountActiveTouches();
bool IsTouchPressureSupported();
bool IsMultiTouchEnabled();
bool IsMousePresent();

// ---- motion and controllers (the shell's sensors code) ---------------------------------------------
/// Safe on the sensor queue's thread. At most 120 events per frame; the rest still update the
/// last acceleration.
void QueueAccelerometerSample(float x, float y, float z, double timestamp);
void SetGyroRotationRate(float x, float y, float z);
void SetGyroRotationRateUnbiased(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
Vector3f GetGyroRotationRate();
Vector3f GetGyroRotationRateUnbiased();
Vector3f GetGravity();
Vector3f GetUserAcceleration();
Quaternionf GetAttitude();
/// The last acceleration and this frame's events (copies, taken under the motion lock).
Vector3f GetAcceleration();
int GetAccelerationEventCount();
bool GetAccelerationEvent(int index, AccelerationEvent& event);
bool IsGyroAvailable();
/// The main gyroscope's index, or -1 when the device has none.
int GetMainGyroIndex();
/// Starts the shell's motion updates, or stops the gyroscope and device motion.
void SetGyroEnabled(int gyro, bool enabled);
void SetJoystickAxis(int joystick, int axis, float value);
void SetKeyState(int keyCode, bool pressed);
/// The input manager's code of a key name; 0 for an empty or unknown name.
int KeyCodeFromName(const char* name);
