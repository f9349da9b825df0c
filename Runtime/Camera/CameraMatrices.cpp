// The camera's matrices, aspect and field of view, its rectangles, its stereo queries and the
// view-projection history: how the settings become what the device and the loops use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// The change system that tells cameras their transform moved, and the dispatch it belongs to:
// the bits mean this system only while that dispatch is the one in use.
int g_CameraTransformSystem = -1;
TransformChangeDispatch* g_CameraTransformDispatch = nullptr;

// The camera's bit while its dispatch is in use, else 0 (nothing is cached then).
uint64_t CameraTransformBit()
{
    if (g_CameraTransformSystem < 0 || GetTransformChangeDispatch() != g_CameraTransformDispatch)
        return 0;
    // System index 3 gives the mask 8. The 1 is widened to 64 bits before the shift, since
    // shifting a 32-bit value by 32 or more is undefined.
    return uint64_t(1) << g_CameraTransformSystem;
}

// The stereo device when one is registered and active.
IVRDevice* ActiveStereoDevice()
{
    IVRDevice* device = GetVRDevice();
    return device != nullptr && device->IsStereoRendering() ? device : nullptr;
}

// The projection as the device loads it (depth range and vertical flip of the current target).
Matrix4x4f DeviceAdjustedProjection(const Matrix4x4f& projection)
{
    // Works on a copy, so the camera's own projection stays in its device-independent form.
    // Without a device the copy comes back unadjusted.
    Matrix4x4f adjusted = projection;
    if (const GfxDevice* device = GetGfxDevice())
        device->CalculateDeviceProjectionMatrix(adjusted, GetGraphicsCaps().usesOpenGLDepthRange, device->GetInvertProjectionMatrix());
    return adjusted;
}

// Returns a * b and leaves both operands alone. With column vectors b applies first, so a
// projection goes in as a and a view as b.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result *= b;
    return result;
}

// Whether a surface follows the dynamic-resolution scale.
bool IsDynamicallyScaled(const RenderSurfaceBase& surface)
{
    return DynamicResolutionState::SurfaceFollowsScale(surface.flags, surface.colorSurface != 0);
}
} // namespace

// Scaling by (1, 1, -1) from the left negates the z row, which cancels the flip already in
// worldToCamera: a point 5 units ahead has z -5 in camera space and +5 in `view`. The inverse is
// an affine one, so it relies on a bottom row of (0, 0, 0, 1).
void CalculateViewMatrices(const Matrix4x4f& worldToCamera, Matrix4x4f& view, Matrix4x4f& inverseView)
{
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view *= worldToCamera;
    InvertMatrix4x4Affine(view, inverseView);
}

// ---- change tracking ----

void Camera::InitializeMatrixTracking()
{
    // Repeated calls are harmless while the dispatch stays the same. After the dispatch is
    // replaced, the stored index means nothing there, so the system is registered anew.
    if (g_CameraTransformSystem >= 0 && g_CameraTransformDispatch == GetTransformChangeDispatch())
        return;
    g_CameraTransformDispatch = GetTransformChangeDispatch();
    // Unqueued: a camera reads and clears its own bit when asked for its matrices, so moves need
    // not queue the hierarchy for a collection pass.
    if (g_CameraTransformDispatch != nullptr)
    {
        // WorldToCameraFromTransform reads the world position and rotation, so the kinds
        // registered are the ones for moving, turning and reparenting.
        g_CameraTransformSystem = g_CameraTransformDispatch->RegisterSystem("Camera::kWorldToCameraSystem",
            TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange |
                TransformChangeDispatch::kParentChange);
        g_CameraTransformDispatch->SetSystemUnqueued(g_CameraTransformSystem);
    }
}

// Unregisters only from the dispatch that issued the index; in another one the same number could
// belong to a different system. The reset to -1 then makes CameraTransformBit return 0, so
// GetWorldToCameraMatrix rebuilds an implicit matrix on each call.
void Camera::CleanupMatrixTracking()
{
    if (g_CameraTransformDispatch != nullptr && g_CameraTransformSystem >= 0 &&
        GetTransformChangeDispatch() == g_CameraTransformDispatch)
        g_CameraTransformDispatch->UnregisterSystem(g_CameraTransformSystem);
    g_CameraTransformSystem = -1;
    g_CameraTransformDispatch = nullptr;
}

int Camera::GetTransformChangeSystem()
{
    return g_CameraTransformSystem;
}

// True when the stored matrix still matches the transform. Hierarchy and index must both equal the
// remembered ones, as a transform can come to occupy another slot, whose bits say nothing about
// the matrix computed from the old one. It clears nothing, so asking twice gives the same answer.
bool Camera::IsWorldToCameraCurrent(const Transform& transform) const
{
    const TransformAccess access = transform.GetTransformAccess();
    const uint64_t bit = CameraTransformBit();
    if (bit == 0 || access.hierarchy == nullptr || access.hierarchy != m_WorldToCameraHierarchy || access.index != m_WorldToCameraIndex)
        return false;
    // Without interest a move would not set the bit (a rebuilt slot starts without it).
    return (access.hierarchy->interestedSystems[access.index] & bit) != 0 && (access.hierarchy->changedSystems[access.index] & bit) == 0;
}

// Call this right after the matrix has been recomputed: it clears the change bit, which declares
// the stored matrix current. Doing so before the recomputation, or without it, would hide a move
// and leave the camera at its old place.
void Camera::TrackWorldToCameraSlot(Transform& transform)
{
    const TransformAccess access = transform.GetTransformAccess();
    const uint64_t bit = CameraTransformBit();
    // The world-to-camera matrix has just changed, so the product built from it is stale whether
    // or not the slot can be tracked.
    m_WorldToClipValid = false;
    if (bit == 0 || access.hierarchy == nullptr)
    {
        // A null hierarchy fails the test in IsWorldToCameraCurrent, so the next request
        // recomputes the matrix.
        m_WorldToCameraHierarchy = nullptr;
        return;
    }
    TransformHierarchy& h = *access.hierarchy;
    if ((h.interestedSystems[access.index] & bit) == 0)
        g_CameraTransformDispatch->SetSystemInterested(h, access.index, g_CameraTransformSystem, true);
    // Clears this system's bit alone; the other bits in the word belong to other systems that have
    // yet to see the change.
    h.changedSystems[access.index] &= ~bit;
    m_WorldToCameraHierarchy = access.hierarchy;
    m_WorldToCameraIndex = access.index;
}

// ---- field of view and aspect ----

bool Camera::UsesStereoDeviceFov()
{
    IVRDevice* device = GetVRDevice();
    if (device == nullptr || !device->DrivesFieldOfView() || !GetStereoEnabled())
        return false;
    return m_State.m_CameraType == kCameraTypeStereoWhileNotPlaying || (m_State.m_CameraType == kCameraTypeGame && IsWorldPlaying());
}

// Not a plain getter: when the device supplies the angle, it is written into m_FieldOfView and the
// former value goes to m_SavedFieldOfView. With a setting of 60 and a device angle of 90, the
// first call saves 60 and returns 90; the next finds both equal and leaves the saved 60 alone.
float Camera::GetFov()
{
    IVRDevice* device = GetVRDevice();
    const bool typeTakesDevice =
        m_State.m_CameraType == kCameraTypeStereoWhileNotPlaying || (m_State.m_CameraType == kCameraTypeGame && IsWorldPlaying());
    if (device != nullptr && device->IsStereoProjectionActive() && typeTakesDevice && GetStereoEnabled())
    {
        const float deviceFov = device->GetFieldOfView();
        if (deviceFov != m_State.m_FieldOfView)
        {
            m_State.m_SavedFieldOfView = m_State.m_FieldOfView;
            m_State.m_FieldOfView = deviceFov;
        }
    }
    return m_State.m_FieldOfView;
}

// An aspect set here is explicit: UpdateImplicitAspect skips it until ResetAspect turns the
// implicit flag on again.
void Camera::SetAspect(float aspect)
{
    m_State.m_Aspect = aspect;
    MarkProjectionDirty();
    m_State.m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    // Uses the viewport's pixels, not the whole target's: a half-width viewport on a 1920 x 1080
    // target is 960 x 1080 and gives about 0.89. A zero height, as with no screen, gives 1 and
    // avoids the division.
    const Rectf rect = GetPixelRect();
    m_State.m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    m_State.m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

// ---- matrices ----

namespace
{
// The transform's world-to-local matrix without scale, its z row negated (scale (1, 1, -1) times
// it); without a transform, the bare flip.
void WorldToCameraFromTransform(Transform* transform, Matrix4x4f& out)
{
    if (transform == nullptr)
    {
        out.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // Built from position and rotation alone, so scale on the camera's object does not stretch the
    // view.
    out.SetTRInverse(position, rotation);
    // The loop includes column 3, so the translation is flipped along with the axes: a point 5
    // units in front of the camera ends at z -5.
    for (int column = 0; column < 4; ++column)
        out.Get(2, column) = -out.Get(2, column);
}
} // namespace

// Computes from the transform even when an explicit matrix is set, and touches neither the stored
// matrix nor the change bit.
void Camera::CalculateWorldToCameraMatrix(Matrix4x4f& out) const
{
    WorldToCameraFromTransform(GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr, out);
}

// Returns a reference to the stored matrix, which a later call may overwrite; copy it to keep a
// value across a move. An explicit matrix is returned as it stands, whatever the transform does.
// Otherwise the matrix is rebuilt when its slot or change bit says so.
const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (!m_State.m_ImplicitWorldToCameraMatrix)
        return m_State.m_WorldToCameraMatrix;
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (transform != nullptr && IsWorldToCameraCurrent(*transform))
        return m_State.m_WorldToCameraMatrix;
    WorldToCameraFromTransform(transform, m_State.m_WorldToCameraMatrix);
    // The slot is marked current after the rebuild above. With no transform there is nothing to
    // watch, so the caches are dropped and each call builds the bare flip again.
    if (transform != nullptr)
        TrackWorldToCameraSlot(*transform);
    else
        InvalidateMatrixCaches();
    return m_State.m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_State.m_WorldToCameraMatrix = matrix;
    m_State.m_ImplicitWorldToCameraMatrix = false;
    InvalidateMatrixCaches();
}

void Camera::CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const
{
    const CameraState& s = m_State;
    if (s.m_Orthographic)
    {
        // The size is half the height of the view: size 5 with an m_Aspect of 2 spans -10 to 10
        // across and -5 to 5 up.
        const float size = s.m_OrthographicSize;
        out.SetOrtho(-size * s.m_Aspect, size * s.m_Aspect, -size, size, nearPlane, farPlane);
    }
    else
        out.SetPerspective(fov, aspect, nearPlane, farPlane);
}

// Rebuilds lazily, so several setting changes in a row cost one computation. The dirty flag has no
// effect while an explicit matrix is set, which keeps a clip-plane or aspect change from
// overwriting it.
const Matrix4x4f& Camera::GetProjectionMatrix()
{
    CameraState& s = m_State;
    if (s.m_ProjectionDirty && s.m_ImplicitProjectionMatrix)
    {
        CalculateProjectionMatrix(s.m_ProjectionMatrix, s.m_NearClip, s.m_FarClip, GetFov(), s.m_Aspect);
        s.m_ProjectionDirty = false;
        // GetWorldToClipMatrix tests this flag after calling here; leaving it set would pair the
        // new projection with an old product.
        m_WorldToClipValid = false;
    }
    return s.m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.m_ProjectionMatrix = matrix;
    m_State.m_ImplicitProjectionMatrix = false;
    m_WorldToClipValid = false;
    // An oblique third row (jitter or a clip plane) keeps the previous non-jittered projection.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        // Explicit as well from here on, so GetNonJitteredProjectionMatrix returns this matrix and
        // does not build one from the field of view.
        m_State.m_NonJitteredProjectionMatrix = matrix;
        m_State.m_ImplicitNonJitteredProjectionMatrix = false;
    }
}

// Sets flags only; the old explicit matrix stays in m_ProjectionMatrix until GetProjectionMatrix
// next rebuilds it.
void Camera::ResetProjectionMatrix()
{
    m_State.m_ImplicitProjectionMatrix = true;
    m_State.m_ImplicitNonJitteredProjectionMatrix = true;
    MarkProjectionDirty();
    m_WorldToClipValid = false;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    // Uses the full inverse because SetWorldToCameraMatrix accepts any matrix, including one that
    // is not affine.
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    // Both refresh themselves first and clear the flag when they change.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (!m_WorldToClipValid)
    {
        // The projection stands on the left, so a world point goes to camera space first and then
        // to clip space.
        MultiplyMatrices4x4(projection, worldToCamera, m_State.m_WorldToClipMatrix);
        m_WorldToClipValid = true;
    }
    return m_State.m_WorldToClipMatrix;
}

// An implicit culling matrix is copied afresh on each call and so follows the camera; one given to
// SetCullingMatrix stays fixed while the camera moves.
const Matrix4x4f& Camera::GetCullingMatrix()
{
    if (m_State.m_ImplicitCullingMatrix)
        m_State.m_CullingMatrix = GetWorldToClipMatrix();
    return m_State.m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_State.m_CullingMatrix = matrix;
    m_State.m_ImplicitCullingMatrix = false;
}

float Camera::GetProjectionNear()
{
    if (m_State.m_ImplicitProjectionMatrix)
        return m_State.m_NearClip;
    const Matrix4x4f& p = GetProjectionMatrix();
    // A matrix reported as not axis-aligned gives the setting, since its near plane may have no
    // single distance along the view axis.
    if (IsMatrixNonAxisAligned(p))
        return m_State.m_NearClip;
    // The near plane is where clip z equals -w, so its coefficients are row 3 plus row 2. For a
    // perspective with near 1 and far 3, row 2 ends in (-2, -3) and row 3 in (-1, 0): the normal's
    // z is -3, the constant is -3, and the result is 3 / 3 = 1. This holds for a depth range of -w
    // to w, before any device adjustment.
    const Vector3f normal(p.Get(3, 0) + p.Get(2, 0), p.Get(3, 1) + p.Get(2, 1), p.Get(3, 2) + p.Get(2, 2));
    return -(p.Get(3, 3) + p.Get(2, 3)) / Magnitude(normal);
}

float Camera::GetProjectionFar()
{
    if (m_State.m_ImplicitProjectionMatrix)
        return m_State.m_FarClip;
    const Matrix4x4f& p = GetProjectionMatrix();
    if (IsMatrixNonAxisAligned(p))
        return m_State.m_FarClip;
    // The far plane is where clip z equals w, hence row 3 minus row 2. In the same example the
    // normal's z is -1 + 2 = 1 and the constant is 0 + 3 = 3, which gives a far distance of 3.
    const Vector3f normal(p.Get(3, 0) - p.Get(2, 0), p.Get(3, 1) - p.Get(2, 1), p.Get(3, 2) - p.Get(2, 2));
    return (p.Get(3, 3) - p.Get(2, 3)) / Magnitude(normal);
}

// Has a dirty flag of its own, so refreshing this matrix does not mark the main projection as
// refreshed, nor the other way round.
const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix()
{
    CameraState& s = m_State;
    if (s.m_ImplicitNonJitteredProjectionMatrix && s.m_NonJitteredProjectionDirty)
    {
        if (s.m_Orthographic)
        {
            const float size = s.m_OrthographicSize;
            s.m_NonJitteredProjectionMatrix.SetOrtho(-size * s.m_Aspect, size * s.m_Aspect, -size, size, s.m_NearClip, s.m_FarClip);
        }
        else
            s.m_NonJitteredProjectionMatrix.SetPerspective(GetFov(), s.m_Aspect, s.m_NearClip, s.m_FarClip);
        s.m_NonJitteredProjectionDirty = false;
    }
    return s.m_NonJitteredProjectionMatrix;
}

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.m_NonJitteredProjectionMatrix = matrix;
    m_State.m_ImplicitNonJitteredProjectionMatrix = false;
}

void Camera::GetNonJitteredProjectionMatrixWithNear(Matrix4x4f& out, float nearPlane)
{
    out = GetNonJitteredProjectionMatrix();
    // The far plane comes from m_FarClip even when the copied matrix was an explicit one with a
    // different far distance.
    SetProjectionNearFar(out, nearPlane, m_State.m_FarClip);
}

void Camera::GetStereoProjectionMatrixWithNear(int eye, Matrix4x4f& out, float nearPlane)
{
    out = GetStereoProjectionMatrix(eye);
    SetProjectionNearFar(out, nearPlane, m_State.m_FarClip);
}

const Matrix4x4f& Camera::GetActiveNonJitteredProjectionMatrix()
{
    return m_UseEyeNonJitteredProjection ? m_ViewProjectionHistory[kHistoryNonJitteredProjection] : GetProjectionMatrix();
}

const Matrix4x4f& Camera::GetStereoNonJitteredProjectionMatrix(int eye)
{
    // The history slots are consecutive per eye, so `eye` must be 0 or 1. An eye whose flag is
    // unset has no matrix of its own in the slot and takes its ordinary stereo projection.
    return m_EyeNonJitteredProjectionSet[eye] ? m_ViewProjectionHistory[kHistoryNonJitteredEyeProjection0 + eye]
                                              : GetStereoProjectionMatrix(eye);
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int eye)
{
    // Mode 0 fetches the view from the device on each call. In another mode, without stereo or
    // without a device, the matrix last stored is returned.
    if (m_State.m_StereoViewMode == 0 && GetStereoEnabled())
    {
        if (IVRDevice* device = GetVRDevice())
            device->GetEyeViewMatrix(eye, m_State.m_StereoViewMatrices[eye]);
    }
    return m_State.m_StereoViewMatrices[eye];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int eye)
{
    if (m_State.m_ImplicitStereoProjectionMatrices && GetStereoEnabled())
    {
        if (IVRDevice* device = GetVRDevice())
            device->GetEyeProjectionMatrix(eye, m_State.m_StereoProjectionMatrices[eye]);
    }
    return m_State.m_StereoProjectionMatrices[eye];
}

void Camera::SetStereoViewMatrix(int eye, const Matrix4x4f& matrix)
{
    m_State.m_StereoViewMatrices[eye] = matrix;
    // The mode is shared by both eyes: setting one eye also stops the device from refreshing the
    // other, which keeps its last stored view, so set both. A mode that is already non-zero is
    // kept.
    if (m_State.m_StereoViewMode == 0)
        m_State.m_StereoViewMode = 1;
}

void Camera::SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix)
{
    m_State.m_StereoProjectionMatrices[eye] = matrix;
    // One flag covers both eyes here too, so an explicit projection for one eye freezes the other
    // at its last stored value.
    m_State.m_ImplicitStereoProjectionMatrices = false;
}

// Rebuilt on each call without a validity flag, since the device may return new eye matrices at
// any time.
const Matrix4x4f& Camera::GetStereoWorldToClipMatrix(int eye)
{
    const Matrix4x4f& view = GetStereoViewMatrix(eye);
    m_State.m_StereoWorldToClipMatrices[eye] = GetStereoProjectionMatrix(eye);
    m_State.m_StereoWorldToClipMatrices[eye] *= view;
    return m_State.m_StereoWorldToClipMatrices[eye];
}

// Copies the fields without refreshing them, so an implicit matrix may be out of date in the copy.
// That does no harm, as its flag is saved with it and RestoreMatrixState has it rebuilt. Field of
// view, aspect, culling and stereo matrices are not part of the saved state.
CameraMatrixState Camera::SaveMatrixState() const
{
    const CameraState& s = m_State;
    return CameraMatrixState{s.m_WorldToCameraMatrix, s.m_ProjectionMatrix, s.m_NonJitteredProjectionMatrix,
        s.m_ImplicitWorldToCameraMatrix, s.m_ImplicitProjectionMatrix, s.m_ImplicitNonJitteredProjectionMatrix};
}

void Camera::RestoreMatrixState(const CameraMatrixState& state)
{
    CameraState& s = m_State;
    s.m_WorldToCameraMatrix = state.worldToCamera;
    s.m_ProjectionMatrix = state.projection;
    s.m_NonJitteredProjectionMatrix = state.nonJitteredProjection;
    s.m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    s.m_ImplicitProjectionMatrix = state.implicitProjection;
    s.m_ImplicitNonJitteredProjectionMatrix = state.implicitNonJitteredProjection;
    // The settings may have changed since the save, so implicit matrices must be computed again;
    // explicit ones keep the restored values.
    MarkProjectionDirty();
    InvalidateMatrixCaches();
}

// A cache of one entry keyed by the matrix's bytes. A different matrix overwrites it, including
// what an earlier returned reference points to. The byte comparison treats 0.0 and -0.0 as
// different, which costs a recomputation but never gives a wrong result.
const Camera::DerivedViewMatrices& Camera::GetDerivedViewMatrices(const Matrix4x4f& worldToCamera)
{
    DerivedViewMatrices& d = m_DerivedView;
    if (d.valid && std::memcmp(&d.source, &worldToCamera, sizeof(Matrix4x4f)) == 0)
        return d;
    d.source = worldToCamera;
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(worldToCamera, cameraToWorld);
    d.position = cameraToWorld.GetPosition();
    CalculateViewMatrices(worldToCamera, d.view, d.inverseView);
    d.valid = true;
    return d;
}

// The same one-entry scheme as GetDerivedViewMatrices: copy the inverse before asking for that of
// another projection.
const Matrix4x4f& Camera::GetInverseProjection(const Matrix4x4f& projection)
{
    DerivedProjectionMatrices& d = m_DerivedProjection;
    if (d.valid && std::memcmp(&d.source, &projection, sizeof(Matrix4x4f)) == 0)
        return d.inverse;
    d.source = projection;
    InvertMatrix4x4Full(projection, d.inverse);
    d.valid = true;
    return d.inverse;
}

CameraRenderParams Camera::GetRenderParams()
{
    CameraRenderParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    // The position is derived from the matrix just copied and not from the transform, so the two
    // agree even when an explicit world-to-camera matrix is set.
    params.position = GetDerivedViewMatrices(params.worldToCamera).position;
    return params;
}

// ---- view-projection history ----

void Camera::InitViewProjectionHistory()
{
    // Previous and current start out equal, so a comparison of the two shows no camera motion
    // until the current one is replaced.
    const Matrix4x4f viewProjection = Product(DeviceAdjustedProjection(GetProjectionMatrix()), GetWorldToCameraMatrix());
    m_ViewProjectionHistory[kHistoryPreviousViewProjection] = viewProjection;
    m_ViewProjectionHistory[kHistoryCurrentViewProjection] = viewProjection;
    if (GetStereoEnabled())
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            const Matrix4x4f eyeViewProjection =
                Product(DeviceAdjustedProjection(GetStereoProjectionMatrix(eye)), GetStereoViewMatrix(eye));
            m_ViewProjectionHistory[kHistoryPreviousEyeViewProjection0 + eye] = eyeViewProjection;
            m_ViewProjectionHistory[kHistoryCurrentEyeViewProjection0 + eye] = eyeViewProjection;
        }
    }
    // Clears the flags but not the slots; with the flags off, the getters above use the ordinary
    // projections and ignore whatever the slots hold.
    m_EyeNonJitteredProjectionSet[0] = false;
    m_EyeNonJitteredProjectionSet[1] = false;
    m_UseEyeNonJitteredProjection = false;
}

// Must run before the new current matrices are stored, or the last frame's would be lost. With
// stereo on, the eye pairs advance and the mono pair stays as it was.
void Camera::AdvanceViewProjectionHistory()
{
    if (GetStereoEnabled())
    {
        for (int eye = 0; eye < 2; ++eye)
            m_ViewProjectionHistory[kHistoryPreviousEyeViewProjection0 + eye] =
                m_ViewProjectionHistory[kHistoryCurrentEyeViewProjection0 + eye];
    }
    else
        m_ViewProjectionHistory[kHistoryPreviousViewProjection] = m_ViewProjectionHistory[kHistoryCurrentViewProjection];
}

void Camera::GetCurrentViewProjection(Matrix4x4f& out) const
{
    out = m_ViewProjectionHistory[kHistoryCurrentViewProjection];
}

void Camera::GetCurrentStereoViewProjection(int eye, Matrix4x4f& out) const
{
    out = m_ViewProjectionHistory[kHistoryCurrentEyeViewProjection0 + eye];
}

// ---- rectangles ----

Vector2f Camera::GetTargetSize(bool scaled) const
{
    // The first source that applies wins: target texture, colour surface that is no back buffer,
    // the device's eye texture, back-buffer surface, screen. With none of them the size is zero.
    const CameraState& s = m_State;
    // A render texture object reports no dynamic scaling yet, so its nominal size is used.
    if (const Texture* texture = GetTargetTexture())
        return Vector2f(float(texture->GetGLWidth()), float(texture->GetGLHeight()));
    const RenderSurfaceBase* first = s.m_TargetColorBuffers[0];
    if (first != nullptr && first->backBuffer == 0)
    {
        Vector2f size(float(first->width), float(first->height));
        if (scaled && IsDynamicallyScaled(*first))
        {
            const DynamicResolutionState& dynamic = GetDynamicResolutionState();
            // Rounded up to whole pixels: 1001 x 501 at a scale of 0.75 is 750.75 x 375.75 and
            // becomes 751 x 376.
            size = Vector2f(std::ceil(size.x * dynamic.GetWidthScale()), std::ceil(size.y * dynamic.GetHeightScale()));
        }
        return size;
    }
    if (IVRDevice* device = ActiveStereoDevice())
    {
        int width = 0;
        int height = 0;
        if (GetStereoEnabled() && device->GetEyeTextureSize(width, height))
            return Vector2f(float(width), float(height));
    }
    if (first != nullptr)
        return Vector2f(float(first->width), float(first->height));
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(screen->GetWidth()), float(screen->GetHeight()));
}

Rectf Camera::GetPixelRect(bool scaled) const
{
    const Vector2f size = GetTargetSize(scaled);
    const Rectf& v = m_State.m_NormalizedViewPortRect;
    // The viewport may reach past the target and is cut to it below: x 0.5 with width 1 on an
    // 800-pixel target covers 400 to 1200 and is left with a width of 400.
    Rectf rect = {v.x * size.x, v.y * size.y, v.width * size.x, v.height * size.y};
    RectIntersect(rect, Rectf{0.0f, 0.0f, size.x, size.y});
    return rect;
}

Rectf Camera::GetRenderViewportRect(const RenderTexture* texture, int eye) const
{
    // Render textures here carry no stereo-eye flag, so a given texture is never an eye texture.
    Rectf viewport = m_State.m_NormalizedViewPortRect;
    if (texture != nullptr && eye != 0)
    {
        if (IVRDevice* device = GetVRDevice())
        {
            Rectf eyeViewport;
            if (device->GetEyeTextureViewport(eye, eyeViewport))
                viewport = eyeViewport;
        }
    }
    return viewport;
}

Rectf Camera::GetCameraTargetRect() const
{
    // While the camera draws into a texture other than its own target, such as an intermediate,
    // the whole texture is the area and the normalized viewport is not applied.
    const RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != m_State.m_TargetBufferTextures[0])
        return Rectf{0.0f, 0.0f, float(current->GetWidth()), float(current->GetHeight())};
    return GetPixelRect();
}

bool Camera::IsValidToRender() const
{
    const CameraState& s = m_State;
    const Rectf& v = s.m_NormalizedViewPortRect;
    // Written so that NaN fails each test.
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    // The viewport must overlap the target, not lie inside it: x -0.25 with width 1 passes, while
    // x 1 fails because nothing would be visible.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(s.m_FarClip > s.m_NearClip))
        return false;
    // An orthographic camera returns before the near-plane test, so its near distance may be zero
    // or negative. The sign of the size is free too; just a size close to zero, which would
    // collapse the view, is refused.
    if (s.m_Orthographic)
        return std::fabs(s.m_OrthographicSize) >= 1e-6f;
    // A perspective projection needs a near distance above zero, as its depth mapping degenerates
    // at zero.
    if (!(s.m_NearClip > 0.0f))
        return false;
    return std::fabs(s.m_FieldOfView) >= 1e-6f;
}

bool Camera::UsesDynamicResolution() const
{
    // This platform's devices have no dynamic-resolution support, so only scaled surfaces count.
    if (m_CurrentTargetTexture != nullptr)
        return false;
    // The colour surface decides, and the depth surface counts just when there is no colour
    // surface.
    const RenderSurfaceBase* surface = m_State.m_TargetColorBuffers[0] != nullptr ? m_State.m_TargetColorBuffers[0] : m_State.m_TargetDepthBuffer;
    return surface != nullptr && IsDynamicallyScaled(*surface);
}

// ---- stereo ----

bool Camera::GetStereoEnabled() const
{
    IVRDevice* device = ActiveStereoDevice();
    ScreenManager* screen = GetScreenManager();
    const bool stereoOutput = (device != nullptr && m_State.m_TargetEye != 0) || (screen != nullptr && screen->IsStereoscopic());
    if (!stereoOutput)
        return false;
    // Given stereo output, a camera drawing to the screen is stereo. One with a target texture is
    // not, except during an eye render or for the stereo-while-not-playing type outside play.
    return (m_State.m_CameraType == kCameraTypeStereoWhileNotPlaying && !IsWorldPlayingThisFrame()) || GetTargetTexture() == nullptr ||
           m_InStereoEyeRender;
}

bool Camera::GetSinglePassStereo() const
{
    IVRDevice* device = GetVRDevice();
    return device != nullptr && GetStereoEnabled() && device->IsSinglePassRendering();
}

int Camera::GetSinglePassStereoMode() const
{
    IVRDevice* device = GetVRDevice();
    // Returns 0 for no single-pass mode. GetStereoCullingSupported calls GetSinglePassStereo and
    // not this method, so the checks do not recurse.
    if (device == nullptr || !GetStereoEnabled() || !GetStereoCullingSupported() || !device->IsSinglePassRendering())
        return 0;
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    const int path = settings != nullptr ? settings->m_StereoRenderingPath : 0;
    // Path 1 passes on the mode the graphics capabilities report, and path 2 gives mode 2 if
    // instancing is available. Missing settings count as path 0 and give 0.
    if (path == 1)
        return GetGraphicsCaps().singlePassStereo;
    if (path == 2)
        return GetGraphicsCaps().hasInstancing ? 2 : 0;
    return 0;
}

bool Camera::GetStereoCullingSupported() const
{
    if (!GetStereoEnabled() || m_State.m_StereoViewMode == 1)
        return false;
    if (m_State.m_TargetEye != 3 && !GetSinglePassStereo())
        return false;
    // Explicit eye projections still qualify when both eyes have a non-jittered projection; one
    // alone is not enough.
    return m_State.m_ImplicitStereoProjectionMatrices || (m_EyeNonJitteredProjectionSet[0] && m_EyeNonJitteredProjectionSet[1]);
}

float Camera::GetStereoSeparation() const
{
    float separation = 0.0f;
    if (IVRDevice* device = GetVRDevice())
    {
        if (device->GetStereoSeparation(separation))
            return separation;
    }
    return m_State.m_StereoSeparation;
}

// Tells whether one culling pass can serve both eyes: each eye's view must have the orientation of
// the device's combined view and lie within half the eye separation of it.
bool Camera::GetStereoSingleCullEnabled()
{
    IVRDevice* device = GetVRDevice();
    if (device == nullptr)
        return false;
    Matrix4x4f combinedView;
    Matrix4x4f combinedProjection;
    float combinedSeparation = 0.0f;
    if (!device->GetCombinedCullingMatrices(combinedView, combinedProjection, combinedSeparation))
        return false;
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // The offsets below are divided by this scale, so a zero on any axis has to be refused first.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
        return false;
    // Half the separation plus a small tolerance: 0.064 gives a limit of 0.033.
    const float limit = GetStereoSeparation() * 0.5f + 0.001f;
    for (int eye = 0; eye < 2; ++eye)
    {
        // Reads the stored view without asking the device, so it is as recent as the last
        // GetStereoViewMatrix or SetStereoViewMatrix call for that eye.
        const Matrix4x4f& view = m_State.m_StereoViewMatrices[eye];
        // Columns 0 to 2 hold the orientation and must match almost exactly; column 3, the
        // translation, is judged separately below. The negated comparison also rejects NaN.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row)
                if (!(std::fabs(view.Get(row, column) - combinedView.Get(row, column)) < 0.001f))
                    return false;
        // Dividing by the object's scale brings the offset back to the unscaled units of the
        // separation.
        const Vector3f offset((view.Get(0, 3) - combinedView.Get(0, 3)) / scale.x, (view.Get(1, 3) - combinedView.Get(1, 3)) / scale.y,
            (view.Get(2, 3) - combinedView.Get(2, 3)) / scale.z);
        // Compares squares to avoid a root: with the limit 0.033, the squared length may be at
        // most 0.001089.
        if (!(SqrMagnitude(offset) <= limit * limit))
            return false;
    }
    return true;
}
