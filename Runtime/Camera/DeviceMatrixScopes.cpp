/*
 * Copies device matrices when a scope opens and writes them back when it closes, and loads the
 * orthographic projections that drawing helpers use in between. The loaders save nothing
 * themselves, so a caller that needs the old matrices back opens a scope first. The viewport
 * belongs to no scope: a viewport set here stays until something else sets it.
 */
#include "Runtime/Camera/DeviceMatrixScopes.h"

#include "PlatformDependent/iPhonePlayer/DisplayList.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Rect.h"

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    SetCameraWorldClipPlanes(m_Device);
}

DeviceViewProjectionMatricesState::DeviceViewProjectionMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionMatricesState::~DeviceViewProjectionMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraWorldClipPlanes(m_Device);
}

// The stereo mode is read once, so the restore matches the save even if the mode changes inside
// the scope.
DeviceStereoMatricesState::DeviceStereoMatricesState(GfxDevice& device) : m_Device(device), m_Saved(device.GetSinglePassStereo() != 0)
{
    if (m_Saved)
        m_Device.SaveStereoMatrices();
}

DeviceStereoMatricesState::~DeviceStereoMatricesState()
{
    if (m_Saved)
        m_Device.RestoreStereoMatrices();
}

void LoadFullScreenOrthoMatrix(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(MathConstants::Identity4x4());
}

void LoadRectOrthoMatrix(const Rectf& rect, GfxDevice& device, bool setView)
{
    Matrix4x4f projection;
    // The rectangle's edges become the projection's bounds: x 10, y 20, width 100, height 50 gives
    // 10 to 110 across and 20 to 70 up.
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setView)
        device.SetViewMatrix(MathConstants::Identity4x4());
}

void SetupPixelCorrectCoordinatesForDisplay(int display)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GetDisplayRenderingRect(display, size);
    // Only the size is used; the viewport starts at (0, 0) whatever origin was returned.
    const Rectf rect{0.0f, 0.0f, size[2], size[3]};
    device->SetViewport(RoundRectToInt(rect));
    LoadRectOrthoMatrix(rect, *device, true);
}

void SetViewportFromRect(const Rectf& rect)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetViewport(RoundRectToInt(rect));
}
