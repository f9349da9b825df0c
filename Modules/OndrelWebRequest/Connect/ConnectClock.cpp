/*
 * Implements the clock interface over std::chrono: the two steady readings never run backwards and
 * suit measuring gaps, while the wall reading follows the system's date setting and can jump.
 */
#include "Modules/OndrelWebRequest/Connect/ConnectClock.h"

#include <chrono>

namespace
{
class SystemConnectClock final : public IConnectClock
{
public:
    uint64_t MillisecondsSinceStart() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_Start).count());
    }
    uint64_t MonotonicNanoseconds() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    int64_t WallMilliseconds() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

private:
    // Read once when the object is made and never changed, so later readings count from the same
    // instant.
    const std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};
// Made during static initialisation, so its start is the process's.
SystemConnectClock g_SystemClock;
} // namespace

IConnectClock& GetSystemConnectClock()
{
    return g_SystemClock;
}
