// Small camera helpers the device backends use for full-screen drawing: an orthographic
// projection over the unit square and a scope that keeps a device's world, view and projection
// matrices. Thread that drives the device.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

/// Projection: orthographic over [0, 1] x [0, 1] with the given planes; view: identity.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float zNear, float zFar);

/// Saves a device's world, view and projection matrices and sets them again at its end.
class DeviceMatricesScope
{
public:
    explicit DeviceMatricesScope(GfxDevice& device);
    ~DeviceMatricesScope();
    DeviceMatricesScope(const DeviceMatricesScope&) = delete;
    DeviceMatricesScope& operator=(const DeviceMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
