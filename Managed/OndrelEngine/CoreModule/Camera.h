// OndrelEngine.Camera (projection settings, the main camera and the list of all cameras, the
// conversions between world, screen and viewport space, CopyFrom, the depth-texture request, the
// raycast tries of mouse-event dispatch and the three render callbacks the engine fires by name),
// its delegate type Camera/CameraCallback and DepthTextureMode. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
// Bits: 1 depth, 2 depth and normals, 4 motion vectors.
enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
    MotionVectors = 4,
};

class Camera : public Behaviour
{
    MR_CLASS(Camera, Behaviour)
public:
    class CameraCallback : public mr::Delegate<void(mr::Ref<Camera>)>
    {
        MR_CLASS(CameraCallback, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Ref<CameraCallback> onPreCull;
        mr::Ref<CameraCallback> onPreRender;
        mr::Ref<CameraCallback> onPostRender;
    };
    MR_STATICS(Statics)

public:
    void ctor() { Base::ctor(); }

    // Null until a script subscribes; scripts combine and remove handlers.
    static mr::Ref<CameraCallback>& OnPreCull() { return S().onPreCull; }
    static mr::Ref<CameraCallback>& OnPreRender() { return S().onPreRender; }
    static mr::Ref<CameraCallback>& OnPostRender() { return S().onPostRender; }

    float get_fieldOfView();
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    void INTERNAL_get_pixelRect(Rect& value);
    Rect get_pixelRect();
    mr::Ref<RenderTexture> get_targetTexture();
    void set_targetTexture(mr::Ref<RenderTexture> value);
    int32_t get_clearFlags();
    int32_t get_targetDisplay();

    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    static void INTERNAL_CALL_WorldToScreenPoint(mr::Ref<Camera> self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_WorldToViewportPoint(mr::Ref<Camera> self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenToViewportPoint(mr::Ref<Camera> self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenPointToRay(mr::Ref<Camera> self, Vector3& position, Ray& value);

    // The first enabled camera of the objects tagged "MainCamera", in activation order; null when none.
    static mr::Ref<Camera> get_main();
    static int32_t get_allCamerasCount();
    // Screen cameras, then cameras with a target texture; later elements are left alone.
    static int32_t GetAllCameras(mr::Array<mr::Ref<Camera>> cameras);

    void Render();
    // A null or destroyed source logs "Camera to copy from must not be null".
    void CopyFrom(mr::Ref<Camera> other);
    DepthTextureMode get_depthTextureMode();
    void set_depthTextureMode(DepthTextureMode value);

    // The game object under a ray, or null; the layer mask argument is not consulted.
    mr::Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    mr::Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);
    static mr::Ref<GameObject> INTERNAL_CALL_RaycastTry(mr::Ref<Camera> self, Ray& ray, float distance, int32_t layerMask);
    static mr::Ref<GameObject> INTERNAL_CALL_RaycastTry2D(mr::Ref<Camera> self, Ray& ray, float distance, int32_t layerMask);

    // Called by the engine by name with the camera being rendered.
    static void FireOnPreCull(mr::Ref<Camera> camera);
    static void FireOnPreRender(mr::Ref<Camera> camera);
    static void FireOnPostRender(mr::Ref<Camera> camera);
};
} // namespace OndrelEngine
