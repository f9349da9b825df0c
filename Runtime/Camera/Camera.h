// Camera: the component that looks at the scene. It holds the settings that decide what a view
// shows (clear mode, viewport, projection, layers, target, depth-texture requests, stereo
// settings) and their stored form, derives its matrices and rectangles from them, converts points
// between world, screen and viewport space, loads its matrices and built-in shader values into
// the device before it draws, and joins the render manager's camera lists while it is active and
// enabled. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/ICameraImageFilters.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;
class Material;
class Transform;
struct TransformHierarchy;
class RenderTexture;
class Shader;
class Texture;
struct CullResults;
struct CullingRequest;
struct RenderSurfaceBase;
struct ShaderPassContext;
struct CameraRenderLoop;
class Camera;
class RenderNodeQueue;
class CommandBufferEventLists;
struct CameraImageEffects;
struct ImageEffectEntry;
class RenderingCommandBuffer;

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

enum CameraTypeValue : int32_t
{
    kCameraTypeGame = 1,
    kCameraTypeNoBeforeRenderHooks = 4, // the player's before-render hooks are skipped
    kCameraTypeStereoWhileNotPlaying = 8, // counts as stereo while the world is not playing
};

// Eye arguments: 0 left, 1 right, 2 the mono (non-stereo) slot.
enum CameraEye : int
{
    kCameraEyeLeft = 0,
    kCameraEyeRight = 1,
    kCameraEyeMono = 2,
};

// Render flags of a camera render, passed down the whole render.
enum CameraRenderFlags : uint32_t
{
    // Render even a camera that is not active and enabled (script renders): the post-render
    // steps run for it too.
    kCameraRenderEvenIfInactive = 0x1,
    kCameraRenderSinglePassStereo = 0x2,
    kCameraRenderSetupViewport = 4,
    // A script render that leaves the device and camera state as the render left them.
    kCameraRenderNoStateRestore = 0x10,
    // No "OnPreRender"/"OnPostRender" and no GUI layer (script renders with a replacement shader).
    kCameraRenderNoScriptMessages = 0x40,
    kCameraRenderStereoInstancing = 0x100,
    kCameraRenderStereoMultiview = 0x200,
};

// The slots of the view-projection history.
enum ViewProjectionHistorySlot : int
{
    kHistoryPreviousViewProjection = 0,
    kHistoryCurrentViewProjection = 1,
    kHistoryPreviousEyeViewProjection0 = 2, // eye 1 follows
    kHistoryCurrentEyeViewProjection0 = 4,  // eye 1 follows
    kHistoryNonJitteredProjection = 6,
    kHistoryNonJitteredEyeProjection0 = 7,  // eye 1 follows
    kViewProjectionHistoryCount = 9,
};

inline constexpr int kMaxCameraTargetBuffers = 8;

// Everything CopyFrom takes from another camera, in this order.
struct CameraState
{
    CameraState();

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix; // cache: projection × world-to-camera, rebuilt when either changes
    Matrix4x4f m_NonJitteredProjectionMatrix;
    float m_FieldOfView = 60.0f;    // vertical, degrees
    float m_SavedFieldOfView = 0.0f; // the script's value while a stereo device dictates another
    Matrix4x4f m_StereoViewMatrices[2];
    Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_StereoWorldToClipMatrices[2];
    Matrix4x4f m_CullingMatrix;
    int32_t m_TargetTexture = 0; // render texture instance id; 0 renders to the screen
    RenderSurfaceBase* m_TargetColorBuffers[kMaxCameraTargetBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetBufferTextures[kMaxCameraTargetBuffers] = {}; // the owners of the target buffers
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
    int32_t m_StereoViewMode = 0; // 0: eye views from the stereo device; else the stored ones
    bool m_ImplicitStereoProjectionMatrices = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = true;
    bool m_UsingHDR = false; // the current target has a high-dynamic-range format
    bool m_AllowMSAA = true;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT = false;
    bool m_ClearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = kCameraTypeGame;
    void* m_SceneOverride = nullptr;
};

// What a render hands the device: the view, the projection and the camera's world position.
struct CameraRenderParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// The matrices a render may replace for a while, with their implicit flags.
struct CameraMatrixState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f nonJitteredProjection;
    bool implicitWorldToCamera;
    bool implicitProjection;
    bool implicitNonJitteredProjection;
};

// The two conversion primitives. The viewport is the rounded pixel rectangle. Project: false and
// (0, 0, 0) when the point lies on the camera plane (|w| ≤ 1e-7). UnProject takes the inverse
// world-to-clip matrix and a screen point whose z is the distance along the view direction; false
// and (0, 0, 0) for a zero-size viewport, a degenerate w or t, or any non-finite intermediate.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const RectInt& viewport,
    Vector3f& out);
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport,
    Vector3f& out);

// The view matrix (scale(1, 1, -1) × world-to-camera) and its affine inverse.
void CalculateViewMatrices(const Matrix4x4f& worldToCamera, Matrix4x4f& view, Matrix4x4f& inverseView);

// Writes the six planes of the device's adjusted projection × view into the built-in
// "ondrel_CameraWorldClipPlanes0" to "5" (left, right, bottom, top, near, far).
void SetCameraWorldClipPlanes(GfxDevice& device);

// The per-camera culling and the camera's render through the render loops are installed by the
// culling and rendering code; until then (and in tests, which record them) these hooks stand in.
// The default cull is CustomCull with the render manager's request; the default render sets the camera up, clears its part of the
// target and runs "OnRenderObject".
using CameraCullFunction = void (*)(Camera& camera, CullResults& results, uint32_t cullFlags);
using CameraRenderHook = void (*)(Camera& camera);
using CameraRenderFunction = void (*)(Camera& camera, CullResults& results, ShaderPassContext* passContext, uint32_t renderFlags,
    CameraRenderHook hook);
// Each returns the previous function; null restores the default.
CameraCullFunction SetCameraCullFunction(CameraCullFunction function);
CameraRenderFunction SetCameraRenderFunction(CameraRenderFunction function);
// The temporary render texture pool's stereo mode (0 none, 1 per eye, 2 single pass); set only
// while a camera sets up its render.
int GetCameraStereoBufferMode();

class Camera final : public Behaviour
{
public:
    static constexpr int kClassVersion = 2;

    explicit Camera(MemLabelId label);
    ~Camera() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Class start-up: the stored form's old field name and the shader property names.
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Camera)

    // The construction values again; masks, occlusion, dynamic resolution, stereo values and
    // matrices stay.
    void Reset() override;
    // Repairs loaded settings: non-finite values take their construction values (one warning per
    // camera), the rendering path is clamped to -1..3, a perspective near plane is at least 0.01
    // and the far plane at least near + 0.01.
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void CleanupOnMainThread() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- settings ----
    // The field of view; a stereo device that dictates one replaces the stored value (the
    // script's is kept aside).
    float GetFov();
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
    int32_t GetRenderingPath() const { return m_State.m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_State.m_RenderingPath = path; }
    // Always 0 on this platform: it has one display.
    int32_t GetTargetDisplay() const { return 0; }
    // The stored target display (read as 0, see GetTargetDisplay).
    int32_t GetStoredTargetDisplay() const { return m_State.m_TargetDisplay; }
    int32_t GetTargetEye() const { return m_State.m_TargetEye; }
    void SetTargetEye(int32_t eyes) { m_State.m_TargetEye = eyes; }
    int32_t GetCameraType() const { return m_State.m_CameraType; }
    void SetCameraType(int32_t type) { m_State.m_CameraType = type; }
    bool GetHDR() const { return m_State.m_HDR; }
    void SetHDR(bool value) { m_State.m_HDR = value; }
    bool GetUsingHDR() const { return m_State.m_UsingHDR; }
    bool GetAllowMSAA() const { return m_State.m_AllowMSAA; }
    void SetAllowMSAA(bool value) { m_State.m_AllowMSAA = value; }
    bool GetAllowDynamicResolution() const { return m_State.m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool value) { m_State.m_AllowDynamicResolution = value; }
    bool GetForceIntoRT() const { return m_State.m_ForceIntoRT; }
    void SetForceIntoRT(bool value) { m_State.m_ForceIntoRT = value; }
    bool GetOcclusionCulling() const { return m_State.m_OcclusionCulling; }
    float GetStereoConvergence() const { return m_State.m_StereoConvergence; }
    // The stereo device's separation when it reports one, else the camera's.
    float GetStereoSeparation() const;
    // The replacement shader, null when none is set or it no longer exists.
    Shader* GetReplacementShader() const;
    bool GetIsRendering() const { return m_IsRendering; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    bool IsInStereoEyeRender() const { return m_InStereoEyeRender; }
    void SetInStereoEyeRender(bool inEyeRender) { m_InStereoEyeRender = inEyeRender; }

    // ---- targets ----
    // The target render texture, null when none is set or it no longer exists.
    Texture* GetTargetTexture() const;
    bool HasTargetTexture() const { return GetTargetTexture() != nullptr; }
    // A render texture (or null for the screen); clears the explicit target buffers and moves an
    // enabled camera between the render manager's lists.
    void SetTargetTexture(Texture* texture);
    // Explicit target buffers (at most 8 colour surfaces and a depth surface) and the textures
    // that own them (either array may be null).
    void SetTargetBuffers(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* owners);
    bool HasExplicitTargetBuffers() const { return m_TargetBuffersExplicit; }
    // The render texture the target names, with its surfaces (null for the screen).
    RenderTexture* GetTargetRenderTexture() const;
    RenderSurfaceBase* GetTargetColorBuffer(int index) const { return m_State.m_TargetColorBuffers[index]; }
    int GetTargetColorBufferCount() const { return m_State.m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_State.m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferTexture(int index) const { return m_State.m_TargetBufferTextures[index]; }
    // A surface (of the render texture with that instance id, 0 and null for none) is about to
    // be destroyed: the camera stops targeting it, with an error for target buffers it still held.
    void ForgetReleasedSurface(RenderSurfaceBase* surface, int32_t textureInstanceID, RenderTexture* texture);

    // ---- render callbacks ----
    // Functions the render loops call at their events, in the order added.
    using CameraRenderCallbackFunction = void (*)(Camera& camera, void* userData);
    void AddRenderCallback(CameraRenderCallbackFunction function, void* userData, int32_t event);
    void RemoveRenderCallback(CameraRenderCallbackFunction function, void* userData, int32_t event);
    // Calls every callback added for `event`.
    void InvokeRenderCallbacks(int32_t event);
    // The texture being rendered into now: the target or an intermediate one (null: the target).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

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
    void ResetWorldToCameraMatrix()
    {
        m_State.m_ImplicitWorldToCameraMatrix = true;
        InvalidateMatrixCaches();
    }
    // scale(1, 1, -1) × the transform's world-to-local matrix without scale.
    void CalculateWorldToCameraMatrix(Matrix4x4f& out) const;
    const Matrix4x4f& GetProjectionMatrix();
    // A script projection; one whose m20 or m21 is non-zero (jitter, an oblique plane) keeps the
    // previous non-jittered projection.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    // The matrix the frustum planes are taken from: the world-to-clip matrix while implicit.
    const Matrix4x4f& GetCullingMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix() { m_State.m_ImplicitCullingMatrix = true; }
    bool IsProjectionDirty() const { return m_State.m_ProjectionDirty; }
    // The near and far planes of the projection in force: the settings for an implicit or skewed
    // projection, else read back from the matrix.
    float GetProjectionNear();
    float GetProjectionFar();
    // The projection with m20 = m21 = 0 that motion vectors measure against.
    const Matrix4x4f& GetNonJitteredProjectionMatrix();
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    // The non-jittered projection (rebuilt from the settings while implicit) with its depth terms
    // for (near, far clip).
    void GetNonJitteredProjectionMatrixWithNear(Matrix4x4f& out, float nearPlane);
    void GetStereoProjectionMatrixWithNear(int eye, Matrix4x4f& out, float nearPlane);
    // The camera's kind of projection (orthographic ignores fov and aspect) for these values.
    void CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const;
    // The history's non-jittered projection when one was handed over, else the projection.
    const Matrix4x4f& GetActiveNonJitteredProjectionMatrix();
    const Matrix4x4f& GetStereoNonJitteredProjectionMatrix(int eye);
    // The stored eye matrices, fetched from the stereo device first while it drives them.
    const Matrix4x4f& GetStereoViewMatrix(int eye);
    const Matrix4x4f& GetStereoProjectionMatrix(int eye);
    void SetStereoViewMatrix(int eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int eye, const Matrix4x4f& matrix);
    const Matrix4x4f& GetStereoWorldToClipMatrix(int eye);
    CameraMatrixState SaveMatrixState() const;
    void RestoreMatrixState(const CameraMatrixState& state);
    CameraRenderParams GetRenderParams();
    // Whether a stereo device drives this camera's field of view.
    bool UsesStereoDeviceFov();

    // ---- view-projection history (motion vectors) ----
    // Current = previous = device projection × world-to-camera, per eye too when stereo.
    void InitViewProjectionHistory();
    // Once per frame: the current view-projection becomes the previous one.
    void AdvanceViewProjectionHistory();
    void GetCurrentViewProjection(Matrix4x4f& out) const;
    void GetCurrentStereoViewProjection(int eye, Matrix4x4f& out) const;
    const Matrix4x4f& GetViewProjectionHistory(int slot) const { return m_ViewProjectionHistory[slot]; }
    Matrix4x4f& GetViewProjectionHistoryForWriting(int slot) { return m_ViewProjectionHistory[slot]; }
    void SetUseEyeNonJitteredProjection(bool use) { m_UseEyeNonJitteredProjection = use; }
    void SetEyeNonJitteredProjectionSet(int eye, bool set) { m_EyeNonJitteredProjectionSet[eye] = set; }

    // ---- rectangles ----
    // The target's size in pixels: the target texture, the first explicit target buffer unless it
    // is the back buffer, the stereo eye texture, the first target buffer, else the screen.
    // `scaled` applies the dynamic-resolution scale to what follows it.
    Vector2f GetTargetSize(bool scaled = true) const;
    // The viewport times the target size, intersected with (0, 0, W, H).
    Rectf GetPixelRect(bool scaled = true) const;
    RectInt GetPixelRectInt(bool scaled = true) const { return RoundRectToInt(GetPixelRect(scaled)); }
    // The normalised viewport, or the stereo device's viewport of the eye for a texture that is
    // not a stereo eye texture.
    Rectf GetRenderViewportRect(const RenderTexture* texture, int eye) const;
    // The whole current texture while rendering into an intermediate one, else the pixel rect.
    Rectf GetCameraTargetRect() const;
    // False for an empty or off-target viewport, far ≤ near, a perspective near ≤ 0, or a field of
    // view (orthographic size) below 1e-6; NaN settings are never valid.
    bool IsValidToRender() const;
    bool UsesDynamicResolution() const;

    // ---- render set-up ----
    // The stereo buffer mode, HDR and its keyword, the viewport (flag 4), the device matrices,
    // the built-in shader values and the billboard values.
    void SetupRender(ShaderPassContext* passContext, const CameraRenderParams& params, uint32_t renderFlags);
    void SetupViewport();
    // The camera's built-in shader values in the device's block (and "_Reflection" in the pass
    // context's sheet when there is one).
    void SetCameraShaderProps(ShaderPassContext* passContext, const CameraRenderParams& params);
    // Clears the camera's part of the target as its clear flags say.
    void Clear(bool colorOnly = false);
    // The skybox of the camera's game object, else the render settings' (null while neither exists).
    Material* GetSkyboxMaterial() const;
    void RenderSkybox();
    // Velocity from the position moved since the last call, per the frame's delta time.
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_State.m_Velocity; }
    // Makes the camera's target (current texture, explicit buffers or the back buffer) active;
    // true when the first bound colour surface is the back buffer.
    bool ActivateRenderTarget();

    // ---- the render manager's steps ----
    // The installed cull and render (see SetCameraCullFunction).
    void Cull(CullResults& results, uint32_t cullFlags);
    // The rendering path the loops take: 0 vertex-lit, 1 forward, 2 legacy deferred lighting,
    // 3 deferred shading. -1 takes the active graphics tier's path (forward without settings);
    // a deferred path the device cannot run, an orthographic camera or an oblique projection
    // falls back to forward.
    int ResolveRenderingPath();
    // One cull of this camera into `results` (see CullingRequest). A cull of a camera whose
    // culling runs (from its own "OnPreCull" or a callback during the cull) is reported and
    // leaves its results unculled. A camera not valid to render is not culled; with
    // sendOnPreCull, "OnPreCull" goes first and an inactive or disabled camera is then culled
    // only with request bit 0.
    void CustomCull(const CullingRequest& request, CullResults& results, bool sendOnPreCull);
    // The cull of a script render or a cubemap render: also for a disabled camera.
    void StandaloneCull(Shader* replacementShader, int32_t replacementTag, CullResults& results);
    // The same with the replacement tag named: with a shader, its shader-tag id is the tag.
    void StandaloneCull(Shader* replacementShader, const char* replacementTagName, CullResults& results);
    bool IsCulling() const { return m_IsCulling; }

    // Draws a culled camera: the render loops of its rendering path by default.
    class PerformRenderFunction
    {
    public:
        virtual void Perform(Camera& camera, int renderingPath, CullResults& results) = 0;
        virtual ~PerformRenderFunction() = default;
    };
    class DefaultPerformRenderFunction final : public PerformRenderFunction
    {
    public:
        // The render-loop dispatch over the camera's render-loop holder.
        void Perform(Camera& camera, int renderingPath, CullResults& results) override;
    };
    // The shared default instance.
    static PerformRenderFunction& GetDefaultPerformRenderFunction();
    // Draws one stereo eye (or both, single-pass) of a culled camera and hands back the view and
    // projection it drew with.
    class PerformEyeRenderFunction
    {
    public:
        virtual void Perform(Camera& camera, CullResults& results, uint32_t renderFlags, Matrix4x4f& view, Matrix4x4f& projection) = 0;
        virtual ~PerformEyeRenderFunction() = default;
    };
    // Render with the default perform function and the shared pass context.
    static PerformEyeRenderFunction& GetDefaultPerformEyeRenderFunction();
    // The stereo eye loop: culls once for both eyes (when the device supports it) or once per eye,
    // then renders the eyes of m_TargetEye one at a time or both in one pass, and leaves the
    // camera with its matrices, viewport and aspect as they were. Nothing without a perform
    // function or a stereo device.
    void RenderStereo(uint32_t renderFlags, uint32_t cullFlags, PerformEyeRenderFunction* perform);
    // The render of a culled camera: script messages around it, the shared renderer data, the
    // set-up, the perform function, the post-render steps and the clean-up, in that order. A
    // camera already rendering is refused with a warning; one that "OnPreRender" made invalid
    // draws nothing. `hook` (may be null) runs after the lens-flare step.
    // `params` (may be null: the camera's own, taken after "OnPreRender") are the render
    // parameters the set-up uses.
    void Render(CullResults& results, ShaderPassContext* passContext, uint32_t renderFlags, PerformRenderFunction* perform,
        CameraRenderHook hook, const CameraRenderParams* params = nullptr);
    // A complete render outside the render manager (a script's Camera.Render): cull, render with
    // flags | 0x1 (| 0x40 with a replacement shader), restoring the device and camera state
    // unless flag 0x10. A render inside one of the same camera is ignored.
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const char* replacementTag, PerformRenderFunction* perform);
    CameraRenderLoop* GetRenderLoop();
    // A depth-only or no-clear first camera of a stack drawing into an intermediate texture
    // starts from the final target's picture (its depth cleared for clear mode 4).
    void CopyTargetToIntermediate();
    void RenderWithDefaultFunction(CullResults& results, ShaderPassContext* passContext, uint32_t renderFlags, CameraRenderHook hook);
    // The same with the given render parameters (a stereo eye passes the camera's current ones).
    void RenderWithDefaultFunctionAndParams(CullResults& results, ShaderPassContext* passContext, const CameraRenderParams& params,
        uint32_t renderFlags, CameraRenderHook hook);
    // What the default render does: for a camera valid to render, set-up and clear; then
    // "OnRenderObject" and the hook.
    void RenderWithoutRenderLoops(ShaderPassContext* passContext, uint32_t renderFlags, CameraRenderHook hook);

    // ---- rendering to cubemaps ----
    // Renders the faces of `faceMask` (bit i: face i of +X, -X, +Y, -Y, +Z, -Z) from the camera's
    // position into a readable Cubemap or a cube render texture: 90 degree views through a
    // temporary of `sizeFactor` times the face size. The camera's target, field of view, aspect
    // and rendering path are as before afterwards. False (with an error for a target it cannot
    // take) when nothing was rendered; a mask of 0 renders no face and answers true.
    bool RenderToCubemap(Texture* target, int faceMask, int sizeFactor = 1);

    // ---- depth textures ----
    // Decides which of the depth and depth-normals textures this render needs and renders them
    // (command-buffer events 0 to 3 around them), publishing them to shaders as
    // "_CameraDepthTexture" / "_CameraDepthNormalsTexture" and their "_Last" names.
    void UpdateDepthTextures(CullResults& results, ShaderPassContext* passContext, uint32_t renderFlags);
    void RenderDepthTexture(CullResults& results, ShaderPassContext& passContext, uint32_t renderFlags);
    void RenderDepthNormalsTexture(CullResults& results, ShaderPassContext& passContext, uint32_t renderFlags);
    // Gives both textures back to the temporary pool; the global bindings keep naming them.
    void ReleaseDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }

    // ---- command buffers ----
    // The camera's 25 event lists (made on first use).
    CommandBufferEventLists& GetCommandBuffers();
    bool HasCommandBuffers() const;
    // Attaches a buffer (one more reference) at the end of the event's list; an event outside
    // 0..24 or a null buffer is refused with an error.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Removes every attachment of the buffer from the event (its references go).
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    // Runs the buffers of the event against the device (the loops call it at their events).
    void ExecuteCommandBuffers(int event, ShaderPassContext& passContext, RenderNodeQueue& queue);
    // Frees the lists (their buffers' references go).
    void DestroyCommandBufferLists();

    // ---- image effects ----
    // Registers a script's image effect (its lists are made on first use).
    void AddImageEffect(const ImageEffectEntry& entry);
    void RemoveImageEffect(Object* target, RenderImageFilterFunc callback);
    // Null until the first effect is added.
    CameraImageEffects* GetImageEffects() const { return m_ImageEffects; }
    // The opaque chain on the current stack's target (nothing without opaque effects).
    void RenderOpaqueImageEffects();
    // The final chain into the stack's current target; the camera continues with its result.
    void RenderImageEffects();

    // ---- stereo ----
    bool GetStereoEnabled() const;
    bool GetSinglePassStereo() const;
    int GetSinglePassStereoMode() const;
    bool GetStereoCullingSupported() const;
    bool GetStereoSingleCullEnabled();
    // Single-pass stereo for the render flags: 0x2 the device's mode, 0x100 instancing, 0x200
    // multiview; true when a mode was switched on.
    bool BeginSinglePassStereo(GfxDevice& device, ShaderPassContext* passContext, uint32_t renderFlags);
    void EndSinglePassStereo(GfxDevice& device, ShaderPassContext* passContext, uint32_t renderFlags);
    void SetupStereo(GfxDevice& device, ShaderPassContext* passContext, uint32_t renderFlags);
    void SetupStereoEyes(GfxDevice& device, int singlePassMode, bool depthPass);
    void SetupStereoBufferMode();

    // ---- conversions ----
    Vector3f GetPosition() const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point);
    Vector3f ViewportToWorldPoint(const Vector3f& point);
    Ray ScreenPointToRay(const Vector2f& point);
    // Camera-space x and y of a viewport point at view depth z, and z.
    Vector3f ViewportToCameraPoint(const Vector3f& point);
    // Bottom left, top left, top right, bottom right of a viewport rectangle at view depth
    // `distance`, in camera space; eye 2 is the mono projection.
    void CalculateFrustumCorners(const Rectf& viewport, int eye, float distance, Vector3f corners[4]);
    // The world distance between the far-plane points of the pixel rectangle's bottom corners.
    float GetFarPlaneViewportWidth();

    // Transform pose, layer and the whole settings block of `other`.
    void CopyFrom(Camera& other);

    const CameraState& GetState() const { return m_State; }

    // Every constructed camera, in no particular order (a destroyed one's place takes the last).
    static const dynamic_array<Camera*>& GetAllCameras();

    // The transform change system through which cameras learn that their transform moved (-1
    // before the class is initialised or when the dispatch had no system left).
    static int GetTransformChangeSystem();

private:
    // Sends "OnPreCull"; false when the camera may not be culled after it (see CustomCull).
    bool SendOnPreCull(uint32_t cullFlags);
    void MarkProjectionDirty()
    {
        m_State.m_ProjectionDirty = true;
        m_State.m_NonJitteredProjectionDirty = true;
    }
    // Forgets the cached world-to-camera and world-to-clip matrices (their sources were replaced).
    void InvalidateMatrixCaches()
    {
        m_WorldToCameraHierarchy = nullptr;
        m_WorldToClipValid = false;
    }
    // Whether the implicit world-to-camera matrix was computed from the transform's present pose:
    // the transform still has the slot it was computed from and the camera's change bit on that
    // slot is clear.
    bool IsWorldToCameraCurrent(const Transform& transform) const;
    // After the implicit matrix was computed from `transform`: remembers its slot, makes sure its
    // moves set the camera's change bit there and clears that bit.
    void TrackWorldToCameraSlot(Transform& transform);
    static void InitializeMatrixTracking();
    static void CleanupMatrixTracking();
    // Non-finite settings take their construction values; true when one did.
    bool RepairNonFiniteSettings();
    // The target texture id (0 for none) or explicit buffers; an enabled camera whose target moves
    // between the screen and a texture is sorted into the other render manager list.
    void SetTargetBuffersImpl(int32_t textureID, bool hasTexture, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
        RenderTexture* const* owners);

    CameraState m_State;
    // The end of a render: the camera's loop context goes (the early stops too).
    void CleanupAfterRender();
    bool m_IsRendering = false;
    bool m_InStandaloneRender = false;
    CameraRenderLoop* m_RenderLoop = nullptr;
    bool m_IsCulling = false;
    bool m_InStereoEyeRender = false;
    bool m_UseEyeNonJitteredProjection = false;
    bool m_EyeNonJitteredProjectionSet[2] = {false, false};
    bool m_TargetBuffersExplicit = false;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;        // a temporary, from UpdateDepthTextures to ReleaseDepthTextures
    RenderTexture* m_DepthNormalsTexture = nullptr; // likewise
    CommandBufferEventLists* m_CommandBuffers = nullptr;
    CameraImageEffects* m_ImageEffects = nullptr;
    struct CameraRenderCallback
    {
        CameraRenderCallbackFunction function;
        void* userData;
        int32_t event;
    };
    dynamic_array<CameraRenderCallback> m_RenderCallbacks{kMemRenderer};
    Matrix4x4f m_ViewProjectionHistory[kViewProjectionHistoryCount];
    // The transform slot the implicit world-to-camera matrix was computed from (null: none), and
    // whether the world-to-clip matrix is the product of the present two. Kept outside the
    // settings block so that copying another camera's settings does not copy them.
    TransformHierarchy* m_WorldToCameraHierarchy = nullptr;
    uint32_t m_WorldToCameraIndex = 0;
    bool m_WorldToClipValid = false;
    // What a render derives from its world-to-camera and projection matrices, kept with the
    // matrix each came from: a render sets the camera up several times with the same matrices,
    // and a general inverse costs more than comparing 64 bytes. Compared bit for bit, so a
    // value is reused only for the very matrix it was computed from.
    struct DerivedViewMatrices
    {
        Matrix4x4f source;
        Matrix4x4f view;        // the z-flipped view of CalculateViewMatrices
        Matrix4x4f inverseView; // and its inverse
        Vector3f position;      // the general inverse's translation
        bool valid = false;
    };
    struct DerivedProjectionMatrices
    {
        Matrix4x4f source;
        Matrix4x4f inverse;
        bool valid = false;
    };
    const DerivedViewMatrices& GetDerivedViewMatrices(const Matrix4x4f& worldToCamera);
    const Matrix4x4f& GetInverseProjection(const Matrix4x4f& projection);
    DerivedViewMatrices m_DerivedView;
    DerivedProjectionMatrices m_DerivedProjection;
};

// Release checks, called by a render texture as it goes: for each surface just before it is
// destroyed, and once from its main-thread clean-up (cameras targeting it fall back to the
// screen, with an error for enabled ones). Textures are named by instance id.
void OnRenderSurfaceReleased(RenderSurfaceBase* surface, int32_t textureInstanceID, RenderTexture* texture);
void OnTargetTextureDestroyed(int32_t textureInstanceID, RenderTexture* texture);

template<typename... Args>
class CallbackArrayWithArgs;
// Calls each entry of a camera callback list with the camera, in registration order (entries
// registered with user data get it first).
void InvokeCameraCallbackList(CallbackArrayWithArgs<Camera&>& list, Camera& camera);

