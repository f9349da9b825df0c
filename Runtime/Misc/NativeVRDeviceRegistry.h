// The VR devices native plug-ins announce: at runtime initialisation the engine publishes a
// two-function interface for plug-ins; a descriptor registered through it is kept when its
// device is one of the build's enabled VR devices (names compared without regard to case).
// One process-wide instance; main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Misc/PluginInterfaceRegistry.h"

/// A plug-in's device descriptor: 832 bytes, beginning with the device name as zero-terminated text.
struct NativeVRDeviceDescriptor
{
    static constexpr size_t kSize = 832;
    uint8_t bytes[kSize];
};

/// What plug-ins find under kNativeVRDeviceInterfaceGUID.
struct INativeVRDeviceInterface
{
    void (*RegisterNativeVRDevice)(const void* descriptor);
    /// Passed on to the active VR device; 0 without one.
    int64_t (*QueryVRDevice)(void* argument);
};

constexpr PluginInterfaceGUID kNativeVRDeviceInterfaceGUID = {0x3c1feeff22f14e65ULL, 0x80ccba4f19682df3ULL};

class NativeVRDeviceRegistry
{
public:
    /// Keeps a copy when the name is enabled, replacing (and moving to the end) one of the same
    /// name. A null descriptor or one without a terminator in its bytes is refused with a log.
    /// `enabledDevices` null: the build settings' list.
    void RegisterNativeVRDevice(const void* descriptor, const std::vector<core::string>* enabledDevices = nullptr);
    size_t Count() const { return m_Descriptors.size(); }
    const NativeVRDeviceDescriptor& At(size_t index) const { return m_Descriptors[index]; }
    /// The name at the start of a descriptor (empty when it has no terminator).
    static core::string DescriptorName(const NativeVRDeviceDescriptor& descriptor);
    void Clear() { m_Descriptors.clear(); }

    /// The process's registry (made at runtime initialisation, freed at cleanup), or null.
    static NativeVRDeviceRegistry* Get();
    /// The process's registry is made and the interface published / withdrawn and freed.
    static void InitializeProcessRegistry();
    static void CleanupProcessRegistry();

private:
    dynamic_array<NativeVRDeviceDescriptor> m_Descriptors{kMemVR};
};
