// The motion manager of the CoreMotion stand-in. Which sensors exist comes from the device
// profile ("accelerometer", "gyroscope", "device-motion"). Readings come from the motion feed:
// event-script lines (accel, gyro, gravity, user-accel, attitude) or tests post them. An
// accelerometer sample goes to the handler of every manager whose accelerometer runs, on the
// operation queue it was given (a thread of its own); the gyroscope and device motion hold the
// latest posted sample while their updates run. Managers are made and driven on the main thread;
// the feed may be posted to from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSObject.h"

class NSOperationQueue;

struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct CMRotationRate
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct CMQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0; // seconds on the main run loop's clock
};
struct CMGyroData
{
    CMRotationRate rotationRate;
};
struct CMDeviceMotion
{
    CMQuaternion attitude;
    CMRotationRate rotationRate;
    CMAcceleration gravity;
    CMAcceleration userAcceleration;
};

class CMMotionManager : public NSObject
{
public:
    using AccelerometerHandler = std::function<void(const CMAccelerometerData& data)>;

    CMMotionManager();
    ~CMMotionManager() override;
    const char* ClassName() const override { return "CMMotionManager"; }

    bool IsAccelerometerAvailable() const;
    bool IsGyroAvailable() const;
    bool IsDeviceMotionAvailable() const;

    /// Seconds between updates; 0 is as often as samples come.
    void SetAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double AccelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GyroUpdateInterval() const { return m_GyroInterval; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    double DeviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }

    /// Does nothing without the sensor. The handler runs on `queue` (kept while updates run).
    void StartAccelerometerUpdatesToQueue(NSOperationQueue* queue, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;
    void StartGyroUpdates();
    void StopGyroUpdates();
    bool IsGyroActive() const { return m_GyroActive; }
    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }

    /// The latest sample while the updates run; none before the first one or when stopped.
    std::optional<CMGyroData> GyroData() const;
    std::optional<CMDeviceMotion> DeviceMotion() const;

private:
    NSRef<NSOperationQueue> m_AccelerometerQueue;
    double m_AccelerometerInterval = 0.0;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

/// Where the stand-in's readings come from.
namespace CMMotionFeed
{
/// One accelerometer sample, timestamped on the main run loop's clock.
void PostAcceleration(double x, double y, double z);
void PostAccelerationAt(double x, double y, double z, double timestamp);
void PostRotationRate(double x, double y, double z);
void PostGravity(double x, double y, double z);
void PostUserAcceleration(double x, double y, double z);
void PostAttitude(double x, double y, double z, double w);
/// The latest posted device motion (identity attitude, zeros before any sample).
CMDeviceMotion LatestDeviceMotion();
/// Registers accel, gyro, gravity, user-accel and attitude with the event-script reader.
void RegisterScriptVerbs();
/// Forgets every posted sample (tests; the end of a run).
void Reset();
} // namespace CMMotionFeed
