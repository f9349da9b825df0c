// The natives of OndrelEngine.SystemInfo: the device facts of the platform layer and the graphics
// capabilities of the running device. Main thread.
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PlatformInfo.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace SystemInfoBindings
{
// Bit 14 of the device's shader capability flags.
constexpr uint32_t kComputeShaderCapsBit = 0x4000;

ScriptingObjectPtr SystemInfo_get_operatingSystem()
{
    // The characters are used within this one expression, so the pointer stays valid even if the
    // call returns a temporary string. Each call makes a new managed string.
    return Scripting::NewString(GetOperatingSystem().c_str());
}

ScriptingObjectPtr SystemInfo_get_graphicsDeviceName()
{
    // The name is the renderer string held in the graphics capabilities, passed on unedited.
    return Scripting::NewString(GetGraphicsCaps().rendererString.c_str());
}

// 20, 25, 30, 35, 40, 45, 46 or 50 by the tier of the device's shader capability flags.
int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsShaderLevel();
}

bool SystemInfo_get_supportsRenderTextures()
{
    // A fixed answer: the capabilities are not consulted, unlike the two queries that follow.
    return true;
}

// Image effects need render textures of any size: the device's non-power-of-two render-texture
// support is the capability value (0 none).
bool SystemInfo_get_supportsImageEffects()
{
    return GetGraphicsCaps().npotRenderTextureSupport > 0;
}

bool SystemInfo_get_supportsComputeShaders()
{
    // The comparison turns the masked value, 0 or 0x4000, into a proper bool.
    return (GetGraphicsCaps().shaderCaps & kComputeShaderCapsBit) != 0;
}

bool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails like
    // any value at or above the count. The check has to come first because the format is used
    // directly as an array index below.
    if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(GraphicsCaps::kRenderTextureFormatCount))
        Scripting::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // Each format has its own entry in the table, so the answer is for this format alone.
    return GetGraphicsCaps().supportsRenderTextureFormat[format];
}

ScriptingObjectPtr SystemInfo_get_deviceUniqueIdentifier()
{
    // The platform layer may have no identifier. Null is replaced by an empty string, so the
    // script gets a string it can use without a null test.
    const char* identifier = GetDeviceUniqueIdentifier();
    return Scripting::NewString(identifier != nullptr ? identifier : "");
}

ScriptingObjectPtr SystemInfo_get_deviceModel()
{
    // Same rule as the identifier: an unknown model reads as an empty string, not null.
    const char* model = GetDeviceModel();
    return Scripting::NewString(model != nullptr ? model : "");
}

// A handheld device.
int32_t SystemInfo_get_deviceType()
{
    // The integer is the value the managed side sees as its device type, so it must stay in step
    // with the managed enumeration.
    return 1;
}
} // namespace SystemInfoBindings

// The names here must match the managed methods exactly, and a property getter is registered under
// its get_ name. The order of the entries does not follow the functions above.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_SupportsRenderTextureFormat, "OndrelEngine.SystemInfo::SupportsRenderTextureFormat",
    &SystemInfoBindings::SystemInfo_SupportsRenderTextureFormat);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_supportsComputeShaders, "OndrelEngine.SystemInfo::get_supportsComputeShaders",
    &SystemInfoBindings::SystemInfo_get_supportsComputeShaders);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_supportsImageEffects, "OndrelEngine.SystemInfo::get_supportsImageEffects",
    &SystemInfoBindings::SystemInfo_get_supportsImageEffects);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_supportsRenderTextures, "OndrelEngine.SystemInfo::get_supportsRenderTextures",
    &SystemInfoBindings::SystemInfo_get_supportsRenderTextures);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_graphicsShaderLevel, "OndrelEngine.SystemInfo::get_graphicsShaderLevel",
    &SystemInfoBindings::SystemInfo_get_graphicsShaderLevel);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_deviceModel, "OndrelEngine.SystemInfo::get_deviceModel",
    &SystemInfoBindings::SystemInfo_get_deviceModel);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_deviceUniqueIdentifier, "OndrelEngine.SystemInfo::get_deviceUniqueIdentifier",
    &SystemInfoBindings::SystemInfo_get_deviceUniqueIdentifier);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_graphicsDeviceName, "OndrelEngine.SystemInfo::get_graphicsDeviceName",
    &SystemInfoBindings::SystemInfo_get_graphicsDeviceName);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_operatingSystem, "OndrelEngine.SystemInfo::get_operatingSystem",
    &SystemInfoBindings::SystemInfo_get_operatingSystem);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_deviceType, "OndrelEngine.SystemInfo::get_deviceType",
    &SystemInfoBindings::SystemInfo_get_deviceType);
// The native for this entry is defined in another namespace, PlatformInfoBindings; only its
// binding to the managed name is made here.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SystemInfo_get_operatingSystemFamily, "OndrelEngine.SystemInfo::get_operatingSystemFamily",
    &PlatformInfoBindings::SystemInfo_Get_OperatingSystemFamily);
