// A camera render on the OpenGL ES device (Mesa, level 1, 128 x 128) with nothing visible:
// Camera::Render of a culled camera (script-message steps, shared renderer data, set-up, the
// render-loop dispatch with two empty forward loops, clear, clean-up) and the frame's end and
// present, against the same clear straight on the device (BeginFrame, viewport, Clear, EndFrame,
// PresentFrame), and beside them the least a render must do besides that clear and, as a
// measure only, its remaining steps done plainly. CPU time of the calling thread, where the
// rasteriser runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Platform/Console/Console.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Benchmarks/Support/GLESDrawBenchmark.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/StereoSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
constexpr int kTargetSize = 128;

class BenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return kTargetSize; }
    int GetHeight() override { return kTargetSize; }
};

struct CameraRenderWorld
{
    BenchScreen screen;
    GLESDrawBenchmark::Device mesa{kTargetSize};
    Camera* camera = nullptr;

    CameraRenderWorld()
    {
        InitializeRendererWorld();
        Camera::InitializeClass();
        SetScreenManager(&screen);
        if (GetSharedPassContext() == nullptr)
            InitSharedPassContext();
        if (mesa.device == nullptr)
            return;
        GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->AddComponentInternal(static_cast<Transform*>(Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault)));
        go->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        camera = static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f));
        camera->ResetAspect();
    }
};

CameraRenderWorld& GetWorld()
{
    static CameraRenderWorld* world = new CameraRenderWorld;
    return *world;
}
} // namespace

static void BM_EmptyCameraRender_Engine(benchmark::State& state)
{
    CameraRenderWorld& world = GetWorld();
    if (world.camera == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = *world.mesa.device;
    for (auto _ : state)
    {
        {
            CullResults results;
            results.camera = world.camera;
            results.culled = true;
            results.renderingPath = 1;
            results.sharedRendererData = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
            world.camera->Render(results, GetSharedPassContext(), kCameraRenderSetupViewport, nullptr, nullptr);
        }
        device.EndFrame();
        device.PresentFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyCameraRender_Engine);

static void BM_EmptyCameraRender_Baseline(benchmark::State& state)
{
    CameraRenderWorld& world = GetWorld();
    if (world.camera == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = *world.mesa.device;
    for (auto _ : state)
    {
        device.BeginFrame();
        device.SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        device.DisableScissor();
        device.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f), 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyCameraRender_Baseline);

// The least a render of a culled camera with nothing visible does besides the baseline's clear:
// both script messages offered to the game object's two components (a plain table of which class
// takes which message), the world-to-camera matrix from the camera's transform (an affine
// inverse, the z axis flipped), the projection and view on the device, the camera's built-in
// values written into a plain block (its position, the view and its inverse, the reflection
// matrix, the six world clip planes of the device projection times view, the projection,
// screen, depth-buffer and orthographic parameters, the projection and its inverse, both kept
// from the camera's unchanged projection), the device's three stereo matrices of the shared eye.
// No allocation, no render-loop records, no culling output: what the engine case also does is
// left out, so its ratio bounds the engine's from below.
namespace
{
struct PlainCameraBuiltins
{
    Vector4f cameraPosition;
    Matrix4x4f worldToCamera, cameraToWorld, reflection, projection, inverseProjection;
    Vector4f clipPlanes[6];
    Vector4f projectionParams, screenParams, zBufferParams, orthoParams;
};
} // namespace

// Not a floor, a measure of the rest: what the render's remaining steps cost when each is done in
// its plainest form every render, besides the floor's: the time built-ins (the time, sine,
// cosine, pi-modulo and delta vectors of the current time) and the billboard axes of the view,
// written into the plain block; the render-loop context allocated for this render and freed
// after it; the opaque list's forward loop before the clear (its record allocated, the shadow
// fade vector and the ambient's seven vectors written, the view matrix set on the device) and
// the transparent list's after it; each loop sets the view matrix on the device again when it
// ends. A render may keep values that did not change since the last one, and a device may skip
// setting the matrix it holds, so this bounds nothing.
namespace
{
struct PlainLoopValues
{
    Vector4f time[5];
    Vector4f billboard[3];
    Vector4f shadowFade;
    Vector4f ambient[7];
};
struct PlainLoopRecord
{
    void* context;
    const void* items;
    uint32_t itemCount;
    uint8_t flags;
};
struct PlainRenderLoopContext
{
    void* camera;
    void* cullResults;
    void* queue;
    std::vector<uint32_t> opaque, transparent;
    int32_t references = 1;
};
PlainRenderLoopContext* g_PlainContext = nullptr;

// The floors' camera lens: the engine camera's field of view and planes, and its inverse.
struct FloorProjection
{
    float nearPlane = 0.3f, farPlane = 1000.0f;
    Matrix4x4f projection, inverseProjection;
    FloorProjection()
    {
        projection.SetPerspective(60.0f, 1.0f, nearPlane, farPlane);
        InvertMatrix4x4Full(projection, inverseProjection);
    }
};

// The camera's values a set-up makes once its view is on the device (position, reflection, the
// clip planes, the projection's parameters), and the stereo matrices a render sets.
void SetPlainCameraValues(GfxDevice& device, PlainCameraBuiltins& builtins, const Vector3f& position, const Matrix4x4f& projection,
    const Matrix4x4f& inverseProjection, float nearPlane, float farPlane)
{
    builtins.cameraPosition = Vector4f(position.x, position.y, position.z, 0.0f);
    builtins.reflection = builtins.worldToCamera;
    builtins.reflection.m_Data[12] = builtins.reflection.m_Data[13] = builtins.reflection.m_Data[14] = 0.0f;
    for (int row = 0; row < 4; ++row)
        builtins.reflection.m_Data[4 + row] = -builtins.reflection.m_Data[4 + row];
    Matrix4x4f clip = device.GetDeviceProjectionMatrix();
    clip *= device.GetViewMatrix();
    Plane planes[6];
    ExtractProjectionPlanes(clip, planes);
    for (int i = 0; i < 6; ++i)
        builtins.clipPlanes[i] = Vector4f(planes[i].m_Normal.x, planes[i].m_Normal.y, planes[i].m_Normal.z, planes[i].m_Distance);
    builtins.projectionParams = Vector4f(1.0f, nearPlane, farPlane, 1.0f / farPlane);
    builtins.screenParams = Vector4f(float(kTargetSize), float(kTargetSize), 1.0f + 1.0f / kTargetSize, 1.0f + 1.0f / kTargetSize);
    const float r = farPlane / nearPlane;
    builtins.zBufferParams = Vector4f(1.0f - r, r, (1.0f - r) / farPlane, 1.0f / nearPlane);
    builtins.orthoParams = Vector4f(5.0f, 5.0f, 0.0f, 0.0f);
    builtins.projection = projection;
    builtins.inverseProjection = inverseProjection;
    device.SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraInverseProjection, inverseProjection);
    device.SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixWorldToCamera, builtins.worldToCamera);
    device.SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraToWorld, builtins.cameraToWorld);
}

void PlainForwardLoop(GfxDevice& device, const PlainCameraBuiltins& builtins, PlainLoopValues& values, bool opaque)
{
    PlainLoopRecord* loop = new PlainLoopRecord{g_PlainContext, nullptr, 0, static_cast<uint8_t>(opaque ? 6 : 4)};
    benchmark::DoNotOptimize(loop);
    values.shadowFade = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Vector4f& v : values.ambient)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    values.ambient[6].w = 1.0f;
    device.SetViewMatrix(builtins.worldToCamera);
    device.SetViewMatrix(builtins.worldToCamera);
    delete loop;
    if (!opaque)
    {
        delete g_PlainContext;
        g_PlainContext = nullptr;
    }
}

void PlainRenderSteps(GfxDevice& device, const PlainCameraBuiltins& builtins, PlainLoopValues& values, double& time)
{
    time += 1.0 / 60.0;
    const float t = static_cast<float>(time), dt = 1.0f / 60.0f;
    constexpr float pi = 3.1415927f;
    values.time[0] = Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t);
    values.time[1] = Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    values.time[2] = Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    values.time[3] = Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi));
    values.time[4] = Vector4f(dt, 1.0f / dt, dt, 1.0f / dt);
    const float* m = builtins.worldToCamera.m_Data;
    const Vector3f z(m[2], m[6], m[10]), x(m[0], m[4], m[8]);
    Vector3f tangent(-z.z, 0.0f, z.x);
    const float length = tangent.x * tangent.x + tangent.z * tangent.z;
    tangent = length <= 1e-6f ? x : tangent * (1.0f / std::sqrt(length));
    Vector3f normal(tangent.z, 0.0f, -tangent.x);
    normal = normal * (1.0f / std::sqrt(normal.x * normal.x + normal.z * normal.z));
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += 6.2831855f;
    values.billboard[0] = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
    values.billboard[1] = Vector4f(normal.x, normal.y, normal.z, 0.0f);
    values.billboard[2] = Vector4f(builtins.cameraPosition.x, builtins.cameraPosition.y, builtins.cameraPosition.z, angle);
    g_PlainContext = new PlainRenderLoopContext();
    benchmark::DoNotOptimize(g_PlainContext);
    PlainForwardLoop(device, builtins, values, true);
}
} // namespace

static void RunEmptyCameraRenderFloor(benchmark::State& state, bool plainSteps)
{
    CameraRenderWorld& world = GetWorld();
    if (world.camera == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = *world.mesa.device;
    Transform& transform = *world.camera->GetGameObjectRef().QueryTransform();
    const FloorProjection lens;
    const float nearPlane = lens.nearPlane, farPlane = lens.farPlane;
    const Matrix4x4f& projection = lens.projection;
    const Matrix4x4f& inverseProjection = lens.inverseProjection;
    // Which of the game object's components take "OnPreRender" (bit 0) and "OnPostRender" (bit 1).
    const uint8_t takesMessage[2] = {0, 0};
    PlainCameraBuiltins builtins;
    PlainLoopValues loops;
    double time = 10.0;
    for (auto _ : state)
    {
        device.BeginFrame();
        int receivers = 0;
        for (uint8_t takes : takesMessage)
            receivers += takes & 1;
        Vector3f position;
        Quaternionf rotation;
        transform.GetPositionAndRotation(position, rotation);
        builtins.cameraToWorld.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, -1.0f));
        InvertMatrix4x4Affine(builtins.cameraToWorld, builtins.worldToCamera);
        device.SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(builtins.worldToCamera);
        SetPlainCameraValues(device, builtins, position, projection, inverseProjection, nearPlane, farPlane);
        if (plainSteps)
            PlainRenderSteps(device, builtins, loops, time);
        device.DisableScissor();
        device.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f), 1.0f, 0);
        if (plainSteps)
            PlainForwardLoop(device, builtins, loops, false);
        for (uint8_t takes : takesMessage)
            receivers += (takes >> 1) & 1;
        device.EndFrame();
        device.PresentFrame();
        benchmark::DoNotOptimize(receivers);
        benchmark::DoNotOptimize(builtins);
        benchmark::DoNotOptimize(loops);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
static void BM_EmptyCameraRender_Floor(benchmark::State& state)
{
    RunEmptyCameraRenderFloor(state, false);
}
BENCHMARK(BM_EmptyCameraRender_Floor);

static void BM_EmptyCameraRender_PlainSteps(benchmark::State& state)
{
    RunEmptyCameraRenderFloor(state, true);
}
BENCHMARK(BM_EmptyCameraRender_PlainSteps);


// The floor of what a render of a culled camera with nothing visible is asked to do, each step once
// and in its plainest form (nothing kept from an earlier render, no step left out that the
// render's description names), on the same device as the baseline:
// - both script messages offered to the game object's two components (a plain table);
// - the set-up: the back buffer made the target and the viewport set; projection and view on the
//   device; the built-in values written into a plain block: the time values of the current time
//   (the same time source as the engine's: the time manager's, 0 without one), the position, the
//   view and its inverse, the reflection matrix, the six world clip planes of the device
//   projection times view, the projection, screen, depth-buffer and orthographic parameters, the
//   projection and its inverse (both kept: the projection does not change); the device's three
//   stereo matrices of the shared eye; the billboard axes of the view;
// - the render-loop context allocated (with its two empty item lists) and freed, and the culling
//   output's shared record allocated and freed, both from the C library's heap (the process's
//   operator new is the engine's memory manager);
// - each of the two forward loops: its record allocated and freed, the shadow-fade and the
//   ambient's seven vectors written, the view set on the device before and after it; the opaque
//   one clears the target inside a scissor rectangle that is then disabled;
// - the camera's projection and view set on the device after the opaque objects and at the end.
// Only one set-up is counted, as the engine does when the camera has no image effects (its
// description also asks for one after each of the two image-effect lists).
namespace
{
template <class T>
T* MallocNew()
{
    return new (std::malloc(sizeof(T))) T();
}
template <class T>
void MallocDelete(T* p)
{
    p->~T();
    std::free(p);
}

struct RequiredLoopRecord
{
    void* context;
    std::vector<uint32_t> items, passes;
    Vector4f shadowFade;
    Vector4f ambient[7];
};
struct RequiredRenderLoopContext
{
    void* camera;
    std::vector<uint32_t> opaque, transparent;
    int32_t references = 1;
};
struct RequiredCullRecord
{
    int32_t references = 1;
    void* queues[2] = {nullptr, nullptr};
};

void RequiredForwardLoop(GfxDevice& device, RequiredRenderLoopContext* context, const Matrix4x4f& view, bool opaque)
{
    RequiredLoopRecord* loop = MallocNew<RequiredLoopRecord>();
    loop->context = context;
    benchmark::DoNotOptimize(loop);
    loop->shadowFade = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Vector4f& v : loop->ambient)
        v = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    loop->ambient[6].w = 1.0f;
    device.SetViewMatrix(view);
    if (opaque)
    {
        device.SetScissorRect(RectInt{0, 0, kTargetSize, kTargetSize});
        device.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f), 1.0f, 0);
        device.DisableScissor();
    }
    device.SetViewMatrix(view);
    benchmark::ClobberMemory();
    MallocDelete(loop);
}
} // namespace

static void BM_EmptyCameraRender_RequiredSteps(benchmark::State& state)
{
    CameraRenderWorld& world = GetWorld();
    if (world.camera == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = *world.mesa.device;
    Transform& transform = *world.camera->GetGameObjectRef().QueryTransform();
    const FloorProjection lens;
    const float nearPlane = lens.nearPlane, farPlane = lens.farPlane;
    const Matrix4x4f& projection = lens.projection;
    const Matrix4x4f& inverseProjection = lens.inverseProjection;
    const uint8_t takesMessage[2] = {0, 0};
    PlainCameraBuiltins builtins;
    PlainLoopValues values;
    for (auto _ : state)
    {
        device.BeginFrame();
        RequiredCullRecord* cull = MallocNew<RequiredCullRecord>();
        benchmark::DoNotOptimize(cull);
        int receivers = 0;
        for (uint8_t takes : takesMessage)
            receivers += takes & 1;
        // The set-up.
        RenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
        setup.flags = 1;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        Vector3f position;
        Quaternionf rotation;
        transform.GetPositionAndRotation(position, rotation);
        builtins.cameraToWorld.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, -1.0f));
        InvertMatrix4x4Affine(builtins.cameraToWorld, builtins.worldToCamera);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(builtins.worldToCamera);
        const TimeManager* time = GetTimeManagerIfExists();
        const float t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
        const float dt = time != nullptr && time->GetDeltaTime() > 0.0f ? time->GetDeltaTime() : 1.0f;
        constexpr float pi = 3.1415927f;
        values.time[0] = Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t);
        values.time[1] = Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
        values.time[2] = Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
        values.time[3] = Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi));
        values.time[4] = Vector4f(dt, 1.0f / dt, dt, 1.0f / dt);
        SetPlainCameraValues(device, builtins, position, projection, inverseProjection, nearPlane, farPlane);
        const float* m = builtins.worldToCamera.m_Data;
        const Vector3f z(m[2], m[6], m[10]), x(m[0], m[4], m[8]);
        Vector3f tangent(-z.z, 0.0f, z.x);
        const float length = tangent.x * tangent.x + tangent.z * tangent.z;
        tangent = length <= 1e-6f ? x : tangent * (1.0f / std::sqrt(length));
        const Vector3f normal(tangent.z, 0.0f, -tangent.x);
        float angle = std::atan2(-tangent.x, tangent.z);
        if (angle < 0.0f)
            angle += 6.2831855f;
        values.billboard[0] = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
        values.billboard[1] = Vector4f(normal.x, normal.y, normal.z, 0.0f);
        values.billboard[2] = Vector4f(position.x, position.y, position.z, angle);
        // The loops.
        RequiredRenderLoopContext* context = MallocNew<RequiredRenderLoopContext>();
        benchmark::DoNotOptimize(context);
        RequiredForwardLoop(device, context, builtins.worldToCamera, true);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(builtins.worldToCamera);
        RequiredForwardLoop(device, context, builtins.worldToCamera, false);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(builtins.worldToCamera);
        for (uint8_t takes : takesMessage)
            receivers += (takes >> 1) & 1;
        // The clean-up.
        MallocDelete(context);
        MallocDelete(cull);
        device.EndFrame();
        device.PresentFrame();
        benchmark::DoNotOptimize(receivers);
        benchmark::DoNotOptimize(builtins);
        benchmark::DoNotOptimize(values);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyCameraRender_RequiredSteps);
