// Light culling: turns the light manager's list into one camera's ActiveLights. Directional lights
// are taken as they are (the main light first); spot and point lights are tested as spheres
// against the camera's planes in blocks, get screen rectangles when they reach the view and a fade
// when they lie just outside it. The frame's references to the records are dropped at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class LightManager;

// What light culling needs of a camera's culling.
struct LightCullingContext
{
    static constexpr int kPlaneCount = 6;
    Plane planes[kPlaneCount];
    Matrix4x4f eyeWorldToClip[2];
    bool stereo = false;
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float shadowDistance = 0.0f;
    bool useShadowFadeSphere = false;
    Vector4f shadowFadeSphere{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The scenes the camera sees: a light whose scene shares no bit is not culled at all.
    uint64_t sceneCullingMask = ~0ull;
    // The camera's visible particle renderers (listed while a renderer-type callback asks for
    // them), for the callbacks that add the particles' own lights.
    BaseRenderer* const* visibleParticleRenderers = nullptr;
    int visibleParticleRendererCount = 0;
};

// Filled once per camera from its context.
struct LightCullingParameters
{
    Vector3f viewDirection;
    float viewPlaneOffset = 0.0f; // depth(p) = dot(direction, p) + offset
    float farDistance = 0.0f;
    bool shadowsPossible = false;
    uint32_t cullingMask = 0;
};
LightCullingParameters GetLightCullingParameters(const LightCullingContext& context);

// The sphere test of one block of spheres: visible indices (with their screen rectangles and eye
// masks) and off-screen indices (with their fades).
struct LightCullingBlockOutput
{
    dynamic_array<int> visible{kMemTempJobAlloc};
    dynamic_array<int> offScreen{kMemTempJobAlloc};
    dynamic_array<float> offScreenFade{kMemTempJobAlloc};

    // Room for a camera's n lights, so that no block's append has to grow a list.
    void Reserve(int lightCount);
};
void CullLightsJob(const LightCullingContext& context, const SharedLightData* const* lights, const Vector4f* spheres,
    int begin, int end, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out);

// What the blocks of one camera's culling share, made once for the camera rather than once a
// block: the culling planes and each eye's clip matrix laid out for the four-lane tests (and for
// eight lanes where the processor has them). It
// refers to the context, which must outlive it and not change while it is used.
class LightCullingJobData
{
public:
    explicit LightCullingJobData(const LightCullingContext& context);
    LightCullingJobData(const LightCullingJobData&) = delete;
    LightCullingJobData& operator=(const LightCullingJobData&) = delete;

    const LightCullingContext& GetContext() const { return *m_Context; }
    const void* GetPrepared() const { return m_Prepared; }

    static constexpr size_t kPreparedBytes = 3072;

private:
    const LightCullingContext* m_Context;
    alignas(32) unsigned char m_Prepared[kPreparedBytes];
};
// The same block test with the camera's shared data; gives the same lists, rectangles and masks.
void CullLightsJob(const LightCullingJobData& job, const SharedLightData* const* lights, const Vector4f* spheres, int begin,
    int end, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out);

// What the culling module's per-block hook sees of a light-culling pass: the context, the local
// lights with their culling spheres, the per-light rectangles (two each) and eye masks, and the
// lists the blocks have filled so far.
struct LightCullingBlockData
{
    const LightCullingContext* context = nullptr;
    const SharedLightData* const* lights = nullptr;
    const Vector4f* spheres = nullptr;
    Rectf* rects = nullptr;
    uint8_t* eyeMasks = nullptr;
    LightCullingBlockOutput* output = nullptr;
};

// Rectangles of a spot or point light for each eye in viewport units; returns the eye mask (bit
// per eye whose rectangle is not empty; an empty rectangle is all zeros).
uint8_t ComputeLightScreenRects(const LightCullingContext& context, const SharedLightData& light, Rectf rects[2]);

// Light-culling callbacks add lights of their own to a camera's on-screen spot and point groups
// (after the culled lights of each type). Each call is for one type (kLightSpot or kLightPoint);
// the callback appends entries of that type to `out`, each holding a reference of its own on its
// record (or no record), and adds the number appended to `count`. Main thread.
using LightCullingCallback = void (*)(const LightCullingParameters& params, const LightCullingContext& context, ActiveLights& out,
    int& count, int lightType, void* userData);
// A fixed list of 8 entries: registering more logs an error and changes nothing. The same
// function with the same user pointer is registered once.
bool RegisterLightCullingCallback(LightCullingCallback callback, void* userData = nullptr);
void UnregisterLightCullingCallback(LightCullingCallback callback, void* userData = nullptr);
int GetLightCullingCallbackCount();

// The whole frame for one camera. With no lights and no callbacks the flags are cleared and
// nothing else runs.
void CullLights(LightManager& manager, const LightCullingContext& context, ActiveLights& out);

// Bounds, depth tests and shadow visibility of a spot or point entry.
void SetupLocalActiveLight(const LightCullingParameters& params, const LightCullingContext& context, const Vector4f& sphere,
    const Rectf rects[2], bool onScreen, const SharedLightData& light, float fade, ActiveLight& entry);
