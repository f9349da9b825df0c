/*
 * Tests the capability record against what the engine needs and answers whether a texture format
 * can be used in a given way. CheckMinimumGraphicsRequirements turns the first unmet need into a
 * message and returns an empty string when there is none. UpdateGraphicsCapsDerivedFlags writes
 * flags back into the record and then runs the graphicsCapsFinal callbacks, so the record must be
 * filled before it is called. The format queries come down to one bit test on a format's usage
 * word, and those that accept a substitute follow the fallback links of the format table.
 */
#include "Runtime/Shaders/GraphicsCapsChecks.h"

#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Format.h"

namespace GraphicsCapsChecksDetail
{
constexpr int32_t kDeferredMinimumMemoryMB = 450;
constexpr uint32_t kDeferredShaderCapsBit = 1u << 7;

// Without a device this reports the null renderer, for which the minimum check skips both the
// linear-rendering test and the version tests.
int GetRunningRenderer()
{
    const GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

// A format outside the table has no usage bits, so it counts as unsupported instead of reading
// past the array.
uint32_t GetUsageWord(const GraphicsCaps& caps, GfxFormat format)
{
    return format < kGfxFormatCount ? caps.formatUsage[format] : 0;
}

// The usage is a bit number, not a mask: kGfxUsageBlend is 3 and tests mask 8. The range test
// keeps the shift defined.
bool HasUsage(const GraphicsCaps& caps, GfxFormat format, int usage)
{
    return usage >= 0 && usage < 32 && (GetUsageWord(caps, format) & (1u << usage)) != 0;
}
} // namespace GraphicsCapsChecksDetail

core::string CheckMinimumGraphicsRequirements(const GraphicsCaps& caps, int renderer, int colorSpace)
{
    const char* gpu = caps.rendererString.c_str();
    if (!caps.hasLinearRendering && renderer != kGfxRendererNull && colorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", gpu);
    const int major = caps.majorVersion;
    const int minor = caps.minorVersion;
    // One number makes versions comparable: 3.1 becomes 31 and 2.0 becomes 20.
    const int version = major * 10 + minor;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        // The context level picks the minimum: level 1 needs 20, level 2 needs 30, levels 3 and 4
        // need 31. A 3.0 driver gives 30, which passes at level 2 and fails at level 3.
        switch (caps.gles3ContextLevel)
        {
            case 3:
            case 4:
                if (version > 30)
                    return core::string();
                return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major, minor);
            case 1:
                if (version > 19)
                    return core::string();
                return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major, minor);
            case 2:
                if (version == 0)
                    return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
                if (version > 29)
                    return core::string();
                return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major, minor);
            default:
                return core::string();
        }
    }
    if (renderer == kGfxRendererOpenGLCore && version <= 31)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu, major, minor);
    return core::string();
}

core::string CheckMinimumGraphicsRequirements()
{
    return CheckMinimumGraphicsRequirements(GetGraphicsCaps(), GraphicsCapsChecksDetail::GetRunningRenderer(), GetActiveColorSpace());
}

void UpdateGraphicsCapsDeferredFlags(GraphicsCaps& caps, int renderer, int32_t memoryMB)
{
    using namespace GraphicsCapsChecksDetail;
    if ((caps.shaderCaps & kDeferredShaderCapsBit) != 0 && caps.hasDeferredRenderingBackend)
    {
        // With 400 MB both flags end up false, because full deferred also requires this one. With
        // 450 MB or more, full deferred still needs at least four render targets.
        caps.hasPrePassRenderLoop = memoryMB == 0 || memoryMB >= kDeferredMinimumMemoryMB;
        caps.hasDeferred = caps.hasPrePassRenderLoop && caps.maxMRTs > 3;
    }
    else
    {
        caps.hasPrePassRenderLoop = false;
        caps.hasDeferred = false;
    }
    if (renderer == kGfxRendererMetal)
        caps.hasDeferred = caps.hasDeferred && caps.metalHasDeferredShading;
}

void UpdateGraphicsCapsDerivedFlags(GraphicsCaps& caps)
{
    caps.hasAdvancedBlending = caps.hasBlendAdvanced;
    UpdateGraphicsCapsDeferredFlags(caps, GraphicsCapsChecksDetail::GetRunningRenderer(), GetSystemMemoryMB());
    // Runs last so that the listeners see the deferred flags already settled.
    EngineCallbackLists::Get().graphicsCapsFinal.Invoke();
}

GfxFormat GetSupportedFallbackFormat(GfxFormat format, int usage)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The chain is walked at most once over the table, so a table with a loop cannot hang.
    for (int steps = 0; format != kGfxNone && format < kGfxFormatCount && steps <= static_cast<int>(kGfxFormatCount); ++steps)
    {
        if (GraphicsCapsChecksDetail::HasUsage(caps, format, usage))
            return format;
        // The substitute must pass the same usage test as the format asked for, so the walk goes
        // on until one does or the chain ends at format 0.
        format = static_cast<GfxFormat>(GetGfxFormatDesc(format).fallbackFormat);
    }
    return kGfxNone;
}

GfxFormat GetSampleableFormat(GfxFormat format)
{
    return GetSupportedFallbackFormat(format, kGfxUsageSample);
}

bool IsFormatSupported(GfxFormat format, int mode, int usage)
{
    const bool has = GraphicsCapsChecksDetail::HasUsage(GetGraphicsCaps(), format, usage);
    if (mode == 0 || has)
        return has;
    return mode == 1 && GetSupportedFallbackFormat(format, usage) != kGfxNone;
}

bool IsFormatSupportedForSampling(GfxFormat format, int mode)
{
    return IsFormatSupported(format, mode, kGfxUsageSample);
}

bool IsFormatSupportedForRandomWrite(GfxFormat format, int mode)
{
    return IsFormatSupported(format, mode, kGfxUsageRandomWrite);
}

bool IsFormatSupportedForBlending(GfxFormat format, int mode)
{
    return IsFormatSupported(format, mode, kGfxUsageBlend);
}

bool IsFormatSupportedForRendering(GfxFormat format, int kind)
{
    const MultisampleUsage usage = GetMultisampleUsage(kind);
    // A sample count of 0 marks a kind that cannot be used. Mode 0 asks about this very format,
    // without accepting a fallback.
    return usage.sampleCount != 0 && IsFormatSupported(format, 0, usage.usageBit);
}
