// A camera's per-render matrix work on one thread. WorldToClipPlanes: the world-to-clip matrix of
// a camera on a rotated, moved transform and its six frustum planes, 1M calls, against a
// hand-written product of the same projection and world-to-camera matrices and the row-sum plane
// extraction, and against the same with the world-to-camera matrix also built by hand from the
// transform's position and rotation. WorldToClipPlanesMoving: the same for a camera whose
// transform moves before every query. ShaderProps: the camera's built-in shader values written into the null device's
// block, against the same values computed by hand (view and inverse view, clip planes from the
// device matrices, projection and its inverse, the time values) and written directly.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int64_t kCalls = 1000000;

class BenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 1280; }
    int GetHeight() override { return 720; }
};

template <class T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

// One camera on a transform, the null device installed with the camera's matrices on it.
struct CameraWorld
{
    BenchScreen screen;
    GfxDevice* device = nullptr;
    Camera* camera = nullptr;

    CameraWorld()
    {
        InitializeRendererWorld();
        // The engine's start-up runs every class's set-up; the camera's joins the dispatch here.
        Camera::InitializeClass();
        SetScreenManager(&screen);
        device = CreateGfxDeviceNull();
        SetGfxDevice(device);
        GameObject* go = Make<GameObject>(ClassType::GameObject);
        go->AddComponentInternal(Make<Transform>(ClassType::Transform));
        go->QueryTransform()->SetPosition(Vector3f(3.0f, 2.0f, -10.0f));
        go->QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.7f, 0.1f), 0));
        camera = Make<Camera>(ClassType::Camera);
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetupRender(nullptr, camera->GetRenderParams(), kCameraRenderSetupViewport);
    }
};

CameraWorld& GetWorld()
{
    static CameraWorld* world = new CameraWorld;
    return *world;
}

Matrix4x4f HandProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                   a.Get(row, 2) * b.Get(2, column) + a.Get(row, 3) * b.Get(3, column);
    return out;
}

// Row 3 plus and minus rows 0, 1 and 2, each normalised by its normal's length.
void HandPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        const float a = m.Get(3, 0) + sign * m.Get(row, 0);
        const float b = m.Get(3, 1) + sign * m.Get(row, 1);
        const float c = m.Get(3, 2) + sign * m.Get(row, 2);
        const float d = m.Get(3, 3) + sign * m.Get(row, 3);
        const float inverse = 1.0f / std::sqrt(a * a + b * b + c * c);
        planes[i] = Plane(Vector3f(a * inverse, b * inverse, c * inverse), d * inverse);
    }
}

// A baseline's planes against the camera's own, so that both did the same work.
void CheckPlanes(benchmark::State& state, Camera& camera, const Plane planes[6])
{
    Plane engine[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), engine);
    for (int i = 0; i < 6; ++i)
        if (std::fabs(engine[i].m_Distance - planes[i].m_Distance) > 1e-3f || !(std::fabs(engine[i].m_Normal.x - planes[i].m_Normal.x) <= 1e-4f))
            state.SkipWithError("the hand-written planes differ from the camera's");
}

BuiltinShaderVector Vec(float x, float y, float z, float w)
{
    return BuiltinShaderVector{x, y, z, w};
}
} // namespace

static void BM_WorldToClipPlanes_Engine(benchmark::State& state)
{
    Camera& camera = *GetWorld().camera;
    Plane planes[6];
    for (auto _ : state)
    {
        ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
        benchmark::DoNotOptimize(planes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldToClipPlanes_Engine)->Iterations(kCalls);

static void BM_WorldToClipPlanes_Baseline(benchmark::State& state)
{
    Camera& camera = *GetWorld().camera;
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    Plane planes[6];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&projection);
        benchmark::DoNotOptimize(&worldToCamera);
        HandPlanes(HandProduct(projection, worldToCamera), planes);
        benchmark::DoNotOptimize(planes);
        benchmark::ClobberMemory();
    }
    CheckPlanes(state, camera, planes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldToClipPlanes_Baseline)->Iterations(kCalls);

// The world-to-camera matrix built by hand from the transform, as the camera builds it: the
// transform's world position and rotation, the inverse rotation and translation, z negated.
static Matrix4x4f HandWorldToCamera(Transform& transform)
{
    Vector3f p;
    Quaternionf q;
    transform.GetPositionAndRotation(p, q);
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    // Rows of the inverse rotation (the rotation transposed), the last one negated.
    const float rows[3][3] = {{1.0f - (yy + zz), xy + wz, xz - wy}, {xy - wz, 1.0f - (xx + zz), yz + wx},
        {-(xz + wy), -(yz - wx), -(1.0f - (xx + yy))}};
    Matrix4x4f worldToCamera;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            worldToCamera.Get(row, column) = rows[row][column];
        worldToCamera.Get(row, 3) = -(rows[row][0] * p.x + rows[row][1] * p.y + rows[row][2] * p.z);
        worldToCamera.Get(3, row) = 0.0f;
    }
    worldToCamera.Get(3, 3) = 1.0f;
    return worldToCamera;
}

// The same with the world-to-camera matrix built by hand each call.
static void BM_WorldToClipPlanes_BaselineFromTransform(benchmark::State& state)
{
    Camera& camera = *GetWorld().camera;
    Transform& transform = *camera.GetGameObject()->QueryTransform();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    Plane planes[6];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&projection);
        HandPlanes(HandProduct(projection, HandWorldToCamera(transform)), planes);
        benchmark::DoNotOptimize(planes);
        benchmark::ClobberMemory();
    }
    CheckPlanes(state, camera, planes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldToClipPlanes_BaselineFromTransform)->Iterations(kCalls);

// A camera that moves before every query: the transform is set to one of two positions, then the
// matrix and planes are taken, against the same move and the matrix built by hand from the
// transform.
const Vector3f kMovingPositions[2] = {Vector3f(3.0f, 2.0f, -10.0f), Vector3f(3.5f, 2.0f, -9.0f)};

static void BM_WorldToClipPlanesMoving_Engine(benchmark::State& state)
{
    Camera& camera = *GetWorld().camera;
    Transform& transform = *camera.GetGameObject()->QueryTransform();
    Plane planes[6];
    int turn = 0;
    for (auto _ : state)
    {
        transform.SetPosition(kMovingPositions[turn ^= 1]);
        ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
        benchmark::DoNotOptimize(planes);
        benchmark::ClobberMemory();
    }
    transform.SetPosition(kMovingPositions[0]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldToClipPlanesMoving_Engine)->Iterations(kCalls);

static void BM_WorldToClipPlanesMoving_Baseline(benchmark::State& state)
{
    Camera& camera = *GetWorld().camera;
    Transform& transform = *camera.GetGameObject()->QueryTransform();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    Plane planes[6];
    int turn = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&projection);
        transform.SetPosition(kMovingPositions[turn ^= 1]);
        HandPlanes(HandProduct(projection, HandWorldToCamera(transform)), planes);
        benchmark::DoNotOptimize(planes);
        benchmark::ClobberMemory();
    }
    CheckPlanes(state, camera, planes);
    transform.SetPosition(kMovingPositions[0]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldToClipPlanesMoving_Baseline)->Iterations(kCalls);

static void BM_ShaderProps_Engine(benchmark::State& state)
{
    CameraWorld& world = GetWorld();
    const CameraRenderParams params = world.camera->GetRenderParams();
    for (auto _ : state)
    {
        world.camera->SetCameraShaderProps(nullptr, params);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderProps_Engine);

static void BM_ShaderProps_Baseline(benchmark::State& state)
{
    CameraWorld& world = GetWorld();
    Camera& camera = *world.camera;
    GfxDevice& device = *world.device;
    const CameraRenderParams params = camera.GetRenderParams();
    const float n = camera.GetNear();
    const float f = camera.GetFar();
    const float width = 1280.0f;
    const float height = 720.0f;
    const float orthographicSize = camera.GetOrthographicSize();
    const float aspect = camera.GetAspect();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (auto _ : state)
    {
        // No time manager: time and both deltas are 0, the deltas written as the shaders' floor.
        float t = 0.0f;
        benchmark::DoNotOptimize(t);
        const float dt = 0.005f;
        const float kPi = 3.1415927f;
        values.GetWritableVectorParam(kShaderVecTime) = Vec(t / 20.0f, t, t * 2.0f, t * 3.0f);
        values.GetWritableVectorParam(kShaderVecSinTime) = Vec(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
        values.GetWritableVectorParam(kShaderVecCosTime) = Vec(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
        values.GetWritableVectorParam(kShaderVecPiTime) = 
            Vec(std::fmod(t, kPi), std::fmod(t * 2.0f, kPi), std::fmod(t * 3.0f, kPi), std::fmod(t * 4.0f, kPi));
        values.GetWritableVectorParam(kShaderVecDeltaTime) = Vec(dt, 1.0f / dt, dt, 1.0f / dt);

        const Vector3f& p = params.position;
        values.GetWritableVectorParam(kShaderVecWorldSpaceCameraPos) = Vec(p.x, p.y, p.z, 0.0f);
        Matrix4x4f view = params.worldToCamera;
        for (int column = 0; column < 4; ++column)
            view.Get(2, column) = -view.Get(2, column);
        Matrix4x4f inverseView;
        InvertMatrix4x4Affine(view, inverseView);
        values.GetWritableMatrixParam(kShaderMatWorldToCamera) = view;
        values.GetWritableMatrixParam(kShaderMatCameraToWorld) = inverseView;

        Plane planes[6];
        HandPlanes(HandProduct(device.GetDeviceProjectionMatrix(), device.GetViewMatrix()), planes);
        for (int i = 0; i < 6; ++i)
            values.GetWritableVectorParam(kShaderVecCameraWorldClipPlanes0 + i) =
                Vec(planes[i].m_Normal.x, planes[i].m_Normal.y, planes[i].m_Normal.z, planes[i].m_Distance);

        values.GetWritableVectorParam(kShaderVecProjectionParams) = Vec(1.0f, n, f, 1.0f / f);
        values.GetWritableVectorParam(kShaderVecScreenParams) = Vec(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height);
        const float r = f / n;
        values.GetWritableVectorParam(kShaderVecZBufferParams) = Vec(1.0f - r, r, (1.0f - r) / f, 1.0f / n);
        values.GetWritableVectorParam(kShaderVecOrthoParams) = Vec(orthographicSize * aspect, orthographicSize, 0.0f, 0.0f);
        Matrix4x4f inverseProjection;
        InvertMatrix4x4Full(params.projection, inverseProjection);
        values.GetWritableMatrixParam(kShaderMatCameraProjection) = params.projection;
        values.GetWritableMatrixParam(kShaderMatCameraInvProjection) = inverseProjection;
        values.SetChanged(true);
        device.SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraInverseProjection, inverseProjection);
        device.SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixWorldToCamera, view);
        device.SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraToWorld, inverseView);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderProps_Baseline);
