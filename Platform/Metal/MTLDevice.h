// The entry to the Metal-shaped device of our own: `MTLCreateSystemDefaultDevice` answers a
// device only when the device profile turns the Metal stand-in on and a device implementation
// has registered its factory; otherwise nil, as on a system without a Metal device.
// Main thread (start-up), then any thread.
#pragma once

#include "Platform/Foundation/NSObject.h"

class MTLDevice : public NSObject
{
public:
    const char* ClassName() const override { return "MTLDevice"; }
};

using MTLDeviceFactory = NSRef<MTLDevice> (*)();

/// Installed by the device implementation (null removes it).
void SetMTLDeviceFactory(MTLDeviceFactory factory);

/// A new device, or nil (see above).
NSRef<MTLDevice> MTLCreateSystemDefaultDevice();

/// The framework's path, under which its bundle is found.
inline constexpr const char* kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";
