// The system frameworks this machine stands in for, found by path as the platform's loader
// finds them. Frameworks without a stand-in (AdSupport, AVKit, ...) are absent.
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Metal/MTLDevice.h"

namespace
{
NSRef<MTLDevice> (*const g_CreateDevice)() = &MTLCreateSystemDefaultDevice;

const SystemFrameworkSymbol g_MetalSymbols[] = {
    {"MTLCreateSystemDefaultDevice", reinterpret_cast<void*>(g_CreateDevice)},
    {nullptr, nullptr},
};

struct SystemFramework
{
    const char* path;
    const SystemFrameworkSymbol* symbols;
};

const SystemFramework g_SystemFrameworks[] = {
    {kMetalFrameworkPath, g_MetalSymbols},
};
} // namespace

const SystemFrameworkSymbol* FindSystemFramework(const std::string& path)
{
    for (const SystemFramework& framework : g_SystemFrameworks)
        if (path == framework.path)
            return framework.symbols;
    return nullptr;
}
