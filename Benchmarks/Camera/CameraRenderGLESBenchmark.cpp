// A camera render on the OpenGL ES device (Mesa, level 1, 128 x 128) with nothing visible:
// Camera::Render of a culled camera (script-message steps, shared renderer data, set-up, the
// render-loop dispatch with two empty forward loops, clear, clean-up) and the frame's end and
// present, against the same clear straight on the device (BeginFrame, viewport, Clear, EndFrame,
// PresentFrame). CPU time of the calling thread, where the rasteriser runs.
#include <benchmark/benchmark.h>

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
