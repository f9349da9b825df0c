// The shell's motion sensors and game controllers: CoreMotion's accelerometer samples (on a
// background queue), gyroscope and device motion (sampled once per frame) and the connected
// game controllers' sticks, buttons, triggers and motion, turned to the orientation the root
// view renders in and handed to the engine's input (TouchInput.h). The accelerometer handler
// runs on the motion queue's thread; everything else on the main thread.
#pragma once

struct ShellInterface;

namespace Sensors
{
/// Buttons per controller in the aggregated table ("joystick button 0" to "joystick button 16").
constexpr int kJoystickButtonCount = 17;

struct SensorVector
{
    float x, y, z;
};
struct SensorQuaternion
{
    float x, y, z, w;
};

/// Creates the motion manager on first use and starts the gyroscope and device motion (when
/// the gyroscope feature is on); the accelerometer starts only with a new manager, at
/// "accelerometerFrequency" updates per second (none for 0).
void StartMotionSensors();
void StopGyroUpdates();
/// Stops every sensor and releases the manager and its queue.
void StopMotionSensors();
bool IsGyroAvailable();
/// The latest gyroscope and device-motion readings into the engine (zeros and an identity
/// attitude without them).
void UpdateMotionSensors();
/// The connected controllers into the engine's joysticks 1, 2, ... and the aggregated buttons.
void UpdateGameControllers();
/// Presses or releases "joystick J button N" and folds the press into "joystick button N".
/// A button outside the table is refused with an error and nothing changes.
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed);
/// Fills the shell interface's sensor entries.
void InstallSensorEntries(ShellInterface& shell);

/// The vector and the attitude turned to the content orientation (1 to 4).
SensorVector CompensateVector(SensorVector v, int orientation);
SensorQuaternion CompensateAttitude(SensorQuaternion q, int orientation);
/// The attitude that turns gravity `g` to (0, 0, -1), and the rotation rate since the previous
/// call (0 when no time passed); `now` in seconds.
void AttitudeFromGravity(SensorVector gravity, double now, SensorQuaternion& attitude, SensorVector& rotationRate);

/// The motion manager's accelerometer interval in seconds (0 while none runs; tests).
double GetAccelerometerInterval();
/// Stops the sensors and forgets the tables, pause flags and previous attitude (tests).
void ResetSensorsState();
} // namespace Sensors
