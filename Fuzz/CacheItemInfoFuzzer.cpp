// Feeds arbitrary bytes to the asset cache's item "__info" reader, with and without the names.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Misc/CachingManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    int64_t time = 0;
    std::vector<core::string> names;
    if (ParseItemInfo(text, size, &time, &names))
        for (const core::string& name : names)
            (void)name.size();
    (void)ParseItemInfo(text, size, &time, nullptr);
    return 0;
}
