// The null device ("-nographics"): a real device that draws nothing. Buffers and the dynamic
// vertex buffer's chunks live in host memory, so the code that fills them runs as on a GPU
// device; state objects are kept once per distinct description; everything else is accepted and
// dropped. Its memory stays bounded however many frames run. Owner thread only.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

/// A new null device (renderer kind 4), made under kMemGfxDevice; it also sets the graphics caps.
GfxDevice* CreateGfxDeviceNull();
