// Identifies the platform layer in the build report that run.sh prints.
#include "Platform/PlatformBuildInfo.h"

const char* PlatformBuildName()
{
    return "Linux stand-in platform layer";
}
