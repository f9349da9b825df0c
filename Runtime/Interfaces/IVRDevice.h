// The optional stereo display device, published by the module that drives one through
// SetVRDevice; null in ordinary runs. The player's render and present steps ask it; main thread.
#pragma once

#include <cstdint>

struct RectInt;
class Matrix4x4f;

class IVRDevice
{
public:
    virtual ~IVRDevice() {}
    // True while frames are rendered once per eye.
    virtual bool IsStereoRendering() = 0;
    // True when the device presents the frame itself instead of the graphics device.
    virtual bool PresentsFrame() = 0;
    // Two values the graphics device passes on for the stereo device (nothing by default).
    virtual void OnGfxDeviceEvent(int first, intptr_t second) {}
    // A device that decides whether a viewport covers the whole target returns true and sets
    // `covers`; the default leaves the decision to the graphics device.
    virtual bool DecideViewportCoversTarget(const RectInt& viewport, bool& covers) { return false; }
    // For a camera drawn once for both eyes: a view and a projection whose frustum covers both
    // eyes, and the eyes' separation. False when the device gives none.
    virtual bool GetCombinedCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection, float& separation) { return false; }
};
