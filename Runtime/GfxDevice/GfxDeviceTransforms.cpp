// The device's transform state: world, view and projection with their derived matrices, the
// device projection, the stereo slots' base bodies and the save and restore of the whole state.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/MatrixKernels.h"

// The sign change below is a toggle, so the early return is essential: a second call with the same
// value would flip the matrix back while the flag stayed put.
void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (invert == (m_State.invertProjectionMatrix != 0))
        return;
    m_State.invertProjectionMatrix = invert ? 1 : 0;
    m_State.stateChanged = 1;
    m_BuiltinValues.GetWritableVectorParam(kShaderVecProjectionParams).x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinValues.GetWritableMatrixParam(kShaderMatProj);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    m_MatrixChanges |= kMatrixChangedProjection;
    m_BuiltinValues.SetChanged(true);
    // Uses the projection just changed, so the combined matrix agrees with it on return.
    MultiplyMatrices4x4(projection, m_BuiltinValues.GetMatrixParam(kShaderMatView), m_BuiltinValues.GetWritableMatrixParam(kShaderMatViewProj));
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale((transformType & kTransformOddNegativeScale) != 0);
}

// Only marks the world-view product stale; GetWorldViewMatrix multiplies on demand, so several
// world changes between two reads cost one multiplication.
void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewDirty = 1;
}

// Resets the world matrix to identity, so a caller has to set the view first and the world matrix
// after it. The inverse is computed by the affine routine, which requires a view matrix without a
// perspective part.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = 1;
    m_BuiltinValues.SetChanged(true);
    m_BuiltinValues.GetWritableMatrixParam(kShaderMatView) = matrix;
    InvertMatrix4x4Affine(matrix, m_BuiltinValues.GetWritableMatrixParam(kShaderMatInvView));
    m_WorldMatrix.SetIdentity();
    // Combines with the device projection current at this moment; a projection set later needs
    // UpdateViewProjectionMatrix.
    MultiplyMatrices4x4(m_BuiltinValues.GetMatrixParam(kShaderMatProj), matrix, m_BuiltinValues.GetWritableMatrixParam(kShaderMatViewProj));
    m_MatrixChanges |= kMatrixChangedView;
    if (m_Stereo.GetFollowMono())
    {
        SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixView, matrix);
        SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixView, matrix);
    }
}

// Keeps two forms: the matrix as given, for GetProjectionMatrix, and the device-adjusted one that
// shaders receive. The view-projection product is not rebuilt here, so it stays old until
// UpdateViewProjectionMatrix or SetViewMatrix runs.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinValues.SetChanged(true);
    Matrix4x4f& projection = m_BuiltinValues.GetWritableMatrixParam(kShaderMatProj);
    projection = matrix;
    // The real device adjusts, even when this is the client, so that the backend's rules apply.
    const GfxDevice* real = GetUncheckedBackendGfxDevice();
    (real != nullptr ? real : this)->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLDepthRange,
        m_State.invertProjectionMatrix != 0);
    m_ProjectionMatrix = matrix;
    m_MatrixChanges |= kMatrixChangedProjection;
    if (m_Stereo.GetFollowMono())
    {
        // The eyes get the unadjusted matrix because SetStereoMatrix does its own adjustment;
        // passing the device form would convert depth twice.
        SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixProjection, matrix);
        SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_BuiltinValues.SetChanged(true);
    MultiplyMatrices4x4(m_BuiltinValues.GetMatrixParam(kShaderMatProj), m_BuiltinValues.GetMatrixParam(kShaderMatView),
        m_BuiltinValues.GetWritableMatrixParam(kShaderMatViewProj));
}

void GfxDevice::UpdateStereoViewProjection(int eye)
{
    m_Stereo.UpdateEyeViewProjectionAndImage(eye);
}

// Hands the stereo state both the original and the adjusted matrix. For kinds other than
// projection the two are equal.
void GfxDevice::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    Matrix4x4f adjusted = matrix;
    if (kind == kStereoMatrixProjection)
    {
        const GfxDevice* real = GetUncheckedBackendGfxDevice();
        (real != nullptr ? real : this)->CalculateDeviceProjectionMatrix(adjusted, GetGraphicsCaps().usesOpenGLDepthRange,
            m_State.invertProjectionMatrix != 0);
    }
    m_Stereo.SetEyeMatrix(eye, kind, matrix, adjusted);
}

void GfxDevice::GetStereoMatrix(int eye, int kind, Matrix4x4f& out) const
{
    m_Stereo.GetEyeMatrix(eye, kind, out);
}

void GfxDevice::SetStereoViewport(int eye, const RectInt& rect)
{
    m_Stereo.SetEyeViewport(eye, rect);
}

void GfxDevice::SetStereoScissorRects(const RectInt rects[2])
{
    m_Stereo.SetEyeScissorRects(rects);
}

void GfxDevice::LinkStereoConstantBuffers(int32_t, int32_t, int32_t, uint32_t)
{
}

void GfxDevice::SetStereoActiveEye(int mask)
{
    m_State.stereoActiveEye = mask;
    m_State.stateChanged = 1;
}

void GfxDevice::SaveStereoMatrices()
{
    m_Stereo.SaveImage();
}

void GfxDevice::RestoreStereoMatrices()
{
    m_Stereo.RestoreImage();
}

void GfxDevice::SetSinglePassStereo(int mode)
{
    if (mode == m_State.singlePassStereo)
        return;
    // Has to run before the new mode is stored, since it is given both the old and the new one:
    // going from 0 to 2 passes 0, 2 and the current viewport.
    m_Stereo.SetMode(m_State.singlePassStereo, mode, GetViewport());
    m_State.singlePassStereo = mode;
    m_State.stateChanged = 1;
}

// Although const, this writes the cached product and its flag when stale, so it is not a pure read
// for threads sharing a device. The returned reference is to the cache, whose contents change with
// a later recalculation.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_WorldViewDirty != 0)
    {
        MultiplyMatrices4x4(m_BuiltinValues.GetMatrixParam(kShaderMatView), m_WorldMatrix, m_WorldViewMatrix);
        m_WorldViewDirty = 0;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_BuiltinValues.GetMatrixParam(kShaderMatView);
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinValues.GetMatrixParam(kShaderMatProj);
}

// Converts in place, so it must be given an unadjusted matrix. Elements are stored by column:
// indices 1, 5, 9, 13 form the y row, 2, 6, 10, 14 the z row, and the element after each z is its
// w.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool keepsGLDepth, bool invert) const
{
    const bool reversed = GetGraphicsCaps().usesReverseZ;
    if (keepsGLDepth)
    {
        // Depth stays in -1..1 here, so reversing it takes only a sign change of the z row: -1
        // becomes 1 and 1 becomes -1.
        if (reversed)
            for (int k = 2; k <= 14; k += 4)
                m[k] = -m[k];
        return;
    }
    if (invert)
        for (int k = 1; k <= 13; k += 4)
            m[k] = -m[k];
    // Clip-space depth from -1..1 to 0..1 (1..0 when reversed).
    const float s = reversed ? -0.5f : 0.5f;
    // With w = 1, depth -1 gives 0.5 * -1 + 0.5 = 0 and depth 1 gives 1; reversed, -1 gives 1 and
    // 1 gives 0. The w row is read but not written, so the columns are independent.
    for (int k = 2; k <= 14; k += 4)
        m[k] = s * m[k] + 0.5f * m[k + 1];
}

void GfxDevice::SaveDeviceState(DeviceStateRecord& record) const
{
    record.builtinValues = m_BuiltinValues;
    record.worldMatrix = m_WorldMatrix;
    record.projectionMatrix = m_ProjectionMatrix;
    record.worldViewMatrix = m_WorldViewMatrix;
    // The flag travels with the cached product; a stale product restored without it would be taken
    // as current.
    record.worldViewDirty = m_WorldViewDirty;
    record.state = m_State;
}

// The matrices and m_State belong together: m_State holds the inversion flag that the saved device
// projection was built with, and SetInvertProjectionMatrix relies on the two agreeing. The stereo
// matrices are not in the record and have their own save and restore.
void GfxDevice::RestoreDeviceState(const DeviceStateRecord& record)
{
    m_BuiltinValues = record.builtinValues;
    m_WorldMatrix = record.worldMatrix;
    m_ProjectionMatrix = record.projectionMatrix;
    m_WorldViewMatrix = record.worldViewMatrix;
    m_WorldViewDirty = record.worldViewDirty;
    m_State = record.state;
}

// Goes through the same record as save and restore, so a field added to those two is copied here
// as well. The temporary record is freed before returning.
void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    DeviceStateRecord* record = ONDREL_NEW(DeviceStateRecord, kMemTempAlloc)();
    other.SaveDeviceState(*record);
    RestoreDeviceState(*record);
    ONDREL_DELETE(record, kMemTempAlloc);
}
