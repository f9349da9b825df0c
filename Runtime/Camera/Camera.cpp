/*
 * Keeps a camera's settings in one state block, carries them to and from stored data, and converts
 * points between world, screen and viewport space. Setters write the block and, where the
 * projection depends on the value, mark it dirty, so matrices are worked out later by the getters
 * that the conversions call. Screen conversions go through two free functions, one projecting and
 * one un-projecting, which report failure instead of returning infinities. A constructed camera
 * joins a global list at once, but joins the render manager only through AddToManager. Loading
 * repairs the values first and then refreshes whatever was derived from them.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraImageEffects.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

MessageIdentifier kPreCull("OnPreCull", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kPostRender("OnPostRender", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kPreRender("OnPreRender", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);

// Shader properties of the camera's depth textures, its reflection matrix and the cubemap copy,
// blur and blend utilities.
FastPropertyName kSLPropCameraDepthTexture;
FastPropertyName kSLPropCameraDepthNormalsTexture;
FastPropertyName kSLPropLastCameraDepthTexture;
FastPropertyName kSLPropLastCameraDepthNormalsTexture;
FastPropertyName kSLPropReflection;
FastPropertyName kSLPropMainTex;
FastPropertyName kSLPropTexel;
FastPropertyName kSLPropLevel;
FastPropertyName kSLPropScale;
FastPropertyName kSLPropRadius;
FastPropertyName kSLPropTexA;
FastPropertyName kSLPropTexB;
FastPropertyName kSLPropValue;

namespace
{
// The constant exists so that the call runs during static initialisation, which ties the class's
// factory, size and start-up and clean-up functions to its type record.
const bool kCameraAttached = AttachClassImplementation(ClassType::Camera,
    ClassImplementation{&Camera::Produce, static_cast<int32_t>(sizeof(Camera)), &Camera::InitializeClass, nullptr, &Camera::CleanupClass});

RegisteredStatic<dynamic_array<Camera*>> g_AllCameras(kMemPermanent);

// Registers the list and the shader names from a constructor. Statics of one source file are
// constructed from top to bottom, so this object has to stay below g_AllCameras and the property
// names it initialises.
struct CameraStaticRegistration
{
    CameraStaticRegistration()
    {
        g_AllCameras.Init("AllCameras", "Camera", kRegisteredStaticCreateAtInitialize, 0);
        kSLPropCameraDepthTexture.Init("_CameraDepthTexture");
        kSLPropCameraDepthNormalsTexture.Init("_CameraDepthNormalsTexture");
        kSLPropLastCameraDepthTexture.Init("_LastCameraDepthTexture");
        kSLPropLastCameraDepthNormalsTexture.Init("_LastCameraDepthNormalsTexture");
        kSLPropReflection.Init("_Reflection");
        kSLPropMainTex.Init("_MainTex");
        kSLPropTexel.Init("_Texel");
        kSLPropLevel.Init("_Level");
        kSLPropScale.Init("_Scale");
        kSLPropRadius.Init("_Radius");
        kSLPropTexA.Init("_TexA");
        kSLPropTexB.Init("_TexB");
        kSLPropValue.Init("_value");
    }
} g_CameraStaticRegistration;

dynamic_array<Camera*>& AllCameras()
{
    return g_AllCameras.GetOrCreate();
}

// Does nothing when the list does not exist or the camera is not in it, so both
// CleanupOnMainThread and the destructor can call it for the same camera. The last entry fills the
// gap, so a loop that removes cameras while walking the list must look at the same index again.
void RemoveFromAllCameras(Camera* camera)
{
    dynamic_array<Camera*>* cameras = g_AllCameras.Get();
    if (cameras == nullptr)
        return;
    Camera** found = std::find(cameras->begin(), cameras->end(), camera);
    if (found != cameras->end())
        cameras->erase_swap_back(found);
}

// Treats v as a column vector, with Get taking row then column. The result's w is left undivided
// so that callers can test it for near zero before they divide.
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

// A non-finite value takes its construction value; true when it did.
bool RepairNonFinite(float& value, float fallback)
{
    if (std::isfinite(value))
        return false;
    value = fallback;
    return true;
}
} // namespace

// The matrices have no initialisers in the struct, so each is made identity here; the other fields
// take their in-class values. The dirty and implicit flags start true, so these identities are
// placeholders until a getter computes the real matrix.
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
    // A point on the camera plane has w near 0 and no screen position; the division below would
    // send it to infinity.
    if (std::fabs(clip.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps -1..1 to pixels. With viewport.x = 10, width = 200 and clip.x / clip.w = 0.5, x is 10 +
    // 1.5 * 200 * 0.5 = 160. Nothing is clamped, so points outside the view give positions outside
    // the rectangle.
    out.x = float(viewport.x) + (clip.x / clip.w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (clip.y / clip.w + 1.0f) * float(viewport.height) * 0.5f;
    // The camera looks along its negative z axis, hence the minus sign: depth is positive in front
    // of the camera and negative behind it, in world units rather than clip depth.
    out.z = -Dot(p - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

// Finds some point on the pixel's line of sight by un-projecting a fixed clip depth, then slides
// it along that line until its distance along the view direction is s.z. The result therefore does
// not depend on which clip depth was picked.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld, const RectInt& viewport, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // A zero-size rectangle divides by zero below, and NaN passes every threshold test.
    if (viewport.width == 0 || viewport.height == 0)
        return false;
    const float nx = (s.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float ny = (s.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    const Vector4f q = MultiplyPoint4(clipToWorld, Vector4f(nx, ny, 0.95f, 1.0f));
    // Written as a negated "greater than" so that NaN, for which every comparison is false, is
    // rejected too. The test on t below has the same form for the same reason.
    if (!(std::fabs(q.w) > 1e-7f))
        return false;
    const Vector3f farPoint(q.x / q.w, q.y / q.w, q.z / q.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f d = farPoint - cameraPosition;
    const Vector3f forward = cameraToWorld.GetAxisZ() * -1.0f;
    const float t = Dot(d, forward);
    if (!(std::fabs(t) >= 1e-6f))
        return false;
    // The inverse of an orthographic projection is affine, with a last row of exactly (0, 0, 0,
    // 1); any other last row means perspective. Reading it from the matrix also covers projections
    // set by script, whatever the orthographic setting says.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f || clipToWorld.Get(3, 2) != 0.0f ||
                             clipToWorld.Get(3, 3) != 1.0f;
    // Perspective lines of sight meet at the camera, so d is scaled: with t = 5 and s.z = 10 the
    // point lies at twice d. Orthographic ones are parallel, so the point only moves along
    // forward: with t = 950 and s.z = 10 it goes back by 940.
    const Vector3f result = perspective ? cameraPosition + d * (s.z / t) : farPoint - forward * (t - s.z);
    if (!IsFinite(result))
        return false;
    out = result;
    return true;
}

Camera::Camera(MemLabelId label) : Behaviour(label)
{
    for (Matrix4x4f& matrix : m_ViewProjectionHistory)
        matrix.SetIdentity();
    // Without graphics settings the sort values keep their struct defaults, mode 0 and axis (0, 0,
    // 1).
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
    RemoveFromAllCameras(this);
    // The loop's context is released while the loop still exists, and only then is the loop
    // destroyed.
    if (m_RenderLoop != nullptr)
    {
        ReleaseRenderLoopContext(*m_RenderLoop);
        CameraRenderLoop::Destroy(m_RenderLoop);
    }
    ReleaseDepthTextures();
    DestroyCommandBufferLists();
    if (m_ImageEffects != nullptr)
        ONDREL_DELETE(m_ImageEffects, kMemRenderer);
}

Object* Camera::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Camera, label)(label);
}

const TypeRecord* Camera::GetType() const
{
    return &ClassType::Camera;
}

void Camera::InitializeClass()
{
    // Old data named the projection switch "is ortho graphic".
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    InitializeMatrixTracking();
}

void Camera::CleanupClass()
{
    CleanupMatrixTracking();
}

const dynamic_array<Camera*>& Camera::GetAllCameras()
{
    return AllCameras();
}

// ---- stored form ----

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    // One body serves every transfer type, so the order, names and alignment of these calls are
    // the stored format itself. Changing any of them changes how existing data is read.
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    constexpr bool kReading = TransferFunction::IsReading();
    CameraState& s = m_State;

    transfer.Transfer(s.m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(s.m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(s.m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(s.m_NearClip, "near clip plane");
    transfer.Transfer(s.m_FarClip, "far clip plane");
    transfer.Transfer(s.m_FieldOfView, "field of view");
    transfer.Transfer(s.m_Orthographic, "orthographic");
    // Pads after the single bool so that the next float starts aligned; the Align after the run of
    // five bools does the same. Binary data carries no names, so reading and writing must pad at
    // the same places.
    transfer.Align();
    transfer.Transfer(s.m_OrthographicSize, "orthographic size");
    transfer.Transfer(s.m_Depth, "m_Depth");
    BitField cullingMask;
    cullingMask.m_Bits = s.m_CullingMask;
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(s.m_RenderingPath, "m_RenderingPath", static_cast<TransferMetaFlags>(0x800000));
    // The reference travels through a typed local, and the state keeps only the instance id. The
    // culling mask and target eye use locals as well, copied back only when reading.
    NamedPPtr<"RenderTexture"> targetTexture;
    targetTexture.instanceID = s.m_TargetTexture;
    transfer.Transfer(targetTexture, "m_TargetTexture");
    transfer.Transfer(s.m_TargetDisplay, "m_TargetDisplay", static_cast<TransferMetaFlags>(0x800000));
    int32_t targetEye = s.m_TargetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    transfer.Transfer(s.m_HDR, "m_HDR");
    transfer.Transfer(s.m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(s.m_AllowDynamicResolution, "m_AllowDynamicResolution", static_cast<TransferMetaFlags>(0x800000));
    transfer.Transfer(s.m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(s.m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(s.m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(s.m_StereoSeparation, "m_StereoSeparation");

    // A remap transfer decides at run time whether it changes references, so it is asked here;
    // otherwise only a reading transfer writes the id back. A plain write leaves the camera
    // untouched.
    bool writeBack = kReading;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
        s.m_TargetTexture = targetTexture.instanceID;
    if constexpr (kReading)
    {
        s.m_CullingMask = cullingMask.m_Bits;
        s.m_TargetEye = targetEye;
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Camera)

template void Camera::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// The template's body is in this source file, so each transfer type used from elsewhere needs its
// explicit instantiation here to link.
template void Camera::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Camera::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Camera::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Camera::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

// ---- lifecycle ----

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
    // Without graphics settings the sort mode and axis stay as they are rather than returning to
    // their defaults.
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        s.m_TransparencySortMode = settings->m_TransparencySortMode;
        s.m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
    s.m_OrthographicSize = 5.0f;
    s.m_FieldOfView = 60.0f;
    s.m_SavedFieldOfView = 0.0f;
    // The fields above were written directly instead of through the setters, so the projection has
    // to be marked dirty by hand.
    MarkProjectionDirty();
    s.m_TargetDisplay = 0;
    s.m_TargetEye = 3;
    s.m_SceneOverride = nullptr;
}

// Uses |= rather than ||, which would stop at the first repaired value and leave the rest
// unchecked. A camera with a NaN field of view and an infinite far plane gets both fixed in one
// call, and its caller warns once.
bool Camera::RepairNonFiniteSettings()
{
    CameraState& s = m_State;
    bool repaired = false;
    repaired |= RepairNonFinite(s.m_FieldOfView, 60.0f);
    repaired |= RepairNonFinite(s.m_NearClip, 0.3f);
    repaired |= RepairNonFinite(s.m_FarClip, 1000.0f);
    repaired |= RepairNonFinite(s.m_OrthographicSize, 5.0f);
    repaired |= RepairNonFinite(s.m_Depth, 0.0f);
    repaired |= RepairNonFinite(s.m_Aspect, 1.0f);
    repaired |= RepairNonFinite(s.m_NormalizedViewPortRect.x, 0.0f);
    repaired |= RepairNonFinite(s.m_NormalizedViewPortRect.y, 0.0f);
    repaired |= RepairNonFinite(s.m_NormalizedViewPortRect.width, 1.0f);
    repaired |= RepairNonFinite(s.m_NormalizedViewPortRect.height, 1.0f);
    return repaired;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // NaN fails every comparison below, so it would pass the clamps and reach every matrix.
    if (RepairNonFiniteSettings())
    {
        WarningStringObject("Camera settings that are not finite numbers (field of view, clip planes, orthographic size, depth, "
                            "aspect or viewport) were reset to their defaults",
            GetInstanceID());
        MarkProjectionDirty();
    }
    CameraState& s = m_State;
    s.m_RenderingPath = std::clamp(s.m_RenderingPath, -1, 3);
    // Only perspective needs a positive near plane; an orthographic camera may keep a zero or
    // negative one.
    if (!s.m_Orthographic && s.m_NearClip < 0.01f)
        s.m_NearClip = 0.01f;
    // Must follow the near clamp, as it builds on the final near value. A perspective camera
    // loaded with near 0 and far 0 ends with 0.01 and 0.02.
    if (s.m_FarClip < s.m_NearClip + 0.01f)
        s.m_FarClip = s.m_NearClip + 0.01f;
}

void Camera::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Loaded data may have changed the depth or target that decide the camera's place in the
    // render manager's lists, so an active camera is taken out and added again.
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
    RemoveFromAllCameras(this);
    // An instance id of 0 means the camera has none, so there can be no data kept under it to
    // remove.
    if (LODGroupManager* lod = GetLODGroupManager(); lod != nullptr && GetInstanceID() != 0)
        lod->RemoveCameraData(GetInstanceID());
    RemoveAllCommandBuffers();
    if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap(); perCamera != nullptr && GetInstanceID() != 0)
        perCamera->EraseCamera(GetInstanceID());
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(*this);
    // The aspect is settled before the view-projection history is filled below, because an
    // implicit projection depends on it.
    if (m_State.m_ImplicitAspect)
        ResetAspect();
    // Motion starts afresh on joining. A camera disabled at x = 0 and enabled again at x = 100
    // would otherwise report a velocity for the 100 units it moved while off.
    m_State.m_LastPosition = GetPosition();
    m_State.m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    InitViewProjectionHistory();
}

void Camera::RemoveFromManager()
{
    // Only shrinks the per-camera data to nothing, since the camera may be enabled again; the
    // entry itself is erased in CleanupOnMainThread.
    if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
        perCamera->ResizeCameraList(GetInstanceID(), 0);
    GetRenderManager().RemoveCamera(*this);
}

// ---- settings ----

void Camera::SetFov(float degrees)
{
    // Stored as given, without a range check; the clamps and repairs belong to CheckConsistency.
    // The clip plane and orthographic setters work the same way.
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

// The new depth is stored before the camera is removed and added again, so that AddCamera sees it.
// An inactive camera only stores it and is placed when it next joins.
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
    // An implicit aspect follows the pixel rectangle: on a 1920 x 1080 target, halving the
    // viewport's width takes it from 1.78 to 0.89. An aspect set by script is left alone.
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepthTextureMode(int32_t mode)
{
    // Mode 4 becomes 5 and 6 becomes 7, each with a warning; a mode that already has the depth bit
    // passes unchanged.
    if ((mode & kDepthTextureMotionVectors) != 0 && (mode & kDepthTextureDepth) == 0)
    {
        WarningStringObject("Motion vectors require depth texture. Adding this flag to depthTexureMode", GetInstanceID());
        mode |= kDepthTextureDepth;
    }
    m_State.m_DepthTextureMode = mode;
}

// The state holds an id, not a pointer, so it is looked up and type-checked on each call. Callers
// should not keep the result beyond the shader's life.
Shader* Camera::GetReplacementShader() const
{
    Object* object = m_State.m_ReplacementShader != 0 ? Object::IDToPointer(m_State.m_ReplacementShader) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(object) : nullptr;
}

// ---- conversions ----

Vector3f Camera::GetPosition() const
{
    // A camera without a game object or transform counts as standing at the origin.
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// The result's z is the distance along the view direction, which ScreenToWorldPoint accepts back.
// A point on the camera plane gives (0, 0, 0), which could also be a real position, so pass ok to
// tell them apart.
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
    // A full inverse is needed because a perspective matrix is not affine.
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

// The ray starts on the near plane under the pixel, not at the camera. If a step fails or the
// direction is not finite, control falls through to the error and the fallback ray.
Ray Camera::ScreenPointToRay(const Vector2f& point)
{
    const RectInt viewport = GetPixelRectInt();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(GetWorldToClipMatrix(), clipToWorld);

    Vector3f nearPoint;
    if (CameraUnProject(Vector3f(point.x, point.y, m_State.m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint))
    {
        // Orthographic lines of sight are parallel, so the view direction serves every pixel.
        // Perspective ones differ, so the direction comes from a second point on the same pixel,
        // 1000 units deeper.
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
    // The fallback points along world +z whatever way the camera faces, so it is a placeholder and
    // not an approximate answer.
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point)
{
    Matrix4x4f inverse;
    InvertMatrix4x4Full(GetProjectionMatrix(), inverse);
    const float depth = 2.0f * ((point.z - m_State.m_NearClip) / m_State.m_FarClip) - 1.0f;
    const Vector4f q = MultiplyPoint4(inverse, Vector4f(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, depth, 1.0f));
    if (std::fabs(q.w) > 1e-7f)
        return Vector3f(q.x / q.w, q.y / q.w, point.z);
    return Vector3f(0.0f, 0.0f, point.z);
}

void Camera::CalculateFrustumCorners(const Rectf& viewport, int eye, float distance, Vector3f corners[4])
{
    const Matrix4x4f projection = eye == kCameraEyeMono ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye);
    Matrix4x4f inverse;
    InvertMatrix4x4Full(projection, inverse);
    // Read together, xs and ys walk the rectangle: for the full viewport (0, 0), (0, 1), (1, 1),
    // (1, 0).
    const float xs[4] = {viewport.x, viewport.x, viewport.x + viewport.width, viewport.x + viewport.width};
    const float ys[4] = {viewport.y, viewport.y + viewport.height, viewport.y + viewport.height, viewport.y};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f q = MultiplyPoint4(inverse, Vector4f(2.0f * xs[i] - 1.0f, 2.0f * ys[i] - 1.0f, 0.95f, 1.0f));
        Vector3f corner(0.0f, 0.0f, 0.0f);
        if (std::fabs(q.w) > 1e-7f)
            corner = Vector3f(q.x / q.w, q.y / q.w, q.z / q.w);
        // Camera space looks along -z, so the sign is flipped to make z a positive depth. A corner
        // (2, 1, -4) becomes (2, 1, 4), and for a distance of 10 it is scaled by 2.5 to (5, 2.5,
        // 10).
        corner.z = -corner.z;
        // A corner on the camera plane stays where it is instead of going to infinity.
        if (corner.z != 0.0f)
            corner = corner * (distance / corner.z);
        corners[i] = corner;
    }
}

float Camera::GetFarPlaneViewportWidth()
{
    const Rectf rect = GetPixelRect();
    // Both points use the far plane's distance as their z, so they lie at the same depth and
    // differ only across the view.
    const Vector3f a = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_State.m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_State.m_FarClip));
    return Magnitude(a - b);
}

void Camera::CopyFrom(Camera& other)
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    Transform* otherTransform = other.GetGameObject() != nullptr ? other.GetGameObject()->QueryTransform() : nullptr;
    if (transform != nullptr && otherTransform != nullptr)
    {
        // Scale is copied as the local value, but position and rotation as world values, so the
        // two cameras coincide even under different parents.
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(Normalize(otherTransform->GetRotation()));
    }
    if (GetGameObject() != nullptr && other.GetGameObject() != nullptr)
        GetGameObject()->SetLayer(other.GetGameObject()->GetLayer());
    m_State = other.m_State;
    // The tracked transform slot and the world-to-clip flag live outside the copied block and
    // still describe this camera's old matrices. Left as they were, the other camera's copied
    // matrices could pass for current ones.
    InvalidateMatrixCaches();
}
