// Scopes that keep a device's matrices while drawing helpers (blits, clears, screen-space
// drawing) replace them, the loaders of screen-space orthographic matrices and two viewport
// helpers. Each scope restores exactly what it saved, on every exit path. The thread that drives
// the device.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
struct Rectf;

// Saves the world, view and the projection that was set (not the device-adjusted one); at its
// end sets the projection, the view and the world again, in that order, then the camera clip
// planes from the restored matrices.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

    const Matrix4x4f& GetWorld() const { return m_World; }
    const Matrix4x4f& GetView() const { return m_View; }
    const Matrix4x4f& GetProjection() const { return m_Projection; }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// The same without the world matrix.
class DeviceViewProjectionMatricesState
{
public:
    explicit DeviceViewProjectionMatricesState(GfxDevice& device);
    ~DeviceViewProjectionMatricesState();
    DeviceViewProjectionMatricesState(const DeviceViewProjectionMatricesState&) = delete;
    DeviceViewProjectionMatricesState& operator=(const DeviceViewProjectionMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Saves and restores the device's stereo matrices, only while it draws in single-pass stereo;
// otherwise it makes no device call at all.
class DeviceStereoMatricesState
{
public:
    explicit DeviceStereoMatricesState(GfxDevice& device);
    ~DeviceStereoMatricesState();
    DeviceStereoMatricesState(const DeviceStereoMatricesState&) = delete;
    DeviceStereoMatricesState& operator=(const DeviceStereoMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};

// Projection: orthographic over [0, 1] x [0, 1] with the given depth planes; view: identity.
// Blits and cubemap filtering use (-1, 100).
void LoadFullScreenOrthoMatrix(GfxDevice& device, float zNear, float zFar);
// Projection: orthographic over the rectangle with depth (-1, 100); the view is identity when
// `setView`.
void LoadRectOrthoMatrix(const Rectf& rect, GfxDevice& device, bool setView);
// Pixel coordinates over a display: the viewport is the display's whole size and the projection
// maps pixels to it (display 0 is the screen). Nothing without a device.
void SetupPixelCorrectCoordinatesForDisplay(int display);
// The main device's viewport: the rectangle rounded to integers.
void SetViewportFromRect(const Rectf& rect);
