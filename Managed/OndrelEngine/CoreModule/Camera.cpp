// OndrelEngine.Camera's bindings and members; the descriptions of Camera, CameraCallback and
// DepthTextureMode.
#include "Managed/OndrelEngine/CoreModule/Camera.h"

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using CameraRef = mr::Ref<Camera>;
using GameObjectRef = mr::Ref<GameObject>;

// The pattern of the bindings below: MR_ICALL names the engine function by its managed signature
// and is given the C++ function type to call it through. The two must describe the same call, so
// change them together. An instance member passes itself as the explicit first argument, which the
// signature string leaves out.
float Camera::get_fieldOfView()
{
    return MR_ICALL("OndrelEngine.Camera::get_fieldOfView()", float (*)(CameraRef))(CameraRef(this));
}

float Camera::get_nearClipPlane()
{
    return MR_ICALL("OndrelEngine.Camera::get_nearClipPlane()", float (*)(CameraRef))(CameraRef(this));
}

float Camera::get_farClipPlane()
{
    return MR_ICALL("OndrelEngine.Camera::get_farClipPlane()", float (*)(CameraRef))(CameraRef(this));
}

float Camera::get_orthographicSize()
{
    return MR_ICALL("OndrelEngine.Camera::get_orthographicSize()", float (*)(CameraRef))(CameraRef(this));
}

// The string lists the value as System.Single, the managed name of float; the camera itself
// appears only in the function type.
void Camera::set_orthographicSize(float value)
{
    MR_ICALL("OndrelEngine.Camera::set_orthographicSize(System.Single)", void (*)(CameraRef, float))(CameraRef(this), value);
}

bool Camera::get_orthographic()
{
    return MR_ICALL("OndrelEngine.Camera::get_orthographic()", bool (*)(CameraRef))(CameraRef(this));
}

float Camera::get_depth()
{
    return MR_ICALL("OndrelEngine.Camera::get_depth()", float (*)(CameraRef))(CameraRef(this));
}

float Camera::get_aspect()
{
    return MR_ICALL("OndrelEngine.Camera::get_aspect()", float (*)(CameraRef))(CameraRef(this));
}

int32_t Camera::get_cullingMask()
{
    return MR_ICALL("OndrelEngine.Camera::get_cullingMask()", int32_t (*)(CameraRef))(CameraRef(this));
}

int32_t Camera::get_eventMask()
{
    return MR_ICALL("OndrelEngine.Camera::get_eventMask()", int32_t (*)(CameraRef))(CameraRef(this));
}

// The rectangle comes back through a reference instead of as a return value, hence the Rect& in
// both the string and the function type. get_pixelRect wraps this for callers that want a value.
void Camera::INTERNAL_get_pixelRect(Rect& value)
{
    MR_ICALL("OndrelEngine.Camera::INTERNAL_get_pixelRect(OndrelEngine.Rect&)", void (*)(CameraRef, Rect&))(CameraRef(this), value);
}

Rect Camera::get_pixelRect()
{
    // The engine call fills this local; nothing is stored in it here beforehand.
    Rect value;
    INTERNAL_get_pixelRect(value);
    return value;
}

mr::Ref<RenderTexture> Camera::get_targetTexture()
{
    return MR_ICALL("OndrelEngine.Camera::get_targetTexture()", mr::Ref<RenderTexture> (*)(CameraRef))(CameraRef(this));
}

// The texture is passed as a managed reference, and no test for null is made on this side.
void Camera::set_targetTexture(mr::Ref<RenderTexture> value)
{
    MR_ICALL("OndrelEngine.Camera::set_targetTexture(OndrelEngine.RenderTexture)", void (*)(CameraRef, mr::Ref<RenderTexture>))(
        CameraRef(this), value);
}

// Handed back as a plain int32_t, unlike depthTextureMode, which has an enum type of its own.
int32_t Camera::get_clearFlags()
{
    return MR_ICALL("OndrelEngine.Camera::get_clearFlags()", int32_t (*)(CameraRef))(CameraRef(this));
}

int32_t Camera::get_targetDisplay()
{
    return MR_ICALL("OndrelEngine.Camera::get_targetDisplay()", int32_t (*)(CameraRef))(CameraRef(this));
}

// This form is static, so the camera is an ordinary parameter and the signature string lists
// OndrelEngine.Camera first. Instance bindings such as INTERNAL_get_pixelRect omit it; mixing the
// two forms would name a different function.
void Camera::INTERNAL_CALL_WorldToScreenPoint(CameraRef self, Vector3& position, Vector3& value)
{
    MR_ICALL("OndrelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(OndrelEngine.Camera,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(CameraRef, Vector3&, Vector3&))(self, position, value);
}

void Camera::INTERNAL_CALL_WorldToViewportPoint(CameraRef self, Vector3& position, Vector3& value)
{
    MR_ICALL("OndrelEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(OndrelEngine.Camera,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(CameraRef, Vector3&, Vector3&))(self, position, value);
}

void Camera::INTERNAL_CALL_ScreenToViewportPoint(CameraRef self, Vector3& position, Vector3& value)
{
    MR_ICALL("OndrelEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(OndrelEngine.Camera,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(CameraRef, Vector3&, Vector3&))(self, position, value);
}

// Same shape as the three point conversions above, but the output is a Ray, so the last type
// differs in both the string and the function type.
void Camera::INTERNAL_CALL_ScreenPointToRay(CameraRef self, Vector3& position, Ray& value)
{
    MR_ICALL("OndrelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OndrelEngine.Camera,OndrelEngine.Vector3&,OndrelEngine.Ray&)",
        void (*)(CameraRef, Vector3&, Ray&))(self, position, value);
}

// The by-value parameter is this method's own copy. It can be handed on by reference without the
// caller's vector being changed, and the answer comes back in a separate local. The other
// conversions below work the same way.
Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    Vector3 value;
    INTERNAL_CALL_WorldToScreenPoint(CameraRef(this), position, value);
    return value;
}

Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    Vector3 value;
    INTERNAL_CALL_WorldToViewportPoint(CameraRef(this), position, value);
    return value;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 value;
    INTERNAL_CALL_ScreenToViewportPoint(CameraRef(this), position, value);
    return value;
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    Ray value;
    INTERNAL_CALL_ScreenPointToRay(CameraRef(this), position, value);
    return value;
}

// A static property: there is no camera to pass, so the function type has no parameters.
CameraRef Camera::get_main()
{
    return MR_ICALL("OndrelEngine.Camera::get_main()", CameraRef (*)())();
}

int32_t Camera::get_allCamerasCount()
{
    return MR_ICALL("OndrelEngine.Camera::get_allCamerasCount()", int32_t (*)())();
}

// The caller allocates the array and the engine writes into it; get_allCamerasCount gives a count
// to size it by.
int32_t Camera::GetAllCameras(mr::Array<CameraRef> cameras)
{
    return MR_ICALL("OndrelEngine.Camera::GetAllCameras(OndrelEngine.Camera[])", int32_t (*)(mr::Array<CameraRef>))(cameras);
}

void Camera::Render()
{
    MR_ICALL("OndrelEngine.Camera::Render()", void (*)(CameraRef))(CameraRef(this));
}

// The source is passed on untested, since a null or destroyed one is dealt with by the engine.
// This camera is the destination and goes first.
void Camera::CopyFrom(CameraRef other)
{
    MR_ICALL("OndrelEngine.Camera::CopyFrom(OndrelEngine.Camera)", void (*)(CameraRef, CameraRef))(CameraRef(this), other);
}

// The enum has int32_t as its underlying type, so it crosses the call as a 32-bit integer. The
// bits can be combined: Depth with MotionVectors is 1 | 4 = 5, a value that has no enumerator of
// its own and must not be treated as invalid.
DepthTextureMode Camera::get_depthTextureMode()
{
    return MR_ICALL("OndrelEngine.Camera::get_depthTextureMode()", DepthTextureMode (*)(CameraRef))(CameraRef(this));
}

void Camera::set_depthTextureMode(DepthTextureMode value)
{
    MR_ICALL("OndrelEngine.Camera::set_depthTextureMode(OndrelEngine.DepthTextureMode)", void (*)(CameraRef, DepthTextureMode))(
        CameraRef(this), value);
}

// Only the ray goes by reference here; the game object found is the direct return value, so no
// output parameter is needed.
GameObjectRef Camera::INTERNAL_CALL_RaycastTry(CameraRef self, Ray& ray, float distance, int32_t layerMask)
{
    return MR_ICALL("OndrelEngine.Camera::INTERNAL_CALL_RaycastTry(OndrelEngine.Camera,OndrelEngine.Ray&,System.Single,System.Int32)",
        GameObjectRef (*)(CameraRef, Ray&, float, int32_t))(self, ray, distance, layerMask);
}

GameObjectRef Camera::INTERNAL_CALL_RaycastTry2D(CameraRef self, Ray& ray, float distance, int32_t layerMask)
{
    return MR_ICALL("OndrelEngine.Camera::INTERNAL_CALL_RaycastTry2D(OndrelEngine.Camera,OndrelEngine.Ray&,System.Single,System.Int32)",
        GameObjectRef (*)(CameraRef, Ray&, float, int32_t))(self, ray, distance, layerMask);
}

// Takes the ray by value so that the static binding can be given a reference to a local copy.
// RaycastTry2D does the same with its own engine function.
GameObjectRef Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastTry(CameraRef(this), ray, distance, layerMask);
}

GameObjectRef Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastTry2D(CameraRef(this), ray, distance, layerMask);
}

// Copies the delegate into a local before testing it, so the one tested is the one invoked, and it
// stays alive even if a handler unsubscribes during the call. Delegates are immutable: adding or
// removing a handler replaces the static field, and takes effect the next time the event fires.
// With no subscriber the field is null and nothing happens.
void Camera::FireOnPreCull(CameraRef camera)
{
    if (mr::Ref<CameraCallback> callback = S().onPreCull)
        callback->Invoke(camera);
}

// Works as FireOnPreCull does, on its own field, so the handlers of each stage are independent.
void Camera::FireOnPreRender(CameraRef camera)
{
    if (mr::Ref<CameraCallback> callback = S().onPreRender)
        callback->Invoke(camera);
}

void Camera::FireOnPostRender(CameraRef camera)
{
    if (mr::Ref<CameraCallback> callback = S().onPostRender)
        callback->Invoke(camera);
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::DepthTextureMode, c)
{
    using M = OndrelEngine::DepthTextureMode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "DepthTextureMode");
    // These strings are the names scripts see, while the numbers come from the C++ enum, so the
    // two sides cannot drift apart in value.
    c.Value("None", M::None).Value("Depth", M::Depth).Value("DepthNormals", M::DepthNormals).Value("MotionVectors", M::MotionVectors);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::Camera::CameraCallback, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "CameraCallback");
}

MR_DESCRIBE(OndrelEngine::Camera, c)
{
    using OndrelEngine::Camera;
    // CameraCallback is named without its outer class above; Nested is what makes it
    // Camera/CameraCallback.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Camera").Sealed().Nested<Camera::CameraCallback>();
    // The three callback fields are public because scripts subscribe by combining handlers into
    // them directly.
    MR_STATIC_FIELD(c, onPreCull, mr::Public);
    MR_STATIC_FIELD(c, onPreRender, mr::Public);
    MR_STATIC_FIELD(c, onPostRender, mr::Public);
    MR_CTOR(c, ctor);
    // MR_PROPERTY_GET describes a getter alone, and MR_PROPERTY a getter with a setter. Of the
    // camera's properties only orthographicSize, targetTexture and depthTextureMode can be set.
    MR_PROPERTY_GET(c, fieldOfView);
    MR_PROPERTY_GET(c, nearClipPlane);
    MR_PROPERTY_GET(c, farClipPlane);
    MR_PROPERTY(c, orthographicSize);
    MR_PROPERTY_GET(c, orthographic);
    MR_PROPERTY_GET(c, depth);
    MR_PROPERTY_GET(c, aspect);
    MR_PROPERTY_GET(c, cullingMask);
    MR_PROPERTY_GET(c, eventMask);
    // The by-reference helper is private to managed code, which reads the pixelRect property
    // instead.
    MR_METHOD(c, INTERNAL_get_pixelRect, mr::Private);
    MR_PROPERTY_GET(c, pixelRect);
    MR_PROPERTY(c, targetTexture);
    MR_PROPERTY_GET(c, clearFlags);
    MR_PROPERTY_GET(c, targetDisplay);
    MR_METHOD(c, WorldToScreenPoint, mr::Public);
    MR_METHOD(c, WorldToViewportPoint, mr::Public);
    MR_METHOD(c, ScreenToViewportPoint, mr::Public);
    MR_METHOD(c, ScreenPointToRay, mr::Public);
    // Described as static to match the C++ declarations, with the camera counted as a parameter.
    MR_STATIC_METHOD(c, INTERNAL_CALL_WorldToScreenPoint, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_WorldToViewportPoint, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ScreenToViewportPoint, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_ScreenPointToRay, mr::Private);
    // This and allCamerasCount have static getters, though they are described with the same macro
    // as the instance properties.
    MR_PROPERTY_GET(c, main);
    MR_PROPERTY_GET(c, allCamerasCount);
    MR_STATIC_METHOD(c, GetAllCameras, mr::Public);
    MR_METHOD(c, Render, mr::Public);
    MR_METHOD(c, CopyFrom, mr::Public);
    MR_PROPERTY(c, depthTextureMode);
    // Internal, so only the engine's own managed assembly can call the raycast tries, not scripts.
    MR_METHOD(c, RaycastTry, mr::Internal);
    MR_METHOD(c, RaycastTry2D, mr::Internal);
    MR_STATIC_METHOD(c, INTERNAL_CALL_RaycastTry, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_RaycastTry2D, mr::Private);
    // The engine finds these three by name, so renaming one or dropping its description would cut
    // off its callbacks. Being private does not matter to that lookup.
    MR_STATIC_METHOD(c, FireOnPreCull, mr::Private);
    MR_STATIC_METHOD(c, FireOnPreRender, mr::Private);
    MR_STATIC_METHOD(c, FireOnPostRender, mr::Private);
}
