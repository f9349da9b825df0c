#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"

#include <ctime>

#include "Runtime/Utilities/TimeSinceStartup.h"

namespace OndrelEngine::CloudWebService
{
namespace
{
class SystemCloudClock final : public ICloudClock
{
public:
    uint32_t WallSeconds() override { return static_cast<uint32_t>(std::time(nullptr)); }
    uint32_t MonotonicSeconds() override { return static_cast<uint32_t>(GetTimeSinceStartup()); }
};
} // namespace

ICloudClock& GetSystemCloudClock()
{
    static SystemCloudClock clock;
    return clock;
}
} // namespace OndrelEngine::CloudWebService
