/*
 * Feeds the engine's input with motion data and game controller state. StartMotionSensors creates
 * the motion manager; UpdateMotionSensors then polls gyro and device motion, while accelerometer
 * samples arrive by themselves through a handler on an operation queue. UpdateGameControllers
 * polls the controllers and sends axes, keys per joystick, and keys combined over the joysticks.
 * Everything shares the one SensorsState, except that the accelerometer handler reads just the
 * atomic orientation. Motion manager readings are turned to the content orientation before they
 * are passed on.
 */
#include "Classes/iPhone_Sensors.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/GameController/GCController.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Logging/LogAssert.h"

namespace SensorsDetail
{
using Sensors::SensorQuaternion;
using Sensors::SensorVector;

constexpr SensorQuaternion kIdentity = {0.0f, 0.0f, 0.0f, 1.0f};
// A unit quaternion has w = cos(θ/2) and, for a turn about z, z = sin(θ/2). So kQ2 is 180°, kQ3 is
// 270°, which equals -90°, and kQ4 is 450°, which equals 90°.
constexpr SensorQuaternion kQ2 = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr SensorQuaternion kQ3 = {0.0f, 0.0f, 0.70710677f, -0.70710677f};
constexpr SensorQuaternion kQ4 = {0.0f, 0.0f, -0.70710677f, -0.70710677f};
constexpr double kGyroUpdateInterval = 0.0; // as often as the system delivers
constexpr int kPauseFlagCount = 4;
constexpr float kSmallestLength = 1.1920929e-7f;

// One key of the table combined over the joysticks; pressed gathers the reports of one update.
struct JoystickButton
{
    int keyCode;
    bool pressed;
};

struct SensorsState
{
    NSRef<CMMotionManager> manager;
    NSRef<NSOperationQueue> queue;
    bool tablesReady = false;
    const GCControllerClass* controllerClass = nullptr;
    JoystickButton buttons[Sensors::kJoystickButtonCount] = {};
    // Indexed by the controller's position in the list. TogglePauseFlag flips an entry, and
    // UpdateGameControllers reports and clears it.
    bool pauseFlags[kPauseFlagCount] = {};
    // The last result and time of AttitudeFromGravity, from which the next call derives its
    // rotation rate.
    SensorQuaternion previousAttitude = kIdentity;
    double previousTime = 0.0;
};

SensorsState& State()
{
    // Built on first use, so it does not depend on the initialization order of globals elsewhere.
    static SensorsState state;
    return state;
}

// The root view's orientation, kept for the accelerometer handler, which runs off the main thread.
std::atomic<int> g_ContentOrientation{1};

int RefreshContentOrientation()
{
    const int orientation = Shell::GetContentOrientation();
    // Relaxed order is enough: the handler needs just this one number and no other data published
    // along with it.
    g_ContentOrientation.store(orientation, std::memory_order_relaxed);
    return orientation;
}

// The Hamilton product: the result applies b first, then a. Swapping the arguments changes the
// rotation.
SensorQuaternion Multiply(const SensorQuaternion& a, const SensorQuaternion& b)
{
    return SensorQuaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

float LengthOf(const SensorVector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Works from the cosine d without computing the angle: s = sqrt(2(d + 1)) is twice the cosine of
// the half angle, so s / 2 is w, and the cross product over s has the length of the half angle's
// sine. For perpendicular inputs d = 0, s is about 1.414, and w and the axis length are both about
// 0.707.
SensorQuaternion ShortestRotation(SensorVector from, SensorVector to)
{
    const float fromLength = LengthOf(from);
    const float toLength = LengthOf(to);
    // A vector with practically no length has no direction, and normalizing it would divide by
    // almost zero.
    if (fromLength < kSmallestLength || toLength < kSmallestLength)
        return kIdentity;
    from = SensorVector{from.x / fromLength, from.y / fromLength, from.z / fromLength};
    to = SensorVector{to.x / toLength, to.y / toLength, to.z / toLength};
    const float d = from.x * to.x + from.y * to.y + from.z * to.z;
    // For nearly equal directions rounding could push d past 1, and the rotation is negligible
    // anyway.
    if (d >= 0.999999f)
        return kIdentity;
    if (d < -0.999999f)
        return kQ2;
    const float s = std::sqrt((d + 1.0f) * 2.0f);
    const SensorVector axis = {from.y * to.z - from.z * to.y, from.z * to.x - from.x * to.z, from.x * to.y - from.y * to.x};
    SensorQuaternion q = {axis.x / s, axis.y / s, axis.z / s, s * 0.5f};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return SensorQuaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

SensorVector FromAcceleration(const CMAcceleration& a)
{
    return SensorVector{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
}

SensorVector FromRotation(const CMRotationRate& r)
{
    return SensorVector{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
}

// Runs on the operation queue, so it takes the orientation from the atomic instead of asking the
// shell.
void HandleAccelerometerData(const CMAccelerometerData& data)
{
    const SensorVector v = Sensors::CompensateVector(FromAcceleration(data.acceleration), g_ContentOrientation.load(std::memory_order_relaxed));
    QueueAccelerometerSample(v.x, v.y, v.z, data.timestamp);
}

void InitJoystickTables(SensorsState& state)
{
    if (state.tablesReady)
        return;
    // Set before the framework is loaded, so a failed load is not retried on each update.
    // controllerClass then stays null, which the callers treat as no controllers.
    state.tablesReady = true;
    NSRef<NSBundle> bundle = NSBundle::BundleWithPath(kGameControllerFrameworkPath);
    if (bundle && bundle->Load())
        state.controllerClass = static_cast<const GCControllerClass*>(bundle->FunctionPointerForName("GCController"));
    char name[32];
    for (int n = 0; n < Sensors::kJoystickButtonCount; ++n)
    {
        std::snprintf(name, sizeof(name), "joystick button %d", n);
        // These names carry no joystick number; ReportAggregatedJoystickButton builds the numbered
        // ones.
        state.buttons[n] = JoystickButton{KeyCodeFromName(name), false};
    }
}

// A button is sent twice under the same index: as a key, pressed or not, and as an axis that
// carries how far it is pushed.
void ReportButton(int joystick, int button, const GCControllerButtonInput& input)
{
    Sensors::ReportAggregatedJoystickButton(joystick, button, input.pressed);
    SetJoystickAxis(joystick, button, input.value);
}

// The handler receives just the controller, so its flag is found by searching the current list. A
// controller that is no longer listed, or comes after the fourth, changes nothing.
void TogglePauseFlag(GCController* controller)
{
    SensorsState& state = State();
    const std::vector<GCController*> controllers = state.controllerClass != nullptr ? state.controllerClass->controllers() : std::vector<GCController*>();
    for (size_t i = 0; i < controllers.size() && i < kPauseFlagCount; ++i)
        if (controllers[i] == controller)
            state.pauseFlags[i] = !state.pauseFlags[i];
}

void ReportGamepad(int joystick, GCController* controller)
{
    GCExtendedGamepad* extended = controller->ExtendedGamepad();
    // The extended profile is preferred, and viewing it as a GCGamepad lets the code for the
    // shared buttons below serve both profiles.
    GCGamepad* pad = extended != nullptr ? static_cast<GCGamepad*>(extended) : controller->Gamepad();
    if (pad == nullptr)
        return;
    if (extended != nullptr)
    {
        SetJoystickAxis(joystick, 0, extended->leftThumbstick.xAxis.value);
        // The vertical axes are negated, so pushing a stick up, positive on the controller,
        // arrives as a negative value.
        SetJoystickAxis(joystick, 1, -extended->leftThumbstick.yAxis.value);
        SetJoystickAxis(joystick, 2, extended->rightThumbstick.xAxis.value);
        SetJoystickAxis(joystick, 3, -extended->rightThumbstick.yAxis.value);
    }
    else
    {
        // Without thumbsticks the directional pad drives the first two axes; axes 2 and 3 are not
        // written.
        SetJoystickAxis(joystick, 0, pad->dpad.xAxis.value);
        SetJoystickAxis(joystick, 1, -pad->dpad.yAxis.value);
    }
    ReportButton(joystick, 4, pad->dpad.up);
    ReportButton(joystick, 5, pad->dpad.right);
    ReportButton(joystick, 6, pad->dpad.down);
    ReportButton(joystick, 7, pad->dpad.left);
    ReportButton(joystick, 8, pad->leftShoulder);
    ReportButton(joystick, 9, pad->rightShoulder);
    if (extended != nullptr)
    {
        ReportButton(joystick, 10, extended->leftTrigger);
        ReportButton(joystick, 11, extended->rightTrigger);
    }
    ReportButton(joystick, 12, pad->buttonY);
    ReportButton(joystick, 13, pad->buttonB);
    ReportButton(joystick, 14, pad->buttonA);
    ReportButton(joystick, 15, pad->buttonX);
}

void ReportMotion(int joystick, GCMotion* motion)
{
    SensorQuaternion attitude;
    SensorVector rate;
    const SensorVector gravity = {static_cast<float>(motion->gravity.x), static_cast<float>(motion->gravity.y), static_cast<float>(motion->gravity.z)};
    // Where the object does not know this query, attitude and rotation rate are taken as present.
    // A controller that answers no gets both estimated from gravity.
    if (!motion->RespondsToSelector("hasAttitudeAndRotationRate") || motion->HasAttitudeAndRotationRate())
    {
        attitude = SensorQuaternion{static_cast<float>(motion->attitude.x), static_cast<float>(motion->attitude.y),
            static_cast<float>(motion->attitude.z), static_cast<float>(motion->attitude.w)};
        rate = SensorVector{static_cast<float>(motion->rotationRate.x), static_cast<float>(motion->rotationRate.y),
            static_cast<float>(motion->rotationRate.z)};
    }
    else
        Sensors::AttitudeFromGravity(gravity, NSRunLoop::Main().Now(), attitude, rate);
    // The position in this array decides the axis number, 15 + i, so reordering it changes what
    // the engine reads: attitude.w at index 12 goes to axis 27.
    const float values[] = {gravity.x, gravity.y, gravity.z, static_cast<float>(motion->userAcceleration.x),
        static_cast<float>(motion->userAcceleration.y), static_cast<float>(motion->userAcceleration.z), rate.x, rate.y, rate.z, attitude.x,
        attitude.y, attitude.z, attitude.w};
    for (int i = 0; i < 13; ++i)
        SetJoystickAxis(joystick, 15 + i, values[i]);
}
} // namespace SensorsDetail

namespace Sensors
{
// z is perpendicular to the screen, so turning the content leaves it alone. A reading of (1, 0, 0)
// becomes (0, 1, 0) in orientation 3 and (0, -1, 0) in orientation 4.
SensorVector CompensateVector(SensorVector v, int orientation)
{
    switch (orientation)
    {
        case 2: return SensorVector{-v.x, -v.y, v.z};
        case 3: return SensorVector{-v.y, v.x, v.z};
        case 4: return SensorVector{v.y, -v.x, v.z};
        default: return v;
    }
}

// The constant stands on the right, so its turn about z is applied before the device's attitude.
SensorQuaternion CompensateAttitude(SensorQuaternion q, int orientation)
{
    switch (orientation)
    {
        case 2: return SensorsDetail::Multiply(q, SensorsDetail::kQ2);
        case 3: return SensorsDetail::Multiply(q, SensorsDetail::kQ3);
        case 4: return SensorsDetail::Multiply(q, SensorsDetail::kQ4);
        default: return q;
    }
}

void AttitudeFromGravity(SensorVector gravity, double now, SensorQuaternion& attitude, SensorVector& rotationRate)
{
    SensorsDetail::SensorsState& state = SensorsDetail::State();
    // Finds the turn that brings gravity onto (0, 0, -1). Gravity of (0, -1, 0) gives about
    // (0.707, 0, 0, 0.707), a quarter turn about x. Gravity says nothing about a turn around its
    // own direction, so the result holds no heading.
    const SensorQuaternion q = SensorsDetail::ShortestRotation(gravity, SensorVector{0.0f, 0.0f, -1.0f});
    // This refers to the stored attitude itself, so the stored value may be replaced only after
    // the change has been computed.
    const SensorQuaternion& p = state.previousAttitude;
    const float norm = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
    const float inverse = norm > 0.0f ? 1.0f / norm : 0.0f;
    const SensorQuaternion conjugate = {-p.x * inverse, -p.y * inverse, -p.z * inverse, p.w * inverse};
    // The inverse of the previous attitude times the new one leaves just the rotation made since
    // the last call.
    const SensorQuaternion r = SensorsDetail::Multiply(conjugate, q);
    // The change since the previous sample over the time that passed: no time, no rate.
    const double elapsed = now - state.previousTime;
    const float perSecond = elapsed > 0.0 ? static_cast<float>(1.0 / elapsed) : 0.0f;
    const float a = std::atan2(2.0f * (r.w * r.y + r.x * r.z), 1.0f - 2.0f * (r.y * r.y + r.x * r.x));
    // Rounding can push the value slightly past 1 or -1, for which asin would return NaN; hence
    // the clamp.
    const float b = std::asin(std::fmax(-1.0f, std::fmin(1.0f, 2.0f * (r.w * r.x - r.y * r.z))));
    const float c = std::atan2(2.0f * (r.y * r.x + r.w * r.z), 1.0f - 2.0f * (r.x * r.x + r.z * r.z));
    // Angles over time in radians per second: a change of 0.1 within 0.02 s gives 5.
    rotationRate = SensorVector{a * perSecond, b * perSecond, c * perSecond};
    attitude = q;
    state.previousAttitude = q;
    state.previousTime = now;
}

void StartMotionSensors()
{
    SensorsDetail::SensorsState& state = SensorsDetail::State();
    // Done before the accelerometer starts, so that its first sample already uses the current
    // orientation.
    SensorsDetail::RefreshContentOrientation();
    if (!state.queue)
        state.queue = MakeNSRef<NSOperationQueue>();
    // The accelerometer is started just when the manager is new. A later call can therefore resume
    // the gyro after StopGyroUpdates without starting the running accelerometer again.
    const bool created = !state.manager;
    if (created)
        state.manager = MakeNSRef<CMMotionManager>();
    CMMotionManager* manager = state.manager.Get();
    if (IsGyroscopeFeatureEnabled() && manager->IsGyroAvailable())
    {
        manager->SetGyroUpdateInterval(SensorsDetail::kGyroUpdateInterval);
        manager->StartGyroUpdates();
        if (manager->IsDeviceMotionAvailable())
        {
            manager->SetDeviceMotionUpdateInterval(SensorsDetail::kGyroUpdateInterval);
            manager->StartDeviceMotionUpdates();
        }
    }
    // The setting is a rate and the manager wants seconds: 60 becomes about 0.0167. A frequency of
    // 0 leaves the accelerometer off and also avoids the division by zero.
    const int frequency = GetAccelerometerFrequency();
    if (created && manager->IsAccelerometerAvailable() && frequency > 0)
    {
        manager->SetAccelerometerUpdateInterval(1.0f / static_cast<float>(frequency));
        manager->StartAccelerometerUpdatesToQueue(state.queue.Get(), &SensorsDetail::HandleAccelerometerData);
    }
}

// Keeps the manager and the accelerometer running, unlike StopMotionSensors.
void StopGyroUpdates()
{
    if (CMMotionManager* manager = SensorsDetail::State().manager.Get())
    {
        manager->StopGyroUpdates();
        manager->StopDeviceMotionUpdates();
    }
}

void StopMotionSensors()
{
    SensorsDetail::SensorsState& state = SensorsDetail::State();
    if (CMMotionManager* manager = state.manager.Get())
    {
        manager->StopGyroUpdates();
        manager->StopDeviceMotionUpdates();
        manager->StopAccelerometerUpdates();
    }
    // With the manager gone, the next StartMotionSensors counts as a first start and sets up the
    // accelerometer again.
    state.manager.Reset();
    state.queue.Reset();
}

// False until StartMotionSensors has made a manager, whatever the hardware has.
bool IsGyroAvailable()
{
    CMMotionManager* manager = SensorsDetail::State().manager.Get();
    return manager != nullptr && manager->IsGyroAvailable();
}

void UpdateMotionSensors()
{
    // Runs even without a manager, because this call also keeps the orientation fresh for the
    // accelerometer handler.
    const int orientation = SensorsDetail::RefreshContentOrientation();
    CMMotionManager* manager = SensorsDetail::State().manager.Get();
    if (manager == nullptr)
    {
        // With no manager the engine gets rest values, so readings from before a stop do not
        // linger.
        SetGyroRotationRate(0.0f, 0.0f, 0.0f);
        SetGyroRotationRateUnbiased(0.0f, 0.0f, 0.0f);
        SetUserAcceleration(0.0f, 0.0f, 0.0f);
        SetGravity(0.0f, 0.0f, 0.0f);
        SetAttitude(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    SensorVector rate = {0.0f, 0.0f, 0.0f};
    CMDeviceMotion motion; // zeros and an identity attitude until device motion delivers
    // The plain rate comes from the gyro itself, the unbiased one further down from device motion.
    // Either may have no sample yet and then stays at zero.
    if (std::optional<CMGyroData> gyro = manager->GyroData())
        rate = SensorsDetail::FromRotation(gyro->rotationRate);
    if (std::optional<CMDeviceMotion> latest = manager->DeviceMotion())
        motion = *latest;
    rate = CompensateVector(rate, orientation);
    SetGyroRotationRate(rate.x, rate.y, rate.z);
    const SensorVector unbiased = CompensateVector(SensorsDetail::FromRotation(motion.rotationRate), orientation);
    SetGyroRotationRateUnbiased(unbiased.x, unbiased.y, unbiased.z);
    const SensorVector user = CompensateVector(SensorsDetail::FromAcceleration(motion.userAcceleration), orientation);
    SetUserAcceleration(user.x, user.y, user.z);
    const SensorVector gravity = CompensateVector(SensorsDetail::FromAcceleration(motion.gravity), orientation);
    SetGravity(gravity.x, gravity.y, gravity.z);
    const SensorQuaternion attitude = CompensateAttitude(SensorQuaternion{static_cast<float>(motion.attitude.x),
        static_cast<float>(motion.attitude.y), static_cast<float>(motion.attitude.z), static_cast<float>(motion.attitude.w)}, orientation);
    SetAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

void UpdateGameControllers()
{
    SensorsDetail::SensorsState& state = SensorsDetail::State();
    SensorsDetail::InitJoystickTables(state);
    const std::vector<GCController*> controllers = state.controllerClass != nullptr ? state.controllerClass->controllers() : std::vector<GCController*>();
    // Cleared before the controllers are read, since the reports below can only switch an entry
    // on.
    for (SensorsDetail::JoystickButton& button : state.buttons)
        button.pressed = false;
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        GCController* controller = controllers[i];
        const int joystick = static_cast<int>(i) + 1;
        // A handler that is already set is left in place; the pause flag of that controller then
        // is not toggled from here.
        if (!controller->ControllerPausedHandler())
            controller->SetControllerPausedHandler(&SensorsDetail::TogglePauseFlag);
        SensorsDetail::ReportGamepad(joystick, controller);
        if (GCMotion* motion = controller->Motion())
            SensorsDetail::ReportMotion(joystick, motion);
        const bool paused = i < SensorsDetail::kPauseFlagCount && state.pauseFlags[i];
        // Pause is reported as button 0. The flag is cleared right after, so one press is held
        // down for a single update.
        ReportAggregatedJoystickButton(joystick, 0, paused);
        if (i < SensorsDetail::kPauseFlagCount)
            state.pauseFlags[i] = false;
    }
    // Sent after the whole loop, when each entry holds the result over all controllers. With no
    // controllers this releases the combined keys.
    for (const SensorsDetail::JoystickButton& button : state.buttons)
        SetKeyState(button.keyCode, button.pressed);
}

void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    // Checked before anything changes: a button outside the table touches neither the key nor it.
    if (button < 0 || button >= kJoystickButtonCount)
    {
        ErrorString("Joystick button outside the aggregated table; the report is refused.");
        return;
    }
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetKeyState(KeyCodeFromName(name), pressed);
    // Joined with |= so that joystick 2 with button 14 up does not cancel joystick 1 holding it
    // down. The numbered key above is set at once, the combined one at the end of
    // UpdateGameControllers.
    SensorsDetail::State().buttons[button].pressed |= pressed;
}

// The engine reaches the sensors through these function pointers, so their signatures have to
// match the fields of ShellInterface.
void InstallSensorEntries(ShellInterface& shell)
{
    shell.StartMotionSensors = &StartMotionSensors;
    shell.StopGyroUpdates = &StopGyroUpdates;
    shell.IsGyroAvailable = &IsGyroAvailable;
    shell.UpdateMotionSensors = &UpdateMotionSensors;
    shell.UpdateGameControllers = &UpdateGameControllers;
}

// Gives 0 while no accelerometer is running, including before the first start.
double GetAccelerometerInterval()
{
    CMMotionManager* manager = SensorsDetail::State().manager.Get();
    return manager != nullptr && manager->IsAccelerometerActive() ? manager->AccelerometerUpdateInterval() : 0.0;
}

// The updates are stopped before the state is replaced. The fresh state also has tablesReady
// false, so the next controller update looks up the framework and key codes again.
void ResetSensorsState()
{
    StopMotionSensors();
    SensorsDetail::State() = SensorsDetail::SensorsState();
    SensorsDetail::g_ContentOrientation.store(1, std::memory_order_relaxed);
}
} // namespace Sensors
