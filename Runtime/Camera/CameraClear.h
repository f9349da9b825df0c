// The clear a camera makes of its part of the screen before anything is drawn for it: colour and
// depth to its background colour (solid colour, and sky box while no sky box is drawn), depth only,
// or nothing, as its clear flags say, inside its pixel rectangle. Main thread, inside a frame.
#pragma once

class Camera;
class GfxDevice;

/// Clears the camera's pixel rectangle of the current target on the device.
void ClearCameraTarget(const Camera& camera, GfxDevice& device);
