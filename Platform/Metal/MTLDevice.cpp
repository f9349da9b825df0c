#include "Platform/Metal/MTLDevice.h"

#include <atomic>

#include "Platform/UIKit/DeviceProfile.h"

namespace
{
std::atomic<MTLDeviceFactory> g_MTLDeviceFactory{nullptr};
}

void SetMTLDeviceFactory(MTLDeviceFactory factory)
{
    g_MTLDeviceFactory.store(factory, std::memory_order_release);
}

NSRef<MTLDevice> MTLCreateSystemDefaultDevice()
{
    if (!GetDeviceProfile().metal)
        return nullptr;
    MTLDeviceFactory factory = g_MTLDeviceFactory.load(std::memory_order_acquire);
    return factory != nullptr ? factory() : nullptr;
}
