// Feeds arbitrary bytes to the device-profile reader (the --device file): whatever the text, the
// values it leaves stay inside the ranges the shell relies on, and every error names its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/UIKit/DeviceProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DeviceProfile profile;
    std::vector<std::string> errors;
    ParseDeviceProfile(std::string(reinterpret_cast<const char*>(data), size), "fuzz", profile, errors);
    if (profile.screenWidth < 1 || profile.screenWidth > 16384 || profile.screenHeight < 1 || profile.screenHeight > 16384)
        std::abort();
    if (!(profile.scale > 0) || profile.maximumFramesPerSecond < 1 || profile.memoryMB < -1 || profile.processorCount < 0)
        std::abort();
    if (profile.reachability < -1 || profile.reachability > 2)
        std::abort();
    for (const std::string& error : errors)
        if (error.rfind("fuzz:", 0) != 0)
            std::abort();
    return 0;
}
