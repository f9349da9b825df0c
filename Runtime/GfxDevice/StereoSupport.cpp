#include "Runtime/GfxDevice/StereoSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixKernels.h"

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Get()
{
    static DefaultGfxDeviceImpl implementation;
    return implementation;
}

StereoSupport::StereoSupport() : m_Viewports(), m_ScissorRects(), m_Implementation(&DefaultGfxDeviceImpl::Get())
{
    for (auto& pair : m_EyeMatrices)
        for (Matrix4x4f& m : pair)
            for (int k = 0; k < 16; ++k)
                m[k] = 0.0f;
}

void StereoSupport::Init(ISinglePassStereoImpl* implementation, GfxDevice* device)
{
    if (implementation != nullptr)
        m_Implementation = implementation;
    m_Device = device;
    m_CurrentEye = kStereoscopicEyeShared;
    m_Saved = false;
}

void StereoSupport::SetEyeMatrix(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f* deviceProjection)
{
    const int e = EyeSlot(eye);
    switch (kind)
    {
        case kStereoMatrixProjection:
            m_EyeMatrices[kSlotProjection][e] = matrix;
            m_EyeMatrices[kSlotDeviceProjection][e] = deviceProjection != nullptr ? *deviceProjection : matrix;
            break;
        case kStereoMatrixView:
            m_EyeMatrices[kSlotView][e] = matrix;
            UpdateEyeViewProjection(eye);
            break;
        case kStereoMatrixWorldToCamera:
            m_EyeMatrices[kSlotWorldToCamera][e] = matrix;
            break;
        case kStereoMatrixCameraToWorld:
            m_EyeMatrices[kSlotCameraToWorld][e] = matrix;
            break;
        case kStereoMatrixCameraProjection:
            m_EyeMatrices[kSlotCameraProjection][e] = matrix;
            break;
        case kStereoMatrixCameraInverseProjection:
            m_EyeMatrices[kSlotCameraInverseProjection][e] = matrix;
            break;
        default:
            ErrorString("Trying to set an unsupported stereo matrix.");
            return;
    }
    if (eye == kStereoscopicEyeShared && m_FollowMono)
        for (int i = 0; i < 2; ++i)
        {
            m_EyeMatrices[kSlotView][i] = matrix;
            UpdateEyeViewProjection(i);
        }
}

bool StereoSupport::GetEyeMatrix(int eye, int kind, Matrix4x4f& out) const
{
    const int e = EyeSlot(eye);
    switch (kind)
    {
        case kStereoMatrixProjection: out = m_EyeMatrices[kSlotProjection][e]; return true;
        case kStereoMatrixView: out = m_EyeMatrices[kSlotView][e]; return true;
        case kStereoMatrixViewProjection: out = m_EyeMatrices[kSlotViewProjection][e]; return true;
        case kStereoMatrixWorldToCamera: out = m_EyeMatrices[kSlotWorldToCamera][e]; return true;
        case kStereoMatrixCameraToWorld: out = m_EyeMatrices[kSlotCameraToWorld][e]; return true;
        case kStereoMatrixCameraProjection: out = m_EyeMatrices[kSlotCameraProjection][e]; return true;
        case kStereoMatrixCameraInverseProjection: out = m_EyeMatrices[kSlotCameraInverseProjection][e]; return true;
        default:
            ErrorString("Trying to get an unsupported stereo matrix.");
            return false;
    }
}

void StereoSupport::UpdateEyeViewProjection(int eye)
{
    const int e = EyeSlot(eye);
    MultiplyMatrices4x4(m_EyeMatrices[kSlotDeviceProjection][e], m_EyeMatrices[kSlotView][e], m_EyeMatrices[kSlotViewProjection][e]);
}

void StereoSupport::SetEyeViewport(int eye, const RectInt& rect)
{
    m_Viewports[EyeSlot(eye)] = rect;
    if (m_Device != nullptr && m_Device->GetSinglePassStereo() == 1 && EyeSlot(eye) == m_CurrentEye)
        m_Implementation->SetViewport(rect);
}

void StereoSupport::SetEyeScissorRects(const RectInt rects[2])
{
    m_Implementation->OnScissorRectsChanged();
    m_ScissorRects[0] = rects[0];
    m_ScissorRects[1] = rects[1];
    if (m_CurrentEye == 0 || m_CurrentEye == 1)
        m_Implementation->SetScissorRect(m_ScissorRects[m_CurrentEye]);
}

void StereoSupport::SetMode(int previousMode, int mode, const RectInt& monoViewport)
{
    if (mode == 1)
    {
        m_Implementation->SetViewport(m_Viewports[0]);
        m_CurrentEye = 0;
    }
    else if (mode == 0)
    {
        if (previousMode == 1)
            m_Implementation->SetViewport(monoViewport);
        m_CurrentEye = kStereoscopicEyeShared;
    }
    else
        m_CurrentEye = 0;
}
