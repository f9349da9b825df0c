#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const bool kCameraAttached = AttachClassImplementation(ClassType::Camera,
    ClassImplementation{&Camera::Produce, static_cast<int32_t>(sizeof(Camera)), nullptr, nullptr, nullptr});

dynamic_array<Camera*>& AllCameras()
{
    static dynamic_array<Camera*> cameras(kMemDynamicArray);
    return cameras;
}

Vector4f MultiplyPoint4(const Matrix4x4f& m, const Vector4f& v)
{
    Vector4f r;
    r.x = m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w;
    r.y = m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w;
    r.z = m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w;
    r.w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w;
    return r;
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The rectangle becomes its intersection with bounds; width and height never below 0.
void RectIntersect(Rectf& rect, const Rectf& bounds)
{
    const float x0 = std::max(rect.x, bounds.x);
    const float y0 = std::max(rect.y, bounds.y);
    const float x1 = std::min(rect.x + rect.width, bounds.x + bounds.width);
    const float y1 = std::min(rect.y + rect.height, bounds.y + bounds.height);
    rect.x = x0;
    rect.y = y0;
    rect.width = std::max(x1 - x0, 0.0f);
    rect.height = std::max(y1 - y0, 0.0f);
}
} // namespace

CameraState::CameraState() : m_ReplacementTag(kMemString)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonJitteredProjectionMatrix.SetIdentity();
    for (int eye = 0; eye < 2; ++eye)
    {
        m_StereoViewMatrices[eye].SetIdentity();
        m_StereoProjectionMatrices[eye].SetIdentity();
        m_StereoWorldToClipMatrices[eye].SetIdentity();
    }
    m_CullingMatrix.SetIdentity();
}

bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectInt& viewport, Vector3f& out)
{
    const Vector4f clip = MultiplyPoint4(worldToClip, Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(clip.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out.x = float(viewport.x) + (clip.x / clip.w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (clip.y / clip.w + 1.0f) * float(viewport.height) * 0.5f;
    out.z = -Dot(p - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // A zero-size rectangle divides by zero below, and NaN passes every threshold test.
    if (viewport.width == 0 || viewport.height == 0)
        return false;
    const float nx = (s.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float ny = (s.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    const Vector4f q = MultiplyPoint4(clipToWorld, Vector4f(nx, ny, 0.95f, 1.0f));
    if (!(std::fabs(q.w) > 1e-7f))
        return false;
    const Vector3f farPoint(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f d = farPoint - cameraPosition;
    const Vector3f forward = cameraToWorld.GetAxisZ() * -1.0f;
    const float t = Dot(d, forward);
    if (!(std::fabs(t) >= 1e-6f))
        return false;
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f || clipToWorld.Get(3, 2) != 0.0f ||
                             clipToWorld.Get(3, 3) != 1.0f;
    const Vector3f result = perspective ? cameraPosition + d * (s.z / t) : farPoint - forward * (t - s.z);
    if (!IsFinite(result))
        return false;
    out = result;
    return true;
}

Camera::Camera(MemLabelId label) : Behaviour(label)
{
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        m_State.m_TransparencySortMode = settings->m_TransparencySortMode;
        m_State.m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
    AllCameras().push_back(this);
}

Camera::~Camera()
{
    // A camera deleted without its clean-up still leaves the list.
    dynamic_array<Camera*>& cameras = AllCameras();
    Camera** found = std::find(cameras.begin(), cameras.end(), this);
    if (found != cameras.end())
        cameras.erase_swap_back(found);
}

Object* Camera::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Camera, label)(label);
}

const TypeRecord* Camera::GetType() const
{
    return &ClassType::Camera;
}

const dynamic_array<Camera*>& Camera::GetAllCameras()
{
    return AllCameras();
}

void Camera::Reset()
{
    Behaviour::Reset();
    CameraState& s = m_State;
    s.m_ClearFlags = kCameraClearSkybox;
    s.m_BackGroundColor = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    s.m_NormalizedViewPortRect = {0.0f, 0.0f, 1.0f, 1.0f};
    s.m_Depth = 0.0f;
    s.m_NearClip = 0.3f;
    s.m_FarClip = 1000.0f;
    s.m_RenderingPath = -1;
    s.m_Aspect = 1.0f;
    s.m_OpaqueSortMode = 0;
    s.m_Orthographic = false;
    s.m_HDR = true;
    s.m_AllowMSAA = true;
    s.m_ForceIntoRT = false;
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        s.m_TransparencySortMode = settings->m_TransparencySortMode;
        s.m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
    s.m_OrthographicSize = 5.0f;
    s.m_FieldOfView = 60.0f;
    s.m_SavedFieldOfView = 0.0f;
    MarkProjectionDirty();
    s.m_TargetDisplay = 0;
    s.m_TargetEye = 3;
    s.m_SceneOverride = nullptr;
}

void Camera::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    if ((mode & 1) == 0 && IsActiveAndEnabled())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
    MarkProjectionDirty();
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

void Camera::CleanupOnMainThread()
{
    Behaviour::CleanupOnMainThread();
    dynamic_array<Camera*>& cameras = AllCameras();
    Camera** found = std::find(cameras.begin(), cameras.end(), this);
    if (found != cameras.end())
        cameras.erase_swap_back(found);
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(*this);
    if (m_State.m_ImplicitAspect)
        ResetAspect();
    m_State.m_LastPosition = GetPosition();
    m_State.m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(*this);
}

// ---- settings ----

void Camera::SetFov(float degrees)
{
    m_State.m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::SetNear(float value)
{
    m_State.m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_State.m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_State.m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_State.m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_State.m_Depth = depth;
    if (IsActiveAndEnabled())
    {
        GetRenderManager().RemoveCamera(*this);
        GetRenderManager().AddCamera(*this);
    }
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_State.m_NormalizedViewPortRect = rect;
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepthTextureMode(int32_t mode)
{
    if ((mode & kDepthTextureMotionVectors) != 0 && (mode & kDepthTextureDepth) == 0)
    {
        WarningStringObject("Motion vectors require depth texture. Adding this flag to depthTexureMode", GetInstanceID());
        mode |= kDepthTextureDepth;
    }
    m_State.m_DepthTextureMode = mode;
}

Texture* Camera::GetTargetTexture() const
{
    if (m_State.m_TargetTexture == 0)
        return nullptr;
    Object* object = Object::IDToPointer(m_State.m_TargetTexture);
    return object != nullptr && object->IsDerivedFrom(&ClassType::RenderTexture) ? static_cast<Texture*>(object) : nullptr;
}

// ---- aspect ----

void Camera::SetAspect(float aspect)
{
    m_State.m_Aspect = aspect;
    MarkProjectionDirty();
    m_State.m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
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

void Camera::CalculateWorldToCameraMatrix(Matrix4x4f& out) const
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr)
    {
        out = flip;
        return;
    }
    out = flip;
    out *= transform->GetWorldToLocalMatrixNoScale();
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_State.m_ImplicitWorldToCameraMatrix)
        CalculateWorldToCameraMatrix(m_State.m_WorldToCameraMatrix);
    return m_State.m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_State.m_WorldToCameraMatrix = matrix;
    m_State.m_ImplicitWorldToCameraMatrix = false;
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    CameraState& s = m_State;
    if (s.m_ProjectionDirty && s.m_ImplicitProjectionMatrix)
    {
        if (s.m_Orthographic)
        {
            const float size = s.m_OrthographicSize;
            s.m_ProjectionMatrix.SetOrtho(-size * s.m_Aspect, size * s.m_Aspect, -size, size, s.m_NearClip, s.m_FarClip);
        }
        else
            s.m_ProjectionMatrix.SetPerspective(GetFov(), s.m_Aspect, s.m_NearClip, s.m_FarClip);
        s.m_ProjectionDirty = false;
    }
    return s.m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.m_ProjectionMatrix = matrix;
    m_State.m_ImplicitProjectionMatrix = false;
    // An oblique third row (jitter or a clip plane) keeps the previous non-jittered projection.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_State.m_NonJitteredProjectionMatrix = matrix;
        m_State.m_ImplicitNonJitteredProjectionMatrix = false;
    }
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    m_State.m_WorldToClipMatrix = GetProjectionMatrix();
    m_State.m_WorldToClipMatrix *= worldToCamera;
    return m_State.m_WorldToClipMatrix;
}

// ---- rectangles ----

Vector2f Camera::GetTargetSize() const
{
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(screen->GetWidth()), float(screen->GetHeight()));
}

Rectf Camera::GetPixelRect() const
{
    const Vector2f size = GetTargetSize();
    const Rectf& v = m_State.m_NormalizedViewPortRect;
    Rectf rect = {v.x * size.x, v.y * size.y, v.width * size.x, v.height * size.y};
    RectIntersect(rect, Rectf{0.0f, 0.0f, size.x, size.y});
    return rect;
}

// ---- conversions ----

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok)
{
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f out;
    const bool projected = CameraProject(point, cameraToWorld, GetWorldToClipMatrix(), GetPixelRectInt(), out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point)
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point)
{
    const RectInt viewport = GetPixelRectInt();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);
    Vector3f out;
    if (!CameraUnProject(point, GetCameraToWorldMatrix(), clipToWorld, viewport, out))
    {
        ErrorString(Format("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)", point.x, point.y,
            point.z, viewport.x, viewport.y, viewport.width, viewport.height));
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point)
{
    const Rectf rect = GetPixelRect();
    return ScreenToWorldPoint(Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z));
}

Ray Camera::ScreenPointToRay(const Vector2f& point)
{
    const RectInt viewport = GetPixelRectInt();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);

    Vector3f nearPoint;
    if (CameraUnProject(Vector3f(point.x, point.y, m_State.m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint))
    {
        if (m_State.m_Orthographic)
        {
            const Vector3f direction = Normalize(cameraToWorld.GetAxisZ() * -1.0f);
            if (IsFinite(direction))
                return Ray(nearPoint, direction);
        }
        else
        {
            Vector3f farPoint;
            if (CameraUnProject(Vector3f(point.x, point.y, m_State.m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport, farPoint))
            {
                const Vector3f direction = Normalize(farPoint - nearPoint);
                if (IsFinite(direction))
                    return Ray(nearPoint, direction);
            }
        }
    }
    // No message for an empty rectangle at the origin.
    if (viewport.x > 0 || viewport.y > 0 || viewport.width > 0 || viewport.height > 0)
    {
        ErrorString(Format("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", point.x, point.y, viewport.x,
            viewport.y, viewport.width, viewport.height));
    }
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

void Camera::CopyFrom(Camera& other)
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    Transform* otherTransform = other.GetGameObject() != nullptr ? other.GetGameObject()->QueryTransform() : nullptr;
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(Normalize(otherTransform->GetRotation()));
    }
    if (GetGameObject() != nullptr && other.GetGameObject() != nullptr)
        GetGameObject()->SetLayer(other.GetGameObject()->GetLayer());
    m_State = other.m_State;
}
