// Rendering glue between the cameras, a script-defined render pipeline and the device: whether a
// script pipeline is active, the render-state override that pass application copies from, and the aspect-preserving fit of one
// rectangle into another used to letterbox blits. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// The device state objects a pass draws with.
struct PassDeviceStates
{
    const DeviceBlendState* blend = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// Which of them a script pipeline overrides: mask bit 1 the first object, bit 4 the second,
// bit 2 the third, bit 8 the fourth together with the stencil reference.
struct RenderStateOverride
{
    enum : uint32_t
    {
        kOverrideFirst = 1,
        kOverrideSecond = 4,
        kOverrideThird = 2,
        kOverrideFourth = 8,
    };
    PassDeviceStates states;
    int32_t stencilReference = 0;
    uint32_t mask = 0;
};

/// Copies each selected object into the pass state; the stencil reference goes to the out value.
void ApplyRenderStateOverride(const RenderStateOverride& override, PassDeviceStates& passState, int& stencilReference);

/// True when the managed runtime is up and the graphics settings' render-pipeline asset resolves
/// to an object.
bool IsScriptablePipelineActive();

/// The largest rectangle of the source's aspect that fits the target, centred (integer division
/// toward zero). A zero or negative size gives (0, 0, target width, target height).
RectInt FitRectPreservingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
