// Prints which parts of the engine this build contains; run.sh calls it until the player exists.
#include "Platform/PlatformBuildInfo.h"
#include "Runtime/BuildInfo.h"
#include <cstdio>

int main()
{
    std::printf("Ondrel engine build (%s)\nBuilt parts:\n", PlatformBuildName());
    for (const char* const* part = RuntimeBuiltParts(); *part != nullptr; ++part)
        std::printf("  - %s\n", *part);
    return 0;
}
