// Camera: the component that looks at the scene. It holds the settings that decide what a view
// shows (clear mode, viewport, projection, layers, target, depth-texture requests), derives its
// matrices and pixel rectangle from them, converts points between world, screen and viewport
// space, and joins the render manager's camera lists while it is active and enabled.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Texture;

enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

enum DepthTextureModeBits : int32_t
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
    kDepthTextureMotionVectors = 4,
};

// Everything CopyFrom takes from another camera, in this order.
struct CameraState
{
    CameraState();

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix; // cache: projection × world-to-camera, rewritten on every query
    Matrix4x4f m_NonJitteredProjectionMatrix;
    float m_FieldOfView = 60.0f;    // vertical, degrees
    float m_SavedFieldOfView = 0.0f; // the script's value while a stereo device dictates another
    Matrix4x4f m_StereoViewMatrices[2];
    Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_StereoWorldToClipMatrices[2];
    Matrix4x4f m_CullingMatrix;
    int32_t m_TargetTexture = 0; // render texture instance id; 0 renders to the screen
    int32_t m_TargetColorBufferCount = 1;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3; // bit 0 left, bit 1 right
    int32_t m_ReplacementShader = 0;
    core::string m_ReplacementTag;
    uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    Rectf m_NormalizedViewPortRect = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = {0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition = {0.0f, 0.0f, 0.0f};
    float m_OrthographicSize = 5.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = -1; // -1 takes the graphics settings' path
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int32_t m_OpaqueSortMode = 0;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = {0.0f, 0.0f, 1.0f};
    bool m_UseGraphicsSettingsSort = false;
    bool m_TransparentWithRegularProjection = true;
    int32_t m_DepthTextureMode = 0;
    bool m_ProjectionDirty = true;
    bool m_NonJitteredProjectionDirty = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitNonJitteredProjectionMatrix = true;
    int32_t m_StereoViewMode = 0;
    bool m_ImplicitStereoProjectionMatrices = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = true;
    bool m_UsingHDR = false;
    bool m_AllowMSAA = true;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT = false;
    bool m_ClearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = 1;
    void* m_SceneOverride = nullptr;
};

// The two conversion primitives. The viewport is the rounded pixel rectangle. Project: false and
// (0, 0, 0) when the point lies on the camera plane (|w| ≤ 1e-7). UnProject takes the inverse
// world-to-clip matrix and a screen point whose z is the distance along the view direction; false
// and (0, 0, 0) for a zero-size viewport, a degenerate w or t, or any non-finite intermediate.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectInt& viewport,
    Vector3f& out);
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
    Vector3f& out);

class Camera final : public Behaviour
{
public:
    explicit Camera(MemLabelId label);
    ~Camera() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    // The construction values again; masks, occlusion, dynamic resolution, stereo values and
    // matrices stay.
    void Reset() override;
    void AfterLoad(int mode) override;
    void CleanupOnMainThread() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- settings ----
    float GetFov() const { return m_State.m_FieldOfView; }
    void SetFov(float degrees);
    float GetNear() const { return m_State.m_NearClip; }
    float GetFar() const { return m_State.m_FarClip; }
    void SetNear(float value);
    void SetFar(float value);
    float GetOrthographicSize() const { return m_State.m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_State.m_Orthographic; }
    void SetOrthographic(bool value);
    float GetDepth() const { return m_State.m_Depth; }
    // Moves the camera to its new place in the render manager's list when it is in one.
    void SetDepth(float depth);
    uint32_t GetCullingMask() const { return m_State.m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_State.m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_State.m_EventMask; }
    void SetEventMask(uint32_t mask) { m_State.m_EventMask = mask; }
    uint32_t GetClearFlags() const { return m_State.m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_State.m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_State.m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_State.m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_State.m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    int32_t GetDepthTextureMode() const { return m_State.m_DepthTextureMode; }
    // Motion vectors without depth: a warning, and the depth bit is added.
    void SetDepthTextureMode(int32_t mode);
    // Always 0 on this platform.
    int32_t GetTargetDisplay() const { return 0; }
    int32_t GetTargetEye() const { return m_State.m_TargetEye; }
    // The target render texture, null when none is set or it no longer exists.
    Texture* GetTargetTexture() const;
    bool HasTargetTexture() const { return GetTargetTexture() != nullptr; }

    // ---- aspect ----
    float GetAspect() const { return m_State.m_Aspect; }
    // A script-set aspect: kept until ResetAspect.
    void SetAspect(float aspect);
    // Pixel width / height (1 for a zero height); the aspect follows the rectangle from now on.
    void ResetAspect();
    void UpdateImplicitAspect();
    bool IsAspectImplicit() const { return m_State.m_ImplicitAspect; }

    // ---- matrices ----
    const Matrix4x4f& GetWorldToCameraMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    // scale(1, 1, -1) × the transform's world-to-local matrix without scale.
    void CalculateWorldToCameraMatrix(Matrix4x4f& out) const;
    const Matrix4x4f& GetProjectionMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    Matrix4x4f GetCameraToWorldMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    bool IsProjectionDirty() const { return m_State.m_ProjectionDirty; }

    // ---- rectangles ----
    // The target's size: the screen's while no render texture can be a target.
    Vector2f GetTargetSize() const;
    // The viewport times the target size, intersected with (0, 0, W, H).
    Rectf GetPixelRect() const;
    RectInt GetPixelRectInt() const { return RoundRectToInt(GetPixelRect()); }

    // ---- conversions ----
    Vector3f GetPosition() const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point);
    Vector3f ViewportToWorldPoint(const Vector3f& point);
    Ray ScreenPointToRay(const Vector2f& point);

    // Transform pose, layer and the whole settings block of `other`.
    void CopyFrom(Camera& other);

    const CameraState& GetState() const { return m_State; }

    // Every constructed camera, in no particular order.
    static const dynamic_array<Camera*>& GetAllCameras();

private:
    void MarkProjectionDirty()
    {
        m_State.m_ProjectionDirty = true;
        m_State.m_NonJitteredProjectionDirty = true;
    }

    CameraState m_State;
};
