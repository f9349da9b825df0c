#include "Runtime/Misc/NativeVRDeviceRegistry.h"

#include <cstring>

#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
NativeVRDeviceRegistry* g_Registry = nullptr;

core::string Lowercase(const char* text, size_t length)
{
    core::string out(text, length, kMemVR);
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] + ('a' - 'A'));
    return out;
}

void PluginRegisterDevice(const void* descriptor)
{
    if (g_Registry != nullptr)
        g_Registry->RegisterNativeVRDevice(descriptor);
}

int64_t PluginQueryDevice(void* argument)
{
    IVRDevice* device = GetVRDevice();
    return device != nullptr ? device->QueryFromPlugin(argument) : 0;
}

INativeVRDeviceInterface g_Interface = {&PluginRegisterDevice, &PluginQueryDevice};

void InitializeRegistry(void*)
{
    NativeVRDeviceRegistry::InitializeProcessRegistry();
}

void CleanupRegistry(void*)
{
    NativeVRDeviceRegistry::CleanupProcessRegistry();
}

const RegisterRuntimeInitializeAndCleanup kNativeVRDeviceRegistryRegistration(&InitializeRegistry, &CleanupRegistry, 0);
} // namespace

core::string NativeVRDeviceRegistry::DescriptorName(const NativeVRDeviceDescriptor& descriptor)
{
    const void* end = std::memchr(descriptor.bytes, 0, NativeVRDeviceDescriptor::kSize);
    if (end == nullptr)
        return core::string(kMemVR);
    return core::string(reinterpret_cast<const char*>(descriptor.bytes), static_cast<size_t>(static_cast<const uint8_t*>(end) - descriptor.bytes),
        kMemVR);
}

void NativeVRDeviceRegistry::RegisterNativeVRDevice(const void* descriptor, const std::vector<core::string>* enabledDevices)
{
    if (descriptor == nullptr)
    {
        ErrorString("VR device registry: a plug-in registered a null device descriptor; it is ignored");
        return;
    }
    NativeVRDeviceDescriptor copy;
    std::memcpy(copy.bytes, descriptor, NativeVRDeviceDescriptor::kSize);
    if (std::memchr(copy.bytes, 0, NativeVRDeviceDescriptor::kSize) == nullptr)
    {
        ErrorString("VR device registry: a plug-in's device descriptor has no end to its name within its 832 bytes; it is ignored");
        return;
    }
    const core::string name = DescriptorName(copy);
    const core::string lower = Lowercase(name.c_str(), name.size());
    std::vector<core::string> fromSettings;
    if (enabledDevices == nullptr)
    {
        if (const BuildSettings* build = GetBuildSettingsIfExists())
            fromSettings = build->GetEnabledVRDevices();
        enabledDevices = &fromSettings;
    }
    bool enabled = false;
    for (const core::string& device : *enabledDevices)
        if (Lowercase(device.c_str(), device.size()) == lower)
            enabled = true;
    if (!enabled)
        return;
    for (size_t i = 0; i < m_Descriptors.size(); ++i)
    {
        const core::string existing = DescriptorName(m_Descriptors[i]);
        if (Lowercase(existing.c_str(), existing.size()) == lower)
        {
            m_Descriptors.erase(m_Descriptors.begin() + i);
            break;
        }
    }
    m_Descriptors.push_back(copy);
}

NativeVRDeviceRegistry* NativeVRDeviceRegistry::Get()
{
    return g_Registry;
}

void NativeVRDeviceRegistry::InitializeProcessRegistry()
{
    if (g_Registry == nullptr)
        g_Registry = ONDREL_NEW(NativeVRDeviceRegistry, kMemVR)();
    RegisterPluginInterface(kNativeVRDeviceInterfaceGUID, &g_Interface);
}

void NativeVRDeviceRegistry::CleanupProcessRegistry()
{
    RegisterPluginInterface(kNativeVRDeviceInterfaceGUID, nullptr);
    if (g_Registry != nullptr)
        ONDREL_DELETE(g_Registry, kMemVR);
    g_Registry = nullptr;
}
