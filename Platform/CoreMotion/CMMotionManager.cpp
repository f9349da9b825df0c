/*
 * Routes posted sensor readings to motion managers through one process-wide feed guarded by a
 * mutex. Accelerometer samples are pushed: a post queues the handler of each registered client on
 * that client's own operation queue, and the sample is not stored. Rotation rate, gravity, user
 * acceleration and attitude are pulled: posts overwrite fields of one shared motion record, which
 * GyroData and DeviceMotion copy out while the manager's updates are on. The script verbs go
 * through the same post functions, so scripted and direct readings behave alike.
 */
#include "Platform/CoreMotion/CMMotionManager.h"

#include <algorithm>
#include <mutex>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"

namespace CMMotionManagerDetail
{
// The manager pointer only identifies the entry and is compared, not followed; the manager's
// destructor removes the entry before the address can be reused.
struct AccelerometerClient
{
    const CMMotionManager* manager;
    NSRef<NSOperationQueue> queue;
    CMMotionManager::AccelerometerHandler handler;
};

struct MotionFeedState
{
    std::mutex mutex;
    // These flags tell a posted zero reading from no reading at all, which the zeros in motion
    // alone cannot.
    bool hasRotationRate = false;
    bool hasDeviceMotion = false;
    CMDeviceMotion motion;
    std::vector<AccelerometerClient> clients;
};

MotionFeedState& Feed()
{
    static MotionFeedState state;
    return state;
}

// The values are parsed into arrays of four, so count must not exceed 4. The first callback posts
// the values; the second only reports whether they parse, with the reason when they do not.
void RegisterMotionVerb(const char* verb, size_t count, void (*post)(const double* values))
{
    RegisterEventScriptVerb(
        verb, static_cast<int>(count), static_cast<int>(count),
        [count, post](const std::vector<std::string>& args) {
            double values[4];
            std::string reason;
            if (ParseScriptNumbers(args, count, values, reason))
                post(values);
        },
        [count](const std::vector<std::string>& args, std::string& reason) {
            double values[4];
            return ParseScriptNumbers(args, count, values, reason);
        });
}
} // namespace CMMotionManagerDetail

CMMotionManager::CMMotionManager() = default;

CMMotionManager::~CMMotionManager()
{
    // Removes this manager's entry and waits for its queue, so no handler of it is still running
    // when destruction goes on.
    StopAccelerometerUpdates();
}

bool CMMotionManager::IsAccelerometerAvailable() const
{
    return GetDeviceProfile().accelerometer;
}

bool CMMotionManager::IsGyroAvailable() const
{
    return GetDeviceProfile().gyroscope;
}

bool CMMotionManager::IsDeviceMotionAvailable() const
{
    return GetDeviceProfile().deviceMotion;
}

void CMMotionManager::StartAccelerometerUpdatesToQueue(NSOperationQueue* queue, AccelerometerHandler handler)
{
    if (!IsAccelerometerAvailable() || queue == nullptr || !handler)
        return;
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    auto& clients = feed.clients;
    // Starting again replaces the entry, so a sample is not delivered twice and the stop below can
    // end at its first match.
    clients.erase(std::remove_if(clients.begin(), clients.end(), [this](const auto& client) { return client.manager == this; }), clients.end());
    clients.push_back(CMMotionManagerDetail::AccelerometerClient{this, NSRef<NSOperationQueue>(queue), std::move(handler)});
}

void CMMotionManager::StopAccelerometerUpdates()
{
    // The reference taken here keeps the queue alive after its entry is erased. The wait comes
    // after the lock is released, so a handler still running can take the feed's mutex, say
    // through GyroData, and finish instead of blocking forever.
    NSRef<NSOperationQueue> queue;
    {
        CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
        std::lock_guard<std::mutex> lock(feed.mutex);
        auto& clients = feed.clients;
        for (auto it = clients.begin(); it != clients.end(); ++it)
            if (it->manager == this)
            {
                queue = it->queue;
                clients.erase(it);
                break;
            }
    }
    // Samples already handed to the queue still reach the handler; none comes after this.
    if (queue)
        queue->WaitUntilAllOperationsAreFinished();
}

bool CMMotionManager::IsAccelerometerActive() const
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    for (const auto& client : feed.clients)
        if (client.manager == this)
            return true;
    return false;
}

void CMMotionManager::StartGyroUpdates()
{
    // Without the sensor the flag stays false, and GyroData then returns nothing even when
    // rotation rates are posted.
    m_GyroActive = IsGyroAvailable();
}

void CMMotionManager::StopGyroUpdates()
{
    m_GyroActive = false;
}

void CMMotionManager::StartDeviceMotionUpdates()
{
    m_DeviceMotionActive = IsDeviceMotionAvailable();
}

void CMMotionManager::StopDeviceMotionUpdates()
{
    m_DeviceMotionActive = false;
}

std::optional<CMGyroData> CMMotionManager::GyroData() const
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    if (!m_GyroActive || !feed.hasRotationRate)
        return std::nullopt;
    return CMGyroData{feed.motion.rotationRate};
}

std::optional<CMDeviceMotion> CMMotionManager::DeviceMotion() const
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    if (!m_DeviceMotionActive || !feed.hasDeviceMotion)
        return std::nullopt;
    return feed.motion;
}

void CMMotionFeed::PostAcceleration(double x, double y, double z)
{
    PostAccelerationAt(x, y, z, NSRunLoop::Main().Now());
}

void CMMotionFeed::PostAccelerationAt(double x, double y, double z, double timestamp)
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    const CMAccelerometerData data{CMAcceleration{x, y, z}, timestamp};
    // Samples are queued under the lock: a concurrent stop either removes the client first, and
    // nothing is queued for it, or finds the sample already queued and waits for it.
    std::lock_guard<std::mutex> lock(feed.mutex);
    for (const auto& client : feed.clients)
    {
        // The operation owns copies of the handler and the data, as it may run after the client's
        // entry is gone.
        CMMotionManager::AccelerometerHandler handler = client.handler;
        client.queue->AddOperation([handler, data] { handler(data); });
    }
}

void CMMotionFeed::PostRotationRate(double x, double y, double z)
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    feed.motion.rotationRate = CMRotationRate{x, y, z};
    feed.hasRotationRate = true;
    // A rotation rate counts as both a gyroscope and a device-motion sample; the posts below set
    // only this second flag. After gravity alone, DeviceMotion gives an identity attitude and zero
    // rotation, while GyroData gives nothing.
    feed.hasDeviceMotion = true;
}

void CMMotionFeed::PostGravity(double x, double y, double z)
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    feed.motion.gravity = CMAcceleration{x, y, z};
    feed.hasDeviceMotion = true;
}

void CMMotionFeed::PostUserAcceleration(double x, double y, double z)
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    feed.motion.userAcceleration = CMAcceleration{x, y, z};
    feed.hasDeviceMotion = true;
}

void CMMotionFeed::PostAttitude(double x, double y, double z, double w)
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    feed.motion.attitude = CMQuaternion{x, y, z, w};
    feed.hasDeviceMotion = true;
}

CMDeviceMotion CMMotionFeed::LatestDeviceMotion()
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    return feed.motion;
}

void CMMotionFeed::RegisterScriptVerbs()
{
    using CMMotionManagerDetail::RegisterMotionVerb;
    RegisterMotionVerb("accel", 3, [](const double* v) { PostAcceleration(v[0], v[1], v[2]); });
    RegisterMotionVerb("gyro", 3, [](const double* v) { PostRotationRate(v[0], v[1], v[2]); });
    RegisterMotionVerb("gravity", 3, [](const double* v) { PostGravity(v[0], v[1], v[2]); });
    RegisterMotionVerb("user-accel", 3, [](const double* v) { PostUserAcceleration(v[0], v[1], v[2]); });
    RegisterMotionVerb("attitude", 4, [](const double* v) { PostAttitude(v[0], v[1], v[2], v[3]); });
}

void CMMotionFeed::Reset()
{
    CMMotionManagerDetail::MotionFeedState& feed = CMMotionManagerDetail::Feed();
    std::lock_guard<std::mutex> lock(feed.mutex);
    // Clients stay registered and go on receiving later accelerometer posts; only the stored
    // readings are dropped.
    feed.hasRotationRate = false;
    feed.hasDeviceMotion = false;
    feed.motion = CMDeviceMotion();
}
