/*
 * Answers two platform queries: the seconds since boot, read through a replaceable atomic function
 * pointer, and the rendering interfaces to prefer, translated from the build settings' list.
 */
#include "PlatformDependent/iPhonePlayer/PlayerClock.h"

#include <atomic>
#include <ctime>

#include "Runtime/Misc/BuildSettings.h"

namespace PlayerClockDetail
{
uint64_t ReadKernelBootClock()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Seconds are widened before scaling: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

std::atomic<PlayerClockReader> g_BootClock{&ReadKernelBootClock};

// Build-settings interface numbers and the ids the shell understands.
int MapGraphicsAPI(int32_t api)
{
    switch (api)
    {
        case 8: return 2;
        case 11: return 3;
        case 16: return 4;
        // 0 marks a number with no id; the caller skips it.
        default: return 0;
    }
}
} // namespace PlayerClockDetail

double GetTimeSinceBoot()
{
    return static_cast<double>(PlayerClockDetail::g_BootClock.load()()) * 1e-9;
}

PlayerClockReader SetBootClockReader(PlayerClockReader reader)
{
    return PlayerClockDetail::g_BootClock.exchange(reader != nullptr ? reader : &PlayerClockDetail::ReadKernelBootClock);
}

int GetRenderingAPIPreferences(int maximum, int* out)
{
    if (maximum < 1 || out == nullptr)
        return 0;
    int written = 0;
    if (const BuildSettings* build = GetBuildSettingsIfExists())
    {
        const dynamic_array<int32_t>& apis = build->GetGraphicsAPIs();
        const size_t count = apis.size() < static_cast<size_t>(maximum) ? apis.size() : static_cast<size_t>(maximum);
        // Unmapped entries leave no gap: 16, 7, 8 with room for three gives 4, 2.
        for (size_t i = 0; i < count; ++i)
            if (const int id = PlayerClockDetail::MapGraphicsAPI(apis[i]); id != 0)
                out[written++] = id;
    }
    // There is room for this entry, because a maximum below 1 has already returned.
    if (written == 0)
        out[written++] = 2;
    return written;
}
