// ReflectionProbes: the engine-wide manager of reflection cubemaps. It keeps the scene's
// default reflection, the registered probes with the culling rows renderers blend from, and the
// scheduler that re-renders realtime probes, at once or spread over frames, with the hidden
// "Reflection Probes Camera". The render loops copy the culling data per camera and run the
// three per-frame steps after all cameras. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "Runtime/Camera/Lighting/ReflectionProbeBlending.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class RenderTexture;
class Texture;
class Transform;

enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};
enum ReflectionProbeTimeSlicing : int32_t
{
    kReflectionProbeAllFacesAtOnce = 0,
    kReflectionProbeIndividualFaces = 1,
    kReflectionProbeNoTimeSlicing = 2,
};
enum ReflectionProbeStep : int32_t
{
    kReflectionStepRenderFaces = 0,
    kReflectionStepConvolveFirstMip = 1,
    kReflectionStepConvolveRestAndFinish = 2,
    kReflectionStepEverything = 3,
};

inline constexpr int kReflectionProbeMinResolution = 16;
inline constexpr int kReflectionProbeMaxResolution = 2048;
inline constexpr int kReflectionProbeAllFaces = 63;
inline constexpr int32_t kReflectionProbeCameraType = 16;

// A pooled pair of render targets: A receives the rendering, B is the convolution's work texture.
struct ReflectionProbeRenderTargetPair
{
    uint64_t key[2] = {0, 0};
    bool free = false;
    RenderTexture* textureA = nullptr;
    RenderTexture* textureB = nullptr;
    bool ownsTextures = false;
};

// A probe as the manager reads and writes it.
struct ReflectionProbe
{
    int32_t instanceID = 0;
    std::string name;
    Transform* transform = nullptr; // position and orientation; may be null (the origin)
    int32_t type = 0;               // 0 cube, 1 card
    int32_t mode = kReflectionProbeBaked;
    int32_t refreshMode = 1; // 1 every frame, 0 waits for global illumination, else on request
    int32_t timeSlicingMode = kReflectionProbeAllFacesAtOnce;
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize{10.0f, 10.0f, 10.0f};
    Vector3f boxOffset{0.0f, 0.0f, 0.0f};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = ~0u;
    int32_t clearFlags = 1;
    ColorRGBAf backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    int32_t bakedTexture = 0;
    int32_t customBakedTexture = 0;
    float intensity = 1.0f;
    float blendDistance = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    bool occlusionCulling = true;
    uint64_t sceneCullingMask = ~uint64_t(0);

    bool renderPending = false;
    int32_t lastRenderFrame = -1;
    int32_t renderID = -1;
    int32_t cullingIndex = -1;
    bool hasRealtimeTexture = false;
    bool refreshInProgress = false;
    RenderTexture* realtimeTexture = nullptr;
    ReflectionProbeRenderTargetPair* pair = nullptr;
    int32_t targetTexture = 0;
};

// What draws a probe: the camera's cubemap and card rendering, the cubemap convolution and the
// copy into the probe's texture. Installed by the camera code; without it nothing is drawn and
// a refresh ends without a finished texture.
struct ReflectionProbeRenderer
{
    void (*renderCubeFaces)(Camera& camera, RenderTexture& target, int faceMask) = nullptr;
    void (*renderCard)(Camera& camera, RenderTexture& target) = nullptr;
    void (*convolve)(RenderTexture& source, RenderTexture& work, int faceMask, int firstMip, int lastMip) = nullptr;
    void (*copy)(RenderTexture& source, Texture& destination) = nullptr;
};
ReflectionProbeRenderer SetReflectionProbeRenderer(const ReflectionProbeRenderer& renderer);

// Non-zero while a probe renders: the sky's sun colour is withheld then.
int GetReflectionProbeRenderingCount();

class ReflectionProbes
{
public:
    struct Request
    {
        ReflectionProbe* probe;
        int faceMask;
        int step;
    };

    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The default reflection (a cubemap instance id, 0: none) and its intensity; rebuilds the
    // culling data.
    void SetDefaultTexture(int32_t textureInstanceID, float intensity);
    int32_t GetDefaultTexture() const { return m_DefaultTexture; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    // The default texture, or the built-in black cube with `usedFallback` set.
    Texture* GetDefaultTextureOrFallback(bool& usedFallback) const;
    Vector4f GetDefaultDecodeValues(const Texture* texture) const;

    // Registration (by whoever owns probe components); the list keeps enabled probes.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Queues a refresh and answers its render id (the frame count of the request).
    int32_t RequestRender(ReflectionProbe& probe, int timeSlicingMode, int32_t targetTexture, bool force);
    void ScheduleEveryFrameProbes();
    void UpdateCullingData();
    // One update: the immediate requests and one time-sliced step; true when a probe finished.
    bool ProcessRequests();
    // The three per-frame steps in order.
    void Update();
    void CopyCullingData(ReflectionProbesCullingData& destination) const;
    const ReflectionProbeBlendInfo& GetDefaultBlendInfo() const { return m_DefaultBlendInfo; }

    // The probe's texture by its mode (null when none; an unknown mode logs an error).
    Texture* GetProbeTexture(const ReflectionProbe& probe) const;
    // The hidden probe camera, created (again) when it no longer exists.
    Camera* GetProbeCamera();
    size_t GetImmediateRequestCount() const { return m_ImmediateRequests.size(); }
    size_t GetTimeSlicedRequestCount() const { return m_TimeSlicedRequests.size(); }
    const dynamic_array<ReflectionProbeRenderTargetPair*>& GetPool() const { return m_Pool; }
    // The size a probe's textures get, with the two resolution warnings.
    static int GetTextureSize(const ReflectionProbe& probe);
    // Frees pooled pairs no probe holds (the active scene changed).
    void ReleaseFreePairs();

private:
    void ScheduleStep(ReflectionProbe& probe, int faceMask, int step);
    void ExecuteStep(const Request& request);
    bool RenderFaces(ReflectionProbe& probe, int faceMask);
    void Convolve(ReflectionProbe& probe, int faceMask, int firstMip, int lastMip);
    void Finish(ReflectionProbe& probe);
    void FillRow(const ReflectionProbe& probe, int row);
    bool IsRegistered(const ReflectionProbe& probe) const;
    ReflectionProbeRenderTargetPair* AcquirePair(ReflectionProbe& probe);
    RenderTexture* CreateProbeTexture(const ReflectionProbe& probe, bool mips);
    void RebuildDefaultBlendInfo();

    int32_t m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    int32_t m_Camera = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeFlagCache = -1;
    bool m_CanSchedule = true;
    dynamic_array<ReflectionProbeRenderTargetPair*> m_Pool;
    dynamic_array<Request> m_ImmediateRequests;
    std::deque<Request> m_TimeSlicedRequests;
    ReflectionProbesCullingData m_CullingData;
    ReflectionProbeBlendInfo m_DefaultBlendInfo{};
};

// Null outside the render settings class's initialise/cleanup span.
ReflectionProbes* GetReflectionProbes();
