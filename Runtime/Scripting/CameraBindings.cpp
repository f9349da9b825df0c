// The natives of OndrelEngine.Camera's internal calls: each turns the managed `this` into the
// engine Camera (NullReferenceException for a null or destroyed one) and reads or calls it.
// Values cross as references to the bindings' stack copies and are copied through locals here.
// Main thread.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace CameraBindings
{
// The shortest ray a try casts (the single-precision epsilon) and the shortest direction it normalises.
constexpr float kMinRaycastDistance = 1.1920929e-7f;
// Compared with a strict greater-than, so a direction of exactly this length is refused, while a
// distance equal to the minimum above is accepted.
constexpr float kMinRayDirectionLength = 1e-5f;
// Layer 2 ("Ignore Raycast") is never hit by the tries.
constexpr uint32_t kIgnoreRaycastMask = 1u << 2;

// The common entry of the instance natives. It hands back a reference, so they need no null test
// of their own: a receiver that cannot be resolved has raised before they go on.
Camera& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Camera>(self);
}

float Camera_get_fieldOfView(ScriptingObjectPtr self) { return Self(self).GetFov(); }
float Camera_get_nearClipPlane(ScriptingObjectPtr self) { return Self(self).GetNear(); }
float Camera_get_farClipPlane(ScriptingObjectPtr self) { return Self(self).GetFar(); }
float Camera_get_orthographicSize(ScriptingObjectPtr self) { return Self(self).GetOrthographicSize(); }
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value) { Self(self).SetOrthographicSize(value); }
bool Camera_get_orthographic(ScriptingObjectPtr self) { return Self(self).GetOrthographic(); }
float Camera_get_depth(ScriptingObjectPtr self) { return Self(self).GetDepth(); }
float Camera_get_aspect(ScriptingObjectPtr self) { return Self(self).GetAspect(); }
// Masks are unsigned in the engine and signed in the managed API. The cast keeps the bit pattern,
// so a mask with all 32 layers set reaches the script as -1. The event mask below is treated the
// same way.
int32_t Camera_get_cullingMask(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetCullingMask()); }
int32_t Camera_get_eventMask(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetEventMask()); }
int32_t Camera_get_clearFlags(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetClearFlags()); }
int32_t Camera_get_targetDisplay(ScriptingObjectPtr self) { return Self(self).GetTargetDisplay(); }
int32_t Camera_get_depthTextureMode(ScriptingObjectPtr self) { return Self(self).GetDepthTextureMode(); }
void Camera_set_depthTextureMode(ScriptingObjectPtr self, int32_t mode) { Self(self).SetDepthTextureMode(mode); }

void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf& out)
{
    // The rectangle is complete in the local before out is written, so a receiver that raises
    // leaves the caller's value untouched.
    const Rectf rect = Self(self).GetPixelRect();
    out = rect;
}

// A camera without a target texture gives a null wrapper, which matches what the setter below
// accepts for drawing to the screen.
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return Scripting::WrapperOrNull(Self(self).GetTargetTexture());
}

// A destroyed or missing texture gives null: the camera draws to the screen again.
void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // The receiver is resolved before the argument, so a null camera raises whatever the texture
    // is.
    Camera& camera = Self(self);
    Object* native = Scripting::NativeOrNull<Object>(texture);
    // The argument is resolved as a plain Object and cast only after the type test. A live texture
    // that is not a RenderTexture is treated like null: it clears the target and raises nothing.
    camera.SetTargetTexture(native != nullptr && native->IsDerivedFrom(&ClassType::RenderTexture) ? static_cast<Texture*>(native) : nullptr);
}

// A point conversion through locals.
template <class Convert>
void ConvertPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& out, Convert convert)
{
    Camera& camera = Self(self);
    // Input and result each pass through a local, so the conversion still works when position and
    // out refer to the same vector. The conversion itself is a template parameter, which lets the
    // three natives below share this code and differ only in the Camera method they name.
    const Vector3f point = position;
    const Vector3f result = convert(camera, point);
    out = result;
}

void Camera_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& out)
{
    ConvertPoint(self, position, out, [](Camera& camera, const Vector3f& point) { return camera.WorldToScreenPoint(point); });
}

void Camera_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& out)
{
    ConvertPoint(self, position, out, [](Camera& camera, const Vector3f& point) { return camera.WorldToViewportPoint(point); });
}

void Camera_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f& position, Vector3f& out)
{
    ConvertPoint(self, position, out, [](Camera& camera, const Vector3f& point) { return camera.ScreenToViewportPoint(point); });
}

void Camera_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f& position, Ray& out)
{
    Camera& camera = Self(self);
    // Only x and y take part: a screen point of (100, 200, 5) gives the same ray as (100, 200, 0).
    const Vector2f point(position.x, position.y);
    const Ray ray = camera.ScreenPointToRay(point);
    out = ray;
}

// A static property, so there is no receiver to resolve; when no main camera is found the script
// gets null.
ScriptingObjectPtr Camera_get_main()
{
    return Scripting::WrapperOrNull(FindMainCamera());
}

int32_t Camera_get_allCamerasCount()
{
    return GetRenderManager().GetCameraCount();
}

// Fills the caller's array from index 0, onscreen cameras first and offscreen ones after them, and
// returns how many were written. Elements past that count keep their old content, so a script
// reusing a larger array has to go by the returned number.
int32_t Camera_GetAllCameras(ScriptingArrayPtr array)
{
    if (array == nullptr)
        Scripting::RaiseNullException("(null)");
    const RenderManager& manager = GetRenderManager();
    const int32_t count = manager.GetCameraCount();
    // Tested before the first write, so an array that is too short is left unchanged. A longer one
    // is accepted: with 3 cameras and 5 slots, slots 0 to 2 are filled.
    if (Scripting::GetArrayLength(array) < static_cast<size_t>(count))
    {
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                                          "Camera.allCamerasCount to get the needed size.");
    }
    // Runs on across both lists and is not reset between them. The length test above covers the
    // writes because the camera count stands for both lists together; a further list added here
    // would have to be part of that count.
    size_t index = 0;
    // Iterates over pointers to the two lists, so neither is copied.
    for (const dynamic_array<int32_t>* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
    {
        // The lists hold instance ids and not pointers, so each camera is looked up before it is
        // wrapped.
        for (int32_t id : *list)
            Scripting::SetArrayElement(array, index++, Scripting::WrapperOrNull(Object::IDToPointer(id)));
    }
    return count;
}

// A script's complete render of the camera into its target, outside the frame's camera walk.
void Camera_Render(ScriptingObjectPtr self)
{
    Self(self).StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
}

// The two arguments fail differently: a null receiver raises, while a null or destroyed source
// only logs an error and leaves the receiver as it was.
void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Camera& camera = Self(self);
    Camera* source = Scripting::NativeOrNull<Camera>(other);
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    camera.CopyFrom(*source);
}

// The ray's direction normalised into `direction`; false for a distance that is not at least the
// minimum (NaN included) or a direction too short to normalise.
bool PrepareRaycastTry(const Ray& ray, float distance, Vector3f& direction)
{
    // Written as a negated comparison because a comparison with NaN is false, which this form
    // turns into a refusal. Zero and negative distances are refused too, while positive infinity
    // passes.
    if (!(distance >= kMinRaycastDistance))
        return false;
    const float length = Magnitude(ray.m_Direction);
    // The same negated form refuses a NaN length. It also keeps the division below away from zero.
    if (!(length > kMinRayDirectionLength))
        return false;
    // Written only on success, so callers must not read direction after a false result. A ray
    // direction of (0, 0, 2) has length 2 and comes out as (0, 0, 1).
    direction = ray.m_Direction / length;
    return true;
}

// Culling mask AND event mask, without layer 2; the managed layer-mask argument is not consulted.
int32_t RaycastTryMask(const Camera& camera)
{
    // A layer must be set in both masks to be hit. With a culling mask of 0x17 and an event mask
    // of 0x35 the common bits are 0x15; dropping bit 2 leaves 0x11, that is layers 0 and 4. If
    // either mask is 0, no layer is left to hit.
    return static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastMask);
}

// Gives the game object under the ray, or null for no physics module, a refused ray or no hit. The
// unnamed last parameter keeps the native's signature in step with the managed call, which still
// passes its layer mask.
ScriptingObjectPtr Camera_RaycastTry(ScriptingObjectPtr self, const Ray& ray, float distance, int32_t)
{
    // Resolved before the module test, so a destroyed camera raises even when there is no physics
    // module.
    Camera& camera = Self(self);
    const Ray local = ray;
    IRaycast* raycast = GetIRaycast();
    Vector3f direction;
    if (raycast == nullptr || !PrepareRaycastTry(local, distance, direction))
        return nullptr;
    RaycastHitRecord hit;
    // The ray is rebuilt with the unit direction, so distance is measured in world units however
    // long the script's direction vector was.
    if (!raycast->Raycast(Ray(local.m_Origin, direction), RaycastTryMask(camera), 0, hit, distance))
        return nullptr;
    // The hit record is turned back into an object by the same module that filled it.
    return Scripting::WrapperOrNull(raycast->GetRaycastHitGameObject(hit));
}

// The 2D counterpart, with the same refusals and the same layer mask. It differs in the module it
// asks and in passing origin and direction separately instead of as a Ray.
ScriptingObjectPtr Camera_RaycastTry2D(ScriptingObjectPtr self, const Ray& ray, float distance, int32_t)
{
    Camera& camera = Self(self);
    const Ray local = ray;
    IPhysics2D* physics = GetIPhysics2D();
    Vector3f direction;
    if (physics == nullptr || !PrepareRaycastTry(local, distance, direction))
        return nullptr;
    RaycastHit2DRecord hit;
    if (!physics->GetRayIntersection(local.m_Origin, direction, distance, RaycastTryMask(camera), hit))
        return nullptr;
    return Scripting::WrapperOrNull(physics->GetRaycastHitGameObject(hit));
}
} // namespace CameraBindings

// The method name is both pasted into the registration's identifier and turned into text. For
// get_main this gives Register_Camera_get_main and the string "OndrelEngine.Camera::get_main",
// joined from adjacent literals. A misspelt method name therefore still compiles, whereas a
// misspelt function name does not.
#define ONDREL_CAMERA_ICALL(method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_Camera_##method, "OndrelEngine.Camera::" #method, &CameraBindings::function)
ONDREL_CAMERA_ICALL(get_fieldOfView, Camera_get_fieldOfView);
ONDREL_CAMERA_ICALL(get_nearClipPlane, Camera_get_nearClipPlane);
ONDREL_CAMERA_ICALL(get_farClipPlane, Camera_get_farClipPlane);
ONDREL_CAMERA_ICALL(get_orthographicSize, Camera_get_orthographicSize);
ONDREL_CAMERA_ICALL(set_orthographicSize, Camera_set_orthographicSize);
ONDREL_CAMERA_ICALL(get_orthographic, Camera_get_orthographic);
ONDREL_CAMERA_ICALL(get_depth, Camera_get_depth);
ONDREL_CAMERA_ICALL(get_aspect, Camera_get_aspect);
ONDREL_CAMERA_ICALL(get_cullingMask, Camera_get_cullingMask);
ONDREL_CAMERA_ICALL(get_eventMask, Camera_get_eventMask);
// The first argument has to be the managed method's name as declared, INTERNAL_ prefix included.
// The prefixed entries are the ones whose structs cross by reference.
ONDREL_CAMERA_ICALL(INTERNAL_get_pixelRect, Camera_INTERNAL_get_pixelRect);
ONDREL_CAMERA_ICALL(get_targetTexture, Camera_get_targetTexture);
ONDREL_CAMERA_ICALL(set_targetTexture, Camera_set_targetTexture);
ONDREL_CAMERA_ICALL(get_clearFlags, Camera_get_clearFlags);
ONDREL_CAMERA_ICALL(get_targetDisplay, Camera_get_targetDisplay);
ONDREL_CAMERA_ICALL(INTERNAL_CALL_WorldToScreenPoint, Camera_WorldToScreenPoint);
ONDREL_CAMERA_ICALL(INTERNAL_CALL_WorldToViewportPoint, Camera_WorldToViewportPoint);
ONDREL_CAMERA_ICALL(INTERNAL_CALL_ScreenToViewportPoint, Camera_ScreenToViewportPoint);
ONDREL_CAMERA_ICALL(INTERNAL_CALL_ScreenPointToRay, Camera_ScreenPointToRay);
ONDREL_CAMERA_ICALL(get_main, Camera_get_main);
ONDREL_CAMERA_ICALL(get_allCamerasCount, Camera_get_allCamerasCount);
ONDREL_CAMERA_ICALL(GetAllCameras, Camera_GetAllCameras);
ONDREL_CAMERA_ICALL(CopyFrom, Camera_CopyFrom);
ONDREL_CAMERA_ICALL(Render, Camera_Render);
ONDREL_CAMERA_ICALL(get_depthTextureMode, Camera_get_depthTextureMode);
ONDREL_CAMERA_ICALL(set_depthTextureMode, Camera_set_depthTextureMode);
// Here and in the conversions above the managed and native names differ, which is why the macro
// takes both.
ONDREL_CAMERA_ICALL(INTERNAL_CALL_RaycastTry, Camera_RaycastTry);
ONDREL_CAMERA_ICALL(INTERNAL_CALL_RaycastTry2D, Camera_RaycastTry2D);
#undef ONDREL_CAMERA_ICALL
