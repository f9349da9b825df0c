// The native VR device registry: the interface published for plug-ins under its identifier,
// names matched without regard to case against the enabled devices, one descriptor a name (the
// latest, at the end), descriptors without a terminator refused, and the query passed on to
// the active VR device.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/NativeVRDeviceRegistry.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace NativeVRDeviceRegistryTest
{
NativeVRDeviceDescriptor Descriptor(const char* name, uint8_t marker)
{
    NativeVRDeviceDescriptor descriptor;
    std::memset(descriptor.bytes, marker, sizeof(descriptor.bytes));
    std::memcpy(descriptor.bytes, name, std::strlen(name) + 1);
    return descriptor;
}

struct FakeVRDevice final : public IVRDevice
{
    bool IsStereoRendering() override { return false; }
    bool PresentsFrame() override { return false; }
    int64_t QueryFromPlugin(void* argument) override { return argument != nullptr ? *static_cast<int64_t*>(argument) * 2 : -1; }
};

TEST(NativeVRDeviceRegistry, EnabledNamesOneDescriptorEachTheLatestLast)
{
    LogCapture log;
    const std::vector<core::string> enabled = {core::string("OpenVR"), core::string("Oculus")};
    NativeVRDeviceRegistry registry;
    struct Step
    {
        const char* name;
        uint8_t marker;
        std::vector<std::string> expected; // names with their markers after the step
    } steps[] = {
        {"openvr", 1, {"openvr1"}},
        {"Cardboard", 2, {"openvr1"}}, // not enabled: ignored
        {"OCULUS", 3, {"openvr1", "OCULUS3"}},
        {"OpenVR", 4, {"OCULUS3", "OpenVR4"}}, // the same name again: the latest, at the end
        {"", 5, {"OCULUS3", "OpenVR4"}},
    };
    for (const Step& step : steps)
    {
        const NativeVRDeviceDescriptor descriptor = Descriptor(step.name, step.marker);
        registry.RegisterNativeVRDevice(descriptor.bytes, &enabled);
        std::vector<std::string> names;
        for (size_t i = 0; i < registry.Count(); ++i)
            names.push_back(std::string(NativeVRDeviceRegistry::DescriptorName(registry.At(i)).c_str()) +
                            std::to_string(registry.At(i).bytes[NativeVRDeviceDescriptor::kSize - 1]));
        EXPECT_EQ(names, step.expected) << step.name;
    }

    // A descriptor whose 832 bytes hold no terminator, and a null one, are refused.
    NativeVRDeviceDescriptor unterminated;
    std::memset(unterminated.bytes, 'A', sizeof(unterminated.bytes));
    registry.RegisterNativeVRDevice(unterminated.bytes, &enabled);
    registry.RegisterNativeVRDevice(nullptr, &enabled);
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_EQ(log.CountContaining("has no end to its name"), 1u);
    EXPECT_EQ(log.CountContaining("null device descriptor"), 1u);
}

TEST(NativeVRDeviceRegistry, PluginInterfaceUnderItsIdentifier)
{
    const bool made = NativeVRDeviceRegistry::Get() == nullptr;
    if (made)
        NativeVRDeviceRegistry::InitializeProcessRegistry();
    auto* api = static_cast<INativeVRDeviceInterface*>(GetPluginInterface({0x3c1feeff22f14e65ULL, 0x80ccba4f19682df3ULL}));
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(GetPluginInterface({0x80ccba4f19682df3ULL, 0x3c1feeff22f14e65ULL}), nullptr) << "the words in their order";
    // Without build settings no device is enabled: the registration changes nothing.
    const NativeVRDeviceDescriptor descriptor = Descriptor("OpenVR", 0);
    const size_t before = NativeVRDeviceRegistry::Get()->Count();
    api->RegisterNativeVRDevice(descriptor.bytes);
    EXPECT_EQ(NativeVRDeviceRegistry::Get()->Count(), before);

    int64_t argument = 21;
    EXPECT_EQ(api->QueryVRDevice(&argument), 0) << "no active device";
    FakeVRDevice device;
    IVRDevice* saved = GetVRDevice();
    SetVRDevice(&device);
    EXPECT_EQ(api->QueryVRDevice(&argument), 42);
    SetVRDevice(saved);
    if (made)
    {
        NativeVRDeviceRegistry::CleanupProcessRegistry();
        EXPECT_EQ(GetPluginInterface(kNativeVRDeviceInterfaceGUID), nullptr);
    }
}
} // namespace NativeVRDeviceRegistryTest
