// The properties of a rect transform a layout component drives, kept as plain data: the engine has
// no driven-property tracker on this platform, so a component only keeps the mask of what it
// drives (cleared when it stops driving). Main thread.
#pragma once

#include <cstdint>

namespace OndrelEngine::UI
{
// Bit values of the engine's driven-property flags that the layout components use.
enum DrivenRectProperties : int32_t
{
    kDrivenNone = 0,
    kDrivenAnchoredPositionX = 2,
    kDrivenAnchoredPositionY = 4,
    kDrivenAnchorMinX = 256,
    kDrivenAnchorMinY = 512,
    kDrivenAnchorMaxX = 1024,
    kDrivenAnchorMaxY = 2048,
    kDrivenSizeDeltaX = 4096,
    kDrivenSizeDeltaY = 8192,
    // The fit-inside and cover modes of the aspect lock: position, anchors and size on both axes.
    kDrivenStretchedRect = 16134,
};

// A component's record of what it drives: the mask only.
struct DrivenPropertyRecord
{
    static void Clear(int32_t& mask) { mask = kDrivenNone; }
    static void Add(int32_t& mask, int32_t properties) { mask |= properties; }
};
} // namespace OndrelEngine::UI
