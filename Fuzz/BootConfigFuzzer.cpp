// Feeds arbitrary bytes to the boot configuration parser, then reads every key back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/BootConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kArgs[] = {"x", "-y", "-3", "z"};
    BootConfigData config;
    config.ParseText(reinterpret_cast<const char*>(data), size, kArgs, 4);
    for (size_t i = 0; const char* value = config.GetValue("y", i); ++i)
        (void)std::strlen(value);
    (void)BootConfigParameter("wait-for-native-debugger", false, &config).Get();
    return 0;
}
