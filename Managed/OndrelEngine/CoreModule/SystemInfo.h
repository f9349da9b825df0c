// OndrelEngine.SystemInfo (the device's system, model, identifier and graphics capabilities) and
// RenderTextureFormat. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// The codes are a contract: they go through SupportsRenderTextureFormat as they are, and
// GetTemporaryImpl casts them to int32_t for the descriptor's m_ColorFormat. Renumbering an entry
// would change which format is asked for.
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
    ARGB64 = 10,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    ARGBInt = 17,
    RGInt = 18,
    RInt = 19,
    BGRA32 = 20,
    // Code 21 has no enumerator, so the values are not contiguous; a loop from 0 to 27 would pass
    // through a number without a name.
    RGB111110Float = 22,
    RG32 = 23,
    RGBAUShort = 24,
    RG16 = 25,
    BGRA10101010_XR = 26,
    BGR101010_XR = 27,
};

class SystemInfo : public mr::Object
{
    MR_CLASS(SystemInfo, mr::Object)
public:
    void ctor() { Base::ctor(); }
    static mr::String get_operatingSystem();
    // Returned as a number, like get_deviceType, so callers compare it with codes of their own.
    static int32_t get_operatingSystemFamily();
    static mr::String get_graphicsDeviceName();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supportsComputeShaders();
    // ArgumentException for a code outside the 28 formats.
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static mr::String get_deviceUniqueIdentifier();
    static mr::String get_deviceModel();
    static int32_t get_deviceType();
};
} // namespace OndrelEngine
