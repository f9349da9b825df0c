// OndrelEngine.SystemInfo's bindings and the descriptions of SystemInfo and RenderTextureFormat.
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The string names the internal call and the pointer type gives the signature it is called
// through. The string holds no return type, so a mismatch there would not show in the name; change
// both together. The getters below follow the same pattern.
mr::String SystemInfo::get_operatingSystem()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_operatingSystem()", mr::String (*)())();
}

// The family crosses as a plain int32_t, with no enum on this side to give its values names.
int32_t SystemInfo::get_operatingSystemFamily()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_operatingSystemFamily()", int32_t (*)())();
}

mr::String SystemInfo::get_graphicsDeviceName()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_graphicsDeviceName()", mr::String (*)())();
}

int32_t SystemInfo::get_graphicsShaderLevel()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_graphicsShaderLevel()", int32_t (*)())();
}

bool SystemInfo::get_supportsRenderTextures()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_supportsRenderTextures()", bool (*)())();
}

bool SystemInfo::get_supportsImageEffects()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_supportsImageEffects()", bool (*)())();
}

bool SystemInfo::get_supportsComputeShaders()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_supportsComputeShaders()", bool (*)())();
}

mr::String SystemInfo::get_deviceUniqueIdentifier()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_deviceUniqueIdentifier()", mr::String (*)())();
}

mr::String SystemInfo::get_deviceModel()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_deviceModel()", mr::String (*)())();
}

int32_t SystemInfo::get_deviceType()
{
    return MR_ICALL("OndrelEngine.SystemInfo::get_deviceType()", int32_t (*)())();
}

// The string spells the parameter with its full managed type name, while the pointer type uses the
// C++ enum. The enum is based on int32_t, so its code is passed on unchanged.
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    return MR_ICALL("OndrelEngine.SystemInfo::SupportsRenderTextureFormat(OndrelEngine.RenderTextureFormat)", bool (*)(RenderTextureFormat))(
        format);
}
} // namespace OndrelEngine

// Gives managed code the names and values of the enum in SystemInfo.h. The two lists are kept by
// hand: a format added there stays unknown to managed code by name until it has a line here.
MR_DESCRIBE_ENUM(OndrelEngine::RenderTextureFormat, c)
{
    using F = OndrelEngine::RenderTextureFormat;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RenderTextureFormat");
    c.Value("ARGB32", F::ARGB32);
    c.Value("Depth", F::Depth);
    c.Value("ARGBHalf", F::ARGBHalf);
    c.Value("Shadowmap", F::Shadowmap);
    c.Value("RGB565", F::RGB565);
    c.Value("ARGB4444", F::ARGB4444);
    c.Value("ARGB1555", F::ARGB1555);
    c.Value("Default", F::Default);
    c.Value("ARGB2101010", F::ARGB2101010);
    c.Value("DefaultHDR", F::DefaultHDR);
    c.Value("ARGB64", F::ARGB64);
    c.Value("ARGBFloat", F::ARGBFloat);
    c.Value("RGFloat", F::RGFloat);
    c.Value("RGHalf", F::RGHalf);
    c.Value("RFloat", F::RFloat);
    c.Value("RHalf", F::RHalf);
    c.Value("R8", F::R8);
    c.Value("ARGBInt", F::ARGBInt);
    c.Value("RGInt", F::RGInt);
    c.Value("RInt", F::RInt);
    c.Value("BGRA32", F::BGRA32);
    // The value comes from the enumerator and not from the place in this list: this is the 22nd
    // entry and its code is also 22, while ARGB32, the first, is 0.
    c.Value("RGB111110Float", F::RGB111110Float);
    c.Value("RG32", F::RG32);
    c.Value("RGBAUShort", F::RGBAUShort);
    c.Value("RG16", F::RG16);
    c.Value("BGRA10101010_XR", F::BGRA10101010_XR);
    c.Value("BGR101010_XR", F::BGR101010_XR);
}

// Sealed but not abstract, and with a constructor described, so managed code can create an
// instance although the properties are static.
MR_DESCRIBE(OndrelEngine::SystemInfo, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SystemInfo").Sealed();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, operatingSystem);
    MR_PROPERTY_GET(c, operatingSystemFamily);
    MR_PROPERTY_GET(c, graphicsDeviceName);
    MR_PROPERTY_GET(c, graphicsShaderLevel);
    MR_PROPERTY_GET(c, supportsRenderTextures);
    MR_PROPERTY_GET(c, supportsImageEffects);
    MR_PROPERTY_GET(c, supportsComputeShaders);
    MR_PROPERTY_GET(c, deviceUniqueIdentifier);
    MR_PROPERTY_GET(c, deviceModel);
    MR_PROPERTY_GET(c, deviceType);
    // Described as a method and not as a property because it takes an argument.
    MR_STATIC_METHOD(c, SupportsRenderTextureFormat, mr::Public);
}
