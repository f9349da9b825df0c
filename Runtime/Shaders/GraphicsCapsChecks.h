// Checks built on the graphics capability record: whether the device meets the minimum
// requirements to start graphics, the deferred-rendering flags refreshed after the device is
// created (UpdateGraphicsCapsDerivedFlags, GraphicsCaps.h) and the texture-format support
// queries with their fallback chains. Main thread (the format queries only read the record and
// may be called from the render thread once the record is filled).
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"

/// Empty when a device of the renderer kind with these caps can run the engine in the colour
/// space (1 linear), else the message why not.
core::string CheckMinimumGraphicsRequirements(const GraphicsCaps& caps, int renderer, int colorSpace);
/// The same for the running device, its caps and the player's colour space.
core::string CheckMinimumGraphicsRequirements();

/// Whether a device with this much memory (in MB; 0 unknown, counted as enough) may render the
/// deferred paths; sets both deferred flags. UpdateGraphicsCapsDerivedFlags calls it.
void UpdateGraphicsCapsDeferredFlags(GraphicsCaps& caps, int renderer, int32_t memoryMB);

// Usage bits of a format's usage word.
enum GfxFormatUsage : int
{
    kGfxUsageSample = 1,
    kGfxUsageRandomWrite = 2,
    kGfxUsageBlend = 3,
    kGfxUsageRender = 4,
};

/// 0 for format 0; the format when it has the usage bit; else the first format on its fallback
/// chain that has it; else 0.
GfxFormat GetSupportedFallbackFormat(GfxFormat format, int usage);
/// The fallback for sampling.
GfxFormat GetSampleableFormat(GfxFormat format);
/// Mode 0: whether the format has the usage bit; mode 1: whether a supported fallback exists;
/// other modes: false.
bool IsFormatSupported(GfxFormat format, int mode, int usage);
bool IsFormatSupportedForSampling(GfxFormat format, int mode);
bool IsFormatSupportedForRandomWrite(GfxFormat format, int mode);
bool IsFormatSupportedForBlending(GfxFormat format, int mode);
/// Whether the format can be rendered to with the kind's sample count (kinds 0 to 3: 1, 2, 4
/// and 8 samples); other kinds are unsupported.
bool IsFormatSupportedForRendering(GfxFormat format, int kind);
