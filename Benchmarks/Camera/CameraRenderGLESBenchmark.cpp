// A camera render on the OpenGL ES device (Mesa, level 1, 128 x 128) with nothing visible:
// Camera::Render of a culled camera (script-message steps, shared renderer data, set-up, the
// render-loop dispatch with two empty forward loops, clear, clean-up) and the frame's end and
// present, against the same clear straight on the device (BeginFrame, viewport, Clear, EndFrame,
// PresentFrame), and beside them the least a render must do besides that clear and, as a
// measure only, its remaining steps done plainly. CPU time of the calling thread, where the
// rasteriser runs.
#include <benchmark/benchmark.h>

#include <cmath>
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
    const float nearPlane = 0.3f, farPlane = 1000.0f;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, nearPlane, farPlane);
    Matrix4x4f inverseProjection;
    InvertMatrix4x4Full(projection, inverseProjection);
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
